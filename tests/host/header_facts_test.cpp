// The header facts held to the library, over every corpus file and a table
// of fixtures made in code (with every fixture cut short at several points):
// the format the facts name is that of the decoder pvReadImageInfo picks;
// the size they read is the one it reports; where they say no pixel can be
// transparent, every decoded alpha is 255; every refusal carries a reason;
// and a file whose header they call sound is accepted.
#include "header_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "api/decoder_handle.h"
#include "diagnosis.h"
#include "errors.h"
#include "image_source.h"
#include "support/bmp_builder.h"
#include "support/decode.h"
#include "support/gif_builder.h"
#include "support/jpeg_builder.h"
#include "support/memory_stream.h"
#include "support/png_builder.h"
#include "support/qbx_builder.h"
#include "support/sample_images.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The name labels a failure twice: as the trace scope in Check, and as the input's name handed to
// InputBytes.
struct NamedFile {
    std::string name;
    Bytes bytes;
};

// Also called with no bytes at all, through the "empty" fixture, so ReadHeaderFacts has to cope
// with a size of 0.
pvhost::HeaderFacts FactsOf(const Bytes &bytes) { return pvhost::ReadHeaderFacts(bytes.data(), bytes.size()); }

// The format of the decoder that pvReadImageInfo created, by its class.
std::string DecoderFormat(const DecodeContext &context) {
    // With no handle there is no decoder class to ask, and "unknown" is the word the facts use for
    // the same outcome, so the two strings compare equal in Check.
    const Pavo::Image::DecoderHandle *handle = Pavo::Image::HandleOf(context);
    if (handle == nullptr) return "unknown";
    // The text of typeid's name is up to the compiler and may be mangled or carry namespaces, so
    // the class name is looked for inside it and not compared whole. The handle's decoder is
    // dereferenced so that the class of the object itself is named.
    const std::string name = typeid(*handle->decoder).name();
    for (const auto &[decoder, format] : {std::pair<const char *, const char *>{"QbxDecoder", "QBX"},
                                          {"PngDecoder", "PNG"},
                                          {"JpgDecoder", "JPEG"},
                                          {"BmpDecoder", "BMP"},
                                          {"GifDecoder", "GIF"}}) {
        if (name.find(decoder) != std::string::npos) return format;
    }
    // No format in the facts reads like this, so a decoder class that is not in the table fails
    // the comparison in Check and shows its name there.
    return "another decoder: " + name;
}

bool AllOpaque(const pvhost::PictureView &picture) { return !picture.hasTransparency(); }

// What the facts say, for a failure message.
std::string Said(const pvhost::HeaderFacts &image) {
    // Callers pass the innermost facts, so for a container the message describes the embedded
    // image.
    return " (the facts: " + image.format + (image.sound ? ", sound" : ", not sound") +
           (image.note.empty() ? "" : ", \"" + image.note + "\"") + ")";
}

// What the checks met, so that a table that stopped reaching a case shows.
struct Tally {
    // The three counts are added up over a whole run of files, and the tests hold them to minimums
    // at the end. A file counts once as refused; the other two count frames, so an animation can
    // add several.
    size_t refused = 0;  // pvReadImageInfo refused the file
    size_t opaque = 0;   // decoded pixels the facts call opaque were looked at
    // Frames with transparency where the facts allowed it. A frame that was allowed transparency
    // but came out opaque is counted nowhere.
    size_t transparent = 0;
};

