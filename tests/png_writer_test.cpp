// The PNG writer: what the file holds, reading it back, the limits and a
// stream that stops taking bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/decode.h"
#include "support/encode_session.h"
#include "support/memory_stream.h"
#include "support/png_builder.h"

namespace {

using pvtest::Call;
using pvtest::MemoryStream;

// Encodes BGRA pixels as PNG into an in-memory stream and judges the writer by the bytes, the
// return value and the log of stream calls. Most tests build a Source, pass it through WritePng
// and read the result back from the sink, either decoded and compared with Packed or split into
// chunks. Packed drops the row padding that MakeSource fills with a marker value, so padding that
// leaks into the file shows up as a pixel mismatch. The later tests replace or restrict the stream
// to see how the writer stops when its output is refused.
struct Source {
    int32_t width;
    int32_t height;
    int32_t pitch;
    std::vector<uint8_t> pixels;  // height * pitch bytes
};

// Distinct BGRA values everywhere, alpha included; padding bytes are 0xCD.
Source MakeSource(int32_t width, int32_t height, int32_t pitch) {
    // The pitch must be at least 4 * width, or the last row's pixels run past the buffer. For 17 x
    // 5 at pitch 80 this gives 400 bytes, of which each row uses 68 and leaves 12 as padding.
    Source s{width, height, pitch,
             std::vector<uint8_t>(static_cast<size_t>(height) * (pitch ? pitch : 4 * width), 0xCD)};
    // The seed depends on the size alone, so a case gives the same pixels on every run; 1 x 1
    // starts from 32.
    uint32_t seed = static_cast<uint32_t>(width * 31 + height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t i = 0; i < 4 * width; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The top byte is taken because the low bits of a generator modulo 2^32 repeat after
            // very short periods.
            s.pixels[static_cast<size_t>(y) * pitch + i] = static_cast<uint8_t>(seed >> 24);
        }
    }
    return s;
}

std::vector<uint8_t> Packed(const Source &s) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.height; ++y) {
        // Rows start a pitch apart but only 4 * width bytes are copied, so 17 x 5 at pitch 80
        // packs 400 bytes into 340.
        const uint8_t *row = s.pixels.data() + static_cast<size_t>(y) * s.pitch;
        out.insert(out.end(), row, row + 4 * s.width);
    }
    return out;
}

