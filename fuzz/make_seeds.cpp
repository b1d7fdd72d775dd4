// Writes seed inputs for the fuzz targets into a folder, made in code: the
// sample images of tests/support (builders, the library's own writers, nested
// containers, GIFs with every disposal method), encoder requests for every
// kind, and for the conversion, files carrying profiles, EXIF, XMP and
// density, sound and damaged, behind the settings of a few conversions.
// Usage: pvfuzz_seeds OUT-FOLDER
// Writes OUT/decode, OUT/anim, OUT/encode and OUT/convert.
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jpeg_output.h"
#include "metadata_fixtures.h"
#include "png_output.h"
#include "support/bmp_builder.h"
#include "support/png_builder.h"
#include "support/qbx_builder.h"
#include "support/sample_images.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void Save(const fs::path &folder, const std::string &name, const Bytes &bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// --- encoder requests, in the byte layout that encode_fuzzer.cpp reads --------

void WriteEncodeRequests(const fs::path &encode) {
    for (uint8_t kind = 0; kind < 4; ++kind) {
        for (uint8_t wrapped = 0; wrapped < 2; ++wrapped) {
            Bytes request = {kind, 9, 7, 9 /* tight pitch */, static_cast<uint8_t>(wrapped ? 0x10 : 0), 16};
            for (int i = 0; i < 64; ++i) request.push_back(static_cast<uint8_t>(i * 37));
            request.push_back(12);  // raw bytes
            for (int i = 0; i < 12; ++i) request.push_back(static_cast<uint8_t>("GIF89a\x02\0\x02\0\0\0"[i]));
            if (wrapped) {
                const uint8_t qbx[] = {1,  0, 2, 0, 0x0F, 3, 0, 4, 5, 6, 'k', 'e', 'y', '!', 2,   1,
                                       2,  3, 0, 4, 0,    5, 6, 7, 0, 8, 0,   16,  'T', 'A', 'G', 'S',
                                       16, 0, 0, 0, 1,    2, 3, 4, 5, 6, 7,   8,   100, 0};
                request.insert(request.end(), qbx, qbx + sizeof qbx);
            }
            request.push_back(0);  // no write faults
            Save(encode, "encode-kind" + std::to_string(kind) + (wrapped ? "-qbx" : ""), request);
        }
    }
}

// --- control tails, in the order the targets read them -------------------------

// `image` followed by control bytes. The targets read their controls from the
// input's last byte backwards, so `controls` is given in reading order.
Bytes WithControls(Bytes image, const Bytes &controls) {
    image.insert(image.end(), controls.rbegin(), controls.rend());
    return image;
}

// Decoding: no faults, then a host change (marker, what, 16-bit amount), no
// stream change, one request.
struct HostTail {
    const char *name;
    uint8_t what;  // 1 width, 2 height, 4 pitch; 8 absolute; 16 x n before request n
    int16_t amount;
};
constexpr HostTail kHostTails[] = {
    {"height-1", 2 | 8, 1}, {"width-less", 1, -1},           {"height-more", 2, 1},
    {"pitch-0", 4 | 8, 0},  {"pitch-negative", 4 | 8, -400}, {"height-1-second-request", 2 | 8 | 16, 1},
};

Bytes HostChangeTail(const HostTail &tail) {
    const auto amount = static_cast<uint16_t>(tail.amount);
    return {0, 'H', tail.what, static_cast<uint8_t>(amount), static_cast<uint8_t>(amount >> 8), 0, 1, 0};
}

// A stream change: marker, plan (trigger in bits 0-2, mode in bits 3-4,
// restore in bit 7), 16-bit offset, length, eight values.
Bytes StreamChange(uint8_t plan, uint16_t offset, uint8_t length, const Bytes &values) {
    Bytes out = {'C', plan, static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8), length};
    for (size_t i = 0; i < 8; ++i) out.push_back(i < values.size() ? values[i] : 0);
    return out;
}

constexpr uint8_t kModeOverwrite = 0 << 3;
constexpr uint8_t kModeHeaderWord = 2 << 3;
constexpr uint8_t kRestore = 0x80;

