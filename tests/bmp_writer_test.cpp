// The BMP writer: a top-down 32-bit bitmap, rows copied as they lie in memory.
#include <gtest/gtest.h>

#include <numeric>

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
    EncodeSession session(out, kKindBmp);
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

TEST(BmpWriter, NoRowsWriteOnlyTheHeader) {
    const Bytes pixels = Pixels(8);
    struct {
        int32_t height;
        uint32_t fileSize;
    } cases[] = {
        {0, 54},
        {-3, 54 - 24},  // the size wraps as 32-bit arithmetic does
        {INT32_MIN, 54},
    };
    for (const auto &c : cases) {
        MemoryStream out;
        ASSERT_EQ(WriteBmp(out, 2, c.height, pixels.data(), 8), 1);
        EXPECT_EQ(out.data(), Header(c.fileSize, 2, static_cast<int32_t>(0u - static_cast<uint32_t>(c.height))))
            << "height " << c.height;
        EXPECT_EQ(out.count(Call::Write), 2u);
    }
}

TEST(BmpWriter, FileSizeWrapsAt32Bits) {
    // 4 x 65536 x 16384 is 2^32, so the size field holds only the headers;
    // with pitch 0 the single source row serves every row.
    const Bytes row(4 * 65536, 0x11);
    MemoryStream out;
    out.limitWrites(54);  // keep only the header
    ASSERT_EQ(WriteBmp(out, 65536, 16384, row.data(), 0), 1);
    EXPECT_EQ(Bytes(out.data().begin(), out.data().begin() + 54), Header(54, 65536, -16384));
    EXPECT_EQ(out.count(Call::Write), 2u + 16384u);
}

TEST(BmpWriter, RefusesWhatItCannotWrite) {
    const Bytes pixels = Pixels(8);
    struct {
        int32_t width;
        const uint8_t *pixels;
    } cases[] = {
        {0, pixels.data()},
        {-1, pixels.data()},
        {2, nullptr},
        // A row of 4 x width bytes must fit one write's signed 32-bit count.
        {INT32_MAX / 4 + 1, pixels.data()},
    };
    for (const auto &c : cases) {
        MemoryStream out;
        EXPECT_EQ(WriteBmp(out, c.width, 1, c.pixels, 8), 0) << "width " << c.width;
        EXPECT_TRUE(out.calls().empty());
    }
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
