#include "codecs/bmp_rows.h"

#include <cstdint>
#include <memory>
#include <new>

namespace Pavo::Image {
namespace {

// One 16-bit channel: the bits under the mask, moved down by the mask's own
// shift and scaled to 8 bits by shifting alone. No bits are replicated, so a
// full 5-bit channel gives 248 and a full 6-bit one 252.
struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t width = 0;  // from the lowest to the highest mask bit

    explicit Channel(uint32_t fullMask) : mask(fullMask & 0xFFFF) {
        if (mask == 0) return;
        while (((mask >> shift) & 1) == 0) ++shift;
        uint32_t top = 15;
        while (((mask >> top) & 1) == 0) --top;
        width = top - shift + 1;
    }

    uint8_t Extract(uint32_t value) const {
        if (mask == 0) return 0;
        const uint32_t bits = (value & mask) >> shift;
        return static_cast<uint8_t>(width <= 8 ? bits << (8 - width) : bits >> (width - 8));
    }
};

void ConvertIndexed(const uint8_t *row, uint8_t *out, int32_t width, uint32_t bitCount, const BmpPalette &palette) {
    const uint32_t valueMask = (1u << bitCount) - 1;
    for (int32_t x = 0; x < width; ++x, out += 4) {
        // The first pixel of a byte sits in its most significant bits.
        const uint64_t bit = static_cast<uint64_t>(x) * bitCount;
        const uint32_t shift = 8 - bitCount - static_cast<uint32_t>(bit % 8);
        PutIndex(out, palette, (row[bit / 8] >> shift) & valueMask);
    }
}

void Convert16(const uint8_t *row, uint8_t *out, int32_t width, const Channel &red, const Channel &green,
               const Channel &blue) {
    for (int32_t x = 0; x < width; ++x, row += 2, out += 4) {
        const uint32_t value = row[0] | (static_cast<uint32_t>(row[1]) << 8);
        PutBgr(out, blue.Extract(value), green.Extract(value), red.Extract(value));
    }
}

// 24 bits are blue, green, red; 32 bits add a fourth byte that is ignored.
void ConvertBgr(const uint8_t *row, uint8_t *out, int32_t width, uint32_t bytesPerPixel) {
    for (int32_t x = 0; x < width; ++x, row += bytesPerPixel, out += 4) PutBgr(out, row[0], row[1], row[2]);
}

}  // namespace

bool ReadBmpRows(StreamIO &io, const BmpCanvas &canvas, uint32_t bitCount, const BmpPalette &palette,
                 const BmpMasks &masks) {
    const uint64_t rowBytes = BmpRowBytes(bitCount, canvas.width);
    // A host read takes a signed 32-bit count.
    if (rowBytes == 0 || rowBytes > INT32_MAX) return false;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]());
    if (row == nullptr) return false;

    const Channel red(masks.red), green(masks.green), blue(masks.blue);
    for (int32_t y = 0; y < canvas.rows; ++y) {
        if (!io.readExactly(row.get(), static_cast<uint32_t>(rowBytes))) return true;
        uint8_t *out = canvas.At(0, y);
        switch (bitCount) {
            case 1:
            case 4:
            case 8:
                ConvertIndexed(row.get(), out, canvas.width, bitCount, palette);
                break;
            case 16:
                Convert16(row.get(), out, canvas.width, red, green, blue);
                break;
            case 24:
                ConvertBgr(row.get(), out, canvas.width, 3);
                break;
            case 32:
                ConvertBgr(row.get(), out, canvas.width, 4);
                break;
            default:
                return false;
        }
    }
    return true;
}

}  // namespace Pavo::Image
