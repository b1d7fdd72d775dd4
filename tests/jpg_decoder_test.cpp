// The JPEG decoder: colour spaces, sampling, progressive and restart files
// against libjpeg's own decoding; truncation; the frame request's checks; how
// the input is pulled from the host's stream.
#include "codecs/jpg_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/limits.h"
#include "support/decode.h"
#include "support/decode_session.h"
#include "support/jpeg_builder.h"
#include "support/memory_stream.h"
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace {

using pvtest::Call;
using pvtest::DecodeSession;
using pvtest::JpegColour;
using pvtest::JpegLayout;
using pvtest::kUntouched;
using pvtest::MemoryStream;

bool AllUntouched(const uint8_t *begin, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (begin[i] != kUntouched) return false;
    }
    return true;
}

struct FixtureCase {
    const char *name;
    JpegLayout layout;
};

JpegLayout Layout(JpegColour colour, int width, int height, int h, int v, bool progressive, int restartRows = 0) {
    JpegLayout layout = pvtest::MakeJpegLayout(colour, width, height, h, v, progressive);
    layout.restartRows = restartRows;
    return layout;
}

JpegLayout Arithmetic(JpegLayout layout) {
    layout.arithmetic = true;
    return layout;
}

const FixtureCase kFixtures[] = {
    {"baseline 4:2:0", Layout(JpegColour::YCbCr, 48, 32, 2, 2, false)},
    {"baseline 4:2:2", Layout(JpegColour::YCbCr, 48, 32, 2, 1, false)},
    {"baseline 4:4:4", Layout(JpegColour::YCbCr, 48, 32, 1, 1, false)},
    {"progressive 4:2:0", Layout(JpegColour::YCbCr, 48, 32, 2, 2, true)},
    {"progressive 4:2:2", Layout(JpegColour::YCbCr, 48, 32, 2, 1, true)},
    {"progressive 4:4:4", Layout(JpegColour::YCbCr, 48, 32, 1, 1, true)},
    {"odd size 4:2:0", Layout(JpegColour::YCbCr, 37, 19, 2, 2, false)},
    {"odd size progressive 4:2:2", Layout(JpegColour::YCbCr, 35, 13, 2, 1, true)},
    {"one pixel", Layout(JpegColour::YCbCr, 1, 1, 2, 2, false)},
    {"one column", Layout(JpegColour::YCbCr, 1, 40, 2, 2, false)},
    {"restart markers baseline", Layout(JpegColour::YCbCr, 64, 64, 2, 2, false, 1)},
    {"restart markers progressive", Layout(JpegColour::YCbCr, 64, 64, 2, 2, true, 2)},
    {"greyscale", Layout(JpegColour::Grey, 41, 23, 1, 1, false)},
    {"greyscale progressive", Layout(JpegColour::Grey, 41, 23, 1, 1, true)},
    {"stored RGB", Layout(JpegColour::Rgb, 30, 20, 1, 1, false)},
    {"CMYK with Adobe marker", Layout(JpegColour::CmykAdobe, 33, 21, 1, 1, false)},
    {"CMYK without Adobe marker", Layout(JpegColour::CmykPlain, 33, 21, 1, 1, false)},
    {"CMYK progressive", Layout(JpegColour::CmykAdobe, 33, 21, 1, 1, true)},
    {"YCCK 4:2:0", Layout(JpegColour::Ycck, 40, 24, 2, 2, false)},
    {"YCCK progressive", Layout(JpegColour::Ycck, 40, 24, 1, 1, true)},
    {"arithmetic baseline 4:2:0", Arithmetic(Layout(JpegColour::YCbCr, 48, 32, 2, 2, false))},
    {"arithmetic progressive 4:2:0", Arithmetic(Layout(JpegColour::YCbCr, 48, 32, 2, 2, true))},
    {"arithmetic progressive CMYK, restart markers", Arithmetic(Layout(JpegColour::CmykAdobe, 33, 21, 1, 1, true, 1))},
};

