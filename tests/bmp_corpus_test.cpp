// The BMP decoder over real files: the public BMP suite and other projects'
// BMP test files. Skipped when the shared corpus is not there.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/decode.h"
#include "support/decode_session.h"

namespace {

namespace fs = std::filesystem;

fs::path BmpCorpus() {
    const fs::path corpus = pvtest::CorpusDir();
    if (corpus.empty()) return {};
    std::error_code error;
    return fs::is_directory(corpus / "bmp", error) ? corpus / "bmp" : fs::path();
}

// Good suite files that the decoder's header rules refuse, with the reason.
const std::map<std::string, std::string> kRefusedGoodFiles = {
    {"pal8os2.bmp",
     "12-byte OS/2 core header: 40 bytes are read as the info header, so the bit count found there is not a "
     "supported one"},
};

// Good suite files that decode but, by the decoder's rules, differ from the
// suite's reference rendering.
const std::map<std::string, std::string> kDifferingGoodFiles = {};

// 32-bit files with bit fields other than the plain blue, green, red bytes,
// and the rendering each must match: the one bmpsuite.html shows beside the
// suite file; the other project's file holds the suite's picture. A channel of
// n < 8 bits is scaled by shifting alone and so lies up to 2^(8 - n) - 1 below
// the reference; a channel wider than 8 bits keeps its top 8, which can lie 1
// below it. Where the reference is fully transparent it shows no colour, and
// the decoder gives every pixel alpha 255, so those pixels are not compared.
struct MaskedFile {
    const char *path;  // below the corpus's bmp folder
    const char *reference;
    int tolerance;
};

const MaskedFile kMaskedFiles[] = {
    {"bmpsuite/g/rgb32bf.bmp", "rgb24.png", 0},                  // 8-8-8, red on top
    {"bmpsuite/q/rgb32h52.bmp", "rgb24.png", 0},                 // the same behind a 52-byte header
    {"bmpsuite/q/rgb32-xbgr.bmp", "rgb24.png", 0},               // 8-8-8 in the top three bytes
    {"bmpsuite/q/rgb32-111110.bmp", "rgb24.png", 1},             // 11-11-10, every bit used
    {"bmpsuite/q/rgb32-7187.bmp", "rgb32-7187.png", 1},          // 7-18-7
    {"bmpsuite/q/rgba32-2.bmp", "rgba32.png", 0},                // 8-8-8 in an unusual order, alpha mask
    {"bmpsuite/q/rgba32h56.bmp", "rgba32.png", 0},               // the same behind a 56-byte header
    {"bmpsuite/q/rgba32-1010102.bmp", "rgba32-1010102.png", 1},  // 10-10-10, 2 bits alpha
    {"bmpsuite/q/rgba32-81284.bmp", "rgba32-81284.png", 1},      // 8-12-8, 4 bits alpha
    {"bmpsuite/q/rgba32-61754.bmp", "rgba32-61754.png", 7},      // 6-17-5, 4 bits alpha
    {"pillow/rgb32bf-abgr.bmp", "rgb24.png", 0},                 // 8-8-8 in the top three bytes, alpha below
};

struct Picture {
    bool ok = false;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;
};

// Decodes one BMP file into a tightly packed buffer.
Picture DecodeFile(const fs::path &path) {
    const pvtest::Decoded decoded = pvtest::DecodeBytes(pvtest::ReadFile(path));
    Picture picture;
    picture.ok = decoded.infoOk && decoded.frameOk;
    picture.width = decoded.width;
    picture.height = decoded.height;
    picture.bgra = decoded.pixels;
    return picture;
}

Picture ReadReferencePng(const fs::path &path) {
    Picture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.string().c_str()) == 0) return picture;
    // The suite's 16-bit references carry no gamma chunk; their values are
    // the channels scaled up, not linear light.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    image.format = PNG_FORMAT_BGRA;
    picture.bgra.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.bgra.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return picture;
    }
    picture.ok = true;
    picture.width = static_cast<int32_t>(image.width);
    picture.height = static_cast<int32_t>(image.height);
    return picture;
}

