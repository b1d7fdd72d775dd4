// Pixels converted from the colour profile a file carries to sRGB, through
// lcms2, for outputs that go where no colour management reads the profile
// (web thumbnails). The perceptual intent is used: a matrix-and-curves
// profile (a phone's Display P3) has no perceptual tables, so lcms2 maps it
// colorimetrically, exactly; a table-based profile (a printer's, a
// camera's) brings colours outside sRGB in smoothly by its own perceptual
// tables instead of clipping them, as a person wants a photo shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture.h"

namespace pvhost {

// A conversion from one profile to sRGB, made once and then run over rows
// as they come (a decode converts each row on its way out). Used by one
// thread at a time.
class SrgbConversion {
public:
    // The conversion from `profile` (RGB, or grey with B = G = R); null,
    // with why, when lcms2 cannot read the profile or it is of another
    // colour space.
    static std::unique_ptr<SrgbConversion> From(const std::vector<uint8_t> &profile, std::string &why);
    ~SrgbConversion();
    SrgbConversion(const SrgbConversion &) = delete;
    SrgbConversion &operator=(const SrgbConversion &) = delete;

    // Converts `count` BGRA pixels in place, alpha as it was.
    void convert(uint8_t *pixels, size_t count) const;

private:
    struct Lcms;
    SrgbConversion();
    std::unique_ptr<Lcms> lcms_;   // null for a grey profile, which converts by `greys_`
    uint8_t greys_[3 * 256] = {};  // the BGR of each grey level
};

// Converts `picture`'s BGRA pixels in place from `profile` (RGB, or grey
// with B = G = R) to sRGB, alpha as it was. False, with why, and the pixels
// untouched when lcms2 cannot read the profile or it is of another colour
// space.
bool ConvertToSrgb(Picture &picture, const std::vector<uint8_t> &profile, std::string &why);

// What a host warns of when `input`'s pixels cannot be converted, for `why`.
std::string UnconvertedWarning(const std::string &input, const std::string &why);

}  // namespace pvhost
