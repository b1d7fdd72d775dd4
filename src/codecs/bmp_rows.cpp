#include "codecs/bmp_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/byte_order.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define PVIMAGE_BMP_SSSE3 1
#endif

namespace Pavo::Image {
namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// Bytes blue, green, red, alpha as one little-endian word: alpha is the top byte.
constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t LoadWord(const uint8_t *p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

void StoreWord(uint8_t *p, uint32_t word) { std::memcpy(p, &word, 4); }

// A pixel given as one little-endian word: a single store where that is the
// machine's own order.
void PutBgra(uint8_t *out, uint32_t bgra) {
    if (kLittleEndian) {
        StoreWord(out, bgra);
    } else {
        Store32(out, bgra);
    }
}

// One channel of a 16- or 32-bit pixel: the bits under the mask, moved down to
// the mask's lowest bit and scaled to 8 bits by shifting alone. The channel's
// width runs from the lowest to the highest mask bit, holes included. Up to 8
// bits wide it moves up to the top of the byte without replicating bits, so a
// full 5-bit channel gives 248 and a full 6-bit one 252; a wider channel keeps
// its top 8 bits. An empty mask gives 0.
class Channel {
public:
    explicit Channel(uint32_t mask) : mask_(mask) {
        if (mask == 0) return;
        uint32_t low = 0;
        while (((mask >> low) & 1) == 0) ++low;
        uint32_t high = 31;
        while (((mask >> high) & 1) == 0) --high;
        const uint32_t width = high - low + 1;
        // Both shifts stay below 32: down is at most 24, up at most 7.
        down_ = width <= 8 ? low : low + width - 8;
        up_ = width <= 8 ? 8 - width : 0;
    }

    // 0 to 255.
    uint32_t Extract(uint32_t value) const { return ((value & mask_) >> down_) << up_; }

private:
    uint32_t mask_;
    uint32_t down_ = 0;
    uint32_t up_ = 0;
};

void ConvertIndexed(const uint8_t *row, uint8_t *out, int32_t width, uint32_t bitCount, const PixelTable &table) {
    if (bitCount == 8) {
        for (int32_t x = 0; x < width; ++x) table.Put(out + size_t{4} * x, row[x]);
        return;
    }
    const uint32_t valueMask = (1u << bitCount) - 1;
    for (int32_t x = 0; x < width; ++x, out += 4) {
        // The first pixel of a byte sits in its most significant bits.
        const uint64_t bit = static_cast<uint64_t>(x) * bitCount;
        const uint32_t shift = 8 - bitCount - static_cast<uint32_t>(bit % 8);
        table.Put(out, (row[bit / 8] >> shift) & valueMask);
    }
}

// The three channels of a 16- or 32-bit pixel.
struct Channels {
    Channel red, green, blue;

    // A 16-bit pixel has only the low 16 bits of each mask.
    Channels(const BmpMasks &masks, uint32_t bitCount)
        : red(Narrowed(masks.red, bitCount)),
          green(Narrowed(masks.green, bitCount)),
          blue(Narrowed(masks.blue, bitCount)) {}

    // Blue, green, red and alpha 255 as the four bytes of one little-endian word.
    uint32_t Bgra(uint32_t value) const {
        return blue.Extract(value) | green.Extract(value) << 8 | red.Extract(value) << 16 | kOpaque;
    }

private:
    static uint32_t Narrowed(uint32_t mask, uint32_t bitCount) { return bitCount == 16 ? mask & 0xFFFF : mask; }
};

// Both loops work on a copy of the channels, which no store through `out` can
// reach: the compiler keeps the masks and shifts in registers and converts
// several pixels at once.
void Convert16(const uint8_t *row, uint8_t *out, int32_t width, const Channels &channels) {
    const Channels own = channels;
    for (int32_t x = 0; x < width; ++x, row += 2, out += 4) PutBgra(out, own.Bgra(Load16(row)));
}

// 32-bit pixels whose masks are not the plain blue, green, red bytes.
void Convert32Masked(const uint8_t *row, uint8_t *out, int32_t width, const Channels &channels) {
    const Channels own = channels;
    for (int32_t x = 0; x < width; ++x, row += 4, out += 4) PutBgra(out, own.Bgra(Load32(row)));
}

// 24 bits are blue, green, red. On little-endian machines four pixels (twelve
// bytes) are taken as three words and respread into four.
void Convert24(const uint8_t *row, uint8_t *out, int32_t width) {
    int32_t x = 0;
    if (kLittleEndian) {
        for (; x + 4 <= width; x += 4, row += 12, out += 16) {
            const uint32_t a = LoadWord(row);
            const uint32_t b = LoadWord(row + 4);
            const uint32_t c = LoadWord(row + 8);
            StoreWord(out, a | kOpaque);
            StoreWord(out + 4, (a >> 24) | (b << 8) | kOpaque);
            StoreWord(out + 8, (b >> 16) | (c << 16) | kOpaque);
            StoreWord(out + 12, (c >> 8) | kOpaque);
        }
    }
    for (; x < width; ++x, row += 3, out += 4) PutBgr(out, row[0], row[1], row[2]);
}

#if defined(PVIMAGE_BMP_SSSE3)
// The same with one byte shuffle per four pixels, on processors that have it
// (asked once per frame). Each step loads 16 bytes of which it uses 12, so it
// stops while the row still holds 16 bytes from the step's start.
__attribute__((target("ssse3"))) void Convert24Ssse3(const uint8_t *row, uint8_t *out, int32_t width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(kOpaque));
    int32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 3 * static_cast<size_t>(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * static_cast<size_t>(x)),
                         _mm_or_si128(_mm_shuffle_epi8(in, spread), opaque));
    }
    Convert24(row + 3 * static_cast<size_t>(x), out + 4 * static_cast<size_t>(x), width - x);
}

