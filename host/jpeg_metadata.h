// The blocks beside the pixels in a JPEG the host writes: the density in the
// JFIF segment, EXIF in APP1 behind it, XMP in APP1 with its namespace, the
// profile in APP2 ICC_PROFILE chunks (libjpeg splits it). Kept apart from
// the pixel writing in jpeg_output.cpp.
#pragma once

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include "image_metadata.h"

namespace pvhost {

// The JFIF density for `density`, before jpeg_start_compress: per inch or
// per centimetre as given; per metre as per centimetre when it is a whole
// number of them, else per inch, rounded. Leaves the writer's own (96 dots
// per inch) when there is none or it does not fit JFIF's 16 bits.
void SetJpegDensity(jpeg_compress_struct &info, const Density &density);

// Writes the segments, after jpeg_start_compress and before the first row;
// inside the write's guarded step (libjpeg leaves by longjmp), so it holds
// nothing with a destructor. The blocks must fit their segments
// (kMaxJpegExifBytes, kMaxJpegXmpBytes).
void WriteJpegMetadata(jpeg_compress_struct &info, const ImageMetadata &metadata);

}  // namespace pvhost