TEST(JpgDecoder, FixturesDecodeExactlyAsLibjpegDoes) {
    for (const FixtureCase &fixture : kFixtures) {
        SCOPED_TRACE(fixture.name);
        const std::vector<uint8_t> file = pvtest::BuildJpeg(fixture.layout);
        ASSERT_FALSE(file.empty());
        const pvtest::JpegReference expected = pvtest::JpegReferenceDecode(file);
        ASSERT_TRUE(expected.ok);
        const pvtest::Decoded decoded = pvtest::DecodeBytes(file);
        ASSERT_TRUE(decoded.infoOk);
        ASSERT_TRUE(decoded.frameOk);
        EXPECT_EQ(decoded.width, fixture.layout.width);
        EXPECT_EQ(decoded.height, fixture.layout.height);
        EXPECT_EQ(decoded.hasAlpha, 0);
        EXPECT_EQ(decoded.frameCount, 0);
        EXPECT_TRUE(decoded.pixels == expected.bgra);
    }
}

TEST(JpgDecoder, GreyscaleGivesEqualChannelsAndOpaqueAlpha) {
    const pvtest::Decoded decoded =
        pvtest::DecodeBytes(pvtest::BuildJpeg(Layout(JpegColour::Grey, 40, 30, 1, 1, false)));
    ASSERT_TRUE(decoded.frameOk);
    bool someGrey = false;
    for (size_t i = 0; i < decoded.pixels.size(); i += 4) {
        ASSERT_EQ(decoded.pixels[i], decoded.pixels[i + 1]);
        ASSERT_EQ(decoded.pixels[i], decoded.pixels[i + 2]);
        ASSERT_EQ(decoded.pixels[i + 3], 255);
        someGrey = someGrey || (decoded.pixels[i] != 0 && decoded.pixels[i] != 255);
    }
    EXPECT_TRUE(someGrey);
}

// The same CMYK samples read with and without an Adobe marker, and as YCCK
// (which always carries one), checked against the two formulas directly.
TEST(JpgDecoder, AdobeMarkerDecidesTheSenseOfCmykSamples) {
    struct Case {
        JpegColour colour;
        bool inverted;
    };
    const Case cases[] = {{JpegColour::CmykAdobe, true}, {JpegColour::CmykPlain, false}, {JpegColour::Ycck, true}};
    const std::vector<uint8_t> samples = pvtest::MakeJpegSamples(24, 16, 4, 7);
    std::vector<std::vector<uint8_t>> outputs;
    for (const Case &c : cases) {
        JpegLayout layout = Layout(c.colour, 24, 16, 1, 1, false);
        layout.samples = samples;
        const std::vector<uint8_t> file = pvtest::BuildJpeg(layout);
        const pvtest::JpegReference reference = pvtest::JpegReferenceDecode(file);
        ASSERT_TRUE(reference.ok);
        ASSERT_EQ(reference.components, 4);
        EXPECT_EQ(reference.sawAdobe, c.inverted);
        const pvtest::Decoded decoded = pvtest::DecodeBytes(file);
        ASSERT_TRUE(decoded.frameOk);
        for (size_t p = 0; p < 24 * 16; ++p) {
            const uint32_t C = reference.samples[p * 4], M = reference.samples[p * 4 + 1];
            const uint32_t Y = reference.samples[p * 4 + 2], K = reference.samples[p * 4 + 3];
            const uint8_t *out = &decoded.pixels[p * 4];
            if (c.inverted) {
                ASSERT_EQ(out[0], Y * K / 255);
                ASSERT_EQ(out[1], M * K / 255);
                ASSERT_EQ(out[2], C * K / 255);
            } else {
                ASSERT_EQ(out[0], (255 - Y) * (255 - K) / 255);
                ASSERT_EQ(out[1], (255 - M) * (255 - K) / 255);
                ASSERT_EQ(out[2], (255 - C) * (255 - K) / 255);
            }
            ASSERT_EQ(out[3], 255);
        }
        outputs.push_back(decoded.pixels);
    }
    EXPECT_NE(outputs[0], outputs[1]);
}

