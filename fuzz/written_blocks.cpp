/*
 * Walks a JPEG's segments or a PNG's chunks in file order, copying out the EXIF, XMP and JPEG
 * profile bytes and noting broken rules in a single fault text. A missing signature, a bad length
 * or a bad checksum ends the walk at once, with whatever was gathered so far. Other breaches only
 * set the fault and let the walk go on, so a later one replaces an earlier one. Totals counted on
 * the way are judged after the loop, which a JPEG leaves at its first scan and a PNG at IEND.
 */
#include "written_blocks.h"

#include <zlib.h>

#include <cstring>

namespace pvfuzz {
namespace {

uint32_t Be16(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Be32(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The size test comes first, so a short body is never compared past its end. Callers pass sizeof
// the signature array, which counts the closing NUL as part of the match.
bool StartsWith(const uint8_t *body, size_t size, const char *signature, size_t length) {
    return size >= length && std::memcmp(body, signature, length) == 0;
}

// The byte order mark and the number 42 in that order: little-endian files store 42 as 2A 00,
// big-endian ones as 00 2A. The length is given as 4 because the NUL inside would end a C string
// early.
bool IsTiffHeader(const uint8_t *bytes, size_t size) {
    return StartsWith(bytes, size, "II*\0", 4) || StartsWith(bytes, size, "MM\0*", 4);
}

constexpr char kExifSignature[] = "Exif\0";                       // and its second NUL
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";  // and its NUL
constexpr char kIccSignature[] = "ICC_PROFILE";                   // and its NUL
constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";               // and its NUL
constexpr uint32_t kMaxPngValue = 0x7FFFFFFF;                     // PNG's four-byte unsigned integers

}  // namespace

WrittenBlocks WalkWrittenJpeg(const std::vector<uint8_t> &file) {
    WrittenBlocks blocks;
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) {
        blocks.fault = "no start-of-image marker";
        return blocks;
    }
    int exifSegments = 0, xmpSegments = 0;
    size_t iccChunks = 0, iccCount = 0;
    size_t at = 2;
    for (;;) {
        // Four bytes must remain, two for the marker and two for the length. A file that never
        // reaches a scan ends here with a fault, as the loop has no other good way out than the
        // scan marker.
        if (at + 4 > file.size() || file[at] != 0xFF) {
            blocks.fault = "no marker at byte " + std::to_string(at);
            return blocks;
        }
        const uint8_t marker = file[at + 1];
        if (marker == 0xDA) break;  // the first scan: every block comes before it
        const uint32_t length = Be16(file.data() + at + 2);
        // The length counts its own two bytes but not the marker. A value below 2 would make size
        // wrap around below, and 0 or 1 could not cover the field itself.
        if (length < 2 || at + 2 + length > file.size()) {
            blocks.fault = "a segment at byte " + std::to_string(at) + " reaches past the end of the file";
            return blocks;
        }
        const uint8_t *body = file.data() + at + 4;
        const size_t size = length - 2;
        if (marker == 0xE1 && StartsWith(body, size, kExifSignature, sizeof kExifSignature)) {
            ++exifSegments;
            // The match has already proved at least 6 bytes, so size - 6 cannot wrap. A second
            // EXIF segment replaces the first here and is reported by its count after the loop.
            blocks.exif.assign(body + 6, body + size);
            if (!IsTiffHeader(body + 6, size - 6)) blocks.fault = "an EXIF segment without a TIFF header";
        } else if (marker == 0xE1 && StartsWith(body, size, kXmpSignature, sizeof kXmpSignature)) {
            ++xmpSegments;
            blocks.xmp.assign(body + sizeof kXmpSignature, body + size);
        } else if (marker == 0xE2 && StartsWith(body, size, kIccSignature, sizeof kIccSignature)) {
            // The sequence number from 1 and the count behind the signature.
            if (size < sizeof kIccSignature + 2) {
                blocks.fault = "an ICC chunk without its numbers";
                return blocks;
            }
            ++iccChunks;
            const size_t sequence = body[sizeof kIccSignature], count = body[sizeof kIccSignature + 1];
            // The first chunk's count is the one that later chunks and the final total are held
            // against.
            if (iccChunks == 1) iccCount = count;
            // Chunks must arrive in the order 1, 2, 3, since their data is joined in file order
            // without sorting.
            if (sequence != iccChunks) blocks.fault = "ICC chunk " + std::to_string(sequence) + " out of order";
            if (count != iccCount) blocks.fault = "ICC chunks that disagree on their count";
            blocks.icc.insert(blocks.icc.end(), body + sizeof kIccSignature + 2, body + size);
        }
        // A segment at byte 2 with length 16 has its body at bytes 6 to 19, and the next marker is
        // due at byte 20.
        at += 2 + length;
    }
    if (exifSegments > 1) blocks.fault = "more than one EXIF segment";
    if (xmpSegments > 1) blocks.fault = "more than one XMP segment";
    if (iccChunks > 255) blocks.fault = "more than 255 ICC chunks";
    // Three chunks that each announce 4 are caught here. Without a profile both numbers are 0 and
    // the test passes.
    if (iccChunks != iccCount) {
        blocks.fault = "ICC chunks that say " + std::to_string(iccCount) + ", of " + std::to_string(iccChunks);
    }
    return blocks;
}

WrittenBlocks WalkWrittenPng(const std::vector<uint8_t> &file) {
    WrittenBlocks blocks;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
        blocks.fault = "no PNG signature";
        return blocks;
    }
    int profiles = 0, exifChunks = 0, xmpChunks = 0;
    bool imageData = false, palette = false;
    size_t at = 8;
    for (int chunk = 0;; ++chunk) {
        // The smallest chunk takes 12 bytes: length, type and checksum of 4 each, around no data.
        if (at + 12 > file.size()) {
            blocks.fault = "the file ends before IEND";
            return blocks;
        }
        const uint32_t length = Be32(file.data() + at);
        // Subtracting is sound because the test above left at least 12 bytes from here on. The
        // bound on length also keeps length + 4 within 32 bits for the checksum.
        if (length > kMaxPngValue || length > file.size() - at - 12) {
            blocks.fault = "a chunk at byte " + std::to_string(at) + " reaches past the end of the file";
            return blocks;
        }
        const uint8_t *typed = file.data() + at + 4;
        const uint8_t *body = typed + 4;
        const std::string type(reinterpret_cast<const char *>(typed), 4);
        // PNG's checksum covers the type and the data but not the length field, hence the start at
        // the type and the 4 extra bytes.
        const auto crc = static_cast<uint32_t>(crc32(0, typed, static_cast<uInt>(length + 4)));
        if (crc != Be32(body + length)) {
            blocks.fault = "the checksum of " + type + " is wrong";
            return blocks;
        }
        if (chunk == 0 && (type != "IHDR" || length != 13)) {
            blocks.fault = "no IHDR first";
            return blocks;
        }
        if (type == "IHDR") {
            // Width and height take 4 bytes each and the bit depth 1, which puts the colour type
            // at offset 9.
            blocks.pngColourType = body[9];
        } else if (type == "PLTE") {
            palette = true;
        } else if (type == "IDAT") {
            imageData = true;
        } else if (type == "iCCP") {
            ++profiles;
            blocks.pngProfile = true;
            if (imageData || palette) blocks.fault = "iCCP after PLTE or IDAT";
        } else if (type == "eXIf") {
            ++exifChunks;
            blocks.exif.assign(body, body + length);
            if (imageData) blocks.fault = "eXIf after IDAT";
            if (!IsTiffHeader(body, length)) blocks.fault = "an eXIf chunk without a TIFF header";
        } else if (type == "iTXt" && StartsWith(body, length, kXmpKeyword, sizeof kXmpKeyword)) {
            ++xmpChunks;
            // Keyword, compression flag and method, empty language and translated keyword.
            const size_t text = sizeof kXmpKeyword + 4;
            // The keyword with its NUL takes 18 bytes, so the text starts at 22. The byte at 18 is
            // the compression flag, and anything but 0 there means the packet cannot be copied as
            // it stands.
            if (length < text || body[sizeof kXmpKeyword] != 0) {
                blocks.fault = "an XMP iTXt chunk not written plain";
            } else {
                blocks.xmp.assign(body + text, body + length);
            }
        } else if (type == "pHYs") {
            if (length != 9 || Be32(body) > kMaxPngValue || Be32(body + 4) > kMaxPngValue) {
                blocks.fault = "a pHYs chunk outside PNG's bounds";
            }
            if (imageData) blocks.fault = "pHYs after IDAT";
        } else if (type == "IEND") {
            // The sum leaves out the chunk's length, so an IEND that carries data is reported here
            // as well.
            if (at + 12 != file.size()) blocks.fault = "bytes behind IEND";
            break;
        }
        at += 12 + length;
    }
    if (profiles > 1) blocks.fault = "more than one iCCP chunk";
    if (exifChunks > 1) blocks.fault = "more than one eXIf chunk";
    if (xmpChunks > 1) blocks.fault = "more than one XMP iTXt chunk";
    if (!imageData) blocks.fault = "no IDAT";
    return blocks;
}

}  // namespace pvfuzz
