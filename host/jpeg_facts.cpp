// The header facts of a JPEG: the frame header's coding and sampling, and
// what the application segments carry (JFIF density, EXIF, XMP, the ICC
// profile's chunks).
#include <cstring>
#include <string>
#include <vector>

#include "exif.h"
#include "facts_reading.h"
#include "metadata_facts.h"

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

constexpr uint8_t kJfifSignature[5] = {'J', 'F', 'I', 'F', 0};
constexpr uint8_t kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";  // and its NUL
constexpr char kIccSignature[] = "ICC_PROFILE";                   // and its NUL
// Behind the ICC signature: the chunk's sequence number (from 1) and the count.
constexpr size_t kIccChunkHead = sizeof kIccSignature + 2;

// What the application segments before the first scan hold, found on the
// walk and read once it ends.
struct JpegBlocks {
    struct Span {
        uint64_t at = 0;
        uint32_t length = 0;
    };
    Span exif, xmp;  // the first of each; later ones are left as they are
    bool laterExif = false;
    std::vector<Span> iccChunks;  // their bodies behind the chunk head, in file order
    std::vector<uint8_t> iccSequence, iccCount;
    Density density;

    // Notes the segment `marker` whose body of `length` bytes starts at `at`.
    void note(const Window &in, int marker, uint64_t at, uint32_t length) {
        uint8_t probe[sizeof kXmpSignature] = {};
        const size_t probed = length < sizeof probe ? length : sizeof probe;
        if (!in.get(at, probe, probed)) return;
        if (marker == 0xE0 && probed >= 12 && std::memcmp(probe, kJfifSignature, 5) == 0 && !density.given()) {
            // JFIF: version, units (0: an aspect ratio only, 1: per inch, 2: per centimetre), then the densities.
            if (probe[7] == 1 || probe[7] == 2) {
                density = Density{probe[7] == 1 ? Density::Unit::PerInch : Density::Unit::PerCentimetre,
                                  Be16(probe + 8), Be16(probe + 10)};
            }
        } else if (marker == 0xE1 && probed >= sizeof kExifSignature &&
                   std::memcmp(probe, kExifSignature, sizeof kExifSignature) == 0) {
            laterExif = laterExif || exif.length != 0;
            if (exif.length == 0)
                exif = {at + sizeof kExifSignature, length - static_cast<uint32_t>(sizeof kExifSignature)};
        } else if (marker == 0xE1 && probed == sizeof kXmpSignature &&
                   std::memcmp(probe, kXmpSignature, sizeof kXmpSignature) == 0 && xmp.length == 0) {
            xmp = {at + sizeof kXmpSignature, length - static_cast<uint32_t>(sizeof kXmpSignature)};
        } else if (marker == 0xE2 && length >= kIccChunkHead && probed >= kIccChunkHead &&
                   std::memcmp(probe, kIccSignature, sizeof kIccSignature) == 0) {
            iccChunks.push_back({at + kIccChunkHead, length - static_cast<uint32_t>(kIccChunkHead)});
            iccSequence.push_back(probe[sizeof kIccSignature]);
            iccCount.push_back(probe[sizeof kIccSignature + 1]);
        }
    }

    // The profile from its chunks, joined in sequence order; empty, with
    // why in `dropped`, when a chunk is missing, repeated or numbered
    // outside the count the chunks agree on.
    std::vector<uint8_t> profile(const Window &in, std::vector<std::string> &dropped) const {
        if (iccChunks.empty()) return {};
        const size_t count = iccCount[0];
        std::vector<int> order(count + 1, -1);
        uint64_t total = 0;
        for (size_t i = 0; i < iccChunks.size(); ++i) {
            const size_t sequence = iccSequence[i];
            std::string why;
            if (iccCount[i] != count)
                why = "its chunks disagree on their count";
            else if (sequence == 0 || sequence > count)
                why = "chunk " + std::to_string(sequence) + " of " + std::to_string(count) + " is out of range";
            else if (order[sequence] >= 0)
                why = "chunk " + std::to_string(sequence) + " comes twice";
            if (!why.empty()) {
                dropped.push_back("ICC profile: " + why);
                return {};
            }
            order[sequence] = static_cast<int>(i);
            total += iccChunks[i].length;
        }
        for (size_t sequence = 1; sequence <= count; ++sequence) {
            if (order[sequence] < 0) {
                dropped.push_back("ICC profile: chunk " + std::to_string(sequence) + " of " + std::to_string(count) +
                                  " is missing");
                return {};
            }
        }
        if (total > kMaxMetadataBytes) {
            dropped.push_back(TooLarge("ICC profile", total));
            return {};
        }
        // The chunks were stepped over, so the file holds them; all but one
        // that it cuts short, which the read refuses.
        std::vector<uint8_t> joined(static_cast<size_t>(total));
        size_t filled = 0;
        for (size_t sequence = 1; sequence <= count; ++sequence) {
            const Span &chunk = iccChunks[static_cast<size_t>(order[sequence])];
            if (!in.get(chunk.at, joined.data() + filled, chunk.length)) {
                dropped.emplace_back("ICC profile: the file ends inside it");
                return {};
            }
            filled += chunk.length;
        }
        return joined;
    }

    void read(const Window &in, ImageMetadata &metadata) const {
        metadata.density = density;
        metadata.icc = profile(in, metadata.dropped);
        const auto bytes = [&in](const Span &span) {
            std::vector<uint8_t> body(span.length);
            return in.get(span.at, body.data(), body.size()) ? body : std::vector<uint8_t>();
        };
        if (exif.length > 0) {
            const std::vector<uint8_t> body = bytes(exif);
            metadata.exif = ExifTiff(body.data(), body.size());
        }
        if (exif.length > 0 && metadata.exif.empty()) metadata.dropped.emplace_back("EXIF: no TIFF header");
        if (laterExif) metadata.dropped.emplace_back("EXIF: a second EXIF segment, left out");
        if (xmp.length > 0) metadata.xmp = bytes(xmp);
    }
};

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

// The walk over the segments before the first scan.
void WalkJpeg(const Window &in, HeaderFacts &facts, JpegBlocks &blocks) {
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
        } else if (marker >= 0xE0 && marker <= 0xE2) {
            blocks.note(in, marker, at + 4, length - 2);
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

}  // namespace

void ReadJpeg(const Window &in, HeaderFacts &facts) {
    JpegBlocks blocks;
    WalkJpeg(in, facts, blocks);
    blocks.read(in, facts.metadata);
}

}  // namespace pvhost::header_facts
