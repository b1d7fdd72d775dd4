// Rules the still-image decoders share, one table per rule: frame 0 is the
// only frame; a repeated request decodes the picture again (BMP, which reads
// its pixels from their offset) or fails and ends the context (PNG and
// JPEG, whose data has been read to its end), a container doing what the
// image inside does; and nothing that libpng or libjpeg says ever reaches
// the host's standard output or error.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/decode.h"
#include "support/decode_session.h"
#include "support/jpeg_builder.h"
#include "support/png_builder.h"
#include "support/qbx_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pvtest::BmpLayout;
using pvtest::DecodeSession;
using pvtest::Grays;
using pvtest::RleBytes;

// A picture of every pixel position in a distinct colour, RGBA 8-bit.
Bytes PngGradient(uint32_t width, uint32_t height, bool interlaced = false) {
    pvtest::PngLayout picture;
    picture.width = width;
    picture.height = height;
    picture.interlaced = interlaced;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            picture.samples.insert(picture.samples.end(),
                                   {static_cast<uint16_t>(x * 7 % 256), static_cast<uint16_t>(y * 13 % 256),
                                    static_cast<uint16_t>((x + y) % 256), static_cast<uint16_t>(255 - x % 256)});
        }
    }
    return pvtest::BuildPng(picture);
}

Bytes Jpeg(int width, int height, bool progressive) {
    return pvtest::BuildJpeg(pvtest::MakeJpegLayout(pvtest::JpegColour::YCbCr, width, height, 2, 2, progressive));
}

Bytes Bmp(const BmpLayout &layout) { return pvtest::BuildBmp(layout); }

struct StillCase {
    std::string name;
    Bytes file;
    bool repeatDecodes;  // a second frame request decodes the picture again
};
void PrintTo(const StillCase &c, std::ostream *os) { *os << c.name; }

