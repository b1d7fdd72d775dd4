// Writes the host's buffer as an uncompressed 32-bit Windows bitmap, top row
// first. Nothing is converted: each row goes out as it lies in memory.
#include "codecs/bmp_writer.h"

#include <cstdint>

#include "core/byte_order.h"
#include "core/limits.h"
#include "core/stream_io.h"

namespace Pavo::Image {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr uint32_t kBytesPerPixel = 4;
// A row goes to the stream in one write, whose count is a signed 32-bit value.
constexpr int32_t kMaxRowWidth = INT32_MAX / static_cast<int32_t>(kBytesPerPixel);

}  // namespace

bool WriteBmp(EncodeContext &context) {
    // The height is the one the readers accept: a file of no rows, or of more
    // than they decode, would be a success nobody can read back. The width is
    // bounded only by the row's single write.
    if (context.width < 1 || context.width > kMaxRowWidth || !DimensionInRange(context.height) ||
        context.pixels == nullptr) {
        return false;
    }

    // The file size is computed modulo 2^32, as the 32-bit header field holds
    // it; a wide image wraps it.
    const uint32_t width = static_cast<uint32_t>(context.width);
    const uint32_t height = static_cast<uint32_t>(context.height);
    const uint32_t rowBytes = kBytesPerPixel * width;

    uint8_t file[kFileHeaderSize] = {'B', 'M'};
    Store32(file + 2, kPixelOffset + rowBytes * height);  // bfSize
    Store32(file + 10, kPixelOffset);                     // bfOffBits

    uint8_t info[kInfoHeaderSize] = {};
    Store32(info + 0, kInfoHeaderSize);  // biSize
    Store32(info + 4, width);            // biWidth
    Store32(info + 8, 0u - height);      // biHeight: negative, so rows run top row first
    Store16(info + 12, 1);               // biPlanes
    Store16(info + 14, 32);              // biBitCount; no compression, palette or masks

    // Every write must store all its bytes; the first that does not ends the
    // file, which is then reported as not written.
    StreamIO stream(*context.stream);
    if (!stream.writeAll(file, sizeof file) || !stream.writeAll(info, sizeof info)) return false;
    // The pitch is used as it is: 0 repeats the first row, a negative pitch
    // walks up through a bottom-up buffer from its top row. The pitch is not
    // bounded, so the row offset is formed in 64 bits: in a 32-bit build a
    // buffer beyond 2 GB would overflow a 32-bit r * pitch.
    for (int32_t r = 0; r < context.height; ++r) {
        if (!stream.writeAll(context.pixels + static_cast<int64_t>(r) * context.pitch, rowBytes)) return false;
    }
    return true;
}

}  // namespace Pavo::Image
