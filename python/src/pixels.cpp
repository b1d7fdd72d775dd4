#include "pixels.h"

#include <cstring>

#include "pixel_modes.h"

// Rows whose pixels lie side by side (numpy's C order) are packed by the
// loops below, 16 bytes a step on x86 where the processor has SSSE3; any
// other layout by the strided loop. Writing a 12-megapixel RGB array as
// JPEG took 66 ms through the strided loop and 53 through these (29 from
// BGRA, which needs no copy); the rest was the copy's fresh pages
// (large_memory.h).
#ifdef PVPYTHON_X86
#include <tmmintrin.h>
#endif

namespace pvpython {
namespace {

// Which source channel lands in blue, green and red.
struct Order {
    int blue, green, red;
};

Order OrderOf(const StridedPixels &from) {
    if (from.channels == 1) return {0, 0, 0};
    return from.rgba ? Order{2, 1, 0} : Order{0, 1, 2};
}

void PackStrided(const StridedPixels &from, uint8_t *to) {
    const Order order = OrderOf(from);
    for (int32_t y = 0; y < from.height; ++y) {
        const uint8_t *row = from.data + y * from.rowStride;
        uint8_t *out = to + static_cast<size_t>(y) * static_cast<size_t>(from.width) * 4;
        for (int32_t x = 0; x < from.width; ++x, out += 4) {
            const uint8_t *pixel = row + x * from.pixelStride;
            out[0] = pixel[order.blue * from.channelStride];
            out[1] = pixel[order.green * from.channelStride];
            out[2] = pixel[order.red * from.channelStride];
            out[3] = from.channels == 4 ? pixel[3 * from.channelStride] : 255;
        }
    }
}

// One row of `count` packed pixels of three bytes (or one, grey), alpha 255.
void OpaqueRow(const uint8_t *row, uint8_t *out, size_t count, int channels, const Order &order) {
    for (size_t x = 0; x < count; ++x, row += channels, out += 4) {
        out[0] = row[order.blue];
        out[1] = row[order.green];
        out[2] = row[order.red];
        out[3] = 255;
    }
}

#ifdef PVPYTHON_X86

// Four pixels of three bytes (or sixteen grey ones) a step through pshufb,
// alpha set by an or; a step reads 16 bytes, so a three-byte row stops 6
// pixels before its end and leaves the rest to OpaqueRow.
__attribute__((target("ssse3"))) void OpaqueRowSsse3(const uint8_t *row, uint8_t *out, size_t count, int channels,
                                                     const Order &order) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    size_t x = 0;
    if (channels == 3) {
        alignas(16) int8_t picks[16];
        for (size_t p = 0; p < 4; ++p) {
            const int first = 3 * static_cast<int>(p);
            picks[4 * p] = static_cast<int8_t>(first + order.blue);
            picks[4 * p + 1] = static_cast<int8_t>(first + order.green);
            picks[4 * p + 2] = static_cast<int8_t>(first + order.red);
            picks[4 * p + 3] = -1;
        }
        const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(picks));
        for (; x + 6 <= count; x += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 3 * x));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * x),
                             _mm_or_si128(_mm_shuffle_epi8(pixels, shuffle), alpha));
        }
    } else {
        for (; x + 16 <= count; x += 16) {
            const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x));
            for (size_t quarter = 0; quarter < 4; ++quarter) {
                alignas(16) int8_t picks[16];
                for (size_t p = 0; p < 4; ++p) {
                    for (size_t k = 0; k < 3; ++k) picks[4 * p + k] = static_cast<int8_t>(4 * quarter + p);
                    picks[4 * p + 3] = -1;
                }
                const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(picks));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * (x + 4 * quarter)),
                                 _mm_or_si128(_mm_shuffle_epi8(grey, shuffle), alpha));
            }
        }
    }
    OpaqueRow(row + channels * x, out + 4 * x, count - x, channels, order);
}

#endif

}  // namespace

void PackBgra(const StridedPixels &from, uint8_t *to) {
    const bool packedRows = from.pixelStride == from.channels && (from.channels == 1 || from.channelStride == 1);
    if (!packedRows) return PackStrided(from, to);
    const Order order = OrderOf(from);
    const auto width = static_cast<size_t>(from.width);
#ifdef PVPYTHON_X86
    const bool ssse3 = HasSsse3();
#endif
    for (int32_t y = 0; y < from.height; ++y) {
        const uint8_t *row = from.data + y * from.rowStride;
        uint8_t *out = to + static_cast<size_t>(y) * width * 4;
        if (from.channels == 4) {
            // Red and blue trade places the same way in either direction.
            if (from.rgba) {
                ConvertPixels(row, out, width, PixelMode::Rgba);
            } else {
                std::memcpy(out, row, width * 4);
            }
            continue;
        }
#ifdef PVPYTHON_X86
        if (ssse3) {
            OpaqueRowSsse3(row, out, width, from.channels, order);
            continue;
        }
#endif
        OpaqueRow(row, out, width, from.channels, order);
    }
}

}  // namespace pvpython
