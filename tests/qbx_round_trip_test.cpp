// Containers written by the encoder front end and read back by the decoder:
// the metadata comes back fitted to the image, opaque chunks unchanged, and
// the embedded image decodes as it does on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "qbx/qbx_decoder.h"
#include "support/bmp_builder.h"
#include "support/decode.h"
#include "support/gif_builder.h"
#include "support/memory_stream.h"
#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

constexpr int32_t kRaw = 0;
constexpr int32_t kPng = 2;
constexpr int32_t kBmp = 3;

// A width x height BGRA picture with distinct bytes and alpha 0x80.
Bytes Picture(int32_t width, int32_t height) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 4 == 3 ? 0x80 : static_cast<uint8_t>(i * 7 + 3);
    return pixels;
}

Bytes WithOpaqueAlpha(Bytes pixels) {
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
    return pixels;
}

// Encodes into `out` at its current position and returns the front end's result.
int32_t Encode(MemoryStream &out, const QbxInfo *info, int32_t kind, const Bytes &payload, int32_t width = 0,
               int32_t height = 0) {
    EncodeContext context;
    pvCreateEncoder(&context);
    context.stream = out.stream();
    context.kind = kind;
    context.qbxInfo = info;
    if (kind == kRaw) {
        context.rawData = payload.data();
        context.rawSize = static_cast<int32_t>(payload.size());
    } else {
        context.width = width;
        context.height = height;
        context.pixels = payload.data();
        context.pitch = 4 * width;
    }
    return pvWriteImageFrame(&context);
}

// Decodes a container, keeps a copy of its metadata and pixels, and releases it.
struct ReadBack {
    int32_t info = 0;
    int32_t frame = 0;
    DecodeContext seen{};  // the context as ReadInfo left it (pointers dangle after release)
    QbxInfo qbx{};
    std::vector<QbxRect> rects;
    Bytes extra;
    std::vector<uint32_t> keyFrameTimes;
    Bytes pixels;
};

ReadBack Read(const Bytes &bytes) {
    ReadBack out;
    MemoryStream source(bytes);
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = source.stream();
    out.info = pvReadImageInfo(&context);
    out.seen = context;
    if (context.qbxInfo != nullptr) {
        out.qbx = *context.qbxInfo;
        out.rects.assign(context.qbxInfo->uvRects, context.qbxInfo->uvRects + context.qbxInfo->uvCount);
        if (context.qbxInfo->extraLength > 0) {
            out.extra.assign(context.qbxInfo->extraData, context.qbxInfo->extraData + context.qbxInfo->extraLength);
        }
    }
    if (context.keyFrameTimes != nullptr) {
        out.keyFrameTimes.assign(context.keyFrameTimes, context.keyFrameTimes + context.frameCount);
    }
    if (out.info == 1) {
        out.pixels.assign(static_cast<size_t>(context.width) * context.height * 4, 0);
        context.pixels = out.pixels.data();
        context.pitch = 4 * context.width;
        out.frame = pvReadImageFrame(&context, 0);
    }
    pvDestroyDecoder(&context);
    return out;
}

