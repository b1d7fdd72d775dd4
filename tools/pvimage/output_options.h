// The output options that `convert`, `sheet` and `frames` share: JPEG
// quality and Huffman tables, PNG compression, resize and fit, the EXIF orientation, the JPEG
// inverse DCT, and what is kept of the input's metadata and in which colour
// space. The
// host library parses their values, under the same rules as the Python
// module's keywords, and holds their ranges, defaults and help.
#pragma once

#include <string>

#include "command_line.h"
#include "output_settings.h"

namespace pvtool {

struct OutputArgs {
    // Which of the options a command takes.
    enum Taken { kCompression = 1, kQuality = 2, kSize = 4, kOrient = 8, kKeep = 16, kDct = 32, kAll = 63 };

    std::string quality, compression, resize, fit, keep, colour, dct;
    bool autoOrient = false, strip = false, optimize = false, noOptimize = false;
    CLI::Option *qualityOption = nullptr, *compressionOption = nullptr, *resizeOption = nullptr, *fitOption = nullptr;
    CLI::Option *keepOption = nullptr, *colourOption = nullptr, *dctOption = nullptr;

    void declare(CLI::App &app, int taken);
    // The settings given, the defaults for the rest; throws UsageError.
    pvhost::OutputSettings settings() const;
};

// The --help lines of the options in `taken`, under `heading`.
std::string OutputHelp(int taken, const std::string &heading = "output options:");

// All of them, as `convert` takes them, after a word on what it writes by
// default.
std::string FullOutputHelp();

}  // namespace pvtool
