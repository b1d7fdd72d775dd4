#include "pixels.h"

namespace pvpython {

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
