// The container decoder through the exported decoder functions: header and
// block checks, the metadata it attaches, the inner decode over an
// OffsetStream, and the nesting bound.
#include "qbx/qbx_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "support/decode_session.h"
#include "support/memory_stream.h"
#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

// Not an image of any format: the inner decode fails on it.
const Bytes kNotAnImage = {'N', 'O', 'T', 'A', 'N', 'I', 'M', 'A', 'G', 'E'};

struct RefusedCase {
    std::string name;
    Bytes bytes;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class RefusedContainer : public testing::TestWithParam<RefusedCase> {};

// These fail before any metadata exists, so nothing hangs on the context.
TEST_P(RefusedContainer, FailsWithoutAttachingMetadata) {
    DecodeSession opened(GetParam().bytes);
    EXPECT_FALSE(opened.info());
    EXPECT_EQ(opened.context().state, 2);
    EXPECT_EQ(opened.context().qbxInfo, nullptr);
    EXPECT_NE(opened.context().decoder, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedContainer,
    testing::Values(RefusedCase{"HeaderShorterThanTwentyBytes", Cat({{'Q', 'B', 'X', 0}, Bytes(15, 0)})},
                    RefusedCase{"DataOffsetInsideTheHeader", Cat({QbxHeader(19), kNotAnImage})},
                    RefusedCase{"BlockOf16384Bytes", Cat({QbxHeader(20 + 16384), Bytes(16384, 0), kNotAnImage})},
                    RefusedCase{"BlockCutShort", Cat({QbxHeader(100), NineChunk(1, 2, 3, 4)})}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return info.param.name; });

TEST(QbxDecoder, BlockOf16383BytesIsAccepted) {
    // One opaque chunk fills the block exactly.
    const Bytes block = QbxChunk("FILL", Bytes(16383 - 8, 0x5A));
    DecodeSession opened(QbxContainer(block, kNotAnImage));
    EXPECT_FALSE(opened.info());
    ASSERT_NE(opened.context().qbxInfo, nullptr);
    EXPECT_EQ(opened.context().qbxInfo->extraLength, 16383);
}

// The container reads its header and block itself; the embedded image's probe
// then goes through the OffsetStream, which checks the position before it reads.
TEST(QbxDecoder, ReadsHeaderBlockAndThenTheImageThroughTheOffsetStream) {
    const Bytes block = KeyChunk(1, 2, 3, 4);
    DecodeSession opened(QbxContainer(block, kNotAnImage));
    EXPECT_FALSE(opened.info());
    const std::vector<CallRecord> expected = {
        {Call::Read, 8, 0, 8, 0, 8},    {Call::Seek, -8, 1, 0, 8, 0},    {Call::Read, 20, 0, 20, 0, 20},
        {Call::Tell, 0, 0, 20, 20, 20}, {Call::Read, 12, 0, 12, 20, 32}, {Call::Tell, 0, 0, 32, 32, 32},
        {Call::Read, 8, 0, 8, 32, 40},  {Call::Seek, -8, 1, 0, 40, 32},  {Call::Tell, 0, 0, 32, 32, 32},
    };
    EXPECT_EQ(opened.source().calls(), expected) << opened.source().describeCalls();
}

// With dataOffset 0 the image follows the header and keeps the caller's positions.
TEST(QbxDecoder, DataOffsetZeroReadsTheImageRightBehindTheHeader) {
    DecodeSession opened(Cat({QbxHeader(0, 7, 8), kNotAnImage}));
    EXPECT_FALSE(opened.info());
    const std::vector<CallRecord> &calls = opened.source().calls();
    ASSERT_EQ(calls.size(), 8u) << opened.source().describeCalls();
    EXPECT_EQ(calls[4], (CallRecord{Call::Tell, 0, 0, 20, 20, 20}));
    EXPECT_EQ(calls[5], (CallRecord{Call::Read, 8, 0, 8, 20, 28}));
    ASSERT_NE(opened.context().qbxInfo, nullptr);
    EXPECT_EQ(opened.context().qbxInfo->userValue1, 7);
    EXPECT_EQ(opened.context().qbxInfo->userValue2, 8);
}

TEST(QbxDecoder, UnrecognisedImageKeepsTheMetadataUntilDestroyed) {
    DecodeSession opened(
        QbxContainer(Cat({NineChunk(1, 2, 3, 4), QbxChunk("ABCD", {1, 2})}), kNotAnImage, 0x1234, 0xFEDC));
    EXPECT_FALSE(opened.info());
    DecodeContext &c = opened.context();
    EXPECT_EQ(c.state, 2);
    EXPECT_EQ(c.width, 0);
    EXPECT_EQ(c.height, 0);
    ASSERT_NE(c.qbxInfo, nullptr);
    EXPECT_EQ(c.qbxInfo->userValue1, 0x1234);
    EXPECT_EQ(c.qbxInfo->userValue2, 0xFEDC);
    EXPECT_EQ(c.qbxInfo->extraLength, 10);
    // Margins are fitted to the 0 x 0 that the failed inner decode reported.
    EXPECT_EQ(c.qbxInfo->nineLeft, 0);
    EXPECT_EQ(c.qbxInfo->nineBottom, 0);
}

TEST(QbxDecoder, RectanglesWithADelayDescribeAnAnimation) {
    DecodeSession opened(
        QbxContainer(Cat({UvChunk({{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}}), AcChunk(200)}), kNotAnImage));
    EXPECT_FALSE(opened.info());
    DecodeContext &c = opened.context();
    EXPECT_EQ(c.frameCount, 3);
    EXPECT_EQ(c.animLength, 600u);
    ASSERT_NE(c.keyFrameTimes, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(c.keyFrameTimes, c.keyFrameTimes + 3), (std::vector<uint32_t>{0, 200, 400}));
}

TEST(QbxDecoder, RectanglesOrDelayAloneDescribeNoAnimation) {
    for (const Bytes &block : {UvChunk({{0, 0, 1, 1}}), AcChunk(200)}) {
        DecodeSession opened(QbxContainer(block, kNotAnImage));
        EXPECT_FALSE(opened.info());
        EXPECT_EQ(opened.context().frameCount, 0);
        EXPECT_EQ(opened.context().animLength, 0u);
        EXPECT_EQ(opened.context().keyFrameTimes, nullptr);
    }
}

// Reading a level's header is the sign that the decoder got that far.
size_t HeaderReadsAt(const MemoryStream &source, uint32_t position) {
    size_t n = 0;
    for (const CallRecord &r : source.calls()) n += r.call == Call::Read && r.arg1 == 20 && r.before == position;
    return n;
}

TEST(QbxDecoder, NestingStopsAtTheDepthLimit) {
    const uint32_t limit = Pavo::Image::kMaxContainerDepth;
    DecodeSession opened(NestedContainers(limit + 1, kNotAnImage));
    EXPECT_FALSE(opened.info());
    for (uint32_t level = 0; level < limit; ++level) {
        EXPECT_EQ(HeaderReadsAt(opened.source(), 20 * level), 1u) << "level " << level;
    }
    // The container one level too deep is recognised but never read.
    EXPECT_EQ(HeaderReadsAt(opened.source(), 20 * limit), 0u) << opened.source().describeCalls();
}

TEST(QbxDecoder, ThousandsOfNestedHeadersFailCleanly) {
    DecodeSession opened(NestedContainers(20000, kNotAnImage));
    EXPECT_FALSE(opened.info());
    EXPECT_EQ(opened.context().state, 2);
    EXPECT_LT(opened.source().calls().size(), 200u);
}

}  // namespace
