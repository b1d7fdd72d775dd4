// 32-bit BMP files with bit fields: each channel is taken by its own mask,
// whatever the masks' order, widths or position in the word; the plain blue,
// green, red masks and files without room for masks keep the bytes as they lie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/decode_session.h"
#include "support/memory_stream.h"

namespace {

using pvtest::BmpLayout;
using pvtest::BuildBmp;
using pvtest::CallRecord;
using pvtest::DecodeSession;
using pvtest::ReadRecord;
using pvtest::SeekToRecord;
using pvtest::TellRecord;

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// A 32-bit file of raw pixel values, top-down unless told, with these masks.
BmpLayout MaskedLayout(const std::vector<std::vector<uint32_t>> &rowsTopFirst, uint32_t red, uint32_t green,
                       uint32_t blue, bool bottomUp = false) {
    BmpLayout layout = pvtest::PictureLayout(32, rowsTopFirst, bottomUp);
    layout.compression = pvtest::kBiBitfields;
    layout.masks = pvtest::BitfieldMasks(red, green, blue);
    return layout;
}

// --- one pixel under each set of masks ---------------------------------------

struct MaskCase {
    const char *name;
    uint32_t red, green, blue;
    uint32_t value;     // the stored 32-bit pixel
    uint32_t expected;  // 0xRRGGBB; alpha is always 255
};
void PrintTo(const MaskCase &c, std::ostream *os) { *os << c.name; }

// Each channel keeps the bits under its mask, moved down to the mask's lowest
// bit; a channel narrower than 8 bits moves up to the top of the byte (no bit
// replication), a wider one keeps its top 8 bits.
const MaskCase kMaskCases[] = {
    {"PlainMasksIgnoreTheFourthByte", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xAB123456, 0x123456},
    {"RedInTheTopByte", 0xFF000000, 0x00000FF0, 0x00FF0000, 0x11223344, 0x113422},
    {"XbgrTopThreeBytes", 0xFF000000, 0x00FF0000, 0x0000FF00, 0x11223344, 0x112233},
    {"RgbaLowThreeBytes", 0x000000FF, 0x0000FF00, 0x00FF0000, 0x44332211, 0x112233},
    // A 16-bit layout moved into the upper half: the masks take part with all
    // 32 bits, not only their low 16.
    {"Rgb565InTheUpperHalf", 0xF8000000, 0x07E00000, 0x001F0000, 0xFFFF0000, 0xF8FCF8},
    {"Rgb565InTheUpperHalfLowBits", 0xF8000000, 0x07E00000, 0x001F0000, 0x08210000, 0x080408},
    {"Rgb111110AllSet", 0xFFE00000, 0x001FFC00, 0x000003FF, 0xFFFFFFFF, 0xFFFFFF},
    // 11-bit red and green 0x555 keep 0xAA; 10-bit blue 0x155 keeps 0x55.
    {"Rgb111110TopBits", 0xFFE00000, 0x001FFC00, 0x000003FF, 0xAAB55555, 0xAAAA55},
    {"Rgb7187", 0xFE000000, 0x01FFFF80, 0x0000007F, 0xFFFFFFFF, 0xFEFFFE},
    // 18-bit green 0x15600 keeps 0x55; 7-bit blue 0x7F becomes 0xFE.
    {"Rgb7187GreenTopBits", 0xFE000000, 0x01FFFF80, 0x0000007F, 0x00AB007F, 0x0055FE},
    {"Rgb1010102IgnoresAlphaBits", 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, 0x000000},
    {"Rgb1010102AllSet", 0x3FF00000, 0x000FFC00, 0x000003FF, 0x3FFFFFFF, 0xFFFFFF},
    // One-bit channels, the red one in bit 31.
    {"SingleBitChannelsWithBit31", 0x80000000, 0x00010000, 0x00000001, 0x80010001, 0x808080},
    {"SingleBitChannelsClear", 0x80000000, 0x00010000, 0x00000001, 0x7FFEFFFE, 0x000000},
    // A mask over the whole word keeps the top byte.
    {"WholeWordGreen", 0x00000000, 0xFFFFFFFF, 0x00000000, 0xABCDEF01, 0x00AB00},
    {"ZeroMasksGiveZero", 0x00000000, 0x00000000, 0x00000000, 0xFFFFFFFF, 0x000000},
    // A mask with a hole counts its width from the lowest to the highest bit:
    // 0x00F00F00 spans 16 bits, so only its upper nibble reaches the top 8.
    {"MaskWithAHole", 0x00000000, 0x00F00F00, 0x00000000, 0x00FFFFFF, 0x00F000},
    // Masks may overlap: each channel reads the same bits.
    {"OverlappingMasks", 0x0000FF00, 0x0000FF00, 0x000000FF, 0x00005A3C, 0x5A5A3C},
};

class BmpThirtyTwoBitMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(BmpThirtyTwoBitMasks, EachChannelUsesItsOwnShiftAndWidth) {
    const MaskCase &c = GetParam();
    DecodeSession session(BuildBmp(MaskedLayout({{c.value}}, c.red, c.green, c.blue)));
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(session.pixel(0, 0), Opaque(c.expected)) << std::hex << session.pixel(0, 0);
    EXPECT_TRUE(session.guardIntact());
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpThirtyTwoBitMasks, ::testing::ValuesIn(kMaskCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- which files take masks ----------------------------------------------------

// Pixels that differ in every byte, top row first.
const std::vector<std::vector<uint32_t>> kPicture = {
    {0x11223344, 0x55667788, 0x99AABBCC},
    {0xDDEEFF00, 0x01234567, 0x89ABCDEF},
    {0xFEDCBA98, 0x76543210, 0x0F1E2D3C},
};

// The picture as blue, green, red bytes with alpha 255.
std::vector<uint8_t> PlainDecoding() {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint32_t> &row : kPicture) {
        for (uint32_t value : row) {
            bytes.push_back(static_cast<uint8_t>(value));
            bytes.push_back(static_cast<uint8_t>(value >> 8));
            bytes.push_back(static_cast<uint8_t>(value >> 16));
            bytes.push_back(255);
        }
    }
    return bytes;
}

struct PlainCase {
    const char *name;
    BmpLayout layout;
};
void PrintTo(const PlainCase &c, std::ostream *os) { *os << c.name; }

std::vector<PlainCase> PlainCases() {
    // Masks that would turn every pixel around if they were applied.
    const std::vector<uint8_t> reversed = pvtest::BitfieldMasks(0x000000FF, 0x0000FF00, 0x00FF0000);
    std::vector<PlainCase> cases;
    {
        BmpLayout s = pvtest::PictureLayout(32, kPicture, true);
        cases.push_back({"NoCompression", s});
    }
    {
        BmpLayout s = MaskedLayout(kPicture, 0x00FF0000, 0x0000FF00, 0x000000FF, true);
        cases.push_back({"BitfieldsWithThePlainMasks", s});
        s.masks = pvtest::BitfieldMasks(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
        s.infoSize = 124;
        cases.push_back({"PlainMasksWithAnAlphaMask", s});
    }
    {
        // Masks stored, but the compression field does not ask for them.
        BmpLayout s = pvtest::PictureLayout(32, kPicture, true);
        s.masks = reversed;
        cases.push_back({"MasksWithoutBitfields", s});
        s.compression = pvtest::kBiRle8;
        cases.push_back({"MasksWithRunLengthCompression", s});
        s.compression = 6;  // bit fields with alpha: not one of the supported values
        cases.push_back({"MasksWithCompressionSix", s});
    }
    {
        // Bit fields without room for the 12 mask bytes before the pixels.
        BmpLayout s = pvtest::PictureLayout(32, kPicture, true);
        s.compression = pvtest::kBiBitfields;
        cases.push_back({"BitfieldsWithoutRoom", s});
        s.masks.assign(reversed.begin(), reversed.begin() + 11);
        cases.push_back({"BitfieldsWithElevenBytesOfRoom", s});
    }
    return cases;
}

class BmpPlainThirtyTwoBit : public ::testing::TestWithParam<PlainCase> {};

TEST_P(BmpPlainThirtyTwoBit, KeepsBlueGreenRedBytes) {
    DecodeSession session(BuildBmp(GetParam().layout));
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(session.packed(), PlainDecoding());
    EXPECT_TRUE(session.guardIntact());
}

INSTANTIATE_TEST_SUITE_P(Files, BmpPlainThirtyTwoBit, ::testing::ValuesIn(PlainCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// --- masks with the rest of the decoder ------------------------------------

// Red, green and blue as the low three bytes: the reverse of the plain order.
constexpr uint32_t kLowRed = 0x000000FF, kLowGreen = 0x0000FF00, kLowBlue = 0x00FF0000;

// The picture under those masks, 0xAARRGGBB, top row first.
uint32_t Reversed(uint32_t value) { return Opaque((value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF)); }

TEST(BmpThirtyTwoBitMasks, BottomUpAndTopDownDecodeIdentically) {
    for (const int32_t extraPitch : {0, 8}) {
        SCOPED_TRACE(extraPitch);
        DecodeSession bottomUp(BuildBmp(MaskedLayout(kPicture, kLowRed, kLowGreen, kLowBlue, true)));
        DecodeSession topDown(BuildBmp(MaskedLayout(kPicture, kLowRed, kLowGreen, kLowBlue, false)));
        for (DecodeSession *session : {&bottomUp, &topDown}) {
            ASSERT_TRUE(session->info());
            session->allocate(4 * 3 + extraPitch);
            ASSERT_TRUE(session->frame());
            EXPECT_TRUE(session->guardIntact());
        }
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                EXPECT_EQ(bottomUp.pixel(x, y), Reversed(kPicture[y][x])) << x << "," << y;
                EXPECT_EQ(topDown.pixel(x, y), Reversed(kPicture[y][x])) << x << "," << y;
            }
        }
        EXPECT_EQ(bottomUp.packed(), topDown.packed());
    }
}

TEST(BmpThirtyTwoBitMasks, ARepeatedRequestAppliesTheMasksAgain) {
    DecodeSession session(BuildBmp(MaskedLayout(kPicture, kLowRed, kLowGreen, kLowBlue, true)));
    ASSERT_TRUE(session.decode());
    const std::vector<uint8_t> first = session.packed();
    EXPECT_EQ(session.pixel(0, 0), Reversed(kPicture[0][0]));
    session.refill();
    ASSERT_TRUE(session.frame());
    EXPECT_EQ(session.packed(), first);
}

TEST(BmpThirtyTwoBitMasks, MasksStayBehindTheFortyBytesInLongerHeaders) {
    for (const uint32_t infoSize : {52u, 56u, 108u, 124u}) {
        SCOPED_TRACE(infoSize);
        BmpLayout s = MaskedLayout(kPicture, kLowRed, kLowGreen, kLowBlue);
        s.masks = pvtest::BitfieldMasks(kLowRed, kLowGreen, kLowBlue, 0xFF000000);
        s.infoSize = infoSize;
        DecodeSession session(BuildBmp(s));
        ASSERT_TRUE(session.decode());
        EXPECT_EQ(session.pixel(2, 1), Reversed(kPicture[1][2]));
        EXPECT_EQ(session.pixel(1, 2), Reversed(kPicture[2][1]));
    }
}

TEST(BmpThirtyTwoBitMasks, FileCutShortInsideTheMasksLeavesTheBufferUntouched) {
    // Room for the masks, but the file ends 5 bytes into them: no pixel data
    // either, so nothing is drawn, as for any file cut short before its rows.
    std::vector<uint8_t> file = BuildBmp(MaskedLayout(kPicture, kLowRed, kLowGreen, kLowBlue));
    file.resize(pvtest::kBmpHeadersSize + 5);
    DecodeSession session(file);
    ASSERT_TRUE(session.decode());
    EXPECT_TRUE(session.untouched());
}

// --- the stream calls ------------------------------------------------------

struct CallsCase {
    const char *name;
    BmpLayout layout;
    std::vector<CallRecord> frameCalls;
};
void PrintTo(const CallsCase &c, std::ostream *os) { *os << c.name; }

std::vector<CallsCase> CallsCases() {
    const std::vector<std::vector<uint32_t>> picture = {{0x11223344}, {0x55667788}};
    std::vector<CallsCase> cases;
    // The masks are read once, straight after the headers; the pixels follow
    // them at 66.
    cases.push_back({"Bitfields",
                     MaskedLayout(picture, kLowRed, kLowGreen, kLowBlue, true),
                     {TellRecord(54), SeekToRecord(54, 54), ReadRecord(12, 12, 54), SeekToRecord(66, 66),
                      ReadRecord(4, 4, 66), ReadRecord(4, 4, 70)}});
    // The plain masks read from the file change nothing that follows.
    cases.push_back({"PlainBitfields",
                     MaskedLayout(picture, 0x00FF0000, 0x0000FF00, 0x000000FF, true),
                     {TellRecord(54), SeekToRecord(54, 54), ReadRecord(12, 12, 54), SeekToRecord(66, 66),
                      ReadRecord(4, 4, 66), ReadRecord(4, 4, 70)}});
    {
        // Without room for them nothing is read before the pixels.
        BmpLayout s = pvtest::PictureLayout(32, picture, true);
        s.compression = pvtest::kBiBitfields;
        cases.push_back(
            {"BitfieldsWithoutRoom",
             s,
             {TellRecord(54), SeekToRecord(54, 54), SeekToRecord(54, 54), ReadRecord(4, 4, 54), ReadRecord(4, 4, 58)}});
        s.compression = pvtest::kBiRgb;
        s.masks = pvtest::BitfieldMasks(kLowRed, kLowGreen, kLowBlue);
        cases.push_back(
            {"MasksWithoutBitfields",
             s,
             {TellRecord(54), SeekToRecord(54, 54), SeekToRecord(66, 54), ReadRecord(4, 4, 66), ReadRecord(4, 4, 70)}});
    }
    return cases;
}

class BmpThirtyTwoBitCalls : public ::testing::TestWithParam<CallsCase> {};

TEST_P(BmpThirtyTwoBitCalls, MakesExactlyTheseStreamCalls) {
    const CallsCase &c = GetParam();
    DecodeSession session(BuildBmp(c.layout));
    ASSERT_TRUE(session.info());
    session.allocate();
    session.source().clearCalls();
    ASSERT_TRUE(session.frame());
    EXPECT_EQ(session.source().calls(), c.frameCalls) << session.source().describeCalls();
}

INSTANTIATE_TEST_SUITE_P(Files, BmpThirtyTwoBitCalls, ::testing::ValuesIn(CallsCases()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
