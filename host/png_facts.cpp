// The header facts of a PNG: IHDR's fields, the chunks up to the image data,
// whether a tRNS chunk gives alpha, and the blocks beside the pixels (iCCP,
// pHYs, eXIf, the XMP iTXt chunk, also behind the image data).
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bounded_inflate.h"
#include "display_text.h"
#include "exif.h"
#include "facts_reading.h"
#include "metadata_facts.h"

namespace pvhost::header_facts {
namespace {

// PNG chunks walked before the image data; real files have a handful.
constexpr int kMaxPngChunks = 1000;
// Chunks stepped over behind the first IDAT, looking for EXIF and XMP: a
// few hundred IDAT chunks of libpng's 8 KB each make a photo, and each step
// is one 8-byte read.
constexpr int kMaxChunksAfterImageData = 100000;
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";  // and its NUL

// A chunk's checksum, over its type and body: at most 4 + 256 bytes here.
uint32_t Crc32(const uint8_t *bytes, size_t count) {
    return static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(count)));
}

const char *PngColourTypeName(int type) {
    switch (type) {
        case 0:
            return "greyscale";
        case 2:
            return "truecolour";
        case 3:
            return "indexed-colour";
        case 4:
            return "greyscale with alpha";
        case 6:
            return "truecolour with alpha";
        default:
            return "not a PNG colour type";
    }
}

bool PngDepthAllowed(int type, int depth) {
    const bool wide = depth == 8 || depth == 16;
    const bool packed = depth == 1 || depth == 2 || depth == 4 || depth == 8;
    if (type == 0) return packed || depth == 16;
    if (type == 3) return packed;
    return (type == 2 || type == 4 || type == 6) && wide;
}

// What the chunks between IHDR and the image data say, walked as libpng's
// header read walks them: a tRNS chunk may give alpha (libpng expands it for
// grey, RGB and palette images, and skips one of the wrong length, out of
// place, or with a bad checksum); the file must hold every chunk whole up to
// the first IDAT's head; and libpng refuses a few things on the way.
struct PngChunks {
    std::string note;        // why libpng refuses them; empty when it does not
    bool alpha = false;      // a tRNS chunk gives some pixel alpha below 255
    bool walked = false;     // it reached the image data
    uint64_t imageData = 0;  // where the first IDAT chunk starts, once walked
};

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The alpha a tRNS chunk of `length` bytes at `at` gives, if libpng takes it.
bool TransparencyChunk(const Window &in, uint64_t at, uint32_t length, int type, uint32_t paletteEntries, bool &valid) {
    const bool sized = (type == 0 && length == 2) || (type == 2 && length == 6) ||
                       (type == 3 && length >= 1 && length <= paletteEntries && length <= 256);
    uint8_t body[4 + 256 + 4];  // type, entries, checksum
    valid = sized && in.get(at + 4, body, length + 8) && Crc32(body, length + 4) == Be32(body + 4 + length);
    if (!valid) return false;
    if (type != 3) return true;  // a colour key: pixels of that colour
    for (uint32_t i = 0; i < length; ++i) {
        if (body[4 + i] != 255) return true;
    }
    return false;
}

// The body of the chunk of `length` bytes at `at`, when the file holds it
// whole with a right checksum and it is no larger than a block may be;
// else empty, with why in `dropped`.
std::vector<uint8_t> ChunkBody(const Window &in, uint64_t at, uint32_t length, const char *block,
                               std::vector<std::string> &dropped) {
    if (length > kMaxMetadataBytes) {
        dropped.push_back(TooLarge(block, length));
        return {};
    }
    // Nothing is allocated for a chunk the file does not hold.
    if (at > in.size() || length + uint64_t{12} > in.size() - at) {
        dropped.push_back(std::string(block) + ": the file ends inside its chunk");
        return {};
    }
    std::vector<uint8_t> typed(length + size_t{8});  // type, body, checksum
    if (!in.get(at + 4, typed.data(), typed.size())) return {};
    if (Crc32(typed.data(), length + size_t{4}) != Be32(typed.data() + 4 + length)) {
        dropped.push_back(std::string(block) + ": its chunk's checksum is wrong");
        return {};
    }
    return std::vector<uint8_t>(typed.begin() + 4, typed.begin() + 4 + length);
}

// The zlib data at `from` in `body`, inflated; empty with why in `dropped`.
std::vector<uint8_t> Inflated(const std::vector<uint8_t> &body, size_t from, const char *block,
                              std::vector<std::string> &dropped) {
    std::vector<uint8_t> out;
    const InflateResult result = InflateBounded(body.data() + from, body.size() - from, kMaxMetadataBytes, out);
    if (result == InflateResult::TooLarge) {
        dropped.push_back(std::string(block) + ": it inflates to more than the " + std::to_string(kMaxMetadataBytes) +
                          " bytes a block may hold");
    } else if (result == InflateResult::Damaged) {
        dropped.push_back(std::string(block) + ": its compressed data is damaged");
    }
    return out;
}

