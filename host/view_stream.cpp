/*
 * Serves a block of memory through the ImageStream callbacks. Read, Tell and Seek share position_,
 * while readAt takes its own offset and leaves position_ alone.
 */
#include "view_stream.h"

#include <algorithm>
#include <cstring>

namespace pvhost {

size_t ViewStream::readAt(uint64_t offset, uint8_t *into, size_t count) const {
    // Checked first so that the subtraction below cannot wrap. With size 10, offset 8 and count 5,
    // 2 bytes are copied.
    if (offset >= size_) return 0;
    const size_t got = std::min(count, size_ - static_cast<size_t>(offset));
    std::memcpy(into, bytes_ + offset, got);
    return got;
}

int32_t ViewStream::Read(void *user, void *buffer, int32_t count) {
    auto *self = static_cast<ViewStream *>(user);
    if (count <= 0) return 0;
    const size_t got = self->readAt(self->position_, static_cast<uint8_t *>(buffer), static_cast<size_t>(count));
    self->position_ += got;
    return static_cast<int32_t>(got);
}

uint32_t ViewStream::Tell(void *user) { return static_cast<uint32_t>(static_cast<ViewStream *>(user)->position_); }

int32_t ViewStream::Seek(void *user, int32_t offset, int32_t origin) {
    auto *self = static_cast<ViewStream *>(user);
    const int64_t base = origin == 0 ? 0 : static_cast<int64_t>(self->position_);
    const int64_t target = base + offset;
    // A refused move leaves the position unchanged; one past the end is accepted, and Read then
    // returns 0.
    if (target < 0) return -1;
    self->position_ = static_cast<size_t>(target);
    return 0;
}

}  // namespace pvhost