// A GIF's logical screen height (bytes 8 and 9) set to 1 at the load's
// reopen, and put back at the next seek from the start: the load reads one
// screen and the reopen another.
Bytes ScreenChangedAtReopen() { return StreamChange(kRestore | kModeHeaderWord | 2, 8, 0, {1, 0}); }
// Eight bytes in the middle overwritten once the load or header read is done.
Bytes RewrittenAfterLoad(size_t size) {
    return StreamChange(kModeOverwrite, static_cast<uint16_t>(size / 2), 7, {0xFF, 0, 0x2C, 1, 0, 0, 0, 0x3B});
}

// Decoding with options: the marker and what (scale 1, 2, 4, 8 in bits 0-1,
// the accurate DCT in bit 2, asked before the header read too in bit 4, the
// host leaving the reported size in bit 5, asked again before the second
// request in bit 6), then no faults, no host change, no stream change, two
// requests (frame 0, then 0 again).
struct OptionsTail {
    const char *name;
    uint8_t what;
};
constexpr OptionsTail kOptionsTails[] = {
    {"half", 1},
    {"eighth-accurate", 3 | 4},
    {"accurate-asked-early-and-again", 4 | 16 | 64},
    {"quarter-careless", 2 | 32},
};

Bytes OptionsTailFor(const OptionsTail &tail) { return {'O', tail.what, 0, 0, 0, 1, 0}; }

void WriteControlledSeeds(const fs::path &decode, const fs::path &anim, const pvtest::NamedImage &image, bool isGif) {
    for (const HostTail &tail : kHostTails) {
        Save(decode, "host-" + std::string(tail.name) + "-" + image.name,
             WithControls(image.bytes, HostChangeTail(tail)));
    }
    for (const OptionsTail &tail : kOptionsTails) {
        Save(decode, "options-" + std::string(tail.name) + "-" + image.name,
             WithControls(image.bytes, OptionsTailFor(tail)));
    }
    // Decoding: no faults, no host change, the stream change, two requests (frame 0, then 1).
    const auto decodeTail = [](const Bytes &change) {
        Bytes tail = {0, 0};
        tail.insert(tail.end(), change.begin(), change.end());
        tail.insert(tail.end(), {1, 1});
        return tail;
    };
    Save(decode, "rewritten-" + image.name,
         WithControls(image.bytes, decodeTail(RewrittenAfterLoad(image.bytes.size()))));
    if (!isGif) return;
    Save(decode, "reopened-" + image.name, WithControls(image.bytes, decodeTail(ScreenChangedAtReopen())));
    // Animation: no faults, the stream change, looping, then frame 1, frame 0
    // and a size check.
    const auto animTail = [](const Bytes &change) {
        Bytes tail = {0};
        tail.insert(tail.end(), change.begin(), change.end());
        tail.insert(tail.end(), {1, 3, 1, 3, 0, 6});
        return tail;
    };
    Save(anim, "reopened-" + image.name, WithControls(image.bytes, animTail(ScreenChangedAtReopen())));
    Save(anim, "rewritten-" + image.name, WithControls(image.bytes, animTail(RewrittenAfterLoad(image.bytes.size()))));
}

// --- conversions, in the byte layout that convert_fuzzer.cpp reads -------------

// The settings' first byte: the format, auto-orient, colour to sRGB, what is kept.
constexpr uint8_t kToPng = 0, kToJpeg = 1, kToBmp = 2;
constexpr uint8_t kAutoOrient = 4, kSrgb = 8;
constexpr uint8_t kKeepIcc = 0x10, kKeepExif = 0x20, kKeepXmp = 0x40, kKeepAll = 0x70;
// The fourth: the shape, the decode scale and the accurate DCT.
constexpr uint8_t kResize = 1, kFit = 2, kQuarterScale = 2 << 2, kAccurateDct = 0x10;

