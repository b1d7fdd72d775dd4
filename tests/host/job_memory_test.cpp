// The memory a job needs, from the header alone: a tiny file that asks for a
// large output or that makes libjpeg keep a whole image's coefficients is
// counted at what its conversion really takes (peaks measured with
// /usr/bin/time -v on `pvimage convert`: 3077 MiB for the progressive CMYK
// file of 16383 x 16383, 1797 MiB for the progressive 4:2:0 one, 1031 MiB
// for the baseline 4:2:0 one and for one pixel resized to 16383 x 16383).
#include "job_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/gif_builder.h"
#include "support/jpeg_builder.h"
#include "support/png_builder.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr int32_t kSide = 16383;

pvhost::HeaderFacts FactsOf(const std::vector<uint8_t> &file) {
    return pvhost::ReadHeaderFacts(file.data(), file.size());
}

std::vector<uint8_t> ClaimedHugeJpeg(pvtest::JpegColour colour, int sampling, bool progressive) {
    pvtest::JpegLayout layout = pvtest::MakeJpegLayout(colour, 16, 16, sampling, sampling, progressive);
    layout.quality = 10;
    std::vector<uint8_t> file = pvtest::BuildJpeg(layout);
    pvtest::ClaimJpegSize(file, kSide, kSide);
    return file;
}

TEST(JobMemory, CountsLibjpegsCoefficientsForProgressiveFiles) {
    struct Case {
        pvtest::JpegColour colour;
        int sampling;
        bool progressive;
        uint64_t coefficientsMiB;
    };
    const Case cases[] = {
        {pvtest::JpegColour::CmykAdobe, 1, true, 2048},  // four components, two bytes a sample each
        {pvtest::JpegColour::YCbCr, 2, true, 768},       // 4:2:0: luma and two quarter-size chroma
        {pvtest::JpegColour::YCbCr, 2, false, 0},        // one scan: decoded row by row
    };
    for (const Case &c : cases) {
        const pvhost::HeaderFacts facts = FactsOf(ClaimedHugeJpeg(c.colour, c.sampling, c.progressive));
        const pvhost::JobMemory memory =
            pvhost::EstimateJobMemory(facts, kSide, kSide, 0, pvhost::OutputSettings(), pvhost::OutputFormat::Bmp);
        EXPECT_EQ(memory.frame, uint64_t{4} * kSide * kSide);
        EXPECT_EQ(memory.decoder / kMiB, c.coefficientsMiB);
        EXPECT_EQ(memory.copies + memory.encoded, 0u);
    }
}

TEST(JobMemory, RefusesTheCraftedFilesOnTheWorkersTheyKilled) {
    const pvhost::HeaderFacts cmyk = FactsOf(ClaimedHugeJpeg(pvtest::JpegColour::CmykAdobe, 1, true));
    const pvhost::OutputSettings defaults;
    EXPECT_GT(pvhost::EstimateJobMemory(cmyk, kSide, kSide, 0, defaults, pvhost::OutputFormat::Png).total(),
              5 * kGiB / 2);

    pvtest::PngLayout one;
    one.width = one.height = 1;
    one.colorType = 0;
    one.samples = {128};
    pvhost::OutputSettings resize;
    resize.resize = {kSide, kSide};
    const pvhost::JobMemory memory =
        pvhost::EstimateJobMemory(FactsOf(pvtest::BuildPng(one)), 1, 1, 0, resize, pvhost::OutputFormat::Png);
    EXPECT_EQ(memory.copies, uint64_t{4} * kSide * kSide);
    EXPECT_GT(memory.total(), kGiB);
    EXPECT_EQ(memory.text(),
              "the 1 x 1 frame under 1 MiB, the turned or resized copy 1024 MiB, the encoded output 1027 MiB");
}