// Every check on one file. A GIF's frames are decoded in order into one
// buffer, as the hosts decode them; a container's rectangles are views of
// its one image, so its frame 0 is the whole of it.
void Check(const NamedFile &file, Tally &tally) {
    SCOPED_TRACE(file.name);
    const pvhost::HeaderFacts facts = FactsOf(file.bytes);
    // Two levels are in play below: the outer facts name the format, since the library picks its
    // decoder by the outer file, while size, soundness and note come from the innermost image. For
    // a plain image file the size and format checks concern the same header.
    const pvhost::HeaderFacts &image = facts.innermost();
    // Stays null when the constructor throws, which is how the code after the try block tells a
    // refusal from an accepted file.
    pvhost::ImageSource *opened = nullptr;
    std::unique_ptr<pvhost::ImageSource> source;
    try {
        source =
            std::make_unique<pvhost::ImageSource>(pvhost::InputBytes(file.name, file.bytes.data(), file.bytes.size()));
        opened = source.get();
    } catch (const pvhost::HostError &error) {
        // A refusal names what the facts saw: no known format, a note on the
        // header, or data behind a header the facts found sound (the JPEG
        // and GIF decoders read more than their headers when they accept).
        const bool reasoned = image.format == "unknown" || (!image.sound && !image.note.empty()) ||
                              (image.sound && (image.format == "JPEG" || image.format == "GIF"));
        // Three grounds are enough: an unknown format, an unsound header with a note, or a sound
        // JPEG or GIF header. An unsound header without a note fails here, because a user would be
        // told nothing.
        EXPECT_TRUE(reasoned) << "refused without a reason: " << error.what() << Said(image);
        // The opposite direction: for PNG, BMP and the other formats a sound header is a promise
        // that the library accepts the file.
        EXPECT_FALSE(image.sound && image.format != "JPEG" && image.format != "GIF")
            << "a sound " << image.format << " header is refused: " << error.what() << Said(image);
    }
    if (opened == nullptr) {
        // The throwing constructor left no source whose context could be asked, so the library is
        // run again directly on the same bytes, just to learn which decoder it chose.
        ++tally.refused;
        // The front end still made the decoder it refused with.
        DecodeContext context;
        pvCreateDecoder(&context);
        // The stream must be in the context before pvReadImageInfo reads from it, and must outlive
        // the context's use. Declared in this block, it is still alive when pvDestroyDecoder runs.
        pvtest::MemoryStream stream(file.bytes);
        context.stream = stream.stream();
        // The result is not looked at, since the file has already been refused once; what matters
        // is the decoder left in the context.
        pvReadImageInfo(&context);
        // An EXPECT and not an ASSERT: a mismatch must not return from here, or the decoder would
        // not be destroyed.
        EXPECT_EQ(facts.format, DecoderFormat(context));
        pvDestroyDecoder(&context);
        return;
    }
    const DecodeContext &context = opened->context();
    EXPECT_EQ(facts.format, DecoderFormat(context));
    EXPECT_EQ(image.width, context.width) << Said(image);
    EXPECT_EQ(image.height, context.height) << Said(image);
    // A size the hosts do not decode ends the check here. Format and size have been compared by
    // now, but no pixels are decoded and no frame is tallied.
    if (!pvhost::WhySizeNotDecoded(facts, context.width, context.height).empty()) return;
    // qbxInfo may be null, so it is tested before its rectangles are.
    const bool rectangles = context.qbxInfo != nullptr && context.qbxInfo->uvRects != nullptr;
    const int32_t frames = rectangles ? 1 : opened->frameCount();
    for (int32_t frame = 0; frame < frames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        try {
            const pvhost::PictureView picture = rectangles ? opened->frame(0) : opened->frame(frame);
            // The claim runs one way. Without transparency in the facts each pixel must be opaque;
            // with it a frame may still turn out opaque, as a colour key that no pixel uses shows,
            // and that is no failure.
            if (!facts.transparency) {
                EXPECT_TRUE(AllOpaque(picture)) << "a pixel the facts call opaque is transparent" << Said(image);
                ++tally.opaque;
            } else {
                tally.transparent += picture.hasTransparency() ? 1 : 0;
            }
        } catch (const pvhost::HostError &error) {
            // A frame refused names why, or at least that the data failed.
            EXPECT_NE(std::string(error.what()).find(": "), std::string::npos);
            // Later frames are drawn into the same buffer, so after a failed one there is no sound
            // picture left to judge them by.
            break;
        }
    }
}

// ------------------------------------------------------------ fixtures

