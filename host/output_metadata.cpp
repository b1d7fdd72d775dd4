#include "output_metadata.h"

#include "exif.h"
#include "icc_profile.h"
#include "png_metadata.h"
#include "png_output.h"

namespace pvhost {
namespace {

void Warn(const CarriedMetadata &carried, const std::string &line) {
    if (carried.warnings != nullptr) carried.warnings->push_back(carried.input + ": " + line);
}

void WarnOnce(const CarriedMetadata &carried, const std::string &line) {
    if (carried.runWarnings != nullptr) carried.runWarnings->once(line);
}

// Where the output format has no place for the blocks, the words for it.
const char *NoPlaceFor(OutputFormat format, const OutputSettings &settings) {
    if (format == OutputFormat::Bmp) return "BMP output keeps no ICC profile, EXIF or XMP";
    if (format == OutputFormat::Png && PngWriterFor(settings) == PngWriter::Library) {
        return "the library's own PNG writer (compression 0) keeps no ICC profile, EXIF or XMP";
    }
    return nullptr;
}

// Whether the profile describes pixels as the output stores them: an RGB
// profile fits any PNG (the writer stores RGB then) and every JPEG; a grey
// one only a PNG the writer stores grey.
bool ProfileFits(const IccFacts &icc, const PictureView &picture, OutputFormat format, std::string &why) {
    if (icc.rgb()) return true;
    if (icc.grey()) {
        const PngLayout layout = format == OutputFormat::Png ? SmallestPngLayout(picture) : PngLayout::Rgb;
        if (layout == PngLayout::Grey || layout == PngLayout::GreyAlpha) return true;
        why = "its grey ICC profile does not fit colour pixels";
        return false;
    }
    why = "its " + icc.colourSpace + " ICC profile does not fit RGB pixels";
    return false;
}

// Without its orientation tag an output shows the stored pixels, which a
// turned photo shows sideways or upside down.
void WarnOfLostOrientation(const CarriedMetadata &carried, const ImageMetadata &written) {
    if (carried.turned || carried.blocks == nullptr || carried.blocks->exif.empty() || !written.exif.empty()) return;
    const int orientation = ExifOrientation(carried.blocks->exif.data(), carried.blocks->exif.size());
    if (orientation < 2) return;
    Warn(carried, "its EXIF orientation (" + std::to_string(orientation) +
                      ") is not kept, so the output shows turned (--auto-orient turns the pixels upright)");
}

ImageMetadata Kept(const CarriedMetadata &carried, const PictureView &picture, OutputFormat format,
                   const OutputSettings &settings) {
    ImageMetadata out;
    if (carried.blocks == nullptr || settings.keep == kKeepNone) return out;
    const ImageMetadata &from = *carried.blocks;
    const bool icc = (settings.keep & kKeepIcc) != 0 && !from.icc.empty();
    const bool exif = (settings.keep & kKeepExif) != 0 && !from.exif.empty();
    const bool xmp = (settings.keep & kKeepXmp) != 0 && !from.xmp.empty();
    if (const char *none = NoPlaceFor(format, settings)) {
        if (icc || exif || xmp) WarnOnce(carried, std::string(none) + ": they are left out");
        return out;
    }
    for (const std::string &why : from.dropped) Warn(carried, why + "; left out");
    out.density = from.density;
    if (icc) {
        std::string why;
        const IccFacts facts = ReadIccFacts(from.icc.data(), from.icc.size());
        if (!ProfileFits(facts, picture, format, why)) {
            Warn(carried, why + ": left out");
        } else if (format == OutputFormat::Png &&
                   !PngTakesProfile(from.icc, facts.rgb() ? PngLayout::Rgb : PngLayout::Grey, why)) {
            Warn(carried, "libpng refuses its ICC profile (" + why + "): left out");
        } else {
            out.icc = from.icc;
        }
    }
    if (exif && format == OutputFormat::Jpeg && from.exif.size() > kMaxJpegExifBytes) {
        Warn(carried, "its EXIF block (" + std::to_string(from.exif.size()) +
                          " bytes) is larger than one JPEG segment holds: left out");
    } else if (exif) {
        out.exif = from.exif;
        const bool reshaped =
            carried.turned || picture.width != carried.decodedWidth || picture.height != carried.decodedHeight;
        PatchExif(out.exif, carried.turned ? 1 : 0, reshaped ? static_cast<uint32_t>(picture.width) : 0,
                  reshaped ? static_cast<uint32_t>(picture.height) : 0);
    }
    if (xmp && format == OutputFormat::Jpeg && from.xmp.size() > kMaxJpegXmpBytes) {
        Warn(carried, "its XMP packet (" + std::to_string(from.xmp.size()) +
                          " bytes) is larger than one JPEG segment holds: left out");
    } else if (xmp) {
        out.xmp = from.xmp;
        // A PNG's text holds no NUL: padding NULs behind the packet are
        // dropped, one inside it drops the packet.
        while (format == OutputFormat::Png && !out.xmp.empty() && out.xmp.back() == 0) out.xmp.pop_back();
        if (format == OutputFormat::Png && XmpHasNul(out.xmp)) {
            Warn(carried, "its XMP packet holds a NUL byte, which a PNG text chunk cannot: left out");
            out.xmp.clear();
        }
    }
    return out;
}

}  // namespace

ImageMetadata MetadataToWrite(const CarriedMetadata &carried, const PictureView &picture, OutputFormat format,
                              const OutputSettings &settings) {
    // Raw rows are pixels only: no file format, nothing to keep or show turned.
    if (format == OutputFormat::Raw) return ImageMetadata();
    ImageMetadata out = Kept(carried, picture, format, settings);
    WarnOfLostOrientation(carried, out);
    return out;
}

}  // namespace pvhost
