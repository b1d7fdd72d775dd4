#include <string>

#include "samples.h"
#include "support/little_endian.h"

namespace pvsample {
namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr int kCodeSize = 4;  // 16 colours
constexpr uint32_t kClear = 1u << kCodeSize, kEnd = kClear + 1;

// An LZW stream that the decoder can read without a dictionary worth the
// name: every pixel is a literal code, and a clear code comes often enough
// that the code width never grows past kCodeSize + 1 bits.
std::vector<uint8_t> Compress(const std::vector<uint8_t> &indices) {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0, count = 0;
    auto emit = [&](uint32_t code) {
        bits |= code << count;
        for (count += kCodeSize + 1; count >= 8; count -= 8, bits >>= 8) bytes.push_back(static_cast<uint8_t>(bits));
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 12 == 0) emit(kClear);
        emit(indices[i]);
    }
    emit(kEnd);
    if (count > 0) bytes.push_back(static_cast<uint8_t>(bits));
    // Data sub-blocks of at most 255 bytes, then the empty block.
    std::vector<uint8_t> blocks{static_cast<uint8_t>(kCodeSize)};
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const size_t size = bytes.size() - at < 255 ? bytes.size() - at : 255;
        blocks.push_back(static_cast<uint8_t>(size));
        blocks.insert(blocks.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    blocks.push_back(0);
    return blocks;
}

// Graphic Control Extension: disposal, delay in hundredths, transparent index.
void Control(std::vector<uint8_t> &gif, int disposal, uint32_t delay, int transparent) {
    const uint8_t flags = static_cast<uint8_t>(disposal << 2 | (transparent >= 0 ? 1 : 0));
    gif.insert(gif.end(), {0x21, 0xF9, 4, flags});
    pvtest::PutLe16(gif, delay);
    gif.push_back(static_cast<uint8_t>(transparent >= 0 ? transparent : 0));
    gif.push_back(0);
}

void Image(std::vector<uint8_t> &gif, int left, int top, int width, int height, const std::vector<uint8_t> &indices) {
    gif.push_back(0x2C);
    pvtest::PutLe16(gif, static_cast<uint32_t>(left));
    pvtest::PutLe16(gif, static_cast<uint32_t>(top));
    pvtest::PutLe16(gif, static_cast<uint32_t>(width));
    pvtest::PutLe16(gif, static_cast<uint32_t>(height));
    gif.push_back(0);  // no local colour table, not interlaced
    const std::vector<uint8_t> data = Compress(indices);
    gif.insert(gif.end(), data.begin(), data.end());
}

}  // namespace

std::vector<uint8_t> MakeGif() {
    std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a'};
    pvtest::PutLe16(gif, kWidth);
    pvtest::PutLe16(gif, kHeight);
    gif.insert(gif.end(), {0xF0 | (kCodeSize - 1), 0, 0});  // global table of 16 colours
    static const uint8_t kPalette[16][3] = {
        {0, 0, 0},       {255, 255, 255}, {230, 60, 50}, {250, 160, 40},  {250, 220, 60}, {90, 190, 80},
        {50, 150, 220},  {120, 80, 200},  {40, 40, 60},  {60, 60, 90},    {80, 80, 120},  {100, 100, 150},
        {250, 250, 120}, {200, 30, 30},   {30, 30, 30},  {128, 128, 128},
    };
    for (const auto &rgb : kPalette) gif.insert(gif.end(), rgb, rgb + 3);
    // Loop for ever (the library leaves looping to its host).
    const std::string loop = "NETSCAPE2.0";
    gif.insert(gif.end(), {0x21, 0xFF, 11});
    gif.insert(gif.end(), loop.begin(), loop.end());
    gif.insert(gif.end(), {3, 1, 0, 0, 0});

    // Frame 0: diagonal stripes over the whole screen.
    std::vector<uint8_t> background;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) background.push_back(static_cast<uint8_t>(8 + ((x + y) / 8) % 4));
    }
    Control(gif, 1, 20, -1);
    Image(gif, 0, 0, kWidth, kHeight, background);

    // Frames 1 to 4: a 16 x 16 ball in a new colour each time, its corners
    // transparent. Balls stay on the canvas (disposal 1) except the second,
    // which is cleared to transparent black (disposal 2): the gap it leaves
    // in the trail shows that disposal ran.
    const int kBall = 16;
    const int positions[4][2] = {{4, 4}, {20, 16}, {36, 24}, {44, 8}};
    const uint32_t delays[4] = {10, 10, 30, 50};
    for (int f = 0; f < 4; ++f) {
        std::vector<uint8_t> ball;
        for (int y = 0; y < kBall; ++y) {
            for (int x = 0; x < kBall; ++x) {
                const int dx = 2 * x - kBall + 1, dy = 2 * y - kBall + 1;
                ball.push_back(static_cast<uint8_t>(dx * dx + dy * dy <= kBall * kBall ? 2 + f : 0));
            }
        }
        Control(gif, f == 1 ? 2 : 1, delays[f], 0);
        Image(gif, positions[f][0], positions[f][1], kBall, kBall, ball);
    }
    gif.push_back(0x3B);
    return gif;
}

}  // namespace pvsample
