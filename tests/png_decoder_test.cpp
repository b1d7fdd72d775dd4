// The PNG decoder: transformations by colour type, hasAlpha, interlacing, the
// frame-request limits and failures from the stream.
#include <gtest/gtest.h>

#include <cstring>

#include "support/decode.h"
#include "support/decode_session.h"
#include "support/memory_stream.h"
#include "support/png_builder.h"

namespace {

using pvtest::Call;
using pvtest::DecodeSession;
using pvtest::kUntouched;
using pvtest::MemoryStream;
using pvtest::PngLayout;

// One pixel as the decoder delivers it.
struct Bgra {
    // Expected pixels list blue first while PNG samples list red first, so samples {1, 2, 3}
    // appear in the tables as {3, 2, 1, 255}.
    uint8_t b, g, r, a;
};

// Written member by member into one run without row padding, the layout of Decoded::pixels, so
// that whole pictures compare with a single vector equality.
std::vector<uint8_t> Flatten(const std::vector<Bgra> &pixels) {
    std::vector<uint8_t> out;
    for (const Bgra &p : pixels) out.insert(out.end(), {p.b, p.g, p.r, p.a});
    return out;
}

// Samples are given at the picture's own bit depth, not scaled to 8 bits: a 1-bit grey picture
// takes 0 and 1, a 16-bit one values up to 0xFFFF. Palette pictures take indexes.
PngLayout Picture(uint32_t width, uint32_t height, int colorType, int bitDepth, std::vector<uint16_t> samples) {
    PngLayout p;
    p.width = width;
    p.height = height;
    p.colorType = colorType;
    p.bitDepth = bitDepth;
    p.samples = std::move(samples);
    return p;
}

// A picture of every pixel position in a distinct colour, RGBA 8-bit.
PngLayout Gradient(uint32_t width, uint32_t height) {
    // The colours are distinct up to 256 columns and rows, because 7 and 13 are odd and so do not
    // repeat modulo 256 before that. Pixel (2, 1) becomes red 14, green 13, blue 3, alpha 253.
    std::vector<uint16_t> samples;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            samples.insert(samples.end(), {static_cast<uint16_t>(x * 7 % 256), static_cast<uint16_t>(y * 13 % 256),
                                           static_cast<uint16_t>((x + y) % 256), static_cast<uint16_t>(255 - x % 256)});
        }
    }
    return Picture(width, height, 6, 8, std::move(samples));
}

// hasAlpha follows the colour type alone: 1 for types 4 and 6, which store an alpha channel, and 0
// for the others, even where a tRNS chunk makes some of the expected pixels transparent.
struct AlphaCase {
    const char *name;
    PngLayout picture;
    int32_t hasAlpha;
    std::vector<Bgra> pixels;
};

