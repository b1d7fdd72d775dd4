/*
 * Assembles a GIF in memory as a growing byte vector. The constructor writes the header, the
 * screen descriptor and an optional global table; each chained call then appends one record at the
 * end, in call order, and nothing checks that the order makes sense. Pixel data goes through three
 * steps: rows are put in stored order, LzwCompress turns them into a bit stream through BitWriter,
 * and SubBlocks frames the result. Call trailer() last for a complete file; without it the bytes
 * simply stop after the last record.
 */
#include "support/gif_builder.h"

#include <algorithm>
#include <unordered_map>

#include "support/little_endian.h"

namespace pvtest {
namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kCodeLimit = 1 << kMaxCodeBits;  // 4096 codes

class BitWriter {
public:
    // `code` must fit in `bits`, or its high bits would spill into the next code. Fewer than 8
    // bits wait between calls, so a 12-bit code needs at most 19 of the 32. Example: 4, 1 and 5 at
    // 3 bits each make 0x14C; 0x4C goes out and one bit, 1, stays.
    void put(int code, int bits) {
        accumulator_ |= static_cast<uint32_t>(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            count_ -= 8;
        }
    }
    std::vector<uint8_t> finish() {
        // The last partial byte is padded with zero bits at the top.
        if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(accumulator_ & 0xFF));
        accumulator_ = 0;
        count_ = 0;
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
    uint32_t accumulator_ = 0;
    int count_ = 0;
};

// Rows of an interlaced image in the order they are stored.
std::vector<uint16_t> StoredRowOrder(uint16_t height, bool interlaced) {
    std::vector<uint16_t> rows;
    if (!interlaced) {
        for (uint16_t r = 0; r < height; ++r) rows.push_back(r);
        return rows;
    }
    // Four passes; a height of 10 gives rows 0 8, 4, 2 6, 1 3 5 7 9.
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int r = starts[pass]; r < height; r += steps[pass]) rows.push_back(static_cast<uint16_t>(r));
    }
    return rows;
}

}  // namespace

// Channels wrap at 256, so colours differ for i from 0 to 255 and then repeat. Colour 10 is (10,
// 245, 114).
Rgb DistinctColour(int i) {
    return Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 37)};
}

std::vector<Rgb> DistinctColours(size_t count) {
    std::vector<Rgb> colours;
    for (size_t i = 0; i < count; ++i) colours.push_back(DistinctColour(static_cast<int>(i)));
    return colours;
}

GifImage SolidImage(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t index) {
    GifImage image;
    image.left = left;
    image.top = top;
    image.width = width;
    image.height = height;
    // The cast comes before the product because two uint16_t values multiply as int, which 65535 x
    // 65535 overflows.
    image.indices.assign(static_cast<size_t>(width) * height, index);
    return image;
}

GifBuilder ThreeFrames(uint16_t width, uint16_t height, uint16_t d0, uint16_t d1, uint16_t d2) {
    GifBuilder gif(width, height, DistinctColours(4));
    gif.graphicControl(d0).image(SolidImage(0, 0, width, height, 1));
    gif.graphicControl(d1).image(SolidImage(0, 0, width, height, 2));
    gif.graphicControl(d2).image(SolidImage(0, 0, width, height, 3));
    return gif;
}

std::vector<uint8_t> ThreeFrameGif() { return ThreeFrames(3, 2).trailer().bytes(); }

// Five colours give field 2, a table of 8. Counts of 0 and 1 give 0, and anything above 256 stays
// at 7.
uint8_t ColourTableField(size_t count) {
    uint8_t field = 0;
    while ((size_t{2} << field) < count && field < 7) ++field;
    return field;
}

// Indices must be below 1 << minCodeSize: each one is emitted as its own code, and larger values
// would collide with the clear and end codes.
std::vector<uint8_t> LzwCompress(const std::vector<uint8_t> &indices, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::unordered_map<uint32_t, int> table;  // (prefix code << 8 | index) -> code
    int next = 0;
    int bits = 0;
    auto reset = [&] {
        table.clear();
        next = clear + 2;
        bits = minCodeSize + 1;
    };
    // After a code is written the decoder adds one entry; it reads wider codes
    // as soon as its next free code no longer fits, and so does the encoder.
    auto grow = [&] {
        if (next == (1 << bits) && bits < kMaxCodeBits) ++bits;
    };

    BitWriter out;
    reset();
    out.put(clear, bits);
    if (!indices.empty()) {
        int prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const uint32_t key = static_cast<uint32_t>(prefix) << 8 | indices[i];
            const auto found = table.find(key);
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            out.put(prefix, bits);
            if (next < kCodeLimit) {
                table.emplace(key, next);
                // Called before `next` moves on because the decoder's table lags one entry behind.
                // With minCodeSize 2, entries 6, 7 and 8 follow the first three data codes, and
                // the fourth is written with 4 bits.
                grow();
                ++next;
            } else {
                // The table is full at 4096 codes. The clear code still uses the old width; the
                // reset after it brings back the short codes.
                out.put(clear, bits);
                reset();
            }
            prefix = indices[i];
        }
        out.put(prefix, bits);
        // The decoder adds an entry for the last data code too, so the end code may need the wider
        // size.
        if (next < kCodeLimit) grow();
    }
    out.put(end, bits);
    return out.finish();
}

