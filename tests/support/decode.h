// One-call decoding over a DecodeSession, and the location of the shared
// corpus of real files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pvimage.h"

namespace pvtest {

struct Decoded {
    bool infoOk = false;
    bool optionsOk = false;  // when options were given
    bool frameOk = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t hasAlpha = 0;
    int32_t frameCount = 0;
    uint32_t animLength = 0;
    std::vector<uint32_t> keyFrameTimes;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, pitch 4 * width; kUntouched where nothing was written
};

// Reads the info and then frame `frame` into a tightly packed buffer. Frames
// are requested only when the size is within the decoders' limits. With
// `options`, they are set after the info, and the frame is requested at the
// size they give only when they are taken; width and height are then that
// size.
Decoded DecodeBytes(const std::vector<uint8_t> &bytes, int32_t frame = 0, const DecodeOptions *options = nullptr);

std::vector<uint8_t> ReadFile(const std::filesystem::path &path);

// The source tree, for the tests' data files (tests/data/).
std::filesystem::path SourceDir();

// The shared corpus folder (../shared/corpus beside the source tree, or
// $PVIMAGE_CORPUS), or an empty path when it is absent.
std::filesystem::path CorpusDir();

// Every regular file below `folder`, sorted, whose extension is in `extensions`
// (lower case, with the dot); all files when `extensions` is empty.
std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path &folder,
                                              const std::vector<std::string> &extensions = {});

}  // namespace pvtest
