// The encoder front end: record clearing, the raw copy, the dispatch on kind,
// and the container wrapping around whatever the writer does.
#include <gtest/gtest.h>

#include <cstring>

#include "support/memory_stream.h"
#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

constexpr int32_t kRaw = 0;
constexpr int32_t kJpeg = 1;
constexpr int32_t kBmp = 3;

EncodeContext Encoder(MemoryStream &out, int32_t kind) {
    EncodeContext context;
    pvCreateEncoder(&context);
    context.stream = out.stream();
    context.kind = kind;
    return context;
}

TEST(EncoderApi, NullRecordsAreRefused) {
    EXPECT_EQ(pvCreateEncoder(nullptr), 0);
    EXPECT_EQ(pvWriteImageFrame(nullptr), 0);
    pvDestroyEncoder(nullptr);
}

TEST(EncoderApi, CreateAndDestroyClearEveryField) {
    EncodeContext context;
    EncodeContext zero;
    std::memset(&zero, 0, sizeof zero);
    std::memset(&context, 0xAB, sizeof context);
    ASSERT_EQ(pvCreateEncoder(&context), 1);
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
    std::memset(&context, 0xCD, sizeof context);
    pvDestroyEncoder(&context);
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

TEST(EncoderApi, NullStreamCallsNothing) {
    MemoryStream out;
    QbxInfo info{};
    const uint8_t raw[4] = {1, 2, 3, 4};
    EncodeContext context = Encoder(out, kRaw);
    context.stream = nullptr;
    context.rawData = raw;
    context.rawSize = 4;
    context.qbxInfo = &info;
    EXPECT_EQ(pvWriteImageFrame(&context), 0);
    EXPECT_TRUE(out.calls().empty());
}

TEST(EncoderApi, RawCopyIsOneWriteWhateverTheHostReports) {
    const uint8_t raw[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (uint32_t budget : {UINT32_MAX, 4u}) {
        MemoryStream out;
        out.limitWrites(budget);
        EncodeContext context = Encoder(out, kRaw);
        context.rawData = raw;
        context.rawSize = 10;
        EXPECT_EQ(pvWriteImageFrame(&context), 1);
        ASSERT_EQ(out.calls().size(), 1u);
        EXPECT_EQ(out.calls()[0].call, Call::Write);
        EXPECT_EQ(out.calls()[0].arg1, 10);
    }
}

TEST(EncoderApi, RawCopyOfNothingWritesZeroBytes) {
    MemoryStream out;
    EncodeContext context = Encoder(out, kRaw);
    EXPECT_EQ(pvWriteImageFrame(&context), 1);
    EXPECT_TRUE(out.data().empty());
}

TEST(EncoderApi, RawCopyRefusesImpossibleSizes) {
    const uint8_t raw[1] = {0};
    struct {
        const uint8_t *data;
        int32_t size;
    } cases[] = {{raw, -1}, {nullptr, 5}};
    for (const auto &c : cases) {
        MemoryStream out;
        EncodeContext context = Encoder(out, kRaw);
        context.rawData = c.data;
        context.rawSize = c.size;
        EXPECT_EQ(pvWriteImageFrame(&context), 0);
        EXPECT_TRUE(out.calls().empty());
    }
}

TEST(EncoderApi, UnknownKindWritesNothingAndSucceeds) {
    MemoryStream out;
    EncodeContext context = Encoder(out, 7);
    EXPECT_EQ(pvWriteImageFrame(&context), 1);
    EXPECT_TRUE(out.calls().empty());
}

TEST(EncoderApi, RefusedImageWritesNothing) {
    MemoryStream out;
    EncodeContext context = Encoder(out, kJpeg);
    EXPECT_EQ(pvWriteImageFrame(&context), 0);  // width 0
    EXPECT_TRUE(out.calls().empty());
}

// With a container, the writer sees its image start as position 0 and writes
// through an OffsetStream; the host's pointer is back in the record afterwards.
TEST(EncoderApi, WrappedRawCopyGoesThroughTheOffsetStream) {
    QbxInfo info{};
    info.nineLeft = 1;
    const uint8_t raw[3] = {7, 8, 9};
    MemoryStream out;
    EncodeContext context = Encoder(out, kRaw);
    context.rawData = raw;
    context.rawSize = 3;
    context.qbxInfo = &info;
    ImageStream *host = context.stream;
    EXPECT_EQ(pvWriteImageFrame(&context), 1);
    EXPECT_EQ(context.stream, host);
    EXPECT_EQ(out.data(), Cat({QbxHeader(36), NineChunk(1, 0, 0, 0), {7, 8, 9}}));
    // After the header: the front end asks where the image begins, then the
    // wrapper checks the position before it passes the write on.
    const std::vector<CallRecord> tail(out.calls().end() - 3, out.calls().end());
    const std::vector<CallRecord> expected = {
        {Call::Tell, 0, 0, 36, 36, 36},
        {Call::Tell, 0, 0, 36, 36, 36},
        {Call::Write, 3, 0, 3, 36, 39},
    };
    EXPECT_EQ(tail, expected) << out.describeCalls();
}

TEST(EncoderApi, RefusedWriterStillLeavesTheHeaderAndTheHostsStream) {
    for (int32_t kind : {kJpeg, kBmp}) {
        QbxInfo info{};
        MemoryStream out;
        EncodeContext context = Encoder(out, kind);
        context.qbxInfo = &info;
        ImageStream *host = context.stream;
        EXPECT_EQ(pvWriteImageFrame(&context), 0) << "kind " << kind;
        EXPECT_EQ(context.stream, host);
        EXPECT_EQ(out.data(), QbxHeader(20));
    }
}

TEST(EncoderApi, UnknownKindInAContainerWritesOnlyTheHeader) {
    QbxInfo info{};
    MemoryStream out;
    EncodeContext context = Encoder(out, 7);
    context.qbxInfo = &info;
    EXPECT_EQ(pvWriteImageFrame(&context), 1);
    EXPECT_EQ(out.data(), QbxHeader(20));
}

TEST(EncoderApi, RefusedContainerLeavesTheStreamUntouched) {
    std::vector<QbxRect> rects(2047);
    QbxInfo info{};
    info.uvCount = 2047;
    info.uvRects = rects.data();
    const uint8_t raw[3] = {7, 8, 9};
    MemoryStream out;
    EncodeContext context = Encoder(out, kRaw);
    context.rawData = raw;
    context.rawSize = 3;
    context.qbxInfo = &info;
    ImageStream *host = context.stream;
    EXPECT_EQ(pvWriteImageFrame(&context), 0);
    EXPECT_EQ(context.stream, host);
    EXPECT_TRUE(out.calls().empty()) << out.describeCalls();
}

TEST(EncoderApi, RecordCanBeUsedForSeveralFiles) {
    const uint8_t raw[2] = {1, 2};
    MemoryStream out;
    EncodeContext context = Encoder(out, kRaw);
    context.rawData = raw;
    context.rawSize = 2;
    EXPECT_EQ(pvWriteImageFrame(&context), 1);
    EXPECT_EQ(pvWriteImageFrame(&context), 1);
    EXPECT_EQ(out.data(), (Bytes{1, 2, 1, 2}));
}

}  // namespace
