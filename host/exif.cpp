#include "exif.h"

#include <cstring>

namespace pvhost {
namespace {

constexpr uint8_t kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kTiffHeaderSize = 8;  // byte order, 42, first directory
constexpr size_t kEntrySize = 12;      // tag, type, count, value or its offset
constexpr uint16_t kShortType = 3;
constexpr uint16_t kOrientationTag = 0x0112;

}  // namespace

ExifBlock::ExifBlock(const uint8_t *body, size_t size) {
    if (body == nullptr || size < sizeof kExifSignature + kTiffHeaderSize ||
        std::memcmp(body, kExifSignature, sizeof kExifSignature) != 0) {
        return;
    }
    const uint8_t *tiff = body + sizeof kExifSignature;
    if (std::memcmp(tiff, "MM\0*", 4) == 0)
        big_ = true;
    else if (std::memcmp(tiff, "II*\0", 4) != 0)
        return;
    tiff_ = tiff;
    size_ = size - sizeof kExifSignature;
}

uint32_t ExifBlock::u16(size_t at) const {
    return big_ ? tiff_[at] << 8 | tiff_[at + 1] : tiff_[at] | tiff_[at + 1] << 8;
}

uint32_t ExifBlock::u32(size_t at) const { return big_ ? u16(at) << 16 | u16(at + 2) : u16(at) | u16(at + 2) << 16; }

uint32_t ExifBlock::firstDirectory() const {
    if (empty()) return 0;
    const uint32_t offset = u32(4);
    return offset >= kTiffHeaderSize && offset <= size_ - 2 ? offset : 0;
}

std::vector<ExifEntry> ExifBlock::directory(uint32_t offset) const {
    std::vector<ExifEntry> entries;
    // An entry count, then the entries.
    if (empty() || offset < kTiffHeaderSize || offset > size_ - 2) return entries;
    const size_t room = (size_ - offset - 2) / kEntrySize;
    const size_t count = u16(offset) < room ? u16(offset) : room;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = offset + 2 + i * kEntrySize;
        entries.push_back({static_cast<uint16_t>(u16(at)), static_cast<uint16_t>(u16(at + 2)), u32(at + 4), at});
    }
    return entries;
}

std::optional<uint16_t> ExifBlock::shortValue(const ExifEntry &entry) const {
    if (empty() || entry.type != kShortType || entry.count != 1 || entry.at + kEntrySize > size_) return std::nullopt;
    // A single short sits in the first two bytes of the value field.
    return static_cast<uint16_t>(u16(entry.at + 8));
}

int ExifOrientation(const uint8_t *body, size_t size) {
    const ExifBlock block(body, size);
    for (const ExifEntry &entry : block.directory(block.firstDirectory())) {
        if (entry.tag != kOrientationTag) continue;
        const std::optional<uint16_t> value = block.shortValue(entry);
        return value && *value >= 1 && *value <= 8 ? *value : 0;
    }
    return 0;
}

}  // namespace pvhost
