// How hosts report failure: HostError and UsageError carry a text in lower
// case, such as "cannot read a.png: no such file or directory". Each face
// says it in its own way: the tool prints it on standard error after its
// own prefix, the Python module raises it as an exception.
#pragma once

#include <stdexcept>
#include <string>

namespace pvhost {

// What kind of failure a HostError is, for hosts that tell them apart (the
// Python module raises a different exception for each); the tool only
// prints the text.
enum class ErrorKind {
    Other,
    File,           // the operating system refused: `systemError` holds errno
    UnknownFormat,  // the bytes are no image the library recognises
    Decode,         // damaged or unsupported data
    Encode,         // the encoder refused the picture
    Limit,          // the image is larger than what is decoded
    Index,          // there is no such frame
};

// A file could not be read, decoded, encoded or written (exit status 1).
struct HostError : std::runtime_error {
    explicit HostError(const std::string &text, ErrorKind kind = ErrorKind::Other, int systemError = 0)
        : std::runtime_error(text), kind(kind), systemError(systemError) {}
    ErrorKind kind;
    int systemError;
};

// The command line itself is wrong (exit status 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the hosts say when memory runs out (std::bad_alloc), alone or after
// the name of the file whose work it ended.
constexpr const char *kOutOfMemory = "out of memory";

// `text` with its first letter in lower case, to fit after a colon.
std::string LowerFirst(std::string text);

// strerror's text for `error` (errno by default), in lower case.
std::string SystemError(int error);
std::string SystemError();

inline HostError CannotRead(const std::string &path, const std::string &why, ErrorKind kind = ErrorKind::Other,
                            int systemError = 0) {
    return HostError("cannot read " + path + ": " + why, kind, systemError);
}

inline HostError CannotWrite(const std::string &path, const std::string &why, ErrorKind kind = ErrorKind::Other,
                             int systemError = 0) {
    return HostError("cannot write " + path + ": " + why, kind, systemError);
}

// CannotRead and CannotWrite for a failed system call, from errno.
HostError CannotReadFile(const std::string &path);
HostError CannotWriteFile(const std::string &path);

}  // namespace pvhost
