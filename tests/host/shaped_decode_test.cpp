// Frames decoded for the size they are written at: the scale chosen for a
// resize or fit, the formats and containers that take it, and the pixels of
// a scaled decode, which are libjpeg's own at that scale, resized to the
// size the full-size decode would give.
#include "shaped_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_settings.h"
#include "picture_transform.h"
#include "support/gif_builder.h"
#include "support/jpeg_builder.h"
#include "support/png_builder.h"
#include "support/qbx_builder.h"

namespace {

using pvtest::Bytes;

pvhost::OutputSettings Fit(int32_t width, int32_t height) {
    pvhost::OutputSettings settings;
    settings.fit = {width, height};
    return settings;
}

pvhost::OutputSettings Resized(int32_t width, int32_t height) {
    pvhost::OutputSettings settings;
    settings.resize = {width, height};
    return settings;
}

pvhost::OutputSettings Turned(pvhost::OutputSettings settings) {
    settings.autoOrient = true;
    return settings;
}

TEST(ChooseDecodeScale, TheLargestScaleThatLeavesAReductionByTwoOnBothSides) {
    struct Case {
        const char *what;
        int32_t width, height;
        int orientation;
        pvhost::OutputSettings settings;
        int32_t scale;
    };
    const Case cases[] = {
        {"no resize", 4032, 3024, 0, {}, 1},
        // 4032 / 256 = 15.75: 1/8 would leave less than 2.
        {"a phone photo to 256 x 192", 4032, 3024, 0, Fit(256, 256), 4},
        {"16 times exactly", 4096, 3072, 0, Fit(256, 256), 8},
        {"a pixel short of 16 times", 4095, 3072, 0, Fit(256, 256), 4},
        {"4 times exactly", 1024, 1024, 0, Fit(256, 256), 2},
        {"a pixel short of 4 times", 1023, 1023, 0, Fit(256, 256), 1},
        {"2400 x 1600 to 256 x 171", 2400, 1600, 0, Fit(256, 256), 4},
        {"a fit with a free side", 4000, 3000, 0, Fit(250, 0), 4},
        {"a fit larger than the image", 500, 400, 0, Fit(1000, 1000), 1},
        {"a fit that keeps the size", 500, 400, 0, Fit(500, 0), 1},
        // An exact resize changes the aspect: the side that shrinks least decides.
        {"a resize by 16 and 2", 4000, 1000, 0, Resized(250, 500), 1},
        {"a resize by 16 and 8", 4000, 1000, 0, Resized(250, 125), 4},
        {"a resize that enlarges a side", 4000, 100, 0, Resized(250, 200), 1},
        {"an enlargement", 100, 100, 0, Resized(400, 400), 1},
        // A quarter turn: the target is compared with the sides turned back.
        {"turned, a fit of the height", 4000, 2000, 6, Turned(Fit(0, 250)), 8},
        {"not turned, a fit of the height", 4000, 2000, 6, Fit(0, 250), 4},
        {"turned, a resize", 4000, 1000, 8, Turned(Resized(100, 400)), 4},
        {"not turned, the same resize", 4000, 1000, 8, Resized(100, 400), 1},
        {"half round, sides kept", 4000, 1000, 3, Turned(Resized(400, 100)), 4},
        {"no picture", 0, 0, 0, Fit(16, 16), 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pvhost::ChooseDecodeScale(c.width, c.height, c.orientation, c.settings), c.scale) << c.what;
    }
}

Bytes Packed(const pvhost::PictureView &view) {
    Bytes out;
    for (int32_t y = 0; y < view.height; ++y) out.insert(out.end(), view.row(y), view.row(y) + 4 * view.width);
    return out;
}

// libjpeg's own decode of `file` at 1/scale, turned and resized to `width` x
// `height` by the host's transform: what a scaled decode must give.
Bytes ScaledReference(const Bytes &file, unsigned scale, bool accurate, int orientation,
                      const pvhost::OutputSettings &settings, int32_t width, int32_t height) {
    const pvtest::JpegReference reference = pvtest::JpegReferenceDecode(file, {scale, accurate});
    EXPECT_TRUE(reference.ok);
    const pvhost::PictureView decoded{reference.bgra.data(), reference.width, reference.height, 4 * reference.width};
    pvhost::Picture storage;
    return Packed(pvhost::ShapeTo(decoded, orientation, settings, width, height, storage));
}

Bytes PhotoJpeg(int width, int height, std::vector<pvtest::JpegMarker> markers = {}) {
    pvtest::JpegLayout layout = pvtest::MakeJpegLayout(pvtest::JpegColour::YCbCr, width, height, 2, 2, false);
    layout.markers = std::move(markers);
    return pvtest::BuildJpeg(layout);
}

// An APP1 EXIF block (big-endian TIFF, one entry) naming `orientation`.
pvtest::JpegMarker ExifOrientation(uint8_t orientation) {
    return {0xE1, {'E',  'x',  'i', 'f', 0, 0, 'M', 'M', 0, 42,          0, 0, 0, 8, 0, 1,
                   0x01, 0x12, 0,   3,   0, 0, 0,   1,   0, orientation, 0, 0, 0, 0, 0, 0}};
}

TEST(ShapedFrame, JpegsBareOrInAContainerComeScaledOtherImagesAtFullSize) {
    const Bytes jpeg = PhotoJpeg(203, 97);
    pvtest::PngLayout png;
    png.width = 203;
    png.height = 97;
    png.colorType = 2;
    png.samples.assign(203 * 97 * 3, 0x5A);
    pvtest::GifBuilder gif(203, 97, pvtest::DistinctColours(4));
    gif.image(pvtest::SolidImage(0, 0, 203, 97, 1)).trailer();
    const Bytes rectangles = pvtest::Cat({pvtest::UvChunk({{0, 0, 203, 97}}), pvtest::AcChunk(5)});
    struct Case {
        const char *what;
        Bytes file;
        unsigned scale;  // 0: no JPEG, whose pixels are not the reference decode's
        int32_t side;    // of the frames once the options are set
    };
    const Case cases[] = {
        {"JPEG", jpeg, 4, 51},
        {"JPEG in a container", pvtest::QbxContainer({}, jpeg), 4, 51},
        {"JPEG rectangles of a container", pvtest::QbxContainer(rectangles, jpeg), 1, 203},
        {"PNG", pvtest::BuildPng(png), 0, 203},
        {"GIF", gif.bytes(), 0, 203},
    };
    // 203 x 97 to 25 x 12: 1/4 (51 x 25) still leaves more than 2 on both sides.
    const pvhost::OutputSettings settings = Fit(25, 25);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pvhost::ImageSource source(pvhost::InputBytes(c.what, c.file.data(), c.file.size()));
        pvhost::PrepareDecode(source, 0, settings);
        int32_t width = 0, height = 0;
        source.frameSize(0, width, height);
        EXPECT_EQ(width, c.side);
        source.fullFrameSize(0, width, height);
        EXPECT_EQ(width, 203);
        EXPECT_EQ(height, 97);
        pvhost::Picture storage;
        const pvhost::PictureView shaped = pvhost::ShapedFrame(source, 0, 0, settings, storage);
        // The full-size decode's size, whatever the scale.
        EXPECT_EQ(shaped.width, 25);
        EXPECT_EQ(shaped.height, 12);
        if (c.scale != 0) {
            EXPECT_TRUE(Packed(shaped) == ScaledReference(jpeg, c.scale, false, 0, settings, 25, 12));
        }
    }
}

