// PNG fixtures made with libpng's writer, and a reference decoding made with
// libpng's whole-image reader, for comparing the library's PNG decoder with.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pvtest {

struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int colorType = 6;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    // Samples in file order, one value per channel of each pixel, row after
    // row (palette images: indices). 16-bit samples use the full 16 bits.
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;                         // RGB triples, colour type 3
    std::vector<uint8_t> paletteAlpha;                    // tRNS of a palette image
    std::optional<uint16_t> transparentGrey;              // tRNS of a grey image
    std::optional<std::vector<uint16_t>> transparentRgb;  // tRNS of an RGB image (3 values)
};

// The PNG file for `picture`; empty when libpng refuses it.
std::vector<uint8_t> MakePng(const PngPicture &picture);

struct ReferenceImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgra;  // tightly packed, alpha 255 where the file has none
};

// libpng's own decoding with the transformations that give 8-bit BGRA (palette
// and low-depth expansion, tRNS to alpha, 16 to 8 bits, grey to RGB), read as
// a whole image; nullopt when libpng reports an error or the image exceeds
// `maxPixels`.
std::optional<ReferenceImage> ReferenceDecode(const std::vector<uint8_t> &png, uint64_t maxPixels = 1u << 26);

}  // namespace pvtest