bool HasSsse3() { return __builtin_cpu_supports("ssse3") != 0; }
#else
void Convert24Ssse3(const uint8_t *row, uint8_t *out, int32_t width) { Convert24(row, out, width); }
bool HasSsse3() { return false; }
#endif

// 32 bits with the plain masks: the fourth byte is ignored and becomes alpha 255.
void Convert32(const uint8_t *row, uint8_t *out, int32_t width) {
    if (kLittleEndian) {
        for (int32_t x = 0; x < width; ++x) StoreWord(out + size_t{4} * x, LoadWord(row + size_t{4} * x) | kOpaque);
        return;
    }
    for (int32_t x = 0; x < width; ++x, row += 4, out += 4) PutBgr(out, row[0], row[1], row[2]);
}

// What one stored row becomes, whatever the depth.
class RowConverter {
public:
    RowConverter(uint32_t bitCount, const BmpPalette &palette, const BmpMasks &masks)
        : bitCount_(bitCount),
          table_(palette),
          channels_(masks, bitCount),
          ssse3_(bitCount == 24 && HasSsse3()),
          plain32_(masks == kBmpBgrxMasks) {}

    void Convert(const uint8_t *row, uint8_t *out, int32_t width) const {
        switch (bitCount_) {
            case 16:
                Convert16(row, out, width, channels_);
                break;
            case 24:
                if (ssse3_) {
                    Convert24Ssse3(row, out, width);
                } else {
                    Convert24(row, out, width);
                }
                break;
            case 32:
                if (plain32_) {
                    Convert32(row, out, width);
                } else {
                    Convert32Masked(row, out, width, channels_);
                }
                break;
            default:
                ConvertIndexed(row, out, width, bitCount_, table_);
        }
    }

private:
    uint32_t bitCount_;
    PixelTable table_;
    Channels channels_;
    bool ssse3_;
    bool plain32_;
};

// The set-up both row readers share: a buffer for one row as the file stores
// it and the converter for the depth.
class RowSource {
public:
    RowSource(uint32_t bitCount, int32_t width, const BmpPalette &palette, const BmpMasks &masks)
        : bytes_(BmpRowBytes(bitCount, width)), width_(width), converter_(bitCount, palette, masks) {
        if (IsSupportedBmpBitCount(bitCount)) row_ = NewFileRow(bytes_);
    }

    // False when the depth is not supported or the row buffer cannot be had.
    bool Ready() const { return row_ != nullptr; }
    // Reads the next stored row; false when the data ends first.
    bool Next(StreamIO &io) { return io.readExactly(row_.get(), static_cast<uint32_t>(bytes_)); }
    // The row read last, as `width` output pixels.
    void ConvertTo(uint8_t *out) const { converter_.Convert(row_.get(), out, width_); }
    void Release() { row_.reset(); }

private:
    // A zeroed buffer for one stored row; null when the row is empty, longer
    // than a host read can take (its count is a signed 32-bit value), or
    // memory is short.
    static std::unique_ptr<uint8_t[]> NewFileRow(uint64_t rowBytes) {
        if (rowBytes == 0 || rowBytes > INT32_MAX) return nullptr;
        return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[rowBytes]());
    }

    uint64_t bytes_;
    int32_t width_;
    RowConverter converter_;
    std::unique_ptr<uint8_t[]> row_;
};

