// How the tool reports failure. Every line it prints on standard error has
// one shape: "pvimage: " and a text in lower case, such as
// "pvimage: cannot read a.png: no such file or directory".
#pragma once

#include <stdexcept>
#include <string>

namespace pvhost {

// A file could not be read, decoded, encoded or written (exit status 1).
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command line itself is wrong (exit status 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `text` with its first letter in lower case, to fit after a colon.
std::string LowerFirst(std::string text);

// strerror's text for `error` (errno by default), in lower case.
std::string SystemError(int error);
std::string SystemError();

inline HostError CannotRead(const std::string &path, const std::string &why) {
    return HostError("cannot read " + path + ": " + why);
}

inline HostError CannotWrite(const std::string &path, const std::string &why) {
    return HostError("cannot write " + path + ": " + why);
}

// Prints "pvimage: TEXT" on standard error, as one write, with TEXT as
// ForDisplay shows it.
void PrintError(const std::string &text);

// Prints "pvimage: warning: TEXT" on standard error.
void PrintWarning(const std::string &text);

}  // namespace pvhost
