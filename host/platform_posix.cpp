// The platform calls on POSIX systems.
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <thread>

#include "platform.h"
#include "platform_registry.h"

namespace pvhost::platform {
namespace detail {

void RemoveTemporary(const char *path, int folder) { ::unlinkat(folder >= 0 ? folder : AT_FDCWD, path, 0); }

namespace {

// A descriptor from open() or openat() as a FILE*; `name` is removed from
// `folder` again when that fails.
std::FILE *FileOf(int fd, int folder, const std::string &name) {
    if (fd < 0) return nullptr;
    std::FILE *file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(folder, name.c_str(), 0);
        errno = error;
    }
    return file;
}

// 0666 so that the finished file gets the permissions the umask gives.
constexpr int kNewFile = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;

}  // namespace

std::FILE *CreateNewFile(const std::string &path) {
    return FileOf(::open(path.c_str(), kNewFile, kNewFileMode), AT_FDCWD, path);
}

bool RenameReplacing(const std::string &from, const std::string &to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace detail
namespace {

using detail::registry;
using detail::RemoveRegisteredTemporaries;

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

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool ProgramExpandsWildcards() { return false; }

std::FILE *OpenFile(const std::string &path, const char *mode) { return std::fopen(path.c_str(), mode); }

std::filesystem::path FilePath(const std::string &path) { return std::filesystem::path(path); }

std::string PathText(const std::filesystem::path &path) { return path.string(); }

bool IsSeparator(char c) { return c == '/'; }

std::filesystem::file_type FileType(const std::string &path, bool followLinks) {
    std::error_code error;
    return (followLinks ? std::filesystem::status(path, error) : std::filesystem::symlink_status(path, error)).type();
}

bool ListFolder(const std::string &path, std::vector<FolderEntry> &entries) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        FolderEntry entry{it->path().filename().string(), it->symlink_status(kind).type(), fs::file_type::none};
        entry.target = entry.type == fs::file_type::symlink ? it->status(kind).type() : entry.type;
        entries.push_back(std::move(entry));
    }
    errno = error.value();
    return !error;
}

bool CreateFolders(const std::string &path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    errno = error.value();
    return !error;
}

uint64_t AddressSpaceLeft() {
    // A 32-bit process gets 3 GiB of a 32-bit kernel's 4 (all 4 on a 64-bit
    // kernel): the smaller is assumed.
    constexpr uint64_t kThreeGiB = uint64_t{3} << 30;
    uint64_t limit = sizeof(void *) < 8 ? kThreeGiB : UINT64_MAX;
    struct rlimit allowed {};
    if (::getrlimit(RLIMIT_AS, &allowed) == 0 && allowed.rlim_cur != RLIM_INFINITY)
        limit = std::min<uint64_t>(limit, allowed.rlim_cur);
    if (limit == UINT64_MAX) return limit;
    // The address space in use: the first number of /proc/self/statm, in pages.
    uint64_t used = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(statm, "%llu", &pages) == 1) used = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    return limit > used ? limit - used : 0;
}

void WriteText(std::FILE *stream, const std::string &text) { std::fwrite(text.data(), 1, text.size(), stream); }

uint32_t FoldCase(uint32_t point) {
    // The C.UTF-8 locale's tables, made once and never changed; the
    // process's own locale stays as it is. Without them, ASCII alone.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr) || point > WINT_MAX) {
        return point < 0x80 ? static_cast<uint32_t>(std::tolower(std::toupper(static_cast<int>(point)))) : point;
    }
    const wint_t upper = ::towupper_l(static_cast<wint_t>(point), utf8);
    return static_cast<uint32_t>(::towlower_l(upper, utf8));
}

bool IdentifyFile(const std::string &path, FileIdentity &identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.file = static_cast<uint64_t>(info.st_ino);
    return true;
}

std::FILE *OpenRegularFile(const std::string &path, FileIdentity &identity, uint64_t &size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.file = static_cast<uint64_t>(info.st_ino);
    size = static_cast<uint64_t>(info.st_size);
    // Reads of a regular file never wait; the flag goes all the same, so
    // that the stream behaves as any other.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE *file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

bool ConfinedFolder::open(const std::string &root, const std::string &below, bool create, std::string &refused) {
    close();
    refused.clear();
    path_ = root;
    int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return false;
    for (size_t start = 0; start < below.size();) {
        size_t end = below.find('/', start);
        if (end == std::string::npos) end = below.size();
        const std::string name = below.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        path_ += "/" + name;
        if (name == "..") {  // it would lead up and out as surely as a link
            ::close(at);
            refused = path_;
            errno = ELOOP;
            return false;
        }
        if (create && ::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(at);
            errno = error;
            return false;
        }
        const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        // Linux says ENOTDIR for a link to a folder: O_DIRECTORY is checked first.
        struct stat info {};
        if (next < 0 && error == ENOTDIR && ::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode))
            error = ELOOP;
        ::close(at);
        if (next < 0) {
            if (error == ELOOP || error == ENOTDIR) refused = path_;
            errno = error;
            return false;
        }
        at = next;
    }
    descriptor_ = at;
    return true;
}

bool ConfinedFolder::isOpen() const { return descriptor_ >= 0; }

bool ConfinedFolder::namesOneFile(const std::string &made, const std::string &other, bool &same) const {
    const int fd = ::openat(descriptor_, made.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Found at all: the names are the caller's own and nothing else has
    // them. Inode numbers cannot tell, as FUSE file systems may give one
    // file another number under each name it is looked up by.
    struct stat info {};
    same = ::fstatat(descriptor_, other.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(fd);
    ::unlinkat(descriptor_, made.c_str(), 0);
    return true;
}

void ConfinedFolder::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

std::FILE *ConfinedFolder::createNewFile(const std::string &name) const {
    return detail::FileOf(::openat(descriptor_, name.c_str(), detail::kNewFile | O_NOFOLLOW, detail::kNewFileMode),
                          descriptor_, name);
}

bool ConfinedFolder::renameReplacing(const std::string &from, const std::string &to) const {
    return ::renameat(descriptor_, from.c_str(), descriptor_, to.c_str()) == 0;
}

std::string ConfinedFolder::registryPath(const std::string &name) const { return name; }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool CanStopProcess() { return true; }

void StopProcess() { ::kill(::getpid(), SIGSTOP); }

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

}  // namespace pvhost::platform
