// What the per-format readers of the header facts share for the blocks
// beside the pixels (profile, EXIF, XMP, density): the words for a block
// left out, the checks every block passes whatever format carried it, and
// the fields `info` shows of them.
#pragma once

#include <cstdint>
#include <string>

#include "header_facts.h"

namespace pvhost::header_facts {

// "XMP: 5000000 bytes, more than the 4194304 bytes a block may hold"
std::string TooLarge(const char *block, uint64_t size);

// Checks the blocks a format's reader found (a profile whose header and tags
// do not hold together, a block above kMaxMetadataBytes: left out, with
// why), then adds what `info` shows of them to the facts' fields.
void CheckAndShowMetadata(HeaderFacts &facts);

}  // namespace pvhost::header_facts
