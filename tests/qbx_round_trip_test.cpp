// Containers written by the encoder front end and read back by the decoder:
// the metadata comes back fitted to the image, opaque chunks unchanged, and
// the embedded image decodes as it does on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "qbx/qbx_decoder.h"
#include "support/bmp_builder.h"
#include "support/decode.h"
#include "support/decode_session.h"
#include "support/encode_session.h"
#include "support/gif_builder.h"
#include "support/memory_stream.h"
#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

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

// The rectangles and the extra bytes of the metadata, copied.
std::vector<QbxRect> Rects(const QbxInfo &info) { return {info.uvRects, info.uvRects + info.uvCount}; }
Bytes Extra(const QbxInfo &info) {
    return info.extraLength > 0 ? Bytes(info.extraData, info.extraData + info.extraLength) : Bytes();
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

    const Encoded out = Encode(PV_KIND_BMP, picture, 10, 6, &info);
    ASSERT_EQ(out.result, 1);
    DecodeSession back(out.bytes);
    ASSERT_TRUE(back.info());
    back.allocate();
    EXPECT_TRUE(back.frame());
    EXPECT_EQ(back.context().width, 10);
    EXPECT_EQ(back.context().height, 6);
    ASSERT_NE(back.context().qbxInfo, nullptr);
    const QbxInfo &qbx = *back.context().qbxInfo;
    EXPECT_EQ(qbx.userValue1, 0xBEEF);
    EXPECT_EQ(qbx.userValue2, 0x0102);
    EXPECT_EQ(qbx.nineLeft, 6);
    EXPECT_EQ(qbx.nineTop, 2);
    EXPECT_EQ(qbx.nineRight, 4);
    EXPECT_EQ(qbx.nineBottom, 0);
    EXPECT_EQ(Bytes(qbx.key, qbx.key + 4), (Bytes{1, 0, 0xFE, 0x7F}));
    // Negative edges were written as their low 16 bits and come back out of range.
    const QbxRect expected[3] = {{1, 2, 3, 4}, {5, 5, 10, 6}, {0, 0, 4, 6}};
    const std::vector<QbxRect> rectsBack = Rects(qbx);
    ASSERT_EQ(rectsBack.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameRect(rectsBack[i], expected[i])) << "rectangle " << i;
    EXPECT_EQ(Extra(qbx), opaque);
    EXPECT_EQ(qbx.frameDelay, 0);
    EXPECT_EQ(back.context().frameCount, 0);
    EXPECT_EQ(back.packed(), WithOpaqueAlpha(picture));
}

TEST(QbxRoundTrip, BareContainerDecodesLikeItsImage) {
    const Bytes picture = Picture(3, 2);
    const Encoded plain = Encode(PV_KIND_BMP, picture, 3, 2);
    ASSERT_EQ(plain.result, 1);
    QbxInfo info{};
    info.userValue1 = 9;
    const Encoded wrapped = EncodeRaw(plain.bytes, &info);
    ASSERT_EQ(wrapped.result, 1);
    EXPECT_EQ(wrapped.bytes, Cat({QbxHeader(20, 9), plain.bytes}));

    DecodeSession back(wrapped.bytes);
    ASSERT_TRUE(back.decode());
    ASSERT_NE(back.context().qbxInfo, nullptr);
    QbxInfo expected{};
    expected.userValue1 = 9;
    EXPECT_EQ(std::memcmp(back.context().qbxInfo, &expected, sizeof expected), 0);
    EXPECT_EQ(back.context().animLength, 0u);
    EXPECT_EQ(back.context().frameCount, 0);
    EXPECT_EQ(back.context().keyFrameTimes, nullptr);
    EXPECT_EQ(back.context().hasAlpha, 0);
    EXPECT_EQ(back.packed(), DecodeBytes(plain.bytes).pixels);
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
    const Encoded out = Encode(PV_KIND_BMP, picture, 4, 4, &info);
    ASSERT_EQ(out.result, 1);
    DecodeSession back(out.bytes);
    ASSERT_TRUE(back.decode());
    ASSERT_NE(back.context().qbxInfo, nullptr);
    EXPECT_EQ(back.context().qbxInfo->frameDelay, 200);
    EXPECT_EQ(back.context().frameCount, 3);
    EXPECT_EQ(back.context().animLength, 600u);
    EXPECT_EQ(back.keyFrameTimes(), (std::vector<uint32_t>{0, 200, 400}));
    EXPECT_EQ(Extra(*back.context().qbxInfo), QbxChunk("ABCD", {7}));
    EXPECT_EQ(back.packed(), WithOpaqueAlpha(picture));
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
    EncodeSession encode(out, PV_KIND_BMP);
    ASSERT_EQ(encode.image(picture, 5, 3).container(&info).write(), 1);
    const Bytes container(out.data().begin() + 37, out.data().end());
    EXPECT_EQ(Bytes(out.data().begin(), out.data().begin() + 37), prefix);
    DecodeSession back(container);
    ASSERT_TRUE(back.decode());
    ASSERT_NE(back.context().qbxInfo, nullptr);
    EXPECT_EQ(back.context().qbxInfo->nineLeft, 1);
    EXPECT_EQ(back.context().qbxInfo->key[1], 4);
    EXPECT_EQ(back.packed(), WithOpaqueAlpha(picture));
}

