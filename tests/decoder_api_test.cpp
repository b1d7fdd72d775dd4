// The decoder front end: format probe, state machine and record clearing.
#include <gtest/gtest.h>

#include <cstring>

#include "support/memory_stream.h"

namespace {

using pvtest::Call;
using pvtest::MemoryStream;

std::vector<uint8_t> Bytes(const char *text, size_t size) {
    return std::vector<uint8_t>(text, text + size);
}

TEST(DecoderApi, NullRecordsAreRefused) {
    EXPECT_EQ(pvCreateDecoder(nullptr), 0);
    EXPECT_EQ(pvReadImageInfo(nullptr), 0);
    EXPECT_EQ(pvReadImageFrame(nullptr, 0), 0);
    pvDestroyDecoder(nullptr);
}

TEST(DecoderApi, CreateClearsEveryField) {
    DecodeContext context;
    std::memset(&context, 0xAB, sizeof context);
    ASSERT_EQ(pvCreateDecoder(&context), 1);
    DecodeContext zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

TEST(DecoderApi, NullStreamLeavesStateFresh) {
    DecodeContext context;
    pvCreateDecoder(&context);
    EXPECT_EQ(pvReadImageInfo(&context), 0);
    EXPECT_EQ(context.state, 0);
}

TEST(DecoderApi, UnrecognisedStreamFailsWithoutDecoder) {
    MemoryStream source(Bytes("NOTANIMAGEFILE", 14));
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = source.stream();
    EXPECT_EQ(pvReadImageInfo(&context), 0);
    EXPECT_EQ(context.state, 2);
    EXPECT_EQ(context.decoder, nullptr);
    // One probe read of 8 and the step back, nothing else.
    ASSERT_EQ(source.calls().size(), 2u) << source.describeCalls();
    EXPECT_EQ(source.calls()[0], (pvtest::CallRecord{Call::Read, 8, 0, 8, 0, 8}));
    EXPECT_EQ(source.calls()[1], (pvtest::CallRecord{Call::Seek, -8, 1, 0, 8, 0}));
    pvDestroyDecoder(&context);
}

TEST(DecoderApi, ShortStreamFailsAndStepsBackFromWhereItStarted) {
    // Seven bytes that begin with a known signature are still too few.
    MemoryStream source(Bytes("xxBMabcdefg", 11));
    source.setPosition(4);
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = source.stream();
    EXPECT_EQ(pvReadImageInfo(&context), 0);
    EXPECT_EQ(context.state, 2);
    EXPECT_EQ(source.position(), 4u);
    ASSERT_EQ(source.calls().size(), 2u);
    EXPECT_EQ(source.calls()[1], (pvtest::CallRecord{Call::Seek, -7, 1, 0, 11, 4}));
    pvDestroyDecoder(&context);
}

TEST(DecoderApi, SecondInfoCallReadsNothing) {
    MemoryStream source(Bytes("NOTANIMAGEFILE", 14));
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = source.stream();
    pvReadImageInfo(&context);
    source.clearCalls();
    EXPECT_EQ(pvReadImageInfo(&context), 0);
    EXPECT_TRUE(source.calls().empty());
    EXPECT_EQ(context.state, 2);
    pvDestroyDecoder(&context);
}

TEST(DecoderApi, FrameRequestOutsideStateOneChangesNothing) {
    DecodeContext context;
    pvCreateDecoder(&context);
    uint8_t pixel[4];
    context.pixels = pixel;
    EXPECT_EQ(pvReadImageFrame(&context, 0), 0);
    EXPECT_EQ(context.state, 0);
    context.state = 2;
    EXPECT_EQ(pvReadImageFrame(&context, 0), 0);
    EXPECT_EQ(context.state, 2);
}

TEST(DecoderApi, DestroyClearsTheRecordAndMarksItFailed) {
    DecodeContext context;
    pvCreateDecoder(&context);
    pvDestroyDecoder(&context);
    EXPECT_EQ(context.state, 2);
    context.state = 0;
    DecodeContext zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

}  // namespace
