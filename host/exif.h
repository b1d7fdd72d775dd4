// EXIF blocks: the TIFF structure in a JPEG's APP1 segment ("Exif\0\0", a
// TIFF header in either byte order, then directories of 12-byte entries).
// Every read is bounded by the block, so a hostile block costs nothing
// beyond its own bytes. The header facts read the orientation through it;
// what else a host reads from EXIF, or patches in place, walks it here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pvhost {

// One entry of an image file directory.
struct ExifEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    size_t at = 0;  // where its 12 bytes start in the TIFF structure
};

class ExifBlock {
public:
    // An APP1 segment's body of `size` bytes; the block is empty unless they
    // start with "Exif\0\0" and a TIFF header. The bytes must outlive it.
    ExifBlock(const uint8_t *body, size_t size);

    bool empty() const { return tiff_ == nullptr; }

    // Where the first directory starts; 0 when it lies outside the block.
    uint32_t firstDirectory() const;

    // The entries of the directory at `offset` that lie whole inside the
    // block, in stored order; none for an offset outside it.
    std::vector<ExifEntry> directory(uint32_t offset) const;

    // The entry's value when it is a single SHORT, which the entry holds
    // itself.
    std::optional<uint16_t> shortValue(const ExifEntry &entry) const;

private:
    uint32_t u16(size_t at) const;
    uint32_t u32(size_t at) const;

    const uint8_t *tiff_ = nullptr;
    size_t size_ = 0;
    bool big_ = false;  // "MM": most significant byte first
};

// The orientation tag (1-8) in the first directory of an APP1 segment's
// body; 0 when the body is no EXIF block, has no such tag, or the tag holds
// another value.
int ExifOrientation(const uint8_t *body, size_t size);

}  // namespace pvhost
