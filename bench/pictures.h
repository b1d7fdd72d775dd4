// Generated pictures for the benchmarks, all in memory. Every generator is
// deterministic, so each run measures the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace pvbench {

using Bytes = std::vector<uint8_t>;

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    Bytes bgra;  // tightly packed, top row first
};

// Smooth shapes, texture and grain: what a camera gives, for JPEG.
Picture MakePhoto(int32_t width, int32_t height);
// Flat areas, gradients and a translucent band: what a screen gives, for PNG and GIF.
Picture MakeGraphic(int32_t width, int32_t height);

}  // namespace pvbench
