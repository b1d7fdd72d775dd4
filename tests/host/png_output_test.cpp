// The host's PNG and JPEG writers: the smallest lossless colour type or a
// palette, the pixels kept exactly, and the library's own bytes at the
// library's settings.
#include "png_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "image_writer.h"
#include "jpeg_output.h"
#include "metadata_fixtures.h"
#include "support/decode.h"
#include "support/encode_session.h"

namespace {

namespace fs = std::filesystem;
using pvhost::PngLayout;

// Owns its BGRA bytes in rows without padding. The view only points into the vector, so it holds
// while this object lives and the vector is not reallocated.
struct Pixels {
    int32_t width, height;
    std::vector<uint8_t> bgra;
    pvhost::PictureView view() const { return {bgra.data(), width, height, 4 * width}; }
};

// A 16 x 8 gradient; `colour` makes the channels differ, `alpha` lets the
// alpha fall across the rows.
Pixels Gradient(bool colour, bool alpha) {
    Pixels p{16, 8, {}};
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            // Levels run from 0 to 15 * 16 + 7 = 247, so they fit a byte and differ for every
            // pixel. With colour on, green is 255 - level, which can never equal level because 255
            // is odd, so no pixel is grey by chance. Alpha falls from 255 to 115.
            const auto level = static_cast<uint8_t>(x * 16 + y);
            p.bgra.insert(p.bgra.end(), {level, static_cast<uint8_t>(colour ? 255 - level : level),
                                         static_cast<uint8_t>(colour ? y * 30 : level),
                                         static_cast<uint8_t>(alpha ? 255 - y * 20 : 255)});
        }
    }
    return p;
}

std::vector<uint8_t> ReadBack(const fs::path &path) { return pvtest::ReadFile(path); }

// A folder for one test's files, made on construction and removed with its contents on
// destruction.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // GoogleTest gives a null pointer here when no test is running, so the object has to be
        // created inside a test body.
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The object's address joins the test's name so that two folders alive in the same process
        // get different paths.
        path_ = fs::temp_directory_path() /
                (std::string("pvimage_host_") + test->name() + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(path_);
    }
    ~TemporaryFolder() {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string file(const char *name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

TEST(HostPng, SmallestLosslessColourTypeAndThePixelsExactly) {
    struct Case {
        bool colour, alpha;
        PngLayout layout;
    };
    for (const Case &c : {Case{false, false, PngLayout::Grey}, Case{false, true, PngLayout::GreyAlpha},
                          Case{true, false, PngLayout::Rgb}, Case{true, true, PngLayout::Rgba}}) {
        const Pixels pixels = Gradient(c.colour, c.alpha);
        EXPECT_EQ(pvhost::SmallestPngLayout(pixels.view()), c.layout);
        const std::vector<uint8_t> png = pvhost::EncodePng(pixels.view(), 6);
        // The signature takes 8 bytes and the whole IHDR chunk 25, together 33. The colour type is
        // byte 25: signature 8, chunk length 4, chunk type 4, width 4, height 4, bit depth 1. The
        // PngLayout values are compared with it directly, so they must stay equal to PNG's own
        // colour type codes.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[25], static_cast<uint8_t>(c.layout)) << "IHDR colour type";
        const pvtest::Decoded back = pvtest::DecodeBytes(png);
        ASSERT_TRUE(back.frameOk);
        EXPECT_EQ(back.pixels, pixels.bgra);
    }
}

// `count` colours over a 64 x 32 picture, each pixel's its position modulo
// the count; with `alpha`, two colours in three are translucent.
Pixels Colours(int count, bool alpha) {
    Pixels p{64, 32, {}};
    for (int i = 0; i < p.width * p.height; ++i) {
        const int k = i % count;
        const auto opacity = static_cast<uint8_t>(alpha && k % 3 != 0 ? k % 255 : 255);
        p.bgra.insert(p.bgra.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), 99, opacity});
    }
    return p;
}

// The data of the first chunk of type `type`, or nothing.
std::vector<uint8_t> Chunk(const std::vector<uint8_t> &png, const char *type) {
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = static_cast<size_t>(png[at]) << 24 | static_cast<size_t>(png[at + 1]) << 16 |
                              static_cast<size_t>(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4))) {
            return {png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length)};
        }
        at += 12 + length;
    }
    return {};
}

