// The JPEG writer the encoder front end dispatches kind 1 to.
#pragma once

#include "pvimage.h"

namespace Pavo::Image {

// Writes one complete JPEG file of the context's pixels to context.stream;
// false when the input is refused or the stream fails.
bool WriteJpeg(EncodeContext &context);

}  // namespace Pavo::Image
