// OffsetStream: the stream a container's embedded image is read and written
// through, showing position `base` of the wrapped stream as position 0.
#include "qbx/offset_stream.h"

#include <gtest/gtest.h>

#include <numeric>

#include "support/memory_stream.h"

namespace {

using Pavo::Image::OffsetStream;
using pvtest::Call;
using pvtest::CallRecord;
using pvtest::MemoryStream;

// Byte i holds the value i, so the first byte a test reads tells which host position the read
// started at. With at most 64 bytes no value repeats.
std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

TEST(OffsetStream, ReadBelowBaseSeeksToBaseFirst) {
    MemoryStream host(Counting(64));
    OffsetStream wrapper(*host.stream(), 20);
    ImageStream *s = wrapper.stream();
    uint8_t buffer[4] = {};
    EXPECT_EQ(s->read(s->user, buffer, 4), 4);
    EXPECT_EQ(buffer[0], 20);
    // A record holds the call, its two arguments, its result, and the host position before and
    // after it. The host starts at 0, below base 20, so the wrapper moves it to 20 before the four
    // bytes are read.
    const std::vector<CallRecord> expected = {
        {Call::Tell, 0, 0, 0, 0, 0},
        {Call::Seek, 20, 0, 0, 0, 20},
        {Call::Read, 4, 0, 4, 20, 24},
    };
    EXPECT_EQ(host.calls(), expected) << host.describeCalls();
}

TEST(OffsetStream, ReadAtOrAboveBaseOnlyAsksThePosition) {
    MemoryStream host(Counting(64));
    host.setPosition(30);
    OffsetStream wrapper(*host.stream(), 20);
    ImageStream *s = wrapper.stream();
    // The buffer is larger than what is left: from position 30 the host has 64 - 30 = 34 bytes,
    // and that short count comes back unchanged.
    uint8_t buffer[40] = {};
    // Reads are bounded below only: this one runs to the end of the host's bytes.
    EXPECT_EQ(s->read(s->user, buffer, 40), 34);
    EXPECT_EQ(buffer[0], 30);
    const std::vector<CallRecord> expected = {
        {Call::Tell, 0, 0, 30, 30, 30},
        {Call::Read, 40, 0, 34, 30, 64},
    };
    EXPECT_EQ(host.calls(), expected) << host.describeCalls();
}

TEST(OffsetStream, WriteBelowBaseSeeksToBaseFirst) {
    // The base equals the host's size, so the write appends. The eight 0xEE bytes must survive;
    // without the seek the three bytes would land at 2 to 4, inside them.
    MemoryStream host(std::vector<uint8_t>(8, 0xEE));
    host.setPosition(2);
    OffsetStream wrapper(*host.stream(), 8);
    ImageStream *s = wrapper.stream();
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(s->write(s->user, bytes, 3), 3);
    EXPECT_EQ(host.data(), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3}));
    const std::vector<CallRecord> expected = {
        {Call::Tell, 0, 0, 2, 2, 2},
        {Call::Seek, 8, 0, 0, 2, 8},
        {Call::Write, 3, 0, 3, 8, 11},
    };
    EXPECT_EQ(host.calls(), expected) << host.describeCalls();
}

TEST(OffsetStream, TellIsThePositionMinusTheBase) {
    MemoryStream host(Counting(64));
    host.setPosition(50);
    OffsetStream wrapper(*host.stream(), 20);
    ImageStream *s = wrapper.stream();
    EXPECT_EQ(s->tell(s->user), 30u);
    // This must stop the test on failure, because the next line indexes the first record. One call
    // also shows that tell does not move the host.
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].call, Call::Tell);
}

// A codec that rewinds to its position 0 lands on its own first byte, never on
// the bytes in front of it.
TEST(OffsetStream, AbsoluteSeekIsShiftedByTheBase) {
    MemoryStream host(Counting(64));
    host.setPosition(40);
    OffsetStream wrapper(*host.stream(), 20);
    ImageStream *s = wrapper.stream();
    EXPECT_EQ(s->seek(s->user, 0, 0), 0);
    EXPECT_EQ(host.position(), 20u);
    EXPECT_EQ(s->seek(s->user, 7, 0), 0);
    EXPECT_EQ(host.position(), 27u);
    // With origin 0 the base is added to the offset: 0 becomes 20 and 7 becomes 27. The tell after
    // each seek checks that the host is not below the base; here it never is, so no second seek
    // follows.
    const std::vector<CallRecord> expected = {
        {Call::Seek, 20, 0, 0, 40, 20},
        {Call::Tell, 0, 0, 20, 20, 20},
        {Call::Seek, 27, 0, 0, 20, 27},
        {Call::Tell, 0, 0, 27, 27, 27},
    };
    EXPECT_EQ(host.calls(), expected) << host.describeCalls();
}

