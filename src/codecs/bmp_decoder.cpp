#include "codecs/bmp_decoder.h"

#include "codecs/bmp_rle.h"
#include "codecs/bmp_rows.h"
#include "core/byte_order.h"
#include "core/limits.h"

namespace Pavo::Image {
namespace {

// biCompression values.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

constexpr uint32_t kMaskBytes = 12;  // red, green, blue, 32 bits each

// The masks follow the 40-byte info header directly, also in the longer header
// versions, which keep them in those same bytes.
bool ReadMaskBytes(StreamIO &io, BmpMasks &masks) {
    uint8_t bytes[kMaskBytes];
    if (!io.readExactly(bytes, kMaskBytes)) return false;
    masks.red = Load32(bytes);
    masks.green = Load32(bytes + 4);
    masks.blue = Load32(bytes + 8);
    return true;
}

}  // namespace

// File header: bfOffBits at byte 10. Info header: biSize 0, biWidth 4,
// biHeight 8, biBitCount 14, biCompression 16, biClrUsed 32.
uint32_t BmpDecoder::PixelOffset() const { return Load32(fileHeader_ + 10); }
uint32_t BmpDecoder::InfoSize() const { return Load32(infoHeader_); }
int32_t BmpDecoder::Width() const { return static_cast<int32_t>(Load32(infoHeader_ + 4)); }
int32_t BmpDecoder::Height() const { return static_cast<int32_t>(Load32(infoHeader_ + 8)); }
uint32_t BmpDecoder::BitCount() const { return Load16(infoHeader_ + 14); }
uint32_t BmpDecoder::Compression() const { return Load32(infoHeader_ + 16); }
uint32_t BmpDecoder::ColoursUsed() const { return Load32(infoHeader_ + 32); }

bool BmpDecoder::ReadInfo(DecodeContext &context) {
    if (context.stream == nullptr) return false;
    StreamIO io(*context.stream);
    if (!io.readExactly(fileHeader_, kFileHeaderBytes)) return false;
    if (!io.readExactly(infoHeader_, kInfoHeaderBytes)) return false;

    // The width has no upper bound here and a height of 0 passes: the frame
    // request checks both against the buffer limits.
    const int32_t width = Width();
    const int32_t height = Height();
    if (width < 1) return false;
    if (height > kMaxDimension || height < -kMaxDimension) return false;
    if (!IsSupportedBmpBitCount(BitCount())) return false;

    // A positive height means rows stored bottom-up, a negative one top-down.
    context.width = width;
    context.height = height < 0 ? -height : height;
    return true;
}

bool BmpDecoder::ReadFrame(DecodeContext &context) {
    // The size ReadInfo reported: the stored width and the magnitude of the
    // stored height.
    const int64_t storedHeight = Height();
    if (!FrameTargetValid(context, Width(), storedHeight < 0 ? -storedHeight : storedHeight)) return false;
    StreamIO io(*context.stream);

    // One tell per frame request. The first one finds the stream where the
    // headers ended; later requests return to that remembered position, since
    // the stream then stands behind the pixel data.
    const uint32_t here = io.tell();
    if (!headersEndKnown_) {
        headersEnd_ = here;
        headersEndKnown_ = true;
    }
    const uint32_t headersEnd = headersEnd_;
    const uint32_t pixelOffset = PixelOffset();
    const uint64_t room = pixelOffset > headersEnd ? pixelOffset - headersEnd : 0;
    io.seekTo(headersEnd);

    BmpMasks masks;
    if (!ReadMasks(io, room, masks)) return false;
    if (BitCount() == 16) io.seekTo(headersEnd);
    BmpPalette palette;
    if (BitCount() <= 8 && !ReadPalette(io, headersEnd, room, palette)) return false;
    io.seekTo(pixelOffset);

    const int32_t height = Height();
    BmpCanvas canvas;
    canvas.pixels = context.pixels;
    canvas.pitch = context.pitch;
    canvas.width = Width();
    canvas.rows = height < 0 ? -height : height;
    // Bottom-up files store the top row last. Uncompressed rows can go
    // straight to their final place; run-length data is flipped afterwards.
    const bool bottomUp = height > 0;
    if (bottomUp && RowsApart(canvas) && IsUncompressed())
        return ReadBmpRowsFlipped(io, canvas, BitCount(), palette, masks);
    if (!ConvertPixels(io, canvas, palette, masks)) return false;
    return bottomUp ? FlipBmpRows(canvas) : true;
}

bool BmpDecoder::Close(DecodeContext &) { return true; }

bool BmpDecoder::ReadMasks(StreamIO &io, uint64_t room, BmpMasks &masks) const {
    if (BitCount() == 32) {
        // Bit fields replace the plain blue, green, red bytes. A file without
        // room for them, or cut short before them, keeps the plain bytes.
        masks = kBmpBgrxMasks;
        if (Compression() == kBiBitfields && room >= kMaskBytes) ReadMaskBytes(io, masks);
        return true;
    }
    if (BitCount() != 16) return true;
    switch (Compression()) {
        case kBiRgb:  // 5-5-5
            masks.red = 0x7C00;
            masks.green = 0x03E0;
            masks.blue = 0x001F;
            return true;
        case kBiBitfields:
            return room >= kMaskBytes && ReadMaskBytes(io, masks);
        default:  // no masks at all: every pixel decodes to opaque black
            return true;
    }
}

bool BmpDecoder::ReadPalette(StreamIO &io, uint32_t headersEnd, uint64_t room, BmpPalette &palette) const {
    uint32_t count = 1u << BitCount();
    if (ColoursUsed() != 0 && ColoursUsed() < count) count = ColoursUsed();
    if (count > kBmpPaletteEntries) return false;
    const uint64_t bytes = 4 * static_cast<uint64_t>(count);

    // Longer info headers (the later versions) put the colour table behind the
    // whole header; take it from there when it still ends before the pixels.
    uint64_t start = headersEnd;
    if (InfoSize() > kInfoHeaderBytes) {
        const uint64_t behindHeader = start + (InfoSize() - kInfoHeaderBytes);
        if (behindHeader + bytes <= PixelOffset()) {
            start = behindHeader;
            room = PixelOffset() - behindHeader;
        }
    }
    if (room < bytes) return false;
    if (start != headersEnd) io.seekTo(static_cast<uint32_t>(start));
    return io.readExactly(palette.bgrx, static_cast<uint32_t>(bytes));
}

bool BmpDecoder::IsUncompressed() const { return BitCount() > 8 || Compression() == kBiRgb; }

bool BmpDecoder::ConvertPixels(StreamIO &io, const BmpCanvas &canvas, const BmpPalette &palette,
                               const BmpMasks &masks) const {
    const uint32_t bits = BitCount();
    if (bits > 8) return ReadBmpRows(io, canvas, bits, palette, masks);
    switch (Compression()) {
        case kBiRgb:
            return ReadBmpRows(io, canvas, bits, palette, masks);
        case kBiRle8:
            return bits == 8 && UnpackBmpRle(io, canvas, BmpRle::Rle8, palette);
        case kBiRle4:
            return bits == 4 && UnpackBmpRle(io, canvas, BmpRle::Rle4, palette);
        default:
            return false;
    }
}

}  // namespace Pavo::Image
