// GifAnimation on GIFs built in code: the load scan and its stream calls, the
// timeline, frame requests (forward, rewind, modulo), composition over the
// canvas with the disposal methods, transparency, colour tables, interlacing
// and damaged input.
#include "anim/gif_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <memory>

#include "support/decode_session.h"
#include "support/gif_builder.h"
#include "support/memory_stream.h"

namespace {

using Pavo::Animation::GifAnimation;
using pvtest::Call;
using pvtest::CallRecord;
using pvtest::GifBuilder;
using pvtest::GifImage;
using pvtest::MemoryStream;
using pvtest::SolidImage;

using Pixel = std::array<uint8_t, 4>;

Pixel Bgra(int index) {
    const pvtest::Rgb colour = pvtest::DistinctColour(index);
    return {colour.b, colour.g, colour.r, 255};
}
constexpr Pixel kTransparentBlack{0, 0, 0, 0};
constexpr uint8_t kSentinel = pvtest::kUntouched;
constexpr Pixel kUntouched{kSentinel, kSentinel, kSentinel, kSentinel};

// A loaded animation over an in-memory stream, with one host buffer.
struct Playback {
    explicit Playback(const std::vector<uint8_t> &bytes) : source(bytes) {}

    bool load(bool loop = true) {
        if (!anim.Load(source.stream(), loop)) return false;
        anim.GetAnimSize(&width, &height);
        buffer.assign(static_cast<size_t>(width) * height * 4, kSentinel);
        return true;
    }
    bool frame(int32_t index) { return anim.SetAnimCurrFrame(index, buffer.data(), width * 4); }
    bool at(uint32_t time) { return anim.UpdateAnim(time, buffer.data(), width * 4); }
    Pixel pixel(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        return {buffer[at], buffer[at + 1], buffer[at + 2], buffer[at + 3]};
    }
    std::vector<uint32_t> keyTimes() {
        std::vector<uint32_t> times(static_cast<size_t>(anim.GetAnimFrameCount()));
        anim.GetAnimKeyFrameTime(times.data(), 0, anim.GetAnimFrameCount());
        return times;
    }

