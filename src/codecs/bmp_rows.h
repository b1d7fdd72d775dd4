// Uncompressed BMP rows at 1, 4, 8, 16, 24 and 32 bits per pixel.
#pragma once

#include <cstdint>

#include "api/stream_io.h"
#include "codecs/bmp_pixels.h"

namespace Pavo::Image {

// Bytes one stored row occupies: rows are padded to a multiple of 4 bytes.
inline uint64_t BmpRowBytes(uint32_t bitCount, int32_t width) {
    return (static_cast<uint64_t>(bitCount) * static_cast<uint64_t>(width) + 31) / 32 * 4;
}

// Reads the rows from the stream's position, one read per row, into the
// canvas. Short data ends the rows early and still counts as success: the rows
// not reached keep what the buffer held. False only when the row buffer
// cannot be had.
bool ReadBmpRows(StreamIO &io, const BmpCanvas &canvas, uint32_t bitCount, const BmpPalette &palette,
                 const BmpMasks &masks);

}  // namespace Pavo::Image
