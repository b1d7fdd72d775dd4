// The blocks beside the pixels as the header facts read them: each kept
// whole and byte for byte where the file holds it soundly, and left out with
// a reason where it is split wrongly, lies about its length or is too large,
// never read past its end (every cut of each file is read too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "header_facts.h"
#include "icc_profile.h"
#include "metadata_fixtures.h"
#include "support/bmp_builder.h"
#include "support/png_builder.h"

namespace {

using pvtest::Bytes;

pvhost::HeaderFacts FactsOf(const Bytes &bytes) { return pvhost::ReadHeaderFacts(bytes.data(), bytes.size()); }

// Joins the reasons into one string, each ended by "; ", so that a test can search it for one
// phrase wherever it stands in the list, and so that a failing check prints every reason at once.
std::string Dropped(const pvhost::HeaderFacts &facts) {
    std::string text;
    for (const std::string &why : facts.metadata.dropped) text += why + "; ";
    return text;
}

// The signature's length is passed because the signatures hold zero bytes of their own: "Exif\0\0"
// counts 6, where a search for the terminator would stop after 4, and the XMP one counts 28
// characters and the zero that belongs to it, 29.
Bytes Body(const char *signature, size_t length, const Bytes &block) {
    Bytes body(signature, signature + length);
    body.insert(body.end(), block.begin(), block.end());
    return body;
}

const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";

// One file carries all three blocks, so a reader that takes one for another fails here. The
// 3000-byte profile is cut every 1000 bytes into three chunks, and the Exif and XMP blocks share
// the marker 0xE1, which leaves only their signatures to tell them apart.
TEST(MetadataFacts, JpegBlocksAreReadWhole) {
    const Bytes profile = pvtest::MakeIccProfile("RGB ", "Test RGB", 3000);
    const Bytes exif = pvtest::MakeExif(6, 640, 480, true);
    std::vector<Bytes> segments = pvtest::IccSegments(profile, 1000);
    std::swap(segments[0], segments[2]);  // the chunks' numbers give the order, not the file's
    segments.push_back(pvtest::JpegSegment(0xE1, Body("Exif\0\0", 6, exif)));
    segments.push_back(
        pvtest::JpegSegment(0xE1, Body("http://ns.adobe.com/xap/1.0/\0", 29, Bytes(kXmp.begin(), kXmp.end()))));
    const pvhost::HeaderFacts facts = FactsOf(pvtest::WithSegments(pvtest::SmallJpeg(), segments));
    EXPECT_TRUE(facts.sound) << facts.note;
    EXPECT_EQ(facts.metadata.icc, profile);
    EXPECT_EQ(facts.metadata.exif, exif);
    EXPECT_EQ(facts.metadata.xmp, Bytes(kXmp.begin(), kXmp.end()));
    EXPECT_TRUE(facts.metadata.dropped.empty()) << Dropped(facts);
    // The writer's JFIF segment: 96 dots per inch.
    EXPECT_EQ(facts.metadata.density, (pvhost::Density{pvhost::Density::Unit::PerInch, 96, 96}));
    EXPECT_EQ(facts.fields["iccProfile"]["description"], "Test RGB");
    EXPECT_EQ(facts.fields["iccProfile"]["colourSpace"], "RGB");
    EXPECT_EQ(facts.fields["exif"]["make"], "Maker");
    EXPECT_EQ(facts.fields["exif"]["orientation"], 6);
    EXPECT_EQ(facts.fields["exif"]["gps"], true);
    EXPECT_EQ(facts.fields["xmp"]["bytes"], kXmp.size());
}

TEST(MetadataFacts, ProfileChunksSplitWronglyAreLeftOut) {
    // Three sound chunks are the base of every case. Each case spoils a single thing about the
    // set, so the reason found in the dropped list can only come from that change.
    const Bytes profile = pvtest::MakeIccProfile("RGB ", "Split", 3000);
    const std::vector<Bytes> three = pvtest::IccSegments(profile, 1000);
    Bytes renumbered = three[1];
    // The segment begins with a two-byte marker and a two-byte length, then the 12 bytes of
    // "ICC_PROFILE" and its zero. That puts the chunk's number at index 16 and the count of chunks
    // at index 17.
    renumbered[4 + 12] = 5;  // chunk 5 of 3
    Bytes recounted = three[1];
    recounted[4 + 13] = 4;  // of 4, where the others say 3
    struct Case {
        const char *what;
        std::vector<Bytes> segments;
        const char *why;
    };
    const Case cases[] = {
        {"missing", {three[0], three[2]}, "chunk 2 of 3 is missing"},
        {"twice", {three[0], three[1], three[1], three[2]}, "chunk 2 comes twice"},
        {"out of range", {three[0], renumbered, three[2]}, "chunk 5 of 3 is out of range"},
        {"counts disagree", {three[0], recounted, three[2]}, "disagree on their count"},
    };
    for (const Case &c : cases) {
        const pvhost::HeaderFacts facts = FactsOf(pvtest::WithSegments(pvtest::SmallJpeg(), c.segments));
        // Two or three of the chunks are still good in each case, but a profile put together from
        // part of them must not come out: it is all or nothing.
        EXPECT_TRUE(facts.metadata.icc.empty()) << c.what;
        EXPECT_NE(Dropped(facts).find(c.why), std::string::npos) << c.what << ": " << Dropped(facts);
        EXPECT_TRUE(facts.sound) << c.what;  // the pixels are not the profile's business
    }
}

TEST(MetadataFacts, ProfilesThatLieOrAreTooLargeAreLeftOut) {
    Bytes longer = pvtest::MakeIccProfile("RGB ", "Long", 600);
    // The profile's size is a big-endian number in its first four bytes. For 600 bytes it is
    // 0x0258, and a 9 in the third byte turns it into 0x0958, a claim of 2392.
    longer[2] = 9;  // its header claims more than it holds
    Bytes farTag = pvtest::MakeIccProfile("RGB ", "Far", 600);
    // The tag table follows the 128-byte header: a four-byte count, then the first tag's signature
    // at 132, its offset at 136 and its size at 140. Byte 138 is worth 256 for each unit, so 0x40
    // adds 16384 to the offset, far outside 600 bytes.
    farTag[138] = 0x40;  // the desc tag's offset lies past its end
    Bytes unsigned_ = pvtest::MakeIccProfile("RGB ", "None", 600);
    // Byte 36 is the first letter of the "acsp" signature that every ICC profile carries.
    unsigned_[36] = 'x';
    // One byte over the limit, so the case also pins the limit's exact edge from above.
    const Bytes large = pvtest::MakeIccProfile("RGB ", "Large", pvhost::kMaxMetadataBytes + 1);
    struct Case {
        const char *what;
        Bytes profile;
        const char *why;
    };
    const Case cases[] = {
        {"header size", longer, "its header says"},
        {"tag outside", farTag, "reaches past its end"},
        {"no signature", unsigned_, "no profile signature"},
        {"too large", large, "more than the 4194304 bytes"},
    };
    for (const Case &c : cases) {
        for (const bool png : {false, true}) {
            // Both formats must give the same reason for the same profile. A JPEG segment's length
            // field ends at 65535 and counts its own 2 bytes and the 14 of the ICC prefix, which
            // leaves 65519 for the profile; the large one therefore spans 65 segments and is
            // refused although its chunks are in order.
            const Bytes file = png ? pvtest::WithChunks(pvtest::SmallPng(), {pvtest::ProfileChunk(c.profile)})
                                   : pvtest::WithSegments(pvtest::SmallJpeg(), pvtest::IccSegments(c.profile, 65519));
            const pvhost::HeaderFacts facts = FactsOf(file);
            EXPECT_TRUE(facts.metadata.icc.empty()) << c.what << png;
            EXPECT_NE(Dropped(facts).find(c.why), std::string::npos) << c.what << png << ": " << Dropped(facts);
            EXPECT_FALSE(facts.fields.contains("iccProfile")) << c.what;
        }
    }
}

TEST(MetadataFacts, PngBlocksAreReadBeforeAndBehindTheImageData) {
    const Bytes profile = pvtest::MakeIccProfile("RGB ", "Png RGB");
    const Bytes exif = pvtest::MakeExif(3, 2, 2);
    const Bytes density = {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1};  // 2835 per metre
    // Only the XMP chunk differs between the two rounds; the text read back must be the same
    // whether it was stored plain or deflated.
    for (const bool compressed : {false, true}) {
        // The first list goes before the image data and the second behind it, so the reader has to
        // go on past the pixels to find the Exif and XMP blocks.
        const Bytes file =
            pvtest::WithChunks(pvtest::SmallPng(), {pvtest::ProfileChunk(profile), pvtest::PngChunk("pHYs", density)},
                               {pvtest::ExifChunk(exif), pvtest::XmpChunk(kXmp, compressed)});
        const pvhost::HeaderFacts facts = FactsOf(file);
        EXPECT_TRUE(facts.sound) << facts.note;
        EXPECT_EQ(facts.metadata.icc, profile);
        EXPECT_EQ(facts.metadata.exif, exif);
        EXPECT_EQ(facts.metadata.xmp, Bytes(kXmp.begin(), kXmp.end())) << compressed;
        EXPECT_EQ(facts.metadata.density, (pvhost::Density{pvhost::Density::Unit::PerMetre, 2835, 2835}));
        EXPECT_EQ(facts.fields["orientation"], 3);
        EXPECT_TRUE(facts.metadata.dropped.empty()) << Dropped(facts);
    }
}

TEST(MetadataFacts, DamagedPngChunksAreLeftOut) {
    Bytes badChecksum = pvtest::ExifChunk(pvtest::MakeExif(1, 2, 2));
    // A PNG chunk ends with its CRC, so flipping a bit of the last byte spoils the checksum and
    // leaves the Exif data itself intact.
    badChecksum.back() ^= 1;
    // 5 MB of zeros deflate to a few kilobytes.
    const Bytes bomb = pvtest::Deflated(Bytes(5u << 20, 0));
    // An iCCP body is a name, its closing zero and a compression method of 0, then the deflated
    // profile. The name and method are valid here and in the cut body below, so it is the stream
    // that gets refused.
    Bytes bombBody = {'b', 'o', 'm', 'b', 0, 0};
    bombBody.insert(bombBody.end(), bomb.begin(), bomb.end());
    Bytes cutBody = {'c', 'u', 't', 0, 0};
    const Bytes packed = pvtest::Deflated(pvtest::MakeIccProfile("RGB ", "Cut"));
    cutBody.insert(cutBody.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
    Bytes lying = pvtest::PngChunk("eXIf", pvtest::MakeExif(1, 2, 2));
    lying[1] = 0x01;  // a length of 64 KB in a file of a few hundred bytes
    struct Case {
        const char *what;
        Bytes chunk;
        const char *why;
        bool behind;  // behind the image data, where a cut chunk does not refuse the file
    };
    const Case cases[] = {
        {"checksum", badChecksum, "checksum is wrong", false},
        {"bomb", pvtest::PngChunk("iCCP", bombBody), "inflates to more than", false},
        {"cut stream", pvtest::PngChunk("iCCP", cutBody), "compressed data is damaged", false},
        {"no TIFF", pvtest::ExifChunk({1, 2, 3, 4, 5, 6, 7, 8, 9}), "no TIFF header", true},
        {"lying length", lying, "the file ends inside its chunk", true},
    };
    for (const Case &c : cases) {
        const Bytes png = pvtest::SmallPng();
        const pvhost::HeaderFacts facts =
            FactsOf(c.behind ? pvtest::WithChunks(png, {}, {c.chunk}) : pvtest::WithChunks(png, {c.chunk}));
        // Each file holds one damaged chunk and no other block, so nothing at all may be carried.
        EXPECT_FALSE(facts.metadata.carriesBlocks()) << c.what;
        EXPECT_NE(Dropped(facts).find(c.why), std::string::npos) << c.what << ": " << Dropped(facts);
    }
}

TEST(MetadataFacts, EveryCutReadsInsideTheFile) {
    const Bytes profile = pvtest::MakeIccProfile("RGB ", "Cuts", 1500);
    const Bytes exif = pvtest::MakeExif(6, 2, 2);
    std::vector<Bytes> segments = pvtest::IccSegments(profile, 700);
    segments.push_back(pvtest::JpegSegment(0xE1, Body("Exif\0\0", 6, exif)));
    const Bytes files[] = {
        pvtest::WithSegments(pvtest::SmallJpeg(), segments),
        pvtest::WithChunks(pvtest::SmallPng(), {pvtest::ProfileChunk(profile)},
                           {pvtest::ExifChunk(exif), pvtest::XmpChunk(kXmp, true)}),
    };
    for (const Bytes &file : files) {
        // Runs from the empty file to the whole one, both included. Each cut is copied into a
        // vector of its own, so a read past the cut leaves the buffer instead of quietly landing
        // in the rest of the file, where a memory checker would not notice it.
        for (size_t size = 0; size <= file.size(); ++size) {
            const pvhost::HeaderFacts facts =
                FactsOf(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
            // A block is either whole or not there.
            EXPECT_TRUE(facts.metadata.icc.empty() || facts.metadata.icc == profile) << size;
            EXPECT_TRUE(facts.metadata.exif.empty() || facts.metadata.exif == exif) << size;
        }
    }
}

TEST(MetadataFacts, BmpV5ProfileCountsFromTheInfoHeader) {
    const Bytes profile = pvtest::MakeIccProfile("RGB ", "Bmp", 400);
    // A 1 x 1 24-bit BMP with a BITMAPV5HEADER; the profile behind the pixels.
    Bytes file(14 + 124 + 4, 0);
    // BMP numbers are little-endian, so the lowest byte goes first. The offsets given count from
    // the start of the file.
    const auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(10, 14 + 124);
    put32(14, 124);
    put32(18, 1);
    put32(22, 1);
    file[26] = 1;
    file[28] = 24;
    put32(38, 3780);
    put32(42, 3780);
    put32(14 + 56, 0x4D424544);  // PROFILE_EMBEDDED
    // The profile's offset is 128 from the info header, which itself starts at 14, so the profile
    // begins at byte 142, just where the file built so far ends. A reader that counted from the
    // start of the file would begin 14 bytes early.
    put32(14 + 112, 124 + 4);    // behind the header and the pixels, from the info header
    put32(14 + 116, static_cast<uint32_t>(profile.size()));
    Bytes whole = file;
    whole.insert(whole.end(), profile.begin(), profile.end());
    pvhost::HeaderFacts facts = FactsOf(whole);
    EXPECT_EQ(facts.metadata.icc, profile) << Dropped(facts);
    EXPECT_EQ(facts.metadata.density, (pvhost::Density{pvhost::Density::Unit::PerMetre, 3780, 3780}));
    // The same claim with the profile cut off.
    facts = FactsOf(Bytes(whole.begin(), whole.end() - 1));
    EXPECT_TRUE(facts.metadata.icc.empty());
    EXPECT_NE(Dropped(facts).find("reaches past the end of the file"), std::string::npos) << Dropped(facts);
}

// Found by the conversion fuzzer: biXPelsPerMeter and biYPelsPerMeter are
// signed, and one of 0x80000000 was read as 2147483648 per metre, which the
// PNG output then wrote past the bound of PNG's numbers.
TEST(MetadataFacts, BmpNegativeDensityStatesNone) {
    struct Case {
        uint32_t across, down;
        bool given;
    };
    // 0x80000000 is the most negative signed value, 0xFFFFFFFF is -1 and 0x7FFFFFFF the largest
    // positive one, which still counts. One bad axis, negative or zero, drops the density as a
    // whole, even with 3780 on the other.
    const Case cases[] = {{3780, 2835, true},
                          {0x80000000, 3780, false},
                          {3780, 0xFFFFFFFF, false},
                          {0, 3780, false},
                          {0x7FFFFFFF, 1, true}};
    for (const Case &c : cases) {
        pvtest::BmpLayout layout = pvtest::PictureLayout(24, {{0x102030}}, true);
        Bytes file = pvtest::BuildBmp(layout);
        // Overwrites the two density fields in the finished file, at 38 and 42, low byte first.
        for (int i = 0; i < 4; ++i) {
            file[14 + 24 + i] = static_cast<uint8_t>(c.across >> (8 * i));
            file[14 + 28 + i] = static_cast<uint8_t>(c.down >> (8 * i));
        }
        const pvhost::Density density = FactsOf(file).metadata.density;
        EXPECT_EQ(density.given(), c.given) << c.across << " x " << c.down;
        if (c.given) {
            EXPECT_EQ(density, (pvhost::Density{pvhost::Density::Unit::PerMetre, c.across, c.down}));
        }
    }
}

TEST(IccFacts, ReadsTheV4MultiLanguageDescription) {
    Bytes profile = pvtest::MakeIccProfile("GRAY", "", 600);
    // Byte 8 is the major version of the profile.
    profile[8] = 4;
    // An 'mluc' tag with one record of UTF-16BE "Grå".
    const Bytes tag = {'m', 'l', 'u', 'c', 0, 0, 0, 0, 0, 0, 0,  1, 0,   0, 0,   12, 'e',
                       'n', 'U', 'S', 0,   0, 0, 6, 0, 0, 0, 28, 0, 'G', 0, 'r', 0,  0xE5};
    // The first tag's data begins at 144, right behind the one-entry table. The new tag is 34
    // bytes: 28 of header and record, which is why the record gives 28 as the text's offset, and 6
    // of text.
    std::copy(tag.begin(), tag.end(), profile.begin() + 144);
    // The low byte of the tag's big-endian size at 140 to 143; enough for a tag under 256 bytes as
    // long as the three bytes above it are zero.
    profile[143] = static_cast<uint8_t>(tag.size());
    const pvhost::IccFacts facts = pvhost::ReadIccFacts(profile.data(), profile.size());
    EXPECT_TRUE(facts.sound()) << facts.damage;
    EXPECT_TRUE(facts.grey());
    // The description comes out as UTF-8, so the single UTF-16 unit 0x00E5 becomes the two bytes
    // C3 A5.
    EXPECT_EQ(facts.description, "Gr\xC3\xA5");
}

}  // namespace