TEST(OffsetStream, RelativeSeekPassesAndIsPulledBackToTheBase) {
    MemoryStream host(Counting(64));
    host.setPosition(25);
    OffsetStream wrapper(*host.stream(), 20);
    ImageStream *s = wrapper.stream();
    // Origin 1 is relative, so -10 goes to the host without the base added. That leaves it at 25 -
    // 10 = 15, below 20, and the wrapper then seeks to 20. The last tell in the records comes from
    // the test's own call.
    EXPECT_EQ(s->seek(s->user, -10, 1), 0);
    EXPECT_EQ(host.position(), 20u);
    EXPECT_EQ(s->tell(s->user), 0u);
    const std::vector<CallRecord> expected = {
        {Call::Seek, -10, 1, 0, 25, 15},
        {Call::Tell, 0, 0, 15, 15, 15},
        {Call::Seek, 20, 0, 0, 15, 20},
        {Call::Tell, 0, 0, 20, 20, 20},
    };
    EXPECT_EQ(host.calls(), expected) << host.describeCalls();
}

TEST(OffsetStream, SeekReturnsTheWrappedStreamsFirstResult) {
    MemoryStream host(Counting(64));
    host.refuseSeeks();
    OffsetStream wrapper(*host.stream(), 20);
    ImageStream *s = wrapper.stream();
    // The caller must learn that its own seek failed, so the result is taken from the first seek
    // and not from the corrective one.
    EXPECT_EQ(s->seek(s->user, 0, 0), -1);
    // The refused seek left the host below the base, so the guard tried too.
    EXPECT_EQ(host.count(Call::Seek), 2u) << host.describeCalls();
}

TEST(OffsetStream, AuxIsPassedThroughUnchanged) {
    MemoryStream host(Counting(4));
    OffsetStream wrapper(*host.stream(), 2);
    ImageStream *s = wrapper.stream();
    EXPECT_EQ(s->aux(s->user), 7);
    // The host stands at 0, below base 2, yet no tell or seek is recorded: aux does not go through
    // the position guard that read and write use.
    const std::vector<CallRecord> expected = {{Call::Aux, 0, 0, 7, 0, 0}};
    EXPECT_EQ(host.calls(), expected);
}

TEST(OffsetStream, CallbacksTheHostLeftNullDoNothing) {
    // Value initialisation sets the callbacks to null. The wrapper has to test them before
    // calling, and it answers 0 for read, write, seek and aux.
    ImageStream bare{};
    OffsetStream wrapper(bare, 2);
    ImageStream *s = wrapper.stream();
    uint8_t buffer[2] = {};
    EXPECT_EQ(s->read(s->user, buffer, 2), 0);
    EXPECT_EQ(s->write(s->user, buffer, 2), 0);
    EXPECT_EQ(s->seek(s->user, 0, 0), 0);
    EXPECT_EQ(s->aux(s->user), 0);
}

TEST(OffsetStream, WrappersOverWrappersAddTheirBases) {
    MemoryStream host(Counting(64));
    OffsetStream outer(*host.stream(), 10);
    OffsetStream inner(*outer.stream(), 5);
    ImageStream *s = inner.stream();
    // The seek passes through both wrappers: inner turns 0 into 5, outer turns 5 into 15. After
    // one byte the host is at 16, and tell subtracts both bases again, giving 1.
    s->seek(s->user, 0, 0);
    EXPECT_EQ(host.position(), 15u);
    uint8_t byte = 0;
    EXPECT_EQ(s->read(s->user, &byte, 1), 1);
    EXPECT_EQ(byte, 15);
    EXPECT_EQ(s->tell(s->user), 1u);
}

TEST(OffsetStream, DepthCountsTheWrappersInTheChain) {
    // A base of 0 still counts as a wrapper, so depth depends on the links in the chain and not on
    // any shift. A stream that is not a wrapper has depth 0.
    MemoryStream host;
    OffsetStream first(*host.stream(), 0);
    OffsetStream second(*first.stream(), 0);
    OffsetStream third(*second.stream(), 0);
    EXPECT_EQ(OffsetStream::Depth(*host.stream()), 0u);
    EXPECT_EQ(OffsetStream::Depth(*first.stream()), 1u);
    EXPECT_EQ(OffsetStream::Depth(*third.stream()), 3u);
}

}  // namespace
