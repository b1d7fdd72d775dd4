#include "output_settings.h"

#include <algorithm>
#include <cmath>

#include "errors.h"
#include "pvimage.h"

namespace pvhost {
namespace {

// The sides the writers take, as the size parsers' refusals say them.
std::string SideRange() { return " from 1 to " + std::to_string(PV_MAX_DIMENSION); }

// A decimal number in [low, high], or -1; no sign, no spaces.
int64_t Number(const std::string &text, int64_t low, int64_t high) {
    if (text.empty() || text.size() > 9) return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high ? value : -1;
}

int Ranged(const std::string &text, int low, int high, const std::string &name) {
    const int64_t value = Number(text, low, high);
    if (value < 0) {
        throw UsageError(name + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    }
    return static_cast<int>(value);
}

// Splits "WxH" into its sides; a side left out gives 0, and false says the
// text is no size at all.
bool Sides(const std::string &text, bool sidesOptional, SizeRequest &size) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    const std::string width = text.substr(0, x), height = text.substr(x + 1);
    if (!sidesOptional && (width.empty() || height.empty())) return false;
    if (width.empty() && height.empty()) return false;
    size.width = width.empty() ? 0 : static_cast<int32_t>(Number(width, 1, PV_MAX_DIMENSION));
    size.height = height.empty() ? 0 : static_cast<int32_t>(Number(height, 1, PV_MAX_DIMENSION));
    return size.width >= 0 && size.height >= 0;
}

}  // namespace

int ParseQuality(const std::string &text, const std::string &name) { return Ranged(text, 1, 100, name); }

int ParseCompression(const std::string &text, const std::string &name) { return Ranged(text, 0, 9, name); }

Dct ParseDct(const std::string &text, const std::string &name) {
    if (text == kDctFastName) return Dct::Fast;
    if (text == kDctAccurateName) return Dct::Accurate;
    throw UsageError(name + " wants " + kDctFastName + " or " + kDctAccurateName + ", not '" + text + "'");
}

const char *DctName(Dct dct) { return dct == Dct::Accurate ? kDctAccurateName : kDctFastName; }

SizeRequest ParseResize(const std::string &text, const std::string &name) {
    SizeRequest size;
    if (!Sides(text, false, size))
        throw UsageError(name + " wants WIDTHxHEIGHT, each" + SideRange() + ", not '" + text + "'");
    return size;
}

SizeRequest ParseFit(const std::string &text, const std::string &name) {
    SizeRequest size;
    if (!Sides(text, true, size)) {
        throw UsageError(name + " wants WIDTHxHEIGHT, WIDTHx or xHEIGHT, each" + SideRange() + ", not '" + text + "'");
    }
    return size;
}

unsigned ParseKeep(const std::string &text, const std::string &name) {
    if (text == "all") return kKeepAll;
    if (text == "none") return kKeepNone;
    unsigned keep = kKeepNone;
    size_t from = 0;
    for (;;) {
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

PngWriter PngWriterFor(const OutputSettings &settings) {
    return settings.compression == kLibraryPngCompression ? PngWriter::Library : PngWriter::Host;
}

void CheckSettings(const OutputSettings &settings, const std::string &resizeName, const std::string &fitName) {
    if (settings.resize.given() && settings.fit.given()) {
        throw UsageError(resizeName + " and " + fitName + " cannot be given together");
    }
}

void OutputSize(const OutputSettings &settings, int32_t width, int32_t height, int32_t &outWidth, int32_t &outHeight) {
    outWidth = width;
    outHeight = height;
    if (settings.resize.given()) {
        outWidth = settings.resize.width;
        outHeight = settings.resize.height;
        return;
    }
    if (!settings.fit.given() || width <= 0 || height <= 0) return;
    // The largest scale that fits both sides given, but never above 1.
    double scale = 1.0;
    if (settings.fit.width > 0) scale = std::min(scale, static_cast<double>(settings.fit.width) / width);
    if (settings.fit.height > 0) scale = std::min(scale, static_cast<double>(settings.fit.height) / height);
    if (scale >= 1.0) return;
    // The side that sets the scale gets its box size exactly; the other is rounded.
    outWidth = std::max<int32_t>(1, static_cast<int32_t>(std::lround(width * scale)));
    outHeight = std::max<int32_t>(1, static_cast<int32_t>(std::lround(height * scale)));
    if (settings.fit.width > 0) outWidth = std::min(outWidth, settings.fit.width);
    if (settings.fit.height > 0) outHeight = std::min(outHeight, settings.fit.height);
}

}  // namespace pvhost
