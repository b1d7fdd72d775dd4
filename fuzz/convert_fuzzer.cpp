// Conversion entry path: one file converted by the host library as `pvimage
// convert` converts it, into memory: the header facts with the blocks beside
// the pixels (ICC profile, EXIF, XMP, density), the decode options, the EXIF
// orientation applied, the resize or fit, the colour conversion to sRGB and
// the writers with the blocks they keep. The settings come from the input's
// first bytes, the image file is the rest. Checked: a frame that decodes is
// written (a hostile block is dropped with a warning, never a failed write);
// the output decodes through the library at the size the settings give; its
// blocks keep their format's rules (walked in the file itself) and are the
// input's blocks as the settings keep them, patched where the conversion made
// them stale; what is asked for and left out is warned of.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert_file.h"
#include "diagnosis.h"
#include "errors.h"
#include "exif.h"
#include "fuzz_check.h"
#include "header_report.h"
#include "icc_profile.h"
#include "image_writer.h"
#include "picture_transform.h"
#include "support/decode.h"
#include "written_blocks.h"

namespace {

// Pictures are decoded only up to this many pixels (as the header reports
// them, before any scale): the blocks and the writers' handling of them do
// not grow with the picture, and larger ones cost the fuzzer its time in
// the resampler and the deflate.
constexpr int64_t kMaxPixels = int64_t{1} << 20;
// Resizes and fits go to boxes up to this size a side.
constexpr int32_t kMaxBox = 64;

// The settings, in the input's first bytes:
//   0  bits 0-1 the output format (PNG, JPEG, BMP, PNG), bit 2 auto-orient,
//      bit 3 colour to sRGB, bits 4-6 what is kept (icc, exif, xmp; none
//      is --strip)
//   1  the JPEG quality, 1 + value % 100
//   2  the PNG compression, value % 10 (0: the library's own writer)
//   3  bits 0-1 the shape (none, resize, fit, none), bits 2-3 unused (the
//      decode scale follows the resize, as in every host), bit 4 the
//      accurate DCT, bits 5-6 the frame (of those there are)
//   4, 5  the box: resize 1 + value % 64 a side, fit value % 65 (0: free)
constexpr size_t kSettingsBytes = 6;

struct Settings {
    pvhost::OutputFormat format = pvhost::OutputFormat::Png;
    pvhost::OutputSettings output;
    uint8_t frame = 0;  // taken modulo the frame count
};

Settings ReadSettings(const uint8_t *data) {
    static constexpr pvhost::OutputFormat kFormats[] = {pvhost::OutputFormat::Png, pvhost::OutputFormat::Jpeg,
                                                        pvhost::OutputFormat::Bmp, pvhost::OutputFormat::Png};
    Settings settings;
    pvhost::OutputSettings &output = settings.output;
    settings.format = kFormats[data[0] & 3];
    output.autoOrient = (data[0] & 4) != 0;
    output.colour = (data[0] & 8) != 0 ? pvhost::OutputColour::Srgb : pvhost::OutputColour::AsIs;
    output.keep = (data[0] >> 4) & pvhost::kKeepAll;
    output.quality = 1 + data[1] % 100;
    output.compression = data[2] % 10;
    switch (data[3] & 3) {
        case 1:
            output.resize = {1 + data[4] % kMaxBox, 1 + data[5] % kMaxBox};
            break;
        case 2:
            output.fit = {data[4] % (kMaxBox + 1), data[5] % (kMaxBox + 1)};
            break;
        default:
            break;
    }
    output.dct = (data[3] & 0x10) != 0 ? pvhost::Dct::Accurate : pvhost::Dct::Fast;
    settings.frame = static_cast<uint8_t>((data[3] >> 5) & 3);
    return settings;
}

pvhost::HeaderFacts FactsOf(const std::vector<uint8_t> &bytes) {
    return pvhost::ReadHeaderFacts(bytes.data(), bytes.size());
}

// The size the settings give a decoded `width` x `height` picture (turned
// first), worked out here from the settings' words rather than by the host.
void CheckShapedSize(const pvhost::OutputSettings &settings, int32_t width, int32_t height, bool swapped,
                     const pvhost::PictureView &shaped) {
    const int32_t across = swapped ? height : width, down = swapped ? width : height;
    if (settings.resize.given()) {
        PVFUZZ_CHECK(shaped.width == settings.resize.width && shaped.height == settings.resize.height);
    } else if (settings.fit.given()) {
        // Inside the box where a side is given, never enlarged, never empty.
        PVFUZZ_CHECK(shaped.width >= 1 && shaped.width <= across && shaped.height >= 1 && shaped.height <= down);
        PVFUZZ_CHECK(settings.fit.width == 0 || shaped.width <= settings.fit.width);
        PVFUZZ_CHECK(settings.fit.height == 0 || shaped.height <= settings.fit.height);
        const bool fits = (settings.fit.width == 0 || across <= settings.fit.width) &&
                          (settings.fit.height == 0 || down <= settings.fit.height);
        if (fits) PVFUZZ_CHECK(shaped.width == across && shaped.height == down);
    } else {
        PVFUZZ_CHECK(shaped.width == across && shaped.height == down);
    }
}

bool AnyWarningHas(const std::vector<std::string> &lines, const char *words) {
    return std::any_of(lines.begin(), lines.end(),
                       [words](const std::string &line) { return line.find(words) != std::string::npos; });
}

// What the output holds of the input's blocks: only what the settings keep,
// as it was or patched where the conversion made it stale; and what it
// leaves out of what they keep is warned of.
void CheckCarried(const pvhost::ImageMetadata &in, const pvhost::ImageMetadata &out, const Settings &settings,
                  const pvhost::PictureView &shaped, int32_t fullWidth, int32_t fullHeight, bool turned,
                  const std::vector<std::string> &warnings, const std::vector<std::string> &runWarnings) {
    const pvhost::OutputSettings &output = settings.output;
    const bool png = settings.format == pvhost::OutputFormat::Png;
    const bool jpeg = settings.format == pvhost::OutputFormat::Jpeg;
    const bool place = jpeg || (png && pvhost::PngWriterFor(output) == pvhost::PngWriter::Host);
    // What it reads back of the blocks written is whole and sound.
    PVFUZZ_CHECK(out.dropped.empty());
    if (!place) PVFUZZ_CHECK(!out.carriesBlocks());
    if (!place) {
        const bool asked = ((output.keep & pvhost::kKeepIcc) && !in.icc.empty()) ||
                           ((output.keep & pvhost::kKeepExif) && !in.exif.empty()) ||
                           ((output.keep & pvhost::kKeepXmp) && !in.xmp.empty());
        if (asked) PVFUZZ_CHECK(!runWarnings.empty());
    }
    if (!place) return;
    const bool srgb = output.colour == pvhost::OutputColour::Srgb;

    // The profile: the input's, byte for byte, unless it was converted away.
    if (!out.icc.empty()) {
        PVFUZZ_CHECK((output.keep & pvhost::kKeepIcc) != 0 && out.icc == in.icc);
        PVFUZZ_CHECK(!srgb || AnyWarningHas(warnings, "left as they are"));
    } else if ((output.keep & pvhost::kKeepIcc) != 0 && !in.icc.empty() && !srgb) {
        PVFUZZ_CHECK(AnyWarningHas(warnings, "ICC profile"));
    }

    // EXIF: the input's block, the orientation and pixel dimensions patched.
    const bool exifAsked = (output.keep & pvhost::kKeepExif) != 0 && !in.exif.empty();
    if (!out.exif.empty()) {
        PVFUZZ_CHECK(exifAsked && out.exif.size() == in.exif.size());
        PVFUZZ_CHECK(!jpeg || out.exif.size() <= pvhost::kMaxJpegExifBytes);
        const pvhost::ExifSummary before = pvhost::SummariseExif(in.exif.data(), in.exif.size());
        const pvhost::ExifSummary after = pvhost::SummariseExif(out.exif.data(), out.exif.size());
        PVFUZZ_CHECK(after.orientation == (turned ? 1 : before.orientation));
        const bool reshaped = turned || shaped.width != fullWidth || shaped.height != fullHeight;
        if (!reshaped) PVFUZZ_CHECK(out.exif == in.exif);
        if (reshaped && after.pixelWidth != 0) PVFUZZ_CHECK(after.pixelWidth == static_cast<uint32_t>(shaped.width));
        if (reshaped && after.pixelHeight != 0) {
            PVFUZZ_CHECK(after.pixelHeight == static_cast<uint32_t>(shaped.height));
        }
    } else if (exifAsked) {
        PVFUZZ_CHECK(AnyWarningHas(warnings, "EXIF"));
    }

    // XMP: the input's packet (a PNG's text without the NULs behind it).
    std::vector<uint8_t> xmp = in.xmp;
    while (png && !xmp.empty() && xmp.back() == 0) xmp.pop_back();
    const bool xmpAsked = (output.keep & pvhost::kKeepXmp) != 0 && !xmp.empty();
    if (!out.xmp.empty()) {
        PVFUZZ_CHECK(xmpAsked && out.xmp == xmp);
        PVFUZZ_CHECK(!jpeg || out.xmp.size() <= pvhost::kMaxJpegXmpBytes);
    } else if (xmpAsked) {
        PVFUZZ_CHECK(AnyWarningHas(warnings, "XMP"));
    }
}

// The output's own structure: the blocks where the format puts them and
// within its rules, the same blocks as the host's reader finds, and a PNG's
// colour type fitting its profile.
void CheckWritten(const std::vector<uint8_t> &file, pvhost::OutputFormat format, const pvhost::ImageMetadata &read) {
    if (format != pvhost::OutputFormat::Jpeg && format != pvhost::OutputFormat::Png) return;
    const pvfuzz::WrittenBlocks blocks =
        format == pvhost::OutputFormat::Jpeg ? pvfuzz::WalkWrittenJpeg(file) : pvfuzz::WalkWrittenPng(file);
    if (!blocks.fault.empty()) {
        std::fprintf(stderr, "written file: %s\n", blocks.fault.c_str());
        PVFUZZ_CHECK(blocks.fault.empty());
    }
    PVFUZZ_CHECK(blocks.exif == read.exif);
    PVFUZZ_CHECK(blocks.xmp == read.xmp);
    if (format == pvhost::OutputFormat::Jpeg) {
        PVFUZZ_CHECK(blocks.icc == read.icc);
        return;
    }
    PVFUZZ_CHECK(blocks.pngProfile == !read.icc.empty());
    if (read.icc.empty()) return;
    const pvhost::IccFacts icc = pvhost::ReadIccFacts(read.icc.data(), read.icc.size());
    // An RGB profile goes on colour (or palette) pixels, a grey one on grey.
    if (icc.rgb()) PVFUZZ_CHECK((blocks.pngColourType & 2) != 0);
    if (icc.grey()) PVFUZZ_CHECK(blocks.pngColourType == 0 || blocks.pngColourType == 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kSettingsBytes) return 0;
    const Settings settings = ReadSettings(data);
    std::unique_ptr<pvhost::ImageSource> source;
    try {
        source = std::make_unique<pvhost::ImageSource>(
            pvhost::InputBytes("input", data + kSettingsBytes, size - kSettingsBytes));
    } catch (const pvhost::HostError &) {
        return 0;  // the library refuses the header; the facts were read to say why
    }
    const pvhost::HeaderFacts &facts = source->facts();
    // What `info --json` prints of them.
    volatile size_t shown =
        pvhost::HeaderReport(facts).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).size();
    (void)shown;
    if (static_cast<int64_t>(source->reportedWidth()) * source->reportedHeight() > kMaxPixels) return 0;

