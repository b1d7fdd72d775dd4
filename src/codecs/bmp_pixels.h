// What the BMP pixel converters share: where decoded pixels land, the colour
// table and the 16-bit channel masks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pavo::Image {

constexpr uint32_t kBmpPaletteEntries = 256;

// Colour table entries as the file stores them: blue, green, red and one
// unused byte. Entries the file does not supply stay zero (opaque black).
struct BmpPalette {
    uint8_t bgrx[kBmpPaletteEntries * 4] = {};
};

// Channel masks of 16-bit pixels; only their low 16 bits take part.
struct BmpMasks {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
};

// The destination of a conversion. Rows are counted in file order: stored row
// k goes to pixels + k * pitch, and the caller flips bottom-up files afterwards.
struct BmpCanvas {
    uint8_t *pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;  // pixels per stored row (the header's width)
    int32_t rows = 0;   // stored rows (the magnitude of the header's height)

    uint8_t *At(int64_t x, int64_t y) const { return pixels + y * pitch + 4 * x; }
};

inline void PutBgr(uint8_t *out, uint8_t blue, uint8_t green, uint8_t red) {
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    out[3] = 255;
}

inline void PutIndex(uint8_t *out, const BmpPalette &palette, uint32_t index) {
    const uint8_t *entry = palette.bgrx + size_t{4} * (index % kBmpPaletteEntries);
    PutBgr(out, entry[0], entry[1], entry[2]);
}

}  // namespace Pavo::Image
