#include "samples.h"

namespace pvsample {

void Put16(std::vector<uint8_t> &out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::vector<uint8_t> MakeBmp(uint32_t width, uint32_t height) {
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    Put32(file, 54 + rowBytes * height);
    Put32(file, 0);
    Put32(file, 54);
    Put32(file, 40);
    Put32(file, width);
    Put32(file, height);  // positive: rows stored bottom-up
    Put16(file, 1);
    Put16(file, 24);
    for (int i = 0; i < 6; ++i) Put32(file, 0);
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            const bool bar = (x / 16) % 3 == 0 && y < height / 4;
            file.push_back(static_cast<uint8_t>(bar ? 40 : 255 * x / (width - 1)));         // blue
            file.push_back(static_cast<uint8_t>(bar ? 200 : 255 * y / (height - 1)));       // green
            file.push_back(static_cast<uint8_t>(bar ? 240 : 255 - 255 * x / (width - 1)));  // red
        }
        file.resize(file.size() + (rowBytes - width * 3), 0);
    }
    return file;
}

}  // namespace pvsample