    MemoryStream source;
    GifAnimation anim;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> buffer;
};

// A 4 x 4 screen and three full-screen frames of indices 1, 2 and 3.
GifBuilder ThreeFrames(uint16_t d0 = 10, uint16_t d1 = 20, uint16_t d2 = 30) {
    return pvtest::ThreeFrames(4, 4, d0, d1, d2);
}

// ---------------------------------------------------------------- timeline

struct TimelineCase {
    const char *name;
    std::function<std::vector<uint8_t>()> build;
    std::vector<uint32_t> keyTimes;
    uint32_t length;
};

TEST(GifTimeline, KeyFrameTimesAndLengthFollowTheGraphicControlDelays) {
    const TimelineCase cases[] = {
        {"delays 10 20 30", [] { return ThreeFrames().trailer().bytes(); }, {0, 10, 30}, 60},
        {"a control block after the last image counts in the length",
         [] { return ThreeFrames().graphicControl(40).trailer().bytes(); },
         {0, 10, 30},
         100},
        {"a zero delay plays as 10, a delay of 1 stays 1",
         [] { return ThreeFrames(0, 1, 0).trailer().bytes(); },
         {0, 10, 11},
         21},
        {"no control blocks at all",
         [] {
             GifBuilder gif(2, 2, pvtest::DistinctColours(2));
             gif.image(SolidImage(0, 0, 2, 2, 0)).image(SolidImage(0, 0, 2, 2, 1)).image(SolidImage(0, 0, 1, 1, 1));
             return gif.trailer().bytes();
         },
         {0, 0, 0},
         0},
        {"a first image without control block, then delay 50",
         [] {
             GifBuilder gif(2, 2, pvtest::DistinctColours(2));
             gif.image(SolidImage(0, 0, 2, 2, 0)).graphicControl(50).image(SolidImage(0, 0, 2, 2, 1));
             return gif.trailer().bytes();
         },
         {0, 0},
         50},
        {"two control blocks before one image add up",
         [] {
             GifBuilder gif(2, 2, pvtest::DistinctColours(2));
             gif.graphicControl(5).graphicControl(7).image(SolidImage(0, 0, 2, 2, 0));
             gif.graphicControl(3).image(SolidImage(0, 0, 2, 2, 1));
             return gif.trailer().bytes();
         },
         {0, 12},
         15},
        {"no images", [] { return GifBuilder(3, 3, pvtest::DistinctColours(2)).trailer().bytes(); }, {}, 0},
        {"no trailer", [] { return ThreeFrames().bytes(); }, {0, 10, 30}, 60},
        {"comments and a stored loop count change nothing",
         [] {
             GifBuilder gif(4, 4, pvtest::DistinctColours(4));
             gif.loopCount(3).comment("first").graphicControl(10).image(SolidImage(0, 0, 4, 4, 1));
             gif.comment(std::string(600, 'c')).graphicControl(20).image(SolidImage(0, 0, 4, 4, 2));
             return gif.comment("after").trailer().bytes();
         },
         {0, 10},
         30},
    };
    for (const TimelineCase &c : cases) {
        SCOPED_TRACE(c.name);
        Playback play(c.build());
        ASSERT_TRUE(play.load());
        EXPECT_EQ(play.anim.GetAnimFrameCount(), static_cast<int32_t>(c.keyTimes.size()));
        EXPECT_EQ(play.keyTimes(), c.keyTimes);
        EXPECT_EQ(play.anim.GetAnimLength(), c.length);
        EXPECT_EQ(play.anim.GetAnimCurrFrame(), -1);
    }
}

TEST(GifTimeline, TimesMapToFramesWithAndWithoutLooping) {
    struct Case {
        bool loop;
        uint32_t time;
        int32_t frame;
    };
    const Case cases[] = {
        {true, 0, 0},  {true, 9, 0},   {true, 10, 1},  {true, 29, 1},  {true, 30, 2},
        {true, 59, 2}, {true, 60, 0},  {true, 75, 1},  {true, 95, 2},  {true, UINT32_MAX, 1},
        {false, 0, 0}, {false, 10, 1}, {false, 59, 2}, {false, 60, 2}, {false, 1000, 2},
    };
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    for (const Case &c : cases) {
        play.anim.SetAnimLoop(c.loop);
        EXPECT_EQ(play.anim.FrameAtTime(c.time), c.frame) << "loop " << c.loop << " time " << c.time;
    }
    // 4294967295 mod 60 is 15.
    play.anim.SetAnimLoop(true);
    EXPECT_EQ(play.anim.WrapTime(UINT32_MAX), 15u);
}

TEST(GifTimeline, StoredLoopCountLeavesLoopingToTheHost) {
    for (uint16_t stored : {0, 1, 5}) {
        GifBuilder gif(2, 2, pvtest::DistinctColours(4));
        gif.loopCount(stored).graphicControl(10).image(SolidImage(0, 0, 2, 2, 1));
        gif.graphicControl(10).image(SolidImage(0, 0, 2, 2, 2)).trailer();
        for (bool loop : {false, true}) {
            Playback play(gif.bytes());
            ASSERT_TRUE(play.load(loop));
            EXPECT_EQ(play.anim.FrameAtTime(25), loop ? 0 : 1) << "stored " << stored << " loop " << loop;
        }
    }
}

TEST(GifTimeline, OneFrameOrNoLengthAlwaysGivesFrameZero) {
    GifBuilder single(2, 2, pvtest::DistinctColours(2));
    single.graphicControl(40).image(SolidImage(0, 0, 2, 2, 1)).trailer();
    GifBuilder noDelays(2, 2, pvtest::DistinctColours(2));
    noDelays.image(SolidImage(0, 0, 2, 2, 0)).image(SolidImage(0, 0, 2, 2, 1)).trailer();
    for (const auto &bytes : {single.bytes(), noDelays.bytes()}) {
        Playback play(bytes);
        ASSERT_TRUE(play.load(false));
        for (uint32_t time : {0u, 5u, 40u, 41u, 100000u}) EXPECT_EQ(play.anim.FrameAtTime(time), 0) << time;
    }
}

TEST(GifTimeline, ZeroDelayFirstFrameMakesEveryTimeShowTheLastFrame) {
    GifBuilder gif(2, 2, pvtest::DistinctColours(2));
    gif.image(SolidImage(0, 0, 2, 2, 0)).graphicControl(50).image(SolidImage(0, 0, 2, 2, 1)).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    for (uint32_t time : {0u, 25u, 49u, 50u, 99u}) EXPECT_EQ(play.anim.FrameAtTime(time), 1) << time;
}

TEST(GifTimeline, KeyFrameTimeRangesAreClippedToTheFrames) {
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    std::array<uint32_t, 5> times{};
    times.fill(77);
    EXPECT_TRUE(play.anim.GetAnimKeyFrameTime(times.data(), 2, 5));
    EXPECT_EQ(times, (std::array<uint32_t, 5>{30, 77, 77, 77, 77}));
    times.fill(77);
    EXPECT_TRUE(play.anim.GetAnimKeyFrameTime(times.data(), 3, 5));
    EXPECT_EQ(times[0], 77u);
    EXPECT_FALSE(play.anim.GetAnimKeyFrameTime(times.data(), -1, 5));
    EXPECT_TRUE(play.anim.GetAnimKeyFrameTime(times.data(), 1, 0));
    EXPECT_TRUE(play.anim.GetAnimKeyFrameTime(times.data(), 1, -4));
    // first + count passes INT32_MAX: the sum is taken in 64 bits.
    times.fill(77);
    EXPECT_TRUE(play.anim.GetAnimKeyFrameTime(times.data(), 1, INT32_MAX));
    EXPECT_EQ(times, (std::array<uint32_t, 5>{10, 30, 77, 77, 77}));
}

// ------------------------------------------------------------- stream calls

TEST(GifLoad, StreamSeesSeekOpenTellScanSeekOpenSeekBack) {
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    const auto &calls = play.source.calls();
    ASSERT_GE(calls.size(), 6u);
    // seek 0, the reads of the first open, tell ...
    EXPECT_EQ(calls.front(), (CallRecord{Call::Seek, 0, 0, 0, 0, 0}));
    size_t i = 1;
    std::vector<int64_t> firstOpen;
    while (i < calls.size() && calls[i].call == Call::Read) firstOpen.push_back(calls[i++].arg1);
    ASSERT_LT(i, calls.size());
    ASSERT_EQ(calls[i].call, Call::Tell) << play.source.describeCalls();
    const uint32_t firstRecord = calls[i].after;
    // header (6) + screen descriptor (7) + a global table of 4 colours (12)
    EXPECT_EQ(firstRecord, 25u);
    ++i;
    // ... the scan's reads up to the trailer, seek 0 ...
    size_t scanReads = 0;
    while (i < calls.size() && calls[i].call == Call::Read) ++i, ++scanReads;
    EXPECT_GT(scanReads, 0u);
    ASSERT_LT(i, calls.size());
    const uint32_t end = static_cast<uint32_t>(play.source.data().size());
    EXPECT_EQ(calls[i], (CallRecord{Call::Seek, 0, 0, 0, end, 0}));
    ++i;
    // ... the same reads for the second open, and the seek back to the records.
    std::vector<int64_t> secondOpen;
    while (i < calls.size() && calls[i].call == Call::Read) secondOpen.push_back(calls[i++].arg1);
    EXPECT_EQ(secondOpen, firstOpen);
    ASSERT_EQ(i + 1, calls.size()) << play.source.describeCalls();
    EXPECT_EQ(calls[i].call, Call::Seek);
    EXPECT_EQ(calls[i].arg1, firstRecord);
    EXPECT_EQ(calls[i].arg2, 0);
    EXPECT_EQ(play.source.position(), firstRecord);
    EXPECT_EQ(play.source.count(Call::Write), 0u);
}

TEST(GifLoad, RewindSeeksToZeroReopensAndReadsOnlyUpToTheFrame) {
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(2));
    const uint32_t behindFrame2 = play.source.position();
    play.source.clearCalls();
    ASSERT_TRUE(play.frame(0));
    const auto &calls = play.source.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), (CallRecord{Call::Seek, 0, 0, 0, behindFrame2, 0}));
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i].call, Call::Read) << i;
    EXPECT_EQ(play.source.count(Call::Tell), 0u);
    EXPECT_LT(play.source.position(), behindFrame2);
    EXPECT_EQ(play.pixel(0, 0), Bgra(1));
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), 0);
}

