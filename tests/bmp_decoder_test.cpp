// The BMP decoder: depths, compressions, palettes, masks, storage order,
// truncation, header refusals, repeated requests and the stream calls it makes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/memory_stream.h"

namespace {

using pvtest::BmpSpec;
using pvtest::BuildBmp;
using pvtest::Call;
using pvtest::CallRecord;
using pvtest::MemoryStream;
using pvtest::RleBytes;
using pvtest::StoredRows;

// Every buffer starts filled with this byte, so pixels the decoder leaves
// alone are told apart from decoded ones (decoded alpha is always 255).
constexpr uint8_t kFill = 0xCD;
constexpr uint32_t kUntouched = 0xCDCDCDCD;

struct Frame {
    bool infoOk = false;
    bool frameOk = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> buffer;

    // 0xAARRGGBB of the pixel at column x of buffer row y.
    uint32_t At(int32_t x, int32_t y) const {
        const uint8_t *p = buffer.data() + static_cast<size_t>(y) * pitch + 4 * x;
        return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }
    std::vector<std::vector<uint32_t>> Rows() const {
        std::vector<std::vector<uint32_t>> rows(height, std::vector<uint32_t>(width));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) rows[y][x] = At(x, y);
        return rows;
    }
};

// Reads the info and then `requests` frame 0 requests into a buffer of
// `height` rows of 4 * width + extraPitch bytes; frameOk is the last result.
Frame DecodeOn(MemoryStream &source, int32_t extraPitch = 0, int requests = 1) {
    Frame out;
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = source.stream();
    out.infoOk = pvReadImageInfo(&context) == 1;
    out.width = context.width;
    out.height = context.height;
    if (out.infoOk && context.width >= 1 && context.width <= 64 && context.height >= 1 && context.height <= 64) {
        out.pitch = context.width * 4 + extraPitch;
        out.buffer.assign(static_cast<size_t>(out.pitch) * context.height, kFill);
        context.pixels = out.buffer.data();
        context.pitch = out.pitch;
        for (int i = 0; i < requests; ++i) out.frameOk = pvReadImageFrame(&context, 0) == 1;
    }
    pvDestroyDecoder(&context);
    return out;
}

Frame Decode(const std::vector<uint8_t> &file, int32_t extraPitch = 0, int requests = 1) {
    MemoryStream source(file);
    return DecodeOn(source, extraPitch, requests);
}

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

std::vector<uint32_t> Grays(uint32_t count) {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < count; ++i) palette.push_back(i * 0x010101u);
    return palette;
}

// --- depths ----------------------------------------------------------------

struct DepthCase {
    const char *name;
    BmpSpec spec;
    std::vector<std::vector<uint32_t>> expected;  // 0xAARRGGBB, top row first
};