Bytes Png(int colourType, int bitDepth, uint32_t width, uint32_t height, bool interlaced = false) {
    pvtest::PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = colourType;
    layout.bitDepth = bitDepth;
    layout.interlaced = interlaced;
    // Samples per pixel by PNG colour type: grey (0) and palette (3) have one, grey with alpha (4)
    // two, RGB (2) three and RGBA (6) four.
    const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    // The largest sample of this depth: 1 at one bit, 255 at eight, 65535 at sixteen.
    const uint32_t top = (1u << bitDepth) - 1;
    for (uint32_t i = 0; i < width * height; ++i) {
        for (int c = 0; c < channels; ++c) {
            // In the two colour types with an alpha channel, alpha is the last sample of the
            // pixel.
            const bool alpha = (colourType == 4 || colourType == 6) && c == channels - 1;
            // Alpha is always at its top value, so these pixels are opaque even where the format
            // has an alpha channel. Colours come from a fixed pattern: at eight bits, pixel 7's
            // third RGB sample is (7 * 37 + 2 * 11) % 256 = 25. Palette indices are taken modulo 4
            // to stay inside the four entries set below.
            layout.samples.push_back(
                static_cast<uint16_t>(alpha ? top : (i * 37 + c * 11) % (colourType == 3 ? 4 : top + 1)));
        }
    }
    if (colourType == 3) layout.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    return pvtest::BuildPng(layout);
}

// Builds a 3 by 2 picture and lets `change` alter the layout after the defaults are filled in and
// before the file is built, so a fixture states just what sets it apart.
Bytes PngWith(int colourType, const std::function<void(pvtest::PngLayout &)> &change) {
    pvtest::PngLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.colorType = colourType;
    const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    // Samples repeat 0, 1, 2. In a one-channel picture the six pixels are 0, 1, 2, 0, 1, 2; in RGB
    // each pixel is the colour (0, 1, 2). The transparency fixtures pick their keys from these
    // values.
    for (int i = 0; i < 6 * channels; ++i) layout.samples.push_back(static_cast<uint16_t>(i % 3));
    // Three entries, one for each of the indices 0 to 2.
    if (colourType == 3) layout.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0};
    change(layout);
    return pvtest::BuildPng(layout);
}

// The chunks of a PNG file, each whole.
std::vector<Bytes> ChunksOf(const Bytes &png) {
    std::vector<Bytes> chunks;
    // Starts behind the eight signature bytes. A chunk takes 12 bytes besides its data: four of
    // length, four of type and four of checksum.
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length =
            size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
        // The length is taken from the file as it stands, so this is for well-formed PNGs from the
        // builder, not for cut ones.
        chunks.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at),
                            png.begin() + static_cast<std::ptrdiff_t>(at + 12 + length));
        at += 12 + length;
    }
    return chunks;
}

// `png` with `chunk` put in before its chunk number `before`.
Bytes Inserted(const Bytes &png, size_t before, const Bytes &chunk) {
    // Chunk 0 is IHDR, so `before` = 1 puts the new chunk right behind it. The chunks are carried
    // over as bytes with the checksums they have, which lets a deliberately damaged one through.
    std::vector<Bytes> chunks = ChunksOf(png);
    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(before), chunk);
    return pvtest::PngFile(chunks);
}

Bytes Jpeg(pvtest::JpegColour colour, bool progressive) {
    return pvtest::BuildJpeg(pvtest::MakeJpegLayout(colour, 24, 16, 2, 2, progressive));
}

pvtest::GifImage Image(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    pvtest::GifImage image = pvtest::SolidImage(left, top, width, height, 1);
    // The indices cycle through 0 to 3, so a four-colour table is used in full, and in an image
    // four pixels wide each column holds one index.
    for (size_t i = 0; i < image.indices.size(); ++i) image.indices[i] = static_cast<uint8_t>(i % 4);
    return image;
}

