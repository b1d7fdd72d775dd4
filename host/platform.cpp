#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pvhost::platform {
namespace {

// The temporary files that exist, one slot each: a batch has one per
// worker, and --jobs allows at most 1024 workers. The table is the one piece
// of process-wide state in the host library, because the signal handling
// can reach nothing else. The mutex makes creating a file and registering it, and
// renaming or removing it and forgetting it, single steps; the cleanup
// takes it and keeps it until the process ends.
constexpr int kSlots = 1024;
std::mutex registry;
const char *temporaries[kSlots];

int Register(const char *path) {
    for (int i = 0; i < kSlots; ++i) {
        if (temporaries[i] == nullptr) {
            temporaries[i] = path;
            return i;
        }
    }
    return -1;  // more files at once than the tool writes: left unregistered
}

#ifdef _WIN32

// UTF-8 and UTF-16, the text of the tool and of the wide interfaces. A byte
// that starts no UTF-8 sequence, or a lone surrogate, becomes U+FFFD.
std::wstring Widen(const std::string &text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], length);
    return wide;
}

std::string Narrow(const std::wstring &wide) {
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &text[0], length, nullptr, nullptr);
    return text;
}

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_INVALID_NAME:
            return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

void RemovePath(const char *path) { ::DeleteFileW(Widen(path).c_str()); }

std::FILE *CreateNewFile(const std::string &path) {
    // Shared for deleting, so that the cleanup on Ctrl-C removes a file that
    // a worker still has open: Windows deletes it as the process ends.
    HANDLE handle = ::CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        RemovePath(path.c_str());
        errno = EMFILE;
        return nullptr;
    }
    std::FILE *file = ::_fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        ::_close(fd);
        RemovePath(path.c_str());
        errno = error;
    }
    return file;
}

bool RenameReplacing(const std::string &from, const std::string &to) {
    if (::MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    errno = ErrnoOf(::GetLastError());
    return false;
}

#else

void RemovePath(const char *path) { ::unlink(path); }

std::FILE *CreateNewFile(const std::string &path) {
    // 0666 so that the finished file gets the permissions the umask gives.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE *file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
    }
    return file;
}

bool RenameReplacing(const std::string &from, const std::string &to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

// Called with the registry held.
void RemoveRegisteredTemporaries() {
    for (const char *path : temporaries) {
        if (path != nullptr) RemovePath(path);
    }
}

#ifdef _WIN32

// Windows calls this on a thread of its own for Ctrl-C, Ctrl-Break, the
// console's closing, log-off and shutdown, each of which would otherwise end
// the process at once: the temporary files are removed and the tool ends as
// SIGINT ends it elsewhere.
BOOL WINAPI OnConsoleEvent(DWORD) {
    registry.lock();  // kept: no file is created or renamed from now on
    RemoveRegisteredTemporaries();
    std::_Exit(128 + SIGINT);
}

#else

// Waits for one of `signals`, removes the temporary files, and ends the
// process by that signal.
void HandleSignals(sigset_t signals) {
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {
    }
    registry.lock();  // kept: no file is created or renamed from now on
    RemoveRegisteredTemporaries();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);  // not reached: the signal ends the process
}

#endif

}  // namespace

std::FILE *TemporaryFile::create(const std::string &path) {
    remove();
    const std::lock_guard<std::mutex> lock(registry);
    std::FILE *file = CreateNewFile(path);
    if (file == nullptr) return nullptr;
    path_ = path;
    slot_ = Register(path_.c_str());
    return file;
}

bool TemporaryFile::commit(const std::string &target) {
    const std::lock_guard<std::mutex> lock(registry);
    if (!RenameReplacing(path_, target)) return false;
    if (slot_ >= 0) temporaries[slot_] = nullptr;
    slot_ = -1;
    path_.clear();
    return true;
}

void TemporaryFile::remove() {
    if (path_.empty()) return;
    const std::lock_guard<std::mutex> lock(registry);
    RemovePath(path_.c_str());
    if (slot_ >= 0) temporaries[slot_] = nullptr;
    slot_ = -1;
    path_.clear();
}

#ifdef _WIN32

// The C runtime's own parse of the wide command line, the one a wmain
// program gets.
struct StartupInfo {
    int newMode;
};
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env, int wildcards, StartupInfo *info);

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
    int count = 0;
    wchar_t **wide = nullptr;
    wchar_t **environment = nullptr;
    StartupInfo info{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) < 0 || wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
    return arguments;
}

std::FILE *OpenFile(const std::string &path, const char *mode) {
    return ::_wfopen(Widen(path).c_str(), Widen(mode).c_str());
}

std::filesystem::path FilePath(const std::string &path) { return std::filesystem::path(Widen(path)); }

std::string PathText(const std::filesystem::path &path) { return Narrow(path.generic_wstring()); }

void WriteText(std::FILE *stream, const std::string &text) {
    HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || ::GetConsoleMode(handle, &mode) == 0) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = Widen(text);
    // In pieces, which older consoles need, never between the halves of a
    // surrogate pair.
    constexpr size_t kPiece = 8192;
    for (size_t at = 0; at < wide.size();) {
        size_t count = std::min(kPiece, wide.size() - at);
        if (at + count < wide.size() && wide[at + count - 1] >= 0xD800 && wide[at + count - 1] <= 0xDBFF) --count;
        DWORD written = 0;
        if (::WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) == 0 ||
            written == 0)
            return;
        at += written;
    }
}

bool IdentifyFile(const std::string &path, FileIdentity &identity) {
    // Backup semantics let a folder be opened too.
    HANDLE handle = ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!known) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool StandardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

void UseBinaryStandardStreams() {
    for (std::FILE *stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

void RemoveTemporariesOnSignals() {
    // A process started with Ctrl-C ignored is not called for it: it stays
    // ignored.
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

#else

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::FILE *OpenFile(const std::string &path, const char *mode) { return std::fopen(path.c_str(), mode); }

std::filesystem::path FilePath(const std::string &path) { return std::filesystem::path(path); }

std::string PathText(const std::filesystem::path &path) { return path.generic_string(); }

void WriteText(std::FILE *stream, const std::string &text) { std::fwrite(text.data(), 1, text.size(), stream); }

bool IdentifyFile(const std::string &path, FileIdentity &identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.file = static_cast<uint64_t>(info.st_ino);
    return true;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void UseBinaryStandardStreams() {}

void RemoveTemporariesOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    bool any = false;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        sigaddset(&signals, signal);
        any = true;
    }
    if (!any) return;
    // Held back from this thread and so from every thread it starts later;
    // only the handling thread takes them.
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(HandleSignals, signals).detach();
}

#endif

}  // namespace pvhost::platform
