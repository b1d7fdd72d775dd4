// One decode or encode through each contender, in the forms the cases use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "images.h"

namespace pvbench {

// pvimage through its exported functions and the in-memory stream; `out` must
// already hold width * height * 4 bytes (pitch 4 * width).
bool PvDecode(const Bytes &file, Bytes &out, int32_t frame = 0);
// The same with decode options: frames at 1/scaleDenominator of each side
// with the DCT `dct` (PV_DCT_FAST or PV_DCT_ACCURATE); `out` must hold the
// scaled frame.
bool PvDecodeWithOptions(const Bytes &file, Bytes &out, int32_t scaleDenominator, int32_t dct);
// Reads only the size; false when the library does not recognise the file.
bool PvProbe(const Bytes &file, int32_t &width, int32_t &height);
// kind 1 JPEG, 2 PNG, 3 BMP; `out` receives the file (its capacity is kept).
bool PvEncode(int32_t kind, const Picture &picture, Bytes &out);

// stb_image from memory into 4 channels (red, green, blue, alpha): it has no
// blue-first layout. Allocates and frees its own buffer, as a user of it would.
bool StbDecode(const Bytes &file);
// An stb_image case: empty (skipped, with `why` filled) when stb_image cannot
// read the file at all.
std::function<bool()> StbCase(const Bytes &file, std::string &why);
bool StbProbe(const Bytes &file, int32_t &width, int32_t &height);

}  // namespace pvbench
