// ImageStream callbacks over bytes that the caller owns and keeps unchanged
// while the stream exists (a Python bytes object, say): read, tell and seek,
// no copy and no writing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pvimage.h"

namespace pvhost {

class ViewStream {
public:
    ViewStream(const uint8_t *bytes, size_t size) : bytes_(bytes), size_(size) {}
    ViewStream(const ViewStream &) = delete;
    ViewStream &operator=(const ViewStream &) = delete;

    ImageStream *stream() { return &stream_; }
    size_t size() const { return size_; }
    size_t readAt(uint64_t offset, uint8_t *into, size_t count) const;

private:
    static int32_t Read(void *user, void *buffer, int32_t count);
    static uint32_t Tell(void *user);
    static int32_t Seek(void *user, int32_t offset, int32_t origin);

    const uint8_t *bytes_;
    size_t size_;
    size_t position_ = 0;  // may lie beyond the end, as a file's may
    ImageStream stream_{Read, nullptr, Tell, Seek, nullptr, this};
};

}  // namespace pvhost
