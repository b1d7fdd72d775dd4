#include "api/format_table.h"

#include <new>

#include "anim/gif_decoder.h"
#include "codecs/bmp_decoder.h"
#include "codecs/jpg_decoder.h"
#include "codecs/png_decoder.h"
#include "qbx/qbx_decoder.h"

namespace Pavo::Image {
namespace {

template <class Decoder>
BaseDecoder *Create() {
    return new (std::nothrow) Decoder();
}

// One case per format, and no default: a format added to the signatures
// without a decoder stops the build.
BaseDecoder *Create(Format format) {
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
    return nullptr;
}

}  // namespace

BaseDecoder *CreateDecoder(const uint8_t *probe, uint32_t count) {
    const FormatSignature *signature = MatchSignature(probe, count);
    return signature != nullptr ? Create(signature->format) : nullptr;
}

}  // namespace Pavo::Image
