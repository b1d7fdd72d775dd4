// CMYK and YCCK files reach the decoder as C, M, Y, K samples (libjpeg turns
// YCCK into CMYK); this turns one row of them into BGRA.
#pragma once

#include <cstdint>

namespace Pavo::Image {

// `inverted` is true when the file carries an Adobe APP14 marker: its samples
// then count 255 as no ink. Without the marker they are plain ink amounts.
void ConvertCmykRow(const uint8_t *samples, uint8_t *target, uint32_t width, bool inverted);

}  // namespace Pavo::Image
