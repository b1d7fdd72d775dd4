/*
 * Turns errno into the lower-case text and the HostError that hosts report.
 */
#include "errors.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace pvhost {

std::string LowerFirst(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string SystemError(int error) { return LowerFirst(std::strerror(error)); }

std::string SystemError() { return SystemError(errno); }

HostError CannotReadFile(const std::string &path) {
    // Saved first, because building the message may change errno.
    const int error = errno;
    return CannotRead(path, SystemError(error), ErrorKind::File, error);
}

HostError CannotWriteFile(const std::string &path) {
    const int error = errno;
    return CannotWrite(path, SystemError(error), ErrorKind::File, error);
}

}  // namespace pvhost
