// The host's rules of a timeline, which the tool and the Python module
// both apply: how long each frame shows, which frame is due at a time, and
// which frame indices an image has.
#include "timeline.h"

#include <gtest/gtest.h>

#include "errors.h"
#include "image_source.h"

namespace {

// A delay is the gap to the next start: 20 - 0, 30 - 20, 30 - 30, 70 - 30, and for the last frame
// 120 - 70. Two equal starts therefore give a delay of 0.
TEST(Timeline, EachFrameShowsUntilTheNextStartsAndTheLastUntilTheEnd) {
    const uint32_t starts[] = {0, 20, 30, 30, 70};
    const pvhost::Timeline timeline{starts, 5, 120};
    const uint32_t delays[] = {20, 10, 0, 40, 50};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(timeline.delay(i), delays[i]) << i;
    // Built without starts or an end, a timeline still has to answer for frame 0, even when asked
    // to loop.
    const pvhost::Timeline still{};
    EXPECT_EQ(still.start(0), 0u);
    EXPECT_EQ(still.delay(0), 0u);
    EXPECT_EQ(still.frameAt(500, true), 0);
}

TEST(Timeline, AFrameIsDueOnceItsStartHasPassed) {
    const uint32_t starts[] = {0, 15, 30, 45};
    const pvhost::Timeline timeline{starts, 4, 60};
    struct Case {
        uint32_t time;
        bool loop;
        int32_t due;
    };
    // A start belongs to its own frame, so 14 gives frame 0 and 15 gives frame 1. Looping wraps at
    // the end, 60: 75 becomes 15, frame 1. Without looping, times from 60 on stay at frame 3.
    const Case cases[] = {
        {0, true, 0},   {14, true, 0},  {15, true, 1},          {29, false, 1},
        {45, false, 3}, {59, true, 3},  {60, true, 0},          {74, true, 0},
        {75, true, 1},  {60, false, 3}, {UINT32_MAX, false, 3}, {UINT32_MAX, true, 1},  // 4294967295 % 60 is 15
    };
    for (const Case &c : cases) EXPECT_EQ(timeline.frameAt(c.time, c.loop), c.due) << c.time << " " << c.loop;
}

TEST(Timeline, FrameIndicesOutOfRangeAreRefusedWithTheHostsReason) {
    struct Case {
        // Wider than the count, so that INT64_MAX reaches the check and its message unnarrowed.
        int64_t index;
        int32_t count;
        const char *reason;  // nullptr: taken
    };
    const Case cases[] = {
        {0, 1, nullptr},
        {1, 1, "there is only frame 0"},
        {-1, 1, "there is only frame 0"},
        {4, 5, nullptr},
        {5, 5, "there is no frame 5 (the image has 5)"},
        {-1, 5, "there is no frame -1 (the image has 5)"},
        {INT64_MAX, 5, "there is no frame 9223372036854775807 (the image has 5)"},
    };
    for (const Case &c : cases) {
        try {
            pvhost::CheckFrameIndex("a.gif", c.index, c.count);
            // Reached only when nothing was thrown, which is right only for a case without a
            // reason.
            EXPECT_EQ(c.reason, nullptr) << c.index;
        } catch (const pvhost::HostError &error) {
            // Must stop the test here, since the next line would append a null pointer to a
            // string.
            ASSERT_NE(c.reason, nullptr) << c.index;
            EXPECT_EQ(std::string(error.what()), std::string("cannot read a.gif: ") + c.reason);
            EXPECT_EQ(error.kind, pvhost::ErrorKind::Index);
        }
    }
}

}  // namespace
