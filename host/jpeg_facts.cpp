// The header facts of a JPEG: the frame header's coding and sampling, and the EXIF orientation.
#include <cstring>
#include <string>
#include <vector>

#include "exif.h"
#include "facts_reading.h"

namespace pvhost::header_facts {
namespace {

// JPEG segments walked before the first scan; real files have a dozen.
constexpr int kMaxJpegSegments = 1000;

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
    facts.width = Be16(body + 3);
    facts.height = Be16(body + 1);
    facts.fields["coding"] = coding;
    facts.fields["precision"] = body[0];
    facts.fields["components"] = count;
    std::string factors;
    for (int c = 0; c < count; ++c) {
        const uint8_t sampling = body[6 + 3 * c + 1];
        factors += (c > 0 ? " " : "") + std::to_string(sampling >> 4) + "x" + std::to_string(sampling & 15);
        facts.jpeg.components.push_back({sampling >> 4, sampling & 15});
    }
    facts.jpeg.wholeImageCoefficients = marker == 0xC2 || marker == 0xCA;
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

// The next marker from `at` as libjpeg finds it: it passes over other bytes
// (and warns of them), fill bytes and a stuffed zero. On success `at` is the
// marker's position and `marker` its code; false when the file ends first.
bool NextMarker(const Window &in, uint64_t &at, int &marker) {
    Cursor cursor(in, at);
    for (;;) {
        int byte = cursor.next();
        while (byte >= 0 && byte != 0xFF) byte = cursor.next();
        if (byte < 0) return false;
        uint64_t position = 0;
        do {
            position = cursor.at() - 1;
            byte = cursor.next();
        } while (byte == 0xFF);
        if (byte < 0) return false;
        if (byte != 0) {
            at = position;
            marker = byte;
            return true;
        }
    }
}

}  // namespace

void ReadJpeg(const Window &in, HeaderFacts &facts) {
    bool frame = false;
    uint64_t at = 2;  // behind the start-of-image marker
    for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
        int marker = 0;
        if (!NextMarker(in, at, marker)) {
            facts.note = "the file ends before the first scan";
            return;
        }
        // The markers that stand alone.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD8) {
            facts.note = "a second start-of-image marker at byte " + std::to_string(at);
            return;
        }
        if (marker == 0xD9) {
            facts.note = "the image ends before its first scan";
            return;
        }
        uint8_t mark[4];
        if (!in.get(at, mark, 4) || Be16(mark + 2) < 2) {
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
            // A first scan with fewer components than the frame: libjpeg
            // then buffers the whole image's coefficients, as for progressive.
            const int inScan = in.byteAt(at + 4);
            if (frame && inScan > 0 && static_cast<size_t>(inScan) < facts.jpeg.components.size())
                facts.jpeg.wholeImageCoefficients = true;
            facts.sound = facts.note.empty();
            return;
        }
        at += 2 + length;
    }
    facts.note = "more than " + std::to_string(kMaxJpegSegments) + " segments before the first scan";
}

}  // namespace pvhost::header_facts
