// What the decoder front end keeps in DecodeContext.decoder: the format's
// decoder, its decode options when the format has any, and the size the
// header read reported, which the host's fields may no longer hold.
#pragma once

#include "api/decode_options.h"
#include "core/base_decoder.h"

namespace Pavo::Image {

struct DecoderHandle {
    BaseDecoder *decoder = nullptr;
    DecodeOptionsTarget *options = nullptr;  // the same object; null for formats without options
    FrameSize reported;
};

inline DecoderHandle *HandleOf(const DecodeContext &context) { return static_cast<DecoderHandle *>(context.decoder); }

}  // namespace Pavo::Image