bool SameRect(const QbxRect &a, const QbxRect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(QbxRoundTrip, WrittenContainerReadsBackFittedToTheImage) {
    const Bytes picture = Picture(10, 6);
    QbxRect rects[3] = {{1, 2, 3, 4}, {5, 5, 300, 300}, {-2, 7, 4, -1}};
    const Bytes opaque = Cat({QbxChunk("ABCD", {1, 2}), QbxChunk("WXYZ", {3, 4, 5, 6})});
    QbxInfo info{};
    info.userValue1 = 0xBEEF;
    info.userValue2 = 0x0102;
    info.nineLeft = 6;
    info.nineTop = 2;
    info.nineRight = 8;   // with the left margin wider than the image
    info.nineBottom = 9;  // taller than the image
    std::memcpy(info.key, "\x01\x00\xFE\x7F", 4);
    info.uvCount = 3;
    info.uvRects = rects;
    info.extraData = const_cast<uint8_t *>(opaque.data());
    info.extraLength = static_cast<int32_t>(opaque.size());

    MemoryStream out;
    ASSERT_EQ(Encode(out, &info, kBmp, picture, 10, 6), 1);
    const ReadBack back = Read(out.data());
    ASSERT_EQ(back.info, 1);
    EXPECT_EQ(back.frame, 1);
    EXPECT_EQ(back.seen.width, 10);
    EXPECT_EQ(back.seen.height, 6);
    EXPECT_EQ(back.qbx.userValue1, 0xBEEF);
    EXPECT_EQ(back.qbx.userValue2, 0x0102);
    EXPECT_EQ(back.qbx.nineLeft, 6);
    EXPECT_EQ(back.qbx.nineTop, 2);
    EXPECT_EQ(back.qbx.nineRight, 4);
    EXPECT_EQ(back.qbx.nineBottom, 0);
    EXPECT_EQ(Bytes(back.qbx.key, back.qbx.key + 4), (Bytes{1, 0, 0xFE, 0x7F}));
    // Negative edges were written as their low 16 bits and come back out of range.
    const QbxRect expected[3] = {{1, 2, 3, 4}, {5, 5, 10, 6}, {0, 0, 4, 6}};
    ASSERT_EQ(back.rects.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameRect(back.rects[i], expected[i])) << "rectangle " << i;
    EXPECT_EQ(back.extra, opaque);
    EXPECT_EQ(back.qbx.frameDelay, 0);
    EXPECT_EQ(back.seen.frameCount, 0);
    EXPECT_EQ(back.pixels, WithOpaqueAlpha(picture));
}

TEST(QbxRoundTrip, BareContainerDecodesLikeItsImage) {
    const Bytes picture = Picture(3, 2);
    MemoryStream plain;
    ASSERT_EQ(Encode(plain, nullptr, kBmp, picture, 3, 2), 1);
    QbxInfo info{};
    info.userValue1 = 9;
    MemoryStream wrapped;
    ASSERT_EQ(Encode(wrapped, &info, kRaw, plain.data()), 1);
    EXPECT_EQ(wrapped.data(), Cat({QbxHeader(20, 9), plain.data()}));

    const ReadBack back = Read(wrapped.data());
    ASSERT_EQ(back.info, 1);
    QbxInfo expected{};
    expected.userValue1 = 9;
    EXPECT_EQ(std::memcmp(&back.qbx, &expected, sizeof expected), 0);
    EXPECT_EQ(back.seen.animLength, 0u);
    EXPECT_EQ(back.seen.frameCount, 0);
    EXPECT_EQ(back.seen.keyFrameTimes, nullptr);
    EXPECT_EQ(back.seen.hasAlpha, 0);
    EXPECT_EQ(back.pixels, DecodeBytes(plain.data()).pixels);
}

// Chunks with the reader's own tags placed among the extra bytes are read as
// metadata, so an "AC" there turns the rectangles into an animation.
TEST(QbxRoundTrip, ExtraChunksWithKnownTagsAreInterpreted) {
    const Bytes picture = Picture(4, 4);
    QbxRect rects[3] = {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}};
    const Bytes extra = Cat({AcChunk(200), QbxChunk("ABCD", {7})});
    QbxInfo info{};
    info.uvCount = 3;
    info.uvRects = rects;
    info.extraData = const_cast<uint8_t *>(extra.data());
    info.extraLength = static_cast<int32_t>(extra.size());
    MemoryStream out;
    ASSERT_EQ(Encode(out, &info, kBmp, picture, 4, 4), 1);
    const ReadBack back = Read(out.data());
    ASSERT_EQ(back.info, 1);
    EXPECT_EQ(back.qbx.frameDelay, 200);
    EXPECT_EQ(back.seen.frameCount, 3);
    EXPECT_EQ(back.seen.animLength, 600u);
    EXPECT_EQ(back.keyFrameTimes, (std::vector<uint32_t>{0, 200, 400}));
    EXPECT_EQ(back.extra, QbxChunk("ABCD", {7}));
    EXPECT_EQ(back.pixels, WithOpaqueAlpha(picture));
}

