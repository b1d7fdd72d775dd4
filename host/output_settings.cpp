/*
 * Turns the option texts of a conversion into checked OutputSettings and answers what follows from
 * them: which PNG writer runs, whether Huffman tables are optimized and how large the output is.
 * ParseOutputSettings drives the single parsers, leaves the default wherever no text was given,
 * and refuses options that contradict each other. Bad text ends in a UsageError that calls the
 * option by the name the caller supplies, so the same parsers serve callers that spell options
 * differently. In a size request, a side of 0 means that it was left out.
 */
#include "output_settings.h"

#include <algorithm>
#include <cmath>

#include "errors.h"
#include "number_text.h"

namespace pvhost {
namespace {

// The sides the writers take, as the size parsers' refusals say them.
std::string SideRange(const OptionSpec &option) {
    return " from " + std::to_string(option.low) + " to " + std::to_string(option.high);
}

// One side of "WxH", in the option's range; a side left out gives 0.
bool Side(const std::string &text, const OptionSpec &option, int32_t &side) {
    int64_t value = 0;
    if (text.empty()) {
        side = 0;
        return true;
    }
    // The range goes in with the text, so the value is checked as 64 bits before it is narrowed.
    if (!ReadWholeNumber(text, option.low, option.high, value)) return false;
    side = static_cast<int32_t>(value);
    return true;
}

// Splits "WxH" into its sides; a side left out gives 0, and false says the
// text is no size at all.
bool Sides(const std::string &text, const OptionSpec &option, bool sidesOptional, SizeRequest &size) {
    // The first x splits the text: "800x600" gives 800 and 600, "800x" gives 800 and 0 where sides
    // are optional, and "x" alone is refused. `size` may be half filled when the result is false,
    // so callers throw instead of using it.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    const std::string width = text.substr(0, x), height = text.substr(x + 1);
    if (!sidesOptional && (width.empty() || height.empty())) return false;
    if (width.empty() && height.empty()) return false;
    return Side(width, option, size.width) && Side(height, option, size.height);
}

}  // namespace

int ParseQuality(const std::string &text, const std::string &name) {
    return static_cast<int>(ParseWholeNumber(text, kQualityOption, name));
}

int ParseCompression(const std::string &text, const std::string &name) {
    return static_cast<int>(ParseWholeNumber(text, kCompressionOption, name));
}

Dct ParseDct(const std::string &text, const std::string &name) {
    // The match is exact, including case.
    if (text == kDctFastName) return Dct::Fast;
    if (text == kDctAccurateName) return Dct::Accurate;
    throw UsageError(name + " wants " + kDctFastName + " or " + kDctAccurateName + ", not '" + text + "'");
}

const char *DctName(Dct dct) { return dct == Dct::Accurate ? kDctAccurateName : kDctFastName; }

SizeRequest ParseResize(const std::string &text, const std::string &name) {
    SizeRequest size;
    // Both sides are required, because OutputSize takes them as they are and does not work out a
    // missing one.
    if (!Sides(text, kResizeOption, false, size))
        throw UsageError(name + " wants WIDTHxHEIGHT, each" + SideRange(kResizeOption) + ", not '" + text + "'");
    return size;
}

SizeRequest ParseFit(const std::string &text, const std::string &name) {
    SizeRequest size;
    // One side may be missing; OutputSize then sets no limit in that direction.
    if (!Sides(text, kFitOption, true, size)) {
        throw UsageError(name + " wants WIDTHxHEIGHT, WIDTHx or xHEIGHT, each" + SideRange(kFitOption) + ", not '" +
                         text + "'");
    }
    return size;
}

unsigned ParseKeep(const std::string &text, const std::string &name) {
    // "all" and "none" count only as the whole text; inside a list, as in "icc,all", they are
    // refused.
    if (text == "all") return kKeepAll;
    if (text == "none") return kKeepNone;
    unsigned keep = kKeepNone;
    size_t from = 0;
    for (;;) {
        // For "icc,xmp" the first round takes "icc" and moves `from` to 4; the second finds no
        // comma, takes "xmp" and returns both flags. An empty item, from an empty text or a
        // trailing comma, is refused, while a repeated one changes nothing.
        const size_t comma = text.find(',', from);
        const std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (item == "icc")
            keep |= kKeepIcc;
        else if (item == "exif")
            keep |= kKeepExif;
        else if (item == "xmp")
            keep |= kKeepXmp;
        else
            throw UsageError(name + " wants all, none, or a comma-separated list of icc, exif and xmp, not '" +
                             std::string(text).append("'"));
        if (comma == std::string::npos) return keep;
        from = comma + 1;
    }
}

OutputColour ParseColour(const std::string &text, const std::string &name) {
    if (text == "srgb") return OutputColour::Srgb;
    if (text == "asis") return OutputColour::AsIs;
    throw UsageError(name + " wants srgb or asis, not '" + text + "'");
}

bool OptimizesHuffman(const OutputSettings &settings) {
    // An explicit choice wins, including an explicit no; without one, optimizing is on only at the
    // library's JPEG quality.
    return settings.optimize.value_or(settings.quality == kLibraryJpegQuality);
}

// The choice also decides about metadata: MetadataToWrite leaves out ICC, EXIF and XMP for the
// library's writer.
PngWriter PngWriterFor(const OutputSettings &settings) {
    return settings.compression == kLibraryPngCompression ? PngWriter::Library : PngWriter::Host;
}

void CheckSettings(const OutputSettings &settings, const std::string &resizeName, const std::string &fitName) {
    // OutputSize looks at resize first, so without this check a fit given beside it would be
    // ignored silently.
    if (settings.resize.given() && settings.fit.given()) {
        throw UsageError(resizeName + " and " + fitName + " cannot be given together");
    }
}

OutputSettings ParseOutputSettings(const OutputTexts &texts, const OptionNamer &nameOf) {
    OutputSettings settings;
    // Values are parsed in this order and the first bad one throws, so a malformed size is
    // reported before the clash of resize and fit.
    if (texts.quality) settings.quality = ParseQuality(*texts.quality, nameOf(kQualityOption));
    if (texts.compression) settings.compression = ParseCompression(*texts.compression, nameOf(kCompressionOption));
    if (texts.resize) settings.resize = ParseResize(*texts.resize, nameOf(kResizeOption));
    if (texts.fit) settings.fit = ParseFit(*texts.fit, nameOf(kFitOption));
    settings.autoOrient = texts.autoOrient;
    if (texts.keep && texts.strip) {
        throw UsageError(nameOf(kKeepOption) + " and " + nameOf(kStripOption) + " cannot be given together");
    }
    if (texts.keep) settings.keep = ParseKeep(*texts.keep, nameOf(kKeepOption));
    if (texts.strip) settings.keep = kKeepNone;
    if (texts.colour) settings.colour = ParseColour(*texts.colour, nameOf(kColourOption));
    if (texts.dct) settings.dct = ParseDct(*texts.dct, nameOf(kDctOption));
    if (texts.optimize && texts.noOptimize) {
        throw UsageError(nameOf(kOptimizeOption) + " and " + nameOf(kNoOptimizeOption) + " cannot be given together");
    }
    // At most one of the two is set here, so noOptimize alone stores false. With neither, the
    // setting stays as it was, and OptimizesHuffman decides by quality if it holds no value.
    if (texts.optimize || texts.noOptimize) settings.optimize = texts.optimize;
    CheckSettings(settings, nameOf(kResizeOption), nameOf(kFitOption));
    return settings;
}

// Resize gives exactly the size asked for, even if that enlarges or distorts the picture; fit
// keeps the proportions and only shrinks.
void OutputSize(const OutputSettings &settings, int32_t width, int32_t height, int32_t &outWidth, int32_t &outHeight) {
    outWidth = width;
    outHeight = height;
    if (settings.resize.given()) {
        outWidth = settings.resize.width;
        outHeight = settings.resize.height;
        return;
    }
    // An empty picture keeps its size, which also keeps zero out of the divisions below.
    if (!settings.fit.given() || width <= 0 || height <= 0) return;
    // The largest scale that fits both sides given, but never above 1.
    double scale = 1.0;
    // For 4000x3000 in a 1000x1000 box the scales are 0.25 and 0.333; the smaller one wins and
    // gives 1000x750. A 640x480 picture keeps scale 1 and returns unchanged.
    if (settings.fit.width > 0) scale = std::min(scale, static_cast<double>(settings.fit.width) / width);
    if (settings.fit.height > 0) scale = std::min(scale, static_cast<double>(settings.fit.height) / height);
    if (scale >= 1.0) return;
    // The side that sets the scale gets its box size exactly; the other is rounded.
    outWidth = std::max<int32_t>(1, static_cast<int32_t>(std::lround(width * scale)));
    outHeight = std::max<int32_t>(1, static_cast<int32_t>(std::lround(height * scale)));
    // Keeps the box an upper limit whatever the floating-point product rounds to; a side left out
    // is 0 and must not clamp.
    if (settings.fit.width > 0) outWidth = std::min(outWidth, settings.fit.width);
    if (settings.fit.height > 0) outHeight = std::min(outHeight, settings.fit.height);
}

}  // namespace pvhost
