// What an image file carries beside its pixels and a host keeps when it
// writes the picture again: the colour profile, EXIF, XMP and density. The
// header facts read them (each block whole and checked, or left out with a
// reason); the writers put them back in the output format's own places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pvhost {

// The most one block (profile, EXIF or XMP) may hold; a larger one is left
// out with a warning. Display profiles take a few kilobytes and the largest
// printer profiles (LUT-based) 1-3 MB; EXIF is bounded by one JPEG segment
// (64 KB) in most files; XMP of more than a few MB is an edit history, not
// a description. The bound also caps what a compressed PNG chunk may
// inflate to, so a small file never buys more than this.
constexpr size_t kMaxMetadataBytes = size_t{4} << 20;

// Pixels per unit across and down, as the file states them.
struct Density {
    // A file that gives only an aspect ratio (JFIF units 0, pHYs unit 0)
    // states no density.
    enum class Unit { None, PerInch, PerCentimetre, PerMetre };
    Unit unit = Unit::None;
    uint32_t x = 0;
    uint32_t y = 0;

    bool given() const { return unit != Unit::None && x > 0 && y > 0; }
    // In pixels per metre, rounded.
    uint32_t perMetreX() const { return PerMetre(x); }
    uint32_t perMetreY() const { return PerMetre(y); }
    bool operator==(const Density &other) const { return unit == other.unit && x == other.x && y == other.y; }

private:
    uint32_t PerMetre(uint32_t value) const;
};

// "dots per inch", "dots per centimetre", "dots per metre".
const char *DensityUnitName(Density::Unit unit);

struct ImageMetadata {
    std::vector<uint8_t> icc;   // a whole ICC profile
    std::vector<uint8_t> exif;  // the TIFF structure, from its byte-order mark ("II*\0", "MM\0*")
    std::vector<uint8_t> xmp;   // the XMP packet, UTF-8
    Density density;
    // The blocks found and left out, each with why ("ICC profile: chunk 2 of
    // 3 is missing"), for the warnings.
    std::vector<std::string> dropped;

    bool carriesBlocks() const { return !icc.empty() || !exif.empty() || !xmp.empty(); }
};

}  // namespace pvhost
