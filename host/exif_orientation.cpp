/*
 * Finds the orientation tag by walking the first TIFF directory of an EXIF block, with offsets
 * counted from the TIFF header behind the six-byte prefix. OrientationOf takes the value from
 * header facts gathered earlier, without parsing.
 */
#include "exif_orientation.h"

#include <cstring>

namespace pvhost {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr size_t kEntrySize = 12;

struct Tiff {
    const uint8_t *bytes;
    size_t size;
    bool big;  // "MM": most significant byte first

    uint32_t u16(size_t at) const { return big ? bytes[at] << 8 | bytes[at + 1] : bytes[at] | bytes[at + 1] << 8; }
    uint32_t u32(size_t at) const {
        return big ? static_cast<uint32_t>(u16(at)) << 16 | u16(at + 2)
                   : u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16;
    }
};

}  // namespace

int ExifOrientation(const uint8_t *body, size_t size) {
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    // The 8 added bytes guarantee a whole TIFF header, so the header reads below and the
    // subtraction of 2 from the size cannot run short.
    if (body == nullptr || size < sizeof kExif + 8 || std::memcmp(body, kExif, sizeof kExif) != 0) return 0;
    Tiff tiff{body + sizeof kExif, size - sizeof kExif, false};
    if (std::memcmp(tiff.bytes, "MM\0*", 4) == 0)
        tiff.big = true;
    else if (std::memcmp(tiff.bytes, "II*\0", 4) != 0)
        return 0;
    // The first directory: an entry count, then 12 bytes per entry.
    const uint32_t directory = tiff.u32(4);
    if (directory < 8 || directory > tiff.size - 2) return 0;
    // The entry count comes from the file, so it is capped by what fits: with 60 TIFF bytes and a
    // directory at 8, room is 50 / 12 = 4 entries even if the count says 200.
    const size_t room = (tiff.size - directory - 2) / kEntrySize;
    const size_t count = tiff.u16(directory) < room ? tiff.u16(directory) : room;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + i * kEntrySize;
        if (tiff.u16(entry) != kOrientationTag) continue;
        // The first orientation entry settles the result; a malformed one is not passed over for a
        // later one.
        if (tiff.u16(entry + 2) != kShortType || tiff.u32(entry + 4) != 1) return 0;
        // A single short sits in the first two bytes of the value field.
        const uint32_t value = tiff.u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
    }
    return 0;
}

int OrientationOf(const HeaderFacts &facts) {
    const auto &fields = facts.innermost().fields;
    const auto found = fields.find("orientation");
    return found != fields.end() && found->is_number_integer() ? found->get<int>() : 0;
}

}  // namespace pvhost
