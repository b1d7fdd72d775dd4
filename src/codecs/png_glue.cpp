#include "codecs/png_glue.h"

#include <cstdint>

#include "core/stream_io.h"

namespace Pavo::Image::PngGlue {
namespace {

// The host's ImageStream counts are signed 32-bit; libpng never asks for more
// in one call, but a larger request must not be truncated silently.
constexpr size_t kMaxTransfer = INT32_MAX;

// No message leaves the library: jump straight back to the operation that
// armed the recovery point, which then reports false.
[[noreturn]] void JumpBack(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void IgnoreWarning(png_structp, png_const_charp) {}

ImageStream *StreamOf(png_structp png) { return static_cast<ImageStream *>(png_get_io_ptr(png)); }

}  // namespace

png_structp CreateReadStruct() {
    return png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, IgnoreWarning);
}

png_structp CreateWriteStruct() {
    return png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, IgnoreWarning);
}

void ReadFromStream(png_structp png, png_bytep destination, size_t count) {
    if (png == nullptr) return;
    ImageStream *stream = StreamOf(png);
    // readExactly takes a host count of anything but `count` (short, negative
    // or overstated) as a failure, so libpng never parses bytes nobody wrote.
    if (stream == nullptr || count > kMaxTransfer ||
        !StreamIO(*stream).readExactly(destination, static_cast<uint32_t>(count))) {
        png_error(png, "Read Error");
    }
}

void WriteToStream(png_structp png, png_bytep data, size_t count) {
    if (png == nullptr) return;
    ImageStream *stream = StreamOf(png);
    if (stream == nullptr || count > kMaxTransfer || !StreamIO(*stream).writeAll(data, static_cast<uint32_t>(count))) {
        png_error(png, "Write Error");
    }
}

void FlushNothing(png_structp) {}

}  // namespace Pavo::Image::PngGlue
