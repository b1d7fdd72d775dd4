// The run-length encodings of 8- and 4-bit BMP files.
#pragma once

#include "codecs/bmp_pixels.h"
#include "core/stream_io.h"

namespace Pavo::Image {

enum class BmpRle { Rle8, Rle4 };

// Unpacks the compressed bytes from the stream's position into the canvas.
// Data that ends early is not an error: pixels no run reaches keep what the
// buffer held. False only when the chunk buffer cannot be had.
bool UnpackBmpRle(StreamIO &io, const BmpCanvas &canvas, BmpRle mode, const BmpPalette &palette);

}  // namespace Pavo::Image
