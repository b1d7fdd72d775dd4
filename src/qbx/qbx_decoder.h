// Decoder of the library's QBX container: a header, a block of metadata
// chunks and one embedded image, which is decoded through the exported decoder
// functions on an inner context over an OffsetStream. Decode options go to
// the embedded image, which takes them when its format does.
#pragma once

#include <cstdint>

#include "api/decode_options.h"
#include "core/base_decoder.h"
#include "core/limits.h"
#include "qbx/offset_stream.h"
#include "qbx/qbx_format.h"

namespace Pavo::Image {

class QbxDecoder final : public BaseDecoder, public DecodeOptionsTarget {
public:
    QbxDecoder();
    ~QbxDecoder() override = default;

    bool ReadInfo(DecodeContext &context) override;
    bool ReadFrame(DecodeContext &context) override;
    bool Close(DecodeContext &context) override;
    // Passes the options to the embedded image; the frame size they give is
    // then the one the container's frame request checks.
    bool SetOptions(const FrameOptions &options, FrameSize &size) override;

private:
    // Reads the metadata block that starts at `position` and ends at the
    // header's dataOffset, and attaches the QbxInfo built from it.
    bool ReadMetadata(DecodeContext &context, uint32_t position, uint32_t dataOffset);

    DecodeContext inner_;  // the embedded image; all zeros until ReadInfo
    OffsetStream offsetStream_;
    uint8_t header_[Qbx::kHeaderSize] = {};
};

}  // namespace Pavo::Image
