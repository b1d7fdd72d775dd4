// The two headers that open a BMP file: the 14-byte file header and the
// 40-byte info header, field by field. Header-only, without the test framework
// or the library, so that the sample tool and the Windows host write their
// BMPs with it too.
#pragma once

#include <cstdint>
#include <vector>

#include "support/little_endian.h"

namespace pvtest {

constexpr uint32_t kBmpHeadersSize = 54;  // file header and 40-byte info header

struct BmpHeaders {
    uint32_t fileSize = 0;                   // bfSize
    uint32_t pixelOffset = kBmpHeadersSize;  // bfOffBits
    uint32_t infoSize = 40;                  // biSize
    int32_t width = 1;
    int32_t height = 1;  // positive: rows stored bottom-up; negative: top-down
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t imageSize = 0;          // biSizeImage
    uint32_t pixelsPerMetre = 2835;  // both directions; 2835 is 72 dots per inch
    uint32_t coloursUsed = 0;        // biClrUsed
    uint32_t coloursImportant = 0;   // biClrImportant
};

// Appends the 54 header bytes for `h`.
inline void PutBmpHeaders(std::vector<uint8_t> &out, const BmpHeaders &h) {
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, h.fileSize);
    PutLe32(out, 0);  // reserved
    PutLe32(out, h.pixelOffset);
    PutLe32(out, h.infoSize);
    PutLe32(out, static_cast<uint32_t>(h.width));
    PutLe32(out, static_cast<uint32_t>(h.height));
    PutLe16(out, h.planes);
    PutLe16(out, h.bitCount);
    PutLe32(out, h.compression);
    PutLe32(out, h.imageSize);
    PutLe32(out, h.pixelsPerMetre);
    PutLe32(out, h.pixelsPerMetre);
    PutLe32(out, h.coloursUsed);
    PutLe32(out, h.coloursImportant);
}

}  // namespace pvtest
