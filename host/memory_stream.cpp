/*
 * Serves reads and writes from one byte vector and one position, which the static callbacks share
 * by finding their object through `user`. Read goes through readAt and then advances the position;
 * Write grows the vector when it runs past the end. Seek sets no upper bound, so a later Read
 * there gives 0.
 */
#include "memory_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pvhost {

size_t MemoryStream::readAt(uint64_t offset, uint8_t *into, size_t count) const {
    // Must precede the subtraction, which would wrap for an offset past the end. With 10 bytes
    // held, offset 8 and count 5 give 2.
    if (offset >= bytes_.size()) return 0;
    const size_t got = std::min(count, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(into, bytes_.data() + offset, got);
    return got;
}

int32_t MemoryStream::Read(void *user, void *buffer, int32_t count) {
    auto *self = static_cast<MemoryStream *>(user);
    if (count <= 0) return 0;
    const size_t got = self->readAt(self->position_, static_cast<uint8_t *>(buffer), static_cast<size_t>(count));
    self->position_ += got;
    return static_cast<int32_t>(got);
}

int32_t MemoryStream::Write(void *user, const void *buffer, int32_t count) {
    auto *self = static_cast<MemoryStream *>(user);
    if (count <= 0) return 0;
    const size_t end = self->position_ + static_cast<size_t>(count);
    // Refused whole, before the vector or the position changes.
    if (end > INT32_MAX) return 0;  // positions are 32-bit
    // resize also zeroes a gap left by Seek: 4 bytes held, position 10 and count 3 give 13 bytes,
    // with 4 to 9 zero.
    if (end > self->bytes_.size()) self->bytes_.resize(end);
    std::memcpy(self->bytes_.data() + self->position_, buffer, static_cast<size_t>(count));
    self->position_ = end;
    return count;
}

uint32_t MemoryStream::Tell(void *user) { return static_cast<uint32_t>(static_cast<MemoryStream *>(user)->position_); }

int32_t MemoryStream::Seek(void *user, int32_t offset, int32_t origin) {
    auto *self = static_cast<MemoryStream *>(user);
    const int64_t base = origin == 0 ? 0 : static_cast<int64_t>(self->position_);
    const int64_t target = base + offset;
    if (target < 0) return -1;  // fseek refuses a position before the start too
    self->position_ = static_cast<size_t>(target);
    return 0;
}

}  // namespace pvhost
