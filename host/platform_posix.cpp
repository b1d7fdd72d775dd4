// The platform calls on POSIX systems.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform.h"
#include "platform_registry.h"

namespace pvhost::platform {
namespace detail {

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

}  // namespace pvhost::platform