// Pixels whose alpha is not 255 or whose blue, green or red lies further than
// `tolerance` from the reference's, among those the reference does not show
// fully transparent.
size_t DifferingPixels(const Picture &decoded, const Picture &reference, int tolerance) {
    size_t differing = 0;
    for (size_t i = 0; i < decoded.bgra.size(); i += 4) {
        if (reference.bgra[i + 3] == 0) continue;
        bool same = decoded.bgra[i + 3] == 255;
        for (size_t c = 0; c < 3; ++c) {
            same = same && std::abs(decoded.bgra[i + c] - reference.bgra[i + c]) <= tolerance;
        }
        if (!same) ++differing;
    }
    return differing;
}

// bmpsuite.html shows each suite file after the reference renderings it is
// compared with: file name -> those PNG names.
std::map<std::string, std::vector<std::string>> ReferencesFromSuitePage(const fs::path &page) {
    const std::vector<uint8_t> bytes = pvtest::ReadFile(page);
    const std::string html(bytes.begin(), bytes.end());
    std::map<std::string, std::vector<std::string>> references;
    std::vector<std::string> pending;
    const std::string marker = "<img src=\"";
    for (size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at + 1)) {
        const size_t start = at + marker.size();
        const size_t end = html.find('"', start);
        if (end == std::string::npos) break;
        const std::string source = html.substr(start, end - start);
        if (source.size() > 4 && source.compare(source.size() - 4, 4, ".png") == 0) {
            pending.push_back(source);
        } else if (source.size() > 4 && source.compare(source.size() - 4, 4, ".bmp") == 0) {
            references[fs::path(source).filename().string()] = pending;
            pending.clear();
        }
    }
    return references;
}

TEST(BmpCorpus, EveryFileDecodesOrFailsCleanly) {
    const fs::path corpus = BmpCorpus();
    if (corpus.empty()) GTEST_SKIP() << "shared BMP corpus not present";
    size_t files = 0;
    size_t decoded = 0;
    for (const fs::path &path : pvtest::FilesBelow(corpus)) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = pvtest::ReadFile(path);
        // The folder also holds reference renderings in other formats; those
        // decoders make no promise about repeated requests.
        if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') continue;
        ++files;
        // The whole file, its first half, and the file requested twice; any
        // result is allowed, a crash, leak or sanitizer report is not.
        const pvtest::Decoded whole = pvtest::DecodeBytes(bytes);
        if (whole.frameOk) ++decoded;
        pvtest::DecodeBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));

        pvtest::DecodeSession session(bytes);
        if (session.info()) {
            // A one-pixel buffer for sizes beyond the limits, which the frame
            // request must refuse before it writes anything.
            const bool inLimits = session.sizeInLimits();
            if (inLimits) {
                session.allocate();
            } else {
                session.allocate(4, 1);
            }
            const bool first = session.frame();
            if (!inLimits) {
                EXPECT_FALSE(first);
                EXPECT_TRUE(session.untouched());
            }
            if (first) {
                EXPECT_TRUE(session.frame()) << "a repeated request failed";
            }
        }
    }
    EXPECT_GT(files, 0u);
    EXPECT_GT(decoded, 0u);
}

TEST(BmpCorpus, GoodSuiteFilesDecodeUnlessTheRulesRefuseThem) {
    const fs::path corpus = BmpCorpus();
    if (corpus.empty()) GTEST_SKIP() << "shared BMP corpus not present";
    const std::vector<fs::path> good = pvtest::FilesBelow(corpus / "bmpsuite" / "g", {".bmp"});
    if (good.empty()) GTEST_SKIP() << "bmpsuite/g not present";
    for (const fs::path &path : good) {
        const std::string name = path.filename().string();
        const Picture picture = DecodeFile(path);
        if (kRefusedGoodFiles.count(name) != 0) {
            EXPECT_FALSE(picture.ok) << name << " is listed as refused but decodes";
        } else {
            EXPECT_TRUE(picture.ok) << name;
        }
    }
}

