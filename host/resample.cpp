#include "resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pvhost {
namespace {

// The filter's reach, in source pixels at scale 1.
constexpr double kSupport = 2.0;

// Mitchell-Netravali with B = C = 1/3: 1/6 of (7x^3 - 12x^2 + 16/3) inside
// 1, (-7/3 x^3 + 12x^2 - 20x + 32/3) from 1 to 2.
double Mitchell(double x) {
    x = std::fabs(x);
    if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3) / 6;
    if (x < 2) return (-7.0 / 3 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3) / 6;
    return 0;
}

// For each output position along one axis: the first source pixel it sums,
// how many, and their weights (normalised to 1), `span` apart.
struct Taps {
    int32_t span = 0;
    std::vector<int32_t> first, count;
    std::vector<float> weights;
};

Taps TapsFor(int32_t in, int32_t out) {
    const double scale = static_cast<double>(in) / out;
    // Reducing, the filter stretches over `scale` source pixels per unit.
    const double stretch = std::max(scale, 1.0);
    const double radius = kSupport * stretch;
    Taps taps;
    taps.span = std::min(static_cast<int32_t>(std::ceil(radius)) * 2 + 1, in);
    taps.first.resize(static_cast<size_t>(out));
    taps.count.resize(static_cast<size_t>(out));
    taps.weights.assign(static_cast<size_t>(out) * static_cast<size_t>(taps.span), 0.0f);
    std::vector<double> kept(static_cast<size_t>(taps.span));
    for (int32_t i = 0; i < out; ++i) {
        // Pixel k's centre is at k; output pixel i's at (i + 0.5) scale - 0.5.
        const double centre = (i + 0.5) * scale - 0.5;
        const auto low = static_cast<int32_t>(std::ceil(centre - radius));
        const auto high = static_cast<int32_t>(std::floor(centre + radius));
        const int32_t first = std::clamp(low, 0, in - 1), last = std::clamp(high, 0, in - 1);
        std::fill(kept.begin(), kept.end(), 0.0);
        double sum = 0;
        for (int32_t k = low; k <= high; ++k) {
            const double weight = Mitchell((k - centre) / stretch);
            // Beyond an edge the edge pixel repeats.
            kept[static_cast<size_t>(std::clamp(k, 0, in - 1) - first)] += weight;
            sum += weight;
        }
        const auto index = static_cast<size_t>(i);
        taps.first[index] = first;
        taps.count[index] = last - first + 1;
        float *weights = &taps.weights[index * static_cast<size_t>(taps.span)];
        for (int32_t k = 0; k < taps.count[index]; ++k) {
            weights[k] = static_cast<float>(kept[static_cast<size_t>(k)] / sum);
        }
    }
    return taps;
}

// One source row filtered across: its pixels premultiplied by their alpha
// into `source`, then each output pixel summed from its taps.
void FilterRow(const uint8_t *from, int32_t width, const Taps &across, float *source, float *to) {
    for (int32_t x = 0; x < width; ++x, from += 4, source += 4) {
        const float alpha = from[3];
        const float weight = alpha * (1.0f / 255);
        source[0] = static_cast<float>(from[0]) * weight;
        source[1] = static_cast<float>(from[1]) * weight;
        source[2] = static_cast<float>(from[2]) * weight;
        source[3] = alpha;
    }
    source -= 4 * static_cast<size_t>(width);
    const size_t outputs = across.first.size();
    for (size_t i = 0; i < outputs; ++i, to += 4) {
        const float *weights = &across.weights[i * static_cast<size_t>(across.span)];
        const float *pixel = source + 4 * static_cast<size_t>(across.first[i]);
        float b = 0, g = 0, r = 0, a = 0;
        for (int32_t k = 0; k < across.count[i]; ++k, pixel += 4) {
            b += weights[k] * pixel[0];
            g += weights[k] * pixel[1];
            r += weights[k] * pixel[2];
            a += weights[k] * pixel[3];
        }
        to[0] = b;
        to[1] = g;
        to[2] = r;
        to[3] = a;
    }
}

// Clamped first, so never negative: adding a half and truncating rounds, at a
// third of lrint's cost over a thumbnail's rows.
uint8_t Byte(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
}

// Premultiplied sums back to BGRA bytes; what is wholly transparent is
// transparent black.
void StoreRow(const float *sums, int32_t width, uint8_t *to) {
    for (int32_t x = 0; x < width; ++x, sums += 4, to += 4) {
        const float alpha = std::min(sums[3], 255.0f);
        const float unweight = alpha > 0 ? 255 / alpha : 0;
        to[0] = Byte(sums[0] * unweight);
        to[1] = Byte(sums[1] * unweight);
        to[2] = Byte(sums[2] * unweight);
        to[3] = Byte(alpha);
    }
}

}  // namespace

Picture Resample(const PictureView &picture, int32_t width, int32_t height) {
    Picture out(width, height);
    PictureSink sink(out);
    Resample(picture, width, height, sink);
    return out;
}

void Resample(const PictureView &picture, int32_t width, int32_t height, RowSink &sink) {
    const Taps across = TapsFor(picture.width, width);
    const Taps down = TapsFor(picture.height, height);
    const size_t rowFloats = 4 * static_cast<size_t>(width);
    // The rows filtered across, each in slot (source row mod span): an output
    // row's taps are consecutive rows, never more than the span, and the first
    // of them only moves down, so a row stays until no output needs it.
    const auto slots = static_cast<size_t>(down.span);
    std::vector<float> ring(slots * rowFloats);
    std::vector<int32_t> held(slots, -1);
    std::vector<float> source(4 * static_cast<size_t>(picture.width));
    std::vector<float> sums(rowFloats);
    for (int32_t y = 0; y < height; ++y) {
        const auto index = static_cast<size_t>(y);
        const float *weights = &down.weights[index * slots];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int32_t k = 0; k < down.count[index]; ++k) {
            const int32_t row = down.first[index] + k;
            const size_t slot = static_cast<size_t>(row) % slots;
            float *filtered = &ring[slot * rowFloats];
            if (held[slot] != row) {
                FilterRow(picture.row(row), picture.width, across, source.data(), filtered);
                held[slot] = row;
            }
            const float weight = weights[k];
            for (size_t i = 0; i < rowFloats; ++i) sums[i] += weight * filtered[i];
        }
        StoreRow(sums.data(), width, sink.rowFor(y));
        sink.rowDone(y);
    }
}

}  // namespace pvhost
