// The byte layout of a QBX container, shared by the reader and the writer.
// All integers are little-endian (core/byte_order.h reads and writes them).
#pragma once

#include <cstdint>

#include "core/byte_order.h"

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

// The smallest frame delay a container may ask for; smaller non-zero delays
// are raised to it.
constexpr uint16_t kMinFrameDelay = 100;

}  // namespace Pavo::Image::Qbx
