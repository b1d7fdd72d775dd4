// GIF playback across requests: the screen fixed at load when the file
// changes underneath, rewinds that start from a clean canvas, and jumps that
// compose the frames they pass over exactly as stepping through them does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "anim/gif_animation.h"
#include "support/decode.h"
#include "support/decode_session.h"
#include "support/gif_builder.h"
#include "support/memory_stream.h"

namespace {

using Pavo::Animation::GifAnimation;
using pvtest::GifBuilder;
using pvtest::GifImage;
using pvtest::MemoryStream;
using pvtest::SolidImage;

uint32_t Argb(int index) {
    const pvtest::Rgb colour = pvtest::DistinctColour(index);
    return 0xFF000000u | static_cast<uint32_t>(colour.r) << 16 | static_cast<uint32_t>(colour.g) << 8 | colour.b;
}
constexpr uint32_t kTransparentBlack = 0;

// A file that the host opens again at every rewind while it is being
// replaced: it starts as the first version, and each seek to position 0
// serves the next one (the last for good), the first seek the first.
class ReplacedFile {
public:
    explicit ReplacedFile(std::vector<std::vector<uint8_t>> versions)
        : versions_(std::move(versions)), file_(versions_.front()) {}
    ImageStream *stream() { return &stream_; }

private:
    static ReplacedFile &Of(void *user) { return *static_cast<ReplacedFile *>(user); }
    ImageStream &inner() { return *file_.stream(); }
    static int32_t Read(void *user, void *buffer, int32_t count) {
        return Of(user).inner().read(Of(user).inner().user, buffer, count);
    }
    static uint32_t Tell(void *user) { return Of(user).inner().tell(Of(user).inner().user); }
    static int32_t Seek(void *user, int32_t offset, int32_t origin) {
        ReplacedFile &self = Of(user);
        if (offset == 0 && origin == 0) {
            self.file_.data() = self.versions_[std::min(self.opens_, self.versions_.size() - 1)];
            ++self.opens_;
        }
        return self.inner().seek(self.inner().user, offset, origin);
    }

