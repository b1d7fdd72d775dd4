#include "header_facts.h"

#include <cstring>
#include <vector>

#include "display_text.h"
#include "exif_orientation.h"
#include "pvimage.h"

namespace pvhost {
namespace {

// The library nests containers at most this deep.
constexpr int kMaxContainerDepth = 4;
// JPEG segments walked before the first scan; real files have a dozen.
constexpr int kMaxJpegSegments = 1000;
// GIF blocks and sub-blocks walked: enough for a GIF of a few hundred
// megabytes, read through a small buffer, so that no file costs more than
// one pass over its bytes.
constexpr int kMaxGifBlocks = 1 << 21;
// PNG chunks walked before the image data; real files have a handful.
constexpr int kMaxPngChunks = 1000;
// The largest side the library decodes; a BMP height above it is refused.
constexpr int64_t kMaxSide = PV_MAX_DIMENSION;
// The library draws GIF frames on logical screens up to this side.
constexpr uint32_t kMaxGifScreen = 4096;

uint32_t Le16(const uint8_t *p) { return p[0] | p[1] << 8; }
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t Be16(const uint8_t *p) { return p[0] << 8 | p[1]; }
uint32_t Be32(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Reads that never reach past the end of the bytes.
class Window {
public:
    Window(const ReadAt &read, uint64_t size) : read_(read), size_(size) {}
    bool get(uint64_t offset, uint8_t *into, size_t count) const {
        return offset <= size_ && count <= size_ - offset && read_(offset, into, count) == count;
    }
    // One byte, or -1 past the end.
    int byteAt(uint64_t offset) const {
        uint8_t value;
        return get(offset, &value, 1) ? value : -1;
    }
    uint64_t size() const { return size_; }

private:
    const ReadAt &read_;
    uint64_t size_;
};

// Bytes read in order through a small buffer, for walks that step over a
// file's blocks one length byte at a time.
class Cursor {
public:
    Cursor(const Window &in, uint64_t at) : in_(in), at_(at) {}
    uint64_t at() const { return at_; }
    void skip(uint64_t count) { at_ += count; }
    // The next byte, or -1 past the end.
    int next() {
        if (at_ < start_ || at_ >= start_ + filled_) fill();
        if (at_ >= start_ + filled_) return -1;
        return buffer_[at_++ - start_];
    }
    // The next `count` bytes; false when the file ends first.
    bool get(uint8_t *into, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const int value = next();
            if (value < 0) return false;
            into[i] = static_cast<uint8_t>(value);
        }
        return true;
    }

private:
    void fill() {
        start_ = at_;
        filled_ = 0;
        if (at_ >= in_.size()) return;
        const uint64_t left = in_.size() - at_;
        filled_ = left < sizeof buffer_ ? static_cast<size_t>(left) : sizeof buffer_;
        if (!in_.get(at_, buffer_, filled_)) filled_ = 0;
    }

    const Window &in_;
    uint64_t at_;
    uint64_t start_ = 0;
    size_t filled_ = 0;
    uint8_t buffer_[4096] = {};
};

// --- PNG ------------------------------------------------------------------

uint32_t Crc32(const uint8_t *bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

const char *PngColourTypeName(int type) {
    switch (type) {
        case 0:
            return "greyscale";
        case 2:
            return "truecolour";
        case 3:
            return "indexed-colour";
        case 4:
            return "greyscale with alpha";
        case 6:
            return "truecolour with alpha";
        default:
            return "not a PNG colour type";
    }
}

bool PngDepthAllowed(int type, int depth) {
    const bool wide = depth == 8 || depth == 16;
    const bool packed = depth == 1 || depth == 2 || depth == 4 || depth == 8;
    if (type == 0) return packed || depth == 16;
    if (type == 3) return packed;
    return (type == 2 || type == 4 || type == 6) && wide;
}

// Whether a tRNS chunk before the image data gives some pixel alpha below
// 255, as the decoder reads it: libpng expands it to alpha for grey, RGB
// and palette images, and skips one of the wrong length, out of place, or
// with a bad checksum.
bool HasPngTransparencyChunk(const Window &in, int type) {
    uint64_t at = 33;  // behind the signature and IHDR
    uint32_t paletteEntries = 0;
    for (int chunk = 0; chunk < kMaxPngChunks; ++chunk) {
        uint8_t head[8];
        if (!in.get(at, head, sizeof head)) return false;
        const uint32_t length = Be32(head);
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0) return false;
        if (std::memcmp(head + 4, "PLTE", 4) == 0) paletteEntries = length / 3;
        if (std::memcmp(head + 4, "tRNS", 4) == 0) {
            const bool sized = (type == 0 && length == 2) || (type == 2 && length == 6) ||
                               (type == 3 && length >= 1 && length <= paletteEntries && length <= 256);
            uint8_t body[4 + 256 + 4];  // type, entries, checksum
            if (!sized || !in.get(at + 4, body, length + 8)) return false;
            if (Crc32(body, length + 4) != Be32(body + 4 + length)) return false;
            if (type != 3) return true;  // a colour key: pixels of that colour
            for (uint32_t i = 0; i < length; ++i) {
                if (body[4 + i] != 255) return true;
            }
            return false;
        }
        at += 12 + static_cast<uint64_t>(length);
    }
    return false;
}

void ReadPng(const Window &in, HeaderFacts &facts) {
    // Signature, then the IHDR chunk: length, type, 13 bytes, checksum.
    uint8_t h[33];
    if (!in.get(0, h, sizeof h)) {
        facts.note = "the file ends inside the IHDR chunk";
        return;
    }
    if (Be32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) {
        facts.note = "no IHDR chunk first";
        return;
    }
    const uint32_t width = Be32(h + 16), height = Be32(h + 20);
    const int depth = h[24], type = h[25];
    facts.fields["bitDepth"] = depth;
    facts.fields["colourType"] = type;
    facts.fields["colourTypeName"] = PngColourTypeName(type);
    facts.fields["interlace"] = h[28] == 1 ? "Adam7" : h[28] == 0 ? "none" : "unknown";
    if (Crc32(h + 12, 17) != Be32(h + 29))
        facts.note = "its IHDR checksum is wrong";
    else if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        facts.note = "a size of " + std::to_string(width) + " x " + std::to_string(height);
    else if (!PngDepthAllowed(type, depth))
        facts.note = "bit depth " + std::to_string(depth) + " with colour type " + std::to_string(type);
    else if (h[26] != 0 || h[27] != 0 || h[28] > 1)
        facts.note = "an unknown compression, filter or interlace method";
    facts.sound = facts.note.empty();
    facts.transparency = type == 4 || type == 6 || (facts.sound && HasPngTransparencyChunk(in, type));
}

// --- JPEG -----------------------------------------------------------------

// The coding that a frame header (SOF) marker names; null for markers in
// the SOF range that are not frame headers (DHT, JPG, DAC).
const char *JpegCoding(int marker) {
    switch (marker) {
        case 0xC0:
            return "baseline";
        case 0xC1:
            return "extended sequential";
        case 0xC2:
            return "progressive";
        case 0xC3:
            return "lossless";
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            return "hierarchical";
        case 0xC9:
            return "arithmetic sequential";
        case 0xCA:
            return "arithmetic progressive";
        case 0xCB:
            return "arithmetic lossless";
        default:
            return nullptr;
    }
}

// "4:2:0" and the like for three components whose two chroma components
// share their sampling; "" when no such name fits.
std::string SubsamplingName(const uint8_t *components, int count) {
    if (count != 3) return "";
    const int yh = components[1] >> 4, yv = components[1] & 15;
    const int ch = components[4] >> 4, cv = components[4] & 15;
    if (components[7] != components[4] || ch == 0 || cv == 0 || yh % ch != 0 || yv % cv != 0) return "";
    const int across = yh / ch, down = yv / cv;
    if (across == 1 && down == 1) return "4:4:4";
    if (across == 2 && down == 1) return "4:2:2";
    if (across == 2 && down == 2) return "4:2:0";
    if (across == 1 && down == 2) return "4:4:0";
    if (across == 4 && down == 1) return "4:1:1";
    if (across == 4 && down == 2) return "4:1:0";
    return "";
}

// Reads a frame header's body; false when it is damaged.
bool ReadJpegFrame(const Window &in, uint64_t at, uint32_t length, int marker, HeaderFacts &facts) {
    // Precision, height, width, count, then three bytes per component.
    uint8_t body[6 + 3 * 255];
    if (length < 8 || length - 2 > sizeof body || !in.get(at, body, length - 2)) return false;
    const int count = body[5];
    if (count == 0 || length - 2 != 6u + 3u * static_cast<uint32_t>(count)) return false;
    const std::string coding = JpegCoding(marker);
    facts.fields["coding"] = coding;
    facts.fields["precision"] = body[0];
    facts.fields["components"] = count;
    std::string factors;
    for (int c = 0; c < count; ++c) {
        const uint8_t sampling = body[6 + 3 * c + 1];
        factors += (c > 0 ? " " : "") + std::to_string(sampling >> 4) + "x" + std::to_string(sampling & 15);
    }
    facts.fields["samplingFactors"] = factors;
    const std::string name = SubsamplingName(body + 6, count);
    if (!name.empty()) facts.fields["subsampling"] = name;

    if (body[0] != 8)
        facts.note = std::to_string(body[0]) + "-bit samples";
    else if (coding == "lossless" || coding == "hierarchical" || coding == "arithmetic lossless")
        facts.note = coding + " coding";
    else if (count == 2 || count > 4)
        facts.note = std::to_string(count) + " components";
    else if (Be16(body + 1) == 0 || Be16(body + 3) == 0)
        facts.note = "a size of " + std::to_string(Be16(body + 3)) + " x " + std::to_string(Be16(body + 1));
    return true;
}

// The EXIF orientation in an APP1 segment's body, if it holds one. Other
// APP1 blocks (XMP) cost a 6-byte read; an EXIF body, at most 65533 bytes,
// is read once.
void AddOrientation(const Window &in, uint64_t at, uint32_t length, HeaderFacts &facts) {
    uint8_t probe[6];
    if (length < sizeof probe || !in.get(at, probe, sizeof probe) || std::memcmp(probe, "Exif\0\0", 6) != 0) return;
    std::vector<uint8_t> body(length);
    if (!in.get(at, body.data(), body.size())) return;
    const int orientation = ExifOrientation(body.data(), body.size());
    if (orientation != 0) facts.fields["orientation"] = orientation;
}

void ReadJpeg(const Window &in, HeaderFacts &facts) {
    bool frame = false;
    uint64_t at = 2;  // behind the start-of-image marker
    for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
        uint8_t mark[4];
        if (!in.get(at, mark, 2)) {
            facts.note = "the file ends before the first scan";
            return;
        }
        if (mark[0] != 0xFF) {
            facts.note = "no marker at byte " + std::to_string(at);
            return;
        }
        const int marker = mark[1];
        // Fill bytes, and the markers that stand alone.
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xD9) {
            facts.note = "the image ends before its first scan";
            return;
        }
        if (!in.get(at + 2, mark + 2, 2) || Be16(mark + 2) < 2) {
            facts.note = "a damaged segment at byte " + std::to_string(at);
            return;
        }
        const uint32_t length = Be16(mark + 2);
        if (JpegCoding(marker) != nullptr) {
            if (frame) {
                facts.note = "a second frame header";
                return;
            }
            if (!ReadJpegFrame(in, at + 4, length, marker, facts)) {
                facts.note = "a damaged frame header";
                return;
            }
            frame = true;
        } else if (marker == 0xE1 && !facts.fields.contains("orientation")) {
            AddOrientation(in, at + 4, length - 2, facts);
        } else if (marker == 0xDA) {
            if (!frame) facts.note = "a scan before the frame header";
            facts.sound = facts.note.empty();
            return;
        }
        at += 2 + length;
    }
    facts.note = "more than " + std::to_string(kMaxJpegSegments) + " segments before the first scan";
}

