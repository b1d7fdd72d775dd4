// The output options that `convert`, `sheet` and `frames` share: the JPEG
// inverse DCT, JPEG quality, PNG compression, resize and fit, and the EXIF
// orientation. The
// host library parses their values, under the same rules as the Python
// module's keywords.
#pragma once

#include <string>

#include "command_line.h"
#include "output_settings.h"

namespace pvtool {

struct OutputArgs {
    // Which of the options a command takes.
    enum Taken { kCompression = 1, kQuality = 2, kSize = 4, kOrient = 8, kKeep = 16, kDct = 32, kAll = 63 };

    std::string quality, compression, resize, fit, keep, colour, dct;
    bool autoOrient = false, strip = false;
    CLI::Option *qualityOption = nullptr, *compressionOption = nullptr, *resizeOption = nullptr, *fitOption = nullptr;
    CLI::Option *keepOption = nullptr, *colourOption = nullptr, *dctOption = nullptr;

    void declare(CLI::App &app, int taken);
    // The settings given, the defaults for the rest; throws UsageError.
    pvhost::OutputSettings settings() const;
};

// Their --help text, for joining onto a subcommand's usage.
#define PVTOOL_QUALITY_HELP "  --quality N      JPEG quality, 1 to 100 (default 90; 50 is the library's writer)\n"
#define PVTOOL_COMPRESSION_HELP                                                     \
    "  --compression N  PNG deflate level, 0 to 9 (default 6; 0 is the library's\n" \
    "                   own writer, uncompressed)\n"
#define PVTOOL_SIZE_HELP                                                              \
    "  --resize WxH     resample to exactly W x H pixels\n"                           \
    "  --fit WxH        resample to fit inside W x H, keeping the aspect ratio and\n" \
    "                   never enlarging; W or H may be left out (--fit 256x)\n"       \
    "                   (either decodes a JPEG at 1/2, 1/4 or 1/8 of its size\n"      \
    "                   where that still leaves a reduction by 2 or more)\n"
#define PVTOOL_DCT_HELP "  --dct METHOD     " PVHOST_DCT_HELP "\n"
#define PVTOOL_ORIENT_HELP                                                            \
    "  --auto-orient    turn a JPEG upright as its EXIF orientation says (before a\n" \
    "                   resize or fit)\n"

#define PVTOOL_KEEP_HELP                                                           \
    "  --keep LIST      " PVHOST_KEEP_WORDS                                        \
    "; kept in JPEG and PNG output\n"                                              \
    "                   (EXIF may say where a photo was taken, in its GPS tags)\n" \
    "  --strip          keep none of them, nor the density (--keep none)\n"        \
    "  --colour SPACE   " PVHOST_COLOUR_WORDS "\n"

// All of them, as `convert` takes them.
#define PVTOOL_OUTPUT_HELP                                                                              \
    "PNG is written compressed, in the smallest colour type that loses nothing\n"                       \
    "(grey, without alpha, or a palette of at most 256 colours, when the\n"                             \
    "pixels allow); JPEG at quality 90.\n"                                                              \
    "The input's ICC profile, EXIF, XMP and density are kept in JPEG and PNG\n"                         \
    "output (after --auto-orient the EXIF orientation says 1, after a resize\n"                         \
    "the EXIF pixel dimensions are the output's); BMP and raw keep none.\n"                             \
    "output options:\n" PVTOOL_QUALITY_HELP PVTOOL_COMPRESSION_HELP PVTOOL_SIZE_HELP PVTOOL_ORIENT_HELP \
        PVTOOL_DCT_HELP PVTOOL_KEEP_HELP

}  // namespace pvtool