    pvhost::ConvertRequest request;
    request.format = settings.format;
    request.frame = settings.frame % source->frameCount();
    request.settings = settings.output;
    pvhost::RunWarnings runWarnings;
    request.runWarnings = &runWarnings;
    const int orientation = settings.output.autoOrient ? pvhost::OrientationOf(facts) : 0;
    pvhost::ShapedConversion shaped;
    try {
        pvhost::ShapeConversion(*source, request, shaped);
    } catch (const pvhost::HostError &) {
        return 0;
    }
    const pvhost::PictureView &picture = shaped.picture;
    CheckShapedSize(settings.output, shaped.fullWidth, shaped.fullHeight, orientation >= 5 && orientation <= 8,
                    picture);
    std::vector<uint8_t> written;
    try {
        written = pvhost::EncodeOutput(picture, settings.format, settings.output, nullptr, "output", shaped.carried);
    } catch (const pvhost::HostError &error) {
        // Nothing the input carries may make the write fail.
        std::fprintf(stderr, "write failed: %s\n", error.what());
        PVFUZZ_CHECK(false);
    }

    const pvtest::Decoded back = pvtest::DecodeBytes(written);
    PVFUZZ_CHECK(back.infoOk && back.frameOk);
    PVFUZZ_CHECK(back.width == picture.width && back.height == picture.height);
    const pvhost::HeaderFacts writtenFacts = FactsOf(written);
    const pvhost::ImageMetadata &read = writtenFacts.innermost().metadata;
    CheckWritten(written, settings.format, read);
    CheckCarried(*shaped.carried.blocks, read, settings, picture, shaped.fullWidth, shaped.fullHeight, orientation > 1,
                 shaped.warnings, runWarnings.lines());
    return 0;
}