// --- BMP ------------------------------------------------------------------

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
    if (headerSize == 12) {
        // Sizes and bit count in 16-bit fields, which the library does not read.
        if (in.get(18, h + 18, 8)) facts.fields["bitCount"] = Le16(h + 24);
        facts.note = "an OS/2 1.x header";
        return;
    }
    if (!in.get(18, h + 18, 36)) {
        facts.note = "the file ends inside the info header";
        return;
    }
    const int32_t width = static_cast<int32_t>(Le32(h + 18));
    const int32_t height = static_cast<int32_t>(Le32(h + 22));
    const uint32_t bits = Le16(h + 28), compression = Le32(h + 30);
    facts.fields["bitCount"] = bits;
    facts.fields["compression"] = BmpCompressionName(compression);
    facts.fields["rowOrder"] = height < 0 ? "top-down" : "bottom-up";
    if (bits <= 8) facts.fields["coloursUsed"] = Le32(h + 46);

    const bool bitsKnown = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (headerSize < 40)
        facts.note = "a " + std::to_string(headerSize) + "-byte info header";
    else if (width < 1)
        facts.note = "a width of " + std::to_string(width);
    else if (height > kMaxSide || height < -kMaxSide)
        facts.note = "a height of " + std::to_string(height < 0 ? -int64_t{height} : height) + ", above 16383";
    else if (compression > 3)
        facts.note = "compression " + BmpCompressionName(compression);
    else if (!bitsKnown)
        facts.note = "bit count " + std::to_string(bits);
    facts.sound = facts.note.empty();
    // Deeper pixels are read as plain rows whatever the compression says.
    const bool decoded = headerSize >= 40 && width >= 1 && width <= kMaxSide && height != 0 && bitsKnown &&
                         (bits > 8 || compression < 3) && height <= kMaxSide && height >= -kMaxSide;
    if (decoded) ReadBmpCoverage(facts, Le32(h + 10), width, height, bits, compression, in.size());
}

