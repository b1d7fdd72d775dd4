// ImageStream callbacks over bytes held in memory, for standard input and
// output: the library seeks while it reads and while it writes a container,
// which a pipe cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pvimage.h"

namespace pvhost {

class MemoryStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;

    ImageStream *stream() { return &stream_; }
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    size_t readAt(uint64_t offset, uint8_t *into, size_t count) const;

private:
    static int32_t Read(void *user, void *buffer, int32_t count);
    // Writes at the position, over what is there and beyond the end.
    static int32_t Write(void *user, const void *buffer, int32_t count);
    static uint32_t Tell(void *user);
    static int32_t Seek(void *user, int32_t offset, int32_t origin);

    std::vector<uint8_t> bytes_;
    size_t position_ = 0;  // may lie beyond the end, as a file's may
    ImageStream stream_{Read, Write, Tell, Seek, nullptr, this};
};

}  // namespace pvhost
