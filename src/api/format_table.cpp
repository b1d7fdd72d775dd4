#include "api/format_table.h"

#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

#include "anim/gif_decoder.h"
#include "codecs/bmp_decoder.h"
#include "codecs/jpg_decoder.h"
#include "codecs/png_decoder.h"
#include "qbx/qbx_decoder.h"

namespace Pavo::Image {
namespace {

template <std::size_t N>
bool StartsWith(const uint8_t (&probe)[kProbeSize], const uint8_t (&signature)[N]) {
    static_assert(N <= kProbeSize, "signature longer than the probe");
    return std::memcmp(probe, signature, N) == 0;
}

bool IsQbx(const uint8_t (&p)[kProbeSize]) { return StartsWith(p, {'Q', 'B', 'X', 0}); }
bool IsPng(const uint8_t (&p)[kProbeSize]) { return StartsWith(p, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}); }
bool IsJpeg(const uint8_t (&p)[kProbeSize]) { return StartsWith(p, {0xFF, 0xD8, 0xFF}); }
bool IsBmp(const uint8_t (&p)[kProbeSize]) { return StartsWith(p, {'B', 'M'}); }
// The version letters after "GIF" are not examined.
bool IsGif(const uint8_t (&p)[kProbeSize]) { return StartsWith(p, {'G', 'I', 'F'}); }

// The table knows each decoder's type, so it alone says which formats have
// decode options: those whose decoder is also a DecodeOptionsTarget.
template <class Decoder>
NewDecoder Create() {
    Decoder *decoder = new (std::nothrow) Decoder();
    if constexpr (std::is_base_of_v<DecodeOptionsTarget, Decoder>) {
        return {decoder, decoder};
    } else {
        return {decoder, nullptr};
    }
}

// Order matters: the first match wins.
// clang-format off
constexpr FormatEntry kFormats[] = {
    {"QBX", IsQbx, Create<QbxDecoder>},
    {"PNG", IsPng, Create<PngDecoder>},
    {"JPEG", IsJpeg, Create<JpgDecoder>},
    {"BMP", IsBmp, Create<BmpDecoder>},
    {"GIF", IsGif, Create<GifDecoder>},
};
// clang-format on

}  // namespace

const FormatEntry *FindFormat(const uint8_t (&probe)[kProbeSize]) {
    for (const FormatEntry &entry : kFormats) {
        if (entry.matches(probe)) return &entry;
    }
    return nullptr;
}

}  // namespace Pavo::Image
