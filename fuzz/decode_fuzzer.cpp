// Decoding entry path: pvReadImageInfo on the input, then a few frame
// requests whose indices come from the input's last bytes. Every format and
// every nesting of containers goes through here, since the front end picks the
// decoder from the bytes themselves. The last bytes can also make the host
// careless (changing the size fields or the pitch before a request, with a
// buffer sized from what it changed) and the stream unsteady (its bytes change
// after the header read or at a reopen).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "changing_stream.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "pvimage.h"
#include "support/decode_session.h"
#include "support/memory_stream.h"

namespace {

// The last control byte equals this to switch on stream faults, taken from the
// byte before it. Real files rarely end in it, so seeds run on a plain stream.
constexpr uint8_t kFaultMarker = 'F';
// The control byte that announces a host changing the context's fields
// between the header read and a frame request.
constexpr uint8_t kHostMarker = 'H';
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

// What a careless host changes before one of its frame requests.
struct HostChange {
    bool planned = false;
    int request = 0;     // before which request, counted from 0
    uint8_t fields = 0;  // 1 width, 2 height, 4 pitch
    bool absolute = false;
    int32_t amount = 0;  // the new value, or what is added to the old one
};

HostChange ReadHostChange(pvfuzz::Controls &controls) {
    HostChange change;
    if (controls.byte() != kHostMarker) return change;
    const uint8_t what = controls.byte();
    change.planned = true;
    change.fields = (what & 7) != 0 ? what & 7 : 1;
    change.absolute = (what & 8) != 0;
    change.request = (what >> 4) & 3;
    change.amount = static_cast<int16_t>(controls.u16());
    return change;
}

int32_t Changed(int32_t value, const HostChange &change) {
    const int64_t changed = change.absolute ? change.amount : static_cast<int64_t>(value) + change.amount;
    return static_cast<int32_t>(std::clamp<int64_t>(changed, INT32_MIN, INT32_MAX));
}

void Apply(const HostChange &change, DecodeContext &context) {
    if (change.fields & 1) context.width = Changed(context.width, change);
    if (change.fields & 2) context.height = Changed(context.height, change);
    if (change.fields & 4) context.pitch = Changed(context.pitch, change);
}

// The buffer a host sizes from the context's fields as they stand: `height`
// rows of `pitch` bytes, each row at least 4 x `width` bytes. Fields outside
// the limits get a token buffer, which no decoder may write beyond. Nothing
// lies behind it, so the sanitizer sees any write past what the fields allow.
size_t HostBufferBytes(const DecodeContext &context) {
    if (!pvtest::SizeInLimits(context.width, context.height)) return 16;
    const int64_t row = std::max<int64_t>(context.pitch, 4 * static_cast<int64_t>(context.width));
    return static_cast<size_t>(context.height) * static_cast<size_t>(row);
}

bool AllZero(const uint8_t *bytes, size_t size) {
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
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
    pvfuzz::Controls controls(data, size, 32);
    pvtest::MemoryStream source(std::vector<uint8_t>(data, data + size));
    uint8_t faults = 0;
    if (controls.byte() == kFaultMarker) faults = controls.byte();
    if (faults & 0x01) source.limitReadChunk(1 + ((faults >> 1) & 7));
    if ((faults & 0x30) == 0x30) source.refuseSeeks();
    const HostChange change = ReadHostChange(controls);
    pvfuzz::ChangingStream changing(source, controls);

    DecodeContext context;
    PVFUZZ_CHECK(pvCreateDecoder(&context) == 1);
    context.stream = changing.stream();
    const bool info = pvReadImageInfo(&context) == 1;
    PVFUZZ_CHECK(context.state == (info ? 1 : 2));
    volatile uint32_t sink = TouchContext(context);
    (void)sink;
    changing.hostChange();

    if (info) {
        const int32_t reportedWidth = context.width;
        const int32_t reportedHeight = context.height;
        const bool sized = pvtest::SizeInLimits(context.width, context.height);
        // Rows wider than the image, except where the animation needs exactly
        // four bytes a pixel.
        int32_t pitch = sized ? context.width * 4 : 16;
        if ((faults & 0x40) && sized && !StartsWith(data, size, "GIF") && !StartsWith(data, size, "QBX")) {
            pitch += 4 * (faults >> 7) + 4;
            if (pitch > PV_MAX_PITCH) pitch = PV_MAX_PITCH;
        }
        context.pitch = pitch;

        std::unique_ptr<uint8_t, decltype(&std::free)> pixels(nullptr, &std::free);
        size_t bytes = 0;
        const int requests = 1 + controls.byte() % 4;
        for (int r = 0; r < requests; ++r) {
            const int32_t frame = r == 0 ? 0 : FrameIndex(controls.byte(), context.frameCount);
            const bool changedNow = change.planned && r == change.request;
            if (changedNow) Apply(change, context);
            if (pixels == nullptr || changedNow) {
                // A fresh buffer for the fields as they now stand.
                bytes = HostBufferBytes(context);
                if (bytes > kMaxFrameBytes) break;
                pixels.reset(static_cast<uint8_t *>(std::calloc(bytes, 1)));
                if (pixels == nullptr) break;
                context.pixels = pixels.get();
            }
            const bool sizeKept = context.width == reportedWidth && context.height == reportedHeight;
            const int32_t result = pvReadImageFrame(&context, frame);
            PVFUZZ_CHECK(result == 0 || result == 1);
            // Fields that no longer describe the image: refused before
            // anything is written, and the context is failed.
            if (!sizeKept) {
                PVFUZZ_CHECK(result == 0);
                PVFUZZ_CHECK(context.state == 2);
                PVFUZZ_CHECK(!changedNow || AllZero(pixels.get(), bytes));
            }
            // A branch on every byte delivered, so that a memory checker
            // (valgrind on the replay program) sees pixels made from
            // memory nobody wrote.
            if (result == 1 && Digest(pixels.get(), bytes) == 0x5EED5EEDu) sink = 1;
            if (context.state != 1) break;
        }
    }

    pvDestroyDecoder(&context);
    DecodeContext cleared;
    std::memset(&cleared, 0, sizeof cleared);
    cleared.state = 2;
    PVFUZZ_CHECK(std::memcmp(&context, &cleared, sizeof context) == 0);
    return 0;
}
