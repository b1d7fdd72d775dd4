// The host's decode of one image with decode options: a JPEG's frames at a
// scale and with the accurate DCT, and the cases where the host or the
// library leaves the frames as they were.
#include "image_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/jpeg_builder.h"
#include "support/png_builder.h"
#include "support/qbx_builder.h"

namespace {

using pvtest::Bytes;

Bytes Jpeg() { return pvtest::BuildJpeg(pvtest::MakeJpegLayout(pvtest::JpegColour::YCbCr, 45, 30, 2, 2, true)); }

Bytes Png() {
    pvtest::PngLayout picture;
    picture.width = 45;
    picture.height = 30;
    picture.colorType = 0;
    picture.samples.assign(45 * 30, 99);
    return pvtest::BuildPng(picture);
}

std::vector<uint8_t> Packed(const pvhost::PictureView &view) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < view.height; ++y) out.insert(out.end(), view.row(y), view.row(y) + 4 * view.width);
    return out;
}

TEST(ImageSourceOptions, JpegFramesComeScaledWithTheAccurateDct) {
    const Bytes file = Jpeg();
    for (const bool inContainer : {false, true}) {
        SCOPED_TRACE(inContainer ? "in a container" : "bare");
        const Bytes bytes = inContainer ? pvtest::QbxContainer({}, file) : file;
        pvhost::ImageSource source(pvhost::InputBytes("photo", bytes.data(), bytes.size()));
        ASSERT_TRUE(source.setDecodeOptions(4, true));
        EXPECT_EQ(source.reportedWidth(), 45);
        EXPECT_EQ(source.reportedHeight(), 30);
        int32_t width = 0, height = 0;
        source.frameSize(0, width, height);
        EXPECT_EQ(width, 12);
        EXPECT_EQ(height, 8);
        const pvhost::PictureView frame = source.frame(0);
        ASSERT_EQ(frame.width, 12);
        ASSERT_EQ(frame.height, 8);
        const pvtest::JpegReference reference = pvtest::JpegReferenceDecode(file, {4, true});
        EXPECT_TRUE(Packed(frame) == reference.bgra);
        // Options come before the frames, or not at all.
        EXPECT_FALSE(source.setDecodeOptions(1, false));
    }
}

TEST(ImageSourceOptions, RefusedOptionsLeaveTheFramesAsTheyWere) {
    const Bytes png = Png();
    pvhost::ImageSource source(pvhost::InputBytes("drawing", png.data(), png.size()));
    EXPECT_FALSE(source.setDecodeOptions(2, false));
    EXPECT_FALSE(source.setDecodeOptions(1, true));
    EXPECT_TRUE(source.setDecodeOptions(1, false));
    const pvhost::PictureView frame = source.frame(0);
    EXPECT_EQ(frame.width, 45);
    EXPECT_EQ(frame.height, 30);
}

// A container whose rectangles are its frames places them in pixels of the
// full-size image: it takes the accurate DCT but no scale.
TEST(ImageSourceOptions, RectangleFramesTakeNoScale) {
    const Bytes block = pvtest::Cat({pvtest::UvChunk({{0, 0, 20, 10}, {20, 10, 45, 30}}), pvtest::AcChunk(5)});
    const Bytes bytes = pvtest::QbxContainer(block, Jpeg());
    pvhost::ImageSource source(pvhost::InputBytes("sprites", bytes.data(), bytes.size()));
    ASSERT_EQ(source.frameCount(), 2);
    EXPECT_FALSE(source.setDecodeOptions(2, false));
    EXPECT_TRUE(source.setDecodeOptions(1, true));
    const pvhost::PictureView second = source.frame(1);
    EXPECT_EQ(second.width, 25);
    EXPECT_EQ(second.height, 20);
}

}  // namespace
