/*
 * Collects metadata for a container about to be written, and checks where an existing container's
 * image begins. The setters fill plain fields of one info record, while rectangles and extra
 * chunks grow in two vectors; info() then points the record at those vectors, adds up the block
 * size and hands the record out. The delay and free-form chunks share one byte buffer, in the
 * order they were added. EmbeddedImageOffset stands apart and works on a whole file held in
 * memory.
 */
#include "container_info.h"

#include <algorithm>

#include "errors.h"

namespace pvhost {
namespace {

// The container header is 20 bytes: "QBX\0", reserved words, two user
// values, and at offset 16 the little-endian position of the embedded
// image (0 when the image follows the header directly).
constexpr size_t kHeaderSize = 20;
constexpr size_t kDataOffsetAt = 16;
// The writer would write more, but no reader accepts a larger block.
constexpr size_t kMaxMetadataBlock = 16383;

void PutLe(std::vector<uint8_t> &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The last byte is widened before its shift, because as a plain int a value of 0x80 or more moved
// up 24 bits would not fit.
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Strips the zero padding, so that a stored "KEY\0" compares equal to "KEY" in IsMetadataTag.
std::string TagOf(const uint8_t *tag) {
    size_t length = 4;
    while (length > 0 && tag[length - 1] == 0) --length;
    return std::string(reinterpret_cast<const char *>(tag), length);
}

}  // namespace

void ContainerInfo::setUserValues(uint16_t first, uint16_t second) {
    info_.userValue1 = first;
    info_.userValue2 = second;
}

void ContainerInfo::setNine(const QbxRect &margins) {
    info_.nineLeft = margins.left;
    info_.nineTop = margins.top;
    info_.nineRight = margins.right;
    info_.nineBottom = margins.bottom;
}

void ContainerInfo::setKey(const uint8_t key[4]) { std::copy(key, key + 4, info_.key); }

void ContainerInfo::setDelay(uint16_t delay) {
    const uint8_t body[2] = {static_cast<uint8_t>(delay), static_cast<uint8_t>(delay >> 8)};
    addChunk(std::string("AC\0\0", 4), body, sizeof body);
}

void ContainerInfo::addChunk(const std::string &tag, const uint8_t *body, size_t size) {
    // A chunk is its tag, its whole length including these 8 bytes, its body.
    char padded[4] = {};
    std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(tag.size(), 4)), padded);
    extra_.insert(extra_.end(), padded, padded + 4);
    // The delay chunk's two-byte body gives length 10, stored as 0A 00 00 00.
    PutLe(extra_, static_cast<uint32_t>(size + 8), 4);
    extra_.insert(extra_.end(), body, body + size);
}

void ContainerInfo::addStoredChunks(const uint8_t *bytes, size_t size) {
    for (size_t p = 0; p < size;) {
        // A tail shorter than a chunk header gets length 0 and so fails the next test, which also
        // guarantees that p advances. With 20 bytes and a first chunk of 12, a second one claiming
        // 9 exceeds the 8 left and throws at byte 12.
        const uint32_t length = p + 8 <= size ? Le32(bytes + p + 4) : 0;
        if (length < 8 || length > size - p) {
            throw UsageError("the chunks end in a piece that is no whole chunk (at byte " + std::to_string(p) + ")");
        }
        const std::string tag = TagOf(bytes + p);
        if (IsMetadataTag(tag)) throw UsageError("a chunk " + tag + " would be read as metadata");
        p += length;
    }
    // Appended after the whole walk, so a throw leaves the chunks gathered earlier as they were.
    extra_.insert(extra_.end(), bytes, bytes + size);
}

bool ContainerInfo::IsMetadataTag(const std::string &tag) {
    return tag == "NINE" || tag == "KEY" || tag == "UV" || tag == "AC";
}

const QbxInfo *ContainerInfo::info() {
    // The narrowing loses nothing in a returned record: 2046 rectangles take 12 + 8 * 2046 = 16380
    // bytes, and one more already exceeds the limit below.
    info_.uvCount = static_cast<uint16_t>(rects_.size());
    info_.uvRects = rects_.empty() ? nullptr : rects_.data();
    info_.extraData = extra_.empty() ? nullptr : extra_.data();
    info_.extraLength = static_cast<int32_t>(extra_.size());

    const bool nine = info_.nineLeft || info_.nineTop || info_.nineRight || info_.nineBottom;
    const bool key = info_.key[0] || info_.key[1] || info_.key[2] || info_.key[3];
    const size_t block =
        (nine ? 16 : 0) + (key ? 12 : 0) + (rects_.empty() ? 0 : 12 + 8 * rects_.size()) + extra_.size();
    if (block > kMaxMetadataBlock) {
        throw UsageError("the container metadata would take " + std::to_string(block) +
                         " bytes; readers accept at most 16383");
    }
    return &info_;
}

size_t EmbeddedImageOffset(const uint8_t *bytes, size_t size, const std::string &name) {
    if (size < kHeaderSize || bytes[0] != 'Q' || bytes[1] != 'B' || bytes[2] != 'X' || bytes[3] != 0) {
        throw CannotRead(name, "not a QBX container", ErrorKind::UnknownFormat);
    }
    size_t offset = Le32(bytes + kDataOffsetAt);
    if (offset == 0) offset = kHeaderSize;
    if (offset < kHeaderSize) {
        throw CannotRead(
            name, "the embedded image would start at byte " + std::to_string(offset) + ", inside the container header",
            ErrorKind::Decode);
    }
    if (offset > size) throw CannotRead(name, "the embedded image lies outside the file", ErrorKind::Decode);
    return offset;
}

}  // namespace pvhost