    std::vector<std::vector<uint8_t>> versions_;
    size_t opens_ = 0;
    MemoryStream file_;
    ImageStream stream_{Read, nullptr, Tell, Seek, nullptr, this};
};

// One 64-pixel-wide frame of index 1 on a screen `height` rows high.
std::vector<uint8_t> Banner(uint16_t height) {
    GifBuilder gif(64, height, pvtest::DistinctColours(4));
    gif.graphicControl(10).image(SolidImage(0, 0, 64, height, 1));
    return gif.trailer().bytes();
}

// ----------------------------------------------------- the screen at load

TEST(GifReplacedFile, StillDecoderReportsTheScreenReadAtLoad) {
    // The load scan reads 64 x 64, the reopen at its end 64 x 1, and the
    // first frame request 64 x 64 again.
    ReplacedFile file({Banner(64), Banner(1), Banner(64)});
    MemoryStream unused;
    pvtest::DecodeSession session(unused);
    session.context().stream = file.stream();
    ASSERT_TRUE(session.info());
    EXPECT_EQ(session.context().width, 64);
    ASSERT_EQ(session.context().height, 64);
    session.allocate();
    EXPECT_TRUE(session.frame(0));
    EXPECT_TRUE(session.guardIntact());
    EXPECT_EQ(session.pixel(63, 63), Argb(1));
}

TEST(GifReplacedFile, AnimationReportsTheScreenReadAtLoad) {
    ReplacedFile file({Banner(64), Banner(1)});
    PvAnimation *anim = pvCreateAnim(file.stream(), true);
    ASSERT_NE(anim, nullptr);
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_TRUE(pvGetAnimSize(anim, &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    pvReleaseAnim(anim);
}

TEST(GifReplacedFile, ReopenThatReadsAnotherScreenIsRefused) {
    for (uint16_t height : {1, 65}) {
        SCOPED_TRACE(height);
        ReplacedFile file({Banner(64), Banner(64), Banner(height)});
        MemoryStream unused;
        pvtest::DecodeSession session(unused);
        session.context().stream = file.stream();
        ASSERT_TRUE(session.info());
        ASSERT_EQ(session.context().height, 64);
        session.allocate();
        EXPECT_FALSE(session.frame(0));
        EXPECT_EQ(session.context().state, 2);
        EXPECT_TRUE(session.guardIntact());
    }
}

// ------------------------------------------------------------ a host's view

// A loaded animation, a buffer of pitch 4 x width that starts cleared, and
// the frame requests of one route through the animation.
struct Player {
    explicit Player(const std::vector<uint8_t> &bytes) : source(bytes) {}

    // False, with no buffer, unless the animation loads with a screen that
    // can be drawn.
    bool load() {
        if (!anim.Load(source.stream(), true) || !anim.GetAnimSize(&width, &height)) return false;
        if (width < 1 || height < 1 || width > Pavo::Animation::kMaxScreenDimension ||
            height > Pavo::Animation::kMaxScreenDimension) {
            return false;
        }
        buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        return true;
    }
    bool frame(int32_t index) { return anim.SetAnimCurrFrame(index, buffer.data(), width * 4); }
    uint32_t pixel(int32_t x, int32_t y) const {
        const uint8_t *p = buffer.data() + (static_cast<size_t>(y) * width + x) * 4;
        return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[1]) << 8 | p[0];
    }

    MemoryStream source;
    GifAnimation anim;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> buffer;
};

// ------------------------------------------------------------------ rewinds

// A looping sticker on a transparent background: frame 0 draws the left
// pixel, frame 1 the right one; neither is disposed of.
std::vector<uint8_t> Sticker() {
    GifBuilder gif(2, 1, pvtest::DistinctColours(4));
    gif.graphicControl(10, 1).image(SolidImage(0, 0, 1, 1, 1));
    gif.graphicControl(10, 1).image(SolidImage(1, 0, 1, 1, 2));
    return gif.trailer().bytes();
}

TEST(GifRewind, FrameZeroOfEveryPassIsDrawnOnACleanCanvas) {
    struct Route {
        const char *name;
        std::vector<int32_t> frames;  // the last request is for frame 0
    };
    const Route routes[] = {
        {"first pass", {0}},
        {"second pass", {0, 1, 0}},
        {"jump back from the last frame", {1, 0}},
        {"third pass", {0, 1, 0, 1, 0}},
        {"frame index 2, taken modulo the count", {0, 1, 2}},
    };
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        Player play(Sticker());
        ASSERT_TRUE(play.load());
        for (int32_t frame : route.frames) ASSERT_TRUE(play.frame(frame));
        EXPECT_EQ(play.pixel(0, 0), Argb(1));
        EXPECT_EQ(play.pixel(1, 0), kTransparentBlack);
    }
}

TEST(GifRewind, FrameAfterAFailedRequestIsDrawnOnACleanCanvas) {
    Player play(Sticker());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.frame(0));
    ASSERT_TRUE(play.frame(1));
    play.source.truncateReadsAt(0);
    EXPECT_FALSE(play.frame(0));  // the reopen fails
    play.source.truncateReadsAt(UINT32_MAX);
    ASSERT_TRUE(play.frame(0));
    EXPECT_EQ(play.pixel(1, 0), kTransparentBlack);
}

// Frame 0 has no control block, so it is disposed of as the last control
// block read says: at the first pass the last one of the file (keep), after a
// jump back from frame 2 that of frame 2 (restore to previous) unless every
// pass starts from the same disposal. The other frames mix the disposals,
// transparency and partial rectangles.
std::vector<uint8_t> MixedDisposals() {
    GifBuilder gif(4, 4, pvtest::DistinctColours(4));
    gif.image(SolidImage(0, 0, 2, 2, 1));
    gif.graphicControl(10, 2).image(SolidImage(1, 1, 2, 2, 2));
    GifImage holed = SolidImage(0, 2, 4, 2, 3);
    holed.indices[1] = 0;  // transparent below
    gif.graphicControl(10, 3, 0).image(holed);
    gif.graphicControl(10, 1).image(SolidImage(3, 0, 1, 1, 2));
    return gif.trailer().bytes();
}