// 300 bytes become 255 + data, 45 + data, 0. Empty input gives the terminator alone.
std::vector<uint8_t> SubBlocks(const std::vector<uint8_t> &data) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t length = std::min<size_t>(255, data.size() - at);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    out.push_back(0);
    return out;
}

GifBuilder::GifBuilder(uint16_t width, uint16_t height, const std::vector<Rgb> &globalColours) {
    const char header[] = "GIF89a";
    bytes_.assign(header, header + 6);
    PutLe16(bytes_, width);
    PutLe16(bytes_, height);
    const uint8_t packed =
        globalColours.empty() ? 0 : static_cast<uint8_t>(0x80 | ColourTableField(globalColours.size()));
    bytes_.push_back(packed);
    bytes_.push_back(0);  // background colour index
    bytes_.push_back(0);  // pixel aspect ratio
    colourTable(globalColours);
}

void GifBuilder::colourTable(const std::vector<Rgb> &colours) {
    if (colours.empty()) return;
    // Writes as many entries as the size field promises, or a reader would lose its place: 5
    // colours are padded with black to 8, and those past 256 are dropped.
    const size_t entries = size_t{2} << ColourTableField(colours.size());
    for (size_t i = 0; i < entries; ++i) {
        const Rgb colour = i < colours.size() ? colours[i] : Rgb{};
        bytes_.push_back(colour.r);
        bytes_.push_back(colour.g);
        bytes_.push_back(colour.b);
    }
}

GifBuilder &GifBuilder::graphicControl(uint16_t delay, uint8_t disposal, int transparentIndex) {
    const uint8_t flag = transparentIndex >= 0 ? 1 : 0;
    // Disposal sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2 with
    // transparency gives 9.
    raw({0x21, 0xF9, 4, static_cast<uint8_t>((disposal & 7) << 2 | flag)});
    PutLe16(bytes_, delay);
    raw({static_cast<uint8_t>(transparentIndex >= 0 ? transparentIndex : 0), 0});
    return *this;
}

GifBuilder &GifBuilder::image(const GifImage &image) {
    bytes_.push_back(0x2C);
    PutLe16(bytes_, image.left);
    PutLe16(bytes_, image.top);
    PutLe16(bytes_, image.width);
    PutLe16(bytes_, image.height);
    uint8_t packed = image.interlaced ? 0x40 : 0;
    if (!image.localColours.empty()) packed |= static_cast<uint8_t>(0x80 | ColourTableField(image.localColours.size()));
    bytes_.push_back(packed);
    colourTable(image.localColours);

    int codeSize = image.minCodeSize;
    if (codeSize == 0) {
        codeSize = 2;
        const uint8_t highest =
            image.indices.empty() ? 0 : *std::max_element(image.indices.begin(), image.indices.end());
        while ((1 << codeSize) <= highest) ++codeSize;
    }
    std::vector<uint8_t> stored;
    stored.reserve(image.indices.size());
    for (uint16_t row : StoredRowOrder(image.height, image.interlaced)) {
        const size_t at = static_cast<size_t>(row) * image.width;
        // With too few indices, storing stops at the first incomplete row in stored order, and the
        // stream still gets its end code.
        if (at + image.width > image.indices.size()) break;
        stored.insert(stored.end(), image.indices.begin() + static_cast<std::ptrdiff_t>(at),
                      image.indices.begin() + static_cast<std::ptrdiff_t>(at + image.width));
    }
    bytes_.push_back(static_cast<uint8_t>(codeSize));
    std::vector<uint8_t> data = LzwCompress(stored, codeSize);
    // Cut before framing, so the sub-block lengths and terminator match the shortened data.
    if (data.size() > image.dataBytes) data.resize(image.dataBytes);
    raw(SubBlocks(data));
    return *this;
}

GifBuilder &GifBuilder::comment(const std::string &text) {
    raw({0x21, 0xFE});
    raw(SubBlocks(std::vector<uint8_t>(text.begin(), text.end())));
    return *this;
}

GifBuilder &GifBuilder::loopCount(uint16_t count) {
    const char name[] = "NETSCAPE2.0";
    raw({0x21, 0xFF, 11});
    bytes_.insert(bytes_.end(), name, name + 11);
    raw({3, 1});
    PutLe16(bytes_, count);
    bytes_.push_back(0);
    return *this;
}

GifBuilder &GifBuilder::raw(const std::vector<uint8_t> &bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

GifBuilder &GifBuilder::trailer() {
    bytes_.push_back(0x3B);
    return *this;
}

}  // namespace pvtest
