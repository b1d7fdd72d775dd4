// The encoder front end: record clearing, the raw copy, the dispatch on kind,
// the container wrapping around whatever the writer does, and failure for
// every request whose bytes the host did not all store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/encode_session.h"
#include "support/memory_stream.h"
#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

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
    EncodeSession session(out, PV_KIND_RAW);
    session.raw(raw, 4).container(&info);
    session.context().stream = nullptr;
    EXPECT_EQ(session.write(), 0);
    EXPECT_TRUE(out.calls().empty());
}

// One write of the whole block; the copy succeeds only when the host stored
// all of it.
TEST(EncoderApi, RawCopyIsOneWriteThatMustStoreEveryByte) {
    const uint8_t raw[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct {
        uint32_t budget;
        int32_t result;
    } cases[] = {{UINT32_MAX, 1}, {10, 1}, {4, 0}, {0, 0}};
    for (const auto &c : cases) {
        MemoryStream out;
        out.limitWrites(c.budget);
        EncodeSession session(out, PV_KIND_RAW);
        EXPECT_EQ(session.raw(raw, 10).write(), c.result) << "budget " << c.budget;
        const std::vector<CallRecord> expected = {
            {Call::Write, 10, 0, std::min<int64_t>(c.budget, 10), 0, std::min<uint32_t>(c.budget, 10)}};
        EXPECT_EQ(out.calls(), expected) << out.describeCalls();
    }
}

TEST(EncoderApi, RawCopyOfNothingWritesZeroBytes) {
    EncodeSession session(PV_KIND_RAW);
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
        EncodeSession session(PV_KIND_RAW);
        EXPECT_EQ(session.raw(c.data, c.size).write(), 0);
        EXPECT_TRUE(session.sink().calls().empty());
    }
}

// A kind no writer has is refused before the container header, so nothing
// reaches the stream, with or without a container.
TEST(EncoderApi, UnknownKindIsRefusedBeforeAnyStreamCall) {
    QbxInfo info{};
    const uint8_t raw[3] = {7, 8, 9};
    for (int32_t kind : {7, -1, PV_KIND_BMP + 1, INT32_MIN, INT32_MAX}) {
        for (const QbxInfo *container : {static_cast<const QbxInfo *>(nullptr), static_cast<const QbxInfo *>(&info)}) {
            MemoryStream out;
            EncodeSession session(out, kind);
            ImageStream *host = session.context().stream;
            const std::vector<uint8_t> pixels(16, 0x80);
            session.image(pixels, 2, 2).raw(raw, 3).container(container);
            EXPECT_EQ(session.write(), 0) << "kind " << kind;
            EXPECT_EQ(session.context().stream, host);
            EXPECT_TRUE(out.calls().empty()) << "kind " << kind << "\n" << out.describeCalls();
        }
    }
}

// A full disk: the first write stores nothing and is the last call made, for
// every kind, bare and in a container (the container's first call asks where
// it begins).
TEST(EncoderApi, FullDiskFailsAtTheFirstWrite) {
    const std::vector<uint8_t> pixels(2 * 3 * 4, 0x5A);
    struct Case {
        int32_t kind;
        int64_t firstWrite;  // bytes the first write of a bare file offers
    };
    // JPEG: the whole small file leaves in its final block; PNG: the signature.
    const std::vector<uint8_t> jpeg = Encode(PV_KIND_JPEG, pixels, 2, 3).bytes;
    const Case cases[] = {
        {PV_KIND_RAW, 24}, {PV_KIND_JPEG, static_cast<int64_t>(jpeg.size())}, {PV_KIND_PNG, 8}, {PV_KIND_BMP, 14}};
    QbxInfo info{};
    for (const Case &c : cases) {
        for (bool wrapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << (wrapped ? " in a container" : " bare"));
            MemoryStream out;
            out.limitWrites(0);
            EncodeSession session(out, c.kind);
            session.image(pixels, 2, 3).raw(pixels).container(wrapped ? &info : nullptr);
            EXPECT_EQ(session.write(), 0);
            const std::vector<CallRecord> expected =
                wrapped ? std::vector<CallRecord>{TellRecord(0), {Call::Write, 20, 0, 0, 0, 0}}
                        : std::vector<CallRecord>{{Call::Write, c.firstWrite, 0, 0, 0, 0}};
            EXPECT_EQ(out.calls(), expected) << out.describeCalls();
            EXPECT_TRUE(out.data().empty());
        }
    }
}

TEST(EncoderApi, RefusedImageWritesNothing) {
    EncodeSession session(PV_KIND_JPEG);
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
    EncodeSession session(out, PV_KIND_RAW);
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

// The library cannot take back what reached the host's stream: an image that
// is refused, or whose writes the stream stops storing once the container
// header is in place, fails the request with the header left behind.
TEST(EncoderApi, FailedImageLeavesTheContainerHeaderBehind) {
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x5A);
    struct {
        const char *name;
        int32_t kind;
        int32_t width;
        uint32_t budget;
    } cases[] = {
        {"refused JPEG", PV_KIND_JPEG, 0, UINT32_MAX},
        {"refused BMP", PV_KIND_BMP, 0, UINT32_MAX},
        {"JPEG on a disk full after the header", PV_KIND_JPEG, 4, 40},
        {"BMP on a disk full after the header", PV_KIND_BMP, 4, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QbxInfo info{};
        MemoryStream out;
        out.limitWrites(c.budget);  // the header is written twice: 40 bytes
        EncodeSession session(out, c.kind);
        session.image(pixels.data(), c.width, 4, 16).container(&info);
        ImageStream *host = session.context().stream;
        EXPECT_EQ(session.write(), 0);
        EXPECT_EQ(session.context().stream, host);
        EXPECT_EQ(out.data(), QbxHeader(20));
    }
}

TEST(EncoderApi, RefusedContainerLeavesTheStreamUntouched) {
    std::vector<QbxRect> rects(2047);
    QbxInfo info{};
    info.uvCount = 2047;
    info.uvRects = rects.data();
    const uint8_t raw[3] = {7, 8, 9};
    MemoryStream out;
    EncodeSession session(out, PV_KIND_RAW);
    session.raw(raw, 3).container(&info);
    ImageStream *host = session.context().stream;
    EXPECT_EQ(session.write(), 0);
    EXPECT_EQ(session.context().stream, host);
    EXPECT_TRUE(out.calls().empty()) << out.describeCalls();
}

TEST(EncoderApi, RecordCanBeUsedForSeveralFiles) {
    const uint8_t raw[2] = {1, 2};
    EncodeSession session(PV_KIND_RAW);
    session.raw(raw, 2);
    EXPECT_EQ(session.write(), 1);
    EXPECT_EQ(session.write(), 1);
    EXPECT_EQ(session.bytes(), (Bytes{1, 2, 1, 2}));
}

}  // namespace