TEST(GifLoad, ForwardRequestReadsOnWithoutSeeking) {
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    play.source.clearCalls();
    ASSERT_TRUE(play.frame(2));
    EXPECT_EQ(play.source.count(Call::Seek), 0u);
    EXPECT_EQ(play.source.count(Call::Tell), 0u);
    EXPECT_EQ(play.pixel(3, 3), Bgra(3));
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), 2);
}

// ------------------------------------------------------------ load failures

TEST(GifLoad, RefusesWhatIsNotALoadableGif) {
    const std::vector<uint8_t> whole = ThreeFrames().comment("a comment after the frames").trailer().bytes();
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"not a GIF", {'P', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
        {"empty", {}},
        {"header cut inside the screen descriptor", {whole.begin(), whole.begin() + 9}},
        // The comment sits before the trailer; cut in its data.
        {"cut inside an extension after whole images", {whole.begin(), whole.end() - 8}},
        {"an unknown record before any image", GifBuilder(2, 2).raw({0x99}).bytes()},
        {"cut right after the header, before any record", GifBuilder(2, 2).bytes()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream source(c.bytes);
        GifAnimation anim;
        EXPECT_FALSE(anim.Load(source.stream(), true));
    }
    GifAnimation anim;
    EXPECT_FALSE(anim.Load(nullptr, true));
}

TEST(GifLoad, ImageCutOffInItsPixelDataStillCountsWithItsDelay) {
    GifBuilder gif = ThreeFrames();
    std::vector<uint8_t> bytes = gif.bytes();
    bytes.resize(bytes.size() - 3);  // into the last image's LZW data
    Playback play(bytes);
    ASSERT_TRUE(play.load());
    EXPECT_EQ(play.keyTimes(), (std::vector<uint32_t>{0, 10, 30}));
    EXPECT_EQ(play.anim.GetAnimLength(), 60u);
    EXPECT_TRUE(play.frame(1));
    EXPECT_EQ(play.pixel(0, 0), Bgra(2));
    // The damaged frame still composes what it can and succeeds.
    EXPECT_TRUE(play.frame(2));
}

TEST(GifLoad, ImageReachingOutsideTheScreenEndsTheScanAndCannotBeDrawn) {
    GifBuilder gif(4, 4, pvtest::DistinctColours(4));
    gif.graphicControl(10).image(SolidImage(0, 0, 4, 4, 1));
    gif.graphicControl(20).image(SolidImage(1, 0, 4, 1, 2));  // one pixel past the right edge
    gif.graphicControl(30).image(SolidImage(0, 0, 1, 1, 3)).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load(false));
    // The image that ended the scan counts, with its delay.
    EXPECT_EQ(play.keyTimes(), (std::vector<uint32_t>{0, 10}));
    EXPECT_EQ(play.anim.GetAnimLength(), 30u);
    EXPECT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(3, 3), Bgra(1));
    // Without looping a late time is due on the frame that cannot be drawn:
    // every request for it fails, and frame 0 still draws in between.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(play.at(1000));
        EXPECT_EQ(play.anim.GetAnimCurrFrame(), -1);
        EXPECT_TRUE(play.anim.GetAnimSize(nullptr, nullptr));
        EXPECT_EQ(play.anim.GetAnimLength(), 30u);
        EXPECT_TRUE(play.at(5));
        EXPECT_EQ(play.pixel(3, 3), Bgra(1));
    }
    EXPECT_FALSE(play.frame(1));
}

