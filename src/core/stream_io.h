// A thin adapter over the host's ImageStream so codecs read clearly. It is a
// plain pass-through: every method makes exactly one host callback (readExactly
// and seekBy included), so the host sees the same calls a codec would make.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pvimage.h"

namespace Pavo::Image {

class StreamIO {
public:
    explicit StreamIO(ImageStream &stream) : stream_(stream) {}

    // One read call; returns the count the host reported, clamped to what was
    // asked for so a misbehaving host can never make a caller run past `buffer`.
    uint32_t read(void *buffer, uint32_t count) {
        if (count == 0 || stream_.read == nullptr) return 0;
        const int32_t got = stream_.read(stream_.user, buffer, static_cast<int32_t>(count));
        if (got <= 0) return 0;
        return static_cast<uint32_t>(got) > count ? count : static_cast<uint32_t>(got);
    }

    // One read call that must deliver exactly `count` bytes.
    bool readExactly(void *buffer, uint32_t count) {
        if (count == 0 || stream_.read == nullptr) return count == 0;
        return stream_.read(stream_.user, buffer, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
    }

    uint32_t write(const void *buffer, uint32_t count) {
        if (stream_.write == nullptr) return 0;
        return static_cast<uint32_t>(stream_.write(stream_.user, buffer, static_cast<int32_t>(count)));
    }

    // One write call that must store exactly `count` bytes. A short, negative
    // or overstated count is a failure: a full disk must never pass for a
    // file that was written.
    bool writeAll(const void *buffer, uint32_t count) {
        return count <= static_cast<uint32_t>(INT32_MAX) && stream_.write != nullptr && write(buffer, count) == count;
    }

    uint32_t tell() { return stream_.tell != nullptr ? stream_.tell(stream_.user) : 0; }

    void seekTo(uint32_t position) {
        if (stream_.seek != nullptr) stream_.seek(stream_.user, static_cast<int32_t>(position), 0);
    }

    void seekBy(int32_t offset) {
        if (stream_.seek != nullptr) stream_.seek(stream_.user, offset, 1);
    }

private:
    ImageStream &stream_;
};

}  // namespace Pavo::Image
