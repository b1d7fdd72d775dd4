// The BMP decoder: depths, compressions, palettes, masks, storage order,
// truncation, header refusals and the stream calls it makes, a repeated
// request's included (still_decoders_test.cpp holds what a repeat decodes).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/decode_session.h"
#include "support/memory_stream.h"

namespace {

using pvtest::BmpLayout;
using pvtest::BuildBmp;
using pvtest::Call;
using pvtest::CallRecord;
using pvtest::DecodeSession;
using pvtest::Grays;
using pvtest::MemoryStream;
using pvtest::ReadRecord;
using pvtest::RleBytes;
using pvtest::SeekToRecord;
using pvtest::StoredRows;
using pvtest::TellRecord;

// Decoded alpha is always 255, so a pixel still all kUntouched bytes is one
// the decoder left alone.
constexpr uint32_t kUntouched = pvtest::kUntouchedPixel;

// The decoded picture as 0xAARRGGBB, top row first.
std::vector<std::vector<uint32_t>> Rows(const DecodeSession &session) {
    // The size comes from the context, so the info step must have succeeded before. The height
    // there is already positive for a top-down file, which makes it usable as a vector size.
    const int32_t width = session.context().width;
    const int32_t height = session.context().height;
    std::vector<std::vector<uint32_t>> rows(height, std::vector<uint32_t>(width));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) rows[y][x] = session.pixel(x, y);
    return rows;
}

// Turns a 0xRRGGBB literal into the form session.pixel returns, with the alpha of 255 that the
// decoder gives to the pixels it writes.
uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// --- depths ----------------------------------------------------------------

struct DepthCase {
    // Also becomes the test's name through the generator at the instantiation, so it must be
    // unique within the table and hold only characters that googletest accepts there.
    const char *name;
    BmpLayout layout;
    std::vector<std::vector<uint32_t>> expected;  // 0xAARRGGBB, top row first
};
// googletest finds this by the argument's type and prints the name for a failing case in place of
// the struct's raw bytes.
void PrintTo(const DepthCase &c, std::ostream *os) { *os << c.name; }

// PictureLayout takes the picture top row first and a flag for bottom-up storage, so `expected`
// lists the rows in the same order as the picture whichever way the file stores them.
std::vector<DepthCase> DepthCases() {
    std::vector<DepthCase> cases;
    {
        // 80 00 00 00: the first pixel is index 1 (white), the second index 0.
        BmpLayout s;
        s.width = 2;
        s.bitCount = 1;
        s.palette = {0x000000, 0xFFFFFF};
        s.pixels = {0x80, 0x00, 0x00, 0x00};
        cases.push_back({"OneBitMostSignificantFirst", s, {{Opaque(0xFFFFFF), Opaque(0x000000)}}});
    }
    {
        // Nine pixels reach into a second byte: 1011 0010 fills the first, and the last pixel is
        // the top bit of the next.
        BmpLayout s = pvtest::PictureLayout(1, {{1, 0, 1, 1, 0, 0, 1, 0, 1}}, false, {0x102030, 0xA0B0C0});
        const uint32_t a = Opaque(0x102030), b = Opaque(0xA0B0C0);
        cases.push_back({"OneBitAcrossBytes", s, {{b, a, b, b, a, a, b, a, b}}});
    }
    {
        // The odd width leaves half a byte over: indices 0 and 15 share the first byte, and 3 sits
        // in the high nibble of the second.
        BmpLayout s = pvtest::PictureLayout(4, {{0, 15, 3}, {7, 1, 2}}, true, Grays(16));
        auto g = [](uint32_t i) { return Opaque(i * 0x010101u); };
        cases.push_back({"FourBit", s, {{g(0), g(15), g(3)}, {g(7), g(1), g(2)}}});
    }
    {
        // Indices 200 and 255 have their top bit set, so an index taken as a signed byte would
        // show up here.
        BmpLayout s = pvtest::PictureLayout(8, {{0, 200, 255}, {17, 18, 19}}, true, Grays(256));
        auto g = [](uint32_t i) { return Opaque(i * 0x010101u); };
        cases.push_back({"EightBit", s, {{g(0), g(200), g(255)}, {g(17), g(18), g(19)}}});
    }
    {
        // Default 5-5-5 masks; a full channel gives 248, without bit replication.
        BmpLayout s = pvtest::PictureLayout(16, {{0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x8000}}, false);
        // 0x7FFF has 31 in each channel, and 31 << 3 is 248, or 0xF8. 0x8000 sets only the bit
        // that no mask covers and so comes out black.
        cases.push_back({"SixteenBitDefaultMasks",
                         s,
                         {{Opaque(0xF8F8F8), Opaque(0xF80000), Opaque(0x00F800), Opaque(0x0000F8), Opaque(0)}}});
    }
    {
        // In 0x0821 each channel holds 1. Red and blue have five bits and give 1 << 3 = 8; green
        // has six and gives 1 << 2 = 4, hence 0x080408.
        BmpLayout s = pvtest::PictureLayout(16, {{0xFFFF, 0x0821}}, false);
        s.compression = pvtest::kBiBitfields;
        s.masks = pvtest::BitfieldMasks(0xF800, 0x07E0, 0x001F);
        cases.push_back({"SixteenBitMasks565", s, {{Opaque(0xF8FCF8), Opaque(0x080408)}}});
    }
    {
        // Three pixels take 9 bytes and a stored row is padded to 12, so a decoder that skipped
        // the padding wrongly would spoil one of the two rows.
        BmpLayout s = pvtest::PictureLayout(24, {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0xDDEEFF, 0x000001}}, true);
        cases.push_back({"TwentyFourBit",
                         s,
                         {{Opaque(0x112233), Opaque(0x445566), Opaque(0x778899)},
                          {Opaque(0xAABBCC), Opaque(0xDDEEFF), Opaque(0x000001)}}});
    }
    {
        // The fourth byte is dropped: alpha is always 255.
        BmpLayout s = pvtest::PictureLayout(32, {{0x00112233, 0x80445566, 0xFF778899}}, false);
        // The fourth bytes 0x00, 0x80 and 0xFF cover both ends and the middle, and none of them
        // reaches the decoded alpha.
        cases.push_back({"ThirtyTwoBitIgnoresFourthByte", s, {{Opaque(0x112233), Opaque(0x445566), Opaque(0x778899)}}});
    }
    {
        // 24 and 32 bits ignore the compression field.
        BmpLayout s = pvtest::PictureLayout(24, {{0x123456}}, false);
        s.compression = pvtest::kBiRle8;
        cases.push_back({"TwentyFourBitIgnoresCompression", s, {{Opaque(0x123456)}}});
    }
    {
        // A 16-bit file whose compression is neither none nor bit fields has no
        // masks: every pixel is opaque black.
        BmpLayout s = pvtest::PictureLayout(16, {{0xFFFF, 0x1234}}, false);
        s.compression = pvtest::kBiRle8;
        cases.push_back({"SixteenBitOtherCompressionIsBlack", s, {{Opaque(0), Opaque(0)}}});
    }
    return cases;
}

