// A host that changes the size fields between pvReadImageInfo (and
// pvSetDecodeOptions) and a frame request, or passes a pitch the format cannot
// take, and sizes its buffer from what it passes. Every format, bare and
// inside a container, with decode options and without, refuses such a request
// before any stream call, writes nothing into or past the buffer, and leaves
// the context failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/bmp_builder.h"
#include "support/decode_session.h"
#include "support/gif_builder.h"
#include "support/jpeg_builder.h"
#include "support/memory_stream.h"
#include "support/png_builder.h"
#include "support/qbx_builder.h"

namespace {

using pvtest::Bytes;

// Every image is this many pixels on each side.
constexpr int32_t kSide = 64;
constexpr int32_t kPackedPitch = 4 * kSide;

Bytes BmpImage() {
    // Bottom-up, so the rows go straight to their flipped places.
    std::vector<std::vector<uint32_t>> rows(kSide, std::vector<uint32_t>(kSide));
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) rows[y][x] = static_cast<uint32_t>(x << 16 | y << 8 | (x ^ y));
    }
    return pvtest::BuildBmp(pvtest::PictureLayout(24, rows, true));
}

Bytes PngImage() {
    pvtest::PngLayout picture;
    picture.width = kSide;
    picture.height = kSide;
    picture.colorType = 6;
    for (int32_t i = 0; i < kSide * kSide; ++i) {
        picture.samples.insert(picture.samples.end(), {static_cast<uint16_t>(i & 255), static_cast<uint16_t>(i >> 6),
                                                       static_cast<uint16_t>(200), static_cast<uint16_t>(255)});
    }
    return pvtest::BuildPng(picture);
}

Bytes JpegOfSide(int32_t side) {
    pvtest::JpegLayout layout;
    layout.width = side;
    layout.height = side;
    return pvtest::BuildJpeg(layout);
}

Bytes JpegImage() { return JpegOfSide(kSide); }

Bytes GifImage() {
    std::vector<uint8_t> indices(static_cast<size_t>(kSide) * kSide);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 4);
    pvtest::GifImage image;
    image.width = kSide;
    image.height = kSide;
    image.indices = indices;
    pvtest::GifBuilder gif(kSide, kSide, pvtest::DistinctColours(4));
    gif.image(image).trailer();
    return gif.bytes();
}

struct Format {
    const char *name;
    Bytes (*make)();
    bool packedPitchOnly;  // only a pitch of exactly 4 x width fits
    // Decode options set after the header read, which give frames of kSide
    // on each side; scale 0 for none.
    int32_t scaleDenominator = 0;
    int32_t dct = PV_DCT_FAST;
};

const Format kFormats[] = {
    {"Bmp", BmpImage, false},
    {"Png", PngImage, false},
    {"Jpeg", JpegImage, false},
    {"Gif", GifImage, true},
    // 127 / 2 rounds up to kSide.
    {"JpegHalfScale", [] { return JpegOfSide(2 * kSide - 1); }, false, 2},
    {"JpegEighthScaleAccurate", [] { return JpegOfSide(8 * kSide); }, false, 8, PV_DCT_ACCURATE},
    {"JpegAccurate", JpegImage, false, 1, PV_DCT_ACCURATE},
    {"PngDefaultOptions", PngImage, false, 1},
    {"GifDefaultOptions", GifImage, true, 1},
};

enum class Refused {
    Never,        // the request is valid for every format
    PackedOnly,   // refused only where the pitch must be exactly 4 x width
    EveryFormat,  // refused everywhere
};

// What the host passes with its frame request. The buffer has `height` rows
// of `pitch` bytes (4 x `width` when no pitch is given), followed by guard
// bytes.
struct Change {
    const char *name;
    int32_t width;
    int32_t height;
    std::optional<int32_t> pitch;
    Refused refused;
};

