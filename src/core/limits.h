// The size limits shared by the decoders and writers, named once. Header-only:
// the host library includes it too, so that its explanations of a refusal
// quote the numbers the library applies.
#pragma once

#include <cstdint>

#include "pvimage.h"

namespace Pavo::Image {

constexpr int32_t kMaxDimension = PV_MAX_DIMENSION;   // 2^14 - 1
constexpr int32_t kMaxPitch = PV_MAX_PITCH;           // 4 * kMaxDimension
constexpr int32_t kMaxGifScreen = PV_MAX_GIF_SCREEN;  // GIF frames are drawn on screens up to this side

// At most this many containers may sit inside one another, the outermost
// counting as one. Each level decodes the next through one more OffsetStream
// and one more nested call of the decoder front end, so a crafted chain of
// thousands of headers would exhaust the stack and make every read pass
// through every level. Real files wrap a container once or twice; a container
// below the fourth level fails ReadInfo.
constexpr uint32_t kMaxContainerDepth = 4;

inline bool DimensionInRange(int32_t value) { return value >= 1 && value <= kMaxDimension; }

// The frame-request check of the BMP, JPEG and PNG decoders. A pitch of 0 is
// accepted.
inline bool FrameTargetValid(const DecodeContext &context) {
    return DimensionInRange(context.width) && DimensionInRange(context.height) && context.pitch >= 0 &&
           context.pitch <= kMaxPitch && context.stream != nullptr && context.pixels != nullptr;
}

// Whether a frame request still carries the size the header read reported.
// The host sized its buffer from `width` and `height`, so a frame of any other
// size would not fit it; a request with changed fields is refused before any
// stream call or write.
inline bool FrameSizeMatches(const DecodeContext &context, int64_t width, int64_t height) {
    return context.width == width && context.height == height;
}

// The whole frame-request check of a still-image decoder: the limits above,
// and the size of the image its header read reported.
inline bool FrameTargetValid(const DecodeContext &context, int64_t width, int64_t height) {
    return FrameTargetValid(context) && FrameSizeMatches(context, width, height);
}

// The input check of the JPEG and PNG writers. Unlike the decoders, the
// writers refuse a pitch of 0.
inline bool WriteSourceValid(const EncodeContext &context) {
    return DimensionInRange(context.width) && DimensionInRange(context.height) && context.pitch >= 1 &&
           context.pitch <= kMaxPitch && context.stream != nullptr && context.pixels != nullptr;
}

}  // namespace Pavo::Image
