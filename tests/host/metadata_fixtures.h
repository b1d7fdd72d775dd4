// Blocks beside the pixels made in code for the host's metadata tests: a
// small ICC profile, EXIF blocks with the tags the host reads and patches,
// and files that carry them (JPEG segments behind the start-of-image marker,
// PNG chunks around the image data, a BMP v5 header with its profile).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvtest {

using Bytes = std::vector<uint8_t>;

// A profile of `size` bytes (at least 200) whose header and tag table hold
// together: colour space `space` ("RGB ", "GRAY", "CMYK"), one v2 'desc'
// tag with `description`, and filler to the size.
Bytes MakeIccProfile(const char (&space)[5], const std::string &description, size_t size = 600);

// A little-endian EXIF TIFF structure (no "Exif\0\0"): the first directory
// with Make, Orientation (when not 0), a GPS pointer (when `gps`) and an Exif
// directory with PixelXDimension and PixelYDimension as SHORTs.
Bytes MakeExif(int orientation, uint16_t width, uint16_t height, bool gps = false);

// A 2 x 2 JPEG and PNG of opaque colour pixels from the host's writers.
Bytes SmallJpeg();
Bytes SmallPng();

// One JPEG segment: marker, length, body.
Bytes JpegSegment(uint8_t marker, const Bytes &body);
// `jpeg` with `segments` behind its start-of-image marker (and its JFIF segment).
Bytes WithSegments(const Bytes &jpeg, const std::vector<Bytes> &segments);
// The profile as APP2 chunks of at most `chunk` bytes, numbered 1.. of their count.
std::vector<Bytes> IccSegments(const Bytes &profile, size_t chunk);

// `png` with `before` behind IHDR and `after` before IEND (each a whole chunk).
Bytes WithChunks(const Bytes &png, const std::vector<Bytes> &before, const std::vector<Bytes> &after = {});
// The iCCP, eXIf and XMP iTXt chunks.
Bytes ProfileChunk(const Bytes &profile);
Bytes ExifChunk(const Bytes &tiff);
Bytes XmpChunk(const std::string &xmp, bool compressed);

// zlib's deflate of `bytes`.
Bytes Deflated(const Bytes &bytes);

}  // namespace pvtest
