/*
 * Gathers a picture's distinct BGRA colours into a palette, weighs indexed rows against plain
 * samples, and packs rows of entries. FindPngPalette has to succeed first, since it sets the
 * count, the bit depth and the colour index that the other functions read. The same hash table
 * serves twice: once to spot colours already seen, and again, with the final numbers, to look up
 * pixels while packing.
 */
#include "png_palette.h"

#include <cstring>
#include <vector>

namespace pvhost {
namespace {

constexpr int kMaxEntries = 256;

// A memcpy reads the word whatever the alignment of the pixel; FindPngPalette copies it back the
// same way, so the bytes return in order.
uint32_t ColourAt(const uint8_t *pixel) {
    uint32_t colour;
    std::memcpy(&colour, pixel, sizeof colour);
    return colour;
}

// Chunk length, type and checksum around a chunk's data.
constexpr size_t kChunkFrame = 12;

}  // namespace

int ColourIndex::find(uint32_t colour) const {
    // An absent colour ends the search only at an empty slot, so the table must never fill up; 256
    // colours in 1024 slots leave plenty.
    for (int slot = slotOf(colour);; slot = (slot + 1) % kSlots) {
        if (entries_[static_cast<size_t>(slot)] == kEmpty) return -1;
        if (colours_[static_cast<size_t>(slot)] == colour) return entries_[static_cast<size_t>(slot)];
    }
}

// A colour already present keeps its slot and takes the new entry.
void ColourIndex::insert(uint32_t colour, int entry) {
    int slot = slotOf(colour);
    while (entries_[static_cast<size_t>(slot)] != kEmpty && colours_[static_cast<size_t>(slot)] != colour) {
        slot = (slot + 1) % kSlots;
    }
    colours_[static_cast<size_t>(slot)] = colour;
    entries_[static_cast<size_t>(slot)] = static_cast<int16_t>(entry);
}

bool FindPngPalette(const PictureView &picture, PngPalette &palette) {
    // The colours as they first appear, numbered in that order for now.
    ColourIndex seen;
    std::vector<uint32_t> colours;
    colours.reserve(kMaxEntries);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t *p = picture.row(y);
        uint32_t last = 0;
        bool any = false;
        for (int32_t x = 0; x < picture.width; ++x, p += 4) {
            const uint32_t colour = ColourAt(p);
            if (any && colour == last) continue;  // runs of one colour cost one compare
            any = true;
            last = colour;
            if (seen.find(colour) >= 0) continue;
            // The 257th distinct colour ends the scan with `palette` still untouched.
            if (colours.size() == kMaxEntries) return false;
            seen.insert(colour, static_cast<int>(colours.size()));
            colours.push_back(colour);
        }
    }
    if (colours.empty()) return false;
    palette = PngPalette();
    // Two passes give the final numbers: opaque red, half-clear blue, opaque green become entries
    // 1, 0, 2.
    for (const bool opaque : {false, true}) {
        for (const uint32_t colour : colours) {
            uint8_t bgra[4];
            std::memcpy(bgra, &colour, sizeof bgra);
            if ((bgra[3] == 255) != opaque) continue;
            const size_t entry = static_cast<size_t>(palette.count);
            palette.rgb[3 * entry] = bgra[2];
            palette.rgb[3 * entry + 1] = bgra[1];
            palette.rgb[3 * entry + 2] = bgra[0];
            palette.alpha[entry] = bgra[3];
            palette.index.insert(colour, palette.count++);
            // The count has already moved on, so this is a number of entries, not an index.
            if (!opaque) palette.transparent = palette.count;
        }
    }
    // Five colours would fit in 3 bits but take 4, as PNG has no 3-bit depth.
    palette.bitDepth = palette.count <= 2 ? 1 : palette.count <= 4 ? 2 : palette.count <= 16 ? 4 : 8;
    return true;
}

size_t PaletteRowBytes(const PngPalette &palette, int32_t width) {
    // Rounds up to whole bytes: 10 pixels at 2 bits are 20 bits, so 3 bytes.
    return (static_cast<size_t>(width) * static_cast<size_t>(palette.bitDepth) + 7) / 8;
}

bool PaletteIsSmaller(const PngPalette &palette, int channels, int32_t width, int32_t height) {
    const auto rows = static_cast<uint64_t>(height);
    // Each row has a filter byte in front.
    const uint64_t indexed = rows * (PaletteRowBytes(palette, width) + 1) + kChunkFrame +
                             3 * static_cast<uint64_t>(palette.count) +
                             (palette.transparent > 0 ? kChunkFrame + static_cast<uint64_t>(palette.transparent) : 0);
    const uint64_t samples = rows * (static_cast<uint64_t>(width) * static_cast<uint64_t>(channels) + 1);
    // A tie goes to plain samples.
    return indexed < samples;
}

void PackPaletteRow(const uint8_t *from, int32_t width, const PngPalette &palette, uint8_t *to) {
    if (width <= 0) return;
    const int depth = palette.bitDepth;
    const int perByte = 8 / depth;
    uint32_t last = ColourAt(from);
    int entry = palette.index.find(last);
    uint8_t byte = 0;
    int filled = 0;
    for (int32_t x = 0; x < width; ++x, from += 4) {
        const uint32_t colour = ColourAt(from);
        if (colour != last) {
            last = colour;
            entry = palette.index.find(colour);
        }
        // At depth 2 the shifts run 6, 4, 2, 0 as `filled` goes from 0 to 3.
        byte = static_cast<uint8_t>(byte | (entry << (8 - depth * (filled + 1))));
        if (++filled == perByte) {
            *to++ = byte;
            byte = 0;
            filled = 0;
        }
    }
    // A last byte partly filled keeps zeros in its low bits.
    if (filled > 0) *to = byte;
}

}  // namespace pvhost
