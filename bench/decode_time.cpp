// decode_time FILE [REPEATS]: the C side of scripts/bench-python.sh. Reads
// FILE into memory once, then decodes it REPEATS times the way the Python
// module's read(..., mode="BGRA") does (header read, size check, frame 0
// into a buffer allocated beforehand), and prints the median milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "errors.h"
#include "image_source.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: decode_time FILE [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    try {
        const std::vector<uint8_t> bytes = pvhost::InputBytes(argv[1]).readAll();
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            const auto start = std::chrono::steady_clock::now();
            pvhost::ImageSource source(pvhost::InputBytes("bytes", bytes.data(), bytes.size()));
            source.checkDecodable();
            const DecodeContext &info = source.context();
            // Not cleared, as numpy.empty is not.
            const std::unique_ptr<uint8_t[]> pixels(
                new uint8_t[static_cast<size_t>(info.width) * static_cast<size_t>(info.height) * 4]);
            source.decodeInto(0, pixels.get(), 4 * info.width);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + repeats / 2, times.end());
        std::printf("%.3f\n", times[static_cast<size_t>(repeats / 2)]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "decode_time: %s\n", error.what());
        return 1;
    }
    return 0;
}
