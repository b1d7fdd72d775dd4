// Why the library refused a file, worked out by the tool: the library says
// only yes or no, so the reasons come from what the tool reads itself.
#pragma once

#include <cstdint>
#include <string>

#include "header_facts.h"

namespace pvhost {

// Why pvReadImageInfo refused: "not an image this library recognises",
// "PNG header refused: damaged or unsupported (its IHDR checksum is wrong)",
// "damaged or truncated data", ...
std::string WhyHeaderRefused(const HeaderFacts &facts);

// Why a frame request failed; `animated` adds the frame's number.
std::string WhyFrameFailed(const HeaderFacts &facts, int32_t frame, bool animated);

// Why the library does not decode an image of this size, before the tool
// allocates anything for it; "" when it does. GIF frames are drawn on the
// logical screen, which the library holds to 4096 x 4096.
std::string WhySizeNotDecoded(const HeaderFacts &facts, int32_t width, int32_t height);

}  // namespace pvhost
