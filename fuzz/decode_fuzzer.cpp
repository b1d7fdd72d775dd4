// Decoding entry path: pvReadImageInfo on the input, decode options when the
// input asks for them, then a few frame requests whose indices come from the
// input's last bytes. Every format and every nesting of containers goes
// through here, since the front end picks the decoder from the bytes
// themselves. The last bytes can also make the host careless (changing the
// size fields or the pitch before a request, or leaving them at the reported
// size after options, with a buffer sized from what it passes) and the stream
// unsteady (its bytes change after the header read or at a reopen).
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
// The first control byte equals this to set decode options, taken from the
// bytes after it; it is read only when present.
constexpr uint8_t kOptionsMarker = 'O';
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

// A record with room behind it, for the sizes of a newer host's record.
struct OptionsRecord {
    DecodeOptions record;
    uint8_t tail[256];
};

// The decode options a host asks for, and how it goes about it.
struct OptionsPlan {
    bool planned = false;
    OptionsRecord asked{};
    bool beforeInfo = false;  // also asked before the header read
    bool careless = false;    // width and height left at the reported size
    bool again = false;       // asked again before the second request
};

OptionsPlan ReadOptionsPlan(pvfuzz::Controls &controls) {
    OptionsPlan plan;
    if (!controls.takeIf(kOptionsMarker)) return plan;
    static constexpr int32_t kScales[] = {1, 2, 4, 8};
    const uint8_t what = controls.byte();
    DecodeOptions &record = plan.asked.record;
    plan.planned = true;
    record.structSize = sizeof record;
    record.scaleDenominator = kScales[what & 3];
    record.dct = (what >> 2) & 1;
    record.frameWidth = -1;
    record.frameHeight = -1;
    if (what & 0x08) {
        // One field damaged, or a newer host's larger record.
        const uint8_t bad = controls.byte();
        const auto value = static_cast<int8_t>(controls.byte());
        switch (bad & 3) {
            case 0:
                record.structSize = static_cast<uint8_t>(value);
                break;
            case 1:
                record.scaleDenominator = value;
                break;
            case 2:
                record.dct = value;
                break;
            default:
                record.structSize = sizeof record + 4 * (bad >> 2);
                plan.asked.tail[(bad >> 2) % sizeof plan.asked.tail] = static_cast<uint8_t>(value);
                break;
        }
    }
    plan.beforeInfo = (what & 0x10) != 0;
    plan.careless = (what & 0x20) != 0;
    plan.again = (what & 0x40) != 0;
    return plan;
}

int32_t ScaledSide(int32_t side, int32_t denominator) { return (side + denominator - 1) / denominator; }

// pvSetDecodeOptions with the plan's record on a context in state 1: taken or
// refused as a whole. Returns whether it was taken; `width` and `height` are
// then the frame size.
bool SetOptions(DecodeContext &context, const OptionsPlan &plan, int32_t reportedWidth, int32_t reportedHeight,
                int32_t &width, int32_t &height) {
    OptionsRecord record = plan.asked;
    const DecodeContext before = context;
    const int32_t result = pvSetDecodeOptions(&context, &record.record);
    PVFUZZ_CHECK(result == 0 || result == 1);
    PVFUZZ_CHECK(std::memcmp(&context, &before, sizeof context) == 0);
    if (result == 0) {
        PVFUZZ_CHECK(std::memcmp(&record, &plan.asked, sizeof record) == 0);
        return false;
    }
    // Only the scale changes the size, rounding each side up.
    const int32_t scale = plan.asked.record.scaleDenominator;
    PVFUZZ_CHECK(record.record.frameWidth == ScaledSide(reportedWidth, scale));
    PVFUZZ_CHECK(record.record.frameHeight == ScaledSide(reportedHeight, scale));
    width = record.record.frameWidth;
    height = record.record.frameHeight;
    return true;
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
    const OptionsPlan options = ReadOptionsPlan(controls);
    uint8_t faults = 0;
    if (controls.byte() == kFaultMarker) faults = controls.byte();
    if (faults & 0x01) source.limitReadChunk(1 + ((faults >> 1) & 7));
    if ((faults & 0x30) == 0x30) source.refuseSeeks();
    const HostChange change = ReadHostChange(controls);
    pvfuzz::ChangingStream changing(source, controls);

    DecodeContext context;
    PVFUZZ_CHECK(pvCreateDecoder(&context) == 1);
    context.stream = changing.stream();
    if (options.beforeInfo) {
        OptionsRecord record = options.asked;
        PVFUZZ_CHECK(pvSetDecodeOptions(&context, &record.record) == 0);
        PVFUZZ_CHECK(context.state == 0);
    }
    const bool info = pvReadImageInfo(&context) == 1;
    PVFUZZ_CHECK(context.state == (info ? 1 : 2));
    volatile uint32_t sink = TouchContext(context);
    (void)sink;
    changing.hostChange();

    if (info) {
        const int32_t reportedWidth = context.width;
        const int32_t reportedHeight = context.height;
        // The size the frame requests check: the frame size of the options
        // taken, else the reported one.
        int32_t frameWidth = reportedWidth;
        int32_t frameHeight = reportedHeight;
        if (options.planned && SetOptions(context, options, reportedWidth, reportedHeight, frameWidth, frameHeight)) {
            if (!options.careless) {
                context.width = frameWidth;
                context.height = frameHeight;
            }
        }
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
            // Options asked again after a frame: a JPEG refuses them, the
            // other formats take the defaults again, at the same size.
            if (options.planned && options.again && r == 1) {
                const int32_t width = frameWidth, height = frameHeight;
                if (SetOptions(context, options, reportedWidth, reportedHeight, frameWidth, frameHeight)) {
                    PVFUZZ_CHECK(frameWidth == width && frameHeight == height);
                }
            }
            const bool changedNow = change.planned && r == change.request;
            if (changedNow) Apply(change, context);
            const bool fresh = pixels == nullptr || changedNow;
            if (fresh) {
                // A fresh buffer for the fields as they now stand.
                bytes = HostBufferBytes(context);
                if (bytes > kMaxFrameBytes) break;
                pixels.reset(static_cast<uint8_t *>(std::calloc(bytes, 1)));
                if (pixels == nullptr) break;
                context.pixels = pixels.get();
            }
            const bool sizeKept = context.width == frameWidth && context.height == frameHeight;
            const int32_t result = pvReadImageFrame(&context, frame);
            PVFUZZ_CHECK(result == 0 || result == 1);
            // Fields that no longer describe the frame: refused before
            // anything is written, and the context is failed.
            if (!sizeKept) {
                PVFUZZ_CHECK(result == 0);
                PVFUZZ_CHECK(context.state == 2);
                PVFUZZ_CHECK(!fresh || AllZero(pixels.get(), bytes));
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
