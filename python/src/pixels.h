// Pixel work the module does itself, always with the GIL released: the
// library's BGRA order to numpy's usual RGBA and back, and the writer's
// input gathered from any array layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvpython {

// Exchanges the first and third byte of each 4-byte pixel, in place.
void SwapRedBlue(uint8_t *pixels, size_t count);

// Copies `count` 4-byte pixels, exchanging red and blue when `swap` is set.
void CopyPixels(const uint8_t *from, uint8_t *to, size_t count, bool swap);

// An array the writer takes, as the library reads it: `channels` is 4
// (BGRA, or RGBA with `rgba`), 3 (BGR or RGB; alpha 255) or 1 (grey); the
// strides are in bytes, of any sign.
struct StridedPixels {
    const uint8_t *data;
    int32_t width, height, channels;
    ptrdiff_t rowStride, pixelStride, channelStride;
    bool rgba;
};

// Writes the picture as packed BGRA rows, 4 x width bytes each.
void PackBgra(const StridedPixels &from, uint8_t *to);

}  // namespace pvpython
