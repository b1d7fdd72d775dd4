#include "codecs/bmp_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define PVIMAGE_BMP_SSSE3 1
#endif

namespace Pavo::Image {
namespace {

// One 16-bit channel: the bits under the mask, moved down by the mask's own
// shift and scaled to 8 bits by shifting alone. No bits are replicated, so a
// full 5-bit channel gives 248 and a full 6-bit one 252.
struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t width = 0;  // from the lowest to the highest mask bit

    explicit Channel(uint32_t fullMask) : mask(fullMask & 0xFFFF) {
        if (mask == 0) return;
        while (((mask >> shift) & 1) == 0) ++shift;
        uint32_t top = 15;
        while (((mask >> top) & 1) == 0) --top;
        width = top - shift + 1;
    }

    uint8_t Extract(uint32_t value) const {
        if (mask == 0) return 0;
        const uint32_t bits = (value & mask) >> shift;
        return static_cast<uint8_t>(width <= 8 ? bits << (8 - width) : bits >> (width - 8));
    }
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

void Convert16(const uint8_t *row, uint8_t *out, int32_t width, const Channel &red, const Channel &green,
               const Channel &blue) {
    for (int32_t x = 0; x < width; ++x, row += 2, out += 4) {
        const uint32_t value = row[0] | (static_cast<uint32_t>(row[1]) << 8);
        PutBgr(out, blue.Extract(value), green.Extract(value), red.Extract(value));
    }
}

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

// 32 bits add a fourth byte that is ignored: it becomes alpha 255.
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
          red_(masks.red),
          green_(masks.green),
          blue_(masks.blue),
          ssse3_(bitCount == 24 && HasSsse3()) {}

    bool Supported() const {
        return bitCount_ == 1 || bitCount_ == 4 || bitCount_ == 8 || bitCount_ == 16 || bitCount_ == 24 ||
               bitCount_ == 32;
    }

    void Convert(const uint8_t *row, uint8_t *out, int32_t width) const {
        switch (bitCount_) {
            case 16:
                Convert16(row, out, width, red_, green_, blue_);
                break;
            case 24:
                if (ssse3_) {
                    Convert24Ssse3(row, out, width);
                } else {
                    Convert24(row, out, width);
                }
                break;
            case 32:
                Convert32(row, out, width);
                break;
            default:
                ConvertIndexed(row, out, width, bitCount_, table_);
        }
    }

private:
    uint32_t bitCount_;
    PixelTable table_;
    Channel red_, green_, blue_;
    bool ssse3_;
};

void SwapRows(const BmpCanvas &canvas, uint8_t *spare, int32_t a, int32_t b) {
    const size_t pitch = static_cast<size_t>(canvas.pitch);
    std::memcpy(spare, canvas.At(0, a), pitch);
    std::memcpy(canvas.At(0, a), canvas.At(0, b), pitch);
    std::memcpy(canvas.At(0, b), spare, pitch);
}

// A plain loop: the bytes between rows are few, and a standard algorithm
// instantiated here would be exported from the shared library.
void SwapBytes(uint8_t *a, uint8_t *b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Swaps the rows i and rows - 1 - i for the outermost `pairs` values of i.
// A zeroed buffer for one row as the file stores it; null when the row is
// empty, longer than a host read can take (its count is a signed 32-bit
// value), or memory is short.
std::unique_ptr<uint8_t[]> NewFileRow(uint64_t rowBytes) {
    if (rowBytes == 0 || rowBytes > INT32_MAX) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[rowBytes]());
}

void SwapRowPairs(const BmpCanvas &canvas, uint8_t *spare, int32_t pairs) {
    for (int32_t top = 0; top < pairs; ++top) SwapRows(canvas, spare, top, canvas.rows - 1 - top);
}

}  // namespace

bool ReadBmpRows(StreamIO &io, const BmpCanvas &canvas, uint32_t bitCount, const BmpPalette &palette,
                 const BmpMasks &masks) {
    const uint64_t rowBytes = BmpRowBytes(bitCount, canvas.width);
    std::unique_ptr<uint8_t[]> row = NewFileRow(rowBytes);
    if (row == nullptr) return false;

    const RowConverter converter(bitCount, palette, masks);
    if (!converter.Supported()) return false;
    for (int32_t y = 0; y < canvas.rows; ++y) {
        if (!io.readExactly(row.get(), static_cast<uint32_t>(rowBytes))) return true;
        converter.Convert(row.get(), canvas.At(0, y), canvas.width);
    }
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
    const uint64_t rowBytes = BmpRowBytes(bitCount, canvas.width);
    std::unique_ptr<uint8_t[]> row = NewFileRow(rowBytes);
    if (row == nullptr) return false;
    const RowConverter converter(bitCount, palette, masks);
    if (!converter.Supported()) return false;
    // The flip's temporary row, taken up front; without it the frame takes the
    // two-pass way, which then fails at the flip exactly as it always has.
    std::unique_ptr<uint8_t[]> spare(new (std::nothrow) uint8_t[static_cast<size_t>(canvas.pitch)]);
    if (spare == nullptr) {
        row.reset();
        return ReadBmpRows(io, canvas, bitCount, palette, masks) && FlipBmpRows(canvas);
    }

    const size_t pixelBytes = 4 * static_cast<size_t>(canvas.width);
    const size_t betweenBytes = static_cast<size_t>(canvas.pitch) - pixelBytes;
    for (int32_t y = 0; y < canvas.rows; ++y) {
        if (!io.readExactly(row.get(), static_cast<uint32_t>(rowBytes))) {
            // Lower rows arrive from the middle outwards, so the pairs whose
            // lower row is missing are the outermost rows - y: each still holds
            // the decoded row or the buffer's bytes above, the buffer's bytes below.
            SwapRowPairs(canvas, spare.get(), std::min(canvas.rows - y, canvas.rows / 2));
            return true;
        }
        const int32_t partner = canvas.rows - 1 - y;
        if (y <= partner) {
            converter.Convert(row.get(), canvas.At(0, y), canvas.width);
            continue;
        }
        uint8_t *upper = canvas.At(0, partner);
        uint8_t *lower = canvas.At(0, y);
        std::memcpy(lower, upper, pixelBytes);
        SwapBytes(upper + pixelBytes, lower + pixelBytes, betweenBytes);
        converter.Convert(row.get(), upper, canvas.width);
    }
    return true;
}

}  // namespace Pavo::Image