// --- GIF ------------------------------------------------------------------

// Skips the sub-blocks that start at the cursor; false when they run past
// the end of the file or past the walk's budget.
bool SkipGifSubBlocks(Cursor &in, int &budget) {
    for (; budget > 0; --budget) {
        const int length = in.next();
        if (length < 0) return false;
        if (length == 0) return true;
        in.skip(static_cast<uint64_t>(length));
    }
    return false;
}

// The loop count of a looping application extension, whose first sub-block
// (`block`, `length` bytes) names it; -1 for any other extension.
int LoopCount(Cursor &in, const uint8_t *block, int length) {
    if (length != 11 || (std::memcmp(block, "NETSCAPE2.0", 11) != 0 && std::memcmp(block, "ANIMEXTS1.0", 11) != 0)) {
        return -1;
    }
    uint8_t loop[4];
    if (!in.get(loop, sizeof loop) || loop[0] != 3 || loop[1] != 1) return -1;
    return static_cast<int>(Le16(loop + 2));
}

// Walks the records behind the screen descriptor as the library's load scan
// reads them: extensions and images up to the trailer, the first record it
// cannot read, or the first image it refuses.
void WalkGif(const Window &in, uint64_t at, uint32_t screenWidth, uint32_t screenHeight, bool globalTable,
             HeaderFacts &facts) {
    Cursor cursor(in, at);
    int budget = kMaxGifBlocks;
    int32_t images = 0;
    // Transparency and disposal carry over to images without an extension of their own.
    bool transparentIndex = false;
    bool transparency = false;
    for (;;) {
        if (budget-- <= 0) {
            transparency = true;  // not walked to the end: it may be
            break;
        }
        const int introducer = cursor.next();
        if (introducer == 0x21) {
            const int label = cursor.next();
            const int length = cursor.next();
            uint8_t block[255];
            if (label < 0 || length < 0 || !cursor.get(block, static_cast<size_t>(length))) break;
            if (label == 0xF9 && length >= 4) {
                transparentIndex = (block[0] & 1) != 0;
                if (((block[0] >> 2) & 7) == 2) transparency = true;  // disposal to the background
            }
            if (label == 0xFF && images == 0 && !facts.fields.contains("loopCount")) {
                const int loops = LoopCount(cursor, block, length);
                if (loops >= 0) {
                    facts.fields["loopCount"] = loops;
                    facts.fields["loop"] = loops == 0   ? "forever"
                                           : loops == 1 ? "repeats once"
                                                        : "repeats " + std::to_string(loops) + " times";
                }
            }
            if (length > 0 && !SkipGifSubBlocks(cursor, budget)) break;
            continue;
        }
        if (introducer != 0x2C) break;  // the trailer, the end, or a record the library stops at
        // Left, top, width, height, then the packed byte of the local colour table.
        uint8_t d[9];
        const int32_t frame = images++;
        if (!cursor.get(d, sizeof d)) break;
        const uint32_t left = Le16(d), top = Le16(d + 2), width = Le16(d + 4), height = Le16(d + 6);
        if (screenWidth > kMaxGifScreen || screenHeight > kMaxGifScreen) break;
        if (left + width > screenWidth || top + height > screenHeight) {
            facts.outside = HeaderFacts::OutsideImage{frame, screenWidth, screenHeight, left, top, width, height};
            break;
        }
        const bool localTable = (d[8] & 0x80) != 0;
        // Frame 0 is drawn on a transparent canvas; an index outside every
        // colour table draws nothing.
        if (frame == 0 && (width < screenWidth || height < screenHeight)) transparency = true;
        if (transparentIndex || (!localTable && !globalTable)) transparency = true;
        if (localTable) cursor.skip(uint64_t{3} * (2u << (d[8] & 7)));
        if (cursor.next() < 0 || !SkipGifSubBlocks(cursor, budget)) {
            if (budget > 0) {
                // The file ends inside the image's data: its rows up to there are drawn.
                facts.truncation = HeaderFacts::Truncation{frame, -1, height};
                transparency = true;
            }
            break;
        }
    }
    if (images == 0) transparency = true;  // nothing is drawn at all
    facts.transparency = transparency;
}