// What a host whose buffer starts cleared sees of each frame: in order from
// the load, on the second pass, and after a jump back from a later frame.
// The pictures are kept as digests: a 4096 x 4096 screen holds 64 MiB, and
// a 32-bit host has no room for a pass of them.
uint64_t Digest(const std::vector<uint8_t> &bytes) {
    uint64_t hash = 1469598103934665603u;  // 64-bit FNV-1a
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211u;
    return hash;
}

void ExpectEveryRouteShowsTheSameFrames(const std::vector<uint8_t> &bytes, int32_t maxFrames) {
    struct Shown {
        bool ok;
        uint64_t pixels;
    };
    auto show = [](Player &play, int32_t frame) {
        const bool ok = play.frame(frame);
        return Shown{ok, Digest(play.buffer)};
    };
    auto expectSame = [](const Shown &route, const Shown &inOrder, const char *name, int32_t frame) {
        EXPECT_EQ(route.ok, inOrder.ok) << name << ", frame " << frame;
        if (route.ok && inOrder.ok) {
            EXPECT_EQ(route.pixels, inOrder.pixels) << name << ", frame " << frame;
        }
    };

    int32_t count = 0;
    int32_t frames = 0;
    std::vector<Shown> firstPass;
    {
        Player inOrder(bytes);
        if (!inOrder.load()) return;
        count = inOrder.anim.GetAnimFrameCount();
        frames = std::min(count, maxFrames);
        for (int32_t f = 0; f < frames; ++f) firstPass.push_back(show(inOrder, f));
        // The second pass: on to the last frame, then round again.
        if (count > 1) {
            inOrder.frame(count - 1);
            for (int32_t f = 0; f < frames; ++f) expectSame(show(inOrder, f), firstPass[f], "second pass", f);
        }
    }
    // Back one frame at a time, from the frame after the last one compared.
    Player back(bytes);
    ASSERT_TRUE(back.load());
    back.frame(std::min(frames, count - 1));
    for (int32_t f = frames - 1; f >= 0; --f) {
        if (f == back.anim.GetAnimCurrFrame()) continue;
        expectSame(show(back, f), firstPass[f], "jump back", f);
    }
}

TEST(GifRewind, EveryFrameLooksTheSameHoweverItIsReached) {
    ExpectEveryRouteShowsTheSameFrames(MixedDisposals(), 8);
    ExpectEveryRouteShowsTheSameFrames(Sticker(), 8);
}

TEST(GifRewind, CorpusFramesLookTheSameHoweverTheyAreReached) {
    const std::filesystem::path corpus = pvtest::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no shared corpus";
    const auto files = pvtest::FilesBelow(corpus / "gif", {".gif"});
    ASSERT_FALSE(files.empty());
    for (const auto &file : files) {
        SCOPED_TRACE(file.string());
        ExpectEveryRouteShowsTheSameFrames(pvtest::ReadFile(file), 12);
    }
}

// -------------------------------------------------------------------- jumps

// Frame 1 of each group stops on an index outside the colour table in its
// last row, so it is read to its end and the records after it follow cleanly;
// the canvas must not keep any of it, whatever its disposal.
std::vector<uint8_t> DamagedFramesPassedOver() {
    GifImage stopsInItsLastRow = SolidImage(0, 0, 4, 3, 2);
    stopsInItsLastRow.minCodeSize = 3;
    stopsInItsLastRow.indices[4 * 2 + 1] = 6;
    GifBuilder gif(4, 4, pvtest::DistinctColours(4));
    for (uint8_t disposal : {0, 1, 2, 3}) {
        gif.graphicControl(10, 1).image(SolidImage(0, 0, 4, 4, 1));
        gif.graphicControl(10, disposal).image(stopsInItsLastRow);
        gif.graphicControl(10, 1, 0).image(SolidImage(1, 1, 2, 2, 3));
    }
    return gif.trailer().bytes();
}

