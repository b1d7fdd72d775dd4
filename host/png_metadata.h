// The blocks beside the pixels in a PNG the host writes: the profile in
// iCCP, EXIF in eXIf, XMP in an iTXt chunk keyed XML:com.adobe.xmp, the
// density in pHYs, all before the image data. Kept apart from the pixel
// writing in png_output.cpp.
#pragma once

#include <png.h>

#include <string>
#include <vector>

#include "image_metadata.h"
#include "png_output.h"

namespace pvhost {

// The colour type a kept profile asks for: an RGB profile never goes on a
// grey PNG, so grey pixels are stored as RGB then.
PngLayout LayoutForProfile(PngLayout layout, const ImageMetadata &metadata);

// Whether libpng takes `profile` on a PNG of `layout`; `why` gets libpng's
// words when not. libpng checks more than the host's own reading (the
// rendering intent, the profile's class and connection space).
bool PngTakesProfile(const std::vector<uint8_t> &profile, PngLayout layout, std::string &why);

// Sets the chunks on the write structs, after IHDR and before
// png_write_info; called inside the write's guarded step (libpng leaves by
// longjmp), it holds nothing with a destructor. libpng takes iTXt text as a
// C string: `xmpText` is the XMP with a NUL behind it (XmpHasNul says when
// the packet cannot go into a PNG whole).
void SetPngMetadata(png_structp png, png_infop info, const ImageMetadata &metadata, const char *xmpText);
bool XmpHasNul(const std::vector<uint8_t> &xmp);

}  // namespace pvhost
