/*
 * Plays the host side of an ImageStream over a byte vector. Each callback gets its MemoryStream
 * back from the user pointer, works on the one shared position and appends a CallRecord with its
 * result and the position before and after. Injected faults change what reads, writes and seeks
 * do, and the log then holds the altered results.
 */
#include "support/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace pvtest {

bool CallRecord::operator==(const CallRecord &other) const {
    return call == other.call && arg1 == other.arg1 && arg2 == other.arg2 && result == other.result &&
           before == other.before && after == other.after;
}

std::string ToString(const CallRecord &r) {
    // Indexed by the value of Call, so the names must keep the order of its enumerators.
    static const char *const kNames[] = {"read", "write", "tell", "seek", "aux"};
    std::ostringstream out;
    out << kNames[static_cast<int>(r.call)] << "(" << r.arg1;
    if (r.call == Call::Seek) out << ", " << r.arg2;
    out << ") = " << r.result << " @" << r.before << "->" << r.after;
    return out.str();
}

size_t MemoryStream::count(Call call) const {
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [call](const CallRecord &r) { return r.call == call; }));
}

std::string MemoryStream::describeCalls() const {
    std::string text;
    for (const CallRecord &r : calls_) text += ToString(r) + "\n";
    return text;
}

int32_t MemoryStream::Read(void *user, void *buffer, int32_t count) {
    auto *self = static_cast<MemoryStream *>(user);
    const uint32_t before = self->position_;
    // The smallest of data end, read limit, chunk limit and count wins: with 10 bytes, a limit of
    // 8, position 5 and count 6, n is 3.
    const uint64_t end = std::min<uint64_t>(self->data_.size(), self->readLimit_);
    uint64_t available = end > before ? end - before : 0;
    available = std::min<uint64_t>(available, self->readChunk_);
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(available, count < 0 ? 0 : count));
    if (n > 0) std::memcpy(buffer, self->data_.data() + before, n);
    self->position_ += n;
    // The surplus goes on top of the bytes delivered, while the position moves only by n; an empty
    // read still returns 0.
    const int32_t result = n > 0 ? static_cast<int32_t>(n) + self->overreport_ : static_cast<int32_t>(n);
    self->calls_.push_back({Call::Read, count, 0, result, before, self->position_});
    return result;
}

int32_t MemoryStream::Write(void *user, const void *buffer, int32_t count) {
    auto *self = static_cast<MemoryStream *>(user);
    const uint32_t before = self->position_;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count < 0 ? 0 : count, self->writeBudget_));
    // UINT64_MAX stands for no limit and must not be counted down.
    if (self->writeBudget_ != UINT64_MAX) self->writeBudget_ -= n;
    if (n > 0) {
        // Writing behind the end grows the data, and a gap left by a seek is filled with zeros.
        if (self->data_.size() < static_cast<uint64_t>(before) + n) self->data_.resize(before + n);
        std::memcpy(self->data_.data() + before, buffer, n);
    }
    self->position_ += n;
    self->calls_.push_back({Call::Write, count, 0, n, before, self->position_});
    return static_cast<int32_t>(n);
}

uint32_t MemoryStream::Tell(void *user) {
    auto *self = static_cast<MemoryStream *>(user);
    self->calls_.push_back({Call::Tell, 0, 0, self->position_, self->position_, self->position_});
    return self->position_;
}

int32_t MemoryStream::Seek(void *user, int32_t offset, int32_t origin) {
    auto *self = static_cast<MemoryStream *>(user);
    const uint32_t before = self->position_;
    // Computed in 64 bits, so that a sum below 0 or above UINT32_MAX is seen and refused instead
    // of wrapping.
    int64_t target = origin == 0 ? offset : static_cast<int64_t>(before) + offset;
    int32_t result = 0;
    if (self->refuseSeeks_ || (origin != 0 && origin != 1) || target < 0 || target > UINT32_MAX) {
        result = -1;
    } else {
        self->position_ = static_cast<uint32_t>(target);
    }
    self->calls_.push_back({Call::Seek, offset, origin, result, before, self->position_});
    return result;
}

int32_t MemoryStream::Aux(void *user) {
    auto *self = static_cast<MemoryStream *>(user);
    self->calls_.push_back({Call::Aux, 0, 0, 7, self->position_, self->position_});
    return 7;
}

}  // namespace pvtest