void ReadGif(const Window &in, HeaderFacts &facts) {
    // Signature and version, then the logical screen descriptor.
    uint8_t h[13];
    if (!in.get(0, h, sizeof h)) {
        facts.note = "the file ends inside the screen descriptor";
        return;
    }
    facts.fields["version"] = Printable(h + 3, 3);
    const bool globalTable = (h[10] & 0x80) != 0;
    const uint32_t colours = 2u << (h[10] & 7);
    facts.fields["globalColours"] = globalTable ? colours : 0;
    facts.sound = true;
    WalkGif(in, 13 + (globalTable ? 3 * colours : 0), Le16(h + 6), Le16(h + 8), globalTable, facts);
    if (!facts.fields.contains("loopCount")) facts.fields["loop"] = "plays once (no loop extension)";
}

// --- QBX ------------------------------------------------------------------

HeaderFacts ReadFacts(const ReadAt &read, uint64_t size, int depth);

void ReadQbx(const ReadAt &read, const Window &in, int depth, HeaderFacts &facts) {
    // "QBX\0", reserved words, two user values, then at byte 16 the position
    // of the embedded image (0: right behind this 20-byte header).
    uint8_t h[20];
    if (!in.get(0, h, sizeof h)) {
        facts.note = "the file ends inside the container header";
        return;
    }
    const uint64_t offset = Le32(h + 16) == 0 ? sizeof h : Le32(h + 16);
    facts.fields["embeddedAt"] = offset;
    if (offset < sizeof h) {
        facts.note = "an embedded image at byte " + std::to_string(offset) + ", inside the container header";
        return;
    }
    if (offset > in.size()) {
        facts.note = "an embedded image outside the file";
        return;
    }
    if (depth >= kMaxContainerDepth) {
        facts.note = "containers nested more than " + std::to_string(kMaxContainerDepth) + " deep";
        return;
    }
    const ReadAt inner = [&read, offset](uint64_t at, uint8_t *into, size_t count) {
        return read(offset + at, into, count);
    };
    auto embedded = std::make_shared<HeaderFacts>(ReadFacts(inner, in.size() - offset, depth + 1));
    facts.sound = embedded->sound;
    facts.transparency = embedded->transparency;
    facts.embedded = std::move(embedded);
}

