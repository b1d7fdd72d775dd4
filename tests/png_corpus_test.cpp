// Real PNG files: the classic suite against libpng's own reading, the corrupt
// files of the suite, interlaced twins, and the other collections' broken,
// huge and hostile files.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <map>
#include <string>

#include "support/decode.h"
#include "support/png_builder.h"

namespace {

namespace fs = std::filesystem;

fs::path PngFolder(const char *name) {
    const fs::path corpus = pvtest::CorpusDir();
    return corpus.empty() ? fs::path() : corpus / "png" / name;
}

bool IsCorruptSuiteFile(const fs::path &file) { return file.filename().string()[0] == 'x'; }

// Colour type from the IHDR, which a PNG stores at byte 25.
int ColourType(const std::vector<uint8_t> &file) { return file.size() > 25 ? file[25] : -1; }

TEST(PngCorpus, SuiteFilesMatchLibpngsOwnDecoding) {
    const fs::path folder = PngFolder("pngsuite");
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no PNG suite in the corpus";
    size_t checked = 0;
    for (const fs::path &file : pvtest::FilesBelow(folder, {".png"})) {
        if (IsCorruptSuiteFile(file)) continue;
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = pvtest::ReadFile(file);
        const pvtest::Decoded decoded = pvtest::DecodeBytes(bytes);
        ASSERT_TRUE(decoded.infoOk);
        ASSERT_TRUE(decoded.frameOk);
        const auto reference = pvtest::PngReferenceDecode(bytes);
        ASSERT_TRUE(reference);
        EXPECT_EQ(decoded.width, static_cast<int32_t>(reference->width));
        EXPECT_EQ(decoded.height, static_cast<int32_t>(reference->height));
        EXPECT_EQ(decoded.pixels, reference->bgra);
        // Only an alpha channel counts, not transparency from tRNS.
        const int type = ColourType(bytes);
        EXPECT_EQ(decoded.hasAlpha, type == 4 || type == 6 ? 1 : 0);
        ++checked;
    }
    EXPECT_GE(checked, 160u);
}

TEST(PngCorpus, SuiteCorruptFilesFailCleanly) {
    const fs::path folder = PngFolder("pngsuite");
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no PNG suite in the corpus";
    size_t checked = 0;
    for (const fs::path &file : pvtest::FilesBelow(folder, {".png"})) {
        if (!IsCorruptSuiteFile(file)) continue;
        SCOPED_TRACE(file.filename().string());
        const pvtest::Decoded decoded = pvtest::DecodeBytes(pvtest::ReadFile(file));
        EXPECT_FALSE(decoded.infoOk && decoded.frameOk);
        ++checked;
    }
    EXPECT_EQ(checked, 14u);
}

// Pairs of files that hold the same picture, one of them Adam7-interlaced:
// the suite's "i" and "n" names (basi0g01 / basn0g01, s01i3p01 / s01n3p01)
// and libpng's interlaced/ folder beside the plain files.
std::vector<std::pair<fs::path, fs::path>> InterlacedTwins() {
    std::vector<std::pair<fs::path, fs::path>> pairs;
    const fs::path suite = PngFolder("pngsuite");
    for (const fs::path &file : pvtest::FilesBelow(suite, {".png"})) {
        std::string name = file.filename().string();
        if (name.size() < 8 || name[3] != 'i') continue;
        name[3] = 'n';
        if (fs::exists(suite / name)) pairs.emplace_back(file, suite / name);
    }
    const fs::path libpng = PngFolder("libpng") / "contrib-pngsuite";
    for (const fs::path &file : pvtest::FilesBelow(libpng / "interlaced", {".png"})) {
        const fs::path twin = libpng / file.filename().string().substr(1);
        if (fs::exists(twin)) pairs.emplace_back(file, twin);
    }
    return pairs;
}

TEST(PngCorpus, InterlacedFilesMatchTheirNonInterlacedTwins) {
    if (pvtest::CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    const auto pairs = InterlacedTwins();
    for (const auto &[interlaced, plain] : pairs) {
        SCOPED_TRACE(interlaced.filename().string());
        const std::vector<uint8_t> interlacedBytes = pvtest::ReadFile(interlaced);
        ASSERT_GT(interlacedBytes.size(), 28u);
        EXPECT_EQ(interlacedBytes[28], 1) << "not interlaced";
        const pvtest::Decoded a = pvtest::DecodeBytes(interlacedBytes);
        const pvtest::Decoded b = pvtest::DecodeBytes(pvtest::ReadFile(plain));
        ASSERT_TRUE(a.frameOk);
        ASSERT_TRUE(b.frameOk);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.hasAlpha, b.hasAlpha);
        EXPECT_EQ(a.pixels, b.pixels);
    }
    // 15 bas and 18 size pairs in the suite, 9 in libpng's folder.
    EXPECT_GE(pairs.size(), 42u);
}

// Every other PNG of the corpus: broken, truncated, huge or odd files. Each
// decodes or fails without crashing (the sanitizer build checks the memory
// use), and where it decodes its pixels are libpng's own.
TEST(PngCorpus, OtherCollectionsDecodeLikeLibpngOrFailCleanly) {
    if (pvtest::CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    std::map<std::string, size_t> decodedIn;
    size_t files = 0;
    for (const char *collection : {"libpng", "pillow", "libjpeg-turbo"}) {
        for (const fs::path &file : pvtest::FilesBelow(PngFolder(collection), {".png"})) {
            SCOPED_TRACE(file.string());
            const std::vector<uint8_t> bytes = pvtest::ReadFile(file);
            const pvtest::Decoded decoded = pvtest::DecodeBytes(bytes);
            const auto reference = pvtest::PngReferenceDecode(bytes);
            ++files;
            const bool ours = decoded.infoOk && decoded.frameOk;
            // Within the size limits a file decodes exactly when libpng reads it.
            const bool withinLimits =
                !decoded.infoOk || (decoded.width <= PV_MAX_DIMENSION && decoded.height <= PV_MAX_DIMENSION);
            if (withinLimits) {
                EXPECT_EQ(ours, reference.has_value());
            }
            if (ours && reference) {
                ++decodedIn[collection];
                EXPECT_EQ(decoded.pixels, reference->bgra);
                const int type = ColourType(bytes);
                EXPECT_EQ(decoded.hasAlpha, type == 4 || type == 6 ? 1 : 0);
            }
        }
    }
    EXPECT_GE(files, 200u);
    EXPECT_GE(decodedIn["libpng"], 100u);
    EXPECT_GE(decodedIn["pillow"], 10u);
}

#ifndef _WIN32
// The peak resident memory of a child process that decodes `bytes`, in
// kilobytes, so that the test process's own high-water mark does not hide it;
// -1 when the child did not finish.
long PeakKbOfDecoding(const std::vector<uint8_t> &bytes) {
    const pid_t child = fork();
    if (child == 0) {
        const pvtest::Decoded decoded = pvtest::DecodeBytes(bytes);
        _exit(decoded.infoOk ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return -1;
    return usage.ru_maxrss;
}
#endif

TEST(PngCorpus, HostileFilesDecodeInBoundedMemory) {
    if (pvtest::CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    // A zlib bomb in text chunks, and chunks that claim a gigabyte.
    std::vector<fs::path> files = {PngFolder("pillow") / "png_decompression_dos.png"};
    for (const fs::path &file : pvtest::FilesBelow(PngFolder("libpng") / "contrib-testpngs" / "crashers", {".png"})) {
        files.push_back(file);
    }
#ifdef _WIN32
    // Without fork there is no child to measure: decode in this process, which
    // at least shows that every file finishes without the memory it claims.
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        pvtest::DecodeBytes(pvtest::ReadFile(file));
    }
#else
    // What a child that decodes nothing reaches, measured the same way.
    const long baseline = PeakKbOfDecoding({});
    ASSERT_GT(baseline, 0);
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        const long peak = PeakKbOfDecoding(pvtest::ReadFile(file));
        ASSERT_GT(peak, 0) << "child did not finish";
        EXPECT_LT(peak - baseline, 64 * 1024);
        RecordProperty(file.filename().string(), std::to_string(peak - baseline));
    }
#endif
}

}  // namespace
