// A PNG palette for pictures of at most 256 colours (GIF frames, drawings,
// screenshots): each pixel then takes 1, 2, 4 or 8 bits instead of 1 to 4
// bytes. Colours are whole BGRA values, so a palette loses nothing; the
// entries with alpha below 255 come first, so that the tRNS chunk that
// carries their alpha stops at the last of them.
#pragma once

#include <array>
#include <cstdint>

#include "picture.h"

namespace pvhost {

// Colour (BGRA bytes read as one little-endian word) to palette entry: an
// open-addressed table with room for 256 colours at most a quarter full.
class ColourIndex {
public:
    ColourIndex() { entries_.fill(kEmpty); }
    // The entry of `colour`, or -1.
    int find(uint32_t colour) const;
    void insert(uint32_t colour, int entry);

private:
    static constexpr int kSlots = 1024;
    static constexpr int16_t kEmpty = -1;
    static int slotOf(uint32_t colour) { return static_cast<int>((colour * 0x9E3779B1u) >> 22); }
    std::array<uint32_t, kSlots> colours_{};
    std::array<int16_t, kSlots> entries_{};
};

struct PngPalette {
    int count = 0;        // entries, 1 to 256
    int transparent = 0;  // the first entries, whose alpha is below 255
    int bitDepth = 8;     // 1, 2, 4 or 8: the fewest bits that number every entry
    std::array<uint8_t, size_t{256} * 3> rgb{};
    std::array<uint8_t, 256> alpha{};
    ColourIndex index;
};

// The palette of `picture`'s colours, in the order they first appear with
// the transparent ones first; false when it has more than 256.
bool FindPngPalette(const PictureView &picture, PngPalette &palette);

// Whether rows of palette entries, with the PLTE and tRNS chunks, take fewer
// bytes before deflate than rows of `channels` 8-bit samples a pixel.
bool PaletteIsSmaller(const PngPalette &palette, int channels, int32_t width, int32_t height);

// One row of `width` BGRA pixels as palette entries packed at the palette's
// bit depth, leftmost pixel in the high bits, as PNG stores them; every
// colour is in the palette.
void PackPaletteRow(const uint8_t *from, int32_t width, const PngPalette &palette, uint8_t *to);

// Bytes of one packed row.
size_t PaletteRowBytes(const PngPalette &palette, int32_t width);

}  // namespace pvhost