std::vector<AlphaCase> AlphaCases() {
    std::vector<AlphaCase> cases;
    cases.push_back(
        {"grey8", Picture(3, 1, 0, 8, {0, 128, 255}), 0, {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}});
    cases.push_back({"grey1", Picture(2, 1, 0, 1, {0, 1}), 0, {{0, 0, 0, 255}, {255, 255, 255, 255}}});
    // Low depths are stretched to the full range by repeating the bits: the 4-bit sample 0x3
    // becomes 0x33, and 0xF becomes 0xFF.
    cases.push_back({"grey4", Picture(2, 1, 0, 4, {0x3, 0xF}), 0, {{0x33, 0x33, 0x33, 255}, {255, 255, 255, 255}}});
    cases.push_back(
        {"grey16", Picture(2, 1, 0, 16, {0x1234, 0xFEDC}), 0, {{0x12, 0x12, 0x12, 255}, {0xFE, 0xFE, 0xFE, 255}}});
    {
        // Both pixels equal to the transparent grey get alpha 0 but keep their colour value of 10.
        AlphaCase c{
            "grey8_tRNS", Picture(3, 1, 0, 8, {10, 20, 10}), 0, {{10, 10, 10, 0}, {20, 20, 20, 255}, {10, 10, 10, 0}}};
        c.picture.transparentGrey = 10;
        cases.push_back(c);
    }
    cases.push_back({"rgb8", Picture(2, 1, 2, 8, {1, 2, 3, 200, 100, 50}), 0, {{3, 2, 1, 255}, {50, 100, 200, 255}}});
    // 16-bit samples keep their high byte and are not rounded. 0x22FF tells the two apart: 8959 /
    // 257 is about 34.9 and would round to 0x23, but 0x22 is expected.
    cases.push_back({"rgb16", Picture(1, 1, 2, 16, {0x1100, 0x22FF, 0x3380}), 0, {{0x33, 0x22, 0x11, 255}}});
    {
        // The second pixel differs from the transparent colour in blue alone, so it stays opaque
        // only if all three channels are compared.
        AlphaCase c{"rgb8_tRNS", Picture(2, 1, 2, 8, {1, 2, 3, 1, 2, 4}), 0, {{3, 2, 1, 0}, {4, 2, 1, 255}}};
        c.picture.transparentRgb = std::vector<uint16_t>{1, 2, 3};
        cases.push_back(c);
    }
    {
        // The samples are indexes into RGB triplets: index 1 selects {4, 5, 6}, delivered as {6,
        // 5, 4}.
        AlphaCase c{"palette8", Picture(3, 1, 3, 8, {0, 1, 2}), 0, {{3, 2, 1, 255}, {6, 5, 4, 255}, {9, 8, 7, 255}}};
        c.picture.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        cases.push_back(c);
    }
    {
        // The tRNS table is shorter than the palette: the last entry stays opaque.
        AlphaCase c{"palette2_tRNS", Picture(3, 1, 3, 2, {0, 1, 2}), 0, {{3, 2, 1, 0}, {6, 5, 4, 128}, {9, 8, 7, 255}}};
        c.picture.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        c.picture.paletteAlpha = {0, 128};
        cases.push_back(c);
    }
    // Colour is not multiplied by alpha: the grey 7 survives beside an alpha of 0, and so do the
    // colours of the transparent pixel in rgba8.
    cases.push_back({"greyAlpha8", Picture(2, 1, 4, 8, {7, 0, 200, 99}), 1, {{7, 7, 7, 0}, {200, 200, 200, 99}}});
    cases.push_back({"greyAlpha16", Picture(1, 1, 4, 16, {0xAB01, 0x7F00}), 1, {{0xAB, 0xAB, 0xAB, 0x7F}}});
    cases.push_back(
        {"rgba8", Picture(2, 1, 6, 8, {1, 2, 3, 4, 250, 251, 252, 0}), 1, {{3, 2, 1, 4}, {252, 251, 250, 0}}});
    cases.push_back({"rgba16", Picture(1, 1, 6, 16, {0x1000, 0x2000, 0x3000, 0x4000}), 1, {{0x30, 0x20, 0x10, 0x40}}});
    return cases;
}

TEST(PngDecoder, ColourTypesGiveBgraAndHasAlphaFromTheTable) {
    for (const AlphaCase &c : AlphaCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = pvtest::BuildPng(c.picture);
        ASSERT_FALSE(file.empty());
        const pvtest::Decoded decoded = pvtest::DecodeBytes(file);
        ASSERT_TRUE(decoded.infoOk);
        ASSERT_TRUE(decoded.frameOk);
        EXPECT_EQ(decoded.width, static_cast<int32_t>(c.picture.width));
        EXPECT_EQ(decoded.height, static_cast<int32_t>(c.picture.height));
        EXPECT_EQ(decoded.hasAlpha, c.hasAlpha);
        EXPECT_EQ(decoded.frameCount, 0);
        EXPECT_EQ(decoded.pixels, Flatten(c.pixels));
        // The same pixels once more, Adam7-interlaced.
        PngLayout interlaced = c.picture;
        // These one-row pictures leave most Adam7 passes empty. In a row of three, pixel 0 comes
        // in pass 1, pixel 2 in pass 4 and pixel 1 in pass 6.
        interlaced.interlaced = true;
        const pvtest::Decoded again = pvtest::DecodeBytes(pvtest::BuildPng(interlaced));
        ASSERT_TRUE(again.frameOk);
        EXPECT_EQ(again.pixels, decoded.pixels);
        EXPECT_EQ(again.hasAlpha, c.hasAlpha);
    }
}

