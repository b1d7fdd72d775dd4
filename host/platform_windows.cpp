// The platform calls on Windows, through the wide-character interfaces.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "platform.h"
#include "platform_registry.h"

namespace pvhost::platform {
namespace {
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

}  // namespace

namespace detail {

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

}  // namespace detail
namespace {

using detail::registry;
using detail::RemoveRegisteredTemporaries;

// Windows calls this on a thread of its own for Ctrl-C, Ctrl-Break, the
// console's closing, log-off and shutdown, each of which would otherwise end
// the process at once: the temporary files are removed and the tool ends as
// SIGINT ends it elsewhere.
BOOL WINAPI OnConsoleEvent(DWORD) {
    registry.lock();  // kept: no file is created or renamed from now on
    RemoveRegisteredTemporaries();
    std::_Exit(128 + SIGINT);
}

}  // namespace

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

}  // namespace pvhost::platform
