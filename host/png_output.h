// PNG written by the host through libpng, compressed: the library's own PNG
// writer stores its rows uncompressed, as its fixed settings say.
#pragma once

#include <cstdint>
#include <vector>

#include "image_metadata.h"
#include "picture.h"

namespace pvhost {

// The PNG colour type a picture needs to lose nothing: grey when every
// pixel is grey, no alpha channel when every pixel is opaque.
enum class PngLayout { Grey = 0, Rgb = 2, GreyAlpha = 4, Rgba = 6 };
PngLayout SmallestPngLayout(const PictureView &picture);

// The PNG file of `picture` in its smallest layout, with libpng's adaptive
// row filters and deflate at `level` (1-9), and the blocks of `metadata`
// when given (png_metadata.h: the layout then follows a kept profile).
// Throws HostError with libpng's message when libpng fails, std::bad_alloc
// when memory runs out (also inside libpng or zlib).
std::vector<uint8_t> EncodePng(const PictureView &picture, int level, const ImageMetadata *metadata = nullptr);

}  // namespace pvhost
