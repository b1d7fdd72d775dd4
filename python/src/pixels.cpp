#include "pixels.h"

#include <cstring>

namespace pvpython {
namespace {

// Red and blue exchanged in one 32-bit word: the bytes' order in memory is
// the same on any host, and whole words let the compiler vectorise the loop.
inline uint32_t Swapped(uint32_t pixel) {
    const uint32_t a = 0x000000FFu, c = 0x00FF0000u;
    return (pixel & 0xFF00FF00u) | ((pixel & a) << 16) | ((pixel & c) >> 16);
}

inline bool LittleEndian() {
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

}  // namespace

void CopyPixels(const uint8_t *from, uint8_t *to, size_t count, bool swap) {
    if (!swap) {
        if (from != to) std::memcpy(to, from, count * 4);
        return;
    }
    if (!LittleEndian()) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t b = from[4 * i], g = from[4 * i + 1], r = from[4 * i + 2], alpha = from[4 * i + 3];
            to[4 * i] = r;
            to[4 * i + 1] = g;
            to[4 * i + 2] = b;
            to[4 * i + 3] = alpha;
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, from + 4 * i, 4);
        pixel = Swapped(pixel);
        std::memcpy(to + 4 * i, &pixel, 4);
    }
}

void SwapRedBlue(uint8_t *pixels, size_t count) { CopyPixels(pixels, pixels, count, true); }

void PackBgra(const StridedPixels &from, uint8_t *to) {
    // Which source channel lands in blue, green and red.
    const int blue = from.channels == 1 ? 0 : from.rgba ? 2 : 0;
    const int green = from.channels == 1 ? 0 : 1;
    const int red = from.channels == 1 ? 0 : from.rgba ? 0 : 2;
    for (int32_t y = 0; y < from.height; ++y) {
        const uint8_t *row = from.data + y * from.rowStride;
        uint8_t *out = to + static_cast<size_t>(y) * static_cast<size_t>(from.width) * 4;
        for (int32_t x = 0; x < from.width; ++x, out += 4) {
            const uint8_t *pixel = row + x * from.pixelStride;
            out[0] = pixel[blue * from.channelStride];
            out[1] = pixel[green * from.channelStride];
            out[2] = pixel[red * from.channelStride];
            out[3] = from.channels == 4 ? pixel[3 * from.channelStride] : 255;
        }
    }
}

}  // namespace pvpython
