// The four exported decoding functions: they recognise the format, own the
// decoder object through the context, and keep the context's state machine
// (0 fresh, 1 header read, 2 failed or destroyed).
#include <cstring>

#include "api/base_decoder.h"
#include "api/format_table.h"
#include "core/stream_io.h"

using Pavo::Image::BaseDecoder;

namespace {

constexpr int32_t kStateFresh = 0;
constexpr int32_t kStateReady = 1;
constexpr int32_t kStateFailed = 2;

BaseDecoder *DecoderOf(const DecodeContext &context) { return static_cast<BaseDecoder *>(context.decoder); }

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

    const FormatEntry *format = got < kProbeSize ? nullptr : FindFormat(probe);
    BaseDecoder *decoder = format != nullptr ? format->create() : nullptr;
    context->decoder = decoder;
    if (decoder != nullptr && decoder->ReadInfo(*context)) {
        context->state = kStateReady;
        return 1;
    }
    context->state = kStateFailed;
    return 0;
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
    if (BaseDecoder *decoder = DecoderOf(*context)) {
        decoder->Close(*context);
        delete decoder;
    }
    std::memset(context, 0, sizeof *context);
    context->state = kStateFailed;
}
