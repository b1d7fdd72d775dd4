// JPEG written by the host through libjpeg at a quality of its choosing,
// with the library's writer's other settings: no smoothing, 96 dots per inch
// in the JFIF header, libjpeg's defaults for RGB input otherwise (YCbCr
// 4:2:0, accurate integer DCT, one sequential scan), and, when asked,
// optimised Huffman tables as the library's writer has them (libjpeg then
// keeps the whole image's coefficients, 3 bytes a pixel at 4:2:0, and makes
// a second pass over them). Alpha is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "image_metadata.h"
#include "picture.h"

namespace pvhost {

// The JPEG file of `picture` at `quality` (1-100), with the blocks of
// `metadata` when given (jpeg_metadata.h), with optimised Huffman tables when
// `optimize` (libjpeg's standard tables otherwise). Throws HostError with
// libjpeg's message when libjpeg fails, std::bad_alloc when memory runs out
// (also inside libjpeg).
std::vector<uint8_t> EncodeJpeg(const PictureView &picture, int quality, const ImageMetadata *metadata = nullptr,
                                bool optimize = true);

}  // namespace pvhost
