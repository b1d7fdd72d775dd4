// The writers the encoder front end dispatches to. Each writes one complete
// file to context.stream and reports whether it accepted its input.
#pragma once

#include "pvimage.h"

namespace Pavo::Image {

bool WriteJpeg(EncodeContext &context);  // kind 1
bool WritePng(EncodeContext &context);   // kind 2
bool WriteBmp(EncodeContext &context);   // kind 3

}  // namespace Pavo::Image
