// Encoding entry path: an EncodeContext whose fields are drawn from the input
// (every kind, odd sizes and pitches, with and without a QbxInfo, writes that
// fail part way), written with pvWriteImageFrame and read back through the
// decoder. Lossless kinds must give back the pixels they were given.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "pvimage.h"
#include "support/decode.h"
#include "support/encode_session.h"
#include "support/memory_stream.h"

namespace {

// Host buffers beyond this are not worth the fuzzer's time.
constexpr int64_t kMaxSourceBytes = int64_t{1} << 22;

int32_t Kind(uint8_t v) {
    static const int32_t kKinds[] = {PV_KIND_RAW,  PV_KIND_JPEG, PV_KIND_PNG, PV_KIND_BMP, PV_KIND_RAW,
                                     PV_KIND_JPEG, PV_KIND_PNG,  PV_KIND_BMP, 7,           -1};
    return kKinds[v % (sizeof kKinds / sizeof kKinds[0])];
}

// Mostly small sizes, sometimes a value at or beyond a limit.
int32_t Dimension(pvfuzz::Reader &in) {
    const uint8_t v = in.byte();
    if (v < 224) return v % 40;
    static const int32_t kEdges[] = {-1, 0, 1, PV_MAX_DIMENSION, PV_MAX_DIMENSION + 1, 65535, INT32_MIN, INT32_MAX};
    return kEdges[v % (sizeof kEdges / sizeof kEdges[0])];
}

int32_t Pitch(pvfuzz::Reader &in, int32_t width) {
    const int32_t tight = width > 0 && width <= PV_MAX_DIMENSION ? width * 4 : 4;
    switch (in.byte() % 10) {
        case 0:
            return 0;
        case 1:
            return tight + 4 * (in.byte() % 8);
        case 2:
            return -tight;
        case 3:
            return static_cast<int16_t>(in.u16());
        case 4:
            return PV_MAX_PITCH;
        case 5:
            return PV_MAX_PITCH + 1;
        case 6:
            return tight - 4;
        default:
            return tight;
    }
}

// The bytes a writer may read for these fields: height rows of 4 * width
// bytes, pitch apart, walking up through memory when the pitch is negative.
// -1 when the fields would need more than the fuzzer allows.
int64_t SourceSpan(int32_t width, int32_t height, int32_t pitch) {
    if (width < 1 || height < 1) return 0;
    const int64_t step = pitch < 0 ? -static_cast<int64_t>(pitch) : pitch;
    const int64_t span = (static_cast<int64_t>(height) - 1) * step + 4 * static_cast<int64_t>(width);
    return span > kMaxSourceBytes ? -1 : span;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    pvfuzz::Reader in(data, size);
    pvtest::MemoryStream out;
    pvtest::EncodeSession session(out, Kind(in.byte()));
    EncodeContext &context = session.context();
    context.width = Dimension(in);
    context.height = Dimension(in);
    context.pitch = Pitch(in, context.width);
    const uint8_t flags = in.byte();

    const int64_t span = SourceSpan(context.width, context.height, context.pitch);
    if (span < 0) return 0;
    // The BMP writer sets no bound on the height, so a pitch of 0 can ask for
    // billions of rows from a small buffer; the output is bounded instead.
    if (context.width > 0 && context.height > 0 &&
        static_cast<int64_t>(context.width) * context.height * 4 > kMaxSourceBytes) {
        return 0;
    }
    std::vector<uint8_t> source(static_cast<size_t>(span) + 4);
    {
        size_t taken = 0;
        const uint8_t *bytes = in.take(in.byte() * 4u, &taken);
        if (taken == 0) {
            for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7);
        } else {
            for (size_t at = 0; at < source.size(); at += taken) {
                std::memcpy(source.data() + at, bytes, std::min(taken, source.size() - at));
            }
        }
    }
    if ((flags & 0x03) != 0x03) {
        // A negative pitch starts at the row that lies highest in memory.
        const int64_t start = context.pitch < 0 && context.height > 0
                                  ? (static_cast<int64_t>(context.height) - 1) * -static_cast<int64_t>(context.pitch)
                                  : 0;
        context.pixels = source.data() + start;
    }

