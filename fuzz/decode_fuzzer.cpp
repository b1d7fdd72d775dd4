// Decoding entry path: pvReadImageInfo on the input, then a few frame
// requests whose indices come from the input's last bytes. Every format and
// every nesting of containers goes through here, since the front end picks the
// decoder from the bytes themselves.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "pvimage.h"
#include "support/decode_session.h"
#include "support/memory_stream.h"

namespace {

// The last control byte equals this to switch on stream faults, taken from the
// byte before it. Real files rarely end in it, so seeds run on a plain stream.
constexpr uint8_t kFaultMarker = 'F';
// Frames are requested only for pictures up to this many bytes (a 4096 x 4096
// animation screen). Larger ones cost the fuzzer time in the host's buffer
// (a bottom-up bitmap is flipped whole, however few rows arrived) without
// reaching any code that smaller ones do not.
constexpr size_t kMaxFrameBytes = size_t{64} << 20;

bool StartsWith(const uint8_t *data, size_t size, const char *text) {
    const size_t n = std::strlen(text);
    return size >= n && std::memcmp(data, text, n) == 0;
}

// Touches every element of what the decoder hung on the context, so that the
// sanitizer sees whether the arrays are as long as the counts say.
uint32_t TouchContext(const DecodeContext &context) {
    uint32_t sum = 0;
    if (context.keyFrameTimes != nullptr) {
        for (int32_t i = 0; i < context.frameCount; ++i) sum += context.keyFrameTimes[i];
    }
    if (const QbxInfo *info = context.qbxInfo) {
        sum += info->userValue1 + info->userValue2 + static_cast<uint32_t>(info->nineLeft + info->nineBottom);
        if (info->uvRects != nullptr) {
            for (uint16_t i = 0; i < info->uvCount; ++i) sum += static_cast<uint32_t>(info->uvRects[i].right);
        }
        if (info->extraData != nullptr) {
            for (int32_t i = 0; i < info->extraLength; ++i) sum += info->extraData[i];
        }
    }
    return sum;
}

uint32_t Digest(const uint8_t *bytes, size_t size) {
    uint32_t digest = 2166136261u;
    for (size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 16777619u;
    return digest;
}

int32_t FrameIndex(uint8_t value, int32_t frameCount) {
    switch (value) {
        case 255:
            return -1;
        case 254:
            return INT32_MAX;
        case 253:
            return frameCount;  // one past the last
        default:
            return frameCount > 1 ? value % frameCount : value % 3;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    pvfuzz::Controls controls(data, size, 16);
    pvtest::MemoryStream source(std::vector<uint8_t>(data, data + size));
    uint8_t faults = 0;
    if (controls.byte() == kFaultMarker) faults = controls.byte();
    if (faults & 0x01) source.limitReadChunk(1 + ((faults >> 1) & 7));
    if ((faults & 0x30) == 0x30) source.refuseSeeks();

    pvtest::DecodeSession session(source);
    DecodeContext &context = session.context();
    const bool info = session.info();
    PVFUZZ_CHECK(context.state == (info ? 1 : 2));
    volatile uint32_t sink = TouchContext(context);
    (void)sink;

    if (info) {
        const bool sized = session.sizeInLimits();
        // Rows wider than the image, except where the animation needs exactly
        // four bytes a pixel.
        int32_t pitch = sized ? context.width * 4 : 16;
        if ((faults & 0x40) && sized && !StartsWith(data, size, "GIF") && !StartsWith(data, size, "QBX")) {
            pitch += 4 * (faults >> 7) + 4;
            if (pitch > PV_MAX_PITCH) pitch = PV_MAX_PITCH;
        }
        const int32_t rows = sized ? context.height : 1;
        if (static_cast<size_t>(rows) * static_cast<size_t>(pitch) <= kMaxFrameBytes) {
            session.allocate(pitch, rows);
            const std::vector<uint8_t> &pixels = session.buffer();
            const int requests = 1 + controls.byte() % 4;
            for (int r = 0; r < requests; ++r) {
                const int32_t frame = r == 0 ? 0 : FrameIndex(controls.byte(), context.frameCount);
                const int32_t result = pvReadImageFrame(&context, frame);
                PVFUZZ_CHECK(result == 0 || result == 1);
                // A branch on every byte delivered, so that a memory checker
                // (valgrind on the replay program) sees pixels made from
                // memory nobody wrote.
                if (result == 1 && Digest(pixels.data(), pixels.size()) == 0x5EED5EEDu) sink = 1;
                if (context.state != 1) break;
            }
        }
    }

    session.destroy();
    DecodeContext cleared;
    std::memset(&cleared, 0, sizeof cleared);
    cleared.state = 2;
    PVFUZZ_CHECK(std::memcmp(&context, &cleared, sizeof context) == 0);
    return 0;
}
