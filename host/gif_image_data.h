// A GIF image's compressed data read as giflib decodes it, without keeping a
// pixel: whether every pixel of the image arrives, and the largest colour
// index among them. The header facts learn from it whether the library draws
// the whole image, since an index outside the colour table, or data that
// stops early, leaves pixels undrawn.
#pragma once

#include <cstdint>
#include <vector>

#include "facts_reading.h"

namespace pvhost::header_facts {

struct GifImageData {
    bool whole = false;     // all the image's pixels arrived, from well-formed codes
    int maxIndex = -1;      // the largest index among them
    bool fileEnds = false;  // the file ends inside the data
    bool overBudget = false;
};

// One reader for all the images of a file: its code table is made once, and
// a clear code costs nothing, so that no file buys more than a pass over it.
class GifDataReader {
public:
    GifDataReader();

    // Reads the image data at the cursor (the LZW minimum code size, then
    // sub-blocks up to their terminator) for an image of `pixels` pixels,
    // and leaves the cursor behind it. Every sub-block costs one unit of
    // `budget`.
    GifImageData read(Cursor &in, uint64_t pixels, int &budget);

private:
    // Each code's string, as its length, its first and its largest index,
    // with the code it extends by one index.
    std::vector<int> prefix_;
    std::vector<uint32_t> length_;
    std::vector<uint8_t> first_;
    std::vector<uint8_t> largest_;
    // The codes below this still hold their one-index strings; an image with
    // a smaller code size makes table entries of the codes above its own.
    int literalsFrom_ = 256;
};

}  // namespace pvhost::header_facts
