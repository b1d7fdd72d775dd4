// The header facts of a PNG: IHDR's fields, the chunks up to the image data, and whether a tRNS chunk gives alpha.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display_text.h"
#include "facts_reading.h"

namespace pvhost::header_facts {
namespace {

// PNG chunks walked before the image data; real files have a handful.
constexpr int kMaxPngChunks = 1000;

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
    std::string note;     // why libpng refuses them; empty when it does not
    bool alpha = false;   // a tRNS chunk gives some pixel alpha below 255
    bool walked = false;  // it reached the image data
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

PngChunks WalkPngChunks(const Window &in, int type, int depth) {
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
        const PngChunks chunks = WalkPngChunks(in, type, depth);
        facts.note = chunks.note;
        // A tRNS chunk may stand behind where the walk gave up.
        facts.transparency = chunks.alpha || !chunks.walked;
    }
    facts.sound = facts.note.empty();
    facts.transparency = facts.transparency || type == 4 || type == 6;
}

}  // namespace pvhost::header_facts
