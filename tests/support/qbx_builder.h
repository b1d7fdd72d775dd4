// Builders for QBX containers and their chunks, so tests show the bytes of a
// case in a line or two.
#pragma once

#include <cstdint>
#include <vector>

namespace pvtest {

using Bytes = std::vector<uint8_t>;

// Little-endian pieces, and concatenation.
Bytes Le16(uint32_t value);
Bytes Le32(uint32_t value);
Bytes Cat(std::initializer_list<Bytes> parts);

// A chunk with the given 4-byte tag ("KEY\0", "UV\0\0" ...) and body; its
// length field counts the whole chunk unless `length` says otherwise.
Bytes QbxChunk(const char (&tag)[5], const Bytes &body);
Bytes QbxChunkClaiming(const char (&tag)[5], uint32_t length, const Bytes &body);

// Chunks as the writer lays them out.
Bytes NineChunk(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
Bytes KeyChunk(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
struct Rect16 {
    uint16_t left, top, right, bottom;
};
Bytes UvChunk(const std::vector<Rect16> &rects);
Bytes AcChunk(uint16_t delay);

// The 20-byte header.
Bytes QbxHeader(uint32_t dataOffset, uint16_t userValue1 = 0, uint16_t userValue2 = 0);

// Header, chunk block and embedded image, with dataOffset just behind the block.
Bytes QbxContainer(const Bytes &block, const Bytes &image, uint16_t userValue1 = 0, uint16_t userValue2 = 0);

// `image` wrapped in `levels` containers with no chunks, one inside the other.
Bytes NestedContainers(uint32_t levels, const Bytes &image);

}  // namespace pvtest
