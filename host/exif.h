// EXIF blocks: the TIFF structure of a JPEG's APP1 segment ("Exif\0\0", then
// a TIFF header in either byte order and directories of 12-byte entries) or
// of a PNG's eXIf chunk (the TIFF structure alone). Every read and write is
// bounded by the block, so a hostile block costs nothing beyond its own
// bytes. The header facts read what `info` shows through it, and the writers
// patch what a conversion makes stale (the orientation after a turn, the
// pixel dimensions after a resize) in place, leaving every other byte as it
// was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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
    // `size` bytes that start with "Exif\0\0" and a TIFF header, or with the
    // TIFF header itself; the block is empty otherwise. The bytes must
    // outlive it.
    ExifBlock(const uint8_t *bytes, size_t size);

    bool empty() const { return tiff_ == nullptr; }
    // Where the TIFF structure starts in the bytes given: 6 behind "Exif\0\0", else 0.
    size_t tiffStart() const { return tiffStart_; }
    bool bigEndian() const { return big_; }

    // Where the first directory starts; 0 when it lies outside the block.
    uint32_t firstDirectory() const;

    // The entries of the directory at `offset` that lie whole inside the
    // block, in stored order; none for an offset outside it.
    std::vector<ExifEntry> directory(uint32_t offset) const;

    // The entry's value when it is a single SHORT, which the entry holds
    // itself.
    std::optional<uint16_t> shortValue(const ExifEntry &entry) const;
    // The entry's value when it is a single SHORT or LONG (or IFD offset).
    std::optional<uint32_t> numberValue(const ExifEntry &entry) const;
    // An ASCII entry's text up to its first NUL, when it lies inside the block.
    std::optional<std::string> textValue(const ExifEntry &entry) const;

private:
    uint32_t u16(size_t at) const;
    uint32_t u32(size_t at) const;

    const uint8_t *tiff_ = nullptr;
    size_t size_ = 0;
    size_t tiffStart_ = 0;
    bool big_ = false;  // "MM": most significant byte first
};

// The TIFF structure of an EXIF block as the writers keep it: `bytes` less
// a leading "Exif\0\0"; empty when they hold no TIFF header.
std::vector<uint8_t> ExifTiff(const uint8_t *bytes, size_t size);

// The orientation tag (1-8) in the first directory of an EXIF block; 0
// when the bytes are no EXIF block, have no such tag, or the tag holds
// another value.
int ExifOrientation(const uint8_t *bytes, size_t size);

// What `info` shows of an EXIF block.
struct ExifSummary {
    std::string make, model, date;             // empty when absent; the date as stored ("2024:05:01 12:00:00")
    int orientation = 0;                       // 1-8, 0 when absent
    bool gps = false;                          // it points at a GPS directory: where the photo was taken
    uint32_t pixelWidth = 0, pixelHeight = 0;  // PixelXDimension and PixelYDimension, 0 when absent
};
ExifSummary SummariseExif(const uint8_t *bytes, size_t size);

// Patches the block in place: the orientation tag to `orientation` (when
// not 0), and PixelXDimension and PixelYDimension to `width` x `height`
// (when not 0), where the block holds those tags as single SHORT or LONG
// values (a SHORT keeps its type and takes values up to 65535). Tags the
// block lacks are not added. Returns what it changed.
struct ExifPatch {
    bool orientation = false;
    bool dimensions = false;
};
ExifPatch PatchExif(std::vector<uint8_t> &bytes, int orientation, uint32_t width, uint32_t height);

}  // namespace pvhost
