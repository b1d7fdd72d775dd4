/*
 * Assembles QBX containers as plain byte vectors. Small pieces from Le16 and Le32 are joined by
 * Cat into chunk bodies, QbxChunk puts tag and length in front, and QbxContainer sets header,
 * chunks and image in a row. Lengths and offsets are computed from the parts, except where a
 * caller passes its own.
 */
#include "support/qbx_builder.h"

#include "support/little_endian.h"

namespace pvtest {

Bytes Le16(uint32_t value) {
    Bytes out;
    PutLe16(out, value);
    return out;
}

Bytes Le32(uint32_t value) {
    Bytes out;
    PutLe32(out, value);
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes QbxChunkClaiming(const char (&tag)[5], uint32_t length, const Bytes &body) {
    // A four-character literal has a fifth, terminating byte, which is not copied.
    return Cat({Bytes(tag, tag + 4), Le32(length), body});
}

Bytes QbxChunk(const char (&tag)[5], const Bytes &body) {
    // 8 is the tag plus the length field, so a NINE chunk with its 8-byte body stores 16.
    return QbxChunkClaiming(tag, static_cast<uint32_t>(8 + body.size()), body);
}

Bytes NineChunk(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
    return QbxChunk("NINE", Cat({Le16(left), Le16(top), Le16(right), Le16(bottom)}));
}

Bytes KeyChunk(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return QbxChunk("KEY\0", {a, b, c, d}); }

Bytes UvChunk(const std::vector<Rect16> &rects) {
    // The count and a zero word precede 8 bytes per rectangle: three give a body of 28 and a
    // length of 36.
    Bytes body = Cat({Le16(static_cast<uint32_t>(rects.size())), Le16(0)});
    for (const Rect16 &r : rects) body = Cat({body, Le16(r.left), Le16(r.top), Le16(r.right), Le16(r.bottom)});
    return QbxChunk("UV\0\0", body);
}

Bytes AcChunk(uint16_t delay) { return QbxChunk("AC\0\0", Le16(delay)); }

Bytes QbxHeader(uint32_t dataOffset, uint16_t userValue1, uint16_t userValue2) {
    return Cat({{'Q', 'B', 'X', 0}, Bytes(8, 0), Le16(userValue1), Le16(userValue2), Le32(dataOffset)});
}

Bytes QbxContainer(const Bytes &block, const Bytes &image, uint16_t userValue1, uint16_t userValue2) {
    return Cat({QbxHeader(static_cast<uint32_t>(20 + block.size()), userValue1, userValue2), block, image});
}

Bytes NestedContainers(uint32_t levels, const Bytes &image) {
    Bytes out;
    out.reserve(20u * levels + image.size());
    for (uint32_t i = 0; i < levels; ++i) {
        // An offset of 20 points just behind this header, at the next one or finally at the image.
        const Bytes header = QbxHeader(20);
        out.insert(out.end(), header.begin(), header.end());
    }
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

}  // namespace pvtest