class BmpDepth : public ::testing::TestWithParam<DepthCase> {};

// The comparison covers the size too, because Rows builds its result from the width and height
// that the info step reported.
TEST_P(BmpDepth, DecodesToBgraTopRowFirst) {
    const DepthCase &c = GetParam();
    DecodeSession session(BuildBmp(c.layout));
    ASSERT_TRUE(session.info());
    session.allocate();
    ASSERT_TRUE(session.frame());
    EXPECT_EQ(Rows(session), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpDepth, ::testing::ValuesIn(DepthCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BmpDecoder, WritesExactlyWidthPixelsPerRow) {
    // Two 1-bit pixels in a row of 32 bits: nothing past the second pixel changes.
    BmpLayout s;
    s.width = 2;
    s.bitCount = 1;
    s.palette = {0x000000, 0xFFFFFF};
    s.pixels = {0x80, 0x00, 0x00, 0x00};
    DecodeSession session(BuildBmp(s));
    ASSERT_TRUE(session.info());
    // The pitch of 16 bytes leaves room for two more pixels behind the two real ones, so pixel(2,
    // 0) and pixel(3, 0) stay inside the buffer. The spare bits of the stored row are index 0: had
    // they been decoded, they would read as opaque black and not as kUntouched.
    session.allocate(4 * 2 + 8);
    ASSERT_TRUE(session.frame());
    EXPECT_EQ(session.pixel(0, 0), Opaque(0xFFFFFF));
    EXPECT_EQ(session.pixel(1, 0), Opaque(0x000000));
    EXPECT_EQ(session.pixel(2, 0), kUntouched);
    EXPECT_EQ(session.pixel(3, 0), kUntouched);
}

// --- 16-bit masks ----------------------------------------------------------

struct MaskCase {
    const char *name;
    // Written to the file as the three masks, in this order. They need not be in falling bit
    // order, and a mask may be zero.
    uint32_t red, green, blue;
    // The single 16-bit pixel of the picture, as stored.
    uint32_t value;
    uint32_t expected;  // 0xRRGGBB
};
void PrintTo(const MaskCase &c, std::ostream *os) { *os << c.name; }

// Each channel is taken by its own mask's shift and width and scaled to 8 bits
// by shifting: no bit replication.
const MaskCase kMaskCases[] = {
    {"Rgb555AllSet", 0x7C00, 0x03E0, 0x001F, 0x7FFF, 0xF8F8F8},
    {"Rgb565AllSet", 0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF8FCF8},
    {"Rgb565LowestBits", 0xF800, 0x07E0, 0x001F, 0x0821, 0x080408},
    // Blue in the high bits: a formula that assumes red on top loses blue.
    {"Bgr565BlueOnTop", 0x001F, 0x07E0, 0xF800, 0xF800, 0x0000F8},
    {"Bgr565RedAtBottom", 0x001F, 0x07E0, 0xF800, 0x001F, 0xF80000},
    // Red and blue of different widths: blue must scale by its own width.
    {"Rgb655Blue", 0xFC00, 0x03E0, 0x001F, 0x001F, 0x0000F8},
    {"Rgb655Red", 0xFC00, 0x03E0, 0x001F, 0xFC00, 0xFC0000},
    {"Rgb444", 0x0F00, 0x00F0, 0x000F, 0x0A5F, 0xA050F0},
    {"Argb1555IgnoresAlphaBit", 0x7C00, 0x03E0, 0x001F, 0x8000, 0x000000},
    {"ZeroMaskGivesZero", 0x0000, 0xFFE0, 0x001F, 0xFFFF, 0x00FFF8},
    // A channel wider than 8 bits keeps its top 8 bits.
    {"TwelveBitGreen", 0x0000, 0x0FFF, 0x0000, 0x0ABC, 0x00AB00},
    // Only the low 16 bits of a mask take part.
    {"HighMaskBitsIgnored", 0xFFFF7C00, 0xFFFF03E0, 0xFFFF001F, 0x7FFF, 0xF8F8F8},
};

class BmpMasks : public ::testing::TestWithParam<MaskCase> {};

// The shift and width decide the result. Rgb444 splits 0x0A5F into 0xA, 5 and 0xF, and a left
// shift by 4 gives 0xA050F0. TwelveBitGreen goes the other way: 0xABC is shifted right by 4 to
// 0xAB. In ZeroMaskGivesZero, green is 11 bits wide, so 0x7FF >> 3 gives 0xFF.
TEST_P(BmpMasks, EachChannelUsesItsOwnShiftAndWidth) {
    const MaskCase &c = GetParam();
    BmpLayout s = pvtest::PictureLayout(16, {{c.value}}, false);
    // Without this value the decoder would not take the masks from the file.
    s.compression = pvtest::kBiBitfields;
    s.masks = pvtest::BitfieldMasks(c.red, c.green, c.blue);
    DecodeSession session(BuildBmp(s));
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(session.pixel(0, 0), Opaque(c.expected)) << std::hex << session.pixel(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpMasks, ::testing::ValuesIn(kMaskCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- storage order ---------------------------------------------------------

struct OrderCase {
    const char *name;
    uint16_t bitCount;
    // For kBiRgb the rows are stored plainly; OrderLayout turns any other value into run-length
    // commands.
    uint32_t compression;
};
void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }

// The depths the header check accepts, stored plainly, and both run-length kinds, since those
// place their rows by commands and not by a fixed row size.
const OrderCase kOrderCases[] = {
    {"OneBit", 1, pvtest::kBiRgb},      {"FourBit", 4, pvtest::kBiRgb},        {"EightBit", 8, pvtest::kBiRgb},
    {"SixteenBit", 16, pvtest::kBiRgb}, {"TwentyFourBit", 24, pvtest::kBiRgb}, {"ThirtyTwoBit", 32, pvtest::kBiRgb},
    {"Rle8", 8, pvtest::kBiRle8},       {"Rle4", 4, pvtest::kBiRle4},
};

// A 5 x 3 picture whose values fit every depth.
std::vector<std::vector<uint32_t>> OrderPicture(uint16_t bitCount) {
    // Keeps the values of the indexed depths inside their palettes. The deeper ones share the
    // 24-bit limit, which changes nothing here: the largest product, 15 * 0x0A0B07, is 0x96A569.
    // The test compares two decodes with each other and not with this picture, so a value need not
    // survive a 16-bit file unchanged.
    const uint32_t limit = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0x1000000;
    std::vector<std::vector<uint32_t>> rows(3, std::vector<uint32_t>(5));
    // The y / 2 term adds 1 in the third row only. The factor is odd, so at one bit a value is the
    // parity of the sum: row 0 is 0 1 0 1 0 and row 2, from 11 + x, is 1 0 1 0 1. Without the term
    // row 2 would start from 10 and equal row 0, and a missed flip could not be seen.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x) rows[y][x] = (y * 5 + x + y / 2) * 0x0A0B07u % limit;
    return rows;
}

BmpLayout OrderLayout(const OrderCase &c, bool bottomUp) {
    const auto picture = OrderPicture(c.bitCount);
    // Gives 2, 16 or 256 grays, enough for each index of the depth; deeper files have no palette.
    const std::vector<uint32_t> palette = c.bitCount <= 8 ? Grays(1u << c.bitCount) : std::vector<uint32_t>{};
    BmpLayout s = pvtest::PictureLayout(c.bitCount, picture, bottomUp, palette);
    if (c.compression != pvtest::kBiRgb) {
        // Every row as an absolute run, stored in the file's row order.
        s.compression = c.compression;
        // The flag selects nibble packing for 4-bit data; the calls below stay the same for both
        // kinds.
        RleBytes rle(c.compression == pvtest::kBiRle4);
        for (int32_t k = 0; k < 3; ++k) {
            // PictureLayout has ordered only the plain rows, which are replaced here, so the order
            // must be applied again by hand: for a bottom-up file k = 0 stores picture[2] first.
            const auto &row = picture[bottomUp ? 2 - k : k];
            // An absolute run must be at least 3 pixels long, because the counts 0, 1 and 2 are
            // the end-of-line, end-of-bitmap and delta codes. The width of 5 meets that, and being
            // odd it also needs padding.
            rle.Absolute(std::vector<uint8_t>(row.begin(), row.end())).EndOfLine();
        }
        s.pixels = rle.EndOfBitmap().bytes();
    }
    return s;
}

class BmpOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BmpOrder, BottomUpAndTopDownDecodeIdentically) {
    // Rows of five pixels and four bytes of padding.
    DecodeSession bottomUp(BuildBmp(OrderLayout(GetParam(), true)));
    DecodeSession topDown(BuildBmp(OrderLayout(GetParam(), false)));
    for (DecodeSession *session : {&bottomUp, &topDown}) {
        ASSERT_TRUE(session->info());
        session->allocate(4 * 5 + 4);
        ASSERT_TRUE(session->frame());
    }
    // Compares whole buffers, padding included, so a stray write in only one of the two decodes
    // shows as well.
    EXPECT_EQ(bottomUp.buffer(), topDown.buffer());
    // Two buffers that were both left partly unwritten would still be equal, so each pixel is
    // checked for having been written.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_NE(topDown.pixel(x, y), kUntouched) << x << "," << y;
    // If the top and bottom rows were alike, the comparison above would pass even for a decoder
    // that ignored the storage order.
    EXPECT_NE(Rows(topDown)[0], Rows(topDown)[2]);
    // The padding bytes behind each row stay as they were.
    EXPECT_EQ(bottomUp.pixel(5, 0), kUntouched);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BmpDecoder, BottomUpFileStoresTheTopRowLast) {
    BmpLayout s;
    s.width = 1;
    s.height = 3;
    // StoredRows takes the rows in file order, unlike PictureLayout. The positive height marks the
    // file as bottom-up, so 0x000001, stored first, has to come out in the last row.
    s.pixels = StoredRows(24, {{0x000001}, {0x000002}, {0x000003}});
    DecodeSession session(BuildBmp(s));
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(session.pixel(0, 0), Opaque(0x000003));
    EXPECT_EQ(session.pixel(0, 1), Opaque(0x000002));
    EXPECT_EQ(session.pixel(0, 2), Opaque(0x000001));
}

// --- run-length data -------------------------------------------------------

// Run-length cases over top-down images (file rows are buffer rows) with a
// gray palette, so a decoded pixel names its index; -1 marks a pixel no run
// reached.
struct RleCase {
    const char *name;
    // Selects 4-bit data, where a byte carries two pixels, instead of 8-bit data.
    bool rle4;
    int32_t width;
    int32_t height;  // as stored
    // The compressed bytes exactly as they stand in the file. Some cases leave out the end of
    // bitmap or stop in the middle of a command on purpose.
    std::vector<uint8_t> data;
    std::vector<std::vector<int>> expected;  // indices, top buffer row first
};
void PrintTo(const RleCase &c, std::ostream *os) { *os << c.name; }

std::vector<RleCase> RleCases() {
    // A short name for the -1 above, so that the expected grids line up.
    const int _ = -1;
    std::vector<RleCase> cases;
    // 03 05 00 00 00 01: three pixels of index 5, then the line and the bitmap end.
    cases.push_back(
        {"Rle8RunThenEndOfLine", false, 4, -2, {0x03, 0x05, 0x00, 0x00, 0x00, 0x01}, {{5, 5, 5, _}, {_, _, _, _}}});
    // The bytes of the case above with a positive height: the first stored row is now the bottom
    // one, so the run lands there and the top row stays unwritten.
    cases.push_back({"Rle8BottomUpFirstStoredRowIsLast",
                     false,
                     4,
                     2,
                     {0x03, 0x05, 0x00, 0x00, 0x00, 0x01},
                     {{_, _, _, _}, {5, 5, 5, _}}});
    // A run of 10 from x = 2 in a row of 4 writes two pixels.
    cases.push_back(
        {"Rle8RunCutAtRowEnd", false, 4, -1, RleBytes().Run(2, 1).Run(10, 9).EndOfBitmap().bytes(), {{1, 1, 9, 9}}});
    // Runs of 3 and 5 bytes are followed by one pad byte to keep the commands on even offsets. If
    // it were not skipped, the end of line after the first run would be read one byte off and the
    // second run would land elsewhere.
    cases.push_back({"Rle8AbsoluteOddLengthIsPadded",
                     false,
                     5,
                     -2,
                     RleBytes().Absolute({1, 2, 3}).EndOfLine().Absolute({4, 5, 6, 7, 8}).EndOfBitmap().bytes(),
                     {{1, 2, 3, _, _}, {4, 5, 6, 7, 8}}});
    // The first run leaves x at 1. The delta adds 2 to x and 1 to y, so the next pixel goes to x =
    // 3 in the second row, and the pixels passed over stay unwritten.
    cases.push_back({"Rle8DeltaSkipsPixels",
                     false,
                     4,
                     -3,
                     RleBytes().Run(1, 7).Delta(2, 1).Run(1, 8).EndOfBitmap().bytes(),
                     {{7, _, _, _}, {_, _, _, 8}, {_, _, _, _}}});
    // x reaching the width wraps to the next row before dy is added.
    cases.push_back({"Rle8DeltaPastRowEndWraps",
                     false,
                     4,
                     -3,
                     RleBytes().Run(1, 7).Delta(3, 1).Run(1, 8).EndOfBitmap().bytes(),
                     {{7, _, _, _}, {_, _, _, _}, {8, _, _, _}}});
    // Two rows down from row 0 is row 2, which an image of two rows does not have. Decoding ends
    // there with success, and the run that follows writes nothing.
    cases.push_back({"Rle8DeltaBeyondLastRowEnds",
                     false,
                     2,
                     -2,
                     RleBytes().Run(1, 3).Delta(0, 2).Run(2, 4).bytes(),
                     {{3, _}, {_, _}}});
    // There is no row left after this end of line, so the run of index 4 behind it must not be
    // drawn.
    cases.push_back(
        {"Rle8EndOfLineOnLastRowEnds", false, 2, -1, RleBytes().Run(1, 3).EndOfLine().Run(2, 4).bytes(), {{3, _}}});
    // Data that stops without an end of bitmap is not an error.
    cases.push_back({"Rle8DataEndsEarly", false, 3, -2, RleBytes().Run(2, 6).bytes(), {{6, 6, _}, {_, _, _}}});
    // A command takes two bytes and only the count is there. Nothing is drawn, yet the frame still
    // succeeds.
    cases.push_back({"Rle8CommandCutInHalf", false, 3, -1, {0x02}, {{_, _, _}}});
    // An absolute run cut at the row's end pads by what was read (2 of 5);
    // the rest of its bytes are then read as commands: 03 04 is a run of 4.
    cases.push_back({"Rle8CutAbsoluteRunLeavesCommands",
                     false,
                     2,
                     -2,
                     RleBytes().Raw({0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00}).EndOfLine().bytes(),
                     {{1, 2}, {_, _}}});
    // The run announces 5 pixels, but the row takes 2. Two bytes need no padding, so reading goes
    // on at 00 00, an end of line, then 02 09, which fills the second row, and 00 01, the end of
    // bitmap.
    cases.push_back({"Rle8CutAbsoluteRunRestIsRun",
                     false,
                     2,
                     -2,
                     {0x00, 0x05, 0x01, 0x02, 0x00, 0x00, 0x02, 0x09, 0x00, 0x01},
                     {{1, 2}, {9, 9}}});
    // The byte 0x3A gives index 3 from its high nibble and 10 from its low one in turn; an odd
    // count ends on the high nibble.
    cases.push_back({"Rle4RunAlternatesNibbles",
                     true,
                     5,
                     -1,
                     RleBytes(true).Run(5, 0x3A).EndOfBitmap().bytes(),
                     {{3, 10, 3, 10, 3}}});
    // Three nibbles fill two bytes and need no pad byte, while six fill three bytes and need one.
    // The padding therefore depends on the bytes used and not on whether the pixel count is odd.
    cases.push_back({"Rle4AbsoluteRunsArePadded",
                     true,
                     6,
                     -2,
                     RleBytes(true).Absolute({1, 2, 3}).EndOfLine().Absolute({4, 5, 6, 7, 8, 9}).EndOfBitmap().bytes(),
                     {{1, 2, 3, _, _, _}, {4, 5, 6, 7, 8, 9}}});
    // Five nibbles read from a run of 7 in a row of 5: padding to 8 nibbles,
    // so the bytes 0x00 0x00 that follow are an end of line.
    cases.push_back({"Rle4CutAbsoluteRun",
                     true,
                     5,
                     -2,
                     {0x00, 0x07, 0x12, 0x34, 0x56, 0x00, 0x00, 0x00, 0x02, 0x0F, 0x00, 0x01},
                     {{1, 2, 3, 4, 5}, {0, 15, _, _, _}}});
    // A delta as the first command moves to x = 1 in the second row. The index 0 in the middle of
    // the run is a written black pixel, which the test tells apart from an unwritten one.
    cases.push_back({"Rle4DeltaAndRuns",
                     true,
                     4,
                     -2,
                     RleBytes(true).Delta(1, 1).Run(3, 0xC0).EndOfBitmap().bytes(),
                     {{_, _, _, _}, {_, 12, 0, 12}}});
    return cases;
}

class BmpRle : public ::testing::TestWithParam<RleCase> {};

// Rebuilds a grid of indices from the decoded pixels and compares it with the case's grid, so both
// a missing pixel and one too many show.
TEST_P(BmpRle, WritesOnlyThePixelsTheRunsReach) {
    const RleCase &c = GetParam();
    BmpLayout s;
    s.width = c.width;
    s.height = c.height;
    s.bitCount = c.rle4 ? 4 : 8;
    s.compression = c.rle4 ? pvtest::kBiRle4 : pvtest::kBiRle8;
    // The palette is complete for the depth, so an index in the data cannot fall outside it and a
    // wrong pixel can only come from the commands.
    s.palette = Grays(c.rle4 ? 16 : 256);
    s.pixels = c.data;
    DecodeSession session(BuildBmp(s));
    ASSERT_TRUE(session.decode());
    // Taken from the context because c.height is negative for the top-down cases.
    const int32_t width = session.context().width;
    const int32_t height = session.context().height;
    std::vector<std::vector<int>> got(height, std::vector<int>(width));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = session.pixel(x, y);
            // Only the blue byte is kept as the index. The check below makes sure that green and
            // red agree with it and that alpha is 255, which the grid alone would not show.
            got[y][x] = p == kUntouched ? -1 : static_cast<int>(p & 0xFF);
            if (p != kUntouched) {
                EXPECT_EQ(p, Opaque((p & 0xFF) * 0x010101u)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, BmpRle, ::testing::ValuesIn(RleCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BmpDecoder, RunLengthDataIsOneSequenceAcrossReads) {
    BmpLayout s;
    s.width = 700;
    s.height = -1;
    s.bitCount = 4;
    s.compression = pvtest::kBiRle4;
    s.palette = Grays(16);
    RleBytes rle(true);
    // One command of two bytes for each pixel: 700 commands and the end of bitmap make 1402 bytes,
    // more than one read of 1024 holds. The index is shifted into the high nibble because a run of
    // one pixel uses only that one.
    for (int i = 0; i < 700; ++i) rle.Run(1, static_cast<uint8_t>((i % 16) << 4));
    s.pixels = rle.EndOfBitmap().bytes();
    const std::vector<uint8_t> file = BuildBmp(s);
    // The two low bytes of the pixel offset in the file header are enough here, as 54 header bytes
    // and 64 palette bytes put the pixels at 118.
    const uint32_t pixelOffset = file[10] | file[11] << 8;

    MemoryStream whole(file);
    DecodeSession session(whole);
    ASSERT_TRUE(session.decode());
    for (int x = 0; x < 700; ++x) ASSERT_EQ(session.pixel(x, 0), Opaque((x % 16) * 0x010101u)) << x;
    // Collects the sizes asked for, not those delivered, by the reads that start in the pixel
    // data. The second read asks for 1024 bytes again, though only 378 are left.
    std::vector<int64_t> pixelReads;
    for (const CallRecord &r : whole.calls())
        if (r.call == Call::Read && r.before >= pixelOffset) pixelReads.push_back(r.arg1);
    EXPECT_EQ(pixelReads, (std::vector<int64_t>{1024, 1024})) << whole.describeCalls();

    MemoryStream trickle(file);
    // 65 is odd, so a short read of the pixel data ends between the two bytes of a command, and
    // the decoder has to carry the half command over to the next read. The headers and the 64
    // palette bytes still fit in one read each.
    trickle.limitReadChunk(65);
    DecodeSession fromShortReads(trickle);
    ASSERT_TRUE(fromShortReads.decode());
    EXPECT_EQ(fromShortReads.buffer(), session.buffer());
}

// --- palettes --------------------------------------------------------------

TEST(BmpDecoder, ShortPaletteLeavesTheRestBlack) {
    // biClrUsed 2 on an 8-bit file: 8 palette bytes; indices 2..255 are black.
    BmpLayout s = pvtest::PictureLayout(8, {{0, 1, 2, 255}}, false, {0x102030, 0x405060});
    // The indices 2 and 255 used by the picture lie beyond these two entries and must give opaque
    // black instead of failing the frame.
    s.coloursUsed = 2;
    MemoryStream source(BuildBmp(s));
    DecodeSession session(source);
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(Rows(session),
              (std::vector<std::vector<uint32_t>>{{Opaque(0x102030), Opaque(0x405060), Opaque(0), Opaque(0)}}));
    // Calls 0 to 3 belong to the info step, and 4 and 5 are the frame request's tell and seek.
    // Call 6 is the palette read, which takes two entries of 4 bytes, from 54 to 62.
    EXPECT_EQ(source.calls()[6], (CallRecord{Call::Read, 8, 0, 8, 54, 62})) << source.describeCalls();
}

struct PaletteCase {
    const char *name;
    uint16_t bitCount;
    // Stored as biClrUsed; 0 stands for the full count of the depth.
    uint32_t coloursUsed;
    // The number of entries really placed between the headers and the pixels, which may be fewer
    // than the header calls for.
    uint32_t entriesStored;
    bool frameOk;
};
void PrintTo(const PaletteCase &c, std::ostream *os) { *os << c.name; }

// The colour count is 2^bits, lowered to biClrUsed when that is smaller; the
// bytes between the headers and the pixels must hold that many entries.
const PaletteCase kPaletteCases[] = {
    {"OneBitFull", 1, 0, 2, true},
    {"OneBitMissing", 1, 0, 1, false},
    {"FourBitFull", 4, 0, 16, true},
    {"FourBitShortOfFull", 4, 0, 15, false},
    {"FourBitColoursUsed", 4, 3, 3, true},
    {"ColoursUsedAboveFullIsIgnored", 4, 300, 16, true},
    {"EightBitNone", 8, 0, 0, false},
    {"EightBitColoursUsedOne", 8, 1, 1, true},
    {"EightBitColoursUsedShortOfRoom", 8, 4, 3, false},
};

class BmpPaletteRoom : public ::testing::TestWithParam<PaletteCase> {};

// The info step succeeds in each case, because the room is checked only when the frame is
// requested. FourBitShortOfFull offers 60 bytes where 64 are needed and fails.
// EightBitColoursUsedOne needs only 4 and decodes, although the picture also uses index 1.
TEST_P(BmpPaletteRoom, NeedsRoomForEveryEntry) {
    const PaletteCase &c = GetParam();
    BmpLayout s = pvtest::PictureLayout(c.bitCount, {{1, 0}}, false, Grays(c.entriesStored));
    s.coloursUsed = c.coloursUsed;
    DecodeSession session(BuildBmp(s));
    ASSERT_TRUE(session.info());
    session.allocate();
    EXPECT_EQ(session.frame(), c.frameOk);
}

INSTANTIATE_TEST_SUITE_P(Counts, BmpPaletteRoom, ::testing::ValuesIn(kPaletteCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- longer info headers ---------------------------------------------------

struct LongHeaderCase {
    const char *name;
    // Stored as biSize, the length of the info header without the 14 bytes of the file header
    // before it.
    uint32_t infoSize;
};
void PrintTo(const LongHeaderCase &c, std::ostream *os) { *os << c.name; }

const LongHeaderCase kLongHeaders[] = {
    {"V2", 52}, {"V3", 56}, {"Os2V2", 64}, {"V4", 108}, {"V5", 124},
};

class BmpLongHeader : public ::testing::TestWithParam<LongHeaderCase> {};

// The palette starts at 14 + infoSize, for example at 138 for a header of 124 bytes. A decoder
// that read it at 54 would take the header's own bytes for colours.
TEST_P(BmpLongHeader, PaletteFollowsTheWholeHeader) {
    BmpLayout s = pvtest::PictureLayout(4, {{0, 1, 2}}, true, {0x0000FF, 0x00FF00, 0xFF0000});
    s.infoSize = GetParam().infoSize;
    s.coloursUsed = 3;
    DecodeSession session(BuildBmp(s));
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(Rows(session),
              (std::vector<std::vector<uint32_t>>{{Opaque(0x0000FF), Opaque(0x00FF00), Opaque(0xFF0000)}}));
}

// Unlike the palette, the masks are expected at offset 54 for all of these header sizes.
TEST_P(BmpLongHeader, MasksStayBehindTheFortyBytes) {
    BmpLayout s = pvtest::PictureLayout(16, {{0x001F, 0xF800}}, false);
    s.infoSize = GetParam().infoSize;
    s.compression = pvtest::kBiBitfields;
    // Red sits in the low bits and blue in the high ones, the reverse of the usual order, so
    // 0x001F must decode as red. The default masks would make it blue and give the mistake away.
    s.masks = pvtest::BitfieldMasks(0x001F, 0x07E0, 0xF800);
    DecodeSession session(BuildBmp(s));
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(session.pixel(0, 0), Opaque(0xF80000));
    EXPECT_EQ(session.pixel(1, 0), Opaque(0x0000F8));
}

INSTANTIATE_TEST_SUITE_P(Versions, BmpLongHeader, ::testing::ValuesIn(kLongHeaders),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BmpDecoder, PaletteThatWouldNotFitBehindALongHeaderIsReadBehindFortyBytes) {
    // biSize says 108, but the palette stands directly behind the 40 bytes and
    // the pixels follow it: reading behind 108 bytes would run into the pixels.
    BmpLayout s = pvtest::PictureLayout(8, {{0, 1}}, false, {0x112233, 0x445566});
    s.coloursUsed = 2;
    std::vector<uint8_t> file = BuildBmp(s);
    // Byte 14 is the low byte of biSize. It is changed after the file is built, so the palette
    // stays at 54 and the pixels at 62, while a palette behind the stated header would start at
    // 122.
    file[14] = 108;
    DecodeSession session(file);
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(session.pixel(0, 0), Opaque(0x112233));
    EXPECT_EQ(session.pixel(1, 0), Opaque(0x445566));
}

TEST(BmpDecoder, FortyByteHeaderReadsPaletteDirectlyBehindIt) {
    // A gap after the palette does not move it.
    BmpLayout s = pvtest::PictureLayout(8, {{1}}, false, {0x000000, 0xABCDEF});
    s.coloursUsed = 2;
    // The pixels move to 126 while the palette stays at 54, so a decoder that counted back from
    // the pixel offset to find the palette would read the gap instead.
    s.gap = 64;
    DecodeSession session(BuildBmp(s));
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(session.pixel(0, 0), Opaque(0xABCDEF));
}

// --- header checks and frame refusals --------------------------------------

struct HeaderCase {
    const char *name;
    size_t cutAt;  // file length kept; 0 keeps the whole file
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    // The expected result of the info step alone; some cases marked true still fail at the frame
    // request.
    bool infoOk;
};
void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.name; }

// The header check bounds the width below and the height both ways; a 0
// height and an oversized width pass here and fail at the frame request.
const HeaderCase kHeaderCases[] = {
    {"FileHeaderCut", 13, 1, 1, 24, false},
    {"InfoHeaderCut", 53, 1, 1, 24, false},
    {"WidthZero", 0, 0, 1, 24, false},
    {"WidthNegative", 0, -5, 1, 24, false},
    {"HeightAboveLimit", 0, 1, 16384, 24, false},
    {"HeightBelowMinusLimit", 0, 1, -16384, 24, false},
    {"HeightAtLimit", 0, 1, 16383, 24, true},
    {"HeightAtMinusLimit", 0, 1, -16383, 24, true},
    {"HeightZero", 0, 1, 0, 24, true},
    {"WideWidth", 0, 20000, 1, 24, true},
    {"BitCountZero", 0, 1, 1, 0, false},
    {"BitCountTwo", 0, 1, 1, 2, false},
    {"BitCountFifteen", 0, 1, 1, 15, false},
    {"BitCountSixtyFour", 0, 1, 1, 64, false},
    {"BitCountOne", 0, 1, 1, 1, true},
};

class BmpHeader : public ::testing::TestWithParam<HeaderCase> {};

// Each case alters a field of an otherwise plain file or shortens it, so a refusal can be traced
// to that one change.
TEST_P(BmpHeader, ChecksWidthHeightAndDepth) {
    const HeaderCase &c = GetParam();
    BmpLayout s;
    s.width = c.width;
    s.height = c.height;
    s.bitCount = c.bitCount;
    std::vector<uint8_t> file = BuildBmp(s);
    // The cuts at 13 and 53 each leave a header one byte short: the file header ends at 14 and the
    // info header at 54.
    if (c.cutAt != 0) file.resize(c.cutAt);
    DecodeSession session(file);
    EXPECT_EQ(session.info(), c.infoOk);
    const DecodeContext &context = session.context();
    // The state is 1 after a step that succeeded and 2 after one that failed; FrameResult checks
    // the same pair for the frame request.
    EXPECT_EQ(context.state, c.infoOk ? 1 : 2);
    if (c.infoOk) {
        EXPECT_EQ(context.width, c.width);
        // The sign only tells the storage order and is dropped here: -16383 is reported as 16383.
        EXPECT_EQ(context.height, c.height < 0 ? -c.height : c.height);
        // The stream must rest right behind the two headers, because the first frame request
        // starts by asking for the position and measures from there.
        EXPECT_EQ(session.source().position(), pvtest::kBmpHeadersSize);
        // Only the width and height are filled.
        EXPECT_EQ(context.hasAlpha, 0);
        EXPECT_EQ(context.frameCount, 0);
        EXPECT_EQ(context.keyFrameTimes, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, BmpHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Runs the info step and one frame request into a buffer of two rows with
// the given pitch; returns the frame result, or -1 when the info failed.
int32_t FrameResult(const std::vector<uint8_t> &file, int32_t pitch) {
    DecodeSession session(file);
    // -1 differs from both results the callers compare with, so a case whose info step fails
    // cannot pass as a refused frame.
    if (!session.info()) return -1;
    session.allocate(pitch, 2);
    const int32_t result = session.frame() ? 1 : 0;
    EXPECT_EQ(session.context().state, result == 1 ? 1 : 2);
    return result;
}

struct FrameCase {
    const char *name;
    BmpLayout layout;
    int32_t pitch;  // 0: four bytes per pixel
    bool frameOk;
};
void PrintTo(const FrameCase &c, std::ostream *os) { *os << c.name; }

std::vector<FrameCase> FrameCases() {
    std::vector<FrameCase> cases;
    // Two pixels with a matching palette of two entries, correct apart from the compression, so
    // that a refusal can only come from the pair of depth and compression.
    auto indexed = [](uint16_t bits, uint32_t compression) {
        BmpLayout s = pvtest::PictureLayout(bits, {{1, 0}}, false, Grays(2));
        s.coloursUsed = 2;
        s.compression = compression;
        return s;
    };
    cases.push_back({"EightBitRle4Fails", indexed(8, pvtest::kBiRle4), 0, false});
    cases.push_back({"FourBitRle8Fails", indexed(4, pvtest::kBiRle8), 0, false});
    cases.push_back({"OneBitBitfieldsFails", indexed(1, pvtest::kBiBitfields), 0, false});
    cases.push_back({"EightBitUnknownCompressionFails", indexed(8, 4), 0, false});
    // The control case: the same layout with a compression that fits the depth decodes.
    cases.push_back({"EightBitPlainDecodes", indexed(8, pvtest::kBiRgb), 0, true});
    {
        // Only 8 bytes between the headers and the pixels: no room for 12 bytes of masks.
        BmpLayout s = pvtest::PictureLayout(16, {{0x1234}}, false);
        s.compression = pvtest::kBiBitfields;
        s.masks = pvtest::BitfieldMasks(0xF800, 0x07E0, 0x001F);
        // Sets the pixel offset by hand. Eight bytes lie between it and the headers, and the three
        // masks take 12.
        s.pixelOffset = pvtest::kBmpHeadersSize + 8;
        cases.push_back({"BitfieldsWithoutRoomForMasksFails", s, 0, false});
        // The offset alone makes the difference: with 12 bytes of room the same layout decodes.
        s.pixelOffset = pvtest::kBmpHeadersSize + 12;
        cases.push_back({"BitfieldsWithRoomForMasksDecodes", s, 0, true});
        // A 16-bit file with this compression has no masks to read, so the 8 bytes that were too
        // few above do not matter.
        s.compression = pvtest::kBiRle8;
        s.pixelOffset = pvtest::kBmpHeadersSize + 8;
        cases.push_back({"SixteenBitRle8NeedsNoRoom", s, 0, true});
    }
    // The info step accepts a height of 0, as HeightZero above shows, so the refusal has to come
    // from the frame request.
    BmpLayout zeroHeight;
    zeroHeight.height = 0;
    cases.push_back({"HeightZeroFails", zeroHeight, 0, false});
    {
        BmpLayout s;
        s.width = 20000;
        // 20000 pixels of 3 bytes, so the pixel data is complete and the refusal does not come
        // from missing bytes. The pitch of 80000 that such a row needs is beyond the limit as
        // well.
        s.pixels.assign(60000, 0);
        cases.push_back({"WidthBeyondLimitFails", s, 0, false});
    }
    BmpLayout one;
    one.pixels = StoredRows(24, {{0x123456}});
    // 65532 is 4 * 16383. The image is one pixel wide, so the pitch may be far larger than the row
    // needs, up to this value; the case below goes one byte over.
    cases.push_back({"PitchAtLimitDecodes", one, 65532, true});
    cases.push_back({"PitchAboveLimitFails", one, 65533, false});
    cases.push_back({"NegativePitchFails", one, -4, false});
    return cases;
}

class BmpFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(BmpFrame, ChecksTheRequestAndTheCompression) {
    const FrameCase &c = GetParam();
    // A case without a pitch of its own gets rows packed without padding.
    const int32_t pitch = c.pitch != 0 ? c.pitch : 4 * c.layout.width;
    EXPECT_EQ(FrameResult(BuildBmp(c.layout), pitch), c.frameOk ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, BmpFrame, ::testing::ValuesIn(FrameCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// --- truncated files -------------------------------------------------------

struct CutCase {
    const char *name;
    bool bottomUp;
    // Counted from the end of the headers, so 0 leaves a file of headers only.
    size_t keptPixelBytes;
    std::vector<bool> rowDecoded;  // buffer rows, top first
};
void PrintTo(const CutCase &c, std::ostream *os) { *os << c.name; }

// Four 2-pixel rows of 8 bytes each; a cut inside the third stored row keeps
// two rows. A bottom-up file stores the top rows last, so after the flip the
// missing rows are at the top.
const CutCase kCutCases[] = {
    {"TopDownInThirdRow", false, 20, {true, true, false, false}},
    {"BottomUpInThirdRow", true, 20, {false, false, true, true}},
    {"TopDownOnRowBoundary", false, 24, {true, true, true, false}},
    {"BottomUpNoPixels", true, 0, {false, false, false, false}},
};

class BmpCut : public ::testing::TestWithParam<CutCase> {};

// The decode succeeds even when no pixel data is left; what is missing shows only as unwritten
// rows. With 20 bytes, stored rows 0 and 1 are whole and the third has 4 of its 8 bytes. Top-down
// these are buffer rows 0 and 1, bottom-up they are rows 3 and 2.
TEST_P(BmpCut, ShortPixelDataDecodesTheRowsThatArrived) {
    const CutCase &c = GetParam();
    const std::vector<std::vector<uint32_t>> picture = {
        {0x010101, 0x020202}, {0x030303, 0x040404}, {0x050505, 0x060606}, {0x070707, 0x080808}};
    std::vector<uint8_t> file = BuildBmp(pvtest::PictureLayout(24, picture, c.bottomUp));
    file.resize(pvtest::kBmpHeadersSize + c.keptPixelBytes);
    DecodeSession session(file);
    ASSERT_TRUE(session.decode());
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 2; ++x) {
            // A row that arrived only in part stays unwritten as a whole, even where its first
            // pixel was complete.
            EXPECT_EQ(session.pixel(x, y), c.rowDecoded[y] ? Opaque(picture[y][x]) : kUntouched) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, BmpCut, ::testing::ValuesIn(kCutCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Missing pixels are tolerated, but missing colour data is not: the pixels could not be given
// their colours without it.
TEST(BmpDecoder, CutPaletteOrMasksFailTheFrame) {
    BmpLayout palette = pvtest::PictureLayout(8, {{1}}, false, Grays(4));
    palette.coloursUsed = 4;
    // Leaves room for the four entries of 4 bytes, so the header's own figures are consistent and
    // only the end of the file, after 10 of the 16 bytes, can fail the read.
    palette.pixelOffset = pvtest::kBmpHeadersSize + 16;
    std::vector<uint8_t> file = BuildBmp(palette);
    file.resize(pvtest::kBmpHeadersSize + 10);
    EXPECT_FALSE(DecodeSession(file).decode());

    BmpLayout masks = pvtest::PictureLayout(16, {{1}}, false);
    masks.compression = pvtest::kBiBitfields;
    masks.masks = pvtest::BitfieldMasks(0xF800, 0x07E0, 0x001F);
    file = BuildBmp(masks);
    // One byte short of the 12 that the three masks take.
    file.resize(pvtest::kBmpHeadersSize + 11);
    EXPECT_FALSE(DecodeSession(file).decode());
}

// --- the stream calls ------------------------------------------------------

struct SequenceCase {
    const char *name;
    BmpLayout layout;
    size_t cutAt;                         // 0 keeps the whole file
    // The records name the position before each call: TellRecord(54) asks at 54, SeekToRecord(62,
    // 54) goes to 62 from 54, and ReadRecord(1024, 4, 62) asks for 1024 bytes at 62 and gets 4.
    std::vector<CallRecord> frameCalls;   // the first frame request
    std::vector<CallRecord> repeatCalls;  // a second request; empty: none made
};
void PrintTo(const SequenceCase &c, std::ostream *os) { *os << c.name; }

std::vector<SequenceCase> SequenceCases() {
    std::vector<SequenceCase> cases;
    {
        // 2 x 2, 8 bits, two palette entries: rows of 4 bytes from 62.
        BmpLayout s = pvtest::PictureLayout(8, {{1, 0}, {0, 1}}, true, Grays(2));
        s.coloursUsed = 2;
        cases.push_back({"Palette",
                         s,
                         0,
                         {TellRecord(54), SeekToRecord(54, 54), ReadRecord(8, 8, 54), SeekToRecord(62, 62),
                          ReadRecord(4, 4, 62), ReadRecord(4, 4, 66)},
                         // The repeat measures from the headers' end, not from 70.
                         {TellRecord(70), SeekToRecord(54, 70), ReadRecord(8, 8, 54), SeekToRecord(62, 62),
                          ReadRecord(4, 4, 62), ReadRecord(4, 4, 66)}});
    }
    {
        // The masks occupy 54 to 66. After reading them the decoder steps back to 54 and from
        // there goes to the pixels at 66. The single row is 2 bytes padded to 4, so the repeat
        // starts from 70.
        BmpLayout s = pvtest::PictureLayout(16, {{0x1234}}, false);
        s.compression = pvtest::kBiBitfields;
        s.masks = pvtest::BitfieldMasks(0xF800, 0x07E0, 0x001F);
        cases.push_back({"Bitfields",
                         s,
                         0,
                         {TellRecord(54), SeekToRecord(54, 54), ReadRecord(12, 12, 54), SeekToRecord(54, 66),
                          SeekToRecord(66, 54), ReadRecord(4, 4, 66)},
                         {TellRecord(70), SeekToRecord(54, 70), ReadRecord(12, 12, 54), SeekToRecord(54, 66),
                          SeekToRecord(66, 54), ReadRecord(4, 4, 66)}});
    }
    {
        // There are no masks to read and the pixels begin right at 54, so the three seeks all go
        // from 54 to 54. They are still expected one by one.
        BmpLayout s = pvtest::PictureLayout(16, {{0x1234}}, false);
        cases.push_back(
            {"SixteenBitDefaultMasks",
             s,
             0,
             {TellRecord(54), SeekToRecord(54, 54), SeekToRecord(54, 54), SeekToRecord(54, 54), ReadRecord(4, 4, 54)},
             {}});
    }
    {
        // Neither a palette nor masks are read, which leaves one seek fewer than for 16 bits. The
        // two rows of 3 bytes are padded to 4 and end at 62, where the repeat starts.
        BmpLayout s = pvtest::PictureLayout(24, {{0x1234}, {0x5678}}, true);
        cases.push_back(
            {"TwentyFourBit",
             s,
             0,
             {TellRecord(54), SeekToRecord(54, 54), SeekToRecord(54, 54), ReadRecord(4, 4, 54), ReadRecord(4, 4, 58)},
             {TellRecord(62), SeekToRecord(54, 62), SeekToRecord(54, 54), ReadRecord(4, 4, 54), ReadRecord(4, 4, 58)}});
    }
    {
        // biSize 108: the 3-entry palette stands at 54 + 68 = 122, pixels at 134.
        BmpLayout s = pvtest::PictureLayout(4, {{0, 1, 2}}, false, Grays(3));
        s.infoSize = 108;
        s.coloursUsed = 3;
        cases.push_back({"LongHeaderPalette",
                         s,
                         0,
                         {TellRecord(54), SeekToRecord(54, 54), SeekToRecord(122, 54), ReadRecord(12, 12, 122),
                          SeekToRecord(134, 134), ReadRecord(4, 4, 134)},
                         {}});
    }
    {
        // The compressed data is fetched in 1024-byte reads; an end of bitmap
        // in the first chunk ends the decoding.
        BmpLayout s = pvtest::PictureLayout(8, {{1, 0}}, false, Grays(2));
        s.coloursUsed = 2;
        s.compression = pvtest::kBiRle8;
        // Two commands of two bytes: the read asks for 1024 bytes and receives 4. The end of
        // bitmap is among them, so no second read follows.
        s.pixels = RleBytes().Run(2, 1).EndOfBitmap().bytes();
        cases.push_back({"Rle8",
                         s,
                         0,
                         {TellRecord(54), SeekToRecord(54, 54), ReadRecord(8, 8, 54), SeekToRecord(62, 62),
                          ReadRecord(1024, 4, 62)},
                         {}});
        // The same layout without the end of bitmap. After the 2 bytes the decoder asks again at
        // 64, receives nothing and takes that as the end.
        s.pixels = RleBytes().Run(2, 1).bytes();
        cases.push_back({"Rle8WithoutEnd",
                         s,
                         0,
                         {TellRecord(54), SeekToRecord(54, 54), ReadRecord(8, 8, 54), SeekToRecord(62, 62),
                          ReadRecord(1024, 2, 62), ReadRecord(1024, 0, 64)},
                         {}});
    }
    {
        // A short row ends the rows: no further reads.
        BmpLayout s = pvtest::PictureLayout(24, {{1}, {2}, {3}}, false);
        // Six pixel bytes hold one row of 4 and half of the next. The second read comes back with
        // 2 bytes, and the third row is not asked for.
        cases.push_back(
            {"CutRows",
             s,
             pvtest::kBmpHeadersSize + 6,
             {TellRecord(54), SeekToRecord(54, 54), SeekToRecord(54, 54), ReadRecord(4, 4, 54), ReadRecord(4, 2, 58)},
             {}});
    }
    {
        // An unsupported compression for the depth fails after the seek to the pixels.
        BmpLayout s = pvtest::PictureLayout(8, {{1}}, false, Grays(2));
        s.coloursUsed = 2;
        s.compression = pvtest::kBiRle4;
        cases.push_back({"WrongCompression",
                         s,
                         0,
                         {TellRecord(54), SeekToRecord(54, 54), ReadRecord(8, 8, 54), SeekToRecord(62, 62)},
                         {}});
    }
    return cases;
}

// Copies the records from index `from` on, which must not be beyond the end. Callers pass the
// number of calls made before the request they look at.
std::vector<CallRecord> CallsSince(const MemoryStream &source, size_t from) {
    return std::vector<CallRecord>(source.calls().begin() + static_cast<std::ptrdiff_t>(from), source.calls().end());
}

// Puts one record on a line, for the message of a failed comparison.
std::string Describe(const std::vector<CallRecord> &calls) {
    std::string text;
    for (const CallRecord &r : calls) text += pvtest::ToString(r) + "\n";
    return text;
}

class BmpCalls : public ::testing::TestWithParam<SequenceCase> {};

// Compares the whole list of calls, their order and positions included, so an extra seek or a read
// of another size fails even where the picture would be the same.
TEST_P(BmpCalls, MakesExactlyTheseStreamCalls) {
    const SequenceCase &c = GetParam();
    std::vector<uint8_t> file = BuildBmp(c.layout);
    if (c.cutAt != 0) file.resize(c.cutAt);
    DecodeSession session(file);
    const MemoryStream &source = session.source();
    ASSERT_TRUE(session.info());
    // The probe and its step back, then the two headers read whole.
    const std::vector<CallRecord> info = {
        ReadRecord(8, 8, 0), {Call::Seek, -8, 1, 0, 8, 0}, ReadRecord(14, 14, 0), ReadRecord(40, 40, 14)};
    EXPECT_EQ(source.calls(), info) << source.describeCalls();

    session.allocate();
    // The comparison goes through std::string because name is a plain pointer, and comparing two
    // pointers would not compare the text. This is the one case of the table whose frame is
    // refused; its calls are checked all the same.
    const bool expectOk = c.name != std::string("WrongCompression");
    EXPECT_EQ(session.frame(), expectOk);
    // Skips the four calls of the info step, which the check above has compared already.
    const std::vector<CallRecord> frame = CallsSince(source, info.size());
    EXPECT_EQ(frame, c.frameCalls) << Describe(frame);

    // The repeat is made on the same session, so it starts where the first request left the
    // stream.
    if (!c.repeatCalls.empty()) {
        const size_t before = source.calls().size();
        EXPECT_TRUE(session.frame());
        const std::vector<CallRecord> repeat = CallsSince(source, before);
        EXPECT_EQ(repeat, c.repeatCalls) << Describe(repeat);
    }
    // Covers the info step and the frame requests together: decoding must only read from the
    // host's stream.
    EXPECT_EQ(source.count(Call::Write), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpCalls, ::testing::ValuesIn(SequenceCases()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
