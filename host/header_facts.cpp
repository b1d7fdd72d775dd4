/*
 * Recognises an image format from its first bytes and gathers header details without decoding
 * pixels. ReadHeaderFacts starts ReadFacts at depth 0, which sniffs eight bytes and hands over to
 * one reader per format; the QBX reader calls ReadFacts again on the embedded bytes. Reads go
 * through a Window that refuses ranges past the end. The readers put details into fields and leave
 * the reason for a refusal in note; sound is set when a header passes their checks, and a
 * container copies it from its embedded image.
 */
#include "header_facts.h"

#include <cstring>

#include "display_text.h"
#include "pvimage.h"

namespace pvhost {
namespace {

// The library nests containers at most this deep.
constexpr int kMaxContainerDepth = 4;
// JPEG segments walked before the first scan; real files have a dozen.
constexpr int kMaxJpegSegments = 1000;
// GIF blocks and sub-blocks walked before the first image.
constexpr int kMaxGifBlocks = 4096;
// The largest side the library decodes; a BMP height above it is refused.
constexpr int64_t kMaxSide = PV_MAX_DIMENSION;

uint32_t Le16(const uint8_t *p) { return p[0] | p[1] << 8; }
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t Be16(const uint8_t *p) { return p[0] << 8 | p[1]; }
uint32_t Be32(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Reads that never reach past the end of the bytes.
class Window {
public:
    // Keeps a reference to the reader, so the callable must outlive the window; ReadFacts has both
    // at hand for the length of one call.
    Window(const ReadAt &read, uint64_t size) : read_(read), size_(size) {}
    bool get(uint64_t offset, uint8_t *into, size_t count) const {
        // Comparing count with the bytes left, rather than adding it to offset, avoids wrap-around
        // for huge offsets, and the first test keeps the subtraction from going below zero. A
        // short read counts as failure too.
        return offset <= size_ && count <= size_ - offset && read_(offset, into, count) == count;
    }
    // One byte, or -1 past the end.
    int byteAt(uint64_t offset) const {
        uint8_t value;
        // The int result keeps a stored 0xFF (255) apart from the -1 that marks the end.
        return get(offset, &value, 1) ? value : -1;
    }
    uint64_t size() const { return size_; }

private:
    const ReadAt &read_;
    uint64_t size_;
};

// --- PNG ------------------------------------------------------------------

uint32_t Crc32(const uint8_t *bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is folded in without a branch.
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

// Type 3 stops at 8 bits because its samples are indexes into a palette of at most 256 entries;
// types 2, 4 and 6 take 8 or 16.
bool PngDepthAllowed(int type, int depth) {
    const bool wide = depth == 8 || depth == 16;
    const bool packed = depth == 1 || depth == 2 || depth == 4 || depth == 8;
    if (type == 0) return packed || depth == 16;
    if (type == 3) return packed;
    return (type == 2 || type == 4 || type == 6) && wide;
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
    // The fields are filled in before the checks, so a refused header still shows what it claimed.
    facts.fields["bitDepth"] = depth;
    facts.fields["colourType"] = type;
    facts.fields["colourTypeName"] = PngColourTypeName(type);
    facts.fields["interlace"] = h[28] == 1 ? "Adam7" : h[28] == 0 ? "none" : "unknown";
    // The checksum covers the chunk type and the 13 data bytes, 17 in all from offset 12, and its
    // stored value follows at 29. It is tested first, since a mismatch makes the other values
    // unreliable.
    if (Crc32(h + 12, 17) != Be32(h + 29))
        facts.note = "its IHDR checksum is wrong";
    else if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        facts.note = "a size of " + std::to_string(width) + " x " + std::to_string(height);
    else if (!PngDepthAllowed(type, depth))
        facts.note = "bit depth " + std::to_string(depth) + " with colour type " + std::to_string(type);
    else if (h[26] != 0 || h[27] != 0 || h[28] > 1)
        facts.note = "an unknown compression, filter or interlace method";
    facts.sound = facts.note.empty();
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
    // Each component takes three bytes, with its sampling factors in the second as two nibbles.
    // Luma 0x22 with both chroma 0x11 gives 2 across and 2 down, hence "4:2:0"; uneven ratios such
    // as 3 to 2 get no name.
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
    // The length counts its own two bytes, so 8 is the least that brings in the six fixed ones.
    // Three components need exactly 17, as 6 + 3 * 3 = 15 bytes follow the length field.
    if (length < 8 || length - 2 > sizeof body || !in.get(at, body, length - 2)) return false;
    const int count = body[5];
    if (count == 0 || length - 2 != 6u + 3u * static_cast<uint32_t>(count)) return false;
    // The caller has already seen a non-null coding for this marker; a null pointer must not reach
    // the string constructor.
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

    // An intact frame header that is merely unsupported still returns true; the note records the
    // reason and the walk goes on towards the scan.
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
            // A second 0xFF may itself begin the marker, so the position moves by one: in FF FF C0
            // the next pass sees FF C0. Markers that stand alone have no length field and take two
            // bytes.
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
        } else if (marker == 0xDA) {
            if (!frame) facts.note = "a scan before the frame header";
            // A note from the frame header survives until here, so 12-bit samples, for instance,
            // leave sound false although the walk reached the scan.
            facts.sound = facts.note.empty();
            return;
        }
        // Two bytes for the marker plus the length, which covers its own field: a segment at byte
        // 2 with length 16 leads to byte 20.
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
    // Handled before the larger read below: such a header ends at byte 26, and a file holding
    // little more would fail a read up to byte 54.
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
    // The first failing check supplies the note. The height is negated in 64 bits, because
    // -2147483648 has no positive counterpart in 32.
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
}

// --- GIF ------------------------------------------------------------------

// Skips the sub-blocks that start at `at`; false when they run past the end.
bool SkipGifSubBlocks(const Window &in, uint64_t &at, int &budget) {
    // The budget is shared with the caller's loop, so a long run of tiny sub-blocks uses up the
    // walk for all extensions together.
    for (; budget > 0; --budget) {
        const int length = in.byteAt(at);
        if (length < 0) return false;
        // A length byte of 0 ends the chain, and the position is then already behind it.
        at += 1 + static_cast<uint64_t>(length);
        if (length == 0) return true;
    }
    return false;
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
    // The low three bits give the table size: 7 means 2 << 7 = 256 colours of three bytes each,
    // which puts the first block at 13 + 768 = 781.
    const uint32_t colours = 2u << (h[10] & 7);
    facts.fields["globalColours"] = globalTable ? colours : 0;
    // Set before the search for a loop count, so an extension that is cut short does not change
    // the verdict on the header.
    facts.sound = true;

    // The loop count sits in an application extension before the first image.
    uint64_t at = 13 + (globalTable ? 3 * colours : 0);
    int budget = kMaxGifBlocks;
    while (budget-- > 0) {
        const int introducer = in.byteAt(at);
        if (introducer != 0x21) break;  // an image, the trailer, or the end
        const int label = in.byteAt(at + 1);
        at += 2;
        uint8_t app[16];
        // The 16 bytes are the size byte 11, the 11-character name, a sub-block of length 3 with
        // identifier 1, and the 16-bit loop count. An extension that differs in the fixed bytes is
        // just skipped.
        if (label == 0xFF && in.get(at, app, 16) && app[0] == 11 &&
            (std::memcmp(app + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(app + 1, "ANIMEXTS1.0", 11) == 0) &&
            app[12] == 3 && app[13] == 1) {
            const uint32_t loops = Le16(app + 14);
            facts.fields["loopCount"] = loops;
            facts.fields["loop"] = loops == 0   ? "forever"
                                   : loops == 1 ? "repeats once"
                                                : "repeats " + std::to_string(loops) + " times";
        }
        // The position still rests on the first sub-block's length byte, whether or not the
        // extension matched, so the skip covers the whole chain. Failure means the bytes or the
        // budget ran out.
        if (!SkipGifSubBlocks(in, at, budget)) break;
    }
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
    // The depth counts the containers around this one: four may nest, at depths 0 to 3, and a
    // container at depth 4 stops here. An ordinary image at depth 4 is still read.
    if (depth >= kMaxContainerDepth) {
        facts.note = "containers nested more than " + std::to_string(kMaxContainerDepth) + " deep";
        return;
    }
    // Shifts positions so that the embedded reader counts from its own start. The shifts add up:
    // containers with offsets 20 and 100 turn inner byte 0 into file byte 120. Capturing the outer
    // reader by reference works because ReadFacts finishes before this call returns and does not
    // store the reader in the facts.
    const ReadAt inner = [&read, offset](uint64_t at, uint8_t *into, size_t count) {
        return read(offset + at, into, count);
    };
    // The size passed on is what remains behind the offset, so the embedded image's bounds end
    // where the container's do.
    auto embedded = std::make_shared<HeaderFacts>(ReadFacts(inner, in.size() - offset, depth + 1));
    facts.sound = embedded->sound;
    facts.embedded = std::move(embedded);
}

HeaderFacts ReadFacts(const ReadAt &read, uint64_t size, int depth) {
    HeaderFacts facts;
    facts.fileSize = size;
    const Window in(read, size);
    uint8_t probe[8];
    // Below eight bytes nothing can be sniffed, so the facts go back with just the size filled in.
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
    // The longest signature, PNG's, needs eight bytes, so one length check covers each comparison
    // below.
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
