/*
 * Multiplies each colour's remaining light by black's, one pixel at a time, to get opaque BGRA.
 */
#include "codecs/jpg_cmyk.h"

namespace Pavo::Image {

void ConvertCmykRow(const uint8_t *samples, uint8_t *target, uint32_t width, bool inverted) {
    for (uint32_t x = 0; x < width; ++x, samples += 4, target += 4) {
        uint32_t c = samples[0], m = samples[1], y = samples[2], k = samples[3];
        // Ink amounts become light left, so both conventions share the products below.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Integer arithmetic; the division truncates.
        target[0] = static_cast<uint8_t>(y * k / 255);
        // At most 255 * 255 / 255, so it fits a byte; 200 and 128 give 100.
        target[1] = static_cast<uint8_t>(m * k / 255);
        target[2] = static_cast<uint8_t>(c * k / 255);
        target[3] = 255;
    }
}

}  // namespace Pavo::Image
