// Draws the numbers a fuzz target needs from its input. The image bytes stay
// whole: the controls are read from the input's last bytes (which most formats
// ignore as trailing data), so a real file used as a seed is still a real file
// to the decoders and still steers the calls made on it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvfuzz {

class Controls {
public:
    // Reads up to `span` bytes from the end of data, last byte first.
    Controls(const uint8_t *data, size_t size, size_t span) : end_(data + size) {
        available_ = size < span ? size : span;
    }

    bool empty() const { return used_ >= available_; }

    // 0 once the control bytes run out, so every sequence ends.
    uint8_t byte() {
        if (empty()) return 0;
        ++used_;
        return *(end_ - used_);
    }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16); }
    bool flag() { return (byte() & 1) != 0; }
    // Takes the next byte only when it is `marker`: a control read ahead of
    // the others leaves every input that lacks it read as before.
    bool takeIf(uint8_t marker) {
        if (empty() || *(end_ - used_ - 1) != marker) return false;
        ++used_;
        return true;
    }

private:
    const uint8_t *end_;
    size_t available_ = 0;
    size_t used_ = 0;
};

// Reads the input front to back, for targets whose whole input is controls.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - offset_; }
    uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    bool flag() { return (byte() & 1) != 0; }
    // Up to `count` bytes from the input; fewer when it runs out.
    const uint8_t *take(size_t count, size_t *taken) {
        const size_t n = count < remaining() ? count : remaining();
        const uint8_t *at = data_ + offset_;
        offset_ += n;
        *taken = n;
        return at;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t offset_ = 0;
};

}  // namespace pvfuzz
