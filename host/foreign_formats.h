// Formats this library does not read, told by their signatures, so that a
// refusal says what a file is ("a WebP file, which this library does not
// read") rather than only that it is no image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pvhost {

// As many first bytes as the tests below look at: a HEIF file's brands
// follow its "ftyp" box header.
constexpr size_t kForeignProbeBytes = 64;

// What the first `count` bytes (up to kForeignProbeBytes) say a file is,
// as a refusal names it: "a WebP file", "a TIFF file", "a HEIF file",
// "an AVIF file"; "" when they name none of these.
std::string ForeignFormatOf(const uint8_t *bytes, size_t count);

// Whether the first 8 bytes may begin a signature above that later bytes
// complete (a RIFF chunk, an "ftyp" box): a host reading a stream reads on
// to kForeignProbeBytes before it says why the stream is refused.
bool MayBeForeignFormat(const uint8_t *bytes, size_t count);

}  // namespace pvhost
