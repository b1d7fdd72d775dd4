// The header facts of a BMP: the info header's fields, how much of the
// picture the pixel data covers, its density and a v5 header's embedded
// colour profile.
#include <string>
#include <vector>

#include "facts_reading.h"
#include "metadata_facts.h"
#include "pvimage.h"

namespace pvhost::header_facts {
namespace {

// The largest side the library decodes; a BMP height above it is refused.
constexpr int64_t kMaxSide = PV_MAX_DIMENSION;

const char *BmpHeaderName(uint32_t size) {
    switch (size) {
        case 12:
            return "OS/2 1.x";
        case 16:
        case 64:
            return "OS/2 2.x";
        case 40:
            return "BITMAPINFOHEADER";
        case 52:
            return "BITMAPV2INFOHEADER";
        case 56:
            return "BITMAPV3INFOHEADER";
        case 108:
            return "BITMAPV4HEADER";
        case 124:
            return "BITMAPV5HEADER";
        default:
            return "unknown";
    }
}

std::string BmpCompressionName(uint32_t compression) {
    static const char *const kNames[] = {"BI_RGB",  "BI_RLE8", "BI_RLE4",          "BI_BITFIELDS",
                                         "BI_JPEG", "BI_PNG",  "BI_ALPHABITFIELDS"};
    return compression < 7 ? kNames[compression] : std::to_string(compression);
}

// How much of the picture the pixel data covers. Uncompressed rows are read
// whole, one after the other, from the pixel offset; the decoder stops at the
// first row the file cuts short, and the rows not read keep the host's
// buffer, which the hosts clear to transparent black. Run-length data may
// skip pixels the same way, which only its runs tell.
void ReadBmpCoverage(HeaderFacts &facts, uint32_t pixelOffset, int32_t width, int32_t height, uint32_t bits,
                     uint32_t compression, uint64_t size) {
    if (bits <= 8 && compression != 0) {
        facts.transparency = true;
        return;
    }
    const int64_t rowBytes = (int64_t{bits} * width + 31) / 32 * 4;
    const int64_t rows = height < 0 ? -int64_t{height} : height;
    const uint64_t data = pixelOffset < size ? size - pixelOffset : 0;
    const int64_t arrived = static_cast<int64_t>(data / static_cast<uint64_t>(rowBytes));
    if (rows == 0 || arrived >= rows) return;
    facts.truncation = HeaderFacts::Truncation{0, arrived, rows};
    facts.transparency = true;
}

// A v5 header's colour space type that says the profile is in the file.
constexpr uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'
constexpr uint32_t kV5HeaderSize = 124;

// The density in pixels per metre, and a v5 header's embedded profile, whose
// offset counts from the start of the info header. The densities are signed
// fields: a negative one states none.
void ReadBmpMetadata(const Window &in, uint32_t headerSize, const uint8_t *h, ImageMetadata &metadata) {
    const auto across = static_cast<int32_t>(Le32(h + 38)), down = static_cast<int32_t>(Le32(h + 42));
    if (across > 0 && down > 0) {
        metadata.density = Density{Density::Unit::PerMetre, static_cast<uint32_t>(across), static_cast<uint32_t>(down)};
    }
    uint8_t v5[16];
    if (headerSize < kV5HeaderSize || !in.get(14 + 56, v5, 4) || Le32(v5) != kProfileEmbedded ||
        !in.get(14 + 112, v5, 8)) {
        return;
    }
    const uint64_t at = 14 + uint64_t{Le32(v5)}, size = Le32(v5 + 4);
    if (size == 0) return;
    if (size > kMaxMetadataBytes) {
        metadata.dropped.push_back(TooLarge("ICC profile", size));
        return;
    }
    // Nothing is allocated for a profile the file does not hold.
    if (at > in.size() || size > in.size() - at) {
        metadata.dropped.emplace_back("ICC profile: it reaches past the end of the file");
        return;
    }
    metadata.icc.resize(static_cast<size_t>(size));
    if (!in.get(at, metadata.icc.data(), metadata.icc.size())) metadata.icc.clear();
}

}  // namespace

void ReadBmp(const Window &in, HeaderFacts &facts) {
    // The 14-byte file header, then the info header that starts with its size.
    uint8_t h[54];
    if (!in.get(0, h, 18)) {
        facts.note = "the file ends inside the file header";
        return;
    }
    const uint32_t headerSize = Le32(h + 14);
    facts.fields["headerSize"] = headerSize;
    facts.fields["headerName"] = BmpHeaderName(headerSize);
    const bool os2 = headerSize == 12;
    if (os2) {
        // Sizes and bit count in 16-bit fields, which the library does not read.
        if (in.get(18, h + 18, 8)) facts.fields["bitCount"] = Le16(h + 24);
        facts.note = "an OS/2 1.x header";
    }
    if (!in.get(18, h + 18, 36)) {
        if (!os2) facts.note = "the file ends inside the info header";
        return;
    }
    // The library reads every info header as the 40-byte one, whatever size
    // it claims: the size, and which pixels arrive, are what it reads there.
    const int32_t width = static_cast<int32_t>(Le32(h + 18));
    const int32_t height = static_cast<int32_t>(Le32(h + 22));
    const uint32_t bits = Le16(h + 28), compression = Le32(h + 30);
    facts.width = width;
    facts.height = height < 0 ? -int64_t{height} : height;
    if (!os2) {
        facts.fields["bitCount"] = bits;
        facts.fields["compression"] = BmpCompressionName(compression);
        facts.fields["rowOrder"] = height < 0 ? "top-down" : "bottom-up";
        if (bits <= 8) facts.fields["coloursUsed"] = Le32(h + 46);
    }

    const bool bitsKnown = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!os2) {
        if (headerSize < 40)
            facts.note = "a " + std::to_string(headerSize) + "-byte info header";
        else if (width < 1)
            facts.note = "a width of " + std::to_string(width);
        else if (height > kMaxSide || height < -kMaxSide)
            facts.note = "a height of " + std::to_string(height < 0 ? -int64_t{height} : height) + ", above " +
                         std::to_string(kMaxSide);
        else if (compression > 3)
            facts.note = "compression " + BmpCompressionName(compression);
        else if (!bitsKnown)
            facts.note = "bit count " + std::to_string(bits);
    }
    if (!os2) ReadBmpMetadata(in, headerSize, h, facts.metadata);
    facts.sound = facts.note.empty();
    // Deeper pixels are read as plain rows whatever the compression says.
    const bool decoded = width >= 1 && width <= kMaxSide && height != 0 && bitsKnown && (bits > 8 || compression < 3) &&
                         height <= kMaxSide && height >= -kMaxSide;
    if (decoded) ReadBmpCoverage(facts, Le32(h + 10), width, height, bits, compression, in.size());
}

}  // namespace pvhost::header_facts