TEST(JpgDecoder, TwoComponentFileFailsReadInfo) {
    DecodeSession session(pvtest::BuildJpeg(Layout(JpegColour::TwoComponent, 16, 16, 1, 1, false)));
    EXPECT_FALSE(session.info());
    EXPECT_EQ(session.context().state, 2);
}

// Files wider or taller than any frame can be report their size, and only
// their size: a multi-scan file is not read into a full-size coefficient buffer.
TEST(JpgDecoder, OversizedFilesReportTheirSizeButNoFrame) {
    const FixtureCase cases[] = {
        {"wide baseline", Layout(JpegColour::Grey, 20000, 100, 1, 1, false)},
        {"tall progressive", Layout(JpegColour::YCbCr, 100, 20000, 2, 2, true)},
    };
    for (const FixtureCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = pvtest::BuildJpeg(c.layout);
        ASSERT_GT(file.size(), 4u * 4096);
        DecodeSession session(file);
        ASSERT_TRUE(session.info());
        EXPECT_EQ(session.context().width, c.layout.width);
        EXPECT_EQ(session.context().height, c.layout.height);
        // The header and at most the block it ends in.
        EXPECT_LE(session.source().position(), static_cast<uint32_t>(pvtest::FindJpegMarker(file, 0xDA)) + 4096);
        session.allocate(0, 0);
        EXPECT_FALSE(session.frame());
        EXPECT_TRUE(session.untouched());
    }
}

// A small progressive file whose frame header claims 16384 x 16384: starting
// decompression would need half a gigabyte for its coefficients.
TEST(JpgDecoder, ClaimedHugeProgressiveFileIsNotStarted) {
    std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::Grey, 16, 16, 1, 1, true));
    ASSERT_GT(pvtest::FindJpegMarker(file, 0xC2), 0);
    ASSERT_TRUE(pvtest::ClaimJpegSize(file, 16384, 16384));
    DecodeSession session(file);
    ASSERT_TRUE(session.info());
    EXPECT_EQ(session.context().width, 16384);
    EXPECT_EQ(session.context().height, 16384);
    session.allocate(0, 0);
    EXPECT_FALSE(session.frame());
    EXPECT_TRUE(session.untouched());
}

TEST(JpgDecoder, FileCutInTheHeaderFailsReadInfo) {
    const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 32, 32, 2, 2, false));
    const long sos = pvtest::FindJpegMarker(file, 0xDA);
    ASSERT_GT(sos, 0);
    const size_t sosEnd = static_cast<size_t>(sos) + 2 + ((file[sos + 2] << 8) | file[sos + 3]);
    for (size_t cut : {size_t{8}, size_t{20}, size_t{100}, static_cast<size_t>(sos) + 1, sosEnd - 1}) {
        SCOPED_TRACE(cut);
        DecodeSession session(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(session.info());
        EXPECT_EQ(session.context().state, 2);
    }
}

// A baseline file that ends inside its scan: the frame fails, the rows decoded
// before the end are in place and no row after them was touched.
TEST(JpgDecoder, BaselineCutInItsScanKeepsTheRowsDecodedSoFar) {
    const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 64, 256, 2, 2, false));
    const pvtest::JpegReference whole = pvtest::JpegReferenceDecode(file);
    ASSERT_TRUE(whole.ok);
    const long sos = pvtest::FindJpegMarker(file, 0xDA);
    const size_t cut = static_cast<size_t>(sos) + (file.size() - static_cast<size_t>(sos)) / 2;
    DecodeSession session(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(cut)));
    ASSERT_TRUE(session.info());
    const int32_t pitch = 64 * 4;
    session.allocate(pitch);
    const std::vector<uint8_t> &buffer = session.buffer();
    EXPECT_FALSE(session.frame());
    EXPECT_EQ(session.context().state, 2);
    EXPECT_EQ(session.context().width, 64);
    EXPECT_EQ(session.context().height, 256);
    int decodedRows = 0;
    while (decodedRows < 256 &&
           std::memcmp(&buffer[decodedRows * pitch], &whole.bgra[decodedRows * pitch], pitch) == 0) {
        ++decodedRows;
    }
    EXPECT_GE(decodedRows, 64);
    EXPECT_LT(decodedRows, 256);
    EXPECT_TRUE(AllUntouched(&buffer[decodedRows * pitch], buffer.size() - decodedRows * pitch));
}

