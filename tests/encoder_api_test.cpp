// The encoder front end: record clearing, the raw copy, the dispatch on kind,
// and the container wrapping around whatever the writer does.
#include <gtest/gtest.h>

#include <cstring>

#include "support/encode_session.h"
#include "support/memory_stream.h"
#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

// A kind no writer has: the front end writes no image for it.
constexpr int32_t kUnknownKind = 7;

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
    EncodeSession session(out, kKindRaw);
    session.raw(raw, 4).container(&info);
    session.context().stream = nullptr;
    EXPECT_EQ(session.write(), 0);
    EXPECT_TRUE(out.calls().empty());
}

TEST(EncoderApi, RawCopyIsOneWriteWhateverTheHostReports) {
    const uint8_t raw[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (uint32_t budget : {UINT32_MAX, 4u}) {
        MemoryStream out;
        out.limitWrites(budget);
        EncodeSession session(out, kKindRaw);
        EXPECT_EQ(session.raw(raw, 10).write(), 1);
        ASSERT_EQ(out.calls().size(), 1u);
        EXPECT_EQ(out.calls()[0].call, Call::Write);
        EXPECT_EQ(out.calls()[0].arg1, 10);
    }
}

TEST(EncoderApi, RawCopyOfNothingWritesZeroBytes) {
    EncodeSession session(kKindRaw);
    EXPECT_EQ(session.write(), 1);
    EXPECT_TRUE(session.bytes().empty());
}

TEST(EncoderApi, RawCopyRefusesImpossibleSizes) {
    const uint8_t raw[1] = {0};
    struct {
        const uint8_t *data;
        int32_t size;
    } cases[] = {{raw, -1}, {nullptr, 5}};
    for (const auto &c : cases) {
        EncodeSession session(kKindRaw);
        EXPECT_EQ(session.raw(c.data, c.size).write(), 0);
        EXPECT_TRUE(session.sink().calls().empty());
    }
}

TEST(EncoderApi, UnknownKindWritesNothingAndSucceeds) {
    EncodeSession session(kUnknownKind);
    EXPECT_EQ(session.write(), 1);
    EXPECT_TRUE(session.sink().calls().empty());
}

TEST(EncoderApi, RefusedImageWritesNothing) {
    EncodeSession session(kKindJpeg);
    EXPECT_EQ(session.write(), 0);  // width 0
    EXPECT_TRUE(session.sink().calls().empty());
}

// With a container, the writer sees its image start as position 0 and writes
// through an OffsetStream; the host's pointer is back in the record afterwards.
TEST(EncoderApi, WrappedRawCopyGoesThroughTheOffsetStream) {
    QbxInfo info{};
    info.nineLeft = 1;
    const uint8_t raw[3] = {7, 8, 9};
    MemoryStream out;
    EncodeSession session(out, kKindRaw);
    session.raw(raw, 3).container(&info);
    ImageStream *host = session.context().stream;
    EXPECT_EQ(session.write(), 1);
    EXPECT_EQ(session.context().stream, host);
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
    for (int32_t kind : {kKindJpeg, kKindBmp}) {
        QbxInfo info{};
        EncodeSession session(kind);
        session.container(&info);
        ImageStream *host = session.context().stream;
        EXPECT_EQ(session.write(), 0) << "kind " << kind;
        EXPECT_EQ(session.context().stream, host);
        EXPECT_EQ(session.bytes(), QbxHeader(20));
    }
}

TEST(EncoderApi, UnknownKindInAContainerWritesOnlyTheHeader) {
    QbxInfo info{};
    EncodeSession session(kUnknownKind);
    EXPECT_EQ(session.container(&info).write(), 1);
    EXPECT_EQ(session.bytes(), QbxHeader(20));
}

TEST(EncoderApi, RefusedContainerLeavesTheStreamUntouched) {
    std::vector<QbxRect> rects(2047);
    QbxInfo info{};
    info.uvCount = 2047;
    info.uvRects = rects.data();
    const uint8_t raw[3] = {7, 8, 9};
    MemoryStream out;
    EncodeSession session(out, kKindRaw);
    session.raw(raw, 3).container(&info);
    ImageStream *host = session.context().stream;
    EXPECT_EQ(session.write(), 0);
    EXPECT_EQ(session.context().stream, host);
    EXPECT_TRUE(out.calls().empty()) << out.describeCalls();
}

TEST(EncoderApi, RecordCanBeUsedForSeveralFiles) {
    const uint8_t raw[2] = {1, 2};
    EncodeSession session(kKindRaw);
    session.raw(raw, 2);
    EXPECT_EQ(session.write(), 1);
    EXPECT_EQ(session.write(), 1);
    EXPECT_EQ(session.bytes(), (Bytes{1, 2, 1, 2}));
}

}  // namespace