struct ConvertSettings {
    const char *name;
    uint8_t bytes[6];  // as convert_fuzzer.cpp reads them
};
constexpr ConvertSettings kConversions[] = {
    {"png", {kToPng | kKeepAll, 89, 6, 0, 0, 0}},
    {"jpeg", {kToJpeg | kKeepAll, 89, 6, 0, 0, 0}},
    {"jpeg-orient-resize", {kToJpeg | kKeepAll | kAutoOrient, 79, 6, kResize, 7, 5}},
    {"png-orient-fit-srgb", {kToPng | kKeepAll | kAutoOrient | kSrgb, 89, 9, kFit, 8, 0}},
    {"jpeg-srgb-scaled", {kToJpeg | kKeepAll | kSrgb, 49, 6, kFit | kQuarterScale | kAccurateDct, 0, 4}},
    {"png-exif-only", {kToPng | kKeepExif, 89, 1, kResize, 3, 3}},
    {"jpeg-icc-xmp", {kToJpeg | kKeepIcc | kKeepXmp, 49, 6, 0, 0, 0}},
    {"strip", {kToPng, 89, 6, 0, 0, 0}},
    {"library-png", {kToPng | kKeepAll, 89, 0, 0, 0, 0}},
    {"bmp", {kToBmp | kKeepAll, 89, 6, 0, 0, 0}},
};

// A small RGB profile as lcms2 writes it, that converts: sRGB's primaries
// and white with a plain 2.2 curve.
Bytes LcmsRgbProfile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve *curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

Bytes LcmsGreyProfile() {
    cmsToneCurve *curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

// A 12 x 8 picture of gradients; grey when `grey`.
pvhost::Picture Gradient(bool grey) {
    pvhost::Picture picture(12, 8);
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            uint8_t *p = picture.at(x, y);
            p[0] = static_cast<uint8_t>(20 * x);
            p[1] = grey ? p[0] : static_cast<uint8_t>(30 * y);
            p[2] = grey ? p[0] : static_cast<uint8_t>(200 - 10 * x);
            p[3] = 255;
        }
    }
    return picture;
}

const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";

Bytes Concat(const char *head, size_t length, const Bytes &tail) {
    Bytes out(head, head + length);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

Bytes ExifSegment(const Bytes &tiff) { return pvtest::JpegSegment(0xE1, Concat("Exif\0\0", 6, tiff)); }
Bytes XmpSegment(const Bytes &packet) {
    return pvtest::JpegSegment(0xE1, Concat("http://ns.adobe.com/xap/1.0/\0", 29, packet));
}

// EXIF blocks that lie: a directory that claims more entries than the block
// holds, offsets past its end, the Exif directory pointing back at the first,
// the orientation as a LONG, text that claims more than the block holds.
std::vector<std::pair<std::string, Bytes>> LyingExif() {
    std::vector<std::pair<std::string, Bytes>> blocks;
    Bytes entries = pvtest::MakeExif(8, 12, 8, true);
    entries[8] = 0xFF;  // the first directory's entry count
    entries[9] = 0xFF;
    blocks.emplace_back("exif-count", entries);
    Bytes first = pvtest::MakeExif(6, 12, 8);
    first[4] = 0xF0;  // the first directory far past the end
    blocks.emplace_back("exif-first-past-end", first);
    Bytes loop = pvtest::MakeExif(3, 12, 8);
    // The Exif directory pointer (the second entry's value) back at the first.
    loop[8 + 2 + 12 + 12 + 8] = 8;
    blocks.emplace_back("exif-loop", loop);
    Bytes longOrientation = pvtest::MakeExif(6, 12, 8);
    longOrientation[8 + 2 + 12 + 2] = 4;  // the orientation's type a LONG
    blocks.emplace_back("exif-long-orientation", longOrientation);
    Bytes text = pvtest::MakeExif(6, 12, 8);
    text[8 + 2 + 4] = 0xFF;  // Make's count
    text[8 + 2 + 5] = 0xFF;
    blocks.emplace_back("exif-long-text", text);
    Bytes cut = pvtest::MakeExif(6, 12, 8, true);
    cut.resize(cut.size() - 20);  // the Exif directory cut short
    blocks.emplace_back("exif-cut", cut);
    Bytes bigEndian = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0};
    blocks.emplace_back("exif-big-endian", bigEndian);
    return blocks;
}

