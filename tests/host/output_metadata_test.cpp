// The blocks an output keeps: EXIF patched in place, the writers' chunks and
// segments in their places (read back by the header facts, byte for byte),
// and the rules that drop what an output cannot hold, with their warnings.
#include "output_metadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exif.h"
#include "header_facts.h"
#include "jpeg_output.h"
#include "metadata_fixtures.h"
#include "png_output.h"

namespace {

using pvtest::Bytes;

pvhost::HeaderFacts FactsOf(const Bytes &bytes) { return pvhost::ReadHeaderFacts(bytes.data(), bytes.size()); }

struct Pixels {
    Bytes bytes;
    pvhost::PictureView view;
};

Pixels Colour(int32_t width, int32_t height, bool grey) {
    Pixels p;
    p.bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < p.bytes.size(); i += 4) {
        p.bytes[i] = static_cast<uint8_t>(i);
        p.bytes[i + 1] = grey ? p.bytes[i] : static_cast<uint8_t>(i * 3);
        p.bytes[i + 2] = grey ? p.bytes[i] : static_cast<uint8_t>(i * 7);
        p.bytes[i + 3] = 255;
    }
    p.view = pvhost::PictureView{p.bytes.data(), width, height, 4 * width};
    return p;
}

TEST(PatchExif, ChangesOnlyTheValuesItPatches) {
    const Bytes before = pvtest::MakeExif(6, 640, 480);
    Bytes after = before;
    const pvhost::ExifPatch patch = pvhost::PatchExif(after, 1, 480, 360);
    EXPECT_TRUE(patch.orientation);
    EXPECT_TRUE(patch.dimensions);
    const pvhost::ExifSummary summary = pvhost::SummariseExif(after.data(), after.size());
    EXPECT_EQ(summary.orientation, 1);
    EXPECT_EQ(summary.pixelWidth, 480u);
    EXPECT_EQ(summary.pixelHeight, 360u);
    EXPECT_EQ(after.size(), before.size());
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    EXPECT_LE(changed, 5u);  // one byte of the orientation, two of each dimension at most
    // A SHORT keeps its type: a width beyond it is left as it was; a block
    // without the tags is not given them.
    Bytes wide = before;
    EXPECT_FALSE(pvhost::PatchExif(wide, 0, 70000, 10).dimensions && wide == before);
    EXPECT_EQ(pvhost::SummariseExif(wide.data(), wide.size()).pixelWidth, 640u);
    Bytes bare = pvtest::MakeExif(0, 1, 1);
    const Bytes bareBefore = bare;
    EXPECT_FALSE(pvhost::PatchExif(bare, 1, 0, 0).orientation);
    EXPECT_EQ(bare, bareBefore);
}

TEST(MetadataWriters, PutEveryBlockInItsPlaceBeforeTheImageData) {
    pvhost::ImageMetadata metadata;
    // 200 KB: four APP2 chunks in a JPEG.
    metadata.icc = pvtest::MakeIccProfile("RGB ", "Written", 200000);
    metadata.exif = pvtest::MakeExif(3, 4, 4, true);
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    metadata.xmp.assign(xmp.begin(), xmp.end());
    metadata.density = pvhost::Density{pvhost::Density::Unit::PerMetre, 11811, 11811};  // 300 per inch
    const Pixels pixels = Colour(4, 4, true);
    const Bytes png = pvhost::EncodePng(pixels.view, 6, &metadata);
    const Bytes jpeg = pvhost::EncodeJpeg(pixels.view, 90, &metadata);
    for (const Bytes *file : {&png, &jpeg}) {
        const pvhost::HeaderFacts facts = FactsOf(*file);
        EXPECT_EQ(facts.metadata.icc, metadata.icc);
        EXPECT_EQ(facts.metadata.exif, metadata.exif);
        EXPECT_EQ(facts.metadata.xmp, metadata.xmp);
        EXPECT_TRUE(facts.metadata.dropped.empty()) << facts.metadata.dropped.front();
    }
    // PNG: the chunks before the first IDAT; grey pixels stored as RGB under an RGB profile.
    const auto at = [&png](const char *type) {
        return std::search(png.begin(), png.end(), type, type + 4) - png.begin();
    };
    for (const char *type : {"iCCP", "eXIf", "iTXt", "pHYs"}) EXPECT_LT(at(type), at("IDAT")) << type;
    EXPECT_EQ(FactsOf(png).fields["colourType"], 2);
    EXPECT_EQ(FactsOf(png).metadata.density, metadata.density);
    // JPEG: EXIF first behind JFIF, the profile in numbered chunks, all before the scan.
    EXPECT_EQ(jpeg[20], 0xFF);
    EXPECT_EQ(jpeg[21], 0xE1);
    EXPECT_EQ(std::memcmp(jpeg.data() + 24, "Exif\0\0", 6), 0);
    size_t chunks = 0;
    for (size_t i = 0; i + 1 < jpeg.size() && !(jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA); ++i) {
        chunks += jpeg[i] == 0xFF && jpeg[i + 1] == 0xE2;
    }
    EXPECT_EQ(chunks, 4u);
    EXPECT_EQ(FactsOf(jpeg).metadata.density, (pvhost::Density{pvhost::Density::Unit::PerInch, 300, 300}));
}

