// Writes the header and metadata chunks of a QBX container in front of the
// image that the encoder front end then writes.
#pragma once

#include "pvimage.h"

namespace Pavo::Image {

// Writes the container header and chunks for context.qbxInfo at the stream's
// current position, then patches the header's dataOffset and leaves the stream
// where the embedded image begins. Returns false, writing nothing, when there
// is no qbxInfo or when its chunks would make a block the reader refuses; and
// false when a write did not store all its bytes (what was stored stays).
bool WriteQbxHeader(EncodeContext &context);

}  // namespace Pavo::Image
