/*
 * Computes two synthetic BGRA pictures, four bytes a pixel with no row padding: an opaque, noisy
 * one like a photo, and a sharp-edged one that is translucent in places. Both derive their pixels
 * from position and fixed seeds through Hash, so no random state is kept between calls. MakePhoto
 * layers Noise over a smooth light field, while MakeGraphic hashes whole cells to pick fill and
 * colour. Both round to bytes through Clamp.
 */
#include "pictures.h"

#include <cmath>

namespace pvbench {
namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    // The shifts fold high bits into low ones, which matters because Noise keeps just the low 16
    // bits and the photo's grain the low 8.
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    return h;
}

// Value noise with `cells` lattice cells across the unit square, in 0..1.
double Noise(double u, double v, int cells, uint32_t seed) {
    const double x = u * cells;
    const double y = v * cells;
    // The cast truncates, which equals the floor only while u and v are not negative.
    const auto x0 = static_cast<uint32_t>(x);
    const auto y0 = static_cast<uint32_t>(y);
    const double fx = x - x0;
    const double fy = y - y0;
    // This weight has zero slope at 0 and 1, so no crease shows along lattice lines; fx 0.25 gives
    // 0.15625.
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    auto at = [&](uint32_t i, uint32_t j) { return (Hash(i, j, seed) & 0xFFFF) / 65535.0; };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// The upper limit is tested before rounding, so the largest sum is 255.5, which still truncates to
// 255.
uint8_t Clamp(double value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value + 0.5); }

}  // namespace

Picture MakePhoto(int32_t width, int32_t height) {
    Picture p{width, height, Bytes(static_cast<size_t>(width) * height * 4)};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            const double v = (y + 0.5) / height;
            // Large soft shapes, then finer texture, then per-pixel grain.
            const double light = 0.55 + 0.35 * std::sin(3.1 * u + 1.3) * std::cos(2.3 * v - 0.4);
            const double shape = Noise(u, v, 6, 1);
            const double texture = Noise(u, v, 48, 2) * 0.6 + Noise(u, v, 192, 3) * 0.4;
            const double grain = ((Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 4) & 0xFF) - 127.5) / 127.5;
            const double base = 255 * light * (0.6 + 0.4 * shape);
            // Texture shifts a channel by at most 20 either way and grain by 6, before red's
            // factor of 1.1.
            const double detail = 40 * (texture - 0.5) + 6 * grain;
            uint8_t *out = p.bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
            out[0] = Clamp(base * (0.55 + 0.45 * Noise(u, v, 5, 5)) + detail);
            out[1] = Clamp(base * (0.75 + 0.25 * shape) + detail);
            out[2] = Clamp(base * (0.65 + 0.35 * Noise(u, v, 4, 6)) + detail * 1.1);
            out[3] = 255;
        }
    }
    return p;
}

Picture MakeGraphic(int32_t width, int32_t height) {
    Picture p{width, height, Bytes(static_cast<size_t>(width) * height * 4)};
    constexpr int kCells = 8;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            const auto cx = static_cast<uint32_t>(u * kCells);
            const auto cy = static_cast<uint32_t>(v * kCells);
            // At width 1024 a cell is 128 pixels and fu steps by 1/128, so the frame test below
            // 0.02 covers three columns.
            const double fu = u * kCells - cx;  // position inside the cell, 0..1
            const double fv = v * kCells - cy;
            const uint32_t h = Hash(cx, cy, 7);
            double r = h & 0xFF, g = (h >> 8) & 0xFF, b = (h >> 16) & 0xFF;
            double a = 255;
            // The top byte picks the fill and the lower three the colour; two of the five
            // remainders are flat.
            switch ((h >> 24) % 5) {
                case 0:
                case 1:  // flat
                    break;
                case 2:  // horizontal gradient
                    r *= fu;
                    g *= fu;
                    break;
                case 3:  // vertical gradient to white
                    r += (255 - r) * fv;
                    b += (255 - b) * fv;
                    break;
                default: {  // radial, translucent towards the edge
                    const double d = std::sqrt((fu - 0.5) * (fu - 0.5) + (fv - 0.5) * (fv - 0.5)) * 2;
                    r *= 1 - d * 0.5;
                    g *= 1 - d * 0.5;
                    // Distance d is 1 at the middle of an edge and about 1.41 in a corner; capping
                    // it holds alpha at 51 there instead of letting it fall below zero.
                    a = 255 * (1 - (d > 1 ? 1 : d) * 0.8);
                }
            }
            // A flat frame around each cell, as a user interface would draw one.
            if (fu < 0.02 || fv < 0.02) r = g = b = 32, a = 255;
            uint8_t *out = p.bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
            out[0] = Clamp(b);
            out[1] = Clamp(g);
            out[2] = Clamp(r);
            out[3] = Clamp(a);
        }
    }
    return p;
}

}  // namespace pvbench
