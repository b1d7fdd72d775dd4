// What the BMP pixel converters share: where decoded pixels land, the colour
// table and the channel masks of 16- and 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Pavo::Image {

constexpr uint32_t kBmpPaletteEntries = 256;

// Colour table entries as the file stores them: blue, green, red and one
// unused byte. Entries the file does not supply stay zero (opaque black).
struct BmpPalette {
    uint8_t bgrx[kBmpPaletteEntries * 4] = {};
};

// Channel masks of 16- and 32-bit pixels, as the file stores them. A 16-bit
// pixel uses only their low 16 bits, a 32-bit one all 32.
struct BmpMasks {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;

    bool operator==(const BmpMasks &other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

// The masks of every 32-bit file that does not give its own: bytes blue,
// green, red, and a fourth byte that is not used.
constexpr BmpMasks kBmpBgrxMasks{0x00FF0000, 0x0000FF00, 0x000000FF};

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

// The palette as finished output pixels, so that an index costs one 4-byte copy.
struct PixelTable {
    uint8_t bgra[kBmpPaletteEntries * 4];

    explicit PixelTable(const BmpPalette &palette) {
        for (uint32_t i = 0; i < kBmpPaletteEntries; ++i) PutIndex(bgra + size_t{4} * i, palette, i);
    }

    void Put(uint8_t *out, uint32_t index) const {
        std::memcpy(out, bgra + size_t{4} * (index % kBmpPaletteEntries), 4);
    }
};

}  // namespace Pavo::Image
