// Why the library refused a file, worked out by the host: the library says
// only yes or no, so the reasons come from what the host reads itself.
#pragma once

#include <cstdint>
#include <string>

#include "header_facts.h"

namespace pvhost {

// Why pvReadImageInfo refused: "not an image this library recognises",
// "a WebP file, which this library does not read",
// "PNG header refused: damaged or unsupported (its IHDR checksum is wrong)",
// "damaged or truncated data", ...
std::string WhyHeaderRefused(const HeaderFacts &facts);

// Why a frame request failed; `animated` adds the frame's number. A GIF
// image that reaches outside the logical screen is named as such: "frame 1
// reaches outside the 100 x 100 screen (its 50 x 50 image at 60, 0)".
std::string WhyFrameFailed(const HeaderFacts &facts, int32_t frame, bool animated);

// What the file's early end leaves out of frame `frame`, for a warning:
// "truncated: 120 of 480 rows", or for GIF, whose rows are compressed,
// "truncated: frame 2 ends early; the rows that arrived of its 480 are
// drawn"; "" when nothing is missing or nothing can tell.
std::string TruncationNote(const HeaderFacts &facts, int32_t frame);
// The line every host warns with for frame `frame` of the image `name`:
// "a.bmp: truncated: 120 of 480 rows"; "" as above.
std::string TruncationWarning(const std::string &name, const HeaderFacts &facts, int32_t frame);
// The same for the frame the file's end cuts, whichever it is, without the
// "truncated: " head, as `info` shows it: "120 of 480 rows"; "" as above.
std::string TruncationSummary(const HeaderFacts &facts);

// Why the library does not decode an image of this size, before the host
// allocates anything for it; "" when it does. GIF frames are drawn on the
// logical screen, which the library holds to PV_MAX_GIF_SCREEN a side.
std::string WhySizeNotDecoded(const HeaderFacts &facts, int32_t width, int32_t height);

}  // namespace pvhost
