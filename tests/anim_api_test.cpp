// The ten exported animation functions: null handles, creation and release,
// and one playback driven only through the exports.
#include <gtest/gtest.h>

#include <vector>

#include "support/gif_builder.h"
#include "support/memory_stream.h"

namespace {

using pvtest::Call;
using pvtest::MemoryStream;
using pvtest::ThreeFrameGif;

// Red of the colour a frame shows. The playback test expects frame 0 to carry RedOf(1), frame 1
// RedOf(2) and frame 2 RedOf(3), read from buffer[2], the third byte of the first pixel.
uint8_t RedOf(int index) { return pvtest::DistinctColour(index).r; }

// The values set beforehand show that a refused call leaves its output alone: width and height
// stay 5, times[0] stays 7. The current frame of a null handle is 0, unlike the -1 of a live
// animation before its first update.
TEST(AnimApi, EveryExportAcceptsANullHandle) {
    uint8_t pixels[16] = {};
    uint32_t times[2] = {7, 7};
    int32_t width = 5;
    int32_t height = 5;
    EXPECT_FALSE(pvReleaseAnim(nullptr));
    EXPECT_FALSE(pvGetAnimSize(nullptr, &width, &height));
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 5);
    EXPECT_EQ(pvGetAnimLength(nullptr), 0u);
    EXPECT_FALSE(pvSetAnimLoop(nullptr, true));
    EXPECT_EQ(pvGetAnimFrameCount(nullptr), 0);
    EXPECT_FALSE(pvGetAnimKeyFrameTime(nullptr, times, 0, 2));
    EXPECT_EQ(times[0], 7u);
    EXPECT_FALSE(pvUpdateAnim(nullptr, 0, pixels, 8));
    EXPECT_FALSE(SetAnimCurrFrame(nullptr, 0, pixels, 8));
    EXPECT_EQ(GetAnimCurrFrame(nullptr), 0);
    EXPECT_EQ(pvCreateAnim(nullptr, true), nullptr);
}

TEST(AnimApi, CreateOnAStreamThatIsNotAGifReturnsNull) {
    // The bytes begin like a BMP file. Starting at position 3 makes the rewind visible: the
    // recorded seek goes from 3 to 0.
    MemoryStream source(std::vector<uint8_t>{'B', 'M', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'});
    source.setPosition(3);
    EXPECT_EQ(pvCreateAnim(source.stream(), false), nullptr);
    // A seek to position 0 and the read of the header, nothing more.
    const auto &calls = source.calls();
    // An assertion, since the checks below index both records.
    ASSERT_EQ(calls.size(), 2u) << source.describeCalls();
    EXPECT_EQ(calls[0], (pvtest::CallRecord{Call::Seek, 0, 0, 0, 3, 0}));
    EXPECT_EQ(calls[1].call, Call::Read);
    EXPECT_EQ(calls[1].before, 0u);
}

TEST(AnimApi, PlaysThroughTheExports) {
    MemoryStream source(ThreeFrameGif());
    PvAnimation *anim = pvCreateAnim(source.stream(), true);
    ASSERT_NE(anim, nullptr);
    // No frame has been drawn yet; the first update replaces the -1.
    EXPECT_EQ(GetAnimCurrFrame(anim), -1);

    EXPECT_TRUE(pvGetAnimSize(anim, nullptr, nullptr));
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(pvGetAnimSize(anim, &width, nullptr));
    ASSERT_TRUE(pvGetAnimSize(anim, nullptr, &height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(pvGetAnimLength(anim), 60u);
    EXPECT_EQ(pvGetAnimFrameCount(anim), 3);
    uint32_t times[3] = {};
    // The three frames start at 0, 10 and 30 within a length of 60, so they last 10, 20 and 30.
    ASSERT_TRUE(pvGetAnimKeyFrameTime(anim, times, 0, 3));
    EXPECT_EQ(times[1], 10u);
    EXPECT_EQ(times[2], 30u);

    std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 4);
    const int32_t pitch = width * 4;
    // 15 lies between the starts 10 and 30, so frame 1 is drawn.
    ASSERT_TRUE(pvUpdateAnim(anim, 15, buffer.data(), pitch));
    EXPECT_EQ(GetAnimCurrFrame(anim), 1);
    EXPECT_EQ(buffer[2], RedOf(2));
    ASSERT_TRUE(pvUpdateAnim(anim, 65, buffer.data(), pitch));  // wraps to 5
    EXPECT_EQ(GetAnimCurrFrame(anim), 0);
    EXPECT_EQ(buffer[2], RedOf(1));

    // The loop flag is the host's, whatever its value; the next update uses it.
    EXPECT_TRUE(pvSetAnimLoop(anim, false));
    // 65 is past the length of 60; without looping it stays on the last frame instead of wrapping
    // to 5.
    ASSERT_TRUE(pvUpdateAnim(anim, 65, buffer.data(), pitch));
    EXPECT_EQ(GetAnimCurrFrame(anim), 2);
    EXPECT_EQ(buffer[2], RedOf(3));

    ASSERT_TRUE(SetAnimCurrFrame(anim, 1, buffer.data(), pitch));
    EXPECT_EQ(buffer[2], RedOf(2));
    // A pitch of 16 bytes for rows of 12 is refused, and so is a negative first index below.
    EXPECT_FALSE(SetAnimCurrFrame(anim, 0, buffer.data(), pitch + 4));
    EXPECT_FALSE(pvGetAnimKeyFrameTime(anim, times, -1, 1));

    EXPECT_TRUE(pvReleaseAnim(anim));
}

TEST(AnimApi, SetAnimLoopIsTrueForAnyValue) {
    MemoryStream source(ThreeFrameGif());
    PvAnimation *anim = pvCreateAnim(source.stream(), false);
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(pvSetAnimLoop(anim, true));
    EXPECT_TRUE(pvSetAnimLoop(anim, false));
    EXPECT_TRUE(pvReleaseAnim(anim));
}

TEST(AnimApi, CreatedWithoutLoopingHoldsTheLastFrame) {
    MemoryStream source(ThreeFrameGif());
    PvAnimation *anim = pvCreateAnim(source.stream(), false);
    ASSERT_NE(anim, nullptr);
    std::vector<uint8_t> buffer(3 * 2 * 4);
    // A time far beyond the length of 60 still succeeds and draws frame 2.
    ASSERT_TRUE(pvUpdateAnim(anim, 1000, buffer.data(), 12));
    EXPECT_EQ(GetAnimCurrFrame(anim), 2);
    EXPECT_TRUE(pvReleaseAnim(anim));
}

TEST(AnimApi, ReleaseLeavesTheStreamAlone) {
    MemoryStream source(ThreeFrameGif());
    PvAnimation *anim = pvCreateAnim(source.stream(), true);
    ASSERT_NE(anim, nullptr);
    // Forgets the calls that creation made, so the list checked below holds those of the release
    // alone.
    source.clearCalls();
    EXPECT_TRUE(pvReleaseAnim(anim));
    EXPECT_TRUE(source.calls().empty());
}

}  // namespace
