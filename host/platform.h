// The operating-system calls the tool makes, behind one door: file identity,
// temporary files that signals do not leave behind (exclusive creation,
// replacing renames), the terminal test and binary standard streams.
// platform.cpp has a POSIX branch and a Windows branch.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace pvhost::platform {

// What makes a file the same file under any of its names (hard links and
// "./a" against "a" included): the device and the file's number on it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity &other) const { return device == other.device && file == other.file; }
    bool operator<(const FileIdentity &other) const {
        return device != other.device ? device < other.device : file < other.file;
    }
};

// False when `path` names no file that can be looked at.
bool IdentifyFile(const std::string &path, FileIdentity &identity);

bool StandardErrorIsTerminal();

// Standard input and output carry image bytes unchanged, and standard
// error ends its lines the same way everywhere (Windows would otherwise
// translate line ends).
void UseBinaryStandardStreams();

// Makes SIGINT, SIGTERM and SIGHUP remove every temporary file that exists
// and then end the process by the same signal, so that the shell sees 130,
// 143 or 129. A signal the tool was started with ignored (nohup, a
// background job) stays ignored. Called once, before any other thread starts:
// the signals are then handled by one thread of their own, so that creating
// or renaming a temporary file and registering or forgetting it are one step
// that the cleanup never comes between.
void RemoveTemporariesOnSignals();

// A temporary file that those signals remove while it exists.
class TemporaryFile {
public:
    TemporaryFile() = default;
    // Removes the file unless it was committed.
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Creates `path`, failing when it exists, for reading and writing in
    // binary. Null with errno set on failure.
    std::FILE *create(const std::string &path);
    // Renames the file to `target`, replacing a file of that name. False
    // with errno set on failure; the file stays registered then.
    bool commit(const std::string &target);
    // Removes the file, if it exists and was not committed.
    void remove();

private:
    std::string path_;
    int slot_ = -1;
};

}  // namespace pvhost::platform
