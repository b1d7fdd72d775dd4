// The header facts of a PNG: IHDR's fields and whether a tRNS chunk gives alpha.
#include <zlib.h>

#include <cstring>
#include <string>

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

// Whether a tRNS chunk before the image data gives some pixel alpha below
// 255, as the decoder reads it: libpng expands it to alpha for grey, RGB
// and palette images, and skips one of the wrong length, out of place, or
// with a bad checksum.
bool HasPngTransparencyChunk(const Window &in, int type) {
    uint64_t at = 33;  // behind the signature and IHDR
    uint32_t paletteEntries = 0;
    for (int chunk = 0; chunk < kMaxPngChunks; ++chunk) {
        uint8_t head[8];
        if (!in.get(at, head, sizeof head)) return false;
        const uint32_t length = Be32(head);
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0) return false;
        if (std::memcmp(head + 4, "PLTE", 4) == 0) paletteEntries = length / 3;
        if (std::memcmp(head + 4, "tRNS", 4) == 0) {
            const bool sized = (type == 0 && length == 2) || (type == 2 && length == 6) ||
                               (type == 3 && length >= 1 && length <= paletteEntries && length <= 256);
            uint8_t body[4 + 256 + 4];  // type, entries, checksum
            if (!sized || !in.get(at + 4, body, length + 8)) return false;
            if (Crc32(body, length + 4) != Be32(body + 4 + length)) return false;
            if (type != 3) return true;  // a colour key: pixels of that colour
            for (uint32_t i = 0; i < length; ++i) {
                if (body[4 + i] != 255) return true;
            }
            return false;
        }
        at += 12 + static_cast<uint64_t>(length);
    }
    return false;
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
    const int depth = h[24], type = h[25];
    facts.fields["bitDepth"] = depth;
    facts.fields["colourType"] = type;
    facts.fields["colourTypeName"] = PngColourTypeName(type);
    facts.fields["interlace"] = h[28] == 1 ? "Adam7" : h[28] == 0 ? "none" : "unknown";
    if (Crc32(h + 12, 17) != Be32(h + 29))
        facts.note = "its IHDR checksum is wrong";
    else if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        facts.note = "a size of " + std::to_string(width) + " x " + std::to_string(height);
    else if (!PngDepthAllowed(type, depth))
        facts.note = "bit depth " + std::to_string(depth) + " with colour type " + std::to_string(type);
    else if (h[26] != 0 || h[27] != 0 || h[28] > 1)
        facts.note = "an unknown compression, filter or interlace method";
    facts.sound = facts.note.empty();
    facts.transparency = type == 4 || type == 6 || (facts.sound && HasPngTransparencyChunk(in, type));
}

}  // namespace pvhost::header_facts