// All scans of a multi-scan file are read when decompression starts, at the
// frame request and before any row is written.
TEST(JpgDecoder, ProgressiveFileCutShortFailsItsFrameRequest) {
    const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 64, 64, 2, 2, true));
    for (size_t cut : {file.size() / 2, file.size() - 2}) {
        SCOPED_TRACE(cut);
        DecodeSession session(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(cut)));
        ASSERT_TRUE(session.info());
        session.allocate(64 * 4);
        EXPECT_FALSE(session.frame());
        EXPECT_EQ(session.context().state, 2);
        EXPECT_TRUE(session.untouched());
    }
}

// Whatever the cut, the image is not delivered whole: the last scan needs the
// end-of-image marker behind it. Every prefix also exercises the decoder's
// handling of the end of data at a new place.
TEST(JpgDecoder, EveryProperPrefixFails) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 24, 16, 2, 2, progressive));
        for (size_t cut = 0; cut < file.size(); ++cut) {
            const pvtest::Decoded decoded =
                pvtest::DecodeBytes(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(cut)));
            ASSERT_FALSE(decoded.infoOk && decoded.frameOk) << "cut at " << cut;
        }
    }
}

// Damaged files decode exactly when libjpeg decodes them, to the same pixels
// (and within the size limits).
TEST(JpgDecoder, DamagedFilesDecodeAsLibjpegDecodesThem) {
    uint32_t noise = 99;
    auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return noise >> 8;
    };
    for (bool progressive : {false, true}) {
        const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 24, 16, 2, 2, progressive));
        for (int variant = 0; variant < 150; ++variant) {
            std::vector<uint8_t> damaged = file;
            const int changes = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < changes; ++i) {
                // The three signature bytes stay: without them there is no JPEG decoder.
                damaged[3 + next() % (damaged.size() - 3)] = static_cast<uint8_t>(next());
            }
            SCOPED_TRACE(variant);
            const pvtest::JpegReference expected = pvtest::JpegReferenceDecode(damaged);
            const pvtest::Decoded decoded = pvtest::DecodeBytes(damaged);
            // Damage to the frame header can claim a size no frame may have.
            const bool deliverable = expected.ok && expected.width <= Pavo::Image::kMaxDimension &&
                                     expected.height <= Pavo::Image::kMaxDimension;
            ASSERT_EQ(decoded.infoOk && decoded.frameOk, deliverable);
            if (deliverable) {
                ASSERT_TRUE(decoded.pixels == expected.bgra);
            }
        }
    }
}

// Both output paths: rows written by libjpeg directly and converted CMYK rows.
TEST(JpgDecoder, BytesBeyondEachRowAreLeftUntouched) {
    for (JpegColour colour : {JpegColour::YCbCr, JpegColour::Grey, JpegColour::CmykAdobe}) {
        SCOPED_TRACE(static_cast<int>(colour));
        const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(colour, 37, 11, 2, 2, false));
        const pvtest::JpegReference expected = pvtest::JpegReferenceDecode(file);
        DecodeSession session(file);
        ASSERT_TRUE(session.info());
        const int32_t pitch = 37 * 4 + 12;
        session.allocate(pitch);
        const std::vector<uint8_t> &buffer = session.buffer();
        ASSERT_TRUE(session.frame());
        for (int y = 0; y < 11; ++y) {
            EXPECT_EQ(std::memcmp(&buffer[y * pitch], &expected.bgra[y * 37 * 4], 37 * 4), 0) << "row " << y;
            EXPECT_TRUE(AllUntouched(&buffer[y * pitch + 37 * 4], 12)) << "row " << y;
        }
        EXPECT_TRUE(session.guardIntact());
    }
}

