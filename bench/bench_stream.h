// The benchmarks' in-memory ImageStream: a plain cursor over a byte vector,
// with nothing recorded, so that the figures hold the codec and not the test
// harness. Writes append (or overwrite from the position) to the same vector.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pvimage.h"

namespace pvbench {

class BenchStream {
public:
    explicit BenchStream(const std::vector<uint8_t> *input) : input_(input) { Bind(); }
    explicit BenchStream(std::vector<uint8_t> *output) : input_(output), output_(output) { Bind(); }
    BenchStream(const BenchStream &) = delete;
    BenchStream &operator=(const BenchStream &) = delete;

    ImageStream *stream() { return &stream_; }
    void Rewind() { position_ = 0; }
    // For writing: start over with an empty vector that keeps its capacity.
    void Restart() {
        position_ = 0;
        if (output_ != nullptr) output_->clear();
    }

private:
    void Bind() {
        stream_.read = Read;
        stream_.write = Write;
        stream_.tell = Tell;
        stream_.seek = Seek;
        stream_.aux = nullptr;
        stream_.user = this;
    }

    static int32_t Read(void *user, void *buffer, int32_t count) {
        auto *self = static_cast<BenchStream *>(user);
        const size_t size = self->input_->size();
        if (count <= 0 || self->position_ >= size) return 0;
        size_t n = static_cast<size_t>(count);
        if (n > size - self->position_) n = size - self->position_;
        std::memcpy(buffer, self->input_->data() + self->position_, n);
        self->position_ += n;
        return static_cast<int32_t>(n);
    }

    static int32_t Write(void *user, const void *buffer, int32_t count) {
        auto *self = static_cast<BenchStream *>(user);
        if (self->output_ == nullptr || count <= 0) return 0;
        const size_t n = static_cast<size_t>(count);
        std::vector<uint8_t> &out = *self->output_;
        const auto *bytes = static_cast<const uint8_t *>(buffer);
        if (self->position_ == out.size()) {
            out.insert(out.end(), bytes, bytes + n);  // the usual case: one copy, no clearing
        } else {
            if (out.size() < self->position_ + n) out.resize(self->position_ + n);
            std::memcpy(out.data() + self->position_, bytes, n);
        }
        self->position_ += n;
        return count;
    }

    static uint32_t Tell(void *user) { return static_cast<uint32_t>(static_cast<BenchStream *>(user)->position_); }

    static int32_t Seek(void *user, int32_t offset, int32_t origin) {
        auto *self = static_cast<BenchStream *>(user);
        const int64_t base = origin == 1 ? static_cast<int64_t>(self->position_) : 0;
        const int64_t target = base + offset;
        self->position_ = target < 0 ? 0 : static_cast<size_t>(target);
        return 0;
    }

    const std::vector<uint8_t> *input_;
    std::vector<uint8_t> *output_ = nullptr;
    size_t position_ = 0;
    ImageStream stream_{};
};

}  // namespace pvbench