TEST(QbxRoundTrip, LargestBlockReadsBack) {
    const Bytes picture = Picture(2, 2);
    // 16383 bytes: a 2046-rectangle list (16380 bytes) would leave 3, too few for
    // a chunk, so one opaque chunk fills the block instead.
    const Bytes fill = QbxChunk("FILL", Bytes(16383 - 8, 0x42));
    QbxInfo info{};
    info.extraData = const_cast<uint8_t *>(fill.data());
    info.extraLength = static_cast<int32_t>(fill.size());
    const Encoded out = Encode(PV_KIND_BMP, picture, 2, 2, &info);
    ASSERT_EQ(out.result, 1);
    DecodeSession back(out.bytes);
    ASSERT_TRUE(back.decode());
    ASSERT_NE(back.context().qbxInfo, nullptr);
    EXPECT_EQ(Extra(*back.context().qbxInfo), fill);
    EXPECT_EQ(back.packed(), WithOpaqueAlpha(picture));
}

TEST(QbxRoundTrip, PngWithAlphaInsideAContainerKeepsItsAlphaButReportsNone) {
    const Bytes picture = Picture(5, 4);
    QbxInfo info{};
    info.userValue1 = 7;
    const Encoded out = Encode(PV_KIND_PNG, picture, 5, 4, &info);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.bytes[0], 'Q');
    DecodeSession back(out.bytes);
    ASSERT_TRUE(back.info());
    back.allocate();
    EXPECT_TRUE(back.frame());
    EXPECT_EQ(back.context().hasAlpha, 0);  // only width and height come out of the container
    ASSERT_NE(back.context().qbxInfo, nullptr);
    EXPECT_EQ(back.context().qbxInfo->userValue1, 7);
    EXPECT_EQ(back.packed(), picture);  // the alpha bytes themselves survive
}

TEST(QbxRoundTrip, FrameOtherThanZeroFails) {
    const Bytes picture = Picture(2, 2);
    QbxInfo info{};
    const Encoded plain = Encode(PV_KIND_BMP, picture, 2, 2, &info);
    ASSERT_EQ(plain.result, 1);
    EXPECT_FALSE(DecodeBytes(plain.bytes, 1).frameOk);
    EXPECT_TRUE(DecodeBytes(plain.bytes, 0).frameOk);
}

// An animated GIF inside a container is a still image to the caller: its
// timeline stays in the inner context, and only frame 0 can be asked for.
TEST(QbxRoundTrip, EmbeddedAnimatedGifGivesOnlyItsFirstFrame) {
    const Bytes animation = ThreeFrameGif();
    QbxInfo info{};
    const Encoded out = EncodeRaw(animation, &info);
    ASSERT_EQ(out.result, 1);

    const Decoded first = DecodeBytes(out.bytes, 0);
    ASSERT_TRUE(first.frameOk);
    EXPECT_EQ(first.width, 3);
    EXPECT_EQ(first.height, 2);
    EXPECT_EQ(first.frameCount, 0);
    EXPECT_EQ(first.animLength, 0u);
    EXPECT_TRUE(first.keyFrameTimes.empty());
    EXPECT_EQ(first.pixels, DecodeBytes(animation, 0).pixels);
    EXPECT_NE(first.pixels, DecodeBytes(animation, 1).pixels);

    DecodeSession session(out.bytes);
    ASSERT_TRUE(session.info());
    session.allocate();
    EXPECT_FALSE(session.frame(1));
    EXPECT_EQ(session.context().state, 2);
    EXPECT_FALSE(session.frame(0));
}

TEST(QbxRoundTrip, ContainersNestUpToTheDepthLimit) {
    const Bytes picture = Picture(3, 3);
    const Encoded bmp = Encode(PV_KIND_BMP, picture, 3, 3);
    ASSERT_EQ(bmp.result, 1);
    const uint32_t limit = Pavo::Image::kMaxContainerDepth;
    const Decoded deepest = DecodeBytes(NestedContainers(limit, bmp.bytes));
    EXPECT_TRUE(deepest.infoOk);
    EXPECT_TRUE(deepest.frameOk);
    EXPECT_EQ(deepest.pixels, WithOpaqueAlpha(picture));
    EXPECT_FALSE(DecodeBytes(NestedContainers(limit + 1, bmp.bytes)).infoOk);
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
    const Encoded inner = Encode(PV_KIND_BMP, picture, 3, 3, &innerInfo);
    ASSERT_EQ(inner.result, 1);
    QbxInfo outerInfo{};
    outerInfo.userValue1 = 6;
    const Encoded outer = EncodeRaw(inner.bytes, &outerInfo);
    ASSERT_EQ(outer.result, 1);
    DecodeSession back(outer.bytes);
    ASSERT_TRUE(back.decode());
    ASSERT_NE(back.context().qbxInfo, nullptr);
    EXPECT_EQ(back.context().qbxInfo->userValue1, 6);
    EXPECT_EQ(back.context().qbxInfo->uvCount, 0);
    EXPECT_EQ(back.context().frameCount, 0);
    EXPECT_EQ(back.packed(), WithOpaqueAlpha(picture));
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
        const Encoded wrapped = EncodeRaw(bytes, &info);
        ASSERT_EQ(wrapped.result, 1);
        const Decoded inside = DecodeBytes(wrapped.bytes);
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