TEST(JpgDecoder, PitchZeroWritesEveryRowOverTheFirst) {
    const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 20, 10, 2, 2, false));
    const pvtest::JpegReference expected = pvtest::JpegReferenceDecode(file);
    DecodeSession session(file);
    ASSERT_TRUE(session.info());
    session.allocate(0);
    const std::vector<uint8_t> &buffer = session.buffer();
    ASSERT_TRUE(session.frame());
    EXPECT_EQ(std::memcmp(buffer.data(), &expected.bgra[9 * 20 * 4], 20 * 4), 0);
    EXPECT_TRUE(AllUntouched(&buffer[20 * 4], buffer.size() - 20 * 4));
}

// Each request is refused before the buffer is touched; a refused request
// ends the context, as every failed frame does.
TEST(JpgDecoder, FrameRequestsOutsideTheChecksTouchNothing) {
    struct Case {
        const char *name;
        int32_t pitch;
        int32_t widthChange;
        int32_t heightChange;
    };
    const Case cases[] = {
        {"pitch 65533", 65533, 0, 0},     {"negative pitch", -4, 0, 0},         {"host narrowed width", 80, -1, 0},
        {"host widened width", 80, 1, 0}, {"host shortened height", 80, 0, -1}, {"host lengthened height", 80, 0, 1},
    };
    const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 20, 10, 2, 2, false));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DecodeSession session(file);
        ASSERT_TRUE(session.info());
        session.allocate(c.pitch, 12);
        session.context().width += c.widthChange;
        session.context().height += c.heightChange;
        session.source().clearCalls();
        EXPECT_FALSE(session.frame());
        EXPECT_TRUE(session.untouched());
        EXPECT_TRUE(session.source().calls().empty());
    }
}

// The info alone leaves the input buffer held; destroying the decoder must
// release it (the sanitizer build reports a leak otherwise).
TEST(JpgDecoder, DestroyAfterInfoOnlyReleasesEverything) {
    for (bool progressive : {false, true}) {
        DecodeSession session(pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 64, 64, 2, 2, progressive)));
        EXPECT_TRUE(session.info());
    }
    // Closing a decoder whose ReadInfo was never run is harmless too.
    DecodeContext context{};
    Pavo::Image::JpgDecoder decoder;
    EXPECT_TRUE(decoder.Close(context));
}

// After the probe, the decoder reads only whole 4096-byte blocks and never
// seeks back; each read asks for a full block.
TEST(JpgDecoder, InputIsPulledIn4096ByteBlocks) {
    JpegLayout layout = Layout(JpegColour::YCbCr, 256, 256, 2, 2, false);
    layout.quality = 95;
    const std::vector<uint8_t> file = pvtest::BuildJpeg(layout);
    ASSERT_GT(file.size(), 3u * 4096);
    DecodeSession session(file);
    ASSERT_TRUE(session.info());
    session.allocate(256 * 4);
    ASSERT_TRUE(session.frame());
    const auto &calls = session.source().calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], (pvtest::CallRecord{Call::Read, 8, 0, 8, 0, 8}));
    EXPECT_EQ(calls[1], (pvtest::CallRecord{Call::Seek, -8, 1, 0, 8, 0}));
    uint32_t position = 0;
    for (size_t i = 2; i < calls.size(); ++i) {
        SCOPED_TRACE(pvtest::ToString(calls[i]));
        ASSERT_EQ(calls[i].call, Call::Read);
        EXPECT_EQ(calls[i].arg1, 4096);
        EXPECT_EQ(calls[i].before, position);
        position = calls[i].after;
    }
    EXPECT_EQ(position, file.size());
}