// 32768 x 32768 x 4 is 2^32: a canvas size kept in 32 bits would wrap to 0.
// A drawable screen gets a buffer of its size; an undrawable one only the
// rows its images would cover (with the pitch its width asks for) and guard
// bytes behind them, so that the test holds no gigabytes: a request that
// drew anyway would change those bytes, or write past them where the
// sanitizers see it.
TEST(GifLoad, ScreenSidesAbove4096AreNeverDrawn) {
    struct Case {
        uint16_t width;
        uint16_t height;
        bool drawable;
    };
    for (const Case &c : {Case{4096, 2, true}, Case{2, 4096, true}, Case{4096, 4096, true}, Case{4097, 2, false},
                          Case{2, 4097, false}, Case{32768, 32768, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        GifBuilder gif(c.width, c.height, pvtest::DistinctColours(2));
        gif.graphicControl(10).image(SolidImage(0, 0, 2, 2, 1));
        gif.graphicControl(10).image(SolidImage(0, 0, 1, 1, 0)).trailer();
        Playback play(gif.bytes());
        ASSERT_TRUE(play.anim.Load(play.source.stream(), true));
        ASSERT_TRUE(play.anim.GetAnimSize(&play.width, &play.height));
        EXPECT_EQ(play.width, c.width);
        EXPECT_EQ(play.height, c.height);
        const size_t pitch = 4 * static_cast<size_t>(c.width);
        const size_t covered = c.drawable ? pitch * c.height : pitch + 4 * 2;  // rows 0 and 1, two pixels wide
        play.buffer.assign(covered + 64, kSentinel);
        EXPECT_EQ(play.anim.GetAnimFrameCount(), c.drawable ? 2 : 1);
        // An undrawable screen ends the scan at the first image, its delay counted.
        EXPECT_EQ(play.anim.GetAnimLength(), c.drawable ? 20u : 10u);
        EXPECT_EQ(play.frame(0), c.drawable);
        if (c.drawable) {
            EXPECT_EQ(play.pixel(1, 1), Bgra(1));
        } else {
            EXPECT_EQ(std::count(play.buffer.begin(), play.buffer.end(), kSentinel),
                      static_cast<std::ptrdiff_t>(play.buffer.size()));
        }
    }
}

// ------------------------------------------------------- frame requests

TEST(GifFrames, FrameIndexIsTakenModuloTheFrameCount) {
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(4));
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), 1);
    EXPECT_EQ(play.pixel(2, 2), Bgra(2));
    ASSERT_TRUE(play.frame(-1));  // 4294967295 mod 3 is 0
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), 0);
    EXPECT_EQ(play.pixel(2, 2), Bgra(1));
}

TEST(GifFrames, RequestForTheCurrentFrameReadsAndDrawsNothing) {
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.at(12));
    EXPECT_EQ(play.pixel(0, 0), Bgra(2));
    std::fill(play.buffer.begin(), play.buffer.end(), kSentinel);
    play.source.clearCalls();
    EXPECT_TRUE(play.at(25));
    EXPECT_TRUE(play.source.calls().empty());
    EXPECT_EQ(play.pixel(0, 0), kUntouched);
}

TEST(GifFrames, LoopedPlaybackComposesEachFrameItReaches) {
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load(true));
    const std::pair<uint32_t, int> steps[] = {{0, 1}, {15, 2}, {45, 3}, {61, 1}, {90, 3}, {100, 3}, {125, 1}};
    for (const auto &[time, index] : steps) {
        ASSERT_TRUE(play.at(time)) << time;
        EXPECT_EQ(play.pixel(1, 1), Bgra(index)) << time;
    }
}

