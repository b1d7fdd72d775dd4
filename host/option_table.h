// The options the faces of the host library take (the tool's command line,
// the Python module's keywords, its command): for each, its name, what its
// value looks like, a whole number's range and default, and one line of
// help. The tool spells a name "--quality", the module "quality=" (with
// "_" for "-"); both take the ranges, the defaults and the help from here,
// and parse every value through number_text.h, so that neither restates them.
// An option is one row below and one entry in kOptionTable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pvimage.h"

namespace pvhost {

struct OptionSpec {
    const char *name;     // "quality", "auto-orient"
    const char *metavar;  // what the value looks like: "N", "WxH", "SECONDS"; "" for a flag
    // One line of help, without the option's name. {low}, {high} and
    // {default} stand for the numbers below; {library-jpeg},
    // {library-png} and {shortest-delay} for the host's constants of those
    // names (OptionHelp expands them).
    const char *help;
    // A whole number's range, and its value when the option is not given
    // (a face may say "not given" another way: the module's None).
    int64_t low = 0;
    int64_t high = 0;
    int64_t byDefault = 0;
};

// The JPEG quality at which the library's own writer encodes: the host's
// JPEG at this quality is the library's file byte for byte.
constexpr int kLibraryJpegQuality = 50;
// The PNG deflate level that names the library's own writer (PngWriter).
constexpr int kLibraryPngCompression = 0;

// The output settings (output_settings.h).
constexpr OptionSpec kQualityOption{
    "quality", "N", "JPEG quality, {low} to {high} (default {default}; {library-jpeg} is the library's writer)",
    1,         100, 90};
constexpr OptionSpec kCompressionOption{"compression",
                                        "N",
                                        "PNG deflate level, {low} to {high} (default {default}; {library-png} is the "
                                        "library's own writer, uncompressed)",
                                        0,
                                        9,
                                        6};
constexpr OptionSpec kResizeOption{"resize", "WxH", "resample to exactly W x H pixels, each side {low} to {high}", 1,
                                   PV_MAX_DIMENSION};
constexpr OptionSpec kFitOption{"fit", "WxH",
                                "resample to fit inside W x H, keeping the aspect ratio and never enlarging; W or H "
                                "may be left out (256x, x256); each side {low} to {high}",
                                1, PV_MAX_DIMENSION};
constexpr OptionSpec kAutoOrientOption{"auto-orient", "",
                                       "turn a JPEG upright as its EXIF orientation says (before a resize or fit)"};
constexpr OptionSpec kKeepOption{"keep", "LIST",
                                 "what to keep of the input's ICC profile, EXIF and XMP: a comma-separated list of "
                                 "icc, exif and xmp, all (the default) or none; kept in JPEG and PNG output (EXIF "
                                 "may say where a photo was taken, in its GPS tags)"};
constexpr OptionSpec kStripOption{"strip", "", "keep none of them, nor the density (the same as keeping none)"};
constexpr OptionSpec kColourOption{"colour", "SPACE",
                                   "srgb converts the pixels from the input's ICC profile to sRGB (perceptual "
                                   "intent) and writes no profile; asis (the default) leaves them as they are"};
// Whether a JPEG's Huffman tables are optimised (output_settings.h:
// OptimizesHuffman): a pair of flags, the second turning it off.
constexpr OptionSpec kOptimizeOption{"optimize", "",
                                     "JPEG with optimised Huffman tables, as the library's writer has them: a few "
                                     "percent smaller, slower to write (the default only at quality {library-jpeg})"};
constexpr OptionSpec kNoOptimizeOption{"no-optimize", "",
                                       "JPEG with libjpeg's standard Huffman tables, as other writers have by default "
                                       "(the default at every quality but {library-jpeg})"};
// How a JPEG is decoded (output_settings.h: Dct).
constexpr OptionSpec kDctOption{"dct", "METHOD",
                                "a JPEG's inverse DCT: fast (the default), or accurate, slower, whose pixels are "
                                "those other decoders give (djpeg -dct int)"};

// Frames and times.
constexpr OptionSpec kFrameOption{"frame", "N",       "the frame to decode (GIF frames; a container's rectangles)",
                                  0,       INT32_MAX, 0};
constexpr OptionSpec kAtOption{"at", "SECONDS",
                               "write only the frame due at this time: the last one whose start has passed (GIF "
                               "delays are in hundredths of a second; a container's delay counts the same)"};
// The most frames a sheet lays out in a row is the frame count.
constexpr OptionSpec kColumnsOption{"columns", "N", "frames per row (default: a square-ish grid)", 1, INT32_MAX};

// Batches. A default of 0 is one worker per core.
constexpr OptionSpec kJobsOption{"jobs", "N", "batch worker threads, {low} to {high} (default: one per core)", 1, 1024};
constexpr OptionSpec kWorkersOption{"workers", "N", "a local cluster of N worker processes, {low} to {high}", 1, 1024};
constexpr OptionSpec kRecursiveOption{
    "recursive", "", "convert the folders inside the input folders too, into folders of the same names under OUTDIR"};
constexpr OptionSpec kKeepExtensionOption{
    "keep-extension", "",
    "name outputs after the whole input name (a.png.bmp, a.jpg.bmp), so that a.png and a.jpg both go through"};
constexpr OptionSpec kSkipExistingOption{
    "skip-existing", "",
    "leave an output that exists already as it is, and count it (outputs appear only when complete)"};
constexpr OptionSpec kFollowLinksOption{"follow-links", "", "convert symbolic links to files inside the folders"};
// Writing over an input, which is refused otherwise (input_guard.h).
constexpr OptionSpec kForceOption{"force", "", "write over an input (refused otherwise)"};

// Container metadata (container_info.h): every number is 16 bits, as the
// container stores it.
constexpr OptionSpec kNineOption{"nine", "L,T,R,B", "nine-grid margins in pixels, each {low} to {high}", 0, 65535};
constexpr OptionSpec kUvOption{"uv", "L,T,R,B",
                               "a rectangle of the image, each side {low} to {high}; repeat for a list", 0, 65535};
constexpr OptionSpec kUser1Option{"user1", "N", "first host value, {low} to {high}", 0, 65535, 0};
constexpr OptionSpec kUser2Option{"user2", "N", "second host value, {low} to {high}", 0, 65535, 0};
constexpr OptionSpec kDelayOption{"delay",
                                  "N",
                                  "frame delay that makes the rectangles an animation, {low} to {high} ({default}: "
                                  "none; readers raise values below {shortest-delay} to {shortest-delay})",
                                  0,
                                  65535,
                                  0};

// Every row, for the faces that list them (the Python module binds them).
constexpr const OptionSpec *kOptionTable[] = {
    &kQualityOption,    &kCompressionOption,   &kResizeOption,       &kFitOption,
    &kAutoOrientOption, &kKeepOption,          &kStripOption,        &kColourOption,
    &kOptimizeOption,   &kNoOptimizeOption,    &kDctOption,          &kFrameOption,
    &kAtOption,         &kColumnsOption,       &kJobsOption,         &kWorkersOption,
    &kRecursiveOption,  &kKeepExtensionOption, &kSkipExistingOption, &kFollowLinksOption,
    &kForceOption,      &kNineOption,          &kUvOption,           &kUser1Option,
    &kUser2Option,      &kDelayOption,
};

// The option's help line with its numbers filled in.
std::string OptionHelp(const OptionSpec &option);

// How a face spells an option's name in messages: "--quality", "quality".
using OptionNamer = std::function<std::string(const OptionSpec &option)>;

}  // namespace pvhost