// The ICC profile's chunks split wrongly: out of order (which the numbers
// put right), one twice, one missing, counts that disagree, numbered 0, a
// chunk past the count, a lone chunk without its numbers.
std::vector<std::pair<std::string, std::vector<Bytes>>> SplitProfiles(const Bytes &profile) {
    const std::vector<Bytes> three = pvtest::IccSegments(profile, (profile.size() + 2) / 3);
    std::vector<std::pair<std::string, std::vector<Bytes>>> cases;
    cases.push_back({"icc-reordered", {three[2], three[0], three[1]}});
    cases.push_back({"icc-twice", {three[0], three[1], three[1], three[2]}});
    cases.push_back({"icc-missing", {three[0], three[2]}});
    Bytes recounted = three[1];
    recounted[4 + 13] = 4;
    cases.push_back({"icc-counts-disagree", {three[0], recounted, three[2]}});
    Bytes zero = three[0];
    zero[4 + 12] = 0;
    cases.push_back({"icc-numbered-0", {zero, three[1], three[2]}});
    Bytes beyond = three[2];
    beyond[4 + 12] = 9;
    cases.push_back({"icc-past-count", {three[0], three[1], beyond}});
    cases.push_back({"icc-no-numbers", {pvtest::JpegSegment(0xE2, Concat("ICC_PROFILE\0", 12, {}))}});
    return cases;
}

// Profiles whose own header lies: a size that is not the profile's, a tag
// reaching past the end, a tag table claiming more tags than fit; of other
// colour spaces; `lcms`, which lcms2 opens, with a colour space no ICC space
// has.
std::vector<std::pair<std::string, Bytes>> LyingProfiles(const Bytes &lcms) {
    std::vector<std::pair<std::string, Bytes>> profiles;
    Bytes unknown = lcms;
    const uint8_t space[4] = {0xAE, 0xB8, 0xBD, 0xDF};
    std::copy(space, space + 4, unknown.begin() + 16);
    profiles.emplace_back("profile-space-unknown", unknown);
    Bytes size = pvtest::MakeIccProfile("RGB ", "Size", 600);
    size[2] = 0x10;
    profiles.emplace_back("profile-size", size);
    Bytes tag = pvtest::MakeIccProfile("RGB ", "Tag", 600);
    tag[140] = 0x7F;  // the desc tag's length
    profiles.emplace_back("profile-tag-past-end", tag);
    Bytes table = pvtest::MakeIccProfile("RGB ", "Table", 600);
    table[128] = 0x01;  // 16 million tags
    profiles.emplace_back("profile-tag-table", table);
    profiles.emplace_back("profile-cmyk", pvtest::MakeIccProfile("CMYK", "Press", 600));
    profiles.emplace_back("profile-grey-fixture", pvtest::MakeIccProfile("GRAY", "Grey", 600));
    return profiles;
}

// A 12 x 8 24-bit BMP with a BITMAPV5HEADER, the profile behind the pixels
// at `profileOffset` bytes from the info header (0: right behind them) and
// claiming `claimed` bytes (0: its size), and the density in pixels per metre.
Bytes BmpWithProfile(const Bytes &profile, uint32_t profileOffset, uint32_t claimed, uint32_t density) {
    std::vector<std::vector<uint32_t>> rows(8, std::vector<uint32_t>(12));
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) rows[y][x] = static_cast<uint32_t>(0x102030 * (x + 3 * y));
    }
    pvtest::BmpLayout layout = pvtest::PictureLayout(24, rows, true);
    layout.infoSize = 124;
    Bytes file = pvtest::BuildBmp(layout);
    const auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(14 + 24, density);
    put32(14 + 28, density);
    put32(14 + 56, 0x4D424544);  // PROFILE_EMBEDDED
    put32(14 + 112, profileOffset != 0 ? profileOffset : static_cast<uint32_t>(file.size() - 14));
    put32(14 + 116, claimed != 0 ? claimed : static_cast<uint32_t>(profile.size()));
    file.insert(file.end(), profile.begin(), profile.end());
    return file;
}

// A PNG chunk whose length claims more than the file holds.
Bytes LyingChunk(const char (&type)[5], const Bytes &body) {
    Bytes chunk = pvtest::PngChunk(type, body);
    chunk[0] = 0x00;
    chunk[1] = 0x40;
    return chunk;
}

Bytes Damaged(Bytes chunk) {
    chunk.back() ^= 0xFF;  // the checksum
    return chunk;
}

