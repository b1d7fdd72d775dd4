// Builds GIF files record by record, with a small LZW encoder of our own, so
// that tests and fuzz seeds can state exactly the bytes a case needs: odd
// rectangles, out-of-range indices, cut-off files, extensions anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pvtest {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

struct GifImage {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    // width x height colour indices, row by row from the top in display
    // order; the builder stores interlaced images in pass order itself.
    std::vector<uint8_t> indices;
    // A local colour table when not empty; padded to a power of two (2..256).
    std::vector<Rgb> localColours;
    bool interlaced = false;
    // LZW minimum code size; 0 picks the smallest that holds every index
    // (at least 2).
    int minCodeSize = 0;
    // Compressed bytes kept: fewer than the whole cut the data short before
    // its end code, with the terminator right after them, so that a decoder
    // runs out inside the image and the records after it follow cleanly.
    size_t dataBytes = SIZE_MAX;
};

// Colour i of a table whose entries all differ: red i, green 255 - i,
// blue 37 i (mod 256).
Rgb DistinctColour(int i);
std::vector<Rgb> DistinctColours(size_t count);

// An image of one colour index.
GifImage SolidImage(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t index);

class GifBuilder {
public:
    // Header "GIF89a" and the logical screen descriptor, followed by the
    // global colour table when `globalColours` is not empty.
    GifBuilder(uint16_t width, uint16_t height, const std::vector<Rgb> &globalColours = {});

    // Graphic Control Extension; `transparentIndex` < 0 leaves the flag clear.
    GifBuilder &graphicControl(uint16_t delay, uint8_t disposal = 0, int transparentIndex = -1);
    GifBuilder &image(const GifImage &image);
    GifBuilder &comment(const std::string &text);
    // The application extension that stores a loop count.
    GifBuilder &loopCount(uint16_t count);
    GifBuilder &raw(const std::vector<uint8_t> &bytes);
    GifBuilder &trailer();

    const std::vector<uint8_t> &bytes() const { return bytes_; }
    // The number of bytes written so far: the offset of the next record.
    size_t size() const { return bytes_.size(); }

private:
    void colourTable(const std::vector<Rgb> &colours);
    std::vector<uint8_t> bytes_;
};

// A `width` x `height` screen with a four-colour global table and three
// full-screen frames of indices 1, 2 and 3, shown for d0, d1 and d2
// hundredths of a second. No trailer yet: records can still be added.
GifBuilder ThreeFrames(uint16_t width, uint16_t height, uint16_t d0 = 10, uint16_t d1 = 20, uint16_t d2 = 30);

// ThreeFrames(3, 2) with its trailer: key frame times 0, 10 and 30, length 60.
std::vector<uint8_t> ThreeFrameGif();

// The colour table size field for `count` entries: entries = 2 << field.
uint8_t ColourTableField(size_t count);

// GIF's variable-length LZW, codes packed from the lowest bit, without the
// sub-block framing.
std::vector<uint8_t> LzwCompress(const std::vector<uint8_t> &indices, int minCodeSize);

// `data` cut into sub-blocks of at most 255 bytes, with the empty terminator.
std::vector<uint8_t> SubBlocks(const std::vector<uint8_t> &data);

}  // namespace pvtest
