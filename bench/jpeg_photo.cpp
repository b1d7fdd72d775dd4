/*
 * Makes a JPEG of a chosen side from one 1024 x 1024 tile, without holding the full-size picture
 * here. The builder's callback fills one row at a time: it maps the row and its columns into the
 * tile through TileIndex, then converts each BGRA pixel to four, three or one components. It
 * borrows the local tile, so it must run before ProgressivePhoto returns.
 */
#include "jpeg_photo.h"

#include <algorithm>
#include <cstddef>

#include "pictures.h"

namespace pvbench {
namespace {

constexpr int kTile = 1024;

// The tile's column for picture column x: every other copy mirrored, so no
// seam falls between two copies.
int TileIndex(int x) {
    const int copy = x / kTile;
    const int within = x % kTile;
    // Columns 1023 and 1024 both give 1023, and 2047 and 2048 both give 0, so pixels either side
    // of a join are equal.
    return copy % 2 == 0 ? within : kTile - 1 - within;
}

}  // namespace

std::vector<uint8_t> ProgressivePhoto(pvtest::JpegColour colour, int sampling, int side, bool arithmetic) {
    const Picture tile = MakePhoto(kTile, kTile);
    pvtest::JpegLayout layout = pvtest::MakeJpegLayout(colour, side, side, sampling, sampling, true);
    layout.arithmetic = arithmetic;
    const int components = pvtest::JpegComponentsOf(colour);
    return pvtest::BuildJpegFromRows(layout, [&tile, side, components](int y, uint8_t *row) {
        const uint8_t *line = tile.bgra.data() + static_cast<size_t>(TileIndex(y)) * kTile * 4;
        for (int x = 0; x < side; ++x) {
            const uint8_t *bgra = line + static_cast<size_t>(TileIndex(x)) * 4;
            uint8_t *out = row + static_cast<size_t>(x) * components;
            if (components == 4) {
                // Ink for what the light lacks, the black under all three.
                const uint8_t k = static_cast<uint8_t>(255 - std::max({bgra[0], bgra[1], bgra[2]}));
                // As k is 255 less the largest channel, no ink goes below zero: red 200, green
                // 100, blue 50 give k 55 and inks 0, 100, 150.
                out[0] = static_cast<uint8_t>(255 - bgra[2] - k);
                out[1] = static_cast<uint8_t>(255 - bgra[1] - k);
                out[2] = static_cast<uint8_t>(255 - bgra[0] - k);
                out[3] = k;
            } else if (components == 3) {
                out[0] = bgra[2];
                out[1] = bgra[1];
                out[2] = bgra[0];
            } else {
                out[0] = bgra[1];
            }
        }
    });
}

}  // namespace pvbench