TEST(GifFrames, BufferWithAnotherPitchIsRefusedWithoutReadingOrDrawing) {
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    std::vector<uint8_t> wide(static_cast<size_t>(play.width + 1) * play.height * 4, kSentinel);
    play.source.clearCalls();
    for (int32_t pitch : {play.width * 4 + 4, play.width * 4 - 4, 4, 65532}) {
        EXPECT_FALSE(play.anim.SetAnimCurrFrame(0, wide.data(), pitch)) << pitch;
        EXPECT_FALSE(play.anim.UpdateAnim(0, wide.data(), pitch)) << pitch;
    }
    EXPECT_TRUE(play.source.calls().empty());
    EXPECT_EQ(std::count(wide.begin(), wide.end(), kSentinel), static_cast<std::ptrdiff_t>(wide.size()));
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), -1);
}

TEST(GifFrames, NullBufferOrNoPositivePitchDecodesWithoutDrawing) {
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    EXPECT_TRUE(play.anim.SetAnimCurrFrame(1, nullptr, 12345));
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), 1);
    EXPECT_TRUE(play.anim.SetAnimCurrFrame(2, play.buffer.data(), 0));
    EXPECT_TRUE(play.anim.SetAnimCurrFrame(0, play.buffer.data(), -16));
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), 0);
    EXPECT_EQ(std::count(play.buffer.begin(), play.buffer.end(), kSentinel),
              static_cast<std::ptrdiff_t>(play.buffer.size()));
}

TEST(GifFrames, GifWithoutImagesSucceedsWithoutDrawing) {
    Playback play(GifBuilder(3, 3, pvtest::DistinctColours(2)).trailer().bytes());
    ASSERT_TRUE(play.load());
    EXPECT_TRUE(play.frame(0));
    EXPECT_TRUE(play.frame(7));
    EXPECT_EQ(std::count(play.buffer.begin(), play.buffer.end(), kSentinel),
              static_cast<std::ptrdiff_t>(play.buffer.size()));
}

// ------------------------------------------------------------- composition

TEST(GifCompose, PartialImageOnAScreenLeavesTheRestTransparentBlack) {
    GifBuilder gif(10, 6, pvtest::DistinctColours(4));
    gif.image(SolidImage(2, 1, 3, 2, 3)).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(play.pixel(x, y), inside ? Bgra(3) : kTransparentBlack) << x << "," << y;
        }
    }
}

// Frame 0 fills the 4 x 4 screen with index 1; frame 1 draws index 2 into
// the 2 x 2 square at 1,1 with the disposal under test; frame 2 draws one
// pixel of index 3 at 0,0. What frame 2 shows at 1,1 tells the disposal.
std::vector<uint8_t> DisposalGif(uint8_t disposal) {
    GifBuilder gif(4, 4, pvtest::DistinctColours(4));
    gif.graphicControl(10, 1).image(SolidImage(0, 0, 4, 4, 1));
    gif.graphicControl(10, disposal).image(SolidImage(1, 1, 2, 2, 2));
    gif.graphicControl(10, 1).image(SolidImage(0, 0, 1, 1, 3));
    return gif.trailer().bytes();
}

