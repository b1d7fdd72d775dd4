// Orientation and resampling of decoded pictures.
#include "picture_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using pvhost::Picture;

// A 3 x 2 picture whose pixel (x, y) holds x in blue and y in green.
Picture Numbered() {
    Picture p(3, 2);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            uint8_t *at = p.at(x, y);
            at[0] = static_cast<uint8_t>(x);
            at[1] = static_cast<uint8_t>(y);
            at[2] = 0;
            at[3] = 255;
        }
    }
    return p;
}

// The size and two corners are enough to tell all eight orientations apart. For 6, the stored 3 x
// 2 becomes 2 x 3, its top-left pixel comes from stored (0, 1) and its top-right from (0, 0).
// Orientation 0 must act like 1.
TEST(Orient, EachOrientationTurnsThePictureUpright) {
    // For each orientation: the size shown, and where the shown picture's
    // top-left and top-right pixels come from (x, y of the stored rows).
    struct Case {
        int orientation;
        int32_t width, height;
        int topLeft[2], topRight[2];
    };
    const Case cases[] = {
        {1, 3, 2, {0, 0}, {2, 0}}, {2, 3, 2, {2, 0}, {0, 0}}, {3, 3, 2, {2, 1}, {0, 1}},
        {4, 3, 2, {0, 1}, {2, 1}}, {5, 2, 3, {0, 0}, {0, 1}}, {6, 2, 3, {0, 1}, {0, 0}},
        {7, 2, 3, {2, 1}, {2, 0}}, {8, 2, 3, {2, 0}, {2, 1}}, {0, 3, 2, {0, 0}, {2, 0}},
    };
    const Picture stored = Numbered();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        Picture shown = pvhost::Orient(stored.view(), c.orientation);
        // Asserted before any pixel is read, because the corner lookups below use the expected
        // width.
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
    // At widths 5 and 7 the edge falls inside a pixel (8 * 5 / 16 = 2.5). At 24 it falls exactly
    // between two pixels, at 12, and only the reach of the filter gives partial alphas.
    for (const int32_t width : {5, 7, 24}) {
        Picture resized = pvhost::Resize(edge.view(), width, 3);
        ASSERT_EQ(resized.width, width);
        int partial = 0;
        for (int32_t x = 0; x < width; ++x) {
            // The rows of the source are alike, so looking at one output row is enough.
            const uint8_t *at = resized.at(x, 1);
            if (at[3] < 16) continue;  // too transparent for its colour to be seen
            partial += at[3] < 250 ? 1 : 0;
            EXPECT_GE(at[0], 240) << "blue at " << x << " of " << width << ", alpha " << int{at[3]};
            EXPECT_LE(at[2], 15) << "red at " << x << " of " << width << ", alpha " << int{at[3]};
        }
        // Without this, a resize that merely picked the nearest pixel would pass, as it never
        // mixes the two colours.
        EXPECT_GT(partial, 0) << "the edge was not filtered";
    }
}

// The filter written out plainly, in doubles, one output pixel at a time:
// Mitchell-Netravali (B = C = 1/3) stretched by the reduction, edges
// clamped, colours weighted by alpha.
double MitchellWeight(double x) {
    // The weight depends only on the distance. Both pieces give 1/18 at distance 1 and the outer
    // one reaches 0 at 2, so the curve has no jumps. Between 1 and 2 it is negative, which is why
    // ReferenceResize has to clamp its sums.
    x = std::fabs(x);
    if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3) / 6;
    if (x < 2) return (-7.0 / 3 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3) / 6;
    return 0;
}

// (source index, weight) pairs of output pixel `i` along an axis of `in` to `out`.
std::vector<std::pair<int32_t, double>> AxisWeights(int32_t i, int32_t in, int32_t out) {
    // A scale above 1 is a reduction, and the filter widens by it to cover all the source pixels
    // that are merged. An enlargement keeps the plain width of 2 on either side.
    const double scale = static_cast<double>(in) / out, stretch = std::max(scale, 1.0);
    // Maps pixel centres, not corners. From 4 pixels to 2, output pixel 0 has scale 2 and centre
    // 0.5 * 2 - 0.5 = 0.5, so k runs from -3 to 4.
    const double centre = (i + 0.5) * scale - 0.5;
    std::vector<std::pair<int32_t, double>> weights;
    double sum = 0;
    for (int32_t k = static_cast<int32_t>(std::ceil(centre - 2 * stretch)); k <= centre + 2 * stretch; ++k) {
        const double w = MitchellWeight((k - centre) / stretch);
        // The weight uses the true distance of k, and only the index is clamped. An edge pixel can
        // thus appear in several pairs, whose weights the caller adds up.
        weights.emplace_back(std::clamp(k, 0, in - 1), w);
        sum += w;
    }
    // Makes the weights add up to 1, so that an even area keeps its value.
    for (auto &weight : weights) weight.second /= sum;
    return weights;
}

