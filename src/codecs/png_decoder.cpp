#include "codecs/png_decoder.h"

#include <csetjmp>
#include <cstddef>

#include "codecs/png_glue.h"
#include "core/limits.h"

namespace Pavo::Image {

PngDecoder::~PngDecoder() { Release(); }

bool PngDecoder::ReadInfo(DecodeContext &context) {
    hasAlpha_ = 0;
    png_ = PngGlue::CreateReadStruct();
    if (png_ == nullptr) return false;
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) return false;
    if (!ReadHeader(context.stream)) return false;

    // Sizes are reported as the header states them; ReadFrame refuses what is
    // beyond the limits.
    context.width = static_cast<int32_t>(png_get_image_width(png_, info_));
    context.height = static_cast<int32_t>(png_get_image_height(png_, info_));
    context.hasAlpha = hasAlpha_;
    return true;
}

bool PngDecoder::ReadHeader(ImageStream *stream) {
    if (setjmp(png_jmpbuf(png_)) != 0) return false;
    png_set_read_fn(png_, stream, PngGlue::ReadFromStream);
    // Only IHDR, PLTE, tRNS, IDAT and IEND shape the pixels. Every other chunk
    // is skipped in small pieces instead of parsed: libpng would otherwise
    // allocate and clear a buffer of whatever size a text chunk claims (up to
    // 2 GiB for a file of a few bytes) before finding the data missing.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png_, info_);
    SetUpTransformations();
    // Switched on before the update so that every pass runs over all rows of
    // the image, each pass filling in only its own pixels.
    passes_ = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    return png_get_channels(png_, info_) * png_get_bit_depth(png_, info_) == 32;
}

void PngDecoder::SetUpTransformations() {
    const png_byte colorType = png_get_color_type(png_, info_);
    if (png_get_bit_depth(png_, info_) == 16) png_set_strip_16(png_);
    if (colorType == PNG_COLOR_TYPE_GRAY) {
        png_set_gray_to_rgb(png_);
        png_set_expand(png_);
    } else if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_expand(png_);
    }
    // Transparency from tRNS becomes real alpha values, but the image does not
    // count as having an alpha channel.
    if (png_get_valid(png_, info_, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png_);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
        if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_gray_to_rgb(png_);
            png_set_expand(png_);
        }
        hasAlpha_ = 1;
    }
    png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
    // Grey rows have blue = green = red, so only colour rows need the swap.
    if ((colorType & PNG_COLOR_MASK_COLOR) != 0) png_set_bgr(png_);
}

bool PngDecoder::ReadFrame(DecodeContext &context) {
    if (png_ == nullptr || info_ == nullptr) return false;
    if (!FrameTargetValid(context, png_get_image_width(png_, info_), png_get_image_height(png_, info_))) return false;
    return ReadImage(context.pixels, context.pitch);
}

bool PngDecoder::ReadImage(uint8_t *pixels, int32_t pitch) {
    if (setjmp(png_jmpbuf(png_)) != 0) return false;
    ReadPasses(pixels, pitch);
    png_read_end(png_, info_);
    return true;
}

void PngDecoder::ReadPasses(uint8_t *pixels, int32_t pitch) {
    const uint32_t height = png_get_image_height(png_, info_);
    for (int32_t pass = 0; pass < passes_; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            // y is below 16384 and pitch below 65533, so the offset stays below
            // 2^30 and fits ptrdiff_t even where it is 32 bits (i386, win32).
            png_read_row(png_, pixels + static_cast<ptrdiff_t>(y) * pitch, nullptr);
        }
    }
}

bool PngDecoder::Close(DecodeContext &) {
    Release();
    return true;
}

void PngDecoder::Release() {
    if (png_ != nullptr) png_destroy_read_struct(&png_, &info_, nullptr);
    png_ = nullptr;
    info_ = nullptr;
    passes_ = 0;
}

}  // namespace Pavo::Image