TEST(GifCompose, DisposalMethodsDecideWhatTheNextFrameIsDrawnOn) {
    struct Case {
        uint8_t disposal;
        Pixel underFrame1;
    };
    const Case cases[] = {
        {0, Bgra(2)}, {1, Bgra(2)}, {2, kTransparentBlack}, {3, Bgra(1)}, {4, Bgra(2)}, {7, Bgra(2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("disposal " + std::to_string(c.disposal));
        // Stepping frame by frame into one buffer, and jumping straight to
        // frame 2 from a fresh load: the same picture.
        for (bool stepping : {true, false}) {
            Playback play(DisposalGif(c.disposal));
            ASSERT_TRUE(play.load());
            if (stepping) {
                ASSERT_TRUE(play.frame(0));
                ASSERT_TRUE(play.frame(1));
                EXPECT_EQ(play.pixel(1, 1), Bgra(2));
                EXPECT_EQ(play.pixel(0, 1), Bgra(1));
            }
            ASSERT_TRUE(play.frame(2));
            EXPECT_EQ(play.pixel(0, 0), Bgra(3));
            EXPECT_EQ(play.pixel(1, 1), c.underFrame1);
            EXPECT_EQ(play.pixel(2, 2), c.underFrame1);
            EXPECT_EQ(play.pixel(3, 3), Bgra(1));
        }
    }
}

TEST(GifCompose, RestoreToPreviousWorksWithABufferPerRequestThatTheHostFrees) {
    // Every request gets a new buffer that is released right after: the
    // animation must not read any of them later (the sanitizer build checks).
    Playback play(DisposalGif(3));
    ASSERT_TRUE(play.load());
    const size_t size = static_cast<size_t>(play.width) * play.height * 4;
    for (int32_t frame : {0, 1}) {
        auto lent = std::make_unique<uint8_t[]>(size);
        ASSERT_TRUE(play.anim.SetAnimCurrFrame(frame, lent.get(), play.width * 4));
    }
    ASSERT_TRUE(play.frame(2));
    EXPECT_EQ(play.pixel(1, 1), Bgra(1));
    EXPECT_EQ(play.pixel(0, 0), Bgra(3));
}

TEST(GifCompose, RestoreToPreviousOnTheFirstFrameGoesBackToTransparentBlack) {
    GifBuilder gif(2, 1, pvtest::DistinctColours(4));
    gif.graphicControl(10, 3).image(SolidImage(0, 0, 2, 1, 1));
    gif.graphicControl(10, 1).image(SolidImage(1, 0, 1, 1, 2)).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(0, 0), Bgra(1));
    ASSERT_TRUE(play.frame(1));
    EXPECT_EQ(play.pixel(0, 0), kTransparentBlack);
    EXPECT_EQ(play.pixel(1, 0), Bgra(2));
}

TEST(GifCompose, RestoreToBackgroundClearsTheRectangleOfFrameZero) {
    GifBuilder gif(20, 20, pvtest::DistinctColours(4));
    GifImage full = SolidImage(0, 0, 20, 20, 1);
    gif.graphicControl(10, 1).image(full);
    gif.graphicControl(10, 2).image(SolidImage(10, 10, 5, 5, 2));
    gif.graphicControl(10, 1).image(SolidImage(0, 0, 1, 1, 3)).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(1));
    EXPECT_EQ(play.pixel(12, 12), Bgra(2));
    ASSERT_TRUE(play.frame(2));
    EXPECT_EQ(play.pixel(10, 10), kTransparentBlack);
    EXPECT_EQ(play.pixel(14, 14), kTransparentBlack);
    EXPECT_EQ(play.pixel(15, 15), Bgra(1));
    EXPECT_EQ(play.pixel(9, 12), Bgra(1));
}

TEST(GifCompose, FrameZeroOfALaterPassIsDrawnOnACleanCanvas) {
    GifBuilder gif(2, 1, pvtest::DistinctColours(4));
    gif.graphicControl(10).image(SolidImage(0, 0, 1, 1, 1));
    gif.graphicControl(10).image(SolidImage(1, 0, 1, 1, 2)).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(1, 0), kTransparentBlack);
    ASSERT_TRUE(play.frame(1));
    ASSERT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(0, 0), Bgra(1));
    EXPECT_EQ(play.pixel(1, 0), kTransparentBlack);
}

TEST(GifCompose, TransparencyCarriesOverUntilAControlBlockClearsIt) {
    GifBuilder gif(3, 1, pvtest::DistinctColours(4));
    gif.graphicControl(10).image(SolidImage(0, 0, 3, 1, 1));
    gif.graphicControl(10, 1, 2).image(SolidImage(0, 0, 1, 1, 2));  // index 2 is transparent
    GifImage row;
    row.width = 3;
    row.height = 1;
    row.indices = {3, 2, 3};
    gif.image(row);                               // no control block: index 2 still transparent
    gif.graphicControl(10).image(row).trailer();  // flag clear: index 2 is drawn
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(1));
    EXPECT_EQ(play.pixel(0, 0), Bgra(1));
    ASSERT_TRUE(play.frame(2));
    EXPECT_EQ(play.pixel(0, 0), Bgra(3));
    EXPECT_EQ(play.pixel(1, 0), Bgra(1));
    EXPECT_EQ(play.pixel(2, 0), Bgra(3));
    ASSERT_TRUE(play.frame(3));
    EXPECT_EQ(play.pixel(1, 0), Bgra(2));
}

