// GIF through the decoder functions: what pvReadImageInfo reports, frame
// requests by index and the LZW round trip of the test builder.
#include <gtest/gtest.h>

#include <vector>

#include "support/decode.h"
#include "support/decode_session.h"
#include "support/gif_builder.h"

namespace {

using pvtest::Call;
using pvtest::DecodeSession;
using pvtest::GifBuilder;
using pvtest::GifImage;
using pvtest::SolidImage;
using pvtest::ThreeFrameGif;

// The red byte of a session's pixel.
uint8_t Red(const DecodeSession &gif, int x, int y) { return static_cast<uint8_t>(gif.pixel(x, y) >> 16); }

TEST(GifDecoder, InfoReportsScreenSizeFrameCountLengthAndKeyFrameTimes) {
    const pvtest::Decoded decoded = pvtest::DecodeBytes(ThreeFrameGif());
    ASSERT_TRUE(decoded.infoOk);
    EXPECT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.height, 2);
    // Each key frame time is the sum of the durations before it, so starts at 0, 10 and 30 mean
    // the first two frames last 10 and 20. The last frame adds 30, which gives the length of 60.
    EXPECT_EQ(decoded.animLength, 60u);
    EXPECT_EQ(decoded.frameCount, 3);
    EXPECT_EQ(decoded.keyFrameTimes, (std::vector<uint32_t>{0, 10, 30}));
    EXPECT_EQ(decoded.hasAlpha, 0);
    EXPECT_TRUE(decoded.frameOk);
}

// A frame without a control block contributes no duration, so both frames share the start 0. Key
// frame times may therefore repeat, and code that searches them can rely on ascending order but
// not on strictly increasing values.
TEST(GifDecoder, WithoutControlBlocksLengthIsZeroAndEveryFrameStartsAtZero) {
    GifBuilder gif(2, 2, pvtest::DistinctColours(2));
    gif.image(SolidImage(0, 0, 2, 2, 0)).image(SolidImage(0, 0, 2, 2, 1)).trailer();
    const pvtest::Decoded decoded = pvtest::DecodeBytes(gif.bytes());
    ASSERT_TRUE(decoded.infoOk);
    EXPECT_EQ(decoded.animLength, 0u);
    EXPECT_EQ(decoded.keyFrameTimes, (std::vector<uint32_t>{0, 0}));
}

TEST(GifDecoder, SmallImageOnALargeScreenIsTransparentBlackAround) {
    GifBuilder gif(100, 50, pvtest::DistinctColours(4));
    gif.image(SolidImage(5, 5, 10, 10, 2)).trailer();
    const pvtest::Decoded decoded = pvtest::DecodeBytes(gif.bytes());
    ASSERT_TRUE(decoded.frameOk);
    EXPECT_EQ(decoded.width, 100);
    EXPECT_EQ(decoded.height, 50);
    const pvtest::Rgb colour = pvtest::DistinctColour(2);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Rows are packed without padding, four bytes to a pixel in the order blue, green,
            // red, alpha. Pixel (5, 5), the first one inside the image, starts at byte (5 * 100 +
            // 5) * 4 = 2020.
            const uint8_t *p = &decoded.pixels[(static_cast<size_t>(y) * 100 + x) * 4];
            const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            const std::vector<uint8_t> want =
                inside ? std::vector<uint8_t>{colour.b, colour.g, colour.r, 255} : std::vector<uint8_t>{0, 0, 0, 0};
            ASSERT_EQ(std::vector<uint8_t>(p, p + 4), want) << x << "," << y;
        }
    }
}

// Index 3 of a three-frame file wraps to 3 % 3 = 0, so the first request shows the colour of frame
// 0. Asking again for the frame that is already current succeeds without reading the stream or
// writing to the buffer.
TEST(GifDecoder, FrameIndexWrapsAndTheCurrentFrameIsLeftAlone) {
    DecodeSession gif(ThreeFrameGif());
    ASSERT_TRUE(gif.info());
    gif.allocate();
    ASSERT_TRUE(gif.frame(3));
    EXPECT_EQ(Red(gif, 0, 0), pvtest::DistinctColour(1).r);
    ASSERT_TRUE(gif.frame(2));
    EXPECT_EQ(Red(gif, 2, 1), pvtest::DistinctColour(3).r);
    // The fresh fill makes a write show up in the pixel check, and the emptied call list makes a
    // read show up, so the repeated request is tested for both.
    gif.refill();
    gif.source().clearCalls();
    ASSERT_TRUE(gif.frame(2));
    EXPECT_TRUE(gif.source().calls().empty());
    EXPECT_EQ(gif.pixel(2, 1), pvtest::kUntouchedPixel);
}

// Going back means decoding again from the beginning: the first stream call has to be a seek with
// offset 0 and origin 0, the start of the file. The state stays 1 afterwards, so the rewind is an
// ordinary request and not an error.
TEST(GifDecoder, EarlierFrameRereadsFromTheStart) {
    DecodeSession gif(ThreeFrameGif());
    ASSERT_TRUE(gif.info());
    gif.allocate();
    ASSERT_TRUE(gif.frame(2));
    gif.source().clearCalls();
    ASSERT_TRUE(gif.frame(1));
    ASSERT_FALSE(gif.source().calls().empty());
    EXPECT_EQ(gif.source().calls().front().call, Call::Seek);
    EXPECT_EQ(gif.source().calls().front().arg1, 0);
    EXPECT_EQ(gif.source().calls().front().arg2, 0);
    EXPECT_EQ(Red(gif, 1, 1), pvtest::DistinctColour(2).r);
    EXPECT_EQ(gif.context().state, 1);
}