const Change kChanges[] = {
    {"Unchanged", kSide, kSide, std::nullopt, Refused::Never},
    {"WidthLowered", 1, kSide, std::nullopt, Refused::EveryFormat},
    {"WidthLoweredByOne", kSide - 1, kSide, std::nullopt, Refused::EveryFormat},
    {"WidthRaised", kSide + 1, kSide, std::nullopt, Refused::EveryFormat},
    {"HeightLowered", kSide, 1, std::nullopt, Refused::EveryFormat},
    {"HeightRaised", kSide, kSide + 1, std::nullopt, Refused::EveryFormat},
    {"BothLowered", 1, 1, std::nullopt, Refused::EveryFormat},
    {"HeightLoweredWithReportedPitch", kSide, 1, kPackedPitch, Refused::EveryFormat},
    {"PitchNegative", kSide, kSide, -400, Refused::EveryFormat},
    {"PitchAboveLimit", kSide, kSide, PV_MAX_PITCH + 4, Refused::EveryFormat},
    {"PitchZero", kSide, kSide, 0, Refused::PackedOnly},
    {"PitchNarrower", kSide, kSide, kPackedPitch - 4, Refused::PackedOnly},
    {"PitchWider", kSide, kSide, kPackedPitch + 4, Refused::PackedOnly},
    {"PitchAtLimit", kSide, kSide, PV_MAX_PITCH, Refused::PackedOnly},
};

bool IsRefused(const Format &format, const Change &change) {
    switch (change.refused) {
        case Refused::Never:
            return false;
        case Refused::PackedOnly:
            return format.packedPitchOnly;
        case Refused::EveryFormat:
            return true;
    }
    return true;
}

using FrameRequestCase = std::tuple<Format, bool, Change>;

class FrameRequestTest : public testing::TestWithParam<FrameRequestCase> {};

TEST_P(FrameRequestTest, RefusedUnlessTheFieldsDescribeTheImage) {
    const auto &[format, inContainer, change] = GetParam();
    const Bytes image = format.make();
    ASSERT_FALSE(image.empty());
    pvtest::DecodeSession session(inContainer ? pvtest::QbxContainer({}, image) : image);
    ASSERT_TRUE(session.info());
    if (format.scaleDenominator != 0) {
        ASSERT_TRUE(session.options(format.scaleDenominator, format.dct));
    }
    DecodeContext &context = session.context();
    ASSERT_EQ(context.width, kSide);
    ASSERT_EQ(context.height, kSide);

    context.width = change.width;
    context.height = change.height;
    session.allocate(change.pitch.value_or(4 * change.width), change.height);
    session.source().clearCalls();

    if (IsRefused(format, change)) {
        EXPECT_FALSE(session.frame());
        EXPECT_EQ(context.state, 2);
        EXPECT_TRUE(session.untouched());
        EXPECT_TRUE(session.source().calls().empty()) << session.source().describeCalls();
        // A failed context stays failed, also once the fields are right again.
        context.width = kSide;
        context.height = kSide;
        session.allocate(kPackedPitch, kSide);
        EXPECT_FALSE(session.frame());
        EXPECT_TRUE(session.untouched());
    } else {
        EXPECT_TRUE(session.frame());
        EXPECT_EQ(context.state, 1);
        EXPECT_FALSE(session.untouched());
        EXPECT_TRUE(session.guardIntact());
    }
}

std::string CaseName(const testing::TestParamInfo<FrameRequestCase> &info) {
    const auto &[format, inContainer, change] = info.param;
    return std::string(format.name) + (inContainer ? "InContainer_" : "_") + change.name;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FrameRequestTest,
                         testing::Combine(testing::ValuesIn(kFormats), testing::Bool(), testing::ValuesIn(kChanges)),
                         CaseName);

// Headers may claim sizes far above the limits, and pvReadImageInfo reports
// what they claim: the host must check before it allocates. A host that asks
// for the frame anyway, with whatever buffer it has, gets a refusal before any
// stream call and nothing written.
struct ClaimedSize {
    const char *name;
    Bytes (*make)();
    int32_t width;
    int32_t height;
};

