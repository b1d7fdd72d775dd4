// Animation entry path: pvCreateAnim on the input, then a sequence of
// playback calls drawn from the input's last bytes, as a host's display loop
// would make them, then pvReleaseAnim. The last bytes can also change the
// stream's bytes while the animation plays it: between the opens of the load,
// at a later reopen, or after the load, as a file replaced during playback.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "changing_stream.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "pvimage.h"
#include "support/memory_stream.h"

namespace {

constexpr uint8_t kFaultMarker = 'F';  // as in the decoding target
constexpr int kMaxCalls = 24;
// Playback needs a buffer for the whole logical screen. A screen larger than
// the canvas allows still loads (its scan stops at the first image), but is
// not worth a buffer of gigabytes: it gets the timeline calls only.
constexpr int32_t kMaxScreen = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    pvfuzz::Controls controls(data, size, 96);
    pvtest::MemoryStream source(std::vector<uint8_t>(data, data + size));
    if (controls.byte() == kFaultMarker) {
        const uint8_t faults = controls.byte();
        if (faults & 0x01) source.limitReadChunk(1 + ((faults >> 1) & 7));
    }
    pvfuzz::ChangingStream changing(source, controls);
    const bool loop = controls.flag();

    PvAnimation *anim = pvCreateAnim(changing.stream(), loop);
    if (anim == nullptr) return 0;
    changing.hostChange();

    int32_t width = 0;
    int32_t height = 0;
    const bool sized = pvGetAnimSize(anim, &width, &height);
    PVFUZZ_CHECK(sized);
    PVFUZZ_CHECK(width >= 0 && height >= 0);
    const bool playable = width <= kMaxScreen && height <= kMaxScreen;
    const int32_t frames = pvGetAnimFrameCount(anim);
    PVFUZZ_CHECK(frames >= 0);
    (void)pvGetAnimLength(anim);
    if (frames > 0) {
        std::vector<uint32_t> times(static_cast<size_t>(frames));
        PVFUZZ_CHECK(pvGetAnimKeyFrameTime(anim, times.data(), 0, frames));
        for (int32_t i = 1; i < frames; ++i) PVFUZZ_CHECK(times[i - 1] <= times[i]);
    }

    // One buffer for the animation's whole life, sized from the screen the
    // load reported: the animation may read back from any buffer it drew
    // into earlier, and whatever the stream holds later, nothing may be drawn
    // beyond it.
    const int32_t pitch = width * 4;
    const size_t bytes = playable ? static_cast<size_t>(width) * static_cast<size_t>(height) * 4 : 0;
    auto *buffer = static_cast<uint8_t *>(std::calloc(bytes > 0 ? bytes : 4, 1));
    if (buffer == nullptr) {
        pvReleaseAnim(anim);
        return 0;
    }

    uint32_t clock = 0;
    for (int call = 0; call < kMaxCalls && !controls.empty(); ++call) {
        const uint8_t op = controls.byte() % 7;
        if (!playable && op <= 3) continue;
        switch (op) {
            case 0:
                (void)pvUpdateAnim(anim, controls.flag() ? controls.u32() : controls.u16(), buffer, pitch);
                break;
            case 1:
            case 2:  // the usual display tick: time moving forward
                clock += controls.byte();
                (void)pvUpdateAnim(anim, clock, buffer, pitch);
                break;
            case 3: {
                const uint8_t v = controls.byte();
                const int32_t frame = v == 255 ? -1 : v == 254 ? INT32_MAX : v % (frames + 2);
                (void)SetAnimCurrFrame(anim, frame, buffer, pitch);
                break;
            }
            case 4:
                PVFUZZ_CHECK(pvSetAnimLoop(anim, controls.flag()));
                break;
            case 5: {
                const int32_t first = static_cast<int8_t>(controls.byte());
                const int32_t count = controls.byte() % (frames + 3);
                std::vector<uint32_t> times(static_cast<size_t>(count) + 1);
                (void)pvGetAnimKeyFrameTime(anim, times.data(), first, count);
                break;
            }
            default: {
                const int32_t current = GetAnimCurrFrame(anim);
                PVFUZZ_CHECK(current >= -1);
                // The size stays the screen fixed at the load, whatever a
                // reopen has read since.
                int32_t laterWidth = -1;
                int32_t laterHeight = -1;
                if (pvGetAnimSize(anim, &laterWidth, &laterHeight)) {
                    PVFUZZ_CHECK(laterWidth == width && laterHeight == height);
                }
                break;
            }
        }
    }

    PVFUZZ_CHECK(pvReleaseAnim(anim));
    std::free(buffer);
    return 0;
}