// Works out the weights anew for each output pixel and sums over both axes at once. That is slow,
// but it leaves no intermediate rounding: values become bytes only at the end.
Picture ReferenceResize(const Picture &in, int32_t width, int32_t height) {
    Picture out(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            double sums[4] = {0, 0, 0, 0};
            for (const auto &[sy, wy] : AxisWeights(y, in.height, height)) {
                for (const auto &[sx, wx] : AxisWeights(x, in.width, width)) {
                    const uint8_t *p = in.pixels.data() + 4 * (static_cast<size_t>(sy) * in.width + sx);
                    // Colours are summed multiplied by their alpha, while alpha itself is summed
                    // plain, so a pixel with alpha 0 adds nothing to the colour.
                    for (int c = 0; c < 3; ++c) sums[c] += wx * wy * p[c] * p[3] / 255.0;
                    sums[3] += wx * wy * p[3];
                }
            }
            // Negative weights can push the sum below 0 or above 255, which would not survive the
            // cast to a byte.
            const double alpha = std::clamp(sums[3], 0.0, 255.0);
            uint8_t *to = out.at(x, y);
            // Divides the alpha back out: a colour of 200 at alpha 51 was summed as 40, and 40 *
            // 255 / 51 is 200 again. Where alpha is 0 the colour is set to 0, which avoids
            // dividing by zero.
            for (int c = 0; c < 3; ++c) {
                to[c] =
                    static_cast<uint8_t>(std::lround(alpha > 0 ? std::clamp(sums[c] * 255 / alpha, 0.0, 255.0) : 0));
            }
            to[3] = static_cast<uint8_t>(std::lround(alpha));
        }
    }
    return out;
}

