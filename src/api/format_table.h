// A decoder for each format that core/format_signature.h recognises, for the
// decoder front end.
#pragma once

#include <cstdint>

#include "api/decode_options.h"
#include "core/base_decoder.h"
#include "core/format_signature.h"

namespace Pavo::Image {

// A new decoder, and for a format with decode options the same object as
// their target (null otherwise).
struct NewDecoder {
    BaseDecoder *decoder;
    DecodeOptionsTarget *options;
};

// A new decoder for the format whose signature the first `count` bytes of a
// stream start with; its decoder is null when they name no format or memory
// is short.
NewDecoder CreateDecoder(const uint8_t *probe, uint32_t count);

}  // namespace Pavo::Image
