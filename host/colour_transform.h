// Pixels converted from the colour profile a file carries to sRGB, through
// lcms2, for outputs that go where no colour management reads the profile
// (web thumbnails). The perceptual intent is used: a matrix-and-curves
// profile (a phone's Display P3) has no perceptual tables, so lcms2 maps it
// colorimetrically, exactly; a table-based profile (a printer's, a
// camera's) brings colours outside sRGB in smoothly by its own perceptual
// tables instead of clipping them, as a person wants a photo shown.
#pragma once

#include <string>
#include <vector>

#include "picture.h"

namespace pvhost {

// Converts `picture`'s BGRA pixels in place from `profile` (RGB, or grey
// with B = G = R) to sRGB, alpha as it was. False, with why, and the pixels
// untouched when lcms2 cannot read the profile or it is of another colour
// space.
bool ConvertToSrgb(Picture &picture, const std::vector<uint8_t> &profile, std::string &why);

}  // namespace pvhost
