// The byte layout of a QBX container, shared by the reader and the writer.
// All integers are little-endian.
#pragma once

#include <cstdint>

namespace Pavo::Image::Qbx {

constexpr uint32_t kHeaderSize = 20;
constexpr uint8_t kMagic[4] = {'Q', 'B', 'X', 0};
constexpr uint32_t kUserValue1Offset = 12;
constexpr uint32_t kUserValue2Offset = 14;
constexpr uint32_t kDataOffsetOffset = 16;

// The metadata block between the header and the embedded image holds at most
// this many bytes; a larger block is refused by the reader, so the writer
// refuses to produce one.
constexpr uint32_t kMaxBlockSize = 16383;

// Every chunk starts with a 4-byte tag and a 32-bit length that counts the
// whole chunk, these 8 bytes included.
constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint8_t kTagNine[4] = {'N', 'I', 'N', 'E'};
constexpr uint8_t kTagKey[4] = {'K', 'E', 'Y', 0};
constexpr uint8_t kTagUv[4] = {'U', 'V', 0, 0};
constexpr uint8_t kTagAc[4] = {'A', 'C', 0, 0};
constexpr uint32_t kNineChunkSize = 16;  // four 16-bit margins
constexpr uint32_t kKeyChunkSize = 12;   // four key bytes
constexpr uint32_t kUvHeadSize = 12;     // count, reserved, then the rectangles
constexpr uint32_t kUvRectSize = 8;      // four 16-bit edges

inline uint16_t Load16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t Load32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void Store16(uint8_t *p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void Store32(uint8_t *p, uint32_t value) {
    Store16(p, value);
    Store16(p + 2, value >> 16);
}

}  // namespace Pavo::Image::Qbx
