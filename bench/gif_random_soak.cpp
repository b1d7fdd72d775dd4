// Playback soak at random times: plays a looping GIF for a million
// pvUpdateAnim calls (or as many as asked) the way a host's display loop would
// with a jittery clock, jumps back (rewinds) and times anywhere on the 32-bit
// clock, and reports the process's memory at the start and at the end.
// gif_soak plays at a steady pace; this one also rewinds. Memory must stay
// flat: the run fails when the heap in use grew by more than a megabyte.
//
// Usage: gif_random_soak [FILE.gif|-] [CALLS]
// Without a file it plays an animation made in code (every disposal method).
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pvimage.h"
#include "support/decode.h"
#include "support/sample_images.h"

namespace {

// A plain in-memory stream: the recording stream of the tests keeps a log of
// every call, which would itself grow over a million calls.
struct Source {
    std::vector<uint8_t> bytes;
    uint32_t position = 0;

    static int32_t Read(void *user, void *buffer, int32_t count) {
        auto *self = static_cast<Source *>(user);
        const uint32_t left =
            self->position < self->bytes.size() ? static_cast<uint32_t>(self->bytes.size()) - self->position : 0;
        const uint32_t n = count < 0 ? 0 : std::min<uint32_t>(left, static_cast<uint32_t>(count));
        std::memcpy(buffer, self->bytes.data() + self->position, n);
        self->position += n;
        return static_cast<int32_t>(n);
    }
    static uint32_t Tell(void *user) { return static_cast<Source *>(user)->position; }
    static int32_t Seek(void *user, int32_t offset, int32_t origin) {
        auto *self = static_cast<Source *>(user);
        const int64_t target = origin == 0 ? offset : static_cast<int64_t>(self->position) + offset;
        if (target < 0 || target > UINT32_MAX) return -1;
        self->position = static_cast<uint32_t>(target);
        return 0;
    }
};

struct Memory {
    size_t heapInUse;  // bytes handed out by malloc and not freed
    long rssKb;        // resident set size
};

Memory Measure() {
    Memory m{};
    const struct mallinfo2 info = mallinfo2();
    m.heapInUse = info.uordblks + info.hblkhd;  // arenas and blocks mapped on their own
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) m.rssKb = std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return m;
}

void Report(const char *when, uint64_t calls, const Memory &m) {
    std::printf("%-6s after %8llu calls: heap in use %10zu bytes, RSS %7ld kB\n", when,
                static_cast<unsigned long long>(calls), m.heapInUse, m.rssKb);
}

}  // namespace

int main(int argc, char **argv) {
    Source source;
    std::string name = "an animation made in code (64 x 48, six frames)";
    if (argc > 1 && std::strcmp(argv[1], "-") != 0) {
        source.bytes = pvtest::ReadFile(argv[1]);
        name = argv[1];
    } else {
        source.bytes = pvtest::AnimatedGif(64, 48, true);
    }
    const uint64_t calls = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
    ImageStream stream{Source::Read, nullptr, Source::Tell, Source::Seek, nullptr, &source};

    const Memory before = Measure();
    PvAnimation *anim = pvCreateAnim(&stream, true);
    if (anim == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", name.c_str());
        return 2;
    }
    int32_t width = 0, height = 0;
    pvGetAnimSize(anim, &width, &height);
    const uint32_t length = pvGetAnimLength(anim);
    std::printf("playing %s: %d x %d, %d frames, %u hundredths of a second a pass\n", name.c_str(), width, height,
                pvGetAnimFrameCount(anim), length);
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 4);
    Report("before", 0, before);

    std::mt19937 random(20261222);
    uint32_t clock = 0;
    uint64_t shown = 0;
    // Warm up first, so the start figures include the canvas and the reader.
    for (int i = 0; i < 1000; ++i) shown += pvUpdateAnim(anim, clock += random() % 7, buffer.data(), width * 4);
    const Memory start = Measure();
    Report("start", 1000, start);
    const auto began = std::chrono::steady_clock::now();
    for (uint64_t i = 1; i <= calls; ++i) {
        const uint32_t dice = random() % 100;
        if (dice < 90) {
            clock += random() % 7;  // a display tick with jitter
        } else if (dice < 97) {
            clock = random() % (3 * (length + 1));  // a jump, often backwards
        } else {
            clock = static_cast<uint32_t>(random());  // anywhere on the 32-bit clock
        }
        shown += pvUpdateAnim(anim, clock, buffer.data(), width * 4);
        if (i % (calls / 4 > 0 ? calls / 4 : 1) == 0 && i != calls) Report("", i, Measure());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const Memory end = Measure();
    Report("end", calls + 1000, end);
    pvReleaseAnim(anim);
    Report("freed", calls + 1000, Measure());
    const long long growth = static_cast<long long>(end.heapInUse) - static_cast<long long>(start.heapInUse);
    std::printf("%llu calls in %.1f s (%.2f us a call), %llu returned true; heap grew by %lld bytes\n",
                static_cast<unsigned long long>(calls), seconds, seconds * 1e6 / static_cast<double>(calls),
                static_cast<unsigned long long>(shown), growth);
    return growth > (1 << 20) ? 1 : 0;
}
