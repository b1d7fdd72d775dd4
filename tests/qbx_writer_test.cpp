// The container header writer, driven through the encoder front end with a
// raw copy of no bytes, so the stream holds the container alone.
#include "qbx/qbx_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/encode_session.h"
#include "support/memory_stream.h"
#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

// Writes the container for `info` into `out`, with no image behind it, and
// returns the front end's result.
int32_t WriteContainer(const QbxInfo &info, MemoryStream &out) {
    EncodeSession session(out, PV_KIND_RAW);
    return session.container(&info).write();
}

TEST(QbxWriter, EmptyInfoGivesTheBareHeaderAndPatchesItAtPositionZero) {
    QbxInfo info{};
    info.userValue1 = 0x0102;
    info.userValue2 = 0xA0B0;
    MemoryStream out;
    ASSERT_EQ(WriteContainer(info, out), 1);
    EXPECT_EQ(out.data(), QbxHeader(20, 0x0102, 0xA0B0));
    // The header goes out with dataOffset 0, is rewritten in place once the
    // image's position is known, and the stream is left at that position; the
    // raw copy's empty write follows through the wrapper, which checks the
    // position first.
    const std::vector<CallRecord> expected = {
        {Call::Tell, 0, 0, 0, 0, 0},    {Call::Write, 20, 0, 20, 0, 20}, {Call::Tell, 0, 0, 20, 20, 20},
        {Call::Seek, 0, 0, 0, 20, 0},   {Call::Write, 20, 0, 20, 0, 20}, {Call::Seek, 20, 0, 0, 20, 20},
        {Call::Tell, 0, 0, 20, 20, 20}, {Call::Tell, 0, 0, 20, 20, 20},  {Call::Write, 0, 0, 0, 20, 20},
    };
    EXPECT_EQ(out.calls(), expected) << out.describeCalls();
}

