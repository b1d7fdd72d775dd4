// Uncompressed BMP rows at 1, 4, 8, 16, 24 and 32 bits per pixel.
#pragma once

#include <cstdint>

#include "codecs/bmp_pixels.h"
#include "core/stream_io.h"

namespace Pavo::Image {

// The depths whose rows these readers convert, which are all the depths the
// decoder accepts.
inline bool IsSupportedBmpBitCount(uint32_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Bytes one stored row occupies: rows are padded to a multiple of 4 bytes.
inline uint64_t BmpRowBytes(uint32_t bitCount, int32_t width) {
    return (static_cast<uint64_t>(bitCount) * static_cast<uint64_t>(width) + 31) / 32 * 4;
}

// Reads the rows from the stream's position, one read per row, into the
// canvas. Short data ends the rows early and still counts as success: the rows
// not reached keep what the buffer held. False only when the depth is not one
// of the supported ones or the row buffer cannot be had.
bool ReadBmpRows(StreamIO &io, const BmpCanvas &canvas, uint32_t bitCount, const BmpPalette &palette,
                 const BmpMasks &masks);

// Swaps whole pitch-wide rows end for end, through one temporary row: how a
// bottom-up file's rows reach top-first order. False when the row cannot be had.
bool FlipBmpRows(const BmpCanvas &canvas);

// True when no two buffer rows share bytes (the pitch holds a whole row), so
// that ReadBmpRowsFlipped may be used.
bool RowsApart(const BmpCanvas &canvas);

// ReadBmpRows followed by FlipBmpRows in one pass: the same stream calls and,
// byte for byte, the same buffer, for whole files and for files cut short, but
// most rows are written once, straight to their final place.
bool ReadBmpRowsFlipped(StreamIO &io, const BmpCanvas &canvas, uint32_t bitCount, const BmpPalette &palette,
                        const BmpMasks &masks);

}  // namespace Pavo::Image
