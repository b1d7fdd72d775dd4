/*
 * Turns the current errno into message text, so call it before another call changes errno.
 */
#include "errors.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace pvtool {

std::string SystemError() {
    std::string text = std::strerror(errno);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace pvtool
