// JPEG written by the host through libjpeg at a quality of its choosing,
// with the library's writer's other settings: optimised Huffman tables, no
// smoothing, 96 dots per inch in the JFIF header, libjpeg's defaults for RGB
// input otherwise (YCbCr 4:2:0, accurate integer DCT, one sequential scan).
// Alpha is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "image_metadata.h"
#include "picture.h"

namespace pvhost {

// The JPEG file of `picture` at `quality` (1-100), with the blocks of
// `metadata` when given (jpeg_metadata.h). Throws HostError with libjpeg's
// message when libjpeg fails, std::bad_alloc when memory runs out (also
// inside libjpeg).
std::vector<uint8_t> EncodeJpeg(const PictureView &picture, int quality, const ImageMetadata *metadata = nullptr);

}  // namespace pvhost
