/*
 * Default decoder operations, which report failure until a subclass overrides them.
 */
#include "core/base_decoder.h"

namespace Pavo::Image {

bool BaseDecoder::ReadInfo(DecodeContext &) { return false; }

bool BaseDecoder::ReadFrame(DecodeContext &) { return false; }

// The call is virtual, so overriding ReadFrame alone also serves index 0.
bool BaseDecoder::ReadFrameAt(DecodeContext &context, int32_t index) { return index == 0 ? ReadFrame(context) : false; }

bool BaseDecoder::Close(DecodeContext &) { return false; }

}  // namespace Pavo::Image
