// The GIF timeline at its limits: delays that add up beyond the largest
// 32-bit time stop there (key frame times, the length, and the frame due at a
// time stay consistent with that), and key frame times asked for without a
// place to put them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "anim/gif_animation.h"
#include "support/decode_session.h"
#include "support/gif_builder.h"
#include "support/memory_stream.h"

namespace {

using Pavo::Animation::GifAnimation;
using pvtest::GifBuilder;
using pvtest::MemoryStream;
using pvtest::SolidImage;

constexpr uint16_t kLongestDelay = 65535;
constexpr uint32_t kLatest = UINT32_MAX;

// `count` Graphic Control Extensions of the longest delay: 8 bytes each.
GifBuilder &LongDelays(GifBuilder &gif, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) gif.graphicControl(kLongestDelay);
    return gif;
}

GifBuilder Screen() { return GifBuilder(2, 2, pvtest::DistinctColours(4)); }

GifBuilder &Frame(GifBuilder &gif, uint8_t index) { return gif.image(SolidImage(0, 0, 2, 2, index)); }

// Frame 1 starts at 65535; 65535 delays of 65535 later frame 2 starts at
// 4294901760; two more pass 2^32, where frame 3 and the end of the pass lie.
std::vector<uint8_t> PastTheLatestTime() {
    GifBuilder gif = Screen();
    Frame(LongDelays(gif, 1), 0);
    Frame(LongDelays(gif, 65535), 1);
    Frame(LongDelays(gif, 2), 2);
    Frame(LongDelays(gif, 1), 3);
    return gif.trailer().bytes();
}

struct SaturationCase {
    const char *name;
    std::function<std::vector<uint8_t>()> build;
    std::vector<uint32_t> keyTimes;
    uint32_t length;
};

TEST(GifTimelineLimits, DelaySumsStopAtTheLatestTime) {
    const SaturationCase cases[] = {
        {"the sum passes 2^32 between frames", PastTheLatestTime, {0, 65535, 4294901760u, kLatest}, kLatest},
        {"the sum is exactly 2^32 at the end of the pass",
         [] {
             // 65537 x 65535 is 2^32 - 1: frame 1 starts at the latest time,
             // and its own delay of 1 makes the length 2^32.
             GifBuilder gif = Screen();
             Frame(LongDelays(gif, 65537), 0);
             Frame(gif.graphicControl(1), 1);
             return gif.trailer().bytes();
         },
         {0, kLatest},
         kLatest},
        {"the delays before one image alone pass 2^32",
         [] {
             GifBuilder gif = Screen();
             Frame(gif.graphicControl(10), 0);
             Frame(LongDelays(gif, 65538), 1);
             return gif.trailer().bytes();
         },
         {0, 10},
         kLatest},
    };
    for (const SaturationCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.build();
        MemoryStream source(bytes);
        GifAnimation anim;
        ASSERT_TRUE(anim.Load(source.stream(), true));
        std::vector<uint32_t> times(c.keyTimes.size(), 7);
        ASSERT_EQ(anim.GetAnimFrameCount(), static_cast<int32_t>(times.size()));
        ASSERT_TRUE(anim.GetAnimKeyFrameTime(times.data(), 0, static_cast<int32_t>(times.size())));
        EXPECT_EQ(times, c.keyTimes);
        EXPECT_EQ(anim.GetAnimLength(), c.length);

        // The still decoder reports the same timeline.
        pvtest::DecodeSession session(bytes);
        ASSERT_TRUE(session.info());
        EXPECT_EQ(session.context().animLength, c.length);
        ASSERT_EQ(session.context().frameCount, static_cast<int32_t>(c.keyTimes.size()));
        EXPECT_EQ(session.keyFrameTimes(), c.keyTimes);
    }
}

// Key frame times 0, 65535, 4294901760 and 4294967295, length 4294967295: a
// frame due from the latest time on is due only without looping, exactly as
// a frame that starts where the pass ends.
TEST(GifTimelineLimits, FramesAreDueInTheOrderOfTheStoppedTimes) {
    struct Case {
        bool loop;
        uint32_t time;
        int32_t frame;
    };
    const Case cases[] = {
        {true, 0, 0},           {true, 65534, 0},        {true, 65535, 1},    {true, 4294901759u, 1},
        {true, 4294901760u, 2}, {true, kLatest - 1, 2},  {true, kLatest, 0},  {false, 65535, 1},
        {false, 100000, 1},     {false, kLatest - 1, 2}, {false, kLatest, 3},
    };
    MemoryStream source(PastTheLatestTime());
    GifAnimation anim;
    ASSERT_TRUE(anim.Load(source.stream(), true));
    for (const Case &c : cases) {
        anim.SetAnimLoop(c.loop);
        EXPECT_EQ(anim.FrameAtTime(c.time), c.frame) << "loop " << c.loop << " time " << c.time;
    }
    anim.SetAnimLoop(true);
    EXPECT_EQ(anim.WrapTime(kLatest), 0u);
    EXPECT_EQ(anim.WrapTime(kLatest - 1), kLatest - 1);
    anim.SetAnimLoop(false);
    EXPECT_EQ(anim.WrapTime(kLatest), kLatest);
}

TEST(GifKeyFrameTimes, WithoutAPlaceForTheTimesTheRequestFails) {
    GifBuilder gif = Screen();
    Frame(gif.graphicControl(10), 0);
    Frame(gif.graphicControl(20), 1);
    MemoryStream source(gif.trailer().bytes());
    PvAnimation *anim = pvCreateAnim(source.stream(), true);
    ASSERT_NE(anim, nullptr);
    struct Range {
        int32_t first;
        int32_t count;
    };
    for (const Range &range : {Range{0, 2}, Range{1, 5}, Range{0, 0}, Range{2, 1}, Range{-1, 1}}) {
        EXPECT_FALSE(pvGetAnimKeyFrameTime(anim, nullptr, range.first, range.count))
            << range.first << ", " << range.count;
    }
    uint32_t times[2] = {7, 7};
    EXPECT_TRUE(pvGetAnimKeyFrameTime(anim, times, 0, 2));
    EXPECT_EQ(times[1], 10u);
    pvReleaseAnim(anim);
}

}  // namespace
