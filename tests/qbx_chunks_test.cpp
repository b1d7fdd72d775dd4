// The chunk walk over a container's metadata block, and the fitting of the
// metadata to the embedded image.
#include "qbx/qbx_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

// Feeds hand-built metadata blocks to the chunk walk and compares the resulting QbxInfo with what
// each block should yield, then checks separately how margins and rectangles are fitted to an
// image size. WalkCases pairs every block with a Gathered value, and one parameterised test runs
// them all through ReadQbxChunks and hands the info to ReleaseQbxChunks at the end. Many damaged
// blocks carry a valid KEY chunk at the end, which tells a walk that skipped the damage from one
// that stopped at it. The Clamp cases need no block, as they fill the info by hand.
struct Margins {
    int32_t left, top, right, bottom;
    bool operator==(const Margins &o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The defaults equal a zeroed QbxInfo, so a case sets just the fields its block should change.
struct Gathered {
    Margins nine{0, 0, 0, 0};
    Bytes key{0, 0, 0, 0};
    std::vector<Rect16> rects;
    Bytes extra;
    uint16_t frameDelay = 0;
};

struct WalkCase {
    // Also serves as the test's name in gtest, so it must be unique and made of letters, digits
    // and underscores.
    std::string name;
    Bytes block;
    Gathered expected;
};

// gtest finds this by argument type and prints the name in failure messages instead of a dump of
// the value.
void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

// A KEY chunk placed behind a case shows whether the walk reached it.
const Bytes kMarker = KeyChunk(9, 8, 7, 6);
const Bytes kMarkerKey = {9, 8, 7, 6};

// A chunk's length includes its 8-byte header, so two bytes of data make 10 and the four below
// make 12.
const Bytes kOpaque10 = QbxChunk("ABCD", {1, 2});
const Bytes kOpaque12 = QbxChunk("WXYZ", {3, 4, 5, 6});

std::vector<WalkCase> WalkCases() {
    std::vector<WalkCase> cases;
    auto add = [&cases](std::string name, Bytes block, Gathered expected) {
        cases.push_back({std::move(name), std::move(block), std::move(expected)});
    };
    Gathered none;
    Gathered marker;
    marker.key = kMarkerKey;

    add("EmptyBlock", {}, none);
    {
        Gathered g;
        g.nine = {1, 2, 3, 4};
        g.key = {0xAA, 0, 0xBB, 1};
        g.rects = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        g.frameDelay = 250;
        add("EveryKindInAnyOrder",
            Cat({AcChunk(250), UvChunk({{1, 2, 3, 4}, {5, 6, 7, 8}}), KeyChunk(0xAA, 0, 0xBB, 1),
                 NineChunk(1, 2, 3, 4)}),
            g);
    }
    {
        Gathered g;
        g.extra = Cat({kOpaque10, kOpaque12});
        add("OpaqueChunksAreKeptWholeInFileOrder", Cat({kOpaque10, kOpaque12}), g);
    }
    // Lengths below the chunk header end the walk, keeping what came before.
    add("LengthSevenEndsTheWalk", Cat({QbxChunkClaiming("NINE", 7, Bytes(8, 1)), kMarker}), none);
    // A walk that accepted length 0 would never move on from this chunk.
    add("LengthZeroEndsTheWalk", Cat({QbxChunkClaiming("ZZZZ", 0, {}), kMarker}), none);
    {
        Gathered g;
        g.extra = kOpaque10;
        add("WhatCameBeforeAShortLengthRemains", Cat({kOpaque10, QbxChunkClaiming("ZZZZ", 3, {}), kMarker}), g);
    }
    // Wrong lengths for a kind skip the chunk and the walk goes on behind it.
    add("NineOfLengthTwentyIsSkipped", Cat({QbxChunk("NINE", Bytes(12, 1)), kMarker}), marker);
    // A KEY chunk holds four bytes, 12 with its header; this one holds five.
    add("KeyOfLengthThirteenIsSkipped", Cat({QbxChunk("KEY\0", {1, 2, 3, 4, 5}), kMarker}), marker);
    // The length agrees with a count of 0, so the empty list itself is the reason to skip.
    add("UvWithNoRectanglesIsSkipped", Cat({QbxChunk("UV\0\0", Cat({Le16(0), Le16(0)})), kMarker}), marker);
    // Two rectangles need 8 + 4 + 2 * 8 = 28 bytes, while this chunk is 20 long, enough for one.
    add("UvWhoseLengthDisagreesWithItsCountIsSkipped",
        Cat({QbxChunk("UV\0\0", Cat({Le16(2), Le16(0), Bytes(8, 1)})), kMarker}), marker);
    // Chunks that run past the end of the block are skipped and end the walk.
    add("NineRunningPastTheBlockIsSkipped", QbxChunkClaiming("NINE", 16, Bytes(4, 1)), none);
    // Length 20 and count 1 agree with each other, so only the comparison with the end of the
    // block can reject this chunk.
    add("UvRunningPastTheBlockIsSkipped", QbxChunkClaiming("UV\0\0", 20, Cat({Le16(1), Le16(0)})), none);
    // A block that ends inside a chunk's count or delay: the value is never read.
    add("UvCountPastTheBlockIsSkipped", QbxChunkClaiming("UV\0\0", 20, {1}), none);
    // The count would start exactly at the end of the block.
    add("UvEndingWithItsHeaderIsSkipped", QbxChunkClaiming("UV\0\0", 20, {}), none);
    add("OpaqueChunkRunningPastTheBlockIsSkipped", Cat({kOpaque10, QbxChunkClaiming("ABCD", 40, Bytes(4, 1))}), [] {
        Gathered g;
        g.extra = kOpaque10;
        return g;
    }());
    // Seven bytes remain behind the marker, one short of a chunk header, so the length field is
    // incomplete and must not be read.
    add("TruncatedChunkHeaderIsIgnored", Cat({kMarker, Bytes{'N', 'I', 'N', 'E', 16, 0, 0}}), marker);
    // A length near 2^32 must not wrap the position back to the block's start.
    {
        Gathered g;
        g.extra = kOpaque10;
        // The chunk starts at 10 and claims 2^32 - 10, so a 32-bit sum gives 0. A walk trusting
        // that sum would go round the first chunk forever, adding it to the extra data each time.
        add("LengthThatWouldWrapToTheStartEndsTheWalk",
            Cat({kOpaque10, QbxChunkClaiming("ZZZZ", 0xFFFFFFFFu - 9, {}), kMarker}), g);
    }
    // At position 0 this length does not wrap the sum; it is simply far larger than the block.
    add("LargestLengthEndsTheWalk", Cat({QbxChunkClaiming("ZZZZ", 0xFFFFFFFFu, {}), kMarker}), none);
    // Later chunks of the same kind replace earlier ones; opaque ones pile up.
    {
        Gathered g;
        g.nine = {5, 6, 7, 8};
        g.key = {4, 3, 2, 1};
        g.rects = {{9, 9, 9, 9}};
        g.frameDelay = 300;
        // The second rectangle list is shorter than the first, so the count has to drop from 2 to
        // 1 as well.
        add("DuplicatesReplaceEarlierValues",
            Cat({NineChunk(1, 2, 3, 4), KeyChunk(1, 2, 3, 4), UvChunk({{1, 1, 1, 1}, {2, 2, 2, 2}}), AcChunk(200),
                 NineChunk(5, 6, 7, 8), KeyChunk(4, 3, 2, 1), UvChunk({{9, 9, 9, 9}}), AcChunk(300)}),
            g);
    }
    {
        Gathered g;
        g.extra = Cat({kOpaque10, kOpaque10});
        add("DuplicateOpaqueChunksAreBothKept", Cat({kOpaque10, kOpaque10}), g);
    }
    // Frame delays below 100 are raised to 100; 0 leaves the delay as it was.
    auto delay = [](uint16_t value) {
        Gathered g;
        g.frameDelay = value;
        return g;
    };
    add("AcFiftyGivesOneHundred", AcChunk(50), delay(100));
    add("AcOneGivesOneHundred", AcChunk(1), delay(100));
    add("AcOneHundredStays", AcChunk(100), delay(100));
    add("AcOneHundredAndOneStays", AcChunk(101), delay(101));
    add("AcZeroLeavesTheDelay", Cat({AcChunk(400), AcChunk(0)}), delay(400));
    // The six bytes behind the delay do not disqualify the chunk: the delay is taken, and the
    // extra data stays empty.
    add("AcIsNeverKeptAsOpaque", QbxChunk("AC\0\0", Cat({Le16(150), Bytes(6, 1)})), delay(150));
    add("AcWhoseDelayLiesPastTheBlockIsIgnored", QbxChunkClaiming("AC\0\0", 8, {}), none);
    // Only the low byte, 0x50, is inside the block. Used on its own it would be 80 and come out
    // raised to 100, so the expected 0 shows it was dropped.
    add("AcWithHalfItsDelayInTheBlockIsIgnored", QbxChunkClaiming("AC\0\0", 8, {0x50}), none);
    return cases;
}

class ChunkWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ChunkWalk, GathersWhatTheBlockDescribes) {
    const WalkCase &c = GetParam();
    // The block in an allocation of exactly its size, so that the sanitizer
    // build catches any read past its end.
    std::unique_ptr<uint8_t[]> block(new uint8_t[c.block.size()]);
    // For the empty block this copies nothing, and the zero-length allocation still gives a
    // pointer that is not null.
    std::copy(c.block.begin(), c.block.end(), block.get());
    // Must start zeroed, because fields without a chunk are compared with zeros afterwards.
    QbxInfo info{};
    // Damaged chunks do not make the call fail; every case here expects true, with whatever could
    // be gathered.
    ASSERT_TRUE(Pavo::Image::ReadQbxChunks(block.get(), static_cast<uint32_t>(c.block.size()), info));
    const Gathered &e = c.expected;
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((Margins{info.nineLeft, info.nineTop, info.nineRight, info.nineBottom}), e.nine);
    EXPECT_EQ(Bytes(info.key, info.key + 4), e.key);
    // Fatal, so that the loop below never indexes past the rectangles that were read.
    ASSERT_EQ(info.uvCount, e.rects.size());
    for (size_t i = 0; i < e.rects.size(); ++i) {
        const QbxRect &r = info.uvRects[i];
        EXPECT_EQ((Margins{r.left, r.top, r.right, r.bottom}),
                  (Margins{e.rects[i].left, e.rects[i].top, e.rects[i].right, e.rects[i].bottom}))
            << "rectangle " << i;
    }
    ASSERT_EQ(info.extraLength, static_cast<int32_t>(e.extra.size()));
    // With no extra data the pointer is left alone, as nothing says it points anywhere.
    if (!e.extra.empty()) {
        EXPECT_EQ(Bytes(info.extraData, info.extraData + info.extraLength), e.extra);
    }
    EXPECT_EQ(info.frameDelay, e.frameDelay);
    // Comes last because the checks above still read the rectangles and extra data held by the
    // info.
    Pavo::Image::ReleaseQbxChunks(info);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ChunkWalk, testing::ValuesIn(WalkCases()),
                         [](const testing::TestParamInfo<WalkCase> &info) { return info.param.name; });

TEST(ChunkWalk, TwoOpaqueChunksOfTenAndTwelveBytesGiveTwentyTwo) {
    const Bytes block = Cat({kOpaque10, kOpaque12});
    QbxInfo info{};
    ASSERT_TRUE(Pavo::Image::ReadQbxChunks(block.data(), static_cast<uint32_t>(block.size()), info));
    EXPECT_EQ(info.extraLength, 22);
    // The bytes match the block from its start, so the chunk headers are kept along with the data.
    EXPECT_EQ(std::memcmp(info.extraData, block.data(), 22), 0);
    Pavo::Image::ReleaseQbxChunks(info);
}

TEST(ChunkWalk, TheLargestReadableRectangleListIsRead) {
    // 12 + 2046 * 8 = 16380. One more rectangle would make 16388, above the 16383 bytes that the
    // container decoder accepts for a block.
    std::vector<Rect16> rects(2046, Rect16{1, 2, 3, 4});
    const Bytes block = UvChunk(rects);
    ASSERT_EQ(block.size(), 16380u);
    QbxInfo info{};
    ASSERT_TRUE(Pavo::Image::ReadQbxChunks(block.data(), static_cast<uint32_t>(block.size()), info));
    EXPECT_EQ(info.uvCount, 2046);
    EXPECT_EQ(info.uvRects[2045].bottom, 4);
    Pavo::Image::ReleaseQbxChunks(info);
}

struct ClampCase {
    std::string name;
    int32_t width, height;
    // Cases about rectangles leave the margins as {}, all zero, and cases about margins do the
    // same with the rectangle.
    Margins nineIn, nineOut;
    Margins rectIn, rectOut;
};

void PrintTo(const ClampCase &c, std::ostream *os) { *os << c.name; }

class Clamp : public testing::TestWithParam<ClampCase> {};

TEST_P(Clamp, FitsMarginsAndRectanglesToTheImage) {
    const ClampCase &c = GetParam();
    QbxRect rect{c.rectIn.left, c.rectIn.top, c.rectIn.right, c.rectIn.bottom};
    QbxInfo info{};
    info.nineLeft = c.nineIn.left;
    info.nineTop = c.nineIn.top;
    info.nineRight = c.nineIn.right;
    info.nineBottom = c.nineIn.bottom;
    info.uvCount = 1;
    // The info merely borrows this local rectangle, so it must not go to ReleaseQbxChunks. The
    // clamp edits it in place, which is why the result is read from rect.
    info.uvRects = &rect;
    Pavo::Image::ClampQbxInfo(info, c.width, c.height);
    EXPECT_EQ((Margins{info.nineLeft, info.nineTop, info.nineRight, info.nineBottom}), c.nineOut);
    EXPECT_EQ((Margins{rect.left, rect.top, rect.right, rect.bottom}), c.rectOut);
}

// In a 10 x 10 image, left 6 leaves 4 for the right margin, so 8 becomes 4, and top 7 cuts bottom
// 5 to 3; a margin above the size becomes 0 before that. For rectangles, a left or top outside the
// image becomes 0, while a right or bottom outside becomes the image's edge, so four times -1 in
// 100 x 50 gives the whole image. Code using the result cannot rely on left being at most right.
INSTANTIATE_TEST_SUITE_P(
    Cases, Clamp,
    testing::Values(
        ClampCase{"InsideStaysPut", 100, 50, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        ClampCase{"MarginsWiderThanTheImageShrinkTheRight", 10, 10, {6, 7, 8, 5}, {6, 7, 4, 3}, {}, {}},
        ClampCase{"MarginOutsideTheImageBecomesZero", 10, 10, {12, 0, 0, 11}, {0, 0, 0, 0}, {}, {}},
        ClampCase{"NegativeMarginsBecomeZero", 10, 10, {-1, -2, -3, -4}, {0, 0, 0, 0}, {}, {}},
        ClampCase{"MarginsEqualToTheSizeStay", 10, 20, {10, 20, 0, 0}, {10, 20, 0, 0}, {}, {}},
        ClampCase{"RectangleRunningOffTheImageEndsAtItsEdge", 100, 50, {}, {}, {5, 5, 300, 300}, {5, 5, 100, 50}},
        ClampCase{"RectangleStartingOffTheImageStartsAtZero", 100, 50, {}, {}, {101, 51, 7, 8}, {0, 0, 7, 8}},
        ClampCase{"NegativeRectangleEdges", 100, 50, {}, {}, {-1, -1, -1, -1}, {0, 0, 100, 50}},
        ClampCase{"ReversedRectangleIsNotReordered", 100, 50, {}, {}, {9, 9, 2, 2}, {9, 9, 2, 2}}),
    [](const testing::TestParamInfo<ClampCase> &info) { return info.param.name; });

}  // namespace
