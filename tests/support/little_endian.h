// Little-endian values appended to a byte vector, as the file formats the
// builders and the sample images lay out store them. Header-only, without the
// test framework or the library, so that the sample tool and the Windows host
// use it as well.
#pragma once

#include <cstdint>
#include <vector>

namespace pvtest {

inline void PutLe16(std::vector<uint8_t> &out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutLe32(std::vector<uint8_t> &out, uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

}  // namespace pvtest
