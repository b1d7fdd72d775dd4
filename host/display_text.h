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

// `text` as a terminal may show it: valid UTF-8 stays as it is, with no
// quotes added, but every byte of a control character (C0, DEL, C1) and
// every byte that is not part of a well-formed sequence becomes \ooo (three
// octal digits), so that a file name cannot move the cursor, set the
// window's title or start a line of its own. For everything the tool prints
// for people: info's text, error lines, the summary, the paths it writes.
std::string ForDisplay(const std::string &text);

}  // namespace pvhost
