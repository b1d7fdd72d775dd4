/*
 * Assembles BMP files as byte vectors for tests. Pixel data comes from StoredRows, which packs and
 * pads rows, or from a chain of RleBytes commands, and goes into the pixels of a BmpLayout.
 * PictureLayout fills such a layout from a picture given top row first. BuildBmp appends the
 * blocks one after another, then patches the two header fields that depend on their final
 * positions.
 */
#include "support/bmp_builder.h"

#include <algorithm>
#include <stdexcept>

namespace pvtest {
namespace {

void Poke32(std::vector<uint8_t> &out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BuildBmp(const BmpLayout &layout) {
    BmpHeaders headers;  // bfSize and bfOffBits are patched below
    headers.fileSize = 0;
    headers.pixelOffset = 0;
    headers.infoSize = layout.infoSize;
    headers.width = layout.width;
    headers.height = layout.height;
    headers.planes = layout.planes;
    headers.bitCount = layout.bitCount;
    headers.compression = layout.compression;
    headers.imageSize = static_cast<uint32_t>(layout.pixels.size());
    headers.coloursUsed = layout.coloursUsed;
    std::vector<uint8_t> file;
    PutBmpHeaders(file, headers);

    // The larger size wins: infoSize 108 with 12 mask bytes gives 68, so 56 zeros follow the masks
    // and the palette starts at 122. At infoSize 40 the same masks still get their 12 bytes.
    const size_t extension = std::max<size_t>(layout.masks.size(), layout.infoSize > 40 ? layout.infoSize - 40 : 0);
    file.insert(file.end(), layout.masks.begin(), layout.masks.end());
    file.resize(kBmpHeadersSize + extension, 0);
    for (uint32_t rgb : layout.palette) {
        file.push_back(static_cast<uint8_t>(rgb));
        file.push_back(static_cast<uint8_t>(rgb >> 8));
        file.push_back(static_cast<uint8_t>(rgb >> 16));
        file.push_back(0);
    }
    file.resize(file.size() + layout.gap, 0);

    // The resize below works both ways. Two palette entries end at 62, so a pixelOffset of 70 adds
    // eight zeros, while 58 drops the second entry before the pixels are appended.
    const size_t offset = layout.pixelOffset.value_or(static_cast<uint32_t>(file.size()));
    file.resize(offset, 0);
    file.insert(file.end(), layout.pixels.begin(), layout.pixels.end());
    if (file.size() < kBmpHeadersSize) throw std::invalid_argument("pixelOffset inside the headers");
    // Both values are known only now. The fields stand at 2, behind the signature, and at 10,
    // behind the size and the reserved word.
    Poke32(file, 2, static_cast<uint32_t>(file.size()));
    Poke32(file, 10, static_cast<uint32_t>(offset));
    return file;
}

std::vector<uint8_t> BitfieldMasks(uint32_t red, uint32_t green, uint32_t blue) {
    std::vector<uint8_t> bytes;
    PutLe32(bytes, red);
    PutLe32(bytes, green);
    PutLe32(bytes, blue);
    return bytes;
}

std::vector<uint8_t> BitfieldMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    std::vector<uint8_t> bytes = BitfieldMasks(red, green, blue);
    PutLe32(bytes, alpha);
    return bytes;
}

std::vector<uint8_t> StoredRows(uint16_t bitCount, const std::vector<std::vector<uint32_t>> &rows) {
    std::vector<uint8_t> out;
    for (const std::vector<uint32_t> &row : rows) {
        const size_t start = out.size();
        if (bitCount < 8) {
            uint32_t bits = 0;
            uint32_t used = 0;
            for (uint32_t index : row) {
                // Earlier pixels move up, so the leftmost ends in the highest bits. At 4 bits the
                // row 1, 2, 3 gives 0x12, then 0x30 from the leftover 3, then two zeros of
                // padding.
                bits = (bits << bitCount) | (index & ((1u << bitCount) - 1));
                used += bitCount;
                if (used == 8) {
                    out.push_back(static_cast<uint8_t>(bits));
                    bits = used = 0;
                }
            }
            if (used > 0) out.push_back(static_cast<uint8_t>(bits << (8 - used)));
        } else {
            for (uint32_t value : row) {
                switch (bitCount) {
                    case 8:
                        out.push_back(static_cast<uint8_t>(value));
                        break;
                    case 16:
                        PutLe16(out, value);
                        break;
                    case 24:
                        out.push_back(static_cast<uint8_t>(value));
                        out.push_back(static_cast<uint8_t>(value >> 8));
                        out.push_back(static_cast<uint8_t>(value >> 16));
                        break;
                    case 32:
                        PutLe32(out, value);
                        break;
                    default:
                        throw std::invalid_argument("unsupported bit count");
                }
            }
        }
        while ((out.size() - start) % 4 != 0) out.push_back(0);
    }
    return out;
}

// With bottomUp, rows A, B are stored as B, A with height 2; otherwise as A, B with height -2. The
// first row alone sets the width, so the others must match its length.
BmpLayout PictureLayout(uint16_t bitCount, const std::vector<std::vector<uint32_t>> &rowsTopFirst, bool bottomUp,
                        const std::vector<uint32_t> &palette) {
    BmpLayout layout;
    layout.bitCount = bitCount;
    layout.width = rowsTopFirst.empty() ? 0 : static_cast<int32_t>(rowsTopFirst.front().size());
    const int32_t rows = static_cast<int32_t>(rowsTopFirst.size());
    layout.height = bottomUp ? rows : -rows;
    layout.palette = palette;
    std::vector<std::vector<uint32_t>> stored = rowsTopFirst;
    if (bottomUp) std::reverse(stored.begin(), stored.end());
    layout.pixels = StoredRows(bitCount, stored);
    return layout;
}

RleBytes &RleBytes::Run(uint8_t count, uint8_t value) {
    bytes_.push_back(count);
    bytes_.push_back(value);
    return *this;
}

RleBytes &RleBytes::Absolute(const std::vector<uint8_t> &indices) {
    // After a 0 byte, the values 0, 1 and 2 mean end of line, end of bitmap and delta, so shorter
    // runs have no encoding; the count must also fit one byte.
    if (indices.size() < 3 || indices.size() > 255) throw std::invalid_argument("absolute run of 3 to 255");
    bytes_.push_back(0);
    bytes_.push_back(static_cast<uint8_t>(indices.size()));
    const size_t start = bytes_.size();
    if (rle4_) {
        for (size_t i = 0; i < indices.size(); i += 2) {
            const uint8_t low = i + 1 < indices.size() ? indices[i + 1] & 0x0F : 0;
            bytes_.push_back(static_cast<uint8_t>((indices[i] & 0x0F) << 4 | low));
        }
    } else {
        bytes_.insert(bytes_.end(), indices.begin(), indices.end());
    }
    // Only this run's data counts, as Raw may have left an odd length before it. Three 8-bit
    // indices get one zero; three 4-bit ones fill two bytes and get none.
    if ((bytes_.size() - start) % 2 != 0) bytes_.push_back(0);
    return *this;
}

RleBytes &RleBytes::EndOfLine() { return Raw({0, 0}); }

RleBytes &RleBytes::EndOfBitmap() { return Raw({0, 1}); }

RleBytes &RleBytes::Delta(uint8_t dx, uint8_t dy) { return Raw({0, 2, dx, dy}); }

RleBytes &RleBytes::Raw(const std::vector<uint8_t> &bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Entries rise by one level whatever the count, so Grays(2) is black and 0x010101, not black and
// white.
std::vector<uint32_t> Grays(uint32_t count) {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < count; ++i) palette.push_back(i * 0x010101u);
    return palette;
}

}  // namespace pvtest