HeaderFacts ReadFacts(const ReadAt &read, uint64_t size, int depth) {
    HeaderFacts facts;
    facts.fileSize = size;
    const Window in(read, size);
    uint8_t probe[8];
    if (!in.get(0, probe, sizeof probe)) return facts;
    facts.format = SniffFormat(probe, sizeof probe);
    if (facts.format == "QBX")
        ReadQbx(read, in, depth, facts);
    else if (facts.format == "PNG")
        ReadPng(in, facts);
    else if (facts.format == "JPEG")
        ReadJpeg(in, facts);
    else if (facts.format == "BMP")
        ReadBmp(in, facts);
    else if (facts.format == "GIF")
        ReadGif(in, facts);
    return facts;
}

}  // namespace

std::string SniffFormat(const uint8_t *bytes, size_t count) {
    if (count < 8) return "unknown";
    if (std::memcmp(bytes, "QBX\0", 4) == 0) return "QBX";
    if (std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
    if (std::memcmp(bytes, "\xFF\xD8\xFF", 3) == 0) return "JPEG";
    if (std::memcmp(bytes, "BM", 2) == 0) return "BMP";
    if (std::memcmp(bytes, "GIF", 3) == 0) return "GIF";
    return "unknown";
}

HeaderFacts ReadHeaderFacts(const ReadAt &read, uint64_t size) { return ReadFacts(read, size, 0); }

}  // namespace pvhost