// Found by the conversion fuzzer: a PNG input's pHYs of 0xFFFFFFFF per metre
// (above what PNG's four-byte numbers may hold) was copied into the output.
TEST(MetadataWriters, PngLeavesOutADensityAbovePngsNumbers) {
    const Pixels colour = Colour(2, 2, false);
    struct Case {
        uint32_t across, down;
        bool written;
    };
    const Case cases[] = {{0x7FFFFFFF, 1, true}, {0xFFFFFFFF, 2835, false}, {2835, 0x80000000, false}};
    for (const Case &c : cases) {
        pvhost::ImageMetadata metadata;
        metadata.density = pvhost::Density{pvhost::Density::Unit::PerMetre, c.across, c.down};
        const Bytes png = pvhost::EncodePng(colour.view, 6, &metadata);
        const bool chunk = std::search(png.begin(), png.end(), std::begin("pHYs"), std::end("pHYs") - 1) != png.end();
        EXPECT_EQ(chunk, c.written) << c.across << " x " << c.down;
        EXPECT_EQ(FactsOf(png).metadata.density.given(), c.written);
    }
}

TEST(MetadataToWrite, DropsWhatTheOutputCannotHoldAndSaysSo) {
    pvhost::ImageMetadata blocks;
    blocks.exif = pvtest::MakeExif(6, 8, 8);
    const Pixels colour = Colour(8, 8, false);
    const Pixels grey = Colour(8, 8, true);
    struct Case {
        const char *what;
        Bytes icc;
        size_t exifSize;
        const Pixels *pixels;
        pvhost::OutputFormat format;
        unsigned keep;
        bool iccKept, exifKept;
        const char *warning;  // in the file's warnings, or "" for none
    };
    const Bytes rgb = pvtest::MakeIccProfile("RGB ", "rgb"), cmyk = pvtest::MakeIccProfile("CMYK", "cmyk"),
                gray = pvtest::MakeIccProfile("GRAY", "gray");
    const Case cases[] = {
        {"all kept", rgb, 0, &colour, pvhost::OutputFormat::Png, pvhost::kKeepAll, true, true, ""},
        {"keep icc", rgb, 0, &colour, pvhost::OutputFormat::Jpeg, pvhost::kKeepIcc, true, false, "not kept"},
        {"cmyk", cmyk, 0, &colour, pvhost::OutputFormat::Jpeg, pvhost::kKeepAll, false, true, "CMYK ICC profile"},
        {"grey on colour", gray, 0, &colour, pvhost::OutputFormat::Png, pvhost::kKeepAll, false, true, "grey ICC"},
        {"grey on grey png", gray, 0, &grey, pvhost::OutputFormat::Png, pvhost::kKeepAll, true, true, ""},
        {"grey on jpeg", gray, 0, &grey, pvhost::OutputFormat::Jpeg, pvhost::kKeepAll, false, true, "grey ICC"},
        {"exif too big for jpeg", rgb, 70000, &colour, pvhost::OutputFormat::Jpeg, pvhost::kKeepAll, true, false,
         "larger than one JPEG segment"},
        {"exif big in png", rgb, 70000, &colour, pvhost::OutputFormat::Png, pvhost::kKeepAll, true, true, ""},
    };
    for (const Case &c : cases) {
        blocks.icc = c.icc;
        blocks.exif = pvtest::MakeExif(6, 8, 8);
        if (c.exifSize > 0) blocks.exif.resize(c.exifSize);
        std::vector<std::string> warnings;
        pvhost::RunWarnings run;
        pvhost::CarriedMetadata carried;
        carried.blocks = &blocks;
        carried.input = "in.jpg";
        carried.decodedWidth = 8;
        carried.decodedHeight = 8;
        carried.warnings = &warnings;
        carried.runWarnings = &run;
        pvhost::OutputSettings settings;
        settings.keep = c.keep;
        const pvhost::ImageMetadata out = pvhost::MetadataToWrite(carried, c.pixels->view, c.format, settings);
        EXPECT_EQ(!out.icc.empty(), c.iccKept) << c.what;
        EXPECT_EQ(!out.exif.empty(), c.exifKept) << c.what;
        std::string said;
        for (const std::string &line : warnings) said += line + "\n";
        if (*c.warning == 0)
            EXPECT_TRUE(warnings.empty()) << c.what << ": " << said;
        else
            EXPECT_NE(said.find(c.warning), std::string::npos) << c.what << ": " << said;
        EXPECT_TRUE(run.lines().empty()) << c.what;
    }
    // Formats with no place for them say so once per run.
    pvhost::RunWarnings run;
    pvhost::CarriedMetadata carried;
    carried.blocks = &blocks;
    carried.runWarnings = &run;
    pvhost::OutputSettings library;
    library.compression = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(pvhost::MetadataToWrite(carried, colour.view, pvhost::OutputFormat::Bmp, {}).carriesBlocks());
        EXPECT_FALSE(pvhost::MetadataToWrite(carried, colour.view, pvhost::OutputFormat::Png, library).carriesBlocks());
    }
    EXPECT_EQ(run.lines().size(), 2u);
}

}  // namespace
