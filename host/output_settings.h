// How a host decodes and writes the pictures it produces: the JPEG inverse
// DCT, the JPEG quality, the PNG deflate level, a new size, whether the EXIF
// orientation is applied, which of the input's blocks beside the pixels are
// kept, and the colour space.
// The tool's options and the Python module's keywords take the same textual
// forms and share these parsers, so both accept and refuse the same values
// with the same words; their ranges, defaults and help are the option
// table's rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "option_table.h"

namespace pvhost {

// A requested size; a side of 0 is left free (only --fit allows that).
struct SizeRequest {
    int32_t width = 0;
    int32_t height = 0;
    bool given() const { return width > 0 || height > 0; }
};

// The JPEG inverse DCT a decode runs: libjpeg's fast integer DCT, or its
// accurate integer DCT (slower), whose pixels are what other decoders and
// `djpeg -dct int` give. Other formats have none.
enum class Dct { Fast, Accurate };
// Its values as every host spells them (kDctOption has its help).
constexpr const char *kDctFastName = "fast";
constexpr const char *kDctAccurateName = "accurate";

// Which of the input's blocks beside the pixels an output keeps, as flags;
// the density goes with every keep but kKeepNone.
enum KeepFlags : unsigned { kKeepNone = 0, kKeepIcc = 1, kKeepExif = 2, kKeepXmp = 4, kKeepAll = 7 };

// The colour space an output's pixels are written in.
enum class OutputColour {
    AsIs,  // the input's pixels, with its profile where kept
    Srgb,  // converted from the input's profile to sRGB, written without one
};

struct OutputSettings {
    Dct dct = Dct::Fast;
    // JPEG, 1-100.
    int quality = static_cast<int>(kQualityOption.byDefault);
    // JPEG Huffman tables optimised or not; not given: OptimizesHuffman decides.
    std::optional<bool> optimize;
    // PNG deflate level 1-9, or 0: the library's own writer.
    int compression = static_cast<int>(kCompressionOption.byDefault);
    SizeRequest resize;  // exact size
    SizeRequest fit;     // fit inside, keeping the aspect ratio, never enlarging
    bool autoOrient = false;
    unsigned keep = kKeepAll;  // KeepFlags
    OutputColour colour = OutputColour::AsIs;
};

// Whether a JPEG written at `settings` has optimised Huffman tables: as
// given, else only at the library's quality, where the file is the
// library's writer's (which optimises them) byte for byte. Elsewhere
// libjpeg's standard tables, as other writers have by default: measured on
// a 12-megapixel photo at quality 90, optimising made the file 7% smaller
// and the encode 2.7 times as long (72 ms against 27; libjpeg keeps the
// whole image's coefficients, 36 MB, for a second pass), the conversion
// 1.65 times; a thumbnail's costs nothing measurable (docs/tool.md).
bool OptimizesHuffman(const OutputSettings &settings);

// Who writes a PNG: the library's own writer (RGBA rows stored
// uncompressed, the library's file byte for byte) or the host through
// libpng (the smallest lossless colour type, deflated at `compression`).
enum class PngWriter { Library, Host };
PngWriter PngWriterFor(const OutputSettings &settings);

// Each parser takes the value's text and the name the host calls it by
// ("--quality", "quality"), and throws UsageError naming both when the text
// is not a value it takes.
int ParseQuality(const std::string &text, const std::string &name);      // kQualityOption's range
int ParseCompression(const std::string &text, const std::string &name);  // kCompressionOption's range
Dct ParseDct(const std::string &text, const std::string &name);          // "fast" or "accurate"
const char *DctName(Dct dct);
// "WxH", both sides 1-16383.
SizeRequest ParseResize(const std::string &text, const std::string &name);
// "WxH", "Wx" or "xH": a side left out is free.
SizeRequest ParseFit(const std::string &text, const std::string &name);
// "all", "none", or a comma-separated list of "icc", "exif" and "xmp".
unsigned ParseKeep(const std::string &text, const std::string &name);
// "srgb" or "asis".
OutputColour ParseColour(const std::string &text, const std::string &name);

// Throws UsageError when the settings ask for a resize and a fit at once;
// the names are what the host calls the two.
void CheckSettings(const OutputSettings &settings, const std::string &resizeName, const std::string &fitName);

// The output settings' values as a face received them, as text; one not
// given keeps its default.
struct OutputTexts {
    std::optional<std::string> quality, compression, resize, fit;
    bool autoOrient = false;
    std::optional<std::string> keep;
    bool strip = false;  // the tool's --strip: keep none, refused beside a keep
    std::optional<std::string> colour;
    std::optional<std::string> dct;
    // The tool's --optimize and --no-optimize, refused together; the
    // module's optimize=True and False.
    bool optimize = false, noOptimize = false;
};

// The settings those texts give, each parsed and the whole checked under
// the names `nameOf` spells (kKeepOption and kStripOption given together
// are refused); throws UsageError.
OutputSettings ParseOutputSettings(const OutputTexts &texts, const OptionNamer &nameOf);

// The size a picture of `width` x `height` gets under `settings`' resize or
// fit (the same size when there is neither). A fit never enlarges, and
// keeps every side at least 1.
void OutputSize(const OutputSettings &settings, int32_t width, int32_t height, int32_t &outWidth, int32_t &outHeight);

}  // namespace pvhost
