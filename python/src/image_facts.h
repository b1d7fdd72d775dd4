// What the module shows of an image's header facts (ImageInfo's fields
// beside its size, timeline and container), for a Source and an Animation
// alike, and the warning for a frame the file's end cuts.
#pragma once

#include <cstdint>
#include <string>

#include "binding.h"
#include "header_facts.h"

namespace pvpython {

// {"format", "transparency", "orientation", "header", "icc_profile", "exif",
// "xmp", "density", "truncated"}: the values ImageInfo takes under those
// names (orientation, the blocks, density and truncated None when absent).
py::dict FactValues(const pvhost::HeaderFacts &facts);

// The line the tool warns with when the file's end cuts frame `frame` of the
// image `name` ("a.bmp: truncated: 31 of 64 rows"), "" when the frame is
// whole or nothing can tell. With `strict`, the host's DecodeError for it
// ("cannot read a.bmp: truncated: 31 of 64 rows") is thrown instead.
std::string CheckTruncation(const pvhost::HeaderFacts &facts, const std::string &name, int32_t frame, bool strict);

}  // namespace pvpython