    size_t rawTaken = 0;
    const uint8_t *raw = in.take(in.byte(), &rawTaken);
    context.rawData = (flags & 0x04) ? nullptr : raw;
    context.rawSize = (flags & 0x08) ? -1 - (flags >> 7) : static_cast<int32_t>(rawTaken);

    QbxInfo qbx;
    std::memset(&qbx, 0, sizeof qbx);
    std::vector<QbxRect> rects;
    std::vector<uint8_t> extra;
    const bool wrapped = (flags & 0x10) != 0;
    if (wrapped) {
        qbx.userValue1 = in.u16();
        qbx.userValue2 = in.u16();
        const uint8_t parts = in.byte();
        if (parts & 0x01) {
            qbx.nineLeft = static_cast<int16_t>(in.u16());
            qbx.nineTop = in.byte();
            qbx.nineRight = (parts & 0x40) ? in.i32() : in.byte();
            qbx.nineBottom = in.byte();
        }
        if (parts & 0x02) {
            for (uint8_t &b : qbx.key) b = in.byte();
        }
        if (parts & 0x04) {
            qbx.uvCount = (parts & 0x80) ? 2047 : in.byte() % 12;
            rects.resize(qbx.uvCount);
            for (QbxRect &r : rects) r = {in.byte(), in.byte(), static_cast<int16_t>(in.u16()), in.u16()};
            qbx.uvRects = (parts & 0x20) ? nullptr : rects.data();
        }
        if (parts & 0x08) {
            size_t taken = 0;
            const uint8_t *bytes = in.take(in.byte(), &taken);
            extra.assign(bytes, bytes + taken);
            qbx.extraData = extra.empty() ? nullptr : extra.data();
            qbx.extraLength = (parts & 0x10) ? -static_cast<int32_t>(taken) : static_cast<int32_t>(taken);
        }
        qbx.frameDelay = in.u16();
        context.qbxInfo = &qbx;
    }

    const uint8_t writeFaults = in.byte();
    const bool faulty = writeFaults >= 192;
    if (faulty) out.limitWrites(static_cast<uint32_t>(in.u16()) % 4096);

    const int32_t result = session.write();
    PVFUZZ_CHECK(result == 0 || result == 1);
    PVFUZZ_CHECK(context.stream == out.stream());
    PVFUZZ_CHECK(context.qbxInfo == (wrapped ? &qbx : nullptr));
    // An unknown kind is refused before anything reaches the stream.
    if (context.kind < PV_KIND_RAW || context.kind > PV_KIND_BMP) PVFUZZ_CHECK(result == 0 && out.calls().empty());

    const pvtest::Decoded back = pvtest::DecodeBytes(out.data());
    const bool lossless = context.kind == PV_KIND_PNG || context.kind == PV_KIND_BMP;
    const bool tight = context.pitch >= 0 && context.width >= 1 && context.width <= PV_MAX_DIMENSION &&
                       context.height >= 1 && context.height <= PV_MAX_DIMENSION;
    // Over 2046 rectangles the container's metadata block is too long to read.
    const bool readable = !wrapped || qbx.uvRects == nullptr || rects.size() <= 2046;
    // A success means every byte was stored, so a file reported written reads
    // back whole even through a stream whose writes fail part way.
    if (result == 1 && tight && readable && (lossless || context.kind == PV_KIND_JPEG)) {
        PVFUZZ_CHECK(back.infoOk && back.frameOk);
        PVFUZZ_CHECK(back.width == context.width && back.height == context.height);
        if (lossless) {
            for (int32_t y = 0; y < context.height; ++y) {
                const uint8_t *want = context.pixels + static_cast<int64_t>(y) * context.pitch;
                const uint8_t *got = back.pixels.data() + static_cast<size_t>(y) * context.width * 4;
                for (int32_t x = 0; x < context.width * 4; ++x) {
                    const bool alpha = x % 4 == 3;
                    const uint8_t expected = alpha && context.kind == PV_KIND_BMP ? 255 : want[x];
                    PVFUZZ_CHECK(got[x] == expected);
                }
            }
        }
    }
    return 0;
}