std::vector<NamedFile> CraftedFiles() {
    std::vector<NamedFile> files;
    // PNG: every colour type, the ways a tRNS chunk gives alpha or none.
    files.push_back({"png grey", Png(0, 8, 5, 4)});
    files.push_back({"png grey 1-bit", Png(0, 1, 9, 3)});
    files.push_back({"png grey 16-bit", Png(0, 16, 4, 4)});
    files.push_back({"png rgb", Png(2, 8, 5, 4)});
    files.push_back({"png palette", Png(3, 8, 5, 4)});
    files.push_back({"png grey alpha", Png(4, 8, 5, 4)});
    files.push_back({"png rgba", Png(6, 8, 5, 4)});
    files.push_back({"png rgba interlaced", Png(6, 8, 9, 9, true)});
    // Grey 1 is the value of two of the six pixels, so the key takes effect.
    files.push_back({"png grey colour key", PngWith(0, [](pvtest::PngLayout &p) { p.transparentGrey = 1; })});
    // No sample is 200: the file has a tRNS chunk, yet each decoded pixel is opaque.
    files.push_back({"png grey colour key unused", PngWith(0, [](pvtest::PngLayout &p) { p.transparentGrey = 200; })});
    // The key is the colour that all six pixels have, so the whole picture is transparent.
    files.push_back({"png rgb colour key", PngWith(2, [](pvtest::PngLayout &p) {
                         p.transparentRgb = std::vector<uint16_t>{0, 1, 2};
                     })});
    // Entry 1 is transparent and two pixels use it. Entry 2 has no alpha in the list, and PNG
    // counts such entries as opaque.
    files.push_back({"png palette alpha", PngWith(3, [](pvtest::PngLayout &p) { p.paletteAlpha = {255, 0}; })});
    files.push_back({"png palette alpha opaque", PngWith(3, [](pvtest::PngLayout &p) {
                         p.paletteAlpha = {255, 255};
                     })});
    {
        // What libpng refuses, or passes over, before the image data.
        const Bytes rgb = Png(2, 8, 5, 4), palette = Png(3, 8, 5, 4);
        // The numbers below rely on the order the builder writes: IHDR, IDAT, IEND for the RGB
        // file, and IHDR, PLTE, IDAT, IEND for the palette file. If the builder split its image
        // data or added a chunk, they would point at the wrong ones.
        const std::vector<Bytes> rgbChunks = ChunksOf(rgb), paletteChunks = ChunksOf(palette);
        Bytes badText = pvtest::PngChunk("tEXt", {'a', 0, 'b'});
        // The last byte of a chunk belongs to its checksum, so flipping a bit there leaves the
        // data as it was and breaks just the check.
        badText.back() ^= 1;
        Bytes badPalette = paletteChunks[1];
        badPalette.back() ^= 1;
        files.push_back({"png text chunk checksum wrong", Inserted(rgb, 1, badText)});
        // The case of a chunk type's first letter carries meaning in PNG: a capital marks a
        // critical chunk, which a reader may not pass over when it does not know it, and a small
        // letter an ancillary one, which it may.
        files.push_back({"png unknown critical chunk", Inserted(rgb, 1, pvtest::PngChunk("ABCD", {1, 2, 3}))});
        files.push_back({"png unknown ancillary chunk", Inserted(rgb, 1, pvtest::PngChunk("abCD", {1, 2, 3}))});
        // PNG allows only ASCII letters in a chunk type.
        files.push_back({"png chunk type with a digit", Inserted(rgb, 1, pvtest::PngChunk("a1cd", {1, 2, 3}))});
        files.push_back({"png second IHDR", Inserted(rgb, 1, rgbChunks[0])});
        files.push_back({"png no image data", pvtest::PngFile({rgbChunks[0], rgbChunks.back()})});
        files.push_back({"png palette image without PLTE",
                         pvtest::PngFile({paletteChunks[0], paletteChunks[2], paletteChunks[3]})});
        files.push_back({"png PLTE checksum wrong",
                         pvtest::PngFile({paletteChunks[0], badPalette, paletteChunks[2], paletteChunks[3]})});
        // A palette entry is three bytes, so a length of four is not a whole number of entries.
        files.push_back(
            {"png PLTE of four bytes", pvtest::PngFile({paletteChunks[0], pvtest::PngChunk("PLTE", {0, 0, 0, 1}),
                                                        paletteChunks[2], paletteChunks[3]})});
        files.push_back({"png second PLTE", Inserted(palette, 2, paletteChunks[1])});
        // RGB images do not need a palette, so the same bad length is a case of its own here.
        files.push_back(
            {"png rgb with a PLTE of four bytes", Inserted(rgb, 1, pvtest::PngChunk("PLTE", {0, 0, 0, 1}))});
        files.push_back({"png tRNS before PLTE", Inserted(palette, 1, pvtest::PngChunk("tRNS", {0}))});
        files.push_back({"png tRNS checksum wrong then sound", [&] {
                             Bytes bad = pvtest::PngChunk("tRNS", {0});
                             bad.back() ^= 1;
                             // Both go in at position 2, and the second insertion pushes the first
                             // one back. The order is IHDR, PLTE, the damaged tRNS, the sound
                             // tRNS, then the image data.
                             return Inserted(Inserted(palette, 2, pvtest::PngChunk("tRNS", {0})), 2, bad);
                         }()});
        Bytes wide = rgb;
        // The width begins at byte 16: eight bytes of signature, four of the chunk's length and
        // four of its type come first.
        wide[16] = 0;
        wide[17] = 0x0F;
        wide[18] = 0x42;
        wide[19] = 0x41;  // 1000001 pixels
        // The 13 header bytes are wrapped in a new chunk, so that the checksum fits the altered
        // width and the size alone is at issue.
        files.push_back({"png wider than libpng's limit",
                         pvtest::PngFile({pvtest::PngChunk("IHDR", Bytes(wide.begin() + 16, wide.begin() + 29)),
                                          rgbChunks[1], rgbChunks[2]})});
        Bytes badCrc = rgb;
        // Byte 29 is the first byte of IHDR's checksum, right behind its 13 bytes of data.
        badCrc[29] ^= 1;
        files.push_back({"png IHDR checksum wrong", badCrc});
        Bytes zeroWidth(rgb.begin() + 16, rgb.begin() + 29);
        std::memset(zeroWidth.data(), 0, 4);
        files.push_back(
            {"png width 0", pvtest::PngFile({pvtest::PngChunk("IHDR", zeroWidth), rgbChunks[1], rgbChunks[2]})});
    }
    // JPEG: the colour spaces, sequential and progressive, and a stray byte.
    for (const bool progressive : {false, true}) {
        const std::string kind = progressive ? " progressive" : "";
        files.push_back({"jpeg ycbcr" + kind, Jpeg(pvtest::JpegColour::YCbCr, progressive)});
        files.push_back({"jpeg grey" + kind, Jpeg(pvtest::JpegColour::Grey, progressive)});
        files.push_back({"jpeg cmyk" + kind, Jpeg(pvtest::JpegColour::CmykAdobe, progressive)});
    }
    {
        // libjpeg passes over bytes that are no marker, and a stuffed zero.
        const Bytes jpeg = Jpeg(pvtest::JpegColour::YCbCr, false);
        // 0xC0 is the frame header of a baseline JPEG, which is why the sequential file is used
        // here; a progressive one has another marker. Each insertion below is skipped when the
        // marker was not found.
        const long sof = pvtest::FindJpegMarker(jpeg, 0xC0);
        const long sos = pvtest::FindJpegMarker(jpeg, 0xDA);
        Bytes stray = jpeg, junk = jpeg, secondStart = jpeg;
        if (sos > 0) stray.insert(stray.begin() + sos, 0x00);
        files.push_back({"jpeg stray byte before the scan", stray});
        // The two trailing 0xFF bytes run into the marker's own 0xFF. JPEG allows such fill bytes
        // before a marker, so the frame header can still be found.
        if (sof > 0) junk.insert(junk.begin() + sof, {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xFF});
        files.push_back({"jpeg junk and a stuffed zero before the frame header", junk});
        if (sof > 0) secondStart.insert(secondStart.begin() + sof, {0xFF, 0xD8});
        files.push_back({"jpeg second start of image", secondStart});
    }
    // BMP: rows that the file cuts off, run-length data that skips pixels,
    // headers the library refuses.
    {
        pvtest::BmpLayout rows = pvtest::PictureLayout(24, {{1, 2}, {3, 4}, {5, 6}}, true);
        Bytes cut = pvtest::BuildBmp(rows);
        // A row of two 24-bit pixels is 6 bytes, padded to 8, so this takes off exactly one stored
        // row.
        cut.resize(cut.size() - 8);
        files.push_back({"bmp last row cut", cut});
        pvtest::BmpLayout skip = pvtest::PictureLayout(8, {{1, 2, 3}, {3, 2, 1}}, false, pvtest::Grays(256));
        skip.compression = pvtest::kBiRle8;
        // The first row gets one pixel out of three and then ends, so two pixels are never
        // written; the second row is filled by a run of three.
        skip.pixels = pvtest::RleBytes().Run(1, 9).EndOfLine().Run(3, 4).EndOfBitmap().bytes();
        files.push_back({"bmp rle8 skipping pixels", pvtest::BuildBmp(skip)});
        pvtest::BmpLayout tall;
        tall.height = 20000;
        files.push_back({"bmp height 20000", pvtest::BuildBmp(tall)});
        pvtest::BmpLayout wide;
        wide.width = 20000;
        // Three bytes for each of the 20000 pixels of a row.
        wide.pixels.assign(60000, 0);
        files.push_back({"bmp width 20000", pvtest::BuildBmp(wide)});
        pvtest::BmpLayout os2;
        os2.infoSize = 12;
        files.push_back({"bmp OS/2 1.x header", pvtest::BuildBmp(os2)});
        pvtest::BmpLayout deep = pvtest::PictureLayout(24, {{1}}, false);
        // Changed after the layout was made for 24 bits, so the header alone departs from a sound
        // file.
        deep.bitCount = 2;
        files.push_back({"bmp bit count 2", pvtest::BuildBmp(deep)});
    }
    // GIF: transparency every way the facts know it, and images the library
    // refuses.
    {
        const std::vector<pvtest::Rgb> colours = pvtest::DistinctColours(4);
        files.push_back({"gif opaque frames", pvtest::ThreeFrameGif()});
        files.push_back({"gif every disposal", pvtest::AnimatedGif()});
        pvtest::GifBuilder keyed(4, 4, colours);
        // Index 2 fills a whole column of the picture, so the transparent index meets real pixels.
        keyed.graphicControl(10, 0, 2).image(Image(0, 0, 4, 4)).trailer();
        files.push_back({"gif transparent index", keyed.bytes()});
        pvtest::GifBuilder small(6, 6, colours);
        // The image covers columns and rows 1 to 3 of a 6 by 6 screen, which leaves a border that
        // no image draws.
        small.image(Image(1, 1, 3, 3)).trailer();
        files.push_back({"gif first image smaller than the screen", small.bytes()});
        pvtest::GifBuilder background(4, 4, colours);
        // The first image fills the screen and is cleared after it is shown; the second covers 4
        // of the 16 pixels, so 12 show what the clearing left.
        background.graphicControl(10, 2).image(Image(0, 0, 4, 4)).graphicControl(10).image(Image(0, 0, 2, 2)).trailer();
        files.push_back({"gif disposal to the background", background.bytes()});
        pvtest::GifBuilder noTable(4, 4);
        noTable.image(Image(0, 0, 4, 4)).trailer();
        files.push_back({"gif without a colour table", noTable.bytes()});
        pvtest::GifBuilder outside(4, 4, colours);
        // The second image starts at column 2 and is 4 wide, so it would end at column 6 of a
        // screen 4 wide.
        outside.image(Image(0, 0, 4, 4)).image(Image(2, 0, 4, 4)).trailer();
        files.push_back({"gif image outside the screen", outside.bytes()});
        pvtest::GifBuilder big(5000, 2, colours);
        big.image(Image(0, 0, 2, 2)).trailer();
        files.push_back({"gif screen 5000 wide", big.bytes()});
        // One whole-screen image whose data `change` alters.
        const auto single = [&colours](const std::function<void(pvtest::GifImage &)> &change) {
            pvtest::GifImage image = Image(0, 0, 4, 4);
            change(image);
            pvtest::GifBuilder gif(4, 4, colours);
            gif.image(image).trailer();
            return gif.bytes();
        };
        files.push_back({"gif image data cut short", single([](pvtest::GifImage &i) { i.dataBytes = 2; })});
        // Index 5 of a four-colour table stops the drawing of its row.
        files.push_back({"gif index outside the colour table", single([](pvtest::GifImage &i) {
                             // Index 9 is the second pixel of the third row. Two-bit codes reach
                             // no further than 3, so the code size has to grow to 3 bits, which
                             // reach 7, before a 5 can be written.
                             i.indices[9] = 5;
                             i.minCodeSize = 3;
                         })});
        // More bits than four colours need: the indices stay valid while the LZW codes start out
        // at nine bits.
        files.push_back({"gif eight-bit codes", single([](pvtest::GifImage &i) { i.minCodeSize = 8; })});
        pvtest::GifBuilder none(4, 4, colours);
        none.trailer();
        files.push_back({"gif without images", none.bytes()});
    }
    // Containers: around images, nested, and headers the library refuses.
    {
        const Bytes png = Png(6, 8, 5, 4);
        const Bytes gif = pvtest::ThreeFrameGif();
        files.push_back({"qbx around a png", pvtest::QbxContainer({}, png)});
        files.push_back({"qbx around a gif", pvtest::QbxContainer(pvtest::KeyChunk(1, 2, 3, 4), gif)});
        files.push_back({"qbx rectangles",
                         pvtest::QbxContainer(
                             pvtest::Cat({pvtest::UvChunk({{0, 0, 2, 2}, {2, 1, 5, 4}}), pvtest::AcChunk(100)}), png)});
        files.push_back({"qbx 4 deep", pvtest::NestedContainers(4, png)});
        files.push_back({"qbx 5 deep", pvtest::NestedContainers(5, png)});
        files.push_back({"qbx image inside the header", pvtest::Cat({pvtest::QbxHeader(10), png})});
        files.push_back({"qbx image outside the file", pvtest::Cat({pvtest::QbxHeader(5000), png})});
        // Here the two levels differ: the outer file is a container, while the image within has no
        // known format, and that is the reason Check accepts for the refusal.
        files.push_back({"qbx around nothing known", pvtest::QbxContainer({}, Bytes(40, 'x'))});
    }
    files.push_back({"empty", {}});
    const Bytes tiny = Png(0, 8, 1, 1);
    // One byte short of PNG's eight-byte signature.
    files.push_back({"seven bytes of a png", Bytes(tiny.begin(), tiny.begin() + 7)});
    files.push_back({"text", Bytes(100, 'a')});
    return files;
}