// Every disposal passed over, with transparency, an interlaced image that
// stops in its last stored row, and images without a control block.
std::vector<uint8_t> EveryDisposalPassedOver() {
    GifImage interlaced = SolidImage(0, 0, 4, 10, 1);
    interlaced.interlaced = true;
    interlaced.minCodeSize = 3;
    interlaced.indices[4 * 9 + 2] = 7;
    GifBuilder gif(4, 10, pvtest::DistinctColours(4));
    gif.image(SolidImage(0, 0, 3, 3, 1));
    for (int i = 0; i < 12; ++i) {
        const auto at = static_cast<uint16_t>(i % 3);
        gif.graphicControl(static_cast<uint16_t>(i), static_cast<uint8_t>(i % 4), i % 3 == 0 ? i % 4 : -1);
        gif.image(SolidImage(at, static_cast<uint16_t>(i % 8), 2, 2, static_cast<uint8_t>(i % 4)));
        if (i == 6) gif.image(interlaced);
    }
    return gif.trailer().bytes();
}

// Frame 1 of each group runs out of LZW data a few rows in, at the end of a
// data block, so the records after it follow cleanly: in row order and
// interlaced, under every disposal. The canvas must lose exactly the rows it
// drew.
std::vector<uint8_t> CutShortFramesPassedOver() {
    GifBuilder gif(4, 10, pvtest::DistinctColours(4));
    for (bool interlaced : {false, true}) {
        for (uint8_t disposal : {0, 1, 2, 3}) {
            GifImage cutShort = SolidImage(0, 1, 4, 8, 0);
            for (size_t i = 0; i < cutShort.indices.size(); ++i) cutShort.indices[i] = static_cast<uint8_t>(i % 3 + 1);
            cutShort.interlaced = interlaced;
            cutShort.dataBytes = 5;
            gif.graphicControl(10, 1).image(SolidImage(0, 0, 4, 10, 1));
            gif.graphicControl(10, disposal).image(cutShort);
            gif.graphicControl(10, 1, 0).image(SolidImage(1, 1, 2, 2, 3));
        }
    }
    return gif.trailer().bytes();
}

struct JumpCase {
    const char *name;
    std::function<std::vector<uint8_t>()> build;
};

// A jump reads the same records as stepping frame by frame and shows the
// same picture; the next step after it shows that the canvas is the same too.
TEST(GifJump, JumpComposesWhatSteppingComposes) {
    const JumpCase cases[] = {
        {"damaged frames passed over", DamagedFramesPassedOver},
        {"frames cut short passed over", CutShortFramesPassedOver},
        {"every disposal passed over", EveryDisposalPassedOver},
        {"the mixed disposals", MixedDisposals},
    };
    for (const JumpCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.build();
        Player probe(bytes);
        ASSERT_TRUE(probe.load());
        const int32_t count = probe.anim.GetAnimFrameCount();
        for (int32_t target = 0; target + 1 < count; ++target) {
            SCOPED_TRACE("frame " + std::to_string(target));
            Player stepping(bytes);
            Player jumping(bytes);
            ASSERT_TRUE(stepping.load());
            ASSERT_TRUE(jumping.load());
            stepping.source.clearCalls();
            jumping.source.clearCalls();
            for (int32_t f = 0; f <= target; ++f) ASSERT_TRUE(stepping.frame(f));
            ASSERT_TRUE(jumping.frame(target));
            EXPECT_EQ(jumping.source.calls(), stepping.source.calls());
            EXPECT_EQ(jumping.buffer, stepping.buffer);
            ASSERT_TRUE(stepping.frame(target + 1));
            ASSERT_TRUE(jumping.frame(target + 1));
            EXPECT_EQ(jumping.buffer, stepping.buffer);
        }
    }
}

TEST(GifJump, DamagedFramePassedOverLeavesNoTraceOnTheCanvas) {
    Player play(DamagedFramesPassedOver());
    ASSERT_TRUE(play.load());
    for (int32_t group = 0; group < 4; ++group) {
        SCOPED_TRACE("disposal " + std::to_string(group));
        ASSERT_TRUE(play.frame(3 * group + 2));
        EXPECT_EQ(play.pixel(0, 0), Argb(1));  // frame 1 of the group drew index 2 here
        EXPECT_EQ(play.pixel(1, 1), Argb(3));
    }
}

TEST(GifJump, JumpWithoutABufferLeavesTheCanvasAsItWas) {
    Player play(Sticker());
    ASSERT_TRUE(play.load());
    ASSERT_TRUE(play.anim.SetAnimCurrFrame(0, nullptr, 0));
    ASSERT_TRUE(play.frame(1));
    EXPECT_EQ(play.pixel(0, 0), kTransparentBlack);  // frame 0 was read, not composed
    EXPECT_EQ(play.pixel(1, 0), Argb(2));
}

