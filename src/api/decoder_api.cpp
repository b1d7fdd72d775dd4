// The exported decoding functions: they recognise the format, own the
// decoder object through the context, keep the context's state machine
// (0 fresh, 1 header read, 2 failed or destroyed) and hand decode options to
// the formats that have them.
#include <cstring>
#include <new>

#include "api/decode_options.h"
#include "api/decoder_handle.h"
#include "api/format_table.h"
#include "core/limits.h"
#include "core/stream_io.h"

using Pavo::Image::BaseDecoder;
using Pavo::Image::DecoderHandle;
using Pavo::Image::HandleOf;

namespace {

constexpr int32_t kStateFresh = 0;
constexpr int32_t kStateReady = 1;
constexpr int32_t kStateFailed = 2;

BaseDecoder *DecoderOf(const DecodeContext &context) {
    const DecoderHandle *handle = HandleOf(context);
    return handle != nullptr ? handle->decoder : nullptr;
}

// The new decoder in a handle of its own; null without a decoder or when
// memory is short.
DecoderHandle *NewHandle(const Pavo::Image::NewDecoder &created) {
    if (created.decoder == nullptr) return nullptr;
    auto *handle = new (std::nothrow) DecoderHandle;
    if (handle == nullptr) {
        delete created.decoder;
        return nullptr;
    }
    handle->decoder = created.decoder;
    handle->options = created.options;
    return handle;
}

}  // namespace

extern "C" PVIMAGE_API int32_t PV_CALL pvCreateDecoder(DecodeContext *context) {
    if (context == nullptr) return 0;
    std::memset(context, 0, sizeof *context);
    return 1;
}

extern "C" PVIMAGE_API int32_t PV_CALL pvReadImageInfo(DecodeContext *context) {
    using namespace Pavo::Image;
    if (context == nullptr || context->state != kStateFresh) return 0;
    if (context->stream == nullptr) return 0;

    // Probe with one read and step back by whatever it delivered, so the
    // decoder reads the image from its first byte.
    StreamIO stream(*context->stream);
    uint8_t probe[kProbeSize] = {};
    const uint32_t got = stream.read(probe, kProbeSize);
    stream.seekBy(-static_cast<int32_t>(got));

    DecoderHandle *handle = NewHandle(CreateDecoder(probe, got));
    context->decoder = handle;
    if (handle != nullptr && handle->decoder->ReadInfo(*context)) {
        handle->reported = {context->width, context->height};
        context->state = kStateReady;
        return 1;
    }
    context->state = kStateFailed;
    return 0;
}

extern "C" PVIMAGE_API int32_t PV_CALL pvSetDecodeOptions(DecodeContext *context, DecodeOptions *options) {
    using namespace Pavo::Image;
    if (context == nullptr || options == nullptr || context->state != kStateReady) return 0;
    const DecoderHandle *handle = HandleOf(*context);
    if (handle == nullptr) return 0;
    // No frame of an image beyond the limits is decoded, at any scale.
    if (!DimensionInRange(handle->reported.width) || !DimensionInRange(handle->reported.height)) return 0;
    FrameOptions wanted;
    if (!ReadFrameOptions(*options, wanted)) return 0;
    FrameSize size = handle->reported;
    if (handle->options != nullptr) {
        if (!handle->options->SetOptions(wanted, size)) return 0;
    } else if (!wanted.IsDefault()) {
        return 0;
    }
    options->frameWidth = size.width;
    options->frameHeight = size.height;
    return 1;
}

extern "C" PVIMAGE_API int32_t PV_CALL pvReadImageFrame(DecodeContext *context, int32_t frame) {
    if (context == nullptr || context->state != kStateReady) return 0;
    if (context->stream == nullptr || context->pixels == nullptr) return 0;
    BaseDecoder *decoder = DecoderOf(*context);
    if (decoder != nullptr && decoder->ReadFrameAt(*context, frame)) return 1;
    context->state = kStateFailed;
    return 0;
}

extern "C" PVIMAGE_API void PV_CALL pvDestroyDecoder(DecodeContext *context) {
    if (context == nullptr) return;
    if (DecoderHandle *handle = HandleOf(*context)) {
        handle->decoder->Close(*context);
        delete handle->decoder;
        delete handle;
    }
    std::memset(context, 0, sizeof *context);
    context->state = kStateFailed;
}