// Frame 0 covers pixel 0 with the disposal under test; frame 1 has no control
// block of its own and covers pixel 1; frame 2 covers pixel 0 again. Frame 1
// is disposed of as frame 0 was, so pixel 1 of frame 2 tells the disposal
// that frame 1 inherited.
TEST(GifCompose, ImageWithoutAControlBlockKeepsTheLastDisposal) {
    struct Case {
        uint8_t disposal;
        Pixel frame1Pixel0;
        Pixel frame2Pixel1;
    };
    const Case cases[] = {
        {1, Bgra(1), Bgra(2)},
        {2, kTransparentBlack, kTransparentBlack},
        {3, kTransparentBlack, kTransparentBlack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("disposal " + std::to_string(c.disposal));
        GifBuilder gif(2, 1, pvtest::DistinctColours(4));
        gif.graphicControl(10, c.disposal).image(SolidImage(0, 0, 1, 1, 1));
        gif.image(SolidImage(1, 0, 1, 1, 2));
        gif.graphicControl(10, 1).image(SolidImage(0, 0, 1, 1, 3)).trailer();
        Playback play(gif.bytes());
        ASSERT_TRUE(play.load());
        ASSERT_TRUE(play.frame(1));
        EXPECT_EQ(play.pixel(0, 0), c.frame1Pixel0);
        EXPECT_EQ(play.pixel(1, 0), Bgra(2));
        ASSERT_TRUE(play.frame(2));
        EXPECT_EQ(play.pixel(0, 0), Bgra(3));
        EXPECT_EQ(play.pixel(1, 0), c.frame2Pixel1);
    }
}

// Frame 0 has no control block; frame 1's makes index 2 transparent. Both
// the reopening at the end of loading and the rewind to frame 0 start
// without transparency, so frame 0 always draws its index 2.
TEST(GifCompose, ReopeningTheStreamForgetsTheTransparentIndex) {
    GifBuilder gif(2, 1, pvtest::DistinctColours(4));
    GifImage first;
    first.width = 2;
    first.height = 1;
    first.indices = {2, 1};
    GifImage second = first;
    second.indices = {3, 2};
    gif.image(first).graphicControl(10, 1, 2).image(second).trailer();
    const std::vector<int32_t> requests[] = {{0}, {0, 1, 0}};
    for (const std::vector<int32_t> &frames : requests) {
        SCOPED_TRACE(frames.size());
        Playback play(gif.bytes());
        ASSERT_TRUE(play.load());
        for (int32_t frame : frames) ASSERT_TRUE(play.frame(frame));
        EXPECT_EQ(play.pixel(0, 0), Bgra(2));
        EXPECT_EQ(play.pixel(1, 0), Bgra(1));
    }
}

TEST(GifCompose, TransparentPixelsOnAnEmptyCanvasStayTransparentBlack) {
    GifBuilder gif(2, 1, pvtest::DistinctColours(4));
    GifImage row;
    row.width = 2;
    row.height = 1;
    row.indices = {0, 1};
    gif.graphicControl(10, 0, 0).image(row).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(0, 0), kTransparentBlack);
    EXPECT_EQ(play.pixel(1, 0), Bgra(1));
}

TEST(GifCompose, LocalColourTableServesOnlyItsOwnImage) {
    GifBuilder gif(2, 1, pvtest::DistinctColours(4));
    GifImage local = SolidImage(0, 0, 2, 1, 1);
    local.localColours = {pvtest::DistinctColour(100), pvtest::DistinctColour(101)};
    gif.image(local).image(SolidImage(1, 0, 1, 1, 1)).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(0, 0), Bgra(101));
    ASSERT_TRUE(play.frame(1));
    EXPECT_EQ(play.pixel(0, 0), Bgra(101));
    EXPECT_EQ(play.pixel(1, 0), Bgra(1));
}

TEST(GifCompose, InterlacedRowsLandInDisplayOrder) {
    GifImage image;
    image.width = 2;
    image.height = 10;
    image.interlaced = true;
    for (uint8_t r = 0; r < 10; ++r) image.indices.insert(image.indices.end(), {r, r});
    GifBuilder gif(2, 10, pvtest::DistinctColours(16));
    gif.image(image).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    for (int y = 0; y < 10; ++y) EXPECT_EQ(play.pixel(1, y), Bgra(y)) << y;
}

TEST(GifCompose, InterlacedImageIsReadInPassOrder) {
    // Display row 2 is the fourth stored row (order 0, 8, 4, 2, 6, 1, 3, 5,
    // 7, 9). An index outside the table there stops the drawing: rows 0, 8
    // and 4 are drawn, row 2 up to the bad pixel, no later row (those show
    // the empty canvas).
    GifImage image;
    image.width = 2;
    image.height = 10;
    image.interlaced = true;
    image.minCodeSize = 4;
    image.indices.assign(20, 1);
    image.indices[2 * 2 + 1] = 9;  // row 2, column 1: beyond the 4 colours
    GifBuilder gif(2, 10, pvtest::DistinctColours(4));
    gif.image(image).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    for (int y = 0; y < 10; ++y) {
        const bool drawn = y == 0 || y == 8 || y == 4;
        EXPECT_EQ(play.pixel(1, y), drawn ? Bgra(1) : kTransparentBlack) << y;
    }
    EXPECT_EQ(play.pixel(0, 2), Bgra(1));
}

TEST(GifCompose, IndexOutsideTheTableStopsDrawingButTheRequestSucceeds) {
    GifBuilder gif(4, 2, pvtest::DistinctColours(2));  // ColorCount 2
    gif.graphicControl(10).image(SolidImage(0, 0, 4, 2, 1));
    GifImage broken;
    broken.width = 4;
    broken.height = 1;
    broken.minCodeSize = 2;
    broken.indices = {0, 0, 2, 0};  // 2 equals ColorCount
    gif.graphicControl(10).image(broken);
    gif.trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    ASSERT_TRUE(play.frame(1));
    EXPECT_EQ(play.pixel(0, 0), Bgra(0));
    EXPECT_EQ(play.pixel(1, 0), Bgra(0));
    EXPECT_EQ(play.pixel(2, 0), Bgra(1));  // left as the canvas had it
    EXPECT_EQ(play.pixel(3, 0), Bgra(1));
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), 1);
    // The canvas did not take the broken frame: frame 0 of the next pass is
    // drawn over frame 0.
    ASSERT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(0, 0), Bgra(1));
}

