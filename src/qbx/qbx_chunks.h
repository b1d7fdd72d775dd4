// The metadata chunks of a QBX container: reading them into a QbxInfo and
// fitting what they describe to the embedded image.
#pragma once

#include <cstdint>

#include "pvimage.h"

namespace Pavo::Image {

// Walks the `size`-byte chunk block and fills `info` from it. Malformed chunks
// are skipped and a length below 8 ends the walk; only an allocation failure
// returns false, leaving what was gathered so far in `info`.
bool ReadQbxChunks(const uint8_t *block, uint32_t size, QbxInfo &info);

// Fits the nine-grid margins and the rectangles to a width x height image.
void ClampQbxInfo(QbxInfo &info, int32_t width, int32_t height);

// Frees the rectangle list and the extra chunks of a QbxInfo the reader filled.
void ReleaseQbxChunks(QbxInfo &info);

}  // namespace Pavo::Image
