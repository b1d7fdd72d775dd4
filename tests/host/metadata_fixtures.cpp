/*
 * Builds ICC, EXIF, JPEG and PNG test bytes in memory and splices them into small encoded
 * pictures. The ICC profile is written at fixed big-endian offsets into a zeroed buffer, while the
 * EXIF block is appended in file order, so its offsets are worked out before its entries are
 * written. Profiles then travel either through JpegSegment and WithSegments, or through Deflated
 * and a PNG chunk into WithChunks. No state is shared: results are new vectors, and the splicing
 * functions leave the file they are given unchanged.
 */
#include "metadata_fixtures.h"

#include <zlib.h>

#include <cstring>

#include "jpeg_output.h"
#include "png_output.h"
#include "support/png_builder.h"

namespace pvtest {
namespace {

void PutBe32(Bytes &out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v >> 24);
    out[at + 1] = static_cast<uint8_t>(v >> 16);
    out[at + 2] = static_cast<uint8_t>(v >> 8);
    out[at + 3] = static_cast<uint8_t>(v);
}

void Le16(Bytes &out, uint32_t v) { out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
void Le32(Bytes &out, uint32_t v) {
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}
void Entry(Bytes &out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Le16(out, tag);
    Le16(out, type);
    Le32(out, count);
    Le32(out, value);
}

Bytes Pixels() {
    // Four colours, so that no writer picks grey.
    return {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 10, 20, 30, 255};
}

}  // namespace

// The tag data starts at 144: 128 header bytes, 4 for the tag count and 12 for the one table
// entry. The description follows at 156, so `size` must be at least 157 plus its length; the zero
// fill supplies its closing NUL.
Bytes MakeIccProfile(const char (&space)[5], const std::string &description, size_t size) {
    Bytes profile(size, 0);
    PutBe32(profile, 0, static_cast<uint32_t>(size));
    profile[8] = 2;  // version 2.1
    profile[9] = 0x10;
    std::memcpy(profile.data() + 12, "mntr", 4);
    std::memcpy(profile.data() + 16, space, 4);
    std::memcpy(profile.data() + 20, "XYZ ", 4);
    std::memcpy(profile.data() + 36, "acsp", 4);
    PutBe32(profile, 128, 1);  // one tag
    const size_t tag = 144;
    std::memcpy(profile.data() + 132, "desc", 4);
    PutBe32(profile, 136, tag);
    PutBe32(profile, 140, static_cast<uint32_t>(12 + description.size() + 1));
    std::memcpy(profile.data() + tag, "desc", 4);
    PutBe32(profile, tag + 8, static_cast<uint32_t>(description.size() + 1));
    std::memcpy(profile.data() + tag + 12, description.data(), description.size());
    return profile;
}

Bytes MakeExif(int orientation, uint16_t width, uint16_t height, bool gps) {
    Bytes out = {'I', 'I', 42, 0};
    Le32(out, 8);
    // Offsets depend on how many entries the first directory has. With an orientation and no GPS
    // there are 3, so the Exif directory is at 8 + 2 + 36 + 4 = 50 and the Make text at 50 + 2 +
    // 24 + 4 = 80. Adding an entry means changing these sums too.
    const uint16_t first = static_cast<uint16_t>(2 + (orientation != 0) + gps);
    const uint32_t exifAt = 8 + 2 + 12u * first + 4;
    const uint32_t makeAt = exifAt + 2 + 2 * 12 + 4;
    Le16(out, first);
    Entry(out, 0x010F, 2, 6, makeAt);  // Make, "Maker\0"
    if (orientation != 0) {
        // A SHORT fills the first two of the four value bytes; the other two are padding. The
        // entries also have to stay in ascending tag order, as TIFF asks.
        Le16(out, 0x0112);
        Le16(out, 3);
        Le32(out, 1);
        Le16(out, static_cast<uint32_t>(orientation));
        Le16(out, 0);
    }
    Entry(out, 0x8769, 4, 1, exifAt);
    if (gps) Entry(out, 0x8825, 4, 1, makeAt + 6);  // an empty GPS directory
    Le32(out, 0);
    Le16(out, 2);
    Entry(out, 0xA002, 3, 1, width);
    Entry(out, 0xA003, 3, 1, height);
    Le32(out, 0);
    out.insert(out.end(), {'M', 'a', 'k', 'e', 'r', 0});
    if (gps) out.insert(out.end(), {0, 0, 0, 0, 0, 0});
    return out;
}

Bytes SmallJpeg() {
    const Bytes pixels = Pixels();
    return pvhost::EncodeJpeg(pvhost::PictureView{pixels.data(), 2, 2, 8}, 90);
}

Bytes SmallPng() {
    const Bytes pixels = Pixels();
    return pvhost::EncodePng(pvhost::PictureView{pixels.data(), 2, 2, 8}, 6);
}

Bytes JpegSegment(uint8_t marker, const Bytes &body) {
    // The length counts its own two bytes but not the marker, so a body may have at most 65533
    // bytes.
    Bytes out = {0xFF, marker, static_cast<uint8_t>((body.size() + 2) >> 8), static_cast<uint8_t>(body.size() + 2)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes WithSegments(const Bytes &jpeg, const std::vector<Bytes> &segments) {
    // Behind SOI and the JFIF APP0 the writer puts first.
    const size_t at = 2 + 2 + (static_cast<size_t>(jpeg[4]) << 8 | jpeg[5]);
    // The APP0 length is read from bytes 4 and 5; a length of 16 puts the cut at 20. The input
    // must therefore have APP0 directly behind SOI.
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    for (const Bytes &segment : segments) out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return out;
}

std::vector<Bytes> IccSegments(const Bytes &profile, size_t chunk) {
    std::vector<Bytes> segments;
    // Rounds up: 600 bytes in chunks of 256 give 3 segments, the last with 88 bytes. `chunk` must
    // not be 0, and the count has to fit the single byte that carries it. An empty profile gives
    // no segments.
    const size_t count = (profile.size() + chunk - 1) / chunk;
    for (size_t i = 0; i < count; ++i) {
        Bytes body = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        body.push_back(static_cast<uint8_t>(i + 1));
        body.push_back(static_cast<uint8_t>(count));
        const size_t end = std::min(profile.size(), (i + 1) * chunk);
        body.insert(body.end(), profile.begin() + static_cast<std::ptrdiff_t>(i * chunk),
                    profile.begin() + static_cast<std::ptrdiff_t>(end));
        segments.push_back(JpegSegment(0xE2, body));
    }
    return segments;
}

Bytes WithChunks(const Bytes &png, const std::vector<Bytes> &before, const std::vector<Bytes> &after) {
    // 33 bytes are the 8-byte signature and the 25-byte IHDR chunk; the 12 bytes at the end are
    // the empty IEND chunk.
    Bytes out(png.begin(), png.begin() + 33);
    for (const Bytes &chunk : before) out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end() - 12);
    for (const Bytes &chunk : after) out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.end() - 12, png.end());
    return out;
}

Bytes Deflated(const Bytes &bytes) {
    // compress2 takes the buffer's capacity in `size` and replaces it with the length written,
    // which the resize below depends on.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes out(size);
    compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9);
    out.resize(size);
    return out;
}

Bytes ProfileChunk(const Bytes &profile) {
    Bytes body = {'i', 'c', 'c', 0, 0};
    const Bytes packed = Deflated(profile);
    body.insert(body.end(), packed.begin(), packed.end());
    return PngChunk("iCCP", body);
}

Bytes ExifChunk(const Bytes &tiff) { return PngChunk("eXIf", tiff); }

Bytes XmpChunk(const std::string &xmp, bool compressed) {
    const std::string keyword = "XML:com.adobe.xmp";
    Bytes body(keyword.begin(), keyword.end());
    // After the keyword's NUL come the compression flag, the method, and two NULs that end an
    // empty language tag and an empty translated keyword.
    body.insert(body.end(), {0, static_cast<uint8_t>(compressed), 0, 0, 0});
    const Bytes text(xmp.begin(), xmp.end());
    const Bytes stored = compressed ? Deflated(text) : text;
    body.insert(body.end(), stored.begin(), stored.end());
    return PngChunk("iTXt", body);
}

}  // namespace pvtest
