// A decoded picture in the library's layout: BGRA, top row first, rows
// 4 x width bytes apart.
#pragma once

#include <cstdint>
#include <vector>

namespace pvtool {

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    Picture() = default;
    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {}
    int32_t pitch() const { return 4 * width; }
    uint8_t *at(int32_t x, int32_t y) { return row(y) + 4 * static_cast<size_t>(x); }
    uint8_t *row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch()); }
    const uint8_t *row(int32_t y) const {
        return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch());
    }
};

}  // namespace pvtool
