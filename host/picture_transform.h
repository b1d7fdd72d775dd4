// New pictures made from decoded ones: turned upright by an EXIF
// orientation, and resampled to another size.
#pragma once

#include <cstdint>

#include "output_settings.h"
#include "picture.h"

namespace pvhost {

// `picture` as orientation 1-8 says to show it: 2 mirrors it, 3 turns it
// half round, 4 flips it, 5 transposes it, 6 turns it a quarter clockwise,
// 7 transverses it, 8 turns it a quarter anticlockwise. Any other value
// gives a copy.
Picture Orient(const PictureView &picture, int orientation);
// The same, each row handed to `sink` as it is made.
void Orient(const PictureView &picture, int orientation, RowSink &sink);

// `picture` resampled to `width` x `height` with the Mitchell-Netravali
// filter (B = C = 1/3), colours weighted by their alpha while filtering so
// that transparent pixels lend no colour to their neighbours (resample.h).
// Throws std::bad_alloc when the resampler finds no memory.
Picture Resize(const PictureView &picture, int32_t width, int32_t height);

// Whether Shape turns a picture of `orientation` a quarter round under
// `settings`, so that its sides trade places.
bool SwapsSides(int orientation, const OutputSettings &settings);

// The size Shape gives a `width` x `height` picture, known before it is
// decoded; false when Shape leaves the picture as it is.
bool ShapedSize(int32_t width, int32_t height, int orientation, const OutputSettings &settings, int32_t &outWidth,
                int32_t &outHeight);

// `picture` as `settings` want it written: turned upright by `orientation`
// when they ask for that, then resized or fitted. The result is `picture`
// itself when nothing changes, and otherwise a view of `storage`.
PictureView Shape(const PictureView &picture, int orientation, const OutputSettings &settings, Picture &storage);

// The same, ending at `width` x `height` (what ShapedSize gives the
// full-size picture) whatever the size of `picture`: a frame decoded at a
// reduced scale ends at the size its full-size decode would.
PictureView ShapeTo(const PictureView &picture, int orientation, const OutputSettings &settings, int32_t width,
                    int32_t height, Picture &storage);

// The same picture handed to `sink` row by row, `width` x `height`: the
// resampler's or the turn's rows as they are made (a turn and a resize
// together keep one upright copy between them), or the rows of `picture`
// when nothing changes.
void ShapeInto(const PictureView &picture, int orientation, const OutputSettings &settings, int32_t width,
               int32_t height, RowSink &sink);

}  // namespace pvhost
