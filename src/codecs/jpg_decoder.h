// JPEG decoder over libjpeg: sequential and progressive files in greyscale,
// RGB, YCbCr, CMYK and YCCK, decoded a batch of rows at a time straight into
// the host's BGRA buffer, at full size or scaled down by libjpeg's DCT
// scaling, with the fast or the accurate integer DCT. Only frame 0 exists.
#pragma once

#include "api/decode_options.h"
#include "codecs/jpg_error.h"
#include "codecs/jpg_scan_limit.h"
#include "codecs/jpg_source.h"
#include "core/base_decoder.h"

namespace Pavo::Image {

class JpgDecoder final : public BaseDecoder, public DecodeOptionsTarget {
public:
    JpgDecoder() = default;
    ~JpgDecoder() override = default;

    // Reads the header, and nothing beyond the block it ends in; reports the
    // output size.
    bool ReadInfo(DecodeContext &context) override;
    // Starts decompression (which, for a multi-scan file, reads every scan
    // into a whole-image coefficient buffer), decodes every row into
    // context.pixels and finishes decompression.
    bool ReadFrame(DecodeContext &context) override;
    // Destroys the decompressor and releases the input buffer.
    bool Close(DecodeContext &context) override;
    // Sets the scale and the DCT of the frame request and gives its size;
    // refused once the frame has been requested.
    bool SetOptions(const FrameOptions &options, FrameSize &size) override;

private:
    JpgSourceManager source_{};
    JpgErrorManager errorManager_{};
    jpeg_decompress_struct decompressor_{};
    JpgScanLimit scanLimit_{};
    bool frameRequested_ = false;
};

}  // namespace Pavo::Image