// Having no images is a success, not a failure. The key frame times are null here, so a caller has
// to look at frameCount before indexing them.
TEST(GifDecoder, GifWithoutImagesHasNoFramesAndFrameZeroDrawsNothing) {
    DecodeSession gif(GifBuilder(4, 4, pvtest::DistinctColours(2)).trailer().bytes());
    ASSERT_TRUE(gif.info());
    EXPECT_EQ(gif.context().frameCount, 0);
    EXPECT_EQ(gif.context().keyFrameTimes, nullptr);
    EXPECT_EQ(gif.context().animLength, 0u);
    gif.allocate();
    EXPECT_TRUE(gif.frame(0));
    EXPECT_TRUE(gif.untouched());
}

TEST(GifDecoder, ScreenOfHeightZeroReadsItsInformation) {
    GifBuilder gif(5, 0, pvtest::DistinctColours(2));
    gif.trailer();
    DecodeSession decoder(gif.bytes());
    ASSERT_TRUE(decoder.info());
    EXPECT_EQ(decoder.context().width, 5);
    EXPECT_EQ(decoder.context().height, 0);
}

// The screen is 3 pixels wide, so the accepted pitch is 12 and this one is 16. The request is
// refused before the stream is touched or a pixel written, and it leaves the context in state 2.
TEST(GifDecoder, PitchOtherThanFourTimesWidthFailsTheFrame) {
    DecodeSession gif(ThreeFrameGif());
    ASSERT_TRUE(gif.info());
    gif.allocate((gif.context().width + 1) * 4);
    gif.source().clearCalls();
    EXPECT_FALSE(gif.frame(0));
    EXPECT_EQ(gif.context().state, 2);
    EXPECT_TRUE(gif.source().calls().empty());
    EXPECT_TRUE(gif.untouched());
}

// The signature takes 6 bytes and the screen descriptor 7. Ten bytes end after the width and
// height, while the second input holds all 13 and has nothing behind them, so the two fail at
// different points of the load.
TEST(GifDecoder, NotALoadableGifFailsTheInformation) {
    std::vector<uint8_t> bytes = ThreeFrameGif();
    bytes.resize(10);  // inside the logical screen descriptor
    const pvtest::Decoded decoded = pvtest::DecodeBytes(bytes);
    EXPECT_FALSE(decoded.infoOk);
    const pvtest::Decoded other = pvtest::DecodeBytes({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(other.infoOk);  // cut before any record
}

TEST(GifDecoder, DestroyReleasesTheKeyFrameTimes) {
    DecodeSession gif(ThreeFrameGif());
    ASSERT_TRUE(gif.info());
    ASSERT_NE(gif.context().keyFrameTimes, nullptr);
    // Destroying clears both pointers and sets state 2, the same value that a refused frame
    // request leaves.
    gif.destroy();
    EXPECT_EQ(gif.context().keyFrameTimes, nullptr);
    EXPECT_EQ(gif.context().decoder, nullptr);
    EXPECT_EQ(gif.context().state, 2);
}

// The builder's LZW against giflib's decoder: small images, images long
// enough to fill the code table (and so to need clear codes), every code size.
TEST(GifDecoder, BuilderImagesRoundTripThroughGiflib) {
    struct Case {
        uint16_t width;
        uint16_t height;
        int colours;
        bool interlaced;
    };
    const Case cases[] = {{1, 1, 2, false},   {7, 3, 4, false},      {64, 64, 256, false}, {200, 150, 4, false},
                          {33, 17, 16, true}, {300, 200, 256, true}, {5, 1, 8, false},     {128, 1, 32, false}};
    // The fixed seed gives the same pictures on every run. It carries on from case to case, so
    // adding or reordering cases changes the noise in the later ones.
    uint32_t seed = 12345;
    auto random = [&seed] {
        // Unsigned overflow wraps by definition, which the generator depends on. The shift drops
        // the low bits, whose patterns repeat soonest, and leaves values from 0 to 65535.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " colours " +
                     std::to_string(c.colours));
        GifImage image;
        image.width = c.width;
        image.height = c.height;
        // The indices stay in display order even when this is set, because the comparison below
        // matches index i with pixel i in both cases.
        image.interlaced = c.interlaced;
        for (size_t i = 0; i < static_cast<size_t>(c.width) * c.height; ++i) {
            // Runs as well as noise, so both long and short strings occur.
            const bool run = (i / 97) % 2 == 0;
            // Bands of 97 pixels alternate: 0 to 96 are runs, 97 to 193 noise. Within a run band
            // the index changes every 13 pixels, so with 4 colours pixels 0 to 12 get index 0, 13
            // to 25 index 1, and pixel 52 is back at 0. The modulo keeps each index inside the
            // colour table.
            image.indices.push_back(static_cast<uint8_t>(run ? (i / 13) % c.colours : random() % c.colours));
        }
        GifBuilder gif(c.width, c.height, pvtest::DistinctColours(static_cast<size_t>(c.colours)));
        gif.image(image).trailer();
        const pvtest::Decoded decoded = pvtest::DecodeBytes(gif.bytes());
        ASSERT_TRUE(decoded.frameOk);
        // The image covers the whole screen at offset 0, so index i belongs to the pixel at byte i
        // * 4, and each alpha must be 255.
        for (size_t i = 0; i < image.indices.size(); ++i) {
            const pvtest::Rgb colour = pvtest::DistinctColour(image.indices[i]);
            ASSERT_EQ(decoded.pixels[i * 4 + 2], colour.r) << "pixel " << i;
            ASSERT_EQ(decoded.pixels[i * 4 + 3], 255) << "pixel " << i;
        }
    }
}

}  // namespace