int32_t WritePng(MemoryStream &sink, const Source &s) {
    pvtest::EncodeSession session(sink, PV_KIND_PNG);
    // The session is gone once this returns, so callers inspect the sink, which has to outlive it.
    return session.image(s.pixels.data(), s.width, s.height, s.pitch).write();
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

uint32_t BigEndian(const uint8_t *p) {
    // Each byte is widened before its shift; a plain int would overflow when p[0] is 0x80 or more.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// The chunks after the signature; stops at the first chunk that overruns.
std::vector<Chunk> Chunks(const std::vector<uint8_t> &file) {
    std::vector<Chunk> chunks;
    size_t at = 8;
    // Twelve bytes are the parts every chunk has: length, type and checksum, four each. The
    // checksum is stepped over, not verified. An IHDR with 13 data bytes starting at 8 puts the
    // next chunk at 33.
    while (at + 12 <= file.size()) {
        const uint32_t length = BigEndian(&file[at]);
        if (at + 12 + length > file.size()) break;
        chunks.push_back({std::string(reinterpret_cast<const char *>(&file[at + 4]), 4),
                          std::vector<uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

TEST(PngWriter, OutputReadsBackToTheSameBgra) {
    struct Case {
        int32_t width, height, pitch;
    };
    // The 17 x 5 case is the one with padded rows, since 80 exceeds 4 * 17; the others are packed.
    for (const Case &c : {Case{1, 1, 4}, Case{3, 2, 12}, Case{17, 5, 80}, Case{64, 64, 256}, Case{5, 300, 20}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " pitch " + std::to_string(c.pitch));
        const Source source = MakeSource(c.width, c.height, c.pitch);
        MemoryStream sink;
        ASSERT_EQ(WritePng(sink, source), 1);
        const pvtest::Decoded decoded = pvtest::DecodeBytes(sink.data());
        ASSERT_TRUE(decoded.frameOk);
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.hasAlpha, 1);
        EXPECT_EQ(decoded.pixels, Packed(source));
        // libpng's own reader agrees.
        const auto reference = pvtest::PngReferenceDecode(sink.data());
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->bgra, Packed(source));
    }
}

TEST(PngWriter, OnePixelFileHoldsOnlyTheFourChunksInRgbaOrder) {
    Source source{1, 1, 4, {10, 20, 30, 0}};  // blue 10, green 20, red 30, alpha 0
    MemoryStream sink;
    ASSERT_EQ(WritePng(sink, source), 1);
    const std::vector<uint8_t> &file = sink.data();
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(0, std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8));
    const std::vector<Chunk> chunks = Chunks(file);
    // Fatal, because the checks below index three chunks.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    // width 1, height 1, depth 8, colour type 6, compression 0, filter 0, interlace 0
    EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
    // A zlib stream at level 0 holds one stored block: the zlib header
    // (deflate, a window libpng fits to the image, level field 0), the block
    // header, length 5 and its complement, then the filter byte and red,
    // green, blue, alpha unchanged (a transparent pixel stays transparent).
    const std::vector<uint8_t> &z = chunks[1].data;
    // Two bytes of zlib header, five of block header, five of row data and four of trailing
    // checksum make 16.
    ASSERT_EQ(z.size(), 2u + 5u + 5u + 4u);
    EXPECT_EQ(z[0] & 0x0F, 8);
    EXPECT_EQ(z[1] >> 6, 0);
    EXPECT_EQ(z[2], 0x01);  // final block, stored
    // Both numbers are little-endian: 5 is stored as 05 00 and its complement 0xFFFA as FA FF.
    EXPECT_EQ(std::vector<uint8_t>(z.begin() + 3, z.begin() + 7), (std::vector<uint8_t>{5, 0, 0xFA, 0xFF}));
    // Byte 7 is the row's filter byte, so the pixel starts at byte 8, with blue and red swapped
    // from the source order.
    EXPECT_EQ(std::vector<uint8_t>(z.begin() + 8, z.begin() + 12), (std::vector<uint8_t>{30, 20, 10, 0}));
    EXPECT_EQ(pvtest::DecodeBytes(file).pixels, (std::vector<uint8_t>{10, 20, 30, 0}));
}

TEST(PngWriter, ImageDataIsStoredNotDeflated) {
    // A flat picture that deflate would shrink to almost nothing.
    for (auto [w, h] : {std::pair{100, 100}, {300, 40}}) {
        Source source{w, h, 4 * w, std::vector<uint8_t>(static_cast<size_t>(4) * w * h, 0x80)};
        MemoryStream sink;
        ASSERT_EQ(WritePng(sink, source), 1);
        size_t idat = 0;
        for (const Chunk &chunk : Chunks(sink.data())) {
            // The sizes are summed because a PNG may spread its image data over several IDAT
            // chunks.
            if (chunk.type == "IDAT") idat += chunk.data.size();
        }
        // The bound is the raw size, one filter byte plus the pixels per row: 100 * 401 = 40100
        // for the first picture and 40 * 1201 = 48040 for the second.
        EXPECT_GE(idat, static_cast<size_t>(h) * (1 + 4 * w));
        EXPECT_EQ(pvtest::DecodeBytes(sink.data()).pixels, Packed(source));
    }
}

TEST(PngWriter, LimitsAreCheckedBeforeAnythingIsWritten) {
    struct Case {
        const char *name;
        int32_t width, height, pitch;
        bool nullPixels;
        int32_t result;
    };
    const Case cases[] = {
        {"pitch 0", 2, 2, 0, false, 0},
        {"pitch 1", 1, 1, 1, false, 1},  // the pitch is not compared with the width
        {"pitch 65532", 16383, 1, 65532, false, 1},
        {"pitch 65533", 16383, 1, 65533, false, 0},
        {"negative pitch", 2, 2, -8, false, 0},
        {"width 16383", 16383, 2, 65532, false, 1},
        {"width 16384", 16384, 1, 65532, false, 0},
        {"height 16383", 1, 16383, 4, false, 1},
        {"height 16384", 1, 16384, 4, false, 0},
        {"width 0", 0, 1, 4, false, 0},
        {"height 0", 1, 0, 4, false, 0},
        {"negative width", -1, 1, 4, false, 0},
        {"null pixels", 1, 1, 4, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Room for the rows the writer reads: 4 * width bytes at each pitch.
        const size_t rows = c.height > 0 ? static_cast<size_t>(c.height) : 0;
        // Negative sizes count as 0 here; cast directly to size_t they would ask for an enormous
        // buffer.
        const size_t width = c.width > 0 ? static_cast<size_t>(c.width) : 0;
        const size_t pitch = c.pitch > 0 ? static_cast<size_t>(c.pitch) : 0;
        // The extra 4 * width keeps the buffer from being empty when the height is 0, so that case
        // is refused for its height and not for a null pointer. With pitch 1 and width 1 the
        // buffer is 4 + 4 = 8 bytes.
        std::vector<uint8_t> pixels(rows * std::max(pitch, 4 * width) + 4 * width, 0x42);
        pvtest::EncodeSession session(PV_KIND_PNG);
        session.image(c.nullPixels ? nullptr : pixels.data(), c.width, c.height, c.pitch);
        EXPECT_EQ(session.write(), c.result);
        if (c.result == 0) {
            // A refused picture must not reach the stream at all, not even with the signature.
            EXPECT_TRUE(session.sink().calls().empty()) << session.sink().describeCalls();
        } else {
            const pvtest::Decoded decoded = pvtest::DecodeBytes(session.bytes());
            EXPECT_TRUE(decoded.frameOk);
            EXPECT_EQ(decoded.width, c.width);
            EXPECT_EQ(decoded.height, c.height);
        }
    }
}

TEST(PngWriter, UsesOnlyWriteCallsInOrder) {
    const Source source = MakeSource(9, 4, 36);
    MemoryStream sink;
    ASSERT_EQ(WritePng(sink, source), 1);
    uint32_t position = 0;
    for (const pvtest::CallRecord &call : sink.calls()) {
        SCOPED_TRACE(pvtest::ToString(call));
        EXPECT_EQ(call.call, Call::Write);
        // Each write has to begin where the previous one ended, so a gap or a rewritten stretch
        // fails here.
        EXPECT_EQ(call.before, position);
        position = call.after;
    }
    EXPECT_EQ(position, sink.data().size());
}

TEST(PngWriter, ShortWriteEndsAfterOneAttempt) {
    const Source source = MakeSource(50, 50, 200);
    MemoryStream full;
    ASSERT_EQ(WritePng(full, source), 1);
    const size_t size = full.data().size();
    // The budgets run out before the first byte, inside the signature, right behind it, behind
    // IHDR (8 + 25 = 33), midway, and one byte before the end.
    for (size_t budget : {size_t{0}, size_t{7}, size_t{8}, size_t{33}, size / 2, size - 1}) {
        SCOPED_TRACE(budget);
        MemoryStream sink;
        sink.limitWrites(static_cast<uint32_t>(budget));
        // libpng's default error handler prints to stderr, so silence shows that a failed write is
        // reported through the return value alone. Each capture must be collected before the next
        // round starts another.
        testing::internal::CaptureStderr();
        EXPECT_EQ(WritePng(sink, source), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Every write but the last was taken whole; the last one came up
        // short and nothing followed it.
        const auto &calls = sink.calls();
        ASSERT_FALSE(calls.empty());
        for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].result, calls[i].arg1);
        EXPECT_LT(calls.back().result, calls.back().arg1);
        // What was written is the start of the complete file.
        EXPECT_EQ(sink.data().size(), budget);
        EXPECT_TRUE(std::equal(sink.data().begin(), sink.data().end(), full.data().begin()));
    }
}

// A host whose write reports failure with -1, or more than it was given.
struct OddWriter {
    int32_t answer;
    int calls = 0;
    // Static, so that it fits a plain function pointer; the object comes back through the stream's
    // user pointer.
    static int32_t Write(void *user, const void *, int32_t) {
        auto *self = static_cast<OddWriter *>(user);
        ++self->calls;
        return self->answer;
    }
};

TEST(PngWriter, MisreportedWriteCountsFail) {
    const Source source = MakeSource(2, 2, 8);
    // INT32_MAX checks that a count above the request is not taken for success, as a plain "at
    // least as many" test would do.
    for (int32_t answer : {-1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(answer);
        OddWriter writer{answer};
        // The other callbacks stay null, so the encoder has to manage with write alone.
        ImageStream stream{nullptr, OddWriter::Write, nullptr, nullptr, nullptr, &writer};
        pvtest::EncodeSession session(PV_KIND_PNG);
        session.context().stream = &stream;
        EXPECT_EQ(session.image(source.pixels.data(), source.width, source.height, source.pitch).write(), 0);
        // One call means the first bad answer ends the encode, with no retry and no further
        // chunks.
        EXPECT_EQ(writer.calls, 1);
    }
}

TEST(PngWriter, MissingWriteCallbackFails) {
    const Source source = MakeSource(2, 2, 8);
    // Every callback is null here; the writer must return 0 and not call through the pointer.
    ImageStream stream{};
    pvtest::EncodeSession session(PV_KIND_PNG);
    session.context().stream = &stream;
    EXPECT_EQ(session.image(source.pixels.data(), 2, 2, 8).write(), 0);
}

}  // namespace
