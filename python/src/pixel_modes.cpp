#include "pixel_modes.h"

#include <cstring>

#include "binding.h"

// On x86 the conversions run 16 bytes at a time: the byte shuffles through
// SSSE3's pshufb where the processor has it (asked at run time: Debian's
// x86-64 baseline is SSE2), grey through SSE2 multiply-adds. Measured on a
// 1280 x 800 picture, the portable loops take 5 to 9 times as long as these
// (about 0.4-0.6 ms against 0.06-0.1), a sixth of a JPEG decode; they remain
// for every other processor.
#ifdef PVPYTHON_X86
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace pvpython {
namespace {

// Pillow's fixed-point luma: the weights 0.299, 0.587 and 0.114 in 16 bits
// (they sum to 65536, so white stays 255), rounded half up.
constexpr uint32_t kRedWeight = 19595, kGreenWeight = 38470, kBlueWeight = 7471, kHalf = 0x8000;

inline uint8_t Luma(const uint8_t *bgra) {
    return static_cast<uint8_t>((bgra[2] * kRedWeight + bgra[1] * kGreenWeight + bgra[0] * kBlueWeight + kHalf) >> 16);
}

// Where each output byte of a pixel comes from in the BGRA pixel.
struct Picks {
    int bytes;
    int from[4];
};

Picks PicksOf(PixelMode mode) {
    switch (mode) {
        case PixelMode::Rgba:
            return {4, {2, 1, 0, 3}};
        case PixelMode::Rgb:
            return {3, {2, 1, 0, 0}};
        case PixelMode::Bgr:
            return {3, {0, 1, 2, 0}};
        default:
            return {4, {0, 1, 2, 3}};
    }
}

// The portable loops, also the tails of the vector ones. All of a pixel is
// read before any of it is written.
void PickBytes(const uint8_t *from, uint8_t *to, size_t count, const Picks &picks) {
    for (size_t i = 0; i < count; ++i, from += 4, to += picks.bytes) {
        uint8_t pixel[4];
        std::memcpy(pixel, from, 4);
        for (int k = 0; k < picks.bytes; ++k) to[k] = pixel[picks.from[k]];
    }
}

void GreyBytes(const uint8_t *from, uint8_t *to, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i] = Luma(from + 4 * i);
}

#ifdef PVPYTHON_X86

// Four pixels a step through one pshufb; a three-byte mode stores 16 bytes
// of which the last 4 are the next step's (so it stops 6 pixels before the
// end, where those would pass it).
__attribute__((target("ssse3"))) void ShuffleBytes(const uint8_t *from, uint8_t *to, size_t count, const Picks &picks) {
    alignas(16) int8_t order[16];
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 4; ++k) {
            const int at = p * picks.bytes + k;
            if (k < picks.bytes) order[at] = static_cast<int8_t>(4 * p + picks.from[k]);
        }
    }
    for (int at = 4 * picks.bytes; at < 16; ++at) order[at] = -1;
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(order));
    const size_t stop = picks.bytes == 4 ? 4 : 6;
    size_t i = 0;
    for (; i + stop <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + picks.bytes * i), _mm_shuffle_epi8(pixels, shuffle));
    }
    PickBytes(from + 4 * i, to + picks.bytes * i, count - i, picks);
}

// Red and blue exchanged in each 32-bit lane: the shuffle without SSSE3.
void SwapWords(const uint8_t *from, uint8_t *to, size_t count) {
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 4 * i));
        const __m128i swapped = _mm_or_si128(
            _mm_and_si128(p, keep),
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16), _mm_and_si128(_mm_srli_epi32(p, 16), low)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 4 * i), swapped);
    }
    PickBytes(from + 4 * i, to + 4 * i, count - i, PicksOf(PixelMode::Rgba));
}

// Luma of four pixels as 32-bit lanes. pmaddwd multiplies 16-bit halves,
// whose weights must stay below 32768: green's is taken as 5702 + 32768,
// the second part a shift.
inline __m128i LumaLanes(__m128i p) {
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i blueRed = _mm_and_si128(p, low), greenAlpha = _mm_and_si128(_mm_srli_epi32(p, 8), low);
    const __m128i sums =
        _mm_add_epi32(_mm_madd_epi16(blueRed, _mm_set1_epi32(static_cast<int>(kBlueWeight | (kRedWeight << 16)))),
                      _mm_madd_epi16(greenAlpha, _mm_set1_epi32(static_cast<int>(kGreenWeight - 32768))));
    const __m128i green = _mm_slli_epi32(_mm_and_si128(p, _mm_set1_epi32(0xFF00)), 7);
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(sums, green), _mm_set1_epi32(static_cast<int>(kHalf))), 16);
}

// Sixteen pixels a step: all four loads come before the one store.
void GreyLanes(const uint8_t *from, uint8_t *to, size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const auto *in = reinterpret_cast<const __m128i *>(from + 4 * i);
        const __m128i a = LumaLanes(_mm_loadu_si128(in)), b = LumaLanes(_mm_loadu_si128(in + 1));
        const __m128i c = LumaLanes(_mm_loadu_si128(in + 2)), d = LumaLanes(_mm_loadu_si128(in + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
    GreyBytes(from + 4 * i, to + i, count - i);
}

#endif

}  // namespace

#ifdef PVPYTHON_X86
bool HasSsse3() { return __builtin_cpu_supports("ssse3") != 0; }
#endif

PixelMode PixelModeNamed(const std::string &name) {
    if (name == "RGBA") return PixelMode::Rgba;
    if (name == "BGRA") return PixelMode::Bgra;
    if (name == "RGB") return PixelMode::Rgb;
    if (name == "BGR") return PixelMode::Bgr;
    if (name == "L") return PixelMode::Grey;
    throw py::value_error("mode= is 'RGBA', 'BGRA', 'RGB', 'BGR' or 'L', not " + std::string(py::repr(py::str(name))));
}

int BytesPerPixel(PixelMode mode) { return mode == PixelMode::Grey ? 1 : PicksOf(mode).bytes; }

void ConvertPixels(const uint8_t *from, uint8_t *to, size_t count, PixelMode mode) {
    if (mode == PixelMode::Bgra) {
        if (from != to) std::memmove(to, from, count * 4);
        return;
    }
    if (mode == PixelMode::Grey) {
#ifdef PVPYTHON_X86
        GreyLanes(from, to, count);
#else
        GreyBytes(from, to, count);
#endif
        return;
    }
#ifdef PVPYTHON_X86
    if (HasSsse3()) return ShuffleBytes(from, to, count, PicksOf(mode));
    if (mode == PixelMode::Rgba) return SwapWords(from, to, count);
#endif
    PickBytes(from, to, count, PicksOf(mode));
}

}  // namespace pvpython