TEST(GifCompose, NoColourTableAtAllDrawsNothing) {
    GifBuilder gif(2, 1);
    gif.graphicControl(10).image(SolidImage(0, 0, 2, 1, 1)).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    EXPECT_EQ(play.anim.GetAnimFrameCount(), 1);
    EXPECT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(0, 0), kTransparentBlack);  // the empty canvas
}

TEST(GifCompose, ShortGraphicControlBlockReadsOnlyItsBytes) {
    GifBuilder gif(2, 1, pvtest::DistinctColours(2));
    // A control block of one byte (packed: transparency on): delay and index
    // are missing and count as 0, so the delay plays as 10 and index 0 is
    // transparent.
    gif.raw({0x21, 0xF9, 1, 0x01, 0});
    GifImage row;
    row.width = 2;
    row.height = 1;
    row.indices = {0, 1};
    gif.image(row).trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    EXPECT_EQ(play.anim.GetAnimLength(), 10u);
    ASSERT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(0, 0), kTransparentBlack);
    EXPECT_EQ(play.pixel(1, 0), Bgra(1));
}

TEST(GifCompose, CutInsideAnExtensionDuringPlaybackFailsTheRequest) {
    // Loads (the stream is whole), then the host's stream shrinks: the
    // request that meets the cut fails and closes the reader.
    GifBuilder gif = ThreeFrames();
    const size_t beforeLast = gif.size();
    gif.comment("trailing words").trailer();
    Playback play(gif.bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(2));
    play.source.truncateReadsAt(static_cast<uint32_t>(beforeLast + 4));
    ASSERT_TRUE(play.frame(0));
    ASSERT_TRUE(play.frame(1));
    EXPECT_TRUE(play.frame(2));  // stops at the image, before the comment
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), 2);
}

// One request fails, on a record or in reopening the stream; the stream is
// whole again at the next. What the load found stays, and the next request
// starts again from frame 0.
TEST(GifCompose, FailedRequestKeepsTheTimelineAndTheNextStartsFromFrameZero) {
    struct Case {
        const char *name;
        int32_t before;   // the frame shown before the failing request
        int32_t failing;  // the frame that request asks for
        bool atStart;     // the stream fails from position 0 (the reopen) or behind `before`
    };
    const Case cases[] = {
        {"a record of the frame asked for", 1, 2, false},
        {"a record of a frame passed over", 0, 2, false},
        {"reopening the stream for an earlier frame", 1, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Playback play(ThreeFrames().trailer().bytes());
        ASSERT_TRUE(play.load(false));
        ASSERT_TRUE(play.frame(c.before));
        play.source.truncateReadsAt(c.atStart ? 0 : play.source.position());
        EXPECT_FALSE(play.frame(c.failing));
        play.source.truncateReadsAt(UINT32_MAX);

        EXPECT_EQ(play.anim.GetAnimCurrFrame(), -1);
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_TRUE(play.anim.GetAnimSize(&width, &height));
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 4);
        EXPECT_EQ(play.anim.GetAnimLength(), 60u);
        EXPECT_EQ(play.keyTimes(), (std::vector<uint32_t>{0, 10, 30}));
        EXPECT_EQ(play.anim.FrameAtTime(1000), 2);  // still not looping

        // Forward of the frame shown before, yet reread from the start.
        play.source.clearCalls();
        ASSERT_TRUE(play.at(1000));
        ASSERT_FALSE(play.source.calls().empty());
        EXPECT_EQ(play.source.calls().front().call, Call::Seek);
        EXPECT_EQ(play.source.calls().front().arg1, 0);
        EXPECT_EQ(play.pixel(0, 0), Bgra(3));
        EXPECT_EQ(play.anim.GetAnimCurrFrame(), 2);
        ASSERT_TRUE(play.frame(1));
        EXPECT_EQ(play.pixel(0, 0), Bgra(2));
    }
}

TEST(GifCompose, StreamWhoseScreenChangedSinceLoadingIsRefused) {
    // The canvas and the host's buffer are sized from the screen read at
    // load; a reread header that claims a larger screen must not be drawn.
    Playback play(ThreeFrames().trailer().bytes());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(1));
    play.source.data()[6] = 200;  // logical screen width, low byte
    play.source.data()[8] = 200;  // logical screen height, low byte
    EXPECT_FALSE(play.frame(0));
    EXPECT_EQ(play.anim.GetAnimCurrFrame(), -1);
}

}  // namespace