TEST(PngDecoder, InterlacedImageMatchesItsNonInterlacedTwin) {
    // Sizes that leave passes empty or partial.
    for (auto [w, h] : {std::pair{1u, 1u}, {2u, 3u}, {9u, 9u}, {13u, 11u}, {33u, 7u}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        PngLayout picture = Gradient(w, h);
        const pvtest::Decoded plain = pvtest::DecodeBytes(pvtest::BuildPng(picture));
        picture.interlaced = true;
        const pvtest::Decoded interlaced = pvtest::DecodeBytes(pvtest::BuildPng(picture));
        ASSERT_TRUE(plain.frameOk);
        ASSERT_TRUE(interlaced.frameOk);
        EXPECT_EQ(interlaced.pixels, plain.pixels);
        // The picture is still flagged as interlaced here, so libpng reads the interlaced file and
        // its result is held against the plain decoding, which ties all three together.
        const auto reference = pvtest::PngReferenceDecode(pvtest::BuildPng(picture));
        ASSERT_TRUE(reference);
        EXPECT_EQ(plain.pixels, reference->bgra);
    }
}

TEST(PngDecoder, PitchLimits) {
    const PngLayout picture = Gradient(5, 3);
    const std::vector<uint8_t> file = pvtest::BuildPng(picture);
    const auto reference = pvtest::PngReferenceDecode(file);
    ASSERT_TRUE(reference);
    // A row of five pixels takes 20 bytes. Pitch 21 shows that no multiple of four is required,
    // and 65532 is 4 * 16383, the row size of the widest frame allowed.
    struct Case {
        int32_t pitch;
        int32_t frame;
    };
    for (const Case &c : {Case{0, 1}, Case{20, 1}, Case{21, 1}, Case{65532, 1}, Case{65533, 0}, Case{-4, 0}}) {
        SCOPED_TRACE(c.pitch);
        DecodeSession session(file);
        EXPECT_TRUE(session.info());
        session.allocate(c.pitch);
        EXPECT_EQ(session.frame(), c.frame == 1);
        if (c.frame == 0) {
            EXPECT_EQ(session.context().state, 2);
            // Refused before libpng reads anything more.
            EXPECT_TRUE(session.untouched());
            continue;
        }
        for (int32_t y = 0; y < 3; ++y) {
            // Pitch 0 lays every row over row 0, so row 0 holds the last row.
            const int32_t target = c.pitch == 0 ? 0 : y;
            const int32_t source_row = c.pitch == 0 ? 2 : y;
            // The reference rows are packed, so they start 20 bytes apart whatever pitch the
            // session uses.
            EXPECT_EQ(0, std::memcmp(session.row(target), reference->bgra.data() + source_row * 20, 20));
            // Bytes beyond the row's pixels are never written.
            if (c.pitch > 20) {
                // The last row's padding is read as well, which relies on allocate() giving that
                // row the full pitch too.
                const uint8_t *padding = session.row(y) + 20;
                EXPECT_EQ(std::vector<uint8_t>(padding, padding + (c.pitch - 20)),
                          std::vector<uint8_t>(c.pitch - 20, kUntouched));
            }
        }
        if (c.pitch == 0) {
            // Byte 20 is the first after row 0's pixels. It would have changed had pitch 0 been
            // taken to mean tightly packed rows.
            EXPECT_EQ(session.buffer()[20], kUntouched);
        }
    }
}

TEST(PngDecoder, OversizedImagePassesInfoAndFailsFrame) {
    struct Case {
        uint32_t width, height;
        int32_t frame;
    };
    // Each dimension is tried at the limit and one above it, with the other held at 1, so that a
    // check missing on either side shows up.
    for (const Case &c : {Case{16383, 1, 1}, Case{16384, 1, 0}, Case{1, 16383, 1}, Case{1, 16384, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<uint8_t> file =
            pvtest::BuildPng(Picture(c.width, c.height, 0, 1, std::vector<uint16_t>(size_t{c.width} * c.height, 1)));
        DecodeSession session(file);
        EXPECT_TRUE(session.info());
        EXPECT_EQ(session.context().width, static_cast<int32_t>(c.width));
        EXPECT_EQ(session.context().height, static_cast<int32_t>(c.height));
        // The cap keeps the 16384-wide case at pitch 65532, which PitchLimits shows to be
        // accepted. The full row of 65536 bytes would exceed the pitch limit and hide what the
        // width does.
        session.allocate(static_cast<int32_t>(4 * std::min(c.width, 16383u)));
        EXPECT_EQ(session.frame(), c.frame == 1);
        if (c.frame == 1) {
            // Every sample is a 1-bit grey 1, which is white, so colour and alpha bytes alike are
            // 255.
            EXPECT_EQ(session.packed(), std::vector<uint8_t>(size_t{c.width} * c.height * 4, 255));
        }
    }
}

TEST(PngDecoder, ReadsOnlyForwardThroughReadCalls) {
    const std::vector<uint8_t> file = pvtest::BuildPng(Gradient(6, 5));
    DecodeSession session(file);
    ASSERT_TRUE(session.decode());
    const auto &calls = session.source().calls();
    // The front end's probe and step back, then libpng from the first byte on.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], (pvtest::CallRecord{Call::Read, 8, 0, 8, 0, 8}));
    EXPECT_EQ(calls[1], (pvtest::CallRecord{Call::Seek, -8, 1, 0, 8, 0}));
    EXPECT_EQ(calls[2], (pvtest::CallRecord{Call::Read, 8, 0, 8, 0, 8}));
    // The seek has returned the stream to 0. From there each read must start where the one before
    // ended, which rules out gaps, repeats and further seeks.
    uint32_t position = 0;
    for (size_t i = 2; i < calls.size(); ++i) {
        SCOPED_TRACE(pvtest::ToString(calls[i]));
        EXPECT_EQ(calls[i].call, Call::Read);
        EXPECT_EQ(calls[i].before, position);
        EXPECT_EQ(calls[i].result, calls[i].arg1);
        position = calls[i].after;
    }
    // png_read_end reads through IEND.
    EXPECT_EQ(position, file.size());
}

// Pixels that do not compress, so the image data spans several chunks.
PngLayout Noise(uint32_t width, uint32_t height) {
    PngLayout p = Picture(width, height, 6, 8, {});
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t{width} * height * 4; ++i) {
        // The generator wraps modulo 2^32, and its top byte is used because the low bits of such a
        // generator repeat after short periods. The fixed seed gives the same picture on each run.
        seed = seed * 1103515245u + 12345u;
        p.samples.push_back(static_cast<uint16_t>(seed >> 24));
    }
    return p;
}

TEST(PngDecoder, StreamFaultsFailCleanly) {
    const std::vector<uint8_t> file = pvtest::BuildPng(Noise(100, 100));
    const auto reference = pvtest::PngReferenceDecode(file);
    ASSERT_TRUE(reference);
    struct Case {
        const char *name;
        // The file size is passed in so that a fault can be placed relative to the end. The
        // lambdas capture nothing and therefore convert to this plain function pointer.
        void (*fault)(MemoryStream &, size_t size);
        int32_t info;
    };
    // Byte 20 lies inside IHDR, whose data starts at 16. IEND is 12 bytes long, so stopping 6
    // short cuts it in half: all image data is present and the frame must still fail. A limit of 5
    // bytes is below the 8 that the first read asks for.
    const Case cases[] = {
        {"ends in the header", [](MemoryStream &s, size_t) { s.truncateReadsAt(20); }, 0},
        {"ends in the image data",
         [](MemoryStream &s, size_t size) { s.truncateReadsAt(static_cast<uint32_t>(size / 2)); }, 1},
        {"ends before IEND", [](MemoryStream &s, size_t size) { s.truncateReadsAt(static_cast<uint32_t>(size - 6)); },
         1},
        {"short reads", [](MemoryStream &s, size_t) { s.limitReadChunk(5); }, 0},
        {"overstated reads", [](MemoryStream &s, size_t) { s.overreportReads(1); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DecodeSession session(file);
        // The fault must be in place before info(), since the probe is the first to read from the
        // stream.
        c.fault(session.source(), file.size());
        EXPECT_EQ(session.info(), c.info == 1);
        session.allocate(400);
        // The frame is requested even where info() failed, and that request has to fail as well.
        EXPECT_FALSE(session.frame());
        EXPECT_EQ(session.context().state, 2);
        if (c.info == 1) {
            // Rows decoded before the error stay in the buffer.
            EXPECT_EQ(0, std::memcmp(session.row(0), reference->bgra.data(), 400));
        }
    }
}

TEST(PngDecoder, ChunkClaimingAGigabyteIsSkippedInSmallReads) {
    // A 1 x 1 image, then a text chunk whose length field claims 1 GiB but
    // whose data ends after a few bytes.
    const std::vector<uint8_t> plain = pvtest::BuildPng(Gradient(1, 1));
    // The 33 bytes are the 8-byte signature and the 25-byte IHDR chunk: 4 for length, 4 for type,
    // 13 of data and 4 of CRC.
    std::vector<uint8_t> file(plain.begin(), plain.begin() + 33);  // signature and IHDR
    // The length is big-endian, 0x3FFFFFFF, one byte under 1 GiB, while five data bytes follow.
    // The zero ends the text chunk's keyword.
    for (uint8_t byte :
         std::initializer_list<uint8_t>{0x3F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't', 'k', 'e', 'y', 0, 'v'})
        file.push_back(byte);
    DecodeSession session(file);
    EXPECT_FALSE(session.info());
    session.allocate(4);
    EXPECT_FALSE(session.frame());
    // The bound is on the size asked for, not on what arrives, so a single read for the claimed
    // length would fail here even though the stream ends early.
    for (const pvtest::CallRecord &call : session.source().calls()) {
        EXPECT_LE(call.arg1, 65536) << pvtest::ToString(call);
    }
}

TEST(PngDecoder, CorruptedBytesFailCleanly) {
    const std::vector<uint8_t> file = pvtest::BuildPng(Gradient(8, 8));
    // Flipping any single byte past the signature must either still decode or
    // fail; every chunk carries a CRC, so most flips fail.
    size_t failures = 0;
    for (size_t i = 8; i < file.size(); ++i) {
        std::vector<uint8_t> bad = file;
        // XOR with a nonzero value changes the byte whatever it held, so no variant equals the
        // intact file.
        bad[i] ^= 0x5A;
        const pvtest::Decoded decoded = pvtest::DecodeBytes(bad);
        if (!decoded.infoOk || !decoded.frameOk) ++failures;
    }
    // The loop makes file.size() - 8 variants, and more than half of them must fail. Which ones
    // may still decode is left open.
    EXPECT_GT(failures, (file.size() - 8) / 2);
}

}  // namespace