// The frames passed over are composed in the canvas: a jump that fails on
// its way writes nothing into the host's buffer outside their rectangles.
TEST(GifJump, FailedJumpWritesOnlyWhereThePassedFramesLie) {
    GifBuilder gif(8, 8, pvtest::DistinctColours(4));
    gif.graphicControl(10).image(SolidImage(1, 1, 1, 1, 1));
    gif.graphicControl(10).image(SolidImage(5, 2, 2, 1, 2));
    const size_t cut = gif.size();
    gif.graphicControl(10).image(SolidImage(0, 0, 8, 8, 3));
    gif.graphicControl(10).image(SolidImage(3, 3, 1, 1, 1));
    MemoryStream source(gif.trailer().bytes());
    GifAnimation anim;
    ASSERT_TRUE(anim.Load(source.stream(), true));
    source.truncateReadsAt(static_cast<uint32_t>(cut) + 2);
    std::vector<uint8_t> buffer(8 * 8 * 4, pvtest::kUntouched);
    EXPECT_FALSE(anim.SetAnimCurrFrame(3, buffer.data(), 8 * 4));
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool passed = (x == 1 && y == 1) || (y == 2 && (x == 5 || x == 6));
            if (passed) continue;
            const uint8_t *p = buffer.data() + (static_cast<size_t>(y) * 8 + x) * 4;
            EXPECT_TRUE(std::all_of(p, p + 4, [](uint8_t b) { return b == pvtest::kUntouched; })) << x << "," << y;
        }
    }
}

// A damaged frame passed over keeps an undo of the canvas rows it draws in
// the host's buffer and nothing more: a jump that fails after it has written
// only the rows the frame decoded, never its whole rectangle. Frame 1 stops
// on an index outside the colour table; the reader then stands inside its
// data, so reading the next record fails the jump.
TEST(GifJump, DamagedFramePassedOverTouchesOnlyTheRowsItDecoded) {
    struct Case {
        const char *name;
        bool interlaced;
        int32_t stopRow;             // display row of the image that holds the bad index
        std::vector<int32_t> drawn;  // screen rows it drew, so far
    };
    const Case cases[] = {
        {"in row order", false, 1, {1, 2}},
        // Rows are read 0, 4, 2, 1, 3, 5.
        {"interlaced", true, 2, {1, 5, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GifImage damaged = SolidImage(0, 1, 8, 6, 2);
        damaged.interlaced = c.interlaced;
        damaged.minCodeSize = 3;
        damaged.indices[static_cast<size_t>(8 * c.stopRow + 3)] = 6;
        GifBuilder gif(8, 8, pvtest::DistinctColours(4));
        gif.graphicControl(10).image(SolidImage(0, 0, 1, 1, 1));
        gif.graphicControl(10, 1).image(damaged);
        gif.graphicControl(10).image(SolidImage(0, 0, 8, 8, 3));
        gif.graphicControl(10).image(SolidImage(2, 2, 1, 1, 1)).trailer();
        MemoryStream source(gif.bytes());
        GifAnimation anim;
        ASSERT_TRUE(anim.Load(source.stream(), true));
        ASSERT_EQ(anim.GetAnimFrameCount(), 4);
        std::vector<uint8_t> buffer(8 * 8 * 4, pvtest::kUntouched);
        ASSERT_FALSE(anim.SetAnimCurrFrame(3, buffer.data(), 8 * 4));
        for (int32_t y = 0; y < 8; ++y) {
            const bool drawn = std::find(c.drawn.begin(), c.drawn.end(), y) != c.drawn.end();
            for (int32_t x = 0; x < 8; ++x) {
                if (drawn || (x == 0 && y == 0)) continue;  // frame 0 lies at 0, 0
                const uint8_t *p = buffer.data() + (static_cast<size_t>(y) * 8 + x) * 4;
                EXPECT_TRUE(std::all_of(p, p + 4, [](uint8_t b) { return b == pvtest::kUntouched; })) << x << "," << y;
            }
        }
    }
}

}  // namespace
