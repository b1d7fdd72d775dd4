// Little-endian integers in byte buffers: how BMP headers and the QBX
// container store every number, read and written one byte at a time so that
// neither alignment nor the machine's own byte order matters.
#pragma once

#include <cstdint>

namespace Pavo::Image {

inline uint16_t Load16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t Load32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The low 16 bits of `value`.
inline void Store16(uint8_t *p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void Store32(uint8_t *p, uint32_t value) {
    Store16(p, value);
    Store16(p + 2, value >> 16);
}

}  // namespace Pavo::Image