TEST(JobMemory, CountsTheTurnedCopyAndOnlyTheHostsWritersOutput) {
    const pvhost::HeaderFacts none;
    pvhost::OutputSettings turn;
    turn.autoOrient = true;
    const uint64_t frame = uint64_t{4} * 100 * 50;
    // Orientation 6 turns a quarter: a copy of the frame, and no resize.
    EXPECT_EQ(pvhost::EstimateJobMemory(none, 100, 50, 6, turn, pvhost::OutputFormat::Bmp).copies, frame);
    EXPECT_EQ(pvhost::EstimateJobMemory(none, 100, 50, 6, pvhost::OutputSettings(), pvhost::OutputFormat::Bmp).copies,
              0u);
    pvhost::OutputSettings library;
    library.compression = 0;
    library.quality = 50;
    EXPECT_EQ(pvhost::EstimateJobMemory(none, 100, 50, 0, library, pvhost::OutputFormat::Png).encoded, 0u);
    EXPECT_GT(pvhost::EstimateJobMemory(none, 100, 50, 0, pvhost::OutputSettings(), pvhost::OutputFormat::Png).encoded,
              frame);
}

// Every JPEG is the host's, encoded into memory (at the library's quality
// too); optimised Huffman tables keep the whole image's coefficients besides:
// 64 of 2 bytes for each 8 x 8 block of luma and of the two chroma planes at
// half the sides, in whole 16 x 16 MCUs.
TEST(JobMemory, CountsAJpegsOutputAndTheCoefficientsOptimisingKeeps) {
    const pvhost::HeaderFacts none;
    // 100 x 50 is 7 x 4 MCUs: 14 x 8 luma blocks, 7 x 4 of each chroma plane.
    const uint64_t coefficients = (uint64_t{14} * 8 + 2 * 7 * 4) * 64 * 2;
    pvhost::OutputSettings settings;
    pvhost::JobMemory memory = pvhost::EstimateJobMemory(none, 100, 50, 0, settings, pvhost::OutputFormat::Jpeg);
    EXPECT_EQ(memory.encoded, uint64_t{3} * 100 * 50);
    EXPECT_EQ(memory.encoder, 0u);  // quality 90: libjpeg's standard tables
    settings.quality = 50;
    memory = pvhost::EstimateJobMemory(none, 100, 50, 0, settings, pvhost::OutputFormat::Jpeg);
    EXPECT_EQ(memory.encoded, uint64_t{3} * 100 * 50);
    EXPECT_EQ(memory.encoder, coefficients);
    settings.optimize = false;
    EXPECT_EQ(pvhost::EstimateJobMemory(none, 100, 50, 0, settings, pvhost::OutputFormat::Jpeg).encoder, 0u);
    settings.quality = 90;
    settings.optimize = true;
    memory = pvhost::EstimateJobMemory(none, 100, 50, 0, settings, pvhost::OutputFormat::Jpeg);
    EXPECT_EQ(memory.encoder, coefficients);
    EXPECT_EQ(memory.total(), memory.frame + memory.encoder + memory.encoded);
    EXPECT_EQ(memory.text(),
              "the 100 x 50 frame under 1 MiB, the optimised JPEG's coefficients under 1 MiB, the encoded output under "
              "1 MiB");
    EXPECT_EQ(pvhost::EstimateJobMemory(none, 100, 50, 0, settings, pvhost::OutputFormat::Png).encoder, 0u);
}

// The GIF decoder makes its canvas of the logical screen as it reads the
// header, and keeps it beside the frame; a screen with a side past 4096 is
// never drawn and gets none. (A one-pixel GIF on a 4096 x 4096 screen peaks
// at 147 MB converted to PNG: the canvas, the frame, a small output.)
TEST(JobMemory, CountsTheGifCanvasFromTheHeader) {
    struct Case {
        uint16_t width, height;
        uint64_t canvas;
    };
    const Case cases[] = {{4096, 4096, uint64_t{64} * kMiB}, {4097, 16, 0}, {300, 200, uint64_t{4} * 300 * 200}};
    for (const Case &c : cases) {
        pvtest::GifBuilder gif(c.width, c.height, pvtest::DistinctColours(2));
        gif.image(pvtest::SolidImage(0, 0, 1, 1, 1)).trailer();
        const pvhost::JobMemory memory =
            pvhost::EstimateConversion(FactsOf(gif.bytes()), pvhost::OutputSettings(), pvhost::OutputFormat::Bmp);
        EXPECT_EQ(memory.frame, uint64_t{4} * c.width * c.height) << c.width;
        EXPECT_EQ(memory.decoder, c.canvas) << c.width;
        EXPECT_EQ(memory.text().find("the GIF canvas") != std::string::npos, c.canvas > 0) << memory.text();
    }
}

}  // namespace
