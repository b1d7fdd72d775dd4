// Windows bitmap decoder: a 14-byte file header, a 40-byte info header, then
// channel masks or a colour table, and the pixel data at the offset the file
// header names. 1, 4, 8, 16, 24 and 32 bits per pixel; run-length encoded 8-
// and 4-bit files; 16- and 32-bit files with their own channel masks.
#pragma once

#include <cstdint>

#include "codecs/bmp_pixels.h"
#include "core/base_decoder.h"
#include "core/stream_io.h"

namespace Pavo::Image {

class BmpDecoder final : public BaseDecoder {
public:
    BmpDecoder() = default;
    ~BmpDecoder() override = default;

    bool ReadInfo(DecodeContext &context) override;
    bool ReadFrame(DecodeContext &context) override;
    bool Close(DecodeContext &context) override;

private:
    static constexpr uint32_t kFileHeaderBytes = 14;
    static constexpr uint32_t kInfoHeaderBytes = 40;

    uint32_t PixelOffset() const;
    uint32_t InfoSize() const;
    int32_t Width() const;
    int32_t Height() const;
    uint32_t BitCount() const;
    uint32_t Compression() const;
    uint32_t ColoursUsed() const;

    // The channel masks of 16- and 32-bit files; other depths have none.
    bool ReadMasks(StreamIO &io, uint64_t room, BmpMasks &masks) const;
    bool ReadPalette(StreamIO &io, uint32_t headersEnd, uint64_t room, BmpPalette &palette) const;
    // Rows stored as they are: every depth above 8 bits, and palette rows
    // without run-length encoding.
    bool IsUncompressed() const;
    bool ConvertPixels(StreamIO &io, const BmpCanvas &canvas, const BmpPalette &palette, const BmpMasks &masks) const;

    uint8_t fileHeader_[kFileHeaderBytes] = {};
    uint8_t infoHeader_[kInfoHeaderBytes] = {};

    // Where the stream stood once the headers were read, as the first frame
    // request finds it. Every request measures the room for masks and colour
    // table from there and returns there, so a repeat decodes the same picture.
    uint32_t headersEnd_ = 0;
    bool headersEndKnown_ = false;
};

}  // namespace Pavo::Image
