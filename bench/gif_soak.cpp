// Long playback of a looping GIF through the exported animation functions,
// to show that memory stays flat however long an animation plays.
//
// Usage: gif_soak [updates] [file.gif]
// Without a file it plays a GIF built in memory whose frames use every
// disposal method. It prints the heap in use and the resident set size after
// the first thousand updates and at the end, and exits with 1 when the heap
// grew by more than a small allowance.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pvimage.h"
#include "support/decode.h"
#include "support/gif_builder.h"
#include "support/memory_stream.h"

namespace {

constexpr long kDefaultUpdates = 200000;
constexpr long kWarmUpdates = 1000;
constexpr size_t kAllowedHeapGrowth = 64 * 1024;
constexpr uint32_t kTimeStep = 7;  // hundredths of a second per display tick

std::vector<uint8_t> BuiltGif() {
    using pvtest::SolidImage;
    pvtest::GifBuilder gif(64, 48, pvtest::DistinctColours(16));
    gif.loopCount(0);
    gif.graphicControl(10, 1).image(SolidImage(0, 0, 64, 48, 1));
    for (int i = 0; i < 8; ++i) {
        const auto disposal = static_cast<uint8_t>(i % 4);
        gif.graphicControl(static_cast<uint16_t>(5 + i), disposal, i % 3 == 0 ? 2 : -1);
        gif.image(SolidImage(static_cast<uint16_t>(i * 6), static_cast<uint16_t>(i * 4), 16, 12,
                             static_cast<uint8_t>(2 + i)));
    }
    return gif.trailer().bytes();
}

// Small blocks in the arenas plus large blocks mapped on their own.
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv) {
    const long updates = argc > 1 ? std::strtol(argv[1], nullptr, 10) : kDefaultUpdates;
    const std::vector<uint8_t> bytes = argc > 2 ? pvtest::ReadFile(argv[2]) : BuiltGif();

    pvtest::MemoryStream source(bytes);
    PvAnimation *anim = pvCreateAnim(source.stream(), true);
    if (anim == nullptr) {
        std::fprintf(stderr, "not a loadable GIF\n");
        return 2;
    }
    int32_t width = 0;
    int32_t height = 0;
    pvGetAnimSize(anim, &width, &height);
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 4);
    std::printf("%d x %d, %d frames, length %u, %ld updates\n", width, height, pvGetAnimFrameCount(anim),
                pvGetAnimLength(anim), updates);

    size_t warmHeap = 0;
    long warmRss = 0;
    long failures = 0;
    uint32_t time = 0;
    for (long i = 0; i < updates; ++i, time += kTimeStep) {
        if (!pvUpdateAnim(anim, time, buffer.data(), width * 4)) ++failures;
        source.clearCalls();  // the stream's own call record is not the library's memory
        if (i + 1 == kWarmUpdates) {
            warmHeap = HeapInUse();
            warmRss = ResidentKiB();
        }
    }
    const size_t endHeap = HeapInUse();
    const long endRss = ResidentKiB();
    pvReleaseAnim(anim);

    std::printf("after %ld updates: heap %zu bytes, rss %ld KiB\n", kWarmUpdates, warmHeap, warmRss);
    std::printf("after %ld updates: heap %zu bytes, rss %ld KiB\n", updates, endHeap, endRss);
    std::printf("failed updates: %ld\n", failures);
    const bool flat = endHeap <= warmHeap + kAllowedHeapGrowth;
    std::printf("%s\n", flat ? "memory flat" : "memory grew");
    return flat ? 0 : 1;
}