// Every fixture whole and cut short: inside its first bytes, its headers,
// halfway, and by its last byte.
std::vector<NamedFile> Fixtures() {
    std::vector<NamedFile> whole = CraftedFiles();
    // The loop variable is not const, so that the bytes can be moved out and not copied.
    for (pvtest::NamedImage &sample : pvtest::SampleImages()) {
        if (!sample.bytes.empty()) whole.push_back({"sample " + sample.name, std::move(sample.bytes)});
    }
    std::vector<NamedFile> files;
    for (const NamedFile &file : whole) {
        const size_t size = file.bytes.size();
        // Cuts of 0 or beyond the end are dropped by the test below, which also covers an empty
        // file, where size - 1 wraps round to the largest size_t. A file of 7 bytes is cut at 3
        // and 6 only. Equal cuts are not merged: at 40 bytes, 20 comes up twice and is simply
        // checked twice.
        for (const size_t cut : {size_t{8}, size_t{20}, size_t{40}, size / 2, size - 1}) {
            if (cut > 0 && cut < size) {
                files.push_back({file.name + ", first " + std::to_string(cut) + " bytes",
                                 Bytes(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(cut))});
            }
        }
        files.push_back(file);
    }
    return files;
}

TEST(HeaderFacts, HoldToTheLibraryOnEveryFixture) {
    const std::vector<NamedFile> files = Fixtures();
    Tally tally;
    for (const NamedFile &file : files) Check(file, tally);
    // These are minimums, not exact counts: new fixtures do not disturb them, while losing many,
    // or a branch of Check that is no longer reached, fails the test.
    EXPECT_GE(files.size(), 500u);
    EXPECT_GE(tally.refused, 150u);
    EXPECT_GE(tally.opaque, 40u);
    EXPECT_GE(tally.transparent, 50u);
}

TEST(HeaderFacts, HoldToTheLibraryOnEveryCorpusFile) {
    const std::filesystem::path corpus = pvtest::CorpusDir();
    // Without a corpus the test is reported as skipped, not failed, so the fixtures can be run
    // alone.
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    size_t files = 0;
    Tally tally;
    for (const std::filesystem::path &path : pvtest::FilesBelow(corpus)) {
        // Named by its path below the corpus, so that messages do not depend on where the corpus
        // lies.
        Check({std::filesystem::relative(path, corpus).string(), pvtest::ReadFile(path)}, tally);
        ++files;
    }
    EXPECT_GE(files, 700u);
    EXPECT_GE(tally.refused, 80u);
    EXPECT_GE(tally.opaque, 300u);
    EXPECT_GE(tally.transparent, 100u);
}

}  // namespace
