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
const std::map<std::string, std::string> kDifferingGoodFiles = {
    {"rgb32bf.bmp", "32-bit pixels are always blue, green, red bytes; this file's own masks are not applied"},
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
        const int tolerance = sixteenBit ? 7 : 0;
        size_t differing = 0;
        for (size_t i = 0; i < decoded.bgra.size(); i += 4) {
            bool same = decoded.bgra[i + 3] == 255;
            for (size_t c = 0; c < 3; ++c) {
                same = same && std::abs(decoded.bgra[i + c] - reference.bgra[i + c]) <= tolerance;
            }
            if (!same) ++differing;
        }
        if (kDifferingGoodFiles.count(name) != 0) {
            EXPECT_GT(differing, 0u) << "listed as differing but matches";
        } else {
            EXPECT_EQ(differing, 0u) << "pixels differ from " << found->second.front();
        }
    }
    EXPECT_GT(compared, 20u);
}

}  // namespace
