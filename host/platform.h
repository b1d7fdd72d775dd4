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
// wide-character ones and converts at this door. There a path of 248
// characters or more reaches the system in its "\\?\" form, which has no
// length limit, whether or not the system's long paths are switched on.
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

// Whether the program expands the wildcards '*' and '?' in the file names
// it is given: Windows shells hand them over as typed (and no Windows name
// can hold either), POSIX shells expand them before the program starts.
bool ProgramExpandsWildcards();

// std::fopen for a UTF-8 path.
std::FILE *OpenFile(const std::string &path, const char *mode);

// The std::filesystem path of a UTF-8 path, and back. The text keeps the
// path's own form: its root (a drive, a share "\\server\share", a "\\?\"
// prefix) and its separators as written, and the platform's separator ('\'
// on Windows) wherever the path was joined. So a path the hosts build from
// the user's stays one that the system reads the same way, and messages show
// what the user typed.
std::filesystem::path FilePath(const std::string &path);
std::string PathText(const std::filesystem::path &path);

// Whether `c` separates folders in a path: '/', and '\' on Windows.
bool IsSeparator(char c);

// What `path` names, as std::filesystem tells file types apart: regular,
// directory, symlink (with `followLinks` false only: a symbolic link, or on
// Windows a junction too), the other kinds, not_found; none when it cannot
// be looked at. On Windows through the system's own calls, which take every
// form of path (the C runtime's stat refuses "\\?\" ones).
std::filesystem::file_type FileType(const std::string &path, bool followLinks);

// One entry of a folder.
struct FolderEntry {
    std::string name;
    std::filesystem::file_type type;    // the entry itself: a link is a symlink
    std::filesystem::file_type target;  // what a symlink leads to (not_found: nothing); else `type`
};

// The entries of the folder `path`, "." and ".." left out, in no order.
// False with errno set when it cannot be listed. On Windows through
// FindFirstFileExW, which lists folders of any path length (the C runtime's
// folder reading stops at 260 characters).
bool ListFolder(const std::string &path, std::vector<FolderEntry> &entries);

// Makes the folder `path` and every missing folder above it. False with
// errno set on failure (ENOTDIR when a file has one of the names).
bool CreateFolders(const std::string &path);

// The bytes of address space still free for the process to allocate: on a
// 32-bit build what the system gives it (2 or 3 GiB, 4 GiB for a
// large-address-aware program on 64-bit Windows) less what it uses; on
// POSIX no more than its address-space limit (ulimit -v) allows. UINT64_MAX
// when nothing bounds it below what a 64-bit process can address.
uint64_t AddressSpaceLeft();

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

// The code point `point` with its case folded by the system's simple case
// mappings, as file systems blind to case compare names: one result for "A"
// and "a", for "Ä" and "ä". POSIX takes upper case, then lower case (so the
// Kelvin sign folds with "k", as ext4's case folding has it); Windows takes
// upper case alone, as NTFS's table does (the Kelvin sign stays apart).
uint32_t FoldCase(uint32_t point);

// False when `path` names no file that can be looked at.
bool IdentifyFile(const std::string &path, FileIdentity &identity);

bool StandardErrorIsTerminal();

// Stops the whole process until something continues it (SIGSTOP, then
// SIGCONT), for a test to act between two steps; false where a process
// cannot stop itself so (Windows), and StopProcess does nothing there.
bool CanStopProcess();
void StopProcess();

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

// Opens `path` for reading in binary without waiting on it (a FIFO or a
// device put in its place would block an open for reading) and only when it
// is a regular file, whose identity and size it gives. Null with errno set
// on failure: EINVAL when `path` names something other than a regular file.
std::FILE *OpenRegularFile(const std::string &path, FileIdentity &identity, uint64_t &size);

// A folder below an output folder, reached from it one name at a time
// without following a link, so that a link swapped in for one of the names
// at any moment leads nothing out of the output folder. On POSIX the folder
// is held by a descriptor that each name was opened relative to (O_NOFOLLOW),
// and files in it are created, renamed and removed relative to that
// descriptor. Windows has no such calls: there the folder's final path, read
// by its handle, is what each file made in it is checked against.
class ConfinedFolder {
public:
    ConfinedFolder() = default;
    ~ConfinedFolder() { close(); }
    ConfinedFolder(ConfinedFolder &&other) noexcept;
    ConfinedFolder &operator=(ConfinedFolder &&other) noexcept;
    ConfinedFolder(const ConfinedFolder &) = delete;
    ConfinedFolder &operator=(const ConfinedFolder &) = delete;

    // Opens the folder `below` (names apart by separators; "" for `root` itself)
    // under `root`, which is followed as named; with `create`, makes each
    // folder that is missing on the way. False with errno set on failure;
    // `refused` names the part that is a link or no folder (ELOOP, ENOTDIR),
    // else stays empty.
    bool open(const std::string &root, const std::string &below, bool create, std::string &refused);
    bool isOpen() const;
    // `below` joined to `root`, as messages name the folder.
    const std::string &path() const { return path_; }
    // What the folder's file system makes of two names: creates the file
    // `made` in the folder, tells whether `other` then names a file too (so
    // both names must be the caller's own), and removes it again. False when
    // the file cannot be made.
    bool namesOneFile(const std::string &made, const std::string &other, bool &same) const;
    void close();

private:
    friend class TemporaryFile;
    // What TemporaryFile does in the folder. A temporary is registered for
    // the signal cleanup by its path, or on POSIX by its name and the
    // folder's descriptor (-1: none), which stays open while the temporary
    // is registered, so that the cleanup removes the name relative to it
    // whatever the folder's path leads to by then.
    std::FILE *createNewFile(const std::string &name) const;
    // `from` as the registry names it, `to` a name in the folder.
    bool renameReplacing(const std::string &from, const std::string &to) const;
    int registryFolder() const { return descriptor_; }
    std::string registryPath(const std::string &name) const;

    std::string path_;
    int descriptor_ = -1;    // POSIX
    std::string finalPath_;  // Windows: the folder as its handle names it
};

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
    // The same for the file `name` in `folder`, which this file keeps open
    // until it is renamed or removed: the signal cleanup removes it relative
    // to that folder too. Fails with ELOOP when Windows finds the file made
    // outside the folder (a link swapped in); it is removed again then.
    std::FILE *createIn(ConfinedFolder folder, const std::string &name);
    // Renames the file to `target`, replacing a file of that name: a path,
    // or for a file made by createIn a name in its folder. False with errno
    // set on failure; the file stays registered then.
    bool commit(const std::string &target);
    // Removes the file, if it exists and was not committed.
    void remove();

private:
    void forget();

    std::string path_;  // the path, or the name in folder_
    ConfinedFolder folder_;
    int slot_ = -1;
};

}  // namespace pvhost::platform
