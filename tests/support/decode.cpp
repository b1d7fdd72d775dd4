/*
 * Decodes one frame in a single call and finds the files that tests feed to it. DecodeBytes runs a
 * DecodeSession and copies its results into a Decoded, returning early when the info or the
 * options are refused, so later fields keep their defaults. ReadFile, CorpusDir and FilesBelow
 * report a missing file or folder as an empty result.
 */
#include "support/decode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/decode_session.h"

namespace pvtest {

Decoded DecodeBytes(const std::vector<uint8_t> &bytes, int32_t frame, const DecodeOptions *options) {
    Decoded out;
    DecodeSession session(bytes);
    out.infoOk = session.info();
    if (!out.infoOk) return out;
    if (options != nullptr) {
        // The library writes the frame size into the record, so it gets a copy and the caller's
        // options stay unchanged.
        DecodeOptions record = *options;
        out.optionsOk = session.options(record);
        if (!out.optionsOk) return out;
    }
    const DecodeContext &context = session.context();
    out.width = context.width;
    out.height = context.height;
    out.hasAlpha = context.hasAlpha;
    out.frameCount = context.frameCount;
    out.animLength = context.animLength;
    out.keyFrameTimes = session.keyFrameTimes();
    if (session.sizeInLimits()) {
        session.allocate();
        out.frameOk = session.frame(frame);
        // Taken even when the frame failed, so a test can see what the failed request left in the
        // buffer.
        out.pixels = session.takePacked();
    }
    return out;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path SourceDir() { return PVIMAGE_SOURCE_DIR; }

std::filesystem::path CorpusDir() {
    std::filesystem::path dir;
    // A variable that is set but names no folder leads to an empty path, not to the default
    // folder.
    if (const char *env = std::getenv("PVIMAGE_CORPUS")) {
        dir = env;
    } else {
        dir = SourceDir() / ".." / "shared" / "corpus";
    }
    std::error_code error;
    return std::filesystem::is_directory(dir, error) ? dir : std::filesystem::path();
}

std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path &folder,
                                              const std::vector<std::string> &extensions) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (extensions.empty() || std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting keeps runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace pvtest
