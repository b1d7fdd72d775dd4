/*
 * Carries the host's metadata into a JPEG through a libjpeg compressor that the caller owns and
 * destroys. The density is a matter of header fields, which jpeg_start_compress writes out and
 * jpeg_set_defaults resets, so SetJpegDensity belongs between those two calls. The EXIF, XMP and
 * ICC blocks become markers of their own, and an empty block writes none.
 */
#include "jpeg_metadata.h"

#include <cmath>

namespace pvhost {
namespace {

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr uint8_t kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";  // written with its NUL
constexpr UINT8 kPerInch = 1;
constexpr UINT8 kPerCentimetre = 2;

void WriteSegment(jpeg_compress_struct &info, const uint8_t *head, size_t headSize, const std::vector<uint8_t> &body) {
    // The length goes out before the bytes, so the two loops must write exactly headSize +
    // body.size() of them.
    jpeg_write_m_header(&info, kApp1, static_cast<unsigned>(headSize + body.size()));
    for (size_t i = 0; i < headSize; ++i) jpeg_write_m_byte(&info, head[i]);
    for (const uint8_t byte : body) jpeg_write_m_byte(&info, byte);
}

}  // namespace

void SetJpegDensity(jpeg_compress_struct &info, const Density &density) {
    if (!density.given()) return;
    UINT8 unit = kPerInch;
    uint64_t x = density.x, y = density.y;
    if (density.unit == Density::Unit::PerCentimetre) {
        unit = kPerCentimetre;
    } else if (density.unit == Density::Unit::PerMetre && x % 100 == 0 && y % 100 == 0) {
        unit = kPerCentimetre;
        x /= 100;
        y /= 100;
    } else if (density.unit == Density::Unit::PerMetre) {
        // An inch is 0.0254 m: 2835 per metre gives 72.009, stored as 72.
        x = static_cast<uint64_t>(std::llround(static_cast<double>(x) * 0.0254));
        y = static_cast<uint64_t>(std::llround(static_cast<double>(y) * 0.0254));
    }
    // Tested after the conversion: 100000 per metre fits as 1000 per centimetre, while 10 per
    // metre rounds to 0 per inch and leaves the fields untouched.
    if (x == 0 || y == 0 || x > 0xFFFF || y > 0xFFFF) return;
    info.density_unit = unit;
    info.X_density = static_cast<UINT16>(x);
    info.Y_density = static_cast<UINT16>(y);
}

void WriteJpegMetadata(jpeg_compress_struct &info, const ImageMetadata &metadata) {
    if (!metadata.exif.empty()) WriteSegment(info, kExifSignature, sizeof kExifSignature, metadata.exif);
    if (!metadata.xmp.empty()) {
        WriteSegment(info, reinterpret_cast<const uint8_t *>(kXmpSignature), sizeof kXmpSignature, metadata.xmp);
    }
    if (!metadata.icc.empty()) {
        jpeg_write_icc_profile(&info, metadata.icc.data(), static_cast<unsigned>(metadata.icc.size()));
    }
}

}  // namespace pvhost
