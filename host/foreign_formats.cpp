#include "foreign_formats.h"

#include <cstring>

namespace pvhost {
namespace {

bool At(const uint8_t *bytes, size_t count, size_t offset, const char *text) {
    const size_t length = std::strlen(text);
    return offset + length <= count && std::memcmp(bytes + offset, text, length) == 0;
}

bool IsTiff(const uint8_t *bytes, size_t count) {
    // Byte order, then 42 (TIFF) or 43 (BigTIFF) in that order.
    return At(bytes, count, 0, "II*\0") || At(bytes, count, 0, "MM\0*") || At(bytes, count, 0, "II+\0") ||
           At(bytes, count, 0, "MM\0+");
}

// An ISO base media file (HEIF, AVIF) opens with an "ftyp" box: its
// big-endian size, the tag, the major brand, a minor version, then
// compatible brands to the end of the box. AVIF files often carry the
// HEIF brand "mif1" beside "avif", so AVIF wins when both appear.
std::string MediaFileOf(const uint8_t *bytes, size_t count) {
    if (!At(bytes, count, 4, "ftyp")) return "";
    const uint32_t size = static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    const size_t end = size < count ? size : count;
    bool heif = false;
    for (size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // the minor version is no brand
        for (const char *brand : {"avif", "avis"}) {
            if (At(bytes, end, at, brand)) return "an AVIF file";
        }
        for (const char *brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) {
            heif = heif || At(bytes, end, at, brand);
        }
    }
    return heif ? "a HEIF file" : "";
}

}  // namespace

std::string ForeignFormatOf(const uint8_t *bytes, size_t count) {
    if (count > kForeignProbeBytes) count = kForeignProbeBytes;
    if (At(bytes, count, 0, "RIFF") && At(bytes, count, 8, "WEBP")) return "a WebP file";
    if (IsTiff(bytes, count)) return "a TIFF file";
    return MediaFileOf(bytes, count);
}

bool MayBeForeignFormat(const uint8_t *bytes, size_t count) {
    return At(bytes, count, 0, "RIFF") || At(bytes, count, 4, "ftyp");
}

}  // namespace pvhost
