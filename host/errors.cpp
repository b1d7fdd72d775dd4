#include "errors.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display_text.h"
#include "platform.h"

namespace pvhost {

std::string LowerFirst(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string SystemError(int error) { return LowerFirst(std::strerror(error)); }

std::string SystemError() { return SystemError(errno); }

HostError CannotReadFile(const std::string &path) {
    const int error = errno;
    return CannotRead(path, SystemError(error), ErrorKind::File, error);
}

HostError CannotWriteFile(const std::string &path) {
    const int error = errno;
    return CannotWrite(path, SystemError(error), ErrorKind::File, error);
}

// Names in the text come from file names and the command line: escaped, so
// that no name can forge a line or steer the terminal.
void PrintError(const std::string &text) { platform::WriteText(stderr, "pvimage: " + ForDisplay(text) + "\n"); }

void PrintWarning(const std::string &text) { PrintError("warning: " + text); }

}  // namespace pvhost
