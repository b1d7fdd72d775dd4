// How long a frame request takes when it jumps over many frames: a GIF with
// a large screen and many one-pixel frames, built in memory, loaded once;
// then the last frame, a jump back to the middle, a jump forward to the last
// frame again, the wrap to frame 0 and one step forward.
//
// Usage: gif_jump [frames] [side]     (default 20000 frames on 4096 x 4096)
// Prints the file's size and the wall time of each request in ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_stream.h"
#include "pvimage.h"
#include "support/gif_builder.h"

namespace {

std::vector<uint8_t> ManyPixelFrames(int32_t frames, uint16_t side) {
    pvtest::GifBuilder gif(side, side, pvtest::DistinctColours(16));
    for (int32_t i = 0; i < frames; ++i) {
        const auto x = static_cast<uint16_t>((i * 37) % side);
        const auto y = static_cast<uint16_t>((i * 101) % side);
        gif.graphicControl(2, static_cast<uint8_t>(i % 4), i % 5 == 0 ? 3 : -1);
        gif.image(pvtest::SolidImage(x, y, 1, 1, static_cast<uint8_t>(i % 16)));
    }
    return gif.trailer().bytes();
}

template <typename Step>
double Milliseconds(Step step, bool *ok) {
    const auto start = std::chrono::steady_clock::now();
    *ok = step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv) {
    const int32_t frames = argc > 1 ? std::atoi(argv[1]) : 20000;
    const auto side = static_cast<uint16_t>(argc > 2 ? std::atoi(argv[2]) : 4096);
    if (frames < 2 || side < 1) {
        std::fprintf(stderr, "usage: gif_jump [frames >= 2] [side >= 1]\n");
        return 2;
    }
    const std::vector<uint8_t> file = ManyPixelFrames(frames, side);
    pvbench::BenchStream source(&file);
    std::printf("file: %zu bytes, %d frames on %u x %u\n", file.size(), frames, side, side);

    PvAnimation *anim = nullptr;
    bool ok = false;
    const double load = Milliseconds(
        [&] {
            anim = pvCreateAnim(source.stream(), true);
            return anim != nullptr;
        },
        &ok);
    if (!ok || pvGetAnimFrameCount(anim) != frames) {
        std::fprintf(stderr, "the animation did not load\n");
        return 1;
    }
    std::printf("%-34s %10.1f ms\n", "load", load);

    std::vector<uint8_t> buffer(static_cast<size_t>(side) * side * 4);
    const int32_t pitch = side * 4;
    const struct {
        const char *name;
        int32_t frame;
    } steps[] = {
        {"last frame, first request", frames - 1},
        {"jump back to the middle", frames / 2},
        {"jump forward to the last frame", frames - 1},
        {"wrap to frame 0", 0},
        {"step to frame 1", 1},
    };
    int status = 0;
    for (const auto &step : steps) {
        const double ms = Milliseconds([&] { return SetAnimCurrFrame(anim, step.frame, buffer.data(), pitch); }, &ok);
        std::printf("%-34s %10.1f ms%s\n", step.name, ms, ok ? "" : "  (failed)");
        if (!ok) status = 1;
    }
    pvReleaseAnim(anim);
    return status;
}
