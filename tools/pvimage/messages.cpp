#include "messages.h"

#include <cstdio>

#include "display_text.h"
#include "platform.h"

namespace pvtool {

// Names in the text come from file names and the command line: escaped, so
// that no name can forge a line or steer the terminal.
void PrintError(const std::string &text) {
    pvhost::platform::WriteText(stderr, "pvimage: " + pvhost::ForDisplay(text) + "\n");
}

void PrintWarning(const std::string &text) {
    if (!text.empty()) PrintError("warning: " + text);
}

void PrintWarnings(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) PrintWarning(line);
}

}  // namespace pvtool
