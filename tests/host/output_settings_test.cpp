// The textual forms of the output settings, and the sizes they give.
#include "output_settings.h"

#include <gtest/gtest.h>

#include "errors.h"

namespace {

using pvhost::SizeRequest;

TEST(OutputSettings, ParsersTakeTheRangesAndNameTheOptionOtherwise) {
    EXPECT_EQ(pvhost::ParseQuality("1", "--quality"), 1);
    EXPECT_EQ(pvhost::ParseQuality("100", "--quality"), 100);
    EXPECT_EQ(pvhost::ParseCompression("0", "compression"), 0);
    EXPECT_EQ(pvhost::ParseCompression("9", "compression"), 9);
    // Each string fails for its own reason: 0 and 101 lie one step outside the range, the empty
    // string has no digits, "9x" has text after the number, " 50" has a leading space that
    // strtol-style reading would skip, and the last exceeds 32 bits.
    for (const char *bad : {"0", "101", "", "-5", "9x", " 50", "99999999999"}) {
        // A plain try block is used because the message is compared too, which EXPECT_THROW cannot
        // do. An exception of another type escapes and fails the test.
        try {
            pvhost::ParseQuality(bad, "--quality");
            ADD_FAILURE() << "took '" << bad << "'";
        } catch (const pvhost::UsageError &error) {
            // The whole text is compared, with the option name as passed in and the rejected value
            // in quotes, so rewording the message means changing this line.
            EXPECT_EQ(std::string(error.what()),
                      std::string("--quality wants a whole number from 1 to 100, not '") + bad + "'");
        }
    }
    EXPECT_THROW(pvhost::ParseCompression("10", "compression"), pvhost::UsageError);
}

TEST(OutputSettings, SizesTakeBothSidesForResizeAndEitherForFit) {
    struct Case {
        const char *text;
        bool resizeTakes, fitTakes;
        int32_t width, height;
    };
    // A side left out comes back as 0, yet a written 0 is refused, as "0x10" shows. 16383 is the
    // largest side taken, and the separator may be x or X.
    const Case cases[] = {
        {"640x480", true, true, 640, 480}, {"256x", false, true, 256, 0},   {"x100", false, true, 0, 100},
        {"16383X1", true, true, 16383, 1}, {"16384x1", false, false, 0, 0}, {"0x10", false, false, 0, 0},
        {"x", false, false, 0, 0},         {"10", false, false, 0, 0},      {"10x10x10", false, false, 0, 0},
        {"-1x5", false, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        if (c.resizeTakes) {
            const SizeRequest size = pvhost::ParseResize(c.text, "--resize");
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
        } else {
            EXPECT_THROW(pvhost::ParseResize(c.text, "--resize"), pvhost::UsageError);
        }
        if (c.fitTakes) {
            const SizeRequest size = pvhost::ParseFit(c.text, "--fit");
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
        } else {
            EXPECT_THROW(pvhost::ParseFit(c.text, "--fit"), pvhost::UsageError);
        }
    }
}

TEST(OutputSettings, FitKeepsTheAspectRatioAndNeverEnlarges) {
    struct Case {
        SizeRequest fit, resize;
        int32_t width, height, wantWidth, wantHeight;
    };
    // Fitting 800 x 531 to width 256 gives 531 * 256 / 800 = 169.92, so 170. With 10000 x 3 in a 1
    // x 1 box the height would be 0.0003, but a side never drops below 1. Resize takes its two
    // sides literally, so it may enlarge and distort.
    const Case cases[] = {
        {{256, 0}, {}, 800, 531, 256, 170},
        {{256, 256}, {}, 800, 531, 256, 170},
        {{256, 256}, {}, 531, 800, 170, 256},
        {{0, 100}, {}, 800, 400, 200, 100},
        {{2000, 2000}, {}, 800, 531, 800, 531},
        {{0, 1000}, {}, 64, 48, 64, 48},
        {{1, 1}, {}, 10000, 3, 1, 1},
        {{}, {10, 7}, 800, 531, 10, 7},
        {{}, {2000, 3000}, 800, 531, 2000, 3000},
        {{}, {}, 800, 531, 800, 531},
    };
    for (const Case &c : cases) {
        pvhost::OutputSettings settings;
        settings.fit = c.fit;
        settings.resize = c.resize;
        int32_t width = 0, height = 0;
        pvhost::OutputSize(settings, c.width, c.height, width, height);
        EXPECT_EQ(width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.wantHeight) << c.width << "x" << c.height;
    }
}

TEST(OutputSettings, ResizeAndFitTogetherAreRefused) {
    pvhost::OutputSettings settings;
    settings.resize = {10, 10};
    // One given side is enough for a fit to count as requested and to clash with the resize.
    settings.fit = {5, 0};
    EXPECT_THROW(pvhost::CheckSettings(settings, "resize", "fit"), pvhost::UsageError);
    settings.fit = {};
    EXPECT_NO_THROW(pvhost::CheckSettings(settings, "resize", "fit"));
}

}  // namespace
