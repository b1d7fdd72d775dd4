// PNG files made in code with libpng's writer, and libpng's own whole-image
// decoding of a file, for comparing the library's PNG decoder with.
//
// Typical use:
//
//   pvtest::PngLayout layout;
//   layout.width = 2;
//   layout.height = 1;
//   layout.colorType = 0;  // grey
//   layout.samples = {0, 255};
//   std::vector<uint8_t> file = pvtest::BuildPng(layout);
//   std::optional<pvtest::PngReference> expected = pvtest::PngReferenceDecode(file);
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pvtest {

struct PngLayout {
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

// The PNG file for `layout`; empty when libpng refuses it.
std::vector<uint8_t> BuildPng(const PngLayout &layout);

// One chunk as a PNG stores it: length, type, body, checksum; and a file
// of the signature and `chunks`, for the damaged files libpng's writer
// cannot make.
std::vector<uint8_t> PngChunk(const char (&type)[5], const std::vector<uint8_t> &body);
std::vector<uint8_t> PngFile(const std::vector<std::vector<uint8_t>> &chunks);

struct PngReference {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgra;  // tightly packed, alpha 255 where the file has none
};

// libpng's own decoding with the transformations that give 8-bit BGRA (palette
// and low-depth expansion, tRNS to alpha, 16 to 8 bits, grey to RGB), read as
// a whole image; nullopt when libpng reports an error or the image exceeds
// `maxPixels`.
std::optional<PngReference> PngReferenceDecode(const std::vector<uint8_t> &png, uint64_t maxPixels = 1u << 26);

}  // namespace pvtest
