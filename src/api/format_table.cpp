#include "api/format_table.h"

#include <new>
#include <type_traits>

#include "anim/gif_decoder.h"
#include "codecs/bmp_decoder.h"
#include "codecs/jpg_decoder.h"
#include "codecs/png_decoder.h"
#include "qbx/qbx_decoder.h"

namespace Pavo::Image {
namespace {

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

// One case per format, and no default: a format added to the signatures
// without a decoder stops the build.
NewDecoder Create(Format format) {
    switch (format) {
        case Format::Qbx:
            return Create<QbxDecoder>();
        case Format::Png:
            return Create<PngDecoder>();
        case Format::Jpeg:
            return Create<JpgDecoder>();
        case Format::Bmp:
            return Create<BmpDecoder>();
        case Format::Gif:
            return Create<GifDecoder>();
    }
    return {nullptr, nullptr};
}

}  // namespace

NewDecoder CreateDecoder(const uint8_t *probe, uint32_t count) {
    const FormatSignature *signature = MatchSignature(probe, count);
    return signature != nullptr ? Create(signature->format) : NewDecoder{nullptr, nullptr};
}

}  // namespace Pavo::Image