std::vector<StillCase> StillCases() {
    std::vector<StillCase> cases;
    cases.push_back({"PngRgba", PngGradient(4, 4), false});
    cases.push_back({"PngSmall", PngGradient(2, 2), false});
    cases.push_back({"PngInterlaced", PngGradient(5, 3, true), false});
    cases.push_back({"JpegBaseline", Jpeg(20, 10, false), false});
    cases.push_back({"JpegProgressive", Jpeg(20, 10, true), false});
    // Every way the BMP decoder reads pixels.
    const std::vector<std::vector<uint32_t>> picture = {{1, 2, 3}, {3, 0, 1}};
    cases.push_back({"BmpTwentyFourBit", Bmp(pvtest::PictureLayout(24, {{0x102030, 0x405060}}, true)), true});
    cases.push_back({"BmpThirtyTwoBit", Bmp(pvtest::PictureLayout(32, {{0x102030, 0x405060}}, false)), true});
    cases.push_back({"BmpSixteenBitDefaultMasks", Bmp(pvtest::PictureLayout(16, {{0x7FFF, 0x1234}}, true)), true});
    BmpLayout masks = pvtest::PictureLayout(16, {{0xFFFF, 0x1234}}, true);
    masks.compression = pvtest::kBiBitfields;
    masks.masks = pvtest::BitfieldMasks(0x001F, 0x07E0, 0xF800);
    cases.push_back({"BmpSixteenBitBitfields", Bmp(masks), true});
    cases.push_back(
        {"BmpOneBit", Bmp(pvtest::PictureLayout(1, {{1, 0, 1}, {0, 1, 1}}, true, {0x112233, 0x445566})), true});
    cases.push_back({"BmpFourBit", Bmp(pvtest::PictureLayout(4, picture, true, Grays(16))), true});
    cases.push_back({"BmpEightBit", Bmp(pvtest::PictureLayout(8, picture, false, Grays(256))), true});
    BmpLayout rle8 = pvtest::PictureLayout(8, picture, false, Grays(256));
    rle8.compression = pvtest::kBiRle8;
    rle8.pixels = RleBytes().Run(3, 9).EndOfLine().Absolute({4, 5, 6}).EndOfBitmap().bytes();
    cases.push_back({"BmpRle8", Bmp(rle8), true});
    BmpLayout rle4 = pvtest::PictureLayout(4, picture, true, Grays(16));
    rle4.compression = pvtest::kBiRle4;
    rle4.pixels = RleBytes(true).Run(3, 0x9A).EndOfLine().Absolute({4, 5, 6}).EndOfBitmap().bytes();
    cases.push_back({"BmpRle4", Bmp(rle4), true});
    BmpLayout v5 = pvtest::PictureLayout(8, picture, true, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    v5.infoSize = 124;
    v5.coloursUsed = 4;
    cases.push_back({"BmpEightBitV5Header", Bmp(v5), true});
    // A container follows the image it embeds.
    cases.push_back({"QbxAroundPng", pvtest::QbxContainer({}, PngGradient(4, 4)), false});
    cases.push_back({"QbxAroundBmp", pvtest::QbxContainer({}, Bmp(rle8)), true});
    return cases;
}

class StillFrames : public ::testing::TestWithParam<StillCase> {};

// Refused before any stream call or write, and the context ends: a request
// for frame 0 afterwards fails too.
TEST_P(StillFrames, OnlyFrameZeroExists) {
    for (const int32_t index : {1, -1, INT32_MAX}) {
        SCOPED_TRACE(index);
        DecodeSession session(GetParam().file);
        ASSERT_TRUE(session.info());
        session.allocate();
        session.source().clearCalls();
        EXPECT_FALSE(session.frame(index));
        EXPECT_TRUE(session.source().calls().empty());
        EXPECT_TRUE(session.untouched());
        EXPECT_EQ(session.context().state, 2);
        EXPECT_FALSE(session.frame(0));
        EXPECT_TRUE(session.untouched());
    }
}

TEST_P(StillFrames, RepeatedRequestDecodesAgainOrEndsTheContext) {
    const StillCase &c = GetParam();
    DecodeSession session(c.file);
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(session.context().state, 1);
    const std::vector<uint8_t> first = session.packed();
    const std::vector<uint8_t> untouched(first.size(), pvtest::kUntouched);
    // Each repeat into a buffer of its own, so that a write through a pointer
    // kept from an earlier request shows in the first one.
    for (int repeat = 0; repeat < 3; ++repeat) {
        SCOPED_TRACE("repeat " + std::to_string(repeat));
        std::vector<uint8_t> again(first.size(), pvtest::kUntouched);
        session.context().pixels = again.data();
        EXPECT_EQ(session.frame(), c.repeatDecodes);
        EXPECT_EQ(again, c.repeatDecodes ? first : untouched);
        EXPECT_EQ(session.packed(), first);
        EXPECT_EQ(session.context().state, c.repeatDecodes ? 1 : 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, StillFrames, ::testing::ValuesIn(StillCases()),
                         [](const auto &info) { return info.param.name; });

// A file the wrapped library fails on, one it only warns about, and the
// sound file the warned one decodes like.
struct QuietCase {
    const char *name;
    Bytes sound;
    Bytes warned;
    Bytes failed;
};

std::vector<QuietCase> QuietCases() {
    std::vector<QuietCase> cases;
    {
        // A bad checksum on the IHDR is an error; one on an unused ancillary
        // chunk only a warning.
        const Bytes file = PngGradient(3, 3);
        Bytes badHeader = file;
        badHeader[29] ^= 1;
        Bytes badText(file.begin(), file.begin() + 33);
        for (uint8_t byte : std::initializer_list<uint8_t>{0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0, 0, 0, 0}) {
            badText.push_back(byte);
        }
        badText.insert(badText.end(), file.begin() + 33, file.end());
        cases.push_back({"Png", file, badText, badHeader});
    }
    {
        // Stray bytes before a marker are a warning; a file that ends before
        // its scan an error.
        const Bytes file = Jpeg(32, 32, false);
        const long sos = pvtest::FindJpegMarker(file, 0xDA);
        Bytes stray = file;
        if (sos > 0) stray.insert(stray.begin() + sos, {0x12, 0x34, 0x56});
        cases.push_back({"Jpeg", file, stray, Bytes(file.begin(), file.begin() + (sos > 0 ? sos : 0))});
    }
    return cases;
}

class WrappedLibraries : public ::testing::TestWithParam<QuietCase> {};

TEST_P(WrappedLibraries, ErrorsAndWarningsPrintNothing) {
    const QuietCase &c = GetParam();
    ASSERT_NE(c.warned, c.sound);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const pvtest::Decoded failed = pvtest::DecodeBytes(c.failed);
    const pvtest::Decoded warned = pvtest::DecodeBytes(c.warned);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(failed.infoOk);
    EXPECT_TRUE(warned.frameOk);
    EXPECT_EQ(warned.pixels, pvtest::DecodeBytes(c.sound).pixels);
}

INSTANTIATE_TEST_SUITE_P(Formats, WrappedLibraries, ::testing::ValuesIn(QuietCases()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
