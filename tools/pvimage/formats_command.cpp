// `pvimage formats`: what the tool reads and writes in each format.
#include <cstdio>

#include "commands.h"
#include "report.h"

namespace pvtool {
namespace {

// The fields point to string literals, so nothing here is owned or freed.
struct FormatLine {
    const char *name;
    const char *extensions;  // as the output's name ends, space-separated; "" when never written
    const char *reads;
    const char *writes;
};

// One home for what each format does here: the library's decoders and
// encoders, and the .raw rows the tool adds.
const FormatLine kFormats[] = {
    {"PNG", ".png", "every colour type and bit depth, interlaced or not; 16-bit samples reduced to 8",
     "8-bit, the smallest lossless colour type, deflated (--compression 0: the library's uncompressed RGBA)"},
    {"JPEG", ".jpg .jpeg", "baseline and progressive, 8-bit, grey, colour and CMYK",
     "baseline colour, 4:2:0, quality 90 (--quality); the alpha is dropped"},
    {"BMP", ".bmp",
     "1-, 4- and 8-bit palette rows, RLE8 and RLE4, 16-bit (5-5-5 or bit fields), 24- and 32-bit (always opaque)",
     "32-bit, uncompressed, top row first; the alpha is stored"},
    {"GIF", "", "still and animated, each frame composed as a player shows it", "no"},
    {"QBX", ".qbx", "the container around any of these, with its metadata",
     "a container around PNG, JPEG, BMP or raw (name.png.qbx)"},
    {"raw", ".raw", "no", "the BGRA rows, 4 x width bytes each, top row first, no header"},
};

// Both forms walk kFormats in table order, so a new row there appears in the text and in the JSON
// without a change here. The text form leaves the extensions out.
int RunFormats(bool json) {
    if (json) {
        Report all = Report::array();
        for (const FormatLine &format : kFormats) {
            Report extensions = Report::array();
            // ".jpg .jpeg" becomes an array of two strings. GIF has an empty list because the tool
            // does not write it.
            for (const std::string &extension : SplitList(format.extensions, ' ')) {
                // Drops empty pieces, so that a format without extensions gives an empty array and
                // not an array holding an empty string.
                if (!extension.empty()) extensions.push_back(extension);
            }
            all.push_back({{"format", format.name},
                           {"extensions", extensions},
                           {"reads", format.reads},
                           {"writes", format.writes}});
        }
        std::printf("%s\n", ReportJson(all).c_str());
        return 0;
    }
    for (const FormatLine &format : kFormats) {
        // The name is padded to five characters, one more than the longest name, JPEG, so that
        // \"reads:\" starts in the same column on each line.
        std::printf("%-5s reads: %s; writes: %s\n", format.name, format.reads, format.writes);
    }
    return 0;
}

// The flag lives on the heap because the parser sets it after this function has returned. The
// Runner shares its ownership and reads the value when it is called, not when it is made.
Runner DeclareFormats(CLI::App &app) {
    auto json = std::make_shared<bool>(false);
    AddFlag(app, "--json", *json);
    return [json] { return RunFormats(*json); };
}

}  // namespace

// The usage is a lambda without captures, since this text is fixed and needs no option tables.
const Command kFormatsCommand = {"formats", "list what each format reads and writes",
                                 [] {
                                     return std::string(
                                         "Usage: pvimage formats [--json]\n"
                                         "Prints one line per format: what the tool reads of it and what it writes.\n"
                                         "An output's extension names its format: .png, .jpg or .jpeg, .bmp, .raw,\n"
                                         "and .qbx behind one of them for a container.\n"
                                         "  --json   a JSON array with the format's name, extensions, reads, writes\n");
                                 },
                                 DeclareFormats};

}  // namespace pvtool