// pHYs: pixels per unit across and down, and the unit (1: the metre).
Bytes DensityChunk(uint32_t across, uint32_t down) {
    Bytes body;
    for (const uint32_t v : {across, down}) {
        for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(v >> shift));
    }
    body.push_back(1);
    return pvtest::PngChunk("pHYs", body);
}

// The images the conversion seeds carry, named.
std::vector<std::pair<std::string, Bytes>> ConvertImages() {
    std::vector<std::pair<std::string, Bytes>> images;
    const Bytes rgb = LcmsRgbProfile();
    const Bytes grey = LcmsGreyProfile();
    const Bytes xmp(kXmp.begin(), kXmp.end());
    pvhost::ImageMetadata all;
    all.icc = rgb;
    all.exif = pvtest::MakeExif(6, 12, 8, true);
    all.xmp = xmp;
    all.density = pvhost::Density{pvhost::Density::Unit::PerCentimetre, 118, 118};
    const pvhost::Picture colour = Gradient(false);
    const pvhost::Picture greyPicture = Gradient(true);
    const Bytes jpeg = pvhost::EncodeJpeg(colour.view(), 90, &all);
    const Bytes png = pvhost::EncodePng(colour.view(), 6, &all);
    images.emplace_back("jpeg-all.jpg", jpeg);
    images.emplace_back("png-all.png", png);
    // The blocks of the image inside a container, and of rectangles cut from it.
    images.emplace_back("qbx-jpeg-all.qbx", pvtest::NestedContainers(2, jpeg));
    images.emplace_back(
        "qbx-rectangles-png-all.qbx",
        pvtest::QbxContainer(pvtest::Cat({pvtest::UvChunk({{0, 0, 5, 8}, {5, 2, 12, 6}}), pvtest::AcChunk(10)}), png));
    pvhost::ImageMetadata greyBlocks;
    greyBlocks.icc = grey;
    greyBlocks.exif = pvtest::MakeExif(8, 12, 8);
    images.emplace_back("png-grey-profile.png", pvhost::EncodePng(greyPicture.view(), 6, &greyBlocks));
    images.emplace_back("jpeg-grey-profile-colour.jpg",
                        pvtest::WithSegments(pvhost::EncodeJpeg(colour.view(), 90), pvtest::IccSegments(grey, 200)));
    const Bytes plainJpeg = pvhost::EncodeJpeg(colour.view(), 90);
    const Bytes plainPng = pvhost::EncodePng(colour.view(), 6);

    for (const auto &[name, profile] : LyingProfiles(rgb)) {
        images.emplace_back("jpeg-" + name + ".jpg",
                            pvtest::WithSegments(plainJpeg, pvtest::IccSegments(profile, 250)));
        images.emplace_back("png-" + name + ".png", pvtest::WithChunks(plainPng, {pvtest::ProfileChunk(profile)}));
    }
    for (const auto &[name, segments] : SplitProfiles(rgb)) {
        images.emplace_back("jpeg-" + name + ".jpg", pvtest::WithSegments(plainJpeg, segments));
    }
    for (const auto &[name, tiff] : LyingExif()) {
        images.emplace_back("jpeg-" + name + ".jpg", pvtest::WithSegments(plainJpeg, {ExifSegment(tiff)}));
        images.emplace_back("png-" + name + ".png", pvtest::WithChunks(plainPng, {pvtest::ExifChunk(tiff)}));
    }
    // Blocks that a JPEG segment cannot hold, from a PNG; a second EXIF
    // segment; EXIF without its TIFF header; XMP with a NUL inside.
    Bytes bigExif = pvtest::MakeExif(6, 12, 8);
    bigExif.resize(70000, 0);
    const std::string bigXmp = kXmp + std::string(70000, ' ');
    images.emplace_back("png-exif-above-a-segment.png", pvtest::WithChunks(plainPng, {pvtest::ExifChunk(bigExif)}));
    images.emplace_back("png-xmp-above-a-segment.png",
                        pvtest::WithChunks(plainPng, {}, {pvtest::XmpChunk(bigXmp, true)}));
    images.emplace_back("jpeg-exif-twice.jpg",
                        pvtest::WithSegments(plainJpeg, {ExifSegment(pvtest::MakeExif(6, 12, 8)),
                                                         ExifSegment(pvtest::MakeExif(3, 12, 8))}));
    images.emplace_back("jpeg-exif-no-tiff.jpg", pvtest::WithSegments(plainJpeg, {ExifSegment({'X', 'X', 0, 0})}));
    const std::string nulXmp = kXmp + std::string(1, '\0') + kXmp + std::string(3, '\0');
    images.emplace_back("jpeg-xmp-nul.jpg",
                        pvtest::WithSegments(plainJpeg, {XmpSegment(Bytes(nulXmp.begin(), nulXmp.end()))}));
    // PNG chunks that lie: a profile that inflates past the bound, damaged
    // zlib data, wrong checksums, lengths past the file's end, a second
    // eXIf, compressed XMP, density above PNG's bounds.
    Bytes bomb = {'i', 'c', 'c', 0, 0};
    const Bytes zeros = pvtest::Deflated(Bytes(size_t{5} << 20, 0));
    bomb.insert(bomb.end(), zeros.begin(), zeros.end());
    images.emplace_back("png-profile-bomb.png", pvtest::WithChunks(plainPng, {pvtest::PngChunk("iCCP", bomb)}));
    Bytes garbled = {'i', 'c', 'c', 0, 0, 0x78, 0x9C, 1, 2, 3, 4, 5};
    images.emplace_back("png-profile-garbled.png", pvtest::WithChunks(plainPng, {pvtest::PngChunk("iCCP", garbled)}));
    images.emplace_back("png-profile-checksum.png", pvtest::WithChunks(plainPng, {Damaged(pvtest::ProfileChunk(rgb))}));
    images.emplace_back("png-exif-past-end.png",
                        pvtest::WithChunks(plainPng, {}, {LyingChunk("eXIf", pvtest::MakeExif(6, 12, 8))}));
    images.emplace_back("png-exif-twice.png",
                        pvtest::WithChunks(plainPng, {pvtest::ExifChunk(pvtest::MakeExif(6, 12, 8))},
                                           {pvtest::ExifChunk(pvtest::MakeExif(3, 12, 8))}));
    images.emplace_back("png-xmp-compressed.png", pvtest::WithChunks(plainPng, {}, {pvtest::XmpChunk(kXmp, true)}));
    images.emplace_back("png-xmp-checksum.png", pvtest::WithChunks(plainPng, {Damaged(pvtest::XmpChunk(kXmp, false))}));
    images.emplace_back("png-density-above-bounds.png",
                        pvtest::WithChunks(plainPng, {DensityChunk(0xFFFFFFFF, 0x80000000)}));
    // BMP v5 profiles: sound, past the end, larger than a block may be, and
    // a density that no PNG can state.
    images.emplace_back("bmp-profile.bmp", BmpWithProfile(rgb, 0, 0, 3780));
    images.emplace_back("bmp-profile-past-end.bmp", BmpWithProfile(rgb, 0xFFFFFF00, 0, 3780));
    images.emplace_back("bmp-profile-too-large.bmp", BmpWithProfile(rgb, 0, 5u << 20, 3780));
    images.emplace_back("bmp-density-negative.bmp", BmpWithProfile(grey, 0, 0, 0x80000000));
    return images;
}

void WriteConvertSeeds(const fs::path &convert) {
    for (const auto &[name, image] : ConvertImages()) {
        for (const ConvertSettings &settings : kConversions) {
            Bytes seed(settings.bytes, settings.bytes + sizeof settings.bytes);
            seed.insert(seed.end(), image.begin(), image.end());
            Save(convert, std::string(settings.name) + "-" + name, seed);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT-FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path decode = root / "decode";
    const fs::path anim = root / "anim";
    fs::create_directories(decode);
    fs::create_directories(anim);

    for (const pvtest::NamedImage &image : pvtest::SampleImages()) {
        Save(decode, image.name, image.bytes);
        const bool isGif = image.name.rfind("gif-", 0) == 0 && image.name.size() > 4 &&
                           image.name.compare(image.name.size() - 4, 4, ".gif") == 0;
        if (isGif) Save(anim, image.name, image.bytes);
        WriteControlledSeeds(decode, anim, image, isGif);
    }
    WriteEncodeRequests(root / "encode");
    WriteConvertSeeds(root / "convert");
    std::printf("seeds written to %s\n", root.string().c_str());
    return 0;
}
