// The ordered table of format signatures and decoder factories that the
// decoder front end walks. Adding a format is one row in format_table.cpp.
#pragma once

#include <cstdint>

#include "api/base_decoder.h"
#include "api/decode_options.h"

namespace Pavo::Image {

constexpr uint32_t kProbeSize = 8;  // bytes read to recognise a format

// A new decoder, and for a format with decode options the same object as
// their target (null otherwise).
struct NewDecoder {
    BaseDecoder *decoder;
    DecodeOptionsTarget *options;
};

struct FormatEntry {
    const char *name;
    bool (*matches)(const uint8_t (&probe)[kProbeSize]);
    // A new decoder for the format; its decoder is null only when memory is short.
    NewDecoder (*create)();
};

// The first entry whose signature matches the probe, or null.
const FormatEntry *FindFormat(const uint8_t (&probe)[kProbeSize]);

}  // namespace Pavo::Image
