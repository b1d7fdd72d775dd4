// Real JPEG files from the shared corpus, decoded through the exported
// functions and compared with libjpeg's own decoding under the same rules.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "support/decode.h"
#include "support/jpeg_builder.h"

namespace {

std::filesystem::path JpegCorpus() {
    const std::filesystem::path corpus = pvtest::CorpusDir();
    return corpus.empty() ? corpus : corpus / "jpeg";
}

// Every file that starts like a JPEG decodes exactly when libjpeg decodes it
// whole without running out of data, and then to the same pixels.
TEST(JpgCorpus, EveryFileDecodesAsLibjpegDecodesIt) {
    const std::vector<std::filesystem::path> files = pvtest::FilesBelow(JpegCorpus(), {".jpg", ".jpeg", ".mpo"});
    if (files.empty()) GTEST_SKIP() << "no JPEG corpus";
    int decodedFiles = 0;
    for (const std::filesystem::path &path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = pvtest::ReadFile(path);
        const pvtest::JpegReference expected = pvtest::JpegReferenceDecode(bytes);
        const pvtest::Decoded decoded = pvtest::DecodeBytes(bytes);
        EXPECT_EQ(decoded.infoOk && decoded.frameOk, expected.ok);
        if (!expected.ok || !decoded.frameOk) continue;
        ++decodedFiles;
        EXPECT_EQ(decoded.width, expected.width);
        EXPECT_EQ(decoded.height, expected.height);
        EXPECT_EQ(decoded.hasAlpha, 0);
        EXPECT_TRUE(decoded.pixels == expected.bgra);
    }
    EXPECT_GT(decodedFiles, 0);
}

struct Expectation {
    const char *file;
    bool infoOk;
    bool frameOk;
};

// Files whose outcome the decoder's rules fix, whatever libjpeg does.
const Expectation kExpectations[] = {
    {"libjpeg-turbo/testorig.jpg", true, true},    // baseline
    {"libjpeg-turbo/testimgint.jpg", true, true},  // progressive
    {"libjpeg-turbo/testimgari.jpg", true, true},  // arithmetic-coded
    {"libjpeg-turbo/monkey12.jpg", false, false},  // 12-bit samples
    {"go/video-001.cmyk.jpeg", true, true},        // CMYK
    // Later scans left out, but the file ends with its end-of-image marker.
    {"go/video-001.progressive.truncated.jpeg", true, true},
    {"pillow/truncated_jpeg.jpg", true, false},  // progressive, cut off, no end marker: fails in its scans
    {"go/video-005.gray.q50.2x2.progressive.jpeg", true, true},
    {"pillow/pil_sample_cmyk.jpg", true, true},
    {"pillow/junk_jpeg_header.jpg", true, true},  // junk between segments: a warning
};

TEST(JpgCorpus, KnownFilesHaveTheirOutcome) {
    const std::filesystem::path corpus = JpegCorpus();
    if (corpus.empty()) GTEST_SKIP() << "no JPEG corpus";
    for (const Expectation &e : kExpectations) {
        SCOPED_TRACE(e.file);
        const std::filesystem::path path = corpus / e.file;
        if (!std::filesystem::exists(path)) continue;
        const pvtest::Decoded decoded = pvtest::DecodeBytes(pvtest::ReadFile(path));
        EXPECT_EQ(decoded.infoOk, e.infoOk);
        EXPECT_EQ(decoded.frameOk, e.frameOk);
    }
}

// The baseline and progressive forms of the same picture both stay close to
// the uncompressed original (a binary PPM).
TEST(JpgCorpus, TestImagesStayCloseToTheOriginal) {
    const std::filesystem::path folder = JpegCorpus() / "libjpeg-turbo";
    const std::vector<uint8_t> ppm = pvtest::ReadFile(folder / "testorig.ppm");
    if (JpegCorpus().empty() || ppm.empty()) GTEST_SKIP() << "no libjpeg-turbo test images";
    // Header: "P6", width, height, maxval, each followed by one whitespace byte.
    size_t at = 0;
    auto field = [&] {
        while (at < ppm.size() && std::isspace(ppm[at])) ++at;
        size_t end = at;
        while (end < ppm.size() && !std::isspace(ppm[end])) ++end;
        std::string text(ppm.begin() + static_cast<long>(at), ppm.begin() + static_cast<long>(end));
        at = end;
        return text;
    };
    ASSERT_EQ(field(), "P6");
    const int width = std::stoi(field()), height = std::stoi(field());
    ASSERT_EQ(field(), "255");
    ++at;
    ASSERT_EQ(ppm.size() - at, static_cast<size_t>(width) * height * 3);
    for (const char *name : {"testorig.jpg", "testimgint.jpg"}) {
        SCOPED_TRACE(name);
        const pvtest::Decoded decoded = pvtest::DecodeBytes(pvtest::ReadFile(folder / name));
        ASSERT_TRUE(decoded.frameOk);
        ASSERT_EQ(decoded.width, width);
        ASSERT_EQ(decoded.height, height);
        uint64_t total = 0;
        for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) {
            for (int c = 0; c < 3; ++c) {
                total += static_cast<uint64_t>(std::abs(decoded.pixels[p * 4 + 2 - c] - ppm[at + p * 3 + c]));
            }
        }
        EXPECT_LT(static_cast<double>(total) / (static_cast<double>(width) * height * 3), 4.0);
    }
}

}  // namespace
