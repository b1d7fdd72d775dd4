#include "samples.h"
#include "support/bmp_header.h"

namespace pvsample {

std::vector<uint8_t> MakeBmp(uint32_t width, uint32_t height) {
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    pvtest::BmpHeaders headers;
    headers.fileSize = pvtest::kBmpHeadersSize + rowBytes * height;
    headers.width = static_cast<int32_t>(width);
    headers.height = static_cast<int32_t>(height);  // positive: rows stored bottom-up
    headers.pixelsPerMetre = 0;
    std::vector<uint8_t> file;
    pvtest::PutBmpHeaders(file, headers);
    // The gradients' spans; a one-pixel side is a span of 1, not a division by zero.
    const uint32_t xSpan = width > 1 ? width - 1 : 1;
    const uint32_t ySpan = height > 1 ? height - 1 : 1;
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            const bool bar = (x / 16) % 3 == 0 && y < height / 4;
            file.push_back(static_cast<uint8_t>(bar ? 40 : 255 * x / xSpan));         // blue
            file.push_back(static_cast<uint8_t>(bar ? 200 : 255 * y / ySpan));        // green
            file.push_back(static_cast<uint8_t>(bar ? 240 : 255 - 255 * x / xSpan));  // red
        }
        file.resize(file.size() + (rowBytes - width * 3), 0);
    }
    return file;
}

}  // namespace pvsample
