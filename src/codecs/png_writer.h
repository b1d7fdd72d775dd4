// The PNG writer the encoder front end dispatches kind 2 to.
#pragma once

#include "pvimage.h"

namespace Pavo::Image {

// Writes one complete PNG file of the context's pixels to context.stream;
// false when the input is refused or the stream fails.
bool WritePng(EncodeContext &context);

}  // namespace Pavo::Image
