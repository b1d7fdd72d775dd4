#include "codecs/bmp_rle.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace Pavo::Image {
namespace {

constexpr uint32_t kChunkBytes = 1024;

// The escapes that follow a zero byte.
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;

// The compressed bytes as one continuous sequence, fetched in chunks of
// kChunkBytes. A read that delivers nothing ends the sequence.
class ChunkReader {
public:
    ChunkReader(StreamIO &io, uint8_t *chunk) : io_(io), chunk_(chunk) {}

    bool Next(uint8_t &byte) {
        if (position_ == size_) {
            size_ = io_.read(chunk_, kChunkBytes);
            position_ = 0;
            if (size_ == 0) return false;
        }
        byte = chunk_[position_++];
        return true;
    }

    bool Skip(uint32_t count) {
        uint8_t ignored = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (!Next(ignored)) return false;
        }
        return true;
    }

private:
    StreamIO &io_;
    uint8_t *chunk_;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
};

}  // namespace

bool UnpackBmpRle(StreamIO &io, const BmpCanvas &canvas, BmpRle mode, const BmpPalette &palette) {
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunkBytes]());
    if (chunk == nullptr) return false;
    ChunkReader in(io, chunk.get());

    const bool rle4 = mode == BmpRle::Rle4;
    const int64_t width = canvas.width;
    const int64_t rows = canvas.rows;
    // y counts rows in file order and stays below rows while pixels are written;
    // x never passes the width, because runs are cut at the row's end.
    int64_t x = 0;
    int64_t y = 0;
    uint8_t n = 0;
    while (in.Next(n)) {
        if (n != 0) {
            // Encoded run: n pixels of one index, or for 4 bits two alternating nibbles.
            uint8_t value = 0;
            if (!in.Next(value)) break;
            const int64_t length = std::min<int64_t>(n, width - x);
            for (int64_t i = 0; i < length; ++i) {
                const uint32_t index = !rle4 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F);
                PutIndex(canvas.At(x + i, y), palette, index);
            }
            x += length;
            continue;
        }

        uint8_t escape = 0;
        if (!in.Next(escape)) break;
        if (escape == kEndOfLine) {
            x = 0;
            if (++y >= rows) break;
        } else if (escape == kEndOfBitmap) {
            break;
        } else if (escape == kDelta) {
            uint8_t dx = 0;
            uint8_t dy = 0;
            if (!in.Next(dx) || !in.Next(dy)) break;
            x += dx;
            if (x >= width) {
                x = 0;
                ++y;
            }
            y += dy;
            if (y >= rows) break;
        } else {
            // Absolute run of `escape` indices, cut at the row's end. The padding
            // to a 16-bit boundary counts only what was read, so the bytes of a
            // cut run that lie beyond the row are taken as commands.
            const int64_t length = std::min<int64_t>(escape, width - x);
            uint8_t byte = 0;
            bool complete = true;
            for (int64_t i = 0; i < length && complete; ++i) {
                if (!rle4) {
                    complete = in.Next(byte);
                    if (complete) PutIndex(canvas.At(x + i, y), palette, byte);
                } else {
                    if (i % 2 == 0) complete = in.Next(byte);
                    if (complete) PutIndex(canvas.At(x + i, y), palette, i % 2 == 0 ? byte >> 4 : byte & 0x0F);
                }
            }
            if (!complete) break;
            x += length;
            const int64_t bytesRead = rle4 ? (length + 1) / 2 : length;
            const int64_t bytesPadded = rle4 ? (length + 3) / 4 * 2 : (length + 1) / 2 * 2;
            if (!in.Skip(static_cast<uint32_t>(bytesPadded - bytesRead))) break;
        }
    }
    return true;
}

}  // namespace Pavo::Image