TEST(HostPng, AtMost256ColoursTakeAPaletteOfTheFewestBitsWithTheTransparentEntriesFirst) {
    struct Case {
        int count;
        int colourType, bitDepth;  // without alpha; with it a palette keeps its depth, RGB becomes RGBA
    };
    const Case cases[] = {{1, 3, 1}, {2, 3, 1}, {3, 3, 2}, {16, 3, 4}, {17, 3, 8}, {256, 3, 8}, {257, 2, 8}};
    for (const Case &c : cases) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(std::to_string(c.count) + (alpha ? " colours with alpha" : " colours"));
            const Pixels pixels = Colours(c.count, alpha);
            const std::vector<uint8_t> png = pvhost::EncodePng(pixels.view(), 6);
            ASSERT_GT(png.size(), 33u);
            const bool indexed = c.colourType == 3;
            EXPECT_EQ(png[25], indexed || !alpha ? c.colourType : 6) << "IHDR colour type";
            EXPECT_EQ(png[24], c.bitDepth) << "IHDR bit depth";
            if (indexed) {
                EXPECT_EQ(Chunk(png, "PLTE").size(), 3u * static_cast<size_t>(c.count));
                // The translucent entries are the tRNS chunk's, and no opaque one.
                int translucent = 0;
                for (int k = 0; k < c.count; ++k) translucent += alpha && k % 3 != 0 ? 1 : 0;
                const std::vector<uint8_t> trns = Chunk(png, "tRNS");
                EXPECT_EQ(trns.size(), static_cast<size_t>(translucent));
                for (const uint8_t value : trns) EXPECT_LT(value, 255);
            }
            const pvtest::Decoded back = pvtest::DecodeBytes(png);
            ASSERT_TRUE(back.frameOk);
            EXPECT_TRUE(back.pixels == pixels.bgra) << "the pixels, exactly";
        }
    }
}

TEST(HostPng, APaletteOnlyWhereItTakesFewerBytes) {
    // One pixel: PLTE costs more than the three samples it replaces.
    const Pixels red{1, 1, {0, 0, 255, 255}};
    EXPECT_EQ(pvhost::EncodePng(red.view(), 6)[25], 2);
    // Every grey level: a palette's entries are no smaller than grey samples.
    Pixels ramp{256, 4, {}};
    for (int i = 0; i < 256 * 4; ++i) {
        const auto level = static_cast<uint8_t>(i % 256);
        ramp.bgra.insert(ramp.bgra.end(), {level, level, level, 255});
    }
    EXPECT_EQ(pvhost::EncodePng(ramp.view(), 6)[25], 0);
}

// A palette's entries are RGB colours: an RGB profile may go with them, a
// grey one keeps the grey colour type.
TEST(HostPng, APaletteOnlyBesideAnRgbProfile) {
    const Pixels two = Colours(2, false);
    Pixels grey = two;
    for (size_t i = 0; i < grey.bgra.size(); i += 4) grey.bgra[i + 1] = grey.bgra[i + 2] = grey.bgra[i];
    struct Case {
        const char *space;
        const Pixels *pixels;
        int colourType;
    };
    for (const Case &c : {Case{"RGB ", &two, 3}, Case{"RGB ", &grey, 3}, Case{"GRAY", &grey, 0}}) {
        SCOPED_TRACE(c.space);
        pvhost::ImageMetadata metadata;
        metadata.icc = pvtest::MakeIccProfile(c.space[0] == 'R' ? "RGB " : "GRAY", "profile");
        const std::vector<uint8_t> png = pvhost::EncodePng(c.pixels->view(), 6, &metadata);
        EXPECT_EQ(png[25], c.colourType);
        EXPECT_FALSE(Chunk(png, "iCCP").empty());
        const pvtest::Decoded back = pvtest::DecodeBytes(png);
        ASSERT_TRUE(back.frameOk);
        EXPECT_TRUE(back.pixels == c.pixels->bgra);
    }
}

TEST(HostPng, HigherLevelsDeflateSmaller) {
    const Pixels pixels = Gradient(true, false);
    // Equal sizes are accepted, since a picture this small may leave the higher level nothing to
    // gain.
    EXPECT_LE(pvhost::EncodePng(pixels.view(), 9).size(), pvhost::EncodePng(pixels.view(), 1).size());
}

