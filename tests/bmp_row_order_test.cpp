// Where the BMP decoder puts each stored row, byte for byte, against a model
// of the rule: rows land in file order and a bottom-up file then has its whole
// pitch-wide rows swapped end for end. The buffer starts with a different value
// in every byte, so untouched pixels, the bytes between rows and rows never
// reached by a file cut short are all told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/decode_session.h"

namespace {

struct OrderCase {
    uint16_t bitCount;
    int32_t width;
    int32_t rows;
    int32_t extraPitch;  // bytes beyond 4 * width in every buffer row
};

std::string Name(const OrderCase &c) {
    return "Bits" + std::to_string(c.bitCount) + "W" + std::to_string(c.width) + "R" + std::to_string(c.rows) + "Pad" +
           std::to_string(c.extraPitch);
}

std::vector<uint8_t> Prefilled(size_t bytes) {
    std::vector<uint8_t> buffer(bytes);
    for (size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 3);
    return buffer;
}

// Stored row k, pixel x: a value that differs between rows and columns.
uint32_t StoredValue(const OrderCase &c, int32_t k, int32_t x) {
    if (c.bitCount == 8) return static_cast<uint32_t>(k * 5 + x) % 4;
    return 0x010203u * static_cast<uint32_t>(k + 1) + 0x100000u * static_cast<uint32_t>(x);
}

// The decoded blue, green, red, alpha of one stored pixel.
void PutDecoded(const OrderCase &c, uint32_t value, uint8_t *out) {
    static const uint32_t kPalette[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    const uint32_t rgb = c.bitCount == 8 ? kPalette[value] : value & 0xFFFFFF;
    out[0] = static_cast<uint8_t>(rgb);
    out[1] = static_cast<uint8_t>(rgb >> 8);
    out[2] = static_cast<uint8_t>(rgb >> 16);
    out[3] = 255;
}

std::vector<uint8_t> File(const OrderCase &c, bool bottomUp) {
    std::vector<std::vector<uint32_t>> stored(c.rows, std::vector<uint32_t>(c.width));
    for (int32_t k = 0; k < c.rows; ++k)
        for (int32_t x = 0; x < c.width; ++x) stored[k][x] = StoredValue(c, k, x);
    pvtest::BmpLayout layout;
    layout.width = c.width;
    layout.height = bottomUp ? c.rows : -c.rows;
    layout.bitCount = c.bitCount;
    if (c.bitCount == 8) {
        layout.palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
        layout.coloursUsed = 4;
    }
    layout.pixels = pvtest::StoredRows(c.bitCount, stored);
    return pvtest::BuildBmp(layout);
}

// The model: the first `arrived` stored rows written in file order over the
// prefilled buffer, then for a bottom-up file the whole rows swapped.
std::vector<uint8_t> Expected(const OrderCase &c, bool bottomUp, int32_t arrived) {
    const size_t pitch = static_cast<size_t>(4 * c.width + c.extraPitch);
    std::vector<uint8_t> buffer = Prefilled(pitch * c.rows);
    for (int32_t k = 0; k < arrived; ++k)
        for (int32_t x = 0; x < c.width; ++x) PutDecoded(c, StoredValue(c, k, x), buffer.data() + k * pitch + 4 * x);
    if (bottomUp) {
        for (int32_t i = 0, j = c.rows - 1; i < j; ++i, --j)
            std::swap_ranges(buffer.begin() + i * pitch, buffer.begin() + (i + 1) * pitch, buffer.begin() + j * pitch);
    }
    return buffer;
}

// The session's rows over the prefilled pattern instead of kUntouched; the
// guard behind them keeps its own fill.
std::vector<uint8_t> Decoded(const std::vector<uint8_t> &file, const OrderCase &c, bool &ok) {
    const size_t pitch = static_cast<size_t>(4 * c.width + c.extraPitch);
    pvtest::DecodeSession session(file);
    ok = session.info();
    session.allocate(static_cast<int32_t>(pitch), c.rows);
    const std::vector<uint8_t> pattern = Prefilled(pitch * c.rows);
    std::copy(pattern.begin(), pattern.end(), session.buffer().begin());
    ok = ok && session.frame();
    EXPECT_TRUE(session.guardIntact());
    return std::vector<uint8_t>(session.buffer().begin(), session.buffer().begin() + pattern.size());
}

class BmpRowOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BmpRowOrder, EveryCutMatchesRowsInFileOrderThenSwapped) {
    const OrderCase &c = GetParam();
    const uint64_t rowBytes = (static_cast<uint64_t>(c.bitCount) * c.width + 31) / 32 * 4;
    for (bool bottomUp : {true, false}) {
        const std::vector<uint8_t> whole = File(c, bottomUp);
        const size_t pixelsStart = whole.size() - rowBytes * c.rows;
        for (int32_t arrived = 0; arrived <= c.rows; ++arrived) {
            // Also cut inside a row: that row counts as not arrived.
            for (size_t extra : {size_t{0}, size_t{1}}) {
                if (arrived == c.rows && extra != 0) continue;
                std::vector<uint8_t> file = whole;
                file.resize(pixelsStart + rowBytes * arrived + extra);
                bool ok = false;
                const std::vector<uint8_t> got = Decoded(file, c, ok);
                ASSERT_TRUE(ok);
                EXPECT_EQ(got, Expected(c, bottomUp, arrived))
                    << (bottomUp ? "bottom-up" : "top-down") << ", rows arrived " << arrived << ", extra " << extra;
            }
        }
    }
}

const OrderCase kOrderCases[] = {
    {24, 3, 1, 0},  {24, 3, 2, 0}, {24, 3, 5, 0}, {24, 5, 6, 8}, {24, 4, 7, 4},  {32, 2, 5, 0},
    {32, 3, 4, 12}, {32, 9, 3, 4}, {8, 5, 5, 0},  {8, 7, 6, 8},  {24, 17, 4, 0}, {32, 33, 5, 4},
};

INSTANTIATE_TEST_SUITE_P(Layouts, BmpRowOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto &info) { return Name(info.param); });

}  // namespace
