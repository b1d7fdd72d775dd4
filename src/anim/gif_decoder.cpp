#include "anim/gif_decoder.h"

#include <new>

#include "core/limits.h"

namespace Pavo::Image {

bool GifDecoder::ReadInfo(DecodeContext &context) {
    animation_.reset(new (std::nothrow) Animation::GifAnimation());
    if (animation_ == nullptr) return false;
    // Looping on: the decoder functions never ask for frames by time, so the
    // flag has no visible effect here.
    if (!animation_->Load(context.stream, true)) return false;
    if (!animation_->GetAnimSize(&context.width, &context.height)) return false;
    context.animLength = animation_->GetAnimLength();
    context.frameCount = animation_->GetAnimFrameCount();
    if (context.frameCount == 0) return true;

    // Owned by this decoder and released in Close.
    context.keyFrameTimes = new (std::nothrow) uint32_t[static_cast<size_t>(context.frameCount)];
    if (context.keyFrameTimes == nullptr) return false;
    return animation_->GetAnimKeyFrameTime(context.keyFrameTimes, 0, context.frameCount);
}

bool GifDecoder::ReadFrame(DecodeContext &context) { return ReadFrameAt(context, 0); }

bool GifDecoder::ReadFrameAt(DecodeContext &context, int32_t index) {
    if (animation_ == nullptr) return false;
    int32_t width = 0;
    int32_t height = 0;
    if (!animation_->GetAnimSize(&width, &height) || !FrameSizeMatches(context, width, height)) return false;
    // The canvas is copied to and from the host's buffer as one block, so
    // only rows of exactly 4 x width bytes fit. The animation would take a
    // pitch of 0 or below as "decode without drawing", which here would
    // report a frame as decoded while the buffer stays as it was.
    if (static_cast<int64_t>(context.pitch) != 4 * static_cast<int64_t>(width)) return false;
    return animation_->SetAnimCurrFrame(index, context.pixels, context.pitch);
}

bool GifDecoder::Close(DecodeContext &context) {
    animation_.reset();
    delete[] context.keyFrameTimes;
    context.keyFrameTimes = nullptr;
    return true;
}

}  // namespace Pavo::Image
