// The BMP writer the encoder front end dispatches kind 3 to.
#pragma once

#include "pvimage.h"

namespace Pavo::Image {

// Writes one complete BMP file of the context's pixels to context.stream;
// false when the input is refused or the stream fails.
bool WriteBmp(EncodeContext &context);

}  // namespace Pavo::Image
