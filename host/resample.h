// The host's resampler: a separable Mitchell-Netravali filter (B = C = 1/3)
// over BGRA pictures, in single-precision floats, the colours weighted by
// their alpha (premultiplied while filtering, divided again at the end) so
// that transparent pixels lend no colour to their neighbours. Written for
// the host's thumbnails: each source row is converted once, filtered across
// into a ring of as many rows as the vertical filter spans, and each output
// row is summed from that ring, four channels at a time.
#pragma once

#include <cstdint>

#include "picture.h"

namespace pvhost {

// `picture` resampled to `width` x `height` (each at least 1). Reducing, the
// filter widens with the reduction, so every source pixel counts; edges are
// clamped (the pixels beyond an edge repeat it). Throws std::bad_alloc when
// memory runs out.
Picture Resample(const PictureView &picture, int32_t width, int32_t height);
// The same, each row handed to `sink` as it is made.
void Resample(const PictureView &picture, int32_t width, int32_t height, RowSink &sink);

}  // namespace pvhost
