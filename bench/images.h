// Benchmark inputs: the files made from the generated pictures, all in
// memory. Every generator is deterministic, so each run measures the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures.h"

namespace pvbench {

// PNG through libpng, RGBA 8-bit (or RGB when alpha is false), default filters,
// Adam7-interlaced when asked.
Bytes EncodePng(const Picture &picture, int level, bool alpha, bool interlaced = false);
// Baseline (or progressive) JPEG through TurboJPEG, 4:2:0.
Bytes EncodeJpeg(const Picture &picture, int quality, bool progressive = false);

// BMP files of the picture.
Bytes EncodeBmp24BottomUp(const Picture &picture);
Bytes EncodeBmp32TopDown(const Picture &picture);
Bytes EncodeBmp8(const Picture &picture);     // 3-3-2 palette, bottom-up
Bytes EncodeBmpRle8(const Picture &picture);  // the same indices, run-length encoded

// An animated GIF: `frames` frames over a canvas, each frame a sub-rectangle
// that moves, with transparency and the "keep" and "background" disposals.
Bytes EncodeGifAnimation(int32_t width, int32_t height, int32_t frames);

// A stable "WxH" label.
std::string SizeLabel(int32_t width, int32_t height);

}  // namespace pvbench