// The length of the NUL-ended text at `from` in `body`, or npos when it has no NUL.
size_t TextEnd(const std::vector<uint8_t> &body, size_t from) {
    for (size_t i = from; i < body.size(); ++i) {
        if (body[i] == 0) return i;
    }
    return std::string::npos;
}

// iCCP: a profile name (1-79 bytes) and its NUL, method 0 (zlib), the profile deflated.
void ReadProfileChunk(const Window &in, uint64_t at, uint32_t length, ImageMetadata &metadata) {
    const std::vector<uint8_t> body = ChunkBody(in, at, length, "ICC profile", metadata.dropped);
    if (body.empty()) return;
    const size_t end = TextEnd(body, 0);
    if (end == std::string::npos || end == 0 || end > 79 || end + 2 > body.size() || body[end + 1] != 0) {
        metadata.dropped.emplace_back("ICC profile: a damaged iCCP chunk");
        return;
    }
    metadata.icc = Inflated(body, end + 2, "ICC profile", metadata.dropped);
}

// iTXt: keyword and NUL, compression flag and method, language tag and NUL,
// translated keyword and NUL, then the text, deflated when the flag is 1.
// Only the XMP keyword's is read.
void ReadTextChunk(const Window &in, uint64_t at, uint32_t length, ImageMetadata &metadata) {
    uint8_t keyword[sizeof kXmpKeyword];
    if (!metadata.xmp.empty() || length < sizeof keyword || !in.get(at + 8, keyword, sizeof keyword) ||
        std::memcmp(keyword, kXmpKeyword, sizeof keyword) != 0) {
        return;
    }
    const std::vector<uint8_t> body = ChunkBody(in, at, length, "XMP", metadata.dropped);
    if (body.empty()) return;
    size_t from = sizeof kXmpKeyword + 2;
    const size_t language = from <= body.size() ? TextEnd(body, from) : std::string::npos;
    const size_t translated = language != std::string::npos ? TextEnd(body, language + 1) : std::string::npos;
    if (translated == std::string::npos || body[sizeof kXmpKeyword] > 1 || body[sizeof kXmpKeyword + 1] != 0) {
        metadata.dropped.emplace_back("XMP: a damaged iTXt chunk");
        return;
    }
    from = translated + 1;
    if (body[sizeof kXmpKeyword] == 1)
        metadata.xmp = Inflated(body, from, "XMP", metadata.dropped);
    else
        metadata.xmp.assign(body.begin() + static_cast<std::ptrdiff_t>(from), body.end());
}

void ReadExifChunk(const Window &in, uint64_t at, uint32_t length, ImageMetadata &metadata) {
    if (!metadata.exif.empty()) {
        metadata.dropped.emplace_back("EXIF: a second eXIf chunk, left out");
        return;
    }
    const std::vector<uint8_t> body = ChunkBody(in, at, length, "EXIF", metadata.dropped);
    if (body.empty()) return;
    metadata.exif = ExifTiff(body.data(), body.size());
    if (metadata.exif.empty()) metadata.dropped.emplace_back("EXIF: no TIFF header");
}

// pHYs: pixels per unit across and down, and the unit (0: aspect ratio only, 1: the metre).
void ReadDensityChunk(const Window &in, uint64_t at, uint32_t length, ImageMetadata &metadata) {
    std::vector<std::string> ignored;  // a damaged pHYs is no block to warn of
    const std::vector<uint8_t> body = length == 9 ? ChunkBody(in, at, length, "pHYs", ignored) : std::vector<uint8_t>();
    if (body.size() != 9 || body[8] != 1) return;
    metadata.density = Density{Density::Unit::PerMetre, Be32(body.data()), Be32(body.data() + 4)};
}

// The chunk `name` at `at` if it carries a block beside the pixels; behind
// the image data only EXIF and XMP count (iCCP and pHYs must come before it).
void ReadMetadataChunk(const Window &in, const std::string &name, uint64_t at, uint32_t length, bool beforeImage,
                       ImageMetadata &metadata) {
    if (name == "iCCP" && beforeImage && metadata.icc.empty())
        ReadProfileChunk(in, at, length, metadata);
    else if (name == "pHYs" && beforeImage)
        ReadDensityChunk(in, at, length, metadata);
    else if (name == "eXIf")
        ReadExifChunk(in, at, length, metadata);
    else if (name == "iTXt")
        ReadTextChunk(in, at, length, metadata);
}

// The chunks behind the image data, stepped over up to IEND or the file's end.
void WalkAfterImageData(const Window &in, uint64_t at, ImageMetadata &metadata) {
    for (int chunk = 0; chunk < kMaxChunksAfterImageData; ++chunk) {
        uint8_t head[8];
        if (!in.get(at, head, sizeof head)) return;
        const uint32_t length = Be32(head);
        const std::string name(reinterpret_cast<const char *>(head + 4), 4);
        if (length > INT32_MAX || name == "IEND") return;
        ReadMetadataChunk(in, name, at, length, false, metadata);
        at += 12 + static_cast<uint64_t>(length);
    }
}