TEST(QbxWriter, WritesEachChunkWithItsOwnCalls) {
    QbxRect rects[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const Bytes extra = QbxChunk("ABCD", {0xC1, 0xC2});
    QbxInfo info{};
    info.nineLeft = 4;
    info.nineBottom = 9;
    info.key[2] = 0x33;
    info.uvCount = 3;
    info.uvRects = rects;
    info.extraData = const_cast<uint8_t *>(extra.data());
    info.extraLength = static_cast<int32_t>(extra.size());
    MemoryStream out;
    ASSERT_EQ(WriteContainer(info, out), 1);

    const Bytes block = Cat({NineChunk(4, 0, 0, 9), KeyChunk(0, 0, 0x33, 0),
                             UvChunk({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}), extra});
    EXPECT_EQ(out.data(), Cat({QbxHeader(20 + 16 + 12 + 36 + 10), block}));
    std::vector<int64_t> writes;
    for (const CallRecord &r : out.calls()) {
        if (r.call == Call::Write) writes.push_back(r.arg1);
    }
    EXPECT_EQ(writes, (std::vector<int64_t>{20, 16, 12, 12, 8, 8, 8, 10, 20, 0}));
}

struct ChunkCase {
    std::string name;
    QbxInfo info;
    Bytes block;
};

void PrintTo(const ChunkCase &c, std::ostream *os) { *os << c.name; }

ChunkCase Case(std::string name, void (*fill)(QbxInfo &), Bytes block) {
    ChunkCase c{std::move(name), QbxInfo{}, std::move(block)};
    fill(c.info);
    return c;
}

// Storage for the cases that point at rectangles or bytes.
QbxRect kOneRect[1] = {{1, 2, 3, 4}};
uint8_t kExtraBytes[10] = {'A', 'B', 'C', 'D', 10, 0, 0, 0, 1, 2};

class WrittenChunks : public testing::TestWithParam<ChunkCase> {};

TEST_P(WrittenChunks, AreWrittenOnlyUnderTheirCondition) {
    const ChunkCase &c = GetParam();
    MemoryStream out;
    ASSERT_EQ(WriteContainer(c.info, out), 1);
    EXPECT_EQ(out.data(), Cat({QbxHeader(static_cast<uint32_t>(20 + c.block.size())), c.block}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenChunks,
    testing::Values(Case(
                        "OnlyBottomMargin", [](QbxInfo &i) { i.nineBottom = 3; }, NineChunk(0, 0, 0, 3)),
                    Case(
                        "KeyWithOneNonZeroByte", [](QbxInfo &i) { i.key[3] = 1; }, KeyChunk(0, 0, 0, 1)),
                    Case(
                        "MarginsAreStoredAsTheirLow16Bits",
                        [](QbxInfo &i) {
                            i.nineLeft = 65536 + 5;
                            i.nineTop = -1;
                        },
                        NineChunk(5, 65535, 0, 0)),
                    Case(
                        "RectangleEdgesAreStoredAsTheirLow16Bits",
                        [](QbxInfo &i) {
                            static QbxRect wide[1] = {{-1, 65536 + 2, 70000, 0}};
                            i.uvCount = 1;
                            i.uvRects = wide;
                        },
                        UvChunk({{65535, 2, 70000 - 65536, 0}})),
                    Case("RectangleCountWithoutRectanglesWritesNoList", [](QbxInfo &i) { i.uvCount = 2; }, {}),
                    Case("RectanglesWithoutCountWriteNoList", [](QbxInfo &i) { i.uvRects = kOneRect; }, {}),
                    Case("ExtraBytesWithLengthZeroAreNotWritten", [](QbxInfo &i) { i.extraData = kExtraBytes; }, {}),
                    Case("NegativeExtraLengthWritesNothing",
                         [](QbxInfo &i) {
                             i.extraData = kExtraBytes;
                             i.extraLength = -4;
                         },
                         {}),
                    Case(
                        "ExtraBytesAreWrittenAsTheyAre",
                        [](QbxInfo &i) {
                            i.extraData = kExtraBytes;
                            i.extraLength = 10;
                        },
                        Bytes(kExtraBytes, kExtraBytes + 10)),
                    Case("FrameDelayIsNeverWritten", [](QbxInfo &i) { i.frameDelay = 500; }, {})),
    [](const testing::TestParamInfo<ChunkCase> &info) { return info.param.name; });

// The reader refuses blocks over 16383 bytes, so the writer refuses to make
// them, before it touches the stream at all.
struct SizeCase {
    std::string name;
    uint16_t rects;
    int32_t extra;
    bool written;
};

void PrintTo(const SizeCase &c, std::ostream *os) { *os << c.name; }

class BlockSize : public testing::TestWithParam<SizeCase> {};

TEST_P(BlockSize, AboveTheReadersLimitIsRefusedUntouched) {
    const SizeCase &c = GetParam();
    std::vector<QbxRect> rects(c.rects, QbxRect{1, 1, 2, 2});
    // Lengths beyond the buffer belong to refused cases, which never read it.
    static uint8_t extra[16384] = {};
    QbxInfo info{};
    info.uvCount = c.rects;
    info.uvRects = rects.empty() ? nullptr : rects.data();
    info.extraData = c.extra > 0 ? extra : nullptr;
    info.extraLength = c.extra;
    MemoryStream out;
    EXPECT_EQ(WriteContainer(info, out), c.written ? 1 : 0);
    if (c.written) {
        EXPECT_FALSE(out.data().empty());
    } else {
        EXPECT_TRUE(out.calls().empty()) << out.describeCalls();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockSize,
                         testing::Values(SizeCase{"Extra16383", 0, 16383, true},
                                         SizeCase{"Extra16384", 0, 16384, false}, SizeCase{"Rects2046", 2046, 0, true},
                                         SizeCase{"Rects2047", 2047, 0, false},
                                         SizeCase{"RectsAndExtraMaking16383", 2046, 3, true},
                                         SizeCase{"RectsAndExtraMaking16384", 2046, 4, false},
                                         SizeCase{"LargestCountAndLength", 65535, INT32_MAX, false}),
                         [](const testing::TestParamInfo<SizeCase> &info) { return info.param.name; });

// A container that begins behind other bytes is patched where it began, and
// its dataOffset counts from there.
TEST(QbxWriter, ContainerBehindOtherBytesIsPatchedWhereItBegan) {
    QbxInfo info{};
    info.nineTop = 2;
    MemoryStream out(Bytes{'p', 'r', 'e'});
    out.setPosition(3);
    ASSERT_EQ(WriteContainer(info, out), 1);
    EXPECT_EQ(out.data(), Cat({{'p', 'r', 'e'}, QbxHeader(36), NineChunk(0, 2, 0, 0)}));
    EXPECT_EQ(out.position(), 39u);
    EXPECT_EQ(out.calls()[4], (CallRecord{Call::Seek, 3, 0, 0, 39, 3})) << out.describeCalls();
}

// Every chunk write must be stored whole: the first short one ends the
// container, the header is not patched, and the request fails.
TEST(QbxWriter, ShortWriteEndsTheContainerAndFails) {
    QbxRect rects[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    QbxInfo info{};
    info.nineLeft = 1;
    info.uvCount = 2;
    info.uvRects = rects;
    // 20 header, 16 NINE, 12 UV head, 8 + 8 rectangles, then the 20-byte patch.
    struct {
        uint32_t budget;
        std::vector<int64_t> stored;  // what each write stored, in order
    } cases[] = {
        {0, {0}}, {30, {20, 10}}, {56, {20, 16, 12, 8, 0}}, {64, {20, 16, 12, 8, 8, 0}}, {83, {20, 16, 12, 8, 8, 19}},
    };
    for (const auto &c : cases) {
        MemoryStream out;
        out.limitWrites(c.budget);
        EXPECT_EQ(WriteContainer(info, out), 0) << "budget " << c.budget;
        std::vector<int64_t> stored;
        for (const CallRecord &r : out.calls()) {
            if (r.call == Call::Write) stored.push_back(r.result);
        }
        EXPECT_EQ(stored, c.stored) << out.describeCalls();
    }
}

TEST(QbxWriter, NoInfoWritesNothing) {
    MemoryStream out;
    EncodeContext context{};
    context.stream = out.stream();
    EXPECT_FALSE(Pavo::Image::WriteQbxHeader(context));
    EXPECT_TRUE(out.calls().empty());
}

}  // namespace