std::vector<DepthCase> DepthCases() {
    std::vector<DepthCase> cases;
    {
        // 80 00 00 00: the first pixel is index 1 (white), the second index 0.
        BmpSpec s;
        s.width = 2;
        s.bitCount = 1;
        s.palette = {0x000000, 0xFFFFFF};
        s.pixels = {0x80, 0x00, 0x00, 0x00};
        cases.push_back({"OneBitMostSignificantFirst", s, {{Opaque(0xFFFFFF), Opaque(0x000000)}}});
    }
    {
        BmpSpec s = pvtest::PictureSpec(1, {{1, 0, 1, 1, 0, 0, 1, 0, 1}}, false, {0x102030, 0xA0B0C0});
        const uint32_t a = Opaque(0x102030), b = Opaque(0xA0B0C0);
        cases.push_back({"OneBitAcrossBytes", s, {{b, a, b, b, a, a, b, a, b}}});
    }
    {
        BmpSpec s = pvtest::PictureSpec(4, {{0, 15, 3}, {7, 1, 2}}, true, Grays(16));
        auto g = [](uint32_t i) { return Opaque(i * 0x010101u); };
        cases.push_back({"FourBit", s, {{g(0), g(15), g(3)}, {g(7), g(1), g(2)}}});
    }
    {
        BmpSpec s = pvtest::PictureSpec(8, {{0, 200, 255}, {17, 18, 19}}, true, Grays(256));
        auto g = [](uint32_t i) { return Opaque(i * 0x010101u); };
        cases.push_back({"EightBit", s, {{g(0), g(200), g(255)}, {g(17), g(18), g(19)}}});
    }
    {
        // Default 5-5-5 masks; a full channel gives 248, without bit replication.
        BmpSpec s = pvtest::PictureSpec(16, {{0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x8000}}, false);
        cases.push_back({"SixteenBitDefaultMasks",
                         s,
                         {{Opaque(0xF8F8F8), Opaque(0xF80000), Opaque(0x00F800), Opaque(0x0000F8), Opaque(0)}}});
    }
    {
        BmpSpec s = pvtest::PictureSpec(16, {{0xFFFF, 0x0821}}, false);
        s.compression = pvtest::kBiBitfields;
        s.masks = pvtest::BitfieldMasks(0xF800, 0x07E0, 0x001F);
        cases.push_back({"SixteenBitMasks565", s, {{Opaque(0xF8FCF8), Opaque(0x080408)}}});
    }
    {
        BmpSpec s = pvtest::PictureSpec(24, {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0xDDEEFF, 0x000001}}, true);
        cases.push_back({"TwentyFourBit",
                         s,
                         {{Opaque(0x112233), Opaque(0x445566), Opaque(0x778899)},
                          {Opaque(0xAABBCC), Opaque(0xDDEEFF), Opaque(0x000001)}}});
    }
    {
        // The fourth byte is dropped: alpha is always 255.
        BmpSpec s = pvtest::PictureSpec(32, {{0x00112233, 0x80445566, 0xFF778899}}, false);
        cases.push_back({"ThirtyTwoBitIgnoresFourthByte", s, {{Opaque(0x112233), Opaque(0x445566), Opaque(0x778899)}}});
    }
    {
        // 24 and 32 bits ignore the compression field.
        BmpSpec s = pvtest::PictureSpec(24, {{0x123456}}, false);
        s.compression = pvtest::kBiRle8;
        cases.push_back({"TwentyFourBitIgnoresCompression", s, {{Opaque(0x123456)}}});
    }
    {
        // A 16-bit file whose compression is neither none nor bit fields has no
        // masks: every pixel is opaque black.
        BmpSpec s = pvtest::PictureSpec(16, {{0xFFFF, 0x1234}}, false);
        s.compression = pvtest::kBiRle8;
        cases.push_back({"SixteenBitOtherCompressionIsBlack", s, {{Opaque(0), Opaque(0)}}});
    }
    return cases;
}

class BmpDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(BmpDepth, DecodesToBgraTopRowFirst) {
    const DepthCase &c = GetParam();
    const Frame frame = Decode(BuildBmp(c.spec));
    ASSERT_TRUE(frame.infoOk);
    ASSERT_TRUE(frame.frameOk);
    EXPECT_EQ(frame.Rows(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpDepth, ::testing::ValuesIn(DepthCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BmpDecoder, WritesExactlyWidthPixelsPerRow) {
    // Two 1-bit pixels in a row of 32 bits: nothing past the second pixel changes.
    BmpSpec s;
    s.width = 2;
    s.bitCount = 1;
    s.palette = {0x000000, 0xFFFFFF};
    s.pixels = {0x80, 0x00, 0x00, 0x00};
    const Frame frame = Decode(BuildBmp(s), 8);
    ASSERT_TRUE(frame.frameOk);
    EXPECT_EQ(frame.At(0, 0), Opaque(0xFFFFFF));
    EXPECT_EQ(frame.At(1, 0), Opaque(0x000000));
    EXPECT_EQ(frame.At(2, 0), kUntouched);
    EXPECT_EQ(frame.At(3, 0), kUntouched);
}

// --- 16-bit masks ----------------------------------------------------------

struct MaskCase {
    const char *name;
    uint32_t red, green, blue;
    uint32_t value;
    uint32_t expected;  // 0xRRGGBB
};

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

TEST_P(BmpMasks, EachChannelUsesItsOwnShiftAndWidth) {
    const MaskCase &c = GetParam();
    BmpSpec s = pvtest::PictureSpec(16, {{c.value}}, false);
    s.compression = pvtest::kBiBitfields;
    s.masks = pvtest::BitfieldMasks(c.red, c.green, c.blue);
    const Frame frame = Decode(BuildBmp(s));
    ASSERT_TRUE(frame.frameOk);
    EXPECT_EQ(frame.At(0, 0), Opaque(c.expected)) << std::hex << frame.At(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpMasks, ::testing::ValuesIn(kMaskCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- storage order ---------------------------------------------------------

struct OrderCase {
    const char *name;
    uint16_t bitCount;
    uint32_t compression;
};

const OrderCase kOrderCases[] = {
    {"OneBit", 1, pvtest::kBiRgb},      {"FourBit", 4, pvtest::kBiRgb},        {"EightBit", 8, pvtest::kBiRgb},
    {"SixteenBit", 16, pvtest::kBiRgb}, {"TwentyFourBit", 24, pvtest::kBiRgb}, {"ThirtyTwoBit", 32, pvtest::kBiRgb},
    {"Rle8", 8, pvtest::kBiRle8},       {"Rle4", 4, pvtest::kBiRle4},
};

// A 5 x 3 picture whose values fit every depth.
std::vector<std::vector<uint32_t>> OrderPicture(uint16_t bitCount) {
    const uint32_t limit = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0x1000000;
    std::vector<std::vector<uint32_t>> rows(3, std::vector<uint32_t>(5));
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x) rows[y][x] = (y * 5 + x + y / 2) * 0x0A0B07u % limit;
    return rows;
}

BmpSpec OrderSpec(const OrderCase &c, bool bottomUp) {
    const auto picture = OrderPicture(c.bitCount);
    const std::vector<uint32_t> palette = c.bitCount <= 8 ? Grays(1u << c.bitCount) : std::vector<uint32_t>{};
    BmpSpec s = pvtest::PictureSpec(c.bitCount, picture, bottomUp, palette);
    if (c.compression != pvtest::kBiRgb) {
        // Every row as an absolute run, stored in the file's row order.
        s.compression = c.compression;
        RleBytes rle(c.compression == pvtest::kBiRle4);
        for (int32_t k = 0; k < 3; ++k) {
            const auto &row = picture[bottomUp ? 2 - k : k];
            rle.Absolute(std::vector<uint8_t>(row.begin(), row.end())).EndOfLine();
        }
        s.pixels = rle.EndOfBitmap().bytes();
    }
    return s;
}

class BmpOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BmpOrder, BottomUpAndTopDownDecodeIdentically) {
    const Frame bottomUp = Decode(BuildBmp(OrderSpec(GetParam(), true)), 4);
    const Frame topDown = Decode(BuildBmp(OrderSpec(GetParam(), false)), 4);
    ASSERT_TRUE(bottomUp.frameOk);
    ASSERT_TRUE(topDown.frameOk);
    EXPECT_EQ(bottomUp.buffer, topDown.buffer);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_NE(topDown.At(x, y), kUntouched) << x << "," << y;
    EXPECT_NE(topDown.Rows()[0], topDown.Rows()[2]);
    // The padding bytes behind each row stay as they were.
    EXPECT_EQ(bottomUp.At(5, 0), kUntouched);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BmpDecoder, BottomUpFileStoresTheTopRowLast) {
    BmpSpec s;
    s.width = 1;
    s.height = 3;
    s.pixels = StoredRows(24, {{0x000001}, {0x000002}, {0x000003}});
    const Frame frame = Decode(BuildBmp(s));
    ASSERT_TRUE(frame.frameOk);
    EXPECT_EQ(frame.At(0, 0), Opaque(0x000003));
    EXPECT_EQ(frame.At(0, 1), Opaque(0x000002));
    EXPECT_EQ(frame.At(0, 2), Opaque(0x000001));
}

}  // namespace
