// The reason a file of a format the library does not read is refused names
// that format, from its signature: read from a file's bytes, from a stream
// that gives one byte at a time, and inside a container.
#include "foreign_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis.h"
#include "errors.h"
#include "header_facts.h"
#include "input_bytes.h"
#include "support/qbx_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A literal's bytes, NULs included.
template <size_t N>
std::string Text(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// An "ftyp" box with these brands (the first is the major brand), then a
// little of what follows.
Bytes MediaFile(const std::vector<std::string> &brands) {
    std::string box = "ftyp" + brands.at(0) + std::string(4, '\0');
    for (size_t i = 1; i < brands.size(); ++i) box += brands[i];
    const auto size = static_cast<uint32_t>(box.size() + 4);
    const std::string head{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                           static_cast<char>(size)};
    return Of(head + box + Text("\0\0\0\x20meta") + std::string(40, '\0'));
}

std::string Refusal(const Bytes &bytes) {
    return pvhost::WhyHeaderRefused(pvhost::ReadHeaderFacts(bytes.data(), bytes.size()));
}

// What ReadStreamed refuses a stream of `bytes` with, given one byte a read.
std::string StreamedRefusal(const Bytes &bytes) {
    size_t at = 0;
    const pvhost::StreamRead read = [&](uint8_t *into, size_t count) -> size_t {
        if (count == 0 || at >= bytes.size()) return 0;
        *into = bytes[at++];
        return 1;
    };
    try {
        pvhost::ReadStreamed(read, "x", pvhost::StreamContent::Image);
    } catch (const pvhost::HostError &error) {
        EXPECT_EQ(error.kind, pvhost::ErrorKind::UnknownFormat);
        return error.what();
    }
    return "read";
}

struct Case {
    const char *name;
    Bytes bytes;
    std::string reason;
};

std::vector<Case> Cases() {
    const std::string notRead = ", which this library does not read";
    const std::string unknown = "not an image this library recognises";
    const std::string tail(24, '\0');
    return {
        {"WebP", Of(Text("RIFF\x24\0\0\0WEBPVP8 ") + tail), "a WebP file" + notRead},
        {"a RIFF of another kind", Of(Text("RIFF\x24\0\0\0WAVEfmt ") + tail), unknown},
        {"TIFF, little-endian", Of(Text("II*\0\x08\0\0\0") + tail), "a TIFF file" + notRead},
        {"TIFF, big-endian", Of(Text("MM\0*\0\0\0\x08") + tail), "a TIFF file" + notRead},
        {"BigTIFF", Of(Text("II+\0\x08\0\0\0") + tail), "a TIFF file" + notRead},
        {"HEIF", MediaFile({"heic", "mif1", "heic"}), "a HEIF file" + notRead},
        {"HEIF by its compatible brand", MediaFile({"msf1", "iso8"}), "a HEIF file" + notRead},
        {"AVIF", MediaFile({"avif", "mif1", "miaf"}), "an AVIF file" + notRead},
        {"AVIF behind a HEIF major brand", MediaFile({"mif1", "mif1", "avif"}), "an AVIF file" + notRead},
        {"an AVIF sequence", MediaFile({"avis", "msf1"}), "an AVIF file" + notRead},
        {"an MP4 video", MediaFile({"isom", "iso2", "mp41"}), unknown},
        // A brand past the end of the box belongs to the next box.
        {"a brand past the box",
         Of(Text("\0\0\0\x10"
                 "ftypisom\0\0\0\0"
                 "avif") +
            tail),
         unknown},
        {"too short for its signature", Of("RIFF"), "too short to be an image (4 bytes)"},
    };
}

TEST(ForeignFormats, TheRefusalNamesTheFormatFromItsSignature) {
    for (const Case &test : Cases()) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Refusal(test.bytes), test.reason);
        if (test.bytes.size() >= 8) {
            EXPECT_EQ(StreamedRefusal(test.bytes), "cannot read x: " + test.reason);
        }
    }
}

TEST(ForeignFormats, AContainerNamesTheFormatOfItsImage) {
    const Bytes webp = Of(Text("RIFF\x24\0\0\0WEBPVP8 ") + std::string(24, '\0'));
    EXPECT_EQ(Refusal(pvtest::QbxContainer({}, webp)),
              "the embedded image is a WebP file, which this library does not read");
}

}  // namespace
