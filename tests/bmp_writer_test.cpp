// The BMP writer: a top-down 32-bit bitmap, rows copied as they lie in memory,
// a height the readers take, and failure when the stream does not store it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "support/bmp_header.h"
#include "support/decode.h"
#include "support/encode_session.h"
#include "support/memory_stream.h"
#include "support/qbx_builder.h"

namespace {

using namespace pvtest;

// 4 bytes per pixel, every byte distinct so that rows can be told apart.
Bytes Pixels(size_t bytes) {
    Bytes pixels(bytes);
    std::iota(pixels.begin(), pixels.end(), uint8_t{1});
    return pixels;
}

int32_t WriteBmp(MemoryStream &out, int32_t width, int32_t height, const uint8_t *pixels, int32_t pitch,
                 const QbxInfo *info = nullptr) {
    EncodeSession session(out, PV_KIND_BMP);
    return session.image(pixels, width, height, pitch).container(info).write();
}

// The headers the writer gives a 32-bit file: no compression, no resolution.
Bytes Header(uint32_t fileSize, int32_t width, int32_t biHeight) {
    BmpHeaders headers;
    headers.fileSize = fileSize;
    headers.width = width;
    headers.height = biHeight;
    headers.bitCount = 32;
    headers.pixelsPerMetre = 0;
    Bytes out;
    PutBmpHeaders(out, headers);
    return out;
}

TEST(BmpWriter, TwoByThreeHeaderBytes) {
    const Bytes pixels = Pixels(24);
    MemoryStream out;
    ASSERT_EQ(WriteBmp(out, 2, 3, pixels.data(), 8), 1);
    const Bytes header = {0x42, 0x4D, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
                          0x28, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
                          0x20, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                          0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(out.data(), Cat({header, pixels}));
    // Two header writes, then one per row straight from the buffer.
    const std::vector<CallRecord> expected = {
        {Call::Write, 14, 0, 14, 0, 14}, {Call::Write, 40, 0, 40, 14, 54}, {Call::Write, 8, 0, 8, 54, 62},
        {Call::Write, 8, 0, 8, 62, 70},  {Call::Write, 8, 0, 8, 70, 78},
    };
    EXPECT_EQ(out.calls(), expected) << out.describeCalls();
}

struct PitchCase {
    const char *name;
    int32_t pitch;
    size_t firstRowAt;  // where row 0 starts in the source buffer
    Bytes rowStarts;    // where each written row starts, relative to row 0
};

TEST(BmpWriter, PitchIsUsedAsItIs) {
    // A 1 x 3 image out of a 4 x 3 buffer of 16-byte rows.
    const Bytes buffer = Pixels(48);
    const PitchCase cases[] = {
        {"WiderPitchSkipsTheRest", 16, 0, {0, 16, 32}},
        {"ZeroPitchRepeatsTheFirstRow", 0, 0, {0, 0, 0}},
        {"NegativePitchWalksUpFromTheTopRow", -16, 32, {32, 16, 0}},
    };
    for (const PitchCase &c : cases) {
        MemoryStream out;
        ASSERT_EQ(WriteBmp(out, 1, 3, buffer.data() + c.firstRowAt, c.pitch), 1) << c.name;
        Bytes rows;
        for (uint8_t start : c.rowStarts) rows = Cat({rows, Bytes(buffer.begin() + start, buffer.begin() + start + 4)});
        EXPECT_EQ(out.data(), Cat({Header(54 + 12, 1, -3), rows})) << c.name;
    }
}

// A host that stores nothing beyond the file's headers but reports every
// byte stored, as a disk would: a file of gigabytes costs no memory.
struct HeaderKeeper {
    Bytes header;
    uint64_t stored = 0;
    size_t writes = 0;
    static int32_t Write(void *user, const void *buffer, int32_t count) {
        auto *self = static_cast<HeaderKeeper *>(user);
        const auto *bytes = static_cast<const uint8_t *>(buffer);
        for (int32_t i = 0; i < count && self->header.size() < 54; ++i) self->header.push_back(bytes[i]);
        self->stored += static_cast<uint64_t>(count);
        ++self->writes;
        return count;
    }
};

TEST(BmpWriter, FileSizeWrapsAt32Bits) {
    // The tallest image the readers take, wide enough that 4 x 65541 x 16383
    // passes 2^32 by 65516: the size field wraps. With pitch 0 the single
    // source row serves every row.
    const Bytes row(4 * 65541, 0x11);
    HeaderKeeper keeper;
    ImageStream stream{nullptr, HeaderKeeper::Write, nullptr, nullptr, nullptr, &keeper};
    EncodeSession session(PV_KIND_BMP);
    session.context().stream = &stream;
    ASSERT_EQ(session.image(row.data(), 65541, 16383, 0).write(), 1);
    EXPECT_EQ(keeper.header, Header(54 + 65516, 65541, -16383));
    EXPECT_EQ(keeper.writes, 2u + 16383u);
    EXPECT_EQ(keeper.stored, 54u + uint64_t{4} * 65541 * 16383);
}

TEST(BmpWriter, RefusesWhatItCannotWrite) {
    const Bytes pixels = Pixels(8);
    struct {
        int32_t width;
        int32_t height;
        const uint8_t *pixels;
    } cases[] = {
        {0, 1, pixels.data()},
        {-1, 1, pixels.data()},
        {2, 1, nullptr},
        // A row of 4 x width bytes must fit one write's signed 32-bit count.
        {INT32_MAX / 4 + 1, 1, pixels.data()},
        // A file of no rows, of rows it does not hold, or of more rows than
        // the readers decode would read back as something else or not at all.
        {2, 0, pixels.data()},
        {2, -16, pixels.data()},
        {2, INT32_MIN, pixels.data()},
        {2, 16384, pixels.data()},
        {1, 100000, pixels.data()},
        {2, INT32_MAX, pixels.data()},
    };
    for (const auto &c : cases) {
        MemoryStream out;
        EXPECT_EQ(WriteBmp(out, c.width, c.height, c.pixels, 0), 0) << c.width << " x " << c.height;
        EXPECT_TRUE(out.calls().empty());
    }
}

// A stream that stops storing ends the file at that write, and the request
// fails; nothing is offered after the short write.
TEST(BmpWriter, ShortWriteEndsTheFileAndFails) {
    const Bytes pixels = Pixels(24);
    struct {
        uint32_t budget;
        std::vector<CallRecord> calls;
    } cases[] = {
        {0, {{Call::Write, 14, 0, 0, 0, 0}}},
        {20, {{Call::Write, 14, 0, 14, 0, 14}, {Call::Write, 40, 0, 6, 14, 20}}},
        {60, {{Call::Write, 14, 0, 14, 0, 14}, {Call::Write, 40, 0, 40, 14, 54}, {Call::Write, 8, 0, 6, 54, 60}}},
        {77,
         {{Call::Write, 14, 0, 14, 0, 14},
          {Call::Write, 40, 0, 40, 14, 54},
          {Call::Write, 8, 0, 8, 54, 62},
          {Call::Write, 8, 0, 8, 62, 70},
          {Call::Write, 8, 0, 7, 70, 77}}},
    };
    for (const auto &c : cases) {
        MemoryStream out;
        out.limitWrites(c.budget);
        EXPECT_EQ(WriteBmp(out, 2, 3, pixels.data(), 8), 0) << "budget " << c.budget;
        EXPECT_EQ(out.calls(), c.calls) << out.describeCalls();
    }
}

TEST(BmpWriter, TallestAndWidestRowsAreWritten) {
    // 16383 rows of one pixel from a bottom-up buffer, and one row wider than
    // any reader takes.
    const Bytes tall = Pixels(4 * 16383);
    MemoryStream up;
    ASSERT_EQ(WriteBmp(up, 1, 16383, tall.data() + tall.size() - 4, -4), 1);
    EXPECT_EQ(up.data().size(), 54u + tall.size());
    EXPECT_TRUE(std::equal(tall.end() - 4, tall.end(), up.data().begin() + 54));
    const Bytes wide = Pixels(4 * 20000);
    MemoryStream out;
    ASSERT_EQ(WriteBmp(out, 20000, 1, wide.data(), 0), 1);
    EXPECT_EQ(out.data(), Cat({Header(54 + 80000, 20000, -1), wide}));
}

TEST(BmpWriter, SameBytesFollowAContainerHeader) {
    const Bytes pixels = Pixels(24);
    MemoryStream plain;
    ASSERT_EQ(WriteBmp(plain, 2, 3, pixels.data(), 8), 1);
    QbxInfo info{};
    info.key[0] = 5;
    MemoryStream wrapped;
    ASSERT_EQ(WriteBmp(wrapped, 2, 3, pixels.data(), 8, &info), 1);
    EXPECT_EQ(wrapped.data(), Cat({QbxHeader(32), KeyChunk(5, 0, 0, 0), plain.data()}));
}

// The decoder reads the file back top row first with alpha 255: the writer
// keeps alpha, but a 32-bit file without masks carries none.
TEST(BmpWriter, ReadsBackThroughTheBmpDecoder) {
    const int32_t width = 5;
    const int32_t height = 4;
    Bytes pixels = Pixels(static_cast<size_t>(4 * width * height));
    MemoryStream out;
    ASSERT_EQ(WriteBmp(out, width, height, pixels.data(), 4 * width), 1);
    const Decoded back = DecodeBytes(out.data());
    ASSERT_TRUE(back.frameOk);
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
    EXPECT_EQ(back.pixels, pixels);
}

}  // namespace
