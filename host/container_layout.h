// The container's layout as the hosts read and write it: the header, the
// chunks of the metadata block and their tags. The library keeps its own
// reader and writer; this file is the hosts' one copy, built on the
// library's constants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pvhost {

// A container's header: "QBX\0", reserved words, two user values, and at
// byte 16 the little-endian position of the embedded image.
constexpr size_t kContainerHeaderSize = 20;

// Whether the `size` bytes start with a whole container header.
bool IsContainerHeader(const uint8_t *bytes, size_t size);

// Where the embedded image starts by the header `header` (its first
// kContainerHeaderSize bytes): the stored position, or right behind the
// header when that is 0. The library refuses an image that would start
// inside the header.
uint64_t EmbeddedImageAt(const uint8_t *header);

// One chunk of a metadata block.
struct ContainerChunk {
    std::string tag;       // trailing zero bytes dropped: "KEY"
    const uint8_t *bytes;  // the whole chunk, its 8-byte head included
    uint32_t length;       // of the whole chunk
};

// The whole chunks that the `size` bytes start with, in order. `end` is
// where they stop: `size` when the bytes are whole chunks and nothing else,
// else the start of the first piece that is no whole chunk.
std::vector<ContainerChunk> WholeChunks(const uint8_t *bytes, size_t size, size_t &end);

// Appends a chunk of `tag` (up to four bytes; shorter tags end in zero
// bytes) and `body`, as a container stores it.
void AppendChunk(std::vector<uint8_t> &block, const std::string &tag, const uint8_t *body, size_t size);

// The bytes of the metadata block that the library writes for a nine grid
// (when `nine`), a key (when `key`), `rectangles` rectangles and `extra`
// bytes of stored chunks; and the most it writes and reads.
uint64_t MetadataBlockSize(bool nine, bool key, uint64_t rectangles, uint64_t extra);
uint32_t MaxMetadataBlockSize();

}  // namespace pvhost
