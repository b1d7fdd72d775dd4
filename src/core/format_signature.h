// The first bytes that name each format: the one signature test, applied by
// the decoder front end and by the hosts that must say what a file is before
// the library reads it. Header-only, so that a host linking only the
// library's exports applies the same test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Pavo::Image {

constexpr uint32_t kProbeSize = 8;  // bytes read to recognise a format

enum class Format { Qbx, Png, Jpeg, Bmp, Gif };

struct FormatSignature {
    const char *name;  // as the hosts print it
    Format format;
    uint32_t length;  // leading bytes that must match
    uint8_t bytes[kProbeSize];
};

// Order matters: the first match wins.
constexpr FormatSignature kFormatSignatures[] = {
    {"QBX", Format::Qbx, 4, {'Q', 'B', 'X', 0}},
    {"PNG", Format::Png, 8, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
    {"JPEG", Format::Jpeg, 3, {0xFF, 0xD8, 0xFF}},
    {"BMP", Format::Bmp, 2, {'B', 'M'}},
    // The version letters after "GIF" are not examined.
    {"GIF", Format::Gif, 3, {'G', 'I', 'F'}},
};

// The signature that the first `count` bytes of a stream start with, or null.
// A stream of fewer than kProbeSize bytes is no image, whatever it starts with.
inline const FormatSignature *MatchSignature(const uint8_t *bytes, size_t count) {
    if (bytes == nullptr || count < kProbeSize) return nullptr;
    for (const FormatSignature &signature : kFormatSignatures) {
        if (std::memcmp(bytes, signature.bytes, signature.length) == 0) return &signature;
    }
    return nullptr;
}

}  // namespace Pavo::Image
