// GIF through the decoder functions: one GifAnimation, loaded with looping on,
// whose size and timeline are copied into the context; frame requests compose
// frame `index` into the context's pixels.
#pragma once

#include <memory>

#include "anim/gif_animation.h"
#include "core/base_decoder.h"

namespace Pavo::Image {

class GifDecoder final : public BaseDecoder {
public:
    GifDecoder() = default;
    ~GifDecoder() override = default;

    bool ReadInfo(DecodeContext &context) override;
    bool ReadFrame(DecodeContext &context) override;
    bool ReadFrameAt(DecodeContext &context, int32_t index) override;
    bool Close(DecodeContext &context) override;

private:
    std::unique_ptr<Animation::GifAnimation> animation_;
};

}  // namespace Pavo::Image
