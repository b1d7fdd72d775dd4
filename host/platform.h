// The operating-system calls the hosts make, behind one door: the command
// line, opening files and building file-system paths, file identity,
// temporary files that signals do not leave behind (exclusive creation,
// replacing renames), the terminal test, binary standard streams and text
// output. platform_posix.cpp and platform_windows.cpp each hold one
// platform's calls; platform.cpp the temporary-file table they share.
//
// Every path and every text the hosts handle is UTF-8 in a std::string. On
// Windows the narrow interfaces (fopen, main's argv, std::filesystem::path
// from a std::string) read text in the ANSI code page, which holds few of
// the characters a name can have, so the Windows branch uses the
// wide-character ones and converts at this door.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pvhost::platform {

// The program's arguments as UTF-8, the program's name first. On Windows they
// come from the wide command line and `argc` and `argv` are not used.
std::vector<std::string> CommandLineArguments(int argc, char **argv);

// std::fopen for a UTF-8 path.
std::FILE *OpenFile(const std::string &path, const char *mode);

// The std::filesystem path of a UTF-8 path, and back: the text in the
// generic form (folders apart by '/').
std::filesystem::path FilePath(const std::string &path);
std::string PathText(const std::filesystem::path &path);

// Writes UTF-8 `text` to `stream` (standard output or error). Bytes go out
// unchanged to pipes and files; a Windows console gets the characters
// through the wide-character console interface.
void WriteText(std::FILE *stream, const std::string &text);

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
// that the cleanup never comes between. On Windows a console control handler
// does the same for Ctrl-C, Ctrl-Break, the console's closing, log-off and
// shutdown, ending the process with 130.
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
