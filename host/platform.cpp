#include "platform.h"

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
// of process-wide state in the tool, because the signal handling can reach
// nothing else. The mutex makes creating a file and registering it, and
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

// Called with the registry held.
void RemoveRegisteredTemporaries() {
    for (const char *path : temporaries) {
        if (path != nullptr) std::remove(path);
    }
}

#ifdef _WIN32

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        default:
            return EIO;
    }
}

std::FILE *CreateNewFile(const std::string &path) {
    const int fd = ::_open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE *file = ::_fdopen(fd, "w+b");
    if (file == nullptr) ::_close(fd);
    return file;
}

bool RenameReplacing(const std::string &from, const std::string &to) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    errno = ErrnoOf(::GetLastError());
    return false;
}

// The C runtime calls this on a thread of its own for Ctrl-C. Windows keeps
// a file that a worker still has open, so such a file may stay.
extern "C" void OnSignal(int signal) {
    registry.lock();
    RemoveRegisteredTemporaries();
    std::_Exit(128 + signal);
}

#else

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
    std::remove(path_.c_str());
    if (slot_ >= 0) temporaries[slot_] = nullptr;
    slot_ = -1;
    path_.clear();
}

#ifdef _WIN32

bool IdentifyFile(const std::string &path, FileIdentity &identity) {
    // Backup semantics let a folder be opened too.
    HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
    // Windows has no SIGHUP; closing the console ends the process outright.
    for (int signal : {SIGINT, SIGTERM}) {
        if (std::signal(signal, OnSignal) == SIG_IGN) std::signal(signal, SIG_IGN);
    }
}

#else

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
