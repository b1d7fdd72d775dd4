// PNG writer over libpng: the host's BGRA rows become an 8-bit RGBA PNG whose
// image data is stored by zlib, not deflated.
#include "codecs/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstddef>

#include "codecs/png_glue.h"
#include "core/limits.h"

namespace Pavo::Image {
namespace {

// Called only under an armed recovery point.
void WriteRows(png_structp png, const EncodeContext &context) {
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < context.height; ++y) {
            // y is below 16384 and pitch below 65533, so the offset stays below
            // 2^30 and fits ptrdiff_t on the 32-bit builds too.
            png_write_row(png, context.pixels + static_cast<ptrdiff_t>(y) * context.pitch);
        }
    }
}

// Arms the recovery point; a libpng error (a short write included) makes it
// return false. The caller destroys the structures on every path.
bool WriteImage(png_structp png, png_infop info, const EncodeContext &context) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, context.stream, PngGlue::WriteToStream, PngGlue::FlushNothing);
    png_set_compression_level(png, Z_NO_COMPRESSION);
    png_set_compression_strategy(png, Z_FILTERED);
    png_set_IHDR(png, info, static_cast<png_uint_32>(context.width), static_cast<png_uint_32>(context.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The buffer holds blue, green, red, alpha; the file wants red first.
    png_set_bgr(png);
    png_write_info(png, info);
    WriteRows(png, context);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool WritePng(EncodeContext &context) {
    if (!WriteSourceValid(context)) return false;
    png_structp png = PngGlue::CreateWriteStruct();
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    const bool written = info != nullptr && WriteImage(png, info, context);
    png_destroy_write_struct(&png, &info);
    return written;
}

}  // namespace Pavo::Image