// A marker segment longer than the buffered bytes is passed over by one
// relative seek to its end, not read.
TEST(JpgDecoder, LongMarkerIsSkippedBySeeking) {
    JpegLayout layout = Layout(JpegColour::YCbCr, 32, 32, 2, 2, false);
    layout.markers.push_back({JPEG_APP0 + 15, std::vector<uint8_t>(20000, 0x5A)});
    const std::vector<uint8_t> file = pvtest::BuildJpeg(layout);
    const long app15 = pvtest::FindJpegMarker(file, 0xEF);
    ASSERT_GT(app15, 0);
    const uint32_t segmentEnd = static_cast<uint32_t>(app15) + 2 + 2 + 20000;
    DecodeSession session(file);
    ASSERT_TRUE(session.info());
    session.allocate(32 * 4);
    const std::vector<uint8_t> &buffer = session.buffer();
    ASSERT_TRUE(session.frame());
    const auto &calls = session.source().calls();
    ASSERT_EQ(session.source().count(Call::Seek), 2u) << session.source().describeCalls();
    const pvtest::CallRecord &skip = calls[3];
    EXPECT_EQ(calls[2], (pvtest::CallRecord{Call::Read, 4096, 0, 4096, 0, 4096}));
    EXPECT_EQ(skip.call, Call::Seek);
    EXPECT_EQ(skip.arg1, static_cast<int64_t>(segmentEnd) - 4096);
    EXPECT_EQ(skip.arg2, 1);
    EXPECT_EQ(skip.after, segmentEnd);
    const pvtest::JpegReference expected = pvtest::JpegReferenceDecode(file);
    EXPECT_EQ(0, std::memcmp(buffer.data(), expected.bgra.data(), expected.bgra.size()));
}

TEST(JpgDecoder, ShortReadsDecodeTheSame) {
    const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 64, 48, 2, 2, true));
    const pvtest::JpegReference expected = pvtest::JpegReferenceDecode(file);
    DecodeSession session(file);
    // Longer than the probe, far shorter than a block.
    session.source().limitReadChunk(11);
    ASSERT_TRUE(session.info());
    session.allocate(64 * 4);
    const std::vector<uint8_t> &buffer = session.buffer();
    ASSERT_TRUE(session.frame());
    EXPECT_EQ(0, std::memcmp(buffer.data(), expected.bgra.data(), expected.bgra.size()));
}

// A host that reports more bytes than it was asked for has ended the data:
// libjpeg must never be told the buffer holds more than it does.
TEST(JpgDecoder, ReadReportingMoreThanAskedEndsTheData) {
    JpegLayout layout = Layout(JpegColour::YCbCr, 128, 128, 2, 2, false);
    layout.quality = 95;
    const std::vector<uint8_t> file = pvtest::BuildJpeg(layout);
    ASSERT_GT(file.size(), 4096u);
    for (int32_t extra : {1, 4096, 0x7FFF0000}) {
        SCOPED_TRACE(extra);
        DecodeSession session(file);
        session.source().overreportReads(extra);
        EXPECT_FALSE(session.info());
    }
}

// Stray bytes before a marker draw a libjpeg warning, nothing more.
TEST(JpgDecoder, ExtraneousBytesBeforeAMarkerAreOnlyAWarning) {
    std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 24, 16, 2, 2, false));
    const pvtest::JpegReference expected = pvtest::JpegReferenceDecode(file);
    const long dqt = pvtest::FindJpegMarker(file, 0xDB);
    ASSERT_GT(dqt, 2);
    file.insert(file.begin() + dqt, {0x12, 0x34, 0x56});
    const pvtest::Decoded decoded = pvtest::DecodeBytes(file);
    ASSERT_TRUE(decoded.frameOk);
    EXPECT_TRUE(decoded.pixels == expected.bgra);
}

// A progressive file needs a whole-image coefficient buffer when its frame
// is decoded; with libjpeg's memory ceiling far below it libjpeg raises a
// fatal error, which must come back as a plain failure with nothing leaked.
TEST(JpgDecoder, FatalLibjpegErrorFailsCleanly) {
    const std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 256, 256, 2, 2, true));
    pvtest::JpegMemoryCeiling ceiling("1");
    DecodeSession session(file);
    ASSERT_TRUE(session.info());
    session.allocate(256 * 4);
    EXPECT_FALSE(session.frame());
    EXPECT_EQ(session.context().state, 2);
}

}  // namespace
