// The ordered table of format signatures and decoder factories that the
// decoder front end walks. Adding a format is one row in format_table.cpp.
#pragma once

#include <cstdint>

#include "core/base_decoder.h"

namespace Pavo::Image {

constexpr uint32_t kProbeSize = 8;  // bytes read to recognise a format

struct FormatEntry {
    const char *name;
    bool (*matches)(const uint8_t (&probe)[kProbeSize]);
    // A new decoder for the format; null only when memory is short.
    BaseDecoder *(*create)();
};

// The first entry whose signature matches the probe, or null.
const FormatEntry *FindFormat(const uint8_t (&probe)[kProbeSize]);

}  // namespace Pavo::Image