TEST(Resize, IsTheMitchellFilterWithinARoundingOfItsPlainSum) {
    Picture noise(37, 23);
    // A fixed start value gives the same noise on every run. The unsigned arithmetic wraps by
    // definition, and the top byte is taken because the low bits of such a generator repeat
    // quickly.
    uint32_t state = 26;
    for (uint8_t &byte : noise.pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    // With alpha at 255 throughout, the weighting by alpha drops out, so the second picture tests
    // the filter alone.
    Picture opaque = noise;
    for (size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
    // Reductions by whole and odd factors, enlargements, one side each way, one pixel.
    const int32_t sizes[][2] = {{9, 5}, {12, 23}, {37, 60}, {80, 50}, {5, 40}, {1, 1}, {37, 1}};
    for (const Picture *picture : {&noise, &opaque}) {
        // An axis that keeps its length is still filtered in the reference: at scale 1 the weights
        // are 1/18, 8/9 and 1/18. Sizes such as 12 x 23 hold Resize to the same smoothing.
        for (const auto &size : sizes) {
            SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
            const Picture mine = pvhost::Resize(picture->view(), size[0], size[1]);
            const Picture reference = ReferenceResize(*picture, size[0], size[1]);
            int most = 0;
            for (size_t i = 0; i < mine.pixels.size(); ++i) {
                // The bytes are promoted to int before the subtraction, so a negative difference
                // does not wrap.
                most = std::max(most, std::abs(mine.pixels[i] - reference.pixels[i]));
            }
            EXPECT_LE(most, 1);
        }
    }
}

// The half-transparent colour makes rounding visible. Kept as a byte after weighting, 17 at alpha
// 140 would become 9 and come back as 16, so Resize needs finer steps in between.
TEST(Resize, OneColourStaysThatColourAtAnySize) {
    Picture flat(40, 30);
    for (size_t i = 0; i < flat.pixels.size(); i += 4) {
        const uint8_t colour[4] = {17, 200, 99, 140};
        std::copy(colour, colour + 4, flat.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const auto &size : {std::pair<int32_t, int32_t>{3, 2}, {40, 1}, {97, 71}}) {
        const Picture resized = pvhost::Resize(flat.view(), size.first, size.second);
        for (size_t i = 0; i < resized.pixels.size(); i += 4) {
            // Asserts rather than expects, so a wrong colour stops at its first byte instead of
            // reporting every pixel.
            ASSERT_EQ(resized.pixels[i], 17);
            ASSERT_EQ(resized.pixels[i + 1], 200);
            ASSERT_EQ(resized.pixels[i + 2], 99);
            ASSERT_EQ(resized.pixels[i + 3], 140);
        }
    }
}

TEST(Shape, OrientsBeforeFittingAndLeavesThePictureAloneOtherwise) {
    const Picture stored = Numbered();
    pvhost::OutputSettings settings;
    Picture storage;
    const pvhost::PictureView same = pvhost::Shape(stored.view(), 6, settings, storage);
    EXPECT_EQ(same.pixels, stored.pixels.data());  // auto-orient is off by default
    settings.autoOrient = true;
    // A 0 leaves that side free. The height of 6 exceeds the turned picture's 3, so fitting
    // changes nothing here.
    settings.fit = {0, 6};
    const pvhost::PictureView shaped = pvhost::Shape(stored.view(), 6, settings, storage);
    EXPECT_EQ(shaped.width, 2);  // turned to 2 x 3, never enlarged
    EXPECT_EQ(shaped.height, 3);
    // Fitting the turned 2 x 3 into width 1 gives a height of 1.5, rounded to 2. The same storage
    // serves each call, so an earlier view should not be read after this.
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
    // The flag reports changed pixels, not just a changed size: orientation 3 keeps 3 x 2 but
    // counts as a change. Resizing to the size it already has, or fitting into a larger box, does
    // not.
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
        EXPECT_EQ(pvhost::ShapedSize(stored.width, stored.height, c.orientation, settings, width, height), c.changes);
        Picture storage;
        const pvhost::PictureView shaped = pvhost::Shape(stored.view(), c.orientation, settings, storage);
        EXPECT_EQ(shaped.width, width);
        EXPECT_EQ(shaped.height, height);
        // When nothing changes, Shape has to return the input's own pixels, not a copy, so
        // comparing pointers checks the flag.
        EXPECT_EQ(shaped.pixels != stored.pixels.data(), c.changes);
    }
}

// Keeps each row handed to it and the order of the calls: "f0 d0 f1 d1 ...".
class RecordingSink final : public pvhost::RowSink {
public:
    RecordingSink(int32_t width, int32_t height) : picture(width, height) {}
    // Hands out the picture's own row, so what ShapeInto writes there stays for the comparison at
    // the end.
    uint8_t *rowFor(int32_t y) override {
        calls += "f" + std::to_string(y) + " ";
        return picture.row(y);
    }
    void rowDone(int32_t y) override { calls += "d" + std::to_string(y) + " "; }

    Picture picture;
    std::string calls;
};

TEST(Shape, ShapeIntoHandsEachRowOnceTopFirstAsTheWholePictureHasIt) {
    Picture stored(7, 5);
    // 251 is prime and the picture has only 7 * 5 * 4 = 140 bytes, so every byte differs and a
    // misplaced one cannot go unnoticed.
    for (size_t i = 0; i < stored.pixels.size(); ++i) stored.pixels[i] = static_cast<uint8_t>(i * 37 % 251);
    struct Case {
        int orientation;
        pvhost::SizeRequest resize;
    };
    // Nothing, a turn alone, a resize alone, a quarter turn and a resize.
    const Case cases[] = {{1, {}}, {3, {}}, {6, {}}, {1, {4, 3}}, {8, {2, 6}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        pvhost::OutputSettings settings;
        settings.autoOrient = true;
        settings.resize = c.resize;
        int32_t width = 0, height = 0;
        // Called for the size alone, as the sink must have its full size before the rows arrive.
        pvhost::ShapedSize(stored.width, stored.height, c.orientation, settings, width, height);
        RecordingSink sink(width, height);
        pvhost::ShapeInto(stored.view(), c.orientation, settings, width, height, sink);
        std::string calls;
        for (int32_t y = 0; y < height; ++y) calls += "f" + std::to_string(y) + " d" + std::to_string(y) + " ";
        // Comparing the whole string also catches a row asked for twice, skipped, or fetched
        // before the previous one was finished.
        EXPECT_EQ(sink.calls, calls);
        const Picture upright = pvhost::Orient(stored.view(), c.orientation);
        // The size applies to the turned picture: orientation 8 makes 7 x 5 into 5 x 7, which is
        // then resized to 2 x 6. The rows must equal this byte for byte, with no tolerance.
        const Picture whole = c.resize.given() ? pvhost::Resize(upright.view(), width, height) : upright;
        EXPECT_EQ(sink.picture.pixels, whole.pixels);
    }
}

}  // namespace
