// The EXIF orientation of a JPEG: how its stored rows must be turned to
// show the picture upright, read from the TIFF structure in an APP1 segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "header_facts.h"

namespace pvhost {

// The orientation tag (1-8) in the first image directory of an APP1
// segment's body ("Exif\0\0" and a TIFF header, either byte order); 0 when
// the body is no EXIF block, has no such tag, or the tag holds another
// value. Reads only inside the `size` bytes.
int ExifOrientation(const uint8_t *body, size_t size);

// The orientation the header facts found for the image the library decodes
// (a container's embedded JPEG included); 0 when there is none.
int OrientationOf(const HeaderFacts &facts);

}  // namespace pvhost