TEST(BmpCorpus, GoodSuiteFilesMatchTheirReferenceRenderings) {
    const fs::path corpus = BmpCorpus();
    if (corpus.empty()) GTEST_SKIP() << "shared BMP corpus not present";
    const fs::path suite = corpus / "bmpsuite";
    const auto references = ReferencesFromSuitePage(suite / "html" / "bmpsuite.html");
    if (references.empty()) GTEST_SKIP() << "bmpsuite.html not present";
    size_t compared = 0;
    for (const fs::path &path : pvtest::FilesBelow(suite / "g", {".bmp"})) {
        const std::string name = path.filename().string();
        if (kRefusedGoodFiles.count(name) != 0) continue;
        SCOPED_TRACE(name);
        const Picture decoded = DecodeFile(path);
        ASSERT_TRUE(decoded.ok);
        // Among the renderings shown for the file, the one of the same size
        // (pal8nonsquare has two, stretched either way).
        Picture reference;
        const auto found = references.find(name);
        if (found == references.end()) continue;
        for (const std::string &png : found->second) {
            reference = ReadReferencePng(suite / "html" / png);
            if (reference.ok && reference.width == decoded.width && reference.height == decoded.height) break;
            reference.ok = false;
        }
        if (!reference.ok) continue;
        ++compared;

        // 16-bit channels are scaled by shifting alone, so a 5-bit channel
        // tops out at 248 where the reference shows 255.
        const bool sixteenBit = pvtest::ReadFile(path)[28] == 16;
        const size_t differing = DifferingPixels(decoded, reference, sixteenBit ? 7 : 0);
        if (kDifferingGoodFiles.count(name) != 0) {
            EXPECT_GT(differing, 0u) << "listed as differing but matches";
        } else {
            EXPECT_EQ(differing, 0u) << "pixels differ from " << found->second.front();
        }
    }
    EXPECT_GT(compared, 20u);
}

TEST(BmpCorpus, ThirtyTwoBitBitFieldsMatchTheirReferenceRenderings) {
    const fs::path corpus = BmpCorpus();
    if (corpus.empty()) GTEST_SKIP() << "shared BMP corpus not present";
    const fs::path html = corpus / "bmpsuite" / "html";
    for (const MaskedFile &file : kMaskedFiles) {
        SCOPED_TRACE(file.path);
        const fs::path path = corpus / file.path;
        const Picture reference = ReadReferencePng(html / file.reference);
        if (!fs::exists(path) || !reference.ok) continue;
        const Picture decoded = DecodeFile(path);
        ASSERT_TRUE(decoded.ok);
        ASSERT_EQ(decoded.width, reference.width);
        ASSERT_EQ(decoded.height, reference.height);
        EXPECT_EQ(DifferingPixels(decoded, reference, file.tolerance), 0u) << "against " << file.reference;
    }
}

// The two files hold the same pixel bytes under different masks: one names
// bytes 3, 2, 1 red, green, blue (the suite's picture), the other bytes 0, 1,
// 2. So the second shows the first's blue as green, its green as blue, and
// byte 0, zero throughout, as red.
TEST(BmpCorpus, MasksDecideWhichBytesAreWhichChannel) {
    const fs::path corpus = BmpCorpus();
    if (corpus.empty()) GTEST_SKIP() << "shared BMP corpus not present";
    const fs::path topBytes = corpus / "pillow" / "rgb32bf-abgr.bmp";
    const fs::path lowBytes = corpus / "pillow" / "rgb32bf-rgba.bmp";
    if (!fs::exists(topBytes) || !fs::exists(lowBytes)) GTEST_SKIP() << "files not present";
    const Picture first = DecodeFile(topBytes);
    const Picture second = DecodeFile(lowBytes);
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(second.ok);
    ASSERT_EQ(first.bgra.size(), second.bgra.size());
    std::vector<uint8_t> expected(first.bgra.size());
    for (size_t i = 0; i < first.bgra.size(); i += 4) {
        expected[i] = first.bgra[i + 1];
        expected[i + 1] = first.bgra[i];
        expected[i + 2] = 0;
        expected[i + 3] = 255;
    }
    EXPECT_EQ(second.bgra, expected);
}

}  // namespace
