// What the per-format readers of the header facts share: reads bounded by the
// file's size, a cursor that reads on through a small buffer, the byte orders
// of the formats' fields, and each format's entry point, which the dispatch
// in header_facts.cpp picks by signature.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_order.h"
#include "header_facts.h"

namespace pvhost::header_facts {

// Little-endian as the library reads it; big-endian for PNG and JPEG.
inline uint32_t Le16(const uint8_t *p) { return Pavo::Image::Load16(p); }
inline uint32_t Le32(const uint8_t *p) { return Pavo::Image::Load32(p); }
inline uint32_t Be16(const uint8_t *p) { return p[0] << 8 | p[1]; }
inline uint32_t Be32(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Reads that never reach past the end of the bytes.
class Window {
public:
    Window(const ReadAt &read, uint64_t size) : read_(read), size_(size) {}
    bool get(uint64_t offset, uint8_t *into, size_t count) const {
        return offset <= size_ && count <= size_ - offset && read_(offset, into, count) == count;
    }
    // One byte, or -1 past the end.
    int byteAt(uint64_t offset) const {
        uint8_t value;
        return get(offset, &value, 1) ? value : -1;
    }
    uint64_t size() const { return size_; }

private:
    const ReadAt &read_;
    uint64_t size_;
};

// Bytes read in order through a small buffer, for walks that step over a
// file's blocks one length byte at a time, or scan it for a marker.
class Cursor {
public:
    Cursor(const Window &in, uint64_t at) : in_(in), at_(at) {}
    uint64_t at() const { return at_; }
    uint64_t size() const { return in_.size(); }
    void skip(uint64_t count) { at_ += count; }
    // The next byte, or -1 past the end.
    int next() {
        if (at_ < start_ || at_ >= start_ + filled_) fill();
        if (at_ >= start_ + filled_) return -1;
        return buffer_[at_++ - start_];
    }
    // The next `count` bytes; false when the file ends first.
    bool get(uint8_t *into, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const int value = next();
            if (value < 0) return false;
            into[i] = static_cast<uint8_t>(value);
        }
        return true;
    }

private:
    void fill() {
        start_ = at_;
        filled_ = 0;
        if (at_ >= in_.size()) return;
        const uint64_t left = in_.size() - at_;
        filled_ = left < sizeof buffer_ ? static_cast<size_t>(left) : sizeof buffer_;
        if (!in_.get(at_, buffer_, filled_)) filled_ = 0;
    }

    const Window &in_;
    uint64_t at_;
    uint64_t start_ = 0;
    size_t filled_ = 0;
    uint8_t buffer_[4096] = {};
};

// The facts of the `size` bytes that `read` reaches, for an image inside
// `depth` containers.
HeaderFacts ReadFacts(const ReadAt &read, uint64_t size, int depth);

// One format's header, from the bytes that `in` reaches, into `facts`.
void ReadPng(const Window &in, HeaderFacts &facts);
void ReadJpeg(const Window &in, HeaderFacts &facts);
void ReadBmp(const Window &in, HeaderFacts &facts);
void ReadGif(const Window &in, HeaderFacts &facts);
// The container's header and, through `read`, the image it embeds.
void ReadQbx(const ReadAt &read, const Window &in, int depth, HeaderFacts &facts);

}  // namespace pvhost::header_facts
