// JPEG decoder over libjpeg: sequential and progressive files in greyscale,
// RGB, YCbCr, CMYK and YCCK, decoded a batch of rows at a time straight into
// the host's BGRA buffer. Only frame 0 exists.
#pragma once

#include "codecs/jpg_error.h"
#include "codecs/jpg_scan_limit.h"
#include "codecs/jpg_source.h"
#include "core/base_decoder.h"

namespace Pavo::Image {

class JpgDecoder final : public BaseDecoder {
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

private:
    JpgSourceManager source_{};
    JpgErrorManager errorManager_{};
    jpeg_decompress_struct decompressor_{};
    JpgScanLimit scanLimit_{};
};

}  // namespace Pavo::Image
