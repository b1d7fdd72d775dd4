// Turning bytes from files and file names into text that a terminal shows
// and that JSON carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pvhost {

// Printable ASCII as it is, every other byte as \xNN (upper-case hex).
std::string Printable(const uint8_t *bytes, size_t count);

// `text` as valid UTF-8: every well-formed sequence stays, and every byte
// that is not part of one becomes U+FFFD, one replacement per byte. The same
// bytes always give the same text.
std::string ValidUtf8(const std::string &text);

}  // namespace pvhost
