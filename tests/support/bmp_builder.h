// Small BMP files built in code, for unit tests, suites and fuzz seeds.
//
// A BmpLayout names the header fields and the blocks that follow them; BuildBmp
// lays them out as a file:
//
//   14-byte file header | 40-byte info header | extension | palette | gap | pixels
//
// The extension holds `masks` followed by zeros and is max(masks.size(),
// infoSize - 40) bytes long, so masks stand directly behind the 40-byte header
// whatever infoSize says, as they do in the longer header versions. Pixels
// start at bfOffBits, which defaults to the end of the palette.
//
// Typical use:
//
//   pvtest::BmpLayout layout;
//   layout.width = 2;
//   layout.height = -1;                                   // top-down
//   layout.bitCount = 1;
//   layout.palette = {0x000000, 0xFFFFFF};                // 0xRRGGBB
//   layout.pixels = pvtest::StoredRows(1, {{1, 0}});       // indices, stored order
//   std::vector<uint8_t> file = pvtest::BuildBmp(layout);
//
// To cut a file short, resize the returned vector.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "support/bmp_header.h"

namespace pvtest {

// biCompression values.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

struct BmpLayout {
    int32_t width = 1;
    int32_t height = 1;  // as stored: positive rows bottom-up, negative top-down
    uint16_t bitCount = 24;
    uint32_t compression = kBiRgb;
    uint32_t infoSize = 40;    // biSize as stored; sizes above 40 add an extension
    uint32_t coloursUsed = 0;  // biClrUsed as stored
    uint16_t planes = 1;
    std::vector<uint8_t> masks;     // raw bytes behind the 40-byte header; see BitfieldMasks
    std::vector<uint32_t> palette;  // 0xRRGGBB entries, stored as blue, green, red, 0
    uint32_t gap = 0;               // zero bytes between the palette and the pixels
    std::vector<uint8_t> pixels;    // pixel data exactly as stored: rows or run-length bytes
    // bfOffBits when set. Pixels are placed there: zeros fill up to it, or, when
    // it lies inside the blocks before, the pixels overwrite their tail.
    std::optional<uint32_t> pixelOffset;
};

std::vector<uint8_t> BuildBmp(const BmpLayout &layout);

// The three 32-bit masks red, green, blue as the 12 bytes that follow the header.
std::vector<uint8_t> BitfieldMasks(uint32_t red, uint32_t green, uint32_t blue);
// The same followed by an alpha mask, as the longer header versions store them.
std::vector<uint8_t> BitfieldMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

// Rows packed at `bitCount` bits per pixel and padded to 4 bytes each, in the
// order given (the order they are stored in the file). Values are palette
// indices at 1, 4 and 8 bits, raw 16-bit values at 16, and 0xRRGGBB at 24 and
// 32 bits (at 32 the fourth byte stored is value >> 24).
std::vector<uint8_t> StoredRows(uint16_t bitCount, const std::vector<std::vector<uint32_t>> &rows);

// A palette of `count` greys: entry i is 0xiiiiii.
std::vector<uint32_t> Grays(uint32_t count);

// A picture given top row first, stored at `bitCount` bits per pixel bottom-up
// (positive height) or top-down (negative height), with `palette` when it has one.
BmpLayout PictureLayout(uint16_t bitCount, const std::vector<std::vector<uint32_t>> &rowsTopFirst, bool bottomUp,
                        const std::vector<uint32_t> &palette = {});

// Run-length data for BI_RLE8 (one index per byte) or BI_RLE4 (two per byte,
// high nibble first). Each call appends one command.
class RleBytes {
public:
    explicit RleBytes(bool rle4 = false) : rle4_(rle4) {}

    // Encoded run: `count` pixels of `value` (for 4 bits, two nibbles alternating).
    RleBytes &Run(uint8_t count, uint8_t value);
    // Absolute run of 3 or more indices, packed and padded to a 16-bit boundary.
    RleBytes &Absolute(const std::vector<uint8_t> &indices);
    RleBytes &EndOfLine();
    RleBytes &EndOfBitmap();
    RleBytes &Delta(uint8_t dx, uint8_t dy);
    // Bytes appended as they stand (for malformed data).
    RleBytes &Raw(const std::vector<uint8_t> &bytes);

    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    bool rle4_;
    std::vector<uint8_t> bytes_;
};

}  // namespace pvtest
