/*
 * Knows the byte layout of a QBX container for the code that reads and writes its metadata. A
 * chunk is a four-byte tag, a 32-bit length that counts the chunk's header as well, and a body;
 * WholeChunks and AppendChunk must agree on this.
 */
#include "container_layout.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "qbx/qbx_format.h"

namespace pvhost {

namespace Qbx = Pavo::Image::Qbx;
using Pavo::Image::Load32;
using Pavo::Image::Store32;

static_assert(kContainerHeaderSize == Qbx::kHeaderSize, "the hosts' header size is the library's");

bool IsContainerHeader(const uint8_t *bytes, size_t size) {
    return size >= kContainerHeaderSize && std::memcmp(bytes, Qbx::kMagic, sizeof Qbx::kMagic) == 0;
}

// The caller checks IsContainerHeader first. A stored 0 means the image follows the header
// directly; other values are returned unchecked.
uint64_t EmbeddedImageAt(const uint8_t *header) {
    const uint32_t stored = Load32(header + Qbx::kDataOffsetOffset);
    return stored == 0 ? kContainerHeaderSize : stored;
}

std::vector<ContainerChunk> WholeChunks(const uint8_t *bytes, size_t size, size_t &end) {
    std::vector<ContainerChunk> chunks;
    size_t p = 0;
    while (p < size) {
        // Too few bytes for a header give length 0, which ends the walk below. Refusing lengths
        // shorter than a header also keeps `p` moving forward.
        const uint32_t length = size - p >= Qbx::kChunkHeaderSize ? Load32(bytes + p + 4) : 0;
        if (length < Qbx::kChunkHeaderSize || length > size - p) break;
        size_t tag = 4;
        while (tag > 0 && bytes[p + tag - 1] == 0) --tag;
        chunks.push_back({std::string(reinterpret_cast<const char *>(bytes + p), tag), bytes + p, length});
        p += length;
    }
    end = p;
    return chunks;
}

void AppendChunk(std::vector<uint8_t> &block, const std::string &tag, const uint8_t *body, size_t size) {
    uint8_t head[Qbx::kChunkHeaderSize] = {};
    // A longer tag is cut to four bytes; a shorter one keeps the zeros of `head`.
    std::copy_n(tag.begin(), std::min<size_t>(tag.size(), 4), head);
    Store32(head + 4, static_cast<uint32_t>(size + Qbx::kChunkHeaderSize));
    block.insert(block.end(), head, head + sizeof head);
    block.insert(block.end(), body, body + size);
}

// All rectangles share one chunk head, and `extra` already includes its chunks' headers.
uint64_t MetadataBlockSize(bool nine, bool key, uint64_t rectangles, uint64_t extra) {
    return (nine ? Qbx::kNineChunkSize : 0) + (key ? Qbx::kKeyChunkSize : 0) +
           (rectangles > 0 ? Qbx::kUvHeadSize + Qbx::kUvRectSize * rectangles : 0) + extra;
}

uint32_t MaxMetadataBlockSize() { return Qbx::kMaxBlockSize; }

}  // namespace pvhost