const ClaimedSize kClaimedSizes[] = {
    {"BmpWidestRow",
     [] {
         pvtest::BmpLayout layout;
         layout.width = INT32_MAX;
         layout.height = 16383;
         return pvtest::BuildBmp(layout);
     },
     INT32_MAX, 16383},
    {"GifLargestScreen",
     [] {
         pvtest::GifBuilder gif(65535, 65535, pvtest::DistinctColours(4));
         gif.image(pvtest::SolidImage(0, 0, 1, 1, 1)).trailer();
         return gif.bytes();
     },
     65535, 65535},
    {"JpegLargestFrame",
     [] {
         Bytes file = JpegImage();
         pvtest::ClaimJpegSize(file, 65500, 65500);
         return file;
     },
     65500, 65500},
};

TEST(ClaimedSizeAboveTheLimits, IsReportedAndItsFrameRefusedUntouched) {
    for (const ClaimedSize &c : kClaimedSizes) {
        for (bool inContainer : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inContainer ? " in a container" : ""));
            const Bytes image = c.make();
            pvtest::DecodeSession session(inContainer ? pvtest::QbxContainer({}, image) : image);
            ASSERT_TRUE(session.info());
            EXPECT_EQ(session.context().width, c.width);
            EXPECT_EQ(session.context().height, c.height);
            EXPECT_FALSE(session.sizeInLimits());
            session.allocate(PV_MAX_PITCH, 2);
            session.source().clearCalls();
            EXPECT_FALSE(session.frame());
            EXPECT_EQ(session.context().state, 2);
            EXPECT_TRUE(session.untouched());
            EXPECT_TRUE(session.source().calls().empty()) << session.source().describeCalls();
        }
    }
}

// The GIF frame request once reported a pitch of 0 as a decoded frame and
// then, for the same frame with the right pitch, returned 1 again without
// drawing. The first request must fail instead, so no frame counts as shown.
TEST(GifFrameRequest, PitchZeroIsNoDecodedFrame) {
    pvtest::DecodeSession session(GifImage());
    ASSERT_TRUE(session.info());
    session.allocate(0, kSide);
    EXPECT_FALSE(session.frame());
    session.allocate(kPackedPitch, kSide);
    EXPECT_FALSE(session.frame());
    EXPECT_TRUE(session.untouched());
    EXPECT_EQ(session.context().state, 2);
}

// The animation functions keep decoding without drawing when the buffer is
// null or the pitch is not positive: a player may step its timeline without
// a buffer.
TEST(GifFrameRequest, AnimationStillStepsWithoutDrawing) {
    pvtest::GifBuilder gif(kSide, kSide, pvtest::DistinctColours(4));
    gif.image(pvtest::SolidImage(0, 0, kSide, kSide, 1)).image(pvtest::SolidImage(0, 0, kSide, kSide, 2)).trailer();
    pvtest::MemoryStream source(gif.bytes());
    PvAnimation *anim = pvCreateAnim(source.stream(), true);
    ASSERT_NE(anim, nullptr);
    std::vector<uint8_t> buffer(static_cast<size_t>(kPackedPitch) * kSide, pvtest::kUntouched);
    EXPECT_TRUE(SetAnimCurrFrame(anim, 0, buffer.data(), 0));
    EXPECT_EQ(GetAnimCurrFrame(anim), 0);
    EXPECT_TRUE(SetAnimCurrFrame(anim, 1, buffer.data(), -400));
    EXPECT_EQ(GetAnimCurrFrame(anim), 1);
    EXPECT_TRUE(SetAnimCurrFrame(anim, 0, nullptr, kPackedPitch));
    EXPECT_EQ(GetAnimCurrFrame(anim), 0);
    EXPECT_TRUE(pvUpdateAnim(anim, 0, buffer.data(), 0));
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), pvtest::kUntouched), static_cast<std::ptrdiff_t>(buffer.size()));
    EXPECT_TRUE(pvReleaseAnim(anim));
}

}  // namespace
