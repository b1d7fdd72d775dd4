// What an image file's own header says, read by the host from the first
// bytes: the details the library's records leave out (PNG bit depth and
// colour type, JPEG coding and subsampling, BMP bit count and compression,
// GIF loop count), and what looks damaged or unsupported in it. Every read is
// bounded and every field is checked against the file's size, so a hostile
// header costs a few small reads at most.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image_metadata.h"

namespace pvhost {

// Reads up to `count` bytes at `offset` into `into` and says how many.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t *into, size_t count)>;

struct HeaderFacts {
    // What the library's signature test makes of the first bytes: "QBX",
    // "PNG", "JPEG", "BMP", "GIF", or "unknown" (also for fewer than 8 bytes).
    std::string format = "unknown";
    uint64_t fileSize = 0;
    // For an "unknown" format: what the signature says the file is among
    // formats the library does not read ("a WebP file"), "" when it names
    // none (ForeignFormatOf).
    std::string foreign;
    // The size as the library reads it from the header (a GIF's logical
    // screen, a BMP's rows whichever way they are stored), which
    // pvReadImageInfo reports when it accepts the header; -1 when the header
    // ends before it. A container's is that of its embedded image.
    int64_t width = -1;
    int64_t height = -1;
    // The host read the header to its end and found nothing wrong with it.
    bool sound = false;
    // What is damaged or not decoded, for people ("an OS/2 1.x header",
    // "12-bit samples"); empty when nothing is known.
    std::string note;
    // The decoded pixels can hold alpha below 255: a PNG colour type with
    // alpha or a tRNS chunk; a GIF with a transparent index, disposal to the
    // background, a first image smaller than the screen, or image data that
    // ends early or holds an index outside its colour table (what no image
    // covers stays transparent black; the GIF's data is decoded to tell, no
    // pixel kept); a BMP whose pixels do not all arrive (run-length data that
    // skips pixels, or rows cut off: they keep the host's zeroed buffer). A
    // 32-bit BMP's fourth byte is not read, and JPEG has no alpha. For a
    // container, that of the image inside. "Can": a colour key or a
    // transparent index need not occur in the pixels.
    bool transparency = false;
    // A GIF image that reaches outside the logical screen, which the library
    // refuses whole; frame -1 when there is none.
    struct OutsideImage {
        int32_t frame = -1;
        uint32_t screenWidth = 0, screenHeight = 0;
        uint32_t left = 0, top = 0, width = 0, height = 0;
    } outside;
    // Where the file ends before the pixels of `frame` (-1: it does not, or
    // nothing can tell) have all arrived: `rows` of `of` for uncompressed BMP
    // rows, -1 where only decoding could count them (GIF's compressed data).
    struct Truncation {
        int32_t frame = -1;
        int64_t rows = -1;
        int64_t of = 0;
    } truncation;
    // What the file carries beside the pixels (a JPEG's application
    // segments, a PNG's chunks before and after the image data, a BMP's
    // embedded profile and density), each block read whole and checked.
    ImageMetadata metadata;
    // What a JPEG decode holds besides the frame, for the memory a job
    // needs: each component's sampling factors, and whether libjpeg keeps
    // every coefficient of the whole image at once (progressive coding, or
    // a first scan that carries fewer components than the frame, which
    // tells that more scans follow).
    struct JpegLayout {
        struct Sampling {
            int horizontal = 1, vertical = 1;
        };
        std::vector<Sampling> components;
        bool wholeImageCoefficients = false;
    } jpeg;
    // What the header says, named as `info` prints it.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    // A container's embedded image.
    std::shared_ptr<const HeaderFacts> embedded;

    // The image that the library ends up decoding: this one, or the one
    // inside the container(s).
    const HeaderFacts &innermost() const { return embedded ? embedded->innermost() : *this; }
};

// The facts of the `size` bytes that `read` reaches.
HeaderFacts ReadHeaderFacts(const ReadAt &read, uint64_t size);
// The facts of `size` bytes in memory.
HeaderFacts ReadHeaderFacts(const uint8_t *bytes, size_t size);

// The library's signature test on the first `count` bytes of a stream.
std::string SniffFormat(const uint8_t *bytes, size_t count);

// The EXIF orientation (1-8) of the image the library decodes (a
// container's embedded JPEG included); 0 when there is none.
int OrientationOf(const HeaderFacts &facts);

}  // namespace pvhost
