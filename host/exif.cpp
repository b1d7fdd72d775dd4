/*
 * Reads a few Exif tags for a summary and overwrites the orientation and pixel size in place. An
 * ExifBlock finds the TIFF header in the raw bytes, and from there on offsets count from that
 * header. directory() lists entries, and the value readers check an entry's type and bounds before
 * they return anything. Both the summary and the patch walk the first directory, then the Exif
 * sub-directory it points to. A block borrows the bytes it is given, so they must outlive it.
 */
#include "exif.h"

#include <cstring>

namespace pvhost {
namespace {

constexpr uint8_t kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kTiffHeaderSize = 8;  // byte order, 42, first directory
constexpr size_t kEntrySize = 12;      // tag, type, count, value or its offset
constexpr uint16_t kAsciiType = 2;
constexpr uint16_t kShortType = 3;
constexpr uint16_t kLongType = 4;
constexpr uint16_t kIfdType = 13;
constexpr uint16_t kMakeTag = 0x010F;
constexpr uint16_t kModelTag = 0x0110;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kDateTimeTag = 0x0132;
constexpr uint16_t kExifDirectoryTag = 0x8769;
constexpr uint16_t kGpsDirectoryTag = 0x8825;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kPixelXDimensionTag = 0xA002;
constexpr uint16_t kPixelYDimensionTag = 0xA003;
// Camera text longer than this is cut: info shows a line.
constexpr size_t kMaxText = 200;

// The limit counts bytes and applies before the trailing spaces go. Each byte outside printable
// ASCII becomes its own question mark, so a two-byte UTF-8 letter gives two.
std::string Cut(const std::string &text) {
    std::string out;
    for (const char c : text.substr(0, kMaxText)) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    // Cameras pad their names with spaces.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The Exif sub-directory's entries, found through the first directory.
std::vector<ExifEntry> ExifDirectory(const ExifBlock &block, const std::vector<ExifEntry> &first) {
    // An entry whose offset cannot be read, or that points back to the first directory, is passed
    // over and the search goes on. The first usable offset decides, even if its directory turns
    // out empty.
    for (const ExifEntry &entry : first) {
        if (entry.tag != kExifDirectoryTag) continue;
        const std::optional<uint32_t> offset = block.numberValue(entry);
        // The sub-directory cannot be the first one again.
        if (offset && *offset != block.firstDirectory()) return block.directory(*offset);
    }
    return {};
}

}  // namespace

// The signature is optional: bytes may also start directly with the TIFF header. Each early return
// comes before tiff_ and size_ are set, which leaves the block empty.
ExifBlock::ExifBlock(const uint8_t *bytes, size_t size) {
    if (bytes == nullptr) return;
    size_t start = 0;
    if (size >= sizeof kExifSignature && std::memcmp(bytes, kExifSignature, sizeof kExifSignature) == 0) {
        start = sizeof kExifSignature;
    }
    if (size < start + kTiffHeaderSize) return;
    const uint8_t *tiff = bytes + start;
    // The mark holds a zero byte, so it is compared as four raw bytes: the byte order, then 42
    // ('*') stored in that order.
    if (std::memcmp(tiff, "MM\0*", 4) == 0)
        big_ = true;
    else if (std::memcmp(tiff, "II*\0", 4) != 0)
        return;
    tiff_ = tiff;
    size_ = size - start;
    tiffStart_ = start;
}

// Checks no bounds: callers make sure that the bytes from `at` lie inside the block.
uint32_t ExifBlock::u16(size_t at) const {
    return big_ ? tiff_[at] << 8 | tiff_[at + 1] : tiff_[at] | tiff_[at + 1] << 8;
}

// u16 returns an unsigned 32-bit value, so moving a half of 0x8000 or more up by 16 bits cannot
// overflow a signed int.
uint32_t ExifBlock::u32(size_t at) const { return big_ ? u16(at) << 16 | u16(at + 2) : u16(at) | u16(at + 2) << 16; }

uint32_t ExifBlock::firstDirectory() const {
    if (empty()) return 0;
    const uint32_t offset = u32(4);
    // The last two bytes must still hold an entry count. A block that is not empty has at least 8
    // bytes, so the subtraction cannot wrap; 0 stands for no directory.
    return offset >= kTiffHeaderSize && offset <= size_ - 2 ? offset : 0;
}

std::vector<ExifEntry> ExifBlock::directory(uint32_t offset) const {
    std::vector<ExifEntry> entries;
    // An entry count, then the entries.
    if (empty() || offset < kTiffHeaderSize || offset > size_ - 2) return entries;
    // The stored count is capped by the whole entries that fit. With 40 bytes and a directory at
    // 8, (40 - 8 - 2) / 12 leaves room for 2, so a stored count of 5 yields 2 entries.
    const size_t room = (size_ - offset - 2) / kEntrySize;
    const size_t count = u16(offset) < room ? u16(offset) : room;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = offset + 2 + i * kEntrySize;
        // The entry's own position is kept as well, since the value readers and PatchExif find its
        // value field at that position plus 8.
        entries.push_back({static_cast<uint16_t>(u16(at)), static_cast<uint16_t>(u16(at + 2)), u32(at + 4), at});
    }
    return entries;
}

std::optional<uint16_t> ExifBlock::shortValue(const ExifEntry &entry) const {
    if (empty() || entry.type != kShortType || entry.count != 1 || entry.at + kEntrySize > size_) return std::nullopt;
    // A single short sits in the first two bytes of the value field.
    return static_cast<uint16_t>(u16(entry.at + 8));
}

// Accepts a number stored as a short or as a long, as writers use either for pixel sizes.
std::optional<uint32_t> ExifBlock::numberValue(const ExifEntry &entry) const {
    if (entry.type == kShortType) return shortValue(entry);
    if (empty() || (entry.type != kLongType && entry.type != kIfdType) || entry.count != 1 ||
        entry.at + kEntrySize > size_) {
        return std::nullopt;
    }
    return u32(entry.at + 8);
}

std::optional<std::string> ExifBlock::textValue(const ExifEntry &entry) const {
    if (empty() || entry.type != kAsciiType || entry.at + kEntrySize > size_) return std::nullopt;
    // Up to four bytes sit in the value field itself, more at its offset.
    const size_t at = entry.count <= 4 ? entry.at + 8 : u32(entry.at + 8);
    // Testing `at` first keeps the subtraction from wrapping. In a block of 100 bytes, 20 bytes of
    // text at 90 are refused, because only 10 remain.
    if (at > size_ || entry.count > size_ - at) return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(tiff_ + at);
    // The text ends at its first zero byte or after `count` bytes, so it need not be terminated.
    return std::string(text, strnlen(text, entry.count));
}

std::vector<uint8_t> ExifTiff(const uint8_t *bytes, size_t size) {
    const ExifBlock block(bytes, size);
    if (block.empty()) return {};
    return std::vector<uint8_t>(bytes + block.tiffStart(), bytes + size);
}

int ExifOrientation(const uint8_t *bytes, size_t size) { return SummariseExif(bytes, size).orientation; }

ExifSummary SummariseExif(const uint8_t *bytes, size_t size) {
    ExifSummary summary;
    const ExifBlock block(bytes, size);
    const std::vector<ExifEntry> first = block.directory(block.firstDirectory());
    std::string dateTime;
    for (const ExifEntry &entry : first) {
        if (entry.tag == kOrientationTag) {
            const std::optional<uint16_t> value = block.shortValue(entry);
            // The first value from 1 to 8 wins: a 9 followed by a 6 gives 6. With none, the
            // orientation stays 0.
            if (value && *value >= 1 && *value <= 8 && summary.orientation == 0) summary.orientation = *value;
        } else if (entry.tag == kMakeTag) {
            summary.make = Cut(block.textValue(entry).value_or(""));
        } else if (entry.tag == kModelTag) {
            summary.model = Cut(block.textValue(entry).value_or(""));
        } else if (entry.tag == kDateTimeTag) {
            dateTime = Cut(block.textValue(entry).value_or(""));
        } else if (entry.tag == kGpsDirectoryTag) {
            // The entry's presence is enough; the GPS directory itself is not read.
            summary.gps = true;
        }
    }
    for (const ExifEntry &entry : ExifDirectory(block, first)) {
        if (entry.tag == kDateTimeOriginalTag) {
            summary.date = Cut(block.textValue(entry).value_or(""));
        } else if (entry.tag == kPixelXDimensionTag) {
            summary.pixelWidth = block.numberValue(entry).value_or(0);
        } else if (entry.tag == kPixelYDimensionTag) {
            summary.pixelHeight = block.numberValue(entry).value_or(0);
        }
    }
    // When the photo was taken, else when the file was last changed.
    if (summary.date.empty()) summary.date = dateTime;
    return summary;
}

ExifPatch PatchExif(std::vector<uint8_t> &bytes, int orientation, uint32_t width, uint32_t height) {
    ExifPatch patch;
    // The block points into `bytes`, so the patch may overwrite values but must not resize the
    // vector.
    const ExifBlock block(bytes.data(), bytes.size());
    if (block.empty()) return patch;
    // A value written where the entry holds it, in the block's byte order.
    const auto put = [&](const ExifEntry &entry, uint32_t value) {
        // `entry.at` counts from the TIFF header, so the start of that header is added to reach
        // the place in `bytes`. Nothing is checked here: callers first read the entry through
        // shortValue or numberValue, which proves that the field is inside.
        uint8_t *field = bytes.data() + block.tiffStart() + entry.at + 8;
        const bool isShort = entry.type == kShortType;
        const int size = isShort ? 2 : 4;
        for (int i = 0; i < size; ++i) {
            // Orientation 6 in a short is written as 00 06 in a big-endian block (shifts 8, then
            // 0) and as 06 00 in a little-endian one.
            const int shift = 8 * (block.bigEndian() ? size - 1 - i : i);
            field[i] = static_cast<uint8_t>(value >> shift);
        }
    };
    const auto fits = [&](const ExifEntry &entry, uint32_t value) {
        // A width of 70000 fits a long but not a short, whose entry is then left as it was.
        return block.numberValue(entry) && (entry.type == kLongType || value <= 0xFFFF);
    };
    const std::vector<ExifEntry> first = block.directory(block.firstDirectory());
    for (const ExifEntry &entry : first) {
        // An orientation of 0 leaves the tag alone. Unlike the summary, which takes the first
        // valid value, this rewrites each readable orientation entry, so that no old one remains
        // to be read.
        if (orientation != 0 && entry.tag == kOrientationTag && block.shortValue(entry)) {
            put(entry, static_cast<uint32_t>(orientation));
            patch.orientation = true;
        }
    }
    // Without both sizes only the orientation is patched.
    if (width == 0 || height == 0) return patch;
    for (const ExifEntry &entry : ExifDirectory(block, first)) {
        const bool across = entry.tag == kPixelXDimensionTag, down = entry.tag == kPixelYDimensionTag;
        if ((across || down) && fits(entry, across ? width : height)) {
            put(entry, across ? width : height);
            patch.dimensions = true;
        }
    }
    return patch;
}

}  // namespace pvhost