void SwapRows(const BmpCanvas &canvas, uint8_t *spare, int32_t a, int32_t b) {
    const size_t pitch = static_cast<size_t>(canvas.pitch);
    std::memcpy(spare, canvas.At(0, a), pitch);
    std::memcpy(canvas.At(0, a), canvas.At(0, b), pitch);
    std::memcpy(canvas.At(0, b), spare, pitch);
}

// Swaps the rows i and rows - 1 - i for the outermost `pairs` values of i.
void SwapRowPairs(const BmpCanvas &canvas, uint8_t *spare, int32_t pairs) {
    for (int32_t top = 0; top < pairs; ++top) SwapRows(canvas, spare, top, canvas.rows - 1 - top);
}

// Every stored row in turn to buffer row k, until the rows or the data end.
void ReadRowsInFileOrder(StreamIO &io, const BmpCanvas &canvas, RowSource &source) {
    for (int32_t y = 0; y < canvas.rows; ++y) {
        if (!source.Next(io)) return;
        source.ConvertTo(canvas.At(0, y));
    }
}

}  // namespace

bool ReadBmpRows(StreamIO &io, const BmpCanvas &canvas, uint32_t bitCount, const BmpPalette &palette,
                 const BmpMasks &masks) {
    RowSource source(bitCount, canvas.width, palette, masks);
    if (!source.Ready()) return false;
    ReadRowsInFileOrder(io, canvas, source);
    return true;
}

bool FlipBmpRows(const BmpCanvas &canvas) {
    std::unique_ptr<uint8_t[]> spare(new (std::nothrow) uint8_t[static_cast<size_t>(canvas.pitch)]);
    if (spare == nullptr) return false;
    SwapRowPairs(canvas, spare.get(), canvas.rows / 2);
    return true;
}

bool RowsApart(const BmpCanvas &canvas) {
    return canvas.rows == 1 || static_cast<int64_t>(canvas.pitch) >= 4 * static_cast<int64_t>(canvas.width);
}

// Rows of the upper half land in file order, as ReadBmpRows puts them. Each
// row of the lower half then goes straight to its final place, the top of the
// buffer, once its partner row has been moved down: that moves only the
// partner's pixels, and swaps the bytes between rows, which the flip would have
// swapped too. A file cut short leaves pairs not yet met, which are swapped
// whole as the flip would swap them.
bool ReadBmpRowsFlipped(StreamIO &io, const BmpCanvas &canvas, uint32_t bitCount, const BmpPalette &palette,
                        const BmpMasks &masks) {
    RowSource source(bitCount, canvas.width, palette, masks);
    if (!source.Ready()) return false;
    // The flip's temporary row, taken up front. Without it the frame takes the
    // two-pass way: the rows in file order, the stored row given back, then
    // the flip, which asks for its temporary row once more.
    std::unique_ptr<uint8_t[]> spare(new (std::nothrow) uint8_t[static_cast<size_t>(canvas.pitch)]);
    if (spare == nullptr) {
        ReadRowsInFileOrder(io, canvas, source);
        source.Release();
        return FlipBmpRows(canvas);
    }

    const size_t pixelBytes = 4 * static_cast<size_t>(canvas.width);
    const size_t betweenBytes = static_cast<size_t>(canvas.pitch) - pixelBytes;
    for (int32_t y = 0; y < canvas.rows; ++y) {
        if (!source.Next(io)) {
            // Lower rows arrive from the middle outwards, so the pairs whose
            // lower row is missing are the outermost rows - y: each still holds
            // the decoded row or the buffer's bytes above, the buffer's bytes below.
            SwapRowPairs(canvas, spare.get(), std::min(canvas.rows - y, canvas.rows / 2));
            return true;
        }
        const int32_t partner = canvas.rows - 1 - y;
        if (y <= partner) {
            source.ConvertTo(canvas.At(0, y));
            continue;
        }
        uint8_t *upper = canvas.At(0, partner);
        uint8_t *lower = canvas.At(0, y);
        std::memcpy(lower, upper, pixelBytes);
        std::swap_ranges(upper + pixelBytes, upper + pixelBytes + betweenBytes, lower + pixelBytes);
        source.ConvertTo(upper);
    }
    return true;
}

}  // namespace Pavo::Image
