// A growable list of animation times whose growth reports a failed
// allocation as false instead of throwing, so that running out of memory
// while loading ends in a failed load rather than an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace Pavo::Animation {

class TimeList {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint32_t operator[](size_t i) const { return items_[i]; }
    uint32_t front() const { return items_[0]; }
    uint32_t back() const { return items_[size_ - 1]; }

    void clear() { size_ = 0; }

    // False when the list cannot grow; the list is then unchanged.
    bool append(uint32_t value) {
        if (size_ == capacity_) {
            const size_t grown = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
            if (grown > kMaxEntries) return false;
            std::unique_ptr<uint32_t[]> larger(new (std::nothrow) uint32_t[grown]);
            if (larger == nullptr) return false;
            if (size_ > 0) std::memcpy(larger.get(), items_.get(), size_ * sizeof(uint32_t));
            items_ = std::move(larger);
            capacity_ = grown;
        }
        items_[size_++] = value;
        return true;
    }

private:
    static constexpr size_t kFirstCapacity = 16;
    // A frame count must stay a positive signed 32-bit number.
    static constexpr size_t kMaxEntries = size_t{1} << 30;

    std::unique_ptr<uint32_t[]> items_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace Pavo::Animation
