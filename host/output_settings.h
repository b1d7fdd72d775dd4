// How a host decodes and writes the pictures it produces: the JPEG inverse
// DCT, the JPEG quality, the PNG deflate level, a new size, whether the EXIF
// orientation is applied, which of the input's blocks beside the pixels are
// kept, and the colour space.
// The tool's options and the Python module's keywords take the same textual
// forms and share these parsers, so both accept and refuse the same values
// with the same words.
#pragma once

#include <cstdint>
#include <string>

namespace pvhost {

// The JPEG quality at which the library's own writer encodes: the host's
// JPEG at this quality is the library's file byte for byte.
constexpr int kLibraryJpegQuality = 50;
// The PNG deflate level that names the library's own writer (PngWriter).
constexpr int kLibraryPngCompression = 0;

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
// Its values as every host spells them, and one line of help that every
// host shows beside the option (the tool's --dct, the module's dct=).
constexpr const char *kDctFastName = "fast";
constexpr const char *kDctAccurateName = "accurate";
#define PVHOST_DCT_HELP "JPEG IDCT: fast (default), or accurate as other decoders"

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
    int quality = 90;     // JPEG, 1-100
    int compression = 6;  // PNG deflate level 1-9, or 0: the library's own writer
    SizeRequest resize;   // exact size
    SizeRequest fit;      // fit inside, keeping the aspect ratio, never enlarging
    bool autoOrient = false;
    unsigned keep = kKeepAll;  // KeepFlags
    OutputColour colour = OutputColour::AsIs;
};

// The words the hosts' help gives the keep and colour settings, once for
// every face (the tool's options, the module's keywords).
#define PVHOST_KEEP_WORDS                                                       \
    "what to keep of the input's ICC profile, EXIF and XMP: a comma-separated " \
    "list of icc, exif and xmp, all (the default) or none"
#define PVHOST_COLOUR_WORDS                                                      \
    "srgb converts the pixels from the input's ICC profile to sRGB (perceptual " \
    "intent) and writes no profile; asis (the default) leaves them as they are"

// Who writes a PNG: the library's own writer (RGBA rows stored
// uncompressed, the library's file byte for byte) or the host through
// libpng (the smallest lossless colour type, deflated at `compression`).
enum class PngWriter { Library, Host };
PngWriter PngWriterFor(const OutputSettings &settings);

// Each parser takes the value's text and the name the host calls it by
// ("--quality", "quality"), and throws UsageError naming both when the text
// is not a value it takes.
int ParseQuality(const std::string &text, const std::string &name);      // 1-100
int ParseCompression(const std::string &text, const std::string &name);  // 0-9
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

// The size a picture of `width` x `height` gets under `settings`' resize or
// fit (the same size when there is neither). A fit never enlarges, and
// keeps every side at least 1.
void OutputSize(const OutputSettings &settings, int32_t width, int32_t height, int32_t &outWidth, int32_t &outHeight);

}  // namespace pvhost