// Every scale, both DCTs, a quarter turn and a resize that enlarges one side:
// each time libjpeg's decode at the scale chosen, turned and resized.
TEST(ShapedFrame, PixelsAreLibjpegsScaledDecodeTurnedAndResized) {
    const Bytes upright = PhotoJpeg(160, 120);
    const Bytes turned = PhotoJpeg(160, 120, {ExifOrientation(6)});
    struct Case {
        const char *what;
        const Bytes *file;
        pvhost::OutputSettings settings;
        int32_t width, height;  // of the output
        unsigned scale;
    };
    const Case cases[] = {
        {"full size", &upright, {}, 160, 120, 1},
        {"1/2", &upright, Fit(40, 40), 40, 30, 2},
        {"1/4", &upright, Fit(20, 0), 20, 15, 4},
        {"1/8", &upright, Resized(10, 7), 10, 7, 8},
        {"a resize that enlarges one side", &upright, Resized(10, 200), 10, 200, 1},
        {"turned, then fitted", &turned, Turned(Fit(0, 20)), 15, 20, 4},
    };
    for (const pvhost::Dct dct : {pvhost::Dct::Fast, pvhost::Dct::Accurate}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", the " + pvhost::DctName(dct) + " DCT");
            pvhost::OutputSettings settings = c.settings;
            settings.dct = dct;
            pvhost::ImageSource source(pvhost::InputBytes(c.what, c.file->data(), c.file->size()));
            const int orientation = settings.autoOrient ? pvhost::OrientationOf(source.facts()) : 0;
            pvhost::PrepareDecode(source, orientation, settings);
            EXPECT_EQ(source.scaleDenominator(), static_cast<int32_t>(c.scale));
            pvhost::Picture storage;
            const pvhost::PictureView shaped = pvhost::ShapedFrame(source, 0, orientation, settings, storage);
            ASSERT_EQ(shaped.width, c.width);
            ASSERT_EQ(shaped.height, c.height);
            EXPECT_TRUE(Packed(shaped) == ScaledReference(*c.file, c.scale, dct == pvhost::Dct::Accurate, orientation,
                                                          settings, c.width, c.height));
        }
    }
}

}  // namespace
