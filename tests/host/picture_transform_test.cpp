// Orientation and resampling of decoded pictures.
#include "picture_transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pvhost::Picture;

// A 3 x 2 picture whose pixel (x, y) holds x in blue and y in green.
Picture Numbered() {
    Picture p(3, 2);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            // Bytes lie in the order blue, green, red, alpha. As no two pixels share the same blue
            // and green, a moved pixel can be traced back to its place.
            uint8_t *at = p.at(x, y);
            at[0] = static_cast<uint8_t>(x);
            at[1] = static_cast<uint8_t>(y);
            at[2] = 0;
            at[3] = 255;
        }
    }
    return p;
}

TEST(Orient, EachOrientationTurnsThePictureUpright) {
    // For each orientation: the size shown, and where the shown picture's
    // top-left and top-right pixels come from (x, y of the stored rows).
    struct Case {
        int orientation;
        int32_t width, height;
        int topLeft[2], topRight[2];
    };
    // Orientations 5 to 8 swap the sides. For 6, a quarter turn clockwise, the stored bottom-left
    // pixel (0, 1) becomes the top-left one and (0, 0) the top-right one. The two top corners
    // differ between all eight orientations, so checking them is enough to tell a mirror from a
    // turn. 0, meaning no orientation, acts like 1.
    const Case cases[] = {
        {1, 3, 2, {0, 0}, {2, 0}}, {2, 3, 2, {2, 0}, {0, 0}}, {3, 3, 2, {2, 1}, {0, 1}},
        {4, 3, 2, {0, 1}, {2, 1}}, {5, 2, 3, {0, 0}, {0, 1}}, {6, 2, 3, {0, 1}, {0, 0}},
        {7, 2, 3, {2, 1}, {2, 0}}, {8, 2, 3, {2, 0}, {2, 1}}, {0, 3, 2, {0, 0}, {2, 0}},
    };
    const Picture stored = Numbered();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        Picture shown = pvhost::Orient(stored.view(), c.orientation);
        // The size is asserted because the corner reads below index with the expected width.
        ASSERT_EQ(shown.width, c.width);
        ASSERT_EQ(shown.height, c.height);
        EXPECT_EQ(shown.at(0, 0)[0], c.topLeft[0]);
        EXPECT_EQ(shown.at(0, 0)[1], c.topLeft[1]);
        EXPECT_EQ(shown.at(c.width - 1, 0)[0], c.topRight[0]);
        EXPECT_EQ(shown.at(c.width - 1, 0)[1], c.topRight[1]);
    }
}

TEST(Resize, TransparentPixelsLendNoColourAtAnEdge) {
    // Transparent red beside opaque blue: filtering straight colours would
    // pull red (and with it a dark fringe) into the edge.
    Picture edge(16, 4);
    for (int32_t y = 0; y < edge.height; ++y) {
        for (int32_t x = 0; x < edge.width; ++x) {
            uint8_t *at = edge.at(x, y);
            const bool blue = x >= edge.width / 2;
            at[0] = blue ? 255 : 0;
            at[1] = 0;
            at[2] = blue ? 0 : 255;
            at[3] = blue ? 255 : 0;
        }
    }
    // Two widths shrink and one enlarges. At width 5 each output pixel spans 3.2 source pixels, so
    // the middle one covers 6.4 to 9.6 and straddles the edge at 8.
    for (const int32_t width : {5, 7, 24}) {
        Picture resized = pvhost::Resize(edge.view(), width, 3);
        ASSERT_EQ(resized.width, width);
        int partial = 0;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t *at = resized.at(x, 1);
            if (at[3] < 16) continue;  // too transparent for its colour to be seen
            // Counts visible pixels of blended alpha. Without at least one, the colour checks
            // would also pass for a resize that merely copies nearest pixels.
            partial += at[3] < 250 ? 1 : 0;
            EXPECT_GE(at[0], 240) << "blue at " << x << " of " << width << ", alpha " << int{at[3]};
            EXPECT_LE(at[2], 15) << "red at " << x << " of " << width << ", alpha " << int{at[3]};
        }
        EXPECT_GT(partial, 0) << "the edge was not filtered";
    }
}

TEST(Shape, OrientsBeforeFittingAndLeavesThePictureAloneOtherwise) {
    const Picture stored = Numbered();
    pvhost::OutputSettings settings;
    Picture storage;
    // With nothing to do, Shape hands back a view of the caller's own pixels and copies nothing,
    // so the source must outlive the view.
    const pvhost::PictureView same = pvhost::Shape(stored.view(), 6, settings, storage);
    EXPECT_EQ(same.pixels, stored.pixels.data());  // auto-orient is off by default
    settings.autoOrient = true;
    settings.fit = {0, 6};
    const pvhost::PictureView shaped = pvhost::Shape(stored.view(), 6, settings, storage);
    EXPECT_EQ(shaped.width, 2);  // turned to 2 x 3, never enlarged
    EXPECT_EQ(shaped.height, 3);
    // This case proves the order. Turned first, 2 x 3 fitted to width 1 has height 1.5, rounded to
    // 2; fitted first, 3 x 2 would shrink to 1 x 1 and stay so when turned.
    settings.fit = {1, 0};
    const pvhost::PictureView fitted = pvhost::Shape(stored.view(), 6, settings, storage);
    EXPECT_EQ(fitted.width, 1);
    EXPECT_EQ(fitted.height, 2);
}

TEST(Shape, ShapedSizeIsTheSizeShapeGives) {
    const Picture stored = Numbered();  // 3 x 2
    struct Case {
        int orientation;
        bool autoOrient;
        pvhost::SizeRequest resize, fit;
        bool changes;
    };
    // The flag tells whether pixels change, not only the size: orientation 3 keeps 3 x 2 but still
    // counts. A resize to the present size, a fit that would enlarge, and an orientation with
    // auto-orient off do not.
    const Case cases[] = {
        {6, false, {}, {}, false},   {1, true, {}, {}, false},      {6, true, {}, {}, true},
        {3, true, {}, {}, true},     {0, false, {3, 2}, {}, false}, {0, false, {5, 1}, {}, true},
        {6, true, {}, {0, 6}, true}, {8, true, {}, {1, 0}, true},   {0, false, {}, {9, 9}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        pvhost::OutputSettings settings;
        settings.autoOrient = c.autoOrient;
        settings.resize = c.resize;
        settings.fit = c.fit;
        int32_t width = 0, height = 0;
        // ShapedSize works from the numbers alone, without pixels, so it has to predict both the
        // size and whether Shape returns something other than the source view.
        EXPECT_EQ(pvhost::ShapedSize(stored.width, stored.height, c.orientation, settings, width, height), c.changes);
        Picture storage;
        const pvhost::PictureView shaped = pvhost::Shape(stored.view(), c.orientation, settings, storage);
        EXPECT_EQ(shaped.width, width);
        EXPECT_EQ(shaped.height, height);
        EXPECT_EQ(shaped.pixels != stored.pixels.data(), c.changes);
    }
}

}  // namespace
