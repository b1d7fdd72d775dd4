// One decoding context held open over a stream, as a host drives it: read the
// info, size a buffer, request frames, look at the pixels. The buffer is
// filled with kUntouched and followed by guard bytes, so a test can tell
// pixels the decoder wrote from pixels it left alone, and see any write past
// the rows the context describes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pvimage.h"
#include "support/memory_stream.h"

namespace pvtest {

// The byte every session buffer starts as. Decoded alpha is 0 or 255, so no
// decoded pixel is ever four of these.
constexpr uint8_t kUntouched = 0xCD;
constexpr uint32_t kUntouchedPixel = 0xCDCDCDCDu;
// Bytes of kUntouched after the last row of every session buffer.
constexpr size_t kGuardBytes = 64;

// Both sides 1 to PV_MAX_DIMENSION: a size a frame can have.
inline bool SizeInLimits(int32_t width, int32_t height) {
    return width >= 1 && width <= PV_MAX_DIMENSION && height >= 1 && height <= PV_MAX_DIMENSION;
}

// A record of this header's size asking for frames at 1/scaleDenominator
// with `dct`; its output fields hold -1 until the library writes them.
DecodeOptions MakeDecodeOptions(int32_t scaleDenominator, int32_t dct = PV_DCT_FAST);

class DecodeSession {
public:
    // Over bytes of its own, in a MemoryStream the session owns.
    explicit DecodeSession(std::vector<uint8_t> bytes);
    // Over a stream the caller keeps (and may have set up faults on).
    explicit DecodeSession(MemoryStream &source);
    ~DecodeSession();
    DecodeSession(const DecodeSession &) = delete;
    DecodeSession &operator=(const DecodeSession &) = delete;

    MemoryStream &source() { return *source_; }
    DecodeContext &context() { return context_; }
    const DecodeContext &context() const { return context_; }

    // pvReadImageInfo.
    bool info();
    // SizeInLimits of the reported width and height.
    bool sizeInLimits() const { return SizeInLimits(context_.width, context_.height); }
    // A buffer of `rows` rows `pitch` bytes apart (4 x width and the reported
    // height by default), all kUntouched, then kGuardBytes more; its start and
    // `pitch` go into the context. A pitch below 4 x width (0 and negative
    // included) still gets rows of 4 x width bytes, so a decoder that ignored
    // the pitch would stay inside the allocation. A width beyond the limits
    // counts as 0 (no frame may be written for it), so such rows are `pitch`
    // bytes and a refused request has only a small buffer to leave alone.
    void allocate();
    void allocate(int32_t pitch);
    void allocate(int32_t pitch, int32_t rows);
    // Every byte of the buffer back to kUntouched, between two requests.
    void refill();
    // pvSetDecodeOptions; on success the context's width and height become
    // the frame size the options give, as a careful host sets them.
    bool options(DecodeOptions &record);
    bool options(int32_t scaleDenominator, int32_t dct = PV_DCT_FAST);
    // pvReadImageFrame.
    bool frame(int32_t index = 0);
    // info, allocate() and frame(index), as most tests want them; the frame
    // is requested only when the info succeeded with a size in the limits.
    bool decode(int32_t index = 0);
    // pvDestroyDecoder now rather than at the end of the session, so that a
    // test can look at the cleared record.
    void destroy();

    // The key frame times the decoder hung on the context, frameCount of
    // them; empty when there are none.
    std::vector<uint32_t> keyFrameTimes() const;

    // The whole buffer, guard bytes included.
    const std::vector<uint8_t> &buffer() const { return buffer_; }
    std::vector<uint8_t> &buffer() { return buffer_; }
    // The pixel at column x of buffer row y, as 0xAARRGGBB.
    uint32_t pixel(int32_t x, int32_t y) const;
    const uint8_t *row(int32_t y) const;
    // The buffer's rows, 4 x width bytes each, without what lies between them.
    std::vector<uint8_t> packed() const;
    // The same, moved out of the session when the rows are packed already
    // (pitch 4 x width), so a large picture is not held twice. The session
    // has no buffer afterwards.
    std::vector<uint8_t> takePacked();
    // Nothing was written behind the last row.
    bool guardIntact() const;
    // Nothing was written anywhere in the buffer.
    bool untouched() const;

private:
    std::unique_ptr<MemoryStream> owned_;
    MemoryStream *source_;
    DecodeContext context_{};
    std::vector<uint8_t> buffer_;
    int32_t pitch_ = 0;
    int32_t rows_ = 0;
    int32_t width_ = 0;   // width the buffer was allocated for
    size_t rowsEnd_ = 0;  // bytes before the guard
    bool destroyed_ = false;
};

}  // namespace pvtest
