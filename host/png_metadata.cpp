#include "png_metadata.h"

#include <csetjmp>
#include <cstdio>

namespace pvhost {
namespace {

constexpr char kProfileName[] = "ICC Profile";
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";
constexpr uint32_t kMaxPngNumber = 0x7FFFFFFF;

// What a dry run of png_set_iCCP leaves by longjmp or warns of.
struct ProfileCheck {
    char message[200];
};

void CheckFailed(png_structp png, png_const_charp message) {
    auto *check = static_cast<ProfileCheck *>(png_get_error_ptr(png));
    std::snprintf(check->message, sizeof check->message, "%s", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

void CheckWarned(png_structp png, png_const_charp message) {
    auto *check = static_cast<ProfileCheck *>(png_get_error_ptr(png));
    std::snprintf(check->message, sizeof check->message, "%s", message != nullptr ? message : "");
}

bool SetProfileGuarded(png_structp png, png_infop info, const std::vector<uint8_t> &profile, PngLayout layout) {
    if (setjmp(png_jmpbuf(png))) return false;
    // As the write takes it: what libpng only frowns on (a known sRGB
    // profile with wrong data, say) stays, as it stays in the input.
    png_set_benign_errors(png, 1);
    png_set_IHDR(png, info, 1, 1, 8, static_cast<int>(layout), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_iCCP(png, info, kProfileName, PNG_COMPRESSION_TYPE_BASE, profile.data(),
                 static_cast<png_uint_32>(profile.size()));
    return png_get_valid(png, info, PNG_INFO_iCCP) != 0;
}

}  // namespace

PngLayout LayoutForProfile(PngLayout layout, const ImageMetadata &metadata) {
    // A colour space in bytes 16-19 of the profile's header.
    const bool rgb = metadata.icc.size() >= 20 && metadata.icc[16] == 'R' && metadata.icc[17] == 'G' &&
                     metadata.icc[18] == 'B' && metadata.icc[19] == ' ';
    if (!rgb) return layout;
    if (layout == PngLayout::Grey) return PngLayout::Rgb;
    if (layout == PngLayout::GreyAlpha) return PngLayout::Rgba;
    return layout;
}

bool PngTakesProfile(const std::vector<uint8_t> &profile, PngLayout layout, std::string &why) {
    ProfileCheck check{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &check, CheckFailed, CheckWarned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool taken = info != nullptr && SetProfileGuarded(png, info, profile, layout);
    png_destroy_write_struct(&png, &info);
    if (!taken) why = check.message[0] != 0 ? check.message : "libpng refuses it";
    return taken;
}

bool XmpHasNul(const std::vector<uint8_t> &xmp) {
    for (const uint8_t byte : xmp) {
        if (byte == 0) return true;
    }
    return false;
}

void SetPngMetadata(png_structp png, png_infop info, const ImageMetadata &metadata, const char *xmpText) {
    // A profile libpng dislikes is left out with a warning instead of
    // failing the write (PngTakesProfile said so beforehand).
    png_set_benign_errors(png, 1);
    if (!metadata.icc.empty()) {
        png_set_iCCP(png, info, kProfileName, PNG_COMPRESSION_TYPE_BASE, metadata.icc.data(),
                     static_cast<png_uint_32>(metadata.icc.size()));
    }
    if (!metadata.exif.empty()) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(metadata.exif.size()),
                       const_cast<png_bytep>(metadata.exif.data()));  // libpng copies it
    }
    if (!metadata.xmp.empty() && xmpText != nullptr) {
        png_text text{};
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>(kXmpKeyword);  // libpng copies the text
        text.text = const_cast<png_charp>(xmpText);
        text.itxt_length = metadata.xmp.size();
        text.lang = nullptr;
        text.lang_key = nullptr;
        png_set_text(png, info, &text, 1);
    }
    // PNG's four-byte numbers stop at 2^31 - 1: a density above it (a
    // PNG that broke the rule) is not written.
    const uint32_t across = metadata.density.perMetreX(), down = metadata.density.perMetreY();
    if (metadata.density.given() && across > 0 && down > 0 && across <= kMaxPngNumber && down <= kMaxPngNumber) {
        png_set_pHYs(png, info, across, down, PNG_RESOLUTION_METER);
    }
}

}  // namespace pvhost