PngChunks WalkPngChunks(const Window &in, int type, int depth, ImageMetadata &metadata) {
    PngChunks chunks;
    uint64_t at = 33;  // behind the signature and IHDR
    bool palette = false, transparencyRead = false;
    uint32_t paletteEntries = 0;
    for (int chunk = 0; chunk < kMaxPngChunks; ++chunk) {
        uint8_t head[8];
        if (!in.get(at, head, sizeof head)) {
            chunks.note = "the file ends before the image data";
            return chunks;
        }
        const uint32_t length = Be32(head);
        const std::string name(reinterpret_cast<const char *>(head + 4), 4);
        if (length > INT32_MAX) {
            chunks.note = "a chunk length of " + std::to_string(length);
            return chunks;
        }
        if (!IsLetter(head[4]) || !IsLetter(head[5]) || !IsLetter(head[6]) || !IsLetter(head[7])) {
            chunks.note = "a chunk type that is no four letters at byte " + std::to_string(at);
            return chunks;
        }
        if (name == "IDAT") {
            if (type == 3 && !palette) {
                chunks.note = "no palette before the image data";
                return chunks;
            }
            chunks.walked = true;
            chunks.imageData = at;
            return chunks;
        }
        // libpng reads or skips every chunk before the image data whole, its
        // checksum included.
        if (length + uint64_t{12} > in.size() - at) {
            chunks.note = "the file ends inside its " + Printable(head + 4, 4) + " chunk";
            return chunks;
        }
        if (name == "IEND") {
            chunks.note = "no image data";
            return chunks;
        }
        if (name == "IHDR") {
            chunks.note = "a second IHDR chunk";
            return chunks;
        }
        if (name == "PLTE") {
            // A palette image needs a sound one; other images ignore a bad one.
            uint8_t check[4];
            const bool whole = in.get(at + 8 + length, check, sizeof check);
            std::vector<uint8_t> body(length + 4);
            const bool sound = whole && length % 3 == 0 && length <= 3 * 256 &&
                               in.get(at + 4, body.data(), body.size()) &&
                               Crc32(body.data(), body.size()) == Be32(check);
            if (type == 3 && (palette || !sound)) {
                chunks.note = palette ? "a second PLTE chunk" : "a damaged PLTE chunk";
                return chunks;
            }
            palette = true;
            paletteEntries = std::min(length / 3, type == 3 ? 1u << depth : 256u);
        } else if ((head[4] & 0x20) == 0) {
            chunks.note = "an unknown critical chunk " + Printable(head + 4, 4);
            return chunks;
        } else if (name == "tRNS" && !transparencyRead) {
            bool valid = false;
            chunks.alpha = TransparencyChunk(in, at, length, type, paletteEntries, valid);
            transparencyRead = valid;  // only one libpng takes counts
        } else {
            ReadMetadataChunk(in, name, at, length, true, metadata);
        }
        at += 12 + static_cast<uint64_t>(length);
    }
    chunks.note = "more than " + std::to_string(kMaxPngChunks) + " chunks before the image data";
    return chunks;
}

}  // namespace

void ReadPng(const Window &in, HeaderFacts &facts) {
    // Signature, then the IHDR chunk: length, type, 13 bytes, checksum.
    uint8_t h[33];
    if (!in.get(0, h, sizeof h)) {
        facts.note = "the file ends inside the IHDR chunk";
        return;
    }
    if (Be32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) {
        facts.note = "no IHDR chunk first";
        return;
    }
    const uint32_t width = Be32(h + 16), height = Be32(h + 20);
    facts.width = width;
    facts.height = height;
    const int depth = h[24], type = h[25];
    facts.fields["bitDepth"] = depth;
    facts.fields["colourType"] = type;
    facts.fields["colourTypeName"] = PngColourTypeName(type);
    facts.fields["interlace"] = h[28] == 1 ? "Adam7" : h[28] == 0 ? "none" : "unknown";
    if (Crc32(h + 12, 17) != Be32(h + 29))
        facts.note = "its IHDR checksum is wrong";
    else if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        facts.note = "a size of " + std::to_string(width) + " x " + std::to_string(height);
    else if (width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX)
        facts.note = "a size of " + std::to_string(width) + " x " + std::to_string(height) + ", above libpng's " +
                     std::to_string(PNG_USER_WIDTH_MAX) + " x " + std::to_string(PNG_USER_HEIGHT_MAX);
    else if (!PngDepthAllowed(type, depth))
        facts.note = "bit depth " + std::to_string(depth) + " with colour type " + std::to_string(type);
    else if (h[26] != 0 || h[27] != 0 || h[28] > 1)
        facts.note = "an unknown compression, filter or interlace method";
    if (facts.note.empty()) {
        const PngChunks chunks = WalkPngChunks(in, type, depth, facts.metadata);
        if (chunks.walked) WalkAfterImageData(in, chunks.imageData, facts.metadata);
        facts.note = chunks.note;
        // A tRNS chunk may stand behind where the walk gave up.
        facts.transparency = chunks.alpha || !chunks.walked;
    }
    facts.sound = facts.note.empty();
    facts.transparency = facts.transparency || type == 4 || type == 6;
}

}  // namespace pvhost::header_facts
