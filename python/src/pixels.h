// The writer's input gathered from any array layout into the library's
// BGRA, with the GIL released (pixel_modes.h goes the other way).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvpython {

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
