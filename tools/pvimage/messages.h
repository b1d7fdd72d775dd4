// How the tool speaks on standard error: every line is "pvimage: " and a
// text in lower case, as the host library words it.
#pragma once

#include <string>
#include <vector>

namespace pvtool {

// Prints "pvimage: TEXT" on standard error, as one write, with TEXT as
// ForDisplay shows it.
void PrintError(const std::string &text);

// Prints "pvimage: warning: TEXT" on standard error; nothing for "".
void PrintWarning(const std::string &text);
// The same for each line.
void PrintWarnings(const std::vector<std::string> &lines);

}  // namespace pvtool