// A container written behind other bytes reads back from its own first byte.
TEST(QbxRoundTrip, ContainerWrittenMidStreamReadsBackFromItsStart) {
    const Bytes picture = Picture(5, 3);
    QbxInfo info{};
    info.nineLeft = 1;
    info.key[1] = 4;
    const Bytes prefix(37, 0xEE);
    MemoryStream out(prefix);
    out.setPosition(37);
    ASSERT_EQ(Encode(out, &info, kBmp, picture, 5, 3), 1);
    const Bytes container(out.data().begin() + 37, out.data().end());
    EXPECT_EQ(Bytes(out.data().begin(), out.data().begin() + 37), prefix);
    const ReadBack back = Read(container);
    ASSERT_EQ(back.info, 1);
    EXPECT_EQ(back.qbx.nineLeft, 1);
    EXPECT_EQ(back.qbx.key[1], 4);
    EXPECT_EQ(back.pixels, WithOpaqueAlpha(picture));
}

TEST(QbxRoundTrip, LargestBlockReadsBack) {
    const Bytes picture = Picture(2, 2);
    // 16383 bytes: a 2046-rectangle list (16380 bytes) would leave 3, too few for
    // a chunk, so one opaque chunk fills the block instead.
    const Bytes fill = QbxChunk("FILL", Bytes(16383 - 8, 0x42));
    QbxInfo info{};
    info.extraData = const_cast<uint8_t *>(fill.data());
    info.extraLength = static_cast<int32_t>(fill.size());
    MemoryStream out;
    ASSERT_EQ(Encode(out, &info, kBmp, picture, 2, 2), 1);
    const ReadBack back = Read(out.data());
    ASSERT_EQ(back.info, 1);
    EXPECT_EQ(back.extra, fill);
    EXPECT_EQ(back.pixels, WithOpaqueAlpha(picture));
}

TEST(QbxRoundTrip, PngWithAlphaInsideAContainerKeepsItsAlphaButReportsNone) {
    const Bytes picture = Picture(5, 4);
    QbxInfo info{};
    info.userValue1 = 7;
    MemoryStream out;
    ASSERT_EQ(Encode(out, &info, kPng, picture, 5, 4), 1);
    EXPECT_EQ(out.data()[0], 'Q');
    const ReadBack back = Read(out.data());
    ASSERT_EQ(back.info, 1);
    EXPECT_EQ(back.frame, 1);
    EXPECT_EQ(back.seen.hasAlpha, 0);  // only width and height come out of the container
    EXPECT_EQ(back.qbx.userValue1, 7);
    EXPECT_EQ(back.pixels, picture);  // the alpha bytes themselves survive
}

TEST(QbxRoundTrip, FrameOtherThanZeroFails) {
    MemoryStream plain;
    const Bytes picture = Picture(2, 2);
    QbxInfo info{};
    ASSERT_EQ(Encode(plain, &info, kBmp, picture, 2, 2), 1);
    EXPECT_FALSE(DecodeBytes(plain.data(), 1).frameOk);
    EXPECT_TRUE(DecodeBytes(plain.data(), 0).frameOk);
}

// An animated GIF inside a container is a still image to the caller: its
// timeline stays in the inner context, and only frame 0 can be asked for.
TEST(QbxRoundTrip, EmbeddedAnimatedGifGivesOnlyItsFirstFrame) {
    GifBuilder gif(3, 2, DistinctColours(4));
    gif.graphicControl(10).image(SolidImage(0, 0, 3, 2, 1));
    gif.graphicControl(20).image(SolidImage(0, 0, 3, 2, 2));
    const Bytes animation = gif.trailer().bytes();
    QbxInfo info{};
    MemoryStream out;
    ASSERT_EQ(Encode(out, &info, kRaw, animation), 1);

    const Decoded first = DecodeBytes(out.data(), 0);
    ASSERT_TRUE(first.frameOk);
    EXPECT_EQ(first.width, 3);
    EXPECT_EQ(first.height, 2);
    EXPECT_EQ(first.frameCount, 0);
    EXPECT_EQ(first.animLength, 0u);
    EXPECT_TRUE(first.keyFrameTimes.empty());
    EXPECT_EQ(first.pixels, DecodeBytes(animation, 0).pixels);
    EXPECT_NE(first.pixels, DecodeBytes(animation, 1).pixels);

    MemoryStream source(out.data());
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = source.stream();
    ASSERT_EQ(pvReadImageInfo(&context), 1);
    Bytes pixels(3 * 2 * 4);
    context.pixels = pixels.data();
    context.pitch = 3 * 4;
    EXPECT_EQ(pvReadImageFrame(&context, 1), 0);
    EXPECT_EQ(context.state, 2);
    EXPECT_EQ(pvReadImageFrame(&context, 0), 0);
    pvDestroyDecoder(&context);
}

