// The interface every format decoder implements. The decoder front end creates
// one per DecodeContext from the format probe and drives it through the four
// exported decoding functions.
#pragma once

#include "pvimage.h"

namespace Pavo::Image {

// The set and the order of the virtual functions below are fixed: the
// decoder object a DecodeContext carries is laid out by them, and every
// decoder, and every call a decoder makes on itself, goes through them.
// Keep them as they stand; an option that one format needs later goes beside
// them, in that decoder's class, not among them.
class BaseDecoder {
public:
    virtual ~BaseDecoder() = default;

    // Reads and validates the header at the stream's current position (the
    // image's first byte) and fills width, height and the format's other fields.
    virtual bool ReadInfo(DecodeContext &context);

    // Decodes the image (an animation's first frame) into context.pixels.
    virtual bool ReadFrame(DecodeContext &context);

    // Decodes frame `index`; still formats have only frame 0.
    virtual bool ReadFrameAt(DecodeContext &context, int32_t index);

    // Releases everything ReadInfo and ReadFrame acquired, including what the
    // decoder hung on the context. Always called before the object is destroyed.
    virtual bool Close(DecodeContext &context);

protected:
    BaseDecoder() = default;
    BaseDecoder(const BaseDecoder &) = delete;
    BaseDecoder &operator=(const BaseDecoder &) = delete;
};

}  // namespace Pavo::Image