// The host writes every JPEG: at the library's quality its file must be the
// library writer's, byte for byte, for a picture that carries nothing else.
TEST(HostJpeg, LibraryQualityGivesTheLibraryWritersBytes) {
    struct Case {
        int32_t width, height;
        bool alpha;
    };
    // One pixel; one MCU and a cut one; sides that are no multiple of the
    // 16 x 16 MCU; more rows than one block of output holds.
    for (const Case &c : {Case{1, 1, false}, Case{16, 8, true}, Case{33, 17, false}, Case{321, 203, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Pixels pixels{c.width, c.height, {}};
        for (int32_t i = 0; i < c.width * c.height; ++i) {
            pixels.bgra.insert(pixels.bgra.end(),
                               {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i / 3), static_cast<uint8_t>(255 - i),
                                static_cast<uint8_t>(c.alpha ? i : 255)});
        }
        const pvtest::Encoded library = pvtest::Encode(PV_KIND_JPEG, pixels.bgra, pixels.width, pixels.height);
        ASSERT_EQ(library.result, 1);
        EXPECT_EQ(pvhost::EncodeJpeg(pixels.view(), pvhost::kLibraryJpegQuality), library.bytes);
    }
    const Pixels pixels = Gradient(true, false);
    const std::vector<uint8_t> library = pvtest::Encode(PV_KIND_JPEG, pixels.bgra, pixels.width, pixels.height).bytes;
    const std::vector<uint8_t> better = pvhost::EncodeJpeg(pixels.view(), 95);
    EXPECT_NE(better, library);
    EXPECT_TRUE(pvtest::DecodeBytes(better).frameOk);
    // libjpeg's standard Huffman tables: other bytes, the same pixels.
    const std::vector<uint8_t> standard =
        pvhost::EncodeJpeg(pixels.view(), pvhost::kLibraryJpegQuality, nullptr, false);
    EXPECT_NE(standard, library);
    const pvtest::Decoded fromStandard = pvtest::DecodeBytes(standard), fromLibrary = pvtest::DecodeBytes(library);
    EXPECT_TRUE(fromStandard.frameOk);
    EXPECT_EQ(fromStandard.pixels, fromLibrary.pixels);
}

// A refusal carries what libpng or libjpeg said, and reads as the encoder's.
TEST(HostWriters, RefusalKeepsTheLibrarysMessage) {
    const std::vector<uint8_t> wide(4 * 70000, 255);
    try {
        pvhost::EncodeJpeg({wide.data(), 70000, 1, 4 * 70000}, 90);
        ADD_FAILURE() << "a 70000-pixel row was written";
    } catch (const pvhost::HostError &error) {
        EXPECT_STREQ(error.what(), "libjpeg refused the image: maximum supported image dimension is 65500 pixels");
        EXPECT_EQ(error.kind, pvhost::ErrorKind::Encode);
    }
    try {
        pvhost::EncodePng({wide.data(), 0, 1, 4}, 6);
        ADD_FAILURE() << "a picture without columns was written";
    } catch (const pvhost::HostError &error) {
        EXPECT_STREQ(error.what(), "libpng refused the image: invalid IHDR data");
        EXPECT_EQ(error.kind, pvhost::ErrorKind::Encode);
    }
}

TEST(WriteOutput, LibrarySettingsWriteTheLibrarysBytesOthersTheHostsInFilesAndInMemory) {
    const TemporaryFolder folder;
    const Pixels pixels = Gradient(true, true);
    QbxInfo metadata{};
    metadata.userValue1 = 7;
    const QbxInfo *const container = &metadata;
    struct Case {
        pvhost::OutputFormat format;
        int32_t kind;
        int quality, compression;
        std::optional<bool> optimize;  // as given
        bool library;
        bool optimized;  // the host's JPEG: with optimised Huffman tables
    };
    const Case cases[] = {
        {pvhost::OutputFormat::Png, PV_KIND_PNG, 90, 0, {}, true, false},
        {pvhost::OutputFormat::Jpeg, PV_KIND_JPEG, 50, 6, {}, true, true},
        {pvhost::OutputFormat::Jpeg, PV_KIND_JPEG, 50, 6, true, true, true},
        {pvhost::OutputFormat::Bmp, PV_KIND_BMP, 90, 6, {}, true, false},
        {pvhost::OutputFormat::Png, PV_KIND_PNG, 90, 6, {}, false, false},
        {pvhost::OutputFormat::Jpeg, PV_KIND_JPEG, 90, 6, {}, false, false},
        {pvhost::OutputFormat::Jpeg, PV_KIND_JPEG, 90, 6, true, false, true},
        {pvhost::OutputFormat::Jpeg, PV_KIND_JPEG, 50, 6, false, false, false},
    };
    for (const Case &c : cases) {
        for (const QbxInfo *wrap : {static_cast<const QbxInfo *>(nullptr), container}) {
            SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.quality) +
                         (c.optimize ? *c.optimize ? ", optimised" : ", not optimised" : "") +
                         (wrap ? " in a container" : ""));
            pvhost::OutputSettings settings;
            settings.quality = c.quality;
            settings.compression = c.compression;
            settings.optimize = c.optimize;
            const std::string path = folder.file("out");
            pvhost::WriteOutput(pixels.view(), c.format, settings, wrap, path);
            const std::vector<uint8_t> written = ReadBack(path);
            // In memory, the same rule gives the same bytes.
            EXPECT_EQ(pvhost::EncodeOutput(pixels.view(), c.format, settings, wrap, "bytes"), written);
            const pvtest::Encoded library = pvtest::Encode(c.kind, pixels.bgra, pixels.width, pixels.height, wrap);
            ASSERT_EQ(library.result, 1);
            if (c.library) {
                EXPECT_EQ(written, library.bytes);
                continue;
            }
            // The host's file, itself or as a container's raw payload.
            const std::vector<uint8_t> own = c.format == pvhost::OutputFormat::Png
                                                 ? pvhost::EncodePng(pixels.view(), c.compression)
                                                 : pvhost::EncodeJpeg(pixels.view(), c.quality, nullptr, c.optimized);
            const pvtest::Encoded expected = wrap ? pvtest::EncodeRaw(own, wrap) : pvtest::Encoded{1, own};
            EXPECT_EQ(written, expected.bytes);
            const pvtest::Decoded back = pvtest::DecodeBytes(written);
            EXPECT_TRUE(back.frameOk);
            if (c.format == pvhost::OutputFormat::Png) {
                EXPECT_EQ(back.pixels, pixels.bgra);
            }
        }
    }
}

}  // namespace