TEST(QbxRoundTrip, ContainersNestUpToTheDepthLimit) {
    const Bytes picture = Picture(3, 3);
    MemoryStream bmp;
    ASSERT_EQ(Encode(bmp, nullptr, kBmp, picture, 3, 3), 1);
    const uint32_t limit = Pavo::Image::kMaxContainerDepth;
    const Decoded deepest = DecodeBytes(NestedContainers(limit, bmp.data()));
    EXPECT_TRUE(deepest.infoOk);
    EXPECT_TRUE(deepest.frameOk);
    EXPECT_EQ(deepest.pixels, WithOpaqueAlpha(picture));
    EXPECT_FALSE(DecodeBytes(NestedContainers(limit + 1, bmp.data())).infoOk);
}

// The inner container's own metadata stays inside and goes with it.
TEST(QbxRoundTrip, InnerContainersMetadataStaysInside) {
    const Bytes picture = Picture(3, 3);
    QbxRect rects[2] = {{0, 0, 1, 1}, {1, 1, 2, 2}};
    QbxInfo innerInfo{};
    innerInfo.userValue1 = 5;
    innerInfo.uvCount = 2;
    innerInfo.uvRects = rects;
    const Bytes ac = AcChunk(300);
    innerInfo.extraData = const_cast<uint8_t *>(ac.data());
    innerInfo.extraLength = static_cast<int32_t>(ac.size());
    MemoryStream inner;
    ASSERT_EQ(Encode(inner, &innerInfo, kBmp, picture, 3, 3), 1);
    QbxInfo outerInfo{};
    outerInfo.userValue1 = 6;
    MemoryStream outer;
    ASSERT_EQ(Encode(outer, &outerInfo, kRaw, inner.data()), 1);
    const ReadBack back = Read(outer.data());
    ASSERT_EQ(back.info, 1);
    EXPECT_EQ(back.qbx.userValue1, 6);
    EXPECT_EQ(back.qbx.uvCount, 0);
    EXPECT_EQ(back.seen.frameCount, 0);
    EXPECT_EQ(back.pixels, WithOpaqueAlpha(picture));
}

// Every real file decodes inside a container exactly as it does alone, so
// the container needs no change as formats are added.
TEST(QbxRoundTrip, CorpusFilesDecodeTheSameInsideAContainer) {
    const std::filesystem::path corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "corpus absent";
    constexpr int64_t kMaxPixels = int64_t{1} << 22;  // keeps the suite quick
    size_t compared = 0;
    for (const std::filesystem::path &file : FilesBelow(corpus, {".bmp", ".dib", ".png", ".jpg", ".jpeg", ".gif"})) {
        const Bytes bytes = ReadFile(file);
        const Decoded plain = DecodeBytes(bytes);
        if (int64_t{plain.width} * plain.height > kMaxPixels) continue;
        QbxInfo info{};
        info.nineLeft = 1;
        MemoryStream wrapped;
        ASSERT_EQ(Encode(wrapped, &info, kRaw, bytes), 1);
        const Decoded inside = DecodeBytes(wrapped.data());
        SCOPED_TRACE(file.string());
        EXPECT_EQ(inside.infoOk, plain.infoOk);
        EXPECT_EQ(inside.frameOk, plain.frameOk);
        EXPECT_EQ(inside.width, plain.width);
        EXPECT_EQ(inside.height, plain.height);
        EXPECT_EQ(inside.hasAlpha, 0);
        EXPECT_TRUE(inside.pixels == plain.pixels);
        compared += plain.frameOk;
    }
    EXPECT_GT(compared, 0u);
}

}  // namespace
