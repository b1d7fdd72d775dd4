// The small door to libpng: structure creation with the library's error and
// warning handlers, and the read, write and flush callbacks over ImageStream.
#pragma once

#include <png.h>

namespace Pavo::Image::PngGlue {

// Read and write structures for the libpng the library is built against.
// Errors jump back to the recovery point armed with png_jmpbuf; warnings are
// dropped. Null when libpng cannot allocate the structure.
png_structp CreateReadStruct();
png_structp CreateWriteStruct();

// Reads exactly `count` bytes from the ImageStream behind libpng's io
// pointer; anything else raises a libpng error.
void ReadFromStream(png_structp png, png_bytep destination, size_t count);

// Writes `count` bytes to the ImageStream behind libpng's io pointer; a
// count reported other than `count` raises a libpng error, so the write is
// attempted once and never retried.
void WriteToStream(png_structp png, png_bytep data, size_t count);

// The stream has nothing to flush.
void FlushNothing(png_structp png);

}  // namespace Pavo::Image::PngGlue
