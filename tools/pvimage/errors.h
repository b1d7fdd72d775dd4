// How a subcommand reports failure: the message is the one line that the
// tool prints on standard error.
#pragma once

#include <stdexcept>
#include <string>

namespace pvtool {

// A file could not be read, decoded, encoded or written (exit status 1).
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command line itself is wrong (exit status 2; the usage follows).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// strerror's text for errno, starting lower case to fit after a colon.
std::string SystemError();

inline ToolError CannotRead(const std::string &path, const std::string &why) {
    return ToolError("cannot read " + path + ": " + why);
}

inline ToolError CannotWrite(const std::string &path, const std::string &why) {
    return ToolError("cannot write " + path + ": " + why);
}

}  // namespace pvtool
