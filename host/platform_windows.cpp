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
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

// `path` as the system calls take it: wide, and when the full path is 248
// characters or longer (CreateDirectoryW's limit in the plain form, 260 the
// other calls') in the "\\?\" form of the full path, which the system takes
// at any length. Shorter paths go as written: the plain form also reads
// device names (NUL, CON) and keeps a relative path relative.
std::wstring SystemPath(const std::string &path) {
    std::wstring wide = Widen(path);
    constexpr size_t kPlainLimit = MAX_PATH - 12;
    if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0 || size - 1 < kPlainLimit) return wide;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) return wide;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    return L"\\\\?\\" + full;
}

// `name` in `folder`, with the folder's own form kept: nothing added after
// a separator or a drive ("C:" + "a" is "C:a", as the drive's current
// folder holds it).
std::string Join(const std::string &folder, const std::string &name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    const bool drive = folder.size() == 2 && folder[1] == ':';
    return folder + (last == '\\' || last == '/' || drive ? "" : "\\") + name;
}

}  // namespace

namespace {

// The path that `handle`'s file has on its volume now, whatever links led
// to it, as UTF-8 ("\\?\C:\out\sub"); "" when Windows cannot tell.
std::string FinalPath(HANDLE handle) {
    std::wstring wide(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(handle, &wide[0], static_cast<DWORD>(wide.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return "";
        if (length < wide.size()) {
            wide.resize(length);
            return Narrow(wide);
        }
        wide.assign(length + 1, L'\0');
    }
    return "";
}

// Whether the file at `finalPath` lies right inside the folder at
// `folderPath`; Windows names compare without regard to case. A drive's
// root folder is named with its separator ("\\?\C:\").
bool LiesIn(const std::string &finalPath, const std::string &folderPath) {
    const size_t slash = finalPath.find_last_of('\\');
    if (folderPath.empty() || slash == std::string::npos) return false;
    std::string folderText = folderPath;
    if (folderText.back() == '\\') folderText.pop_back();
    const std::wstring folder = Widen(folderText), parent = Widen(finalPath.substr(0, slash));
    return ::CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()), parent.c_str(),
                                  static_cast<int>(parent.size()), TRUE) == CSTR_EQUAL;
}

HANDLE OpenForInspection(const std::string &path, DWORD flags) {
    return ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

}  // namespace

namespace detail {

void RemoveTemporary(const char *path, int) { ::DeleteFileW(SystemPath(path).c_str()); }

namespace {

HANDLE CreateNewHandle(const std::string &path) {
    // Shared for deleting, so that the cleanup on Ctrl-C removes a file that
    // a worker still has open: Windows deletes it as the process ends.
    return ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Deletes the file `handle` holds, by the handle: its path may lead
// elsewhere by now.
void DeleteByHandle(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

std::FILE *FileOf(HANDLE handle) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        DeleteByHandle(handle);
        ::CloseHandle(handle);
        errno = EMFILE;
        return nullptr;
    }
    std::FILE *file = ::_fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        DeleteByHandle(handle);
        ::_close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

std::FILE *CreateNewFile(const std::string &path) {
    HANDLE handle = CreateNewHandle(path);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return nullptr;
    }
    return FileOf(handle);
}

bool RenameReplacing(const std::string &from, const std::string &to) {
    if (::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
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

bool ProgramExpandsWildcards() { return true; }

std::FILE *OpenFile(const std::string &path, const char *mode) {
    return ::_wfopen(SystemPath(path).c_str(), Widen(mode).c_str());
}

std::filesystem::path FilePath(const std::string &path) { return std::filesystem::path(Widen(path)); }

std::string PathText(const std::filesystem::path &path) { return Narrow(path.wstring()); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

namespace {

namespace fs = std::filesystem;

// Symbolic links and junctions lead elsewhere; other reparse points (cloud
// placeholders, deduplicated files) are the files they stand for.
bool IsLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

fs::file_type TypeOfAttributes(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? fs::file_type::directory : fs::file_type::regular;
}

fs::file_type MissingOrUnknown(DWORD error) {
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
    return missing ? fs::file_type::not_found : fs::file_type::none;
}

// Where `path` leads, by a handle: a device or a pipe has no attributes of
// its own to tell. A link whose target is missing is not found; a file that
// cannot be opened otherwise (locked, refused) is what its attributes say.
fs::file_type FollowedType(const std::string &path, DWORD attributes) {
    HANDLE handle = OpenForInspection(path, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        const fs::file_type missing = MissingOrUnknown(::GetLastError());
        return missing == fs::file_type::not_found || attributes == INVALID_FILE_ATTRIBUTES
                   ? missing
                   : TypeOfAttributes(attributes);
    }
    fs::file_type type = fs::file_type::unknown;
    BY_HANDLE_FILE_INFORMATION info;
    switch (::GetFileType(handle)) {
        case FILE_TYPE_DISK:
            type = ::GetFileInformationByHandle(handle, &info) != 0 ? TypeOfAttributes(info.dwFileAttributes)
                                                                    : fs::file_type::none;
            break;
        case FILE_TYPE_CHAR:
            type = fs::file_type::character;
            break;
        case FILE_TYPE_PIPE:
            type = fs::file_type::fifo;
            break;
        default:
            break;
    }
    ::CloseHandle(handle);
    return type;
}

}  // namespace

fs::file_type FileType(const std::string &path, bool followLinks) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    const bool found = ::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data) != 0;
    const DWORD attributes = found ? data.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
    if (followLinks) return FollowedType(path, attributes);
    if (!found) return MissingOrUnknown(::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return TypeOfAttributes(attributes);
    HANDLE handle = OpenForInspection(path, FILE_FLAG_OPEN_REPARSE_POINT);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool tagged = handle != INVALID_HANDLE_VALUE &&
                        ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) != 0;
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    return tagged && IsLinkTag(tag.ReparseTag) ? fs::file_type::symlink : TypeOfAttributes(attributes);
}

bool ListFolder(const std::string &path, std::vector<FolderEntry> &entries) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileExW(SystemPath(Join(path, "*")).c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A drive's empty root folder has no "." to find.
        if (error == ERROR_FILE_NOT_FOUND) return true;
        errno = ErrnoOf(error);
        return false;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry entry{Narrow(name), TypeOfAttributes(found.dwFileAttributes), fs::file_type::none};
        // dwReserved0 holds the reparse tag of a reparse point.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkTag(found.dwReserved0))
            entry.type = fs::file_type::symlink;
        entry.target = entry.type == fs::file_type::symlink ? FileType(Join(path, entry.name), true) : entry.type;
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found) != 0);
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error == ERROR_NO_MORE_FILES) return true;
    errno = ErrnoOf(error);
    return false;
}

bool CreateFolders(const std::string &path) {
    if (FileType(path, true) == fs::file_type::directory) return true;
    const std::wstring wide = SystemPath(path);
    if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) return true;
    DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        // Its parent first, named as the path names it.
        const std::string parent = PathText(FilePath(path).parent_path());
        if (parent.empty() || parent == path || !CreateFolders(parent)) return false;
        if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) return true;
        error = ::GetLastError();
    }
    if (error == ERROR_ALREADY_EXISTS && FileType(path, true) == fs::file_type::directory) return true;
    errno = error == ERROR_ALREADY_EXISTS ? ENOTDIR : ErrnoOf(error);
    return false;
}

uint64_t AddressSpaceLeft() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (::GlobalMemoryStatusEx(&status) == 0) return UINT64_MAX;
    return status.ullAvailVirtual;
}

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

uint32_t FoldCase(uint32_t point) {
    // NTFS and exFAT compare names by their upper case.
    wchar_t units[2];
    int count = 1;
    if (point >= 0x10000 && point <= 0x10FFFF) {
        units[0] = static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        count = 2;
    } else if (point < 0x10000) {
        units[0] = static_cast<wchar_t>(point);
    } else {
        return point;
    }
    wchar_t upper[2];
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, units, count, upper, 2, nullptr, nullptr, 0) != count)
        return point;
    if (count == 1) return upper[0];
    return 0x10000 + ((static_cast<uint32_t>(upper[0]) - 0xD800) << 10) + (static_cast<uint32_t>(upper[1]) - 0xDC00);
}

bool IdentifyFile(const std::string &path, FileIdentity &identity) {
    // Backup semantics let a folder be opened too.
    HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

std::FILE *OpenRegularFile(const std::string &path, FileIdentity &identity, uint64_t &size) {
    // Opening a file never waits on Windows; what is opened is then looked at.
    HANDLE handle =
        ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(handle) != FILE_TYPE_DISK || ::GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(handle);
        errno = EINVAL;
        return nullptr;
    }
    identity.device = info.dwVolumeSerialNumber;
    identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
        return nullptr;
    }
    std::FILE *file = ::_fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::_close(fd);
        errno = error;
    }
    return file;
}

bool ConfinedFolder::open(const std::string &root, const std::string &below, bool create, std::string &refused) {
    close();
    refused.clear();
    path_ = root;
    // The output folder itself is followed as named.
    HANDLE at = OpenForInspection(root, 0);
    for (size_t start = 0; at != INVALID_HANDLE_VALUE && start < below.size();) {
        size_t end = below.find_first_of("/\\", start);
        if (end == std::string::npos) end = below.size();
        const std::string name = below.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        ::CloseHandle(at);
        path_ = Join(path_, name);
        if (name == "..") {
            refused = path_;
            errno = ELOOP;
            return false;
        }
        if (create && ::CreateDirectoryW(SystemPath(path_).c_str(), nullptr) == 0 &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = ErrnoOf(::GetLastError());
            return false;
        }
        // The link itself, not where it leads, so that it can be refused.
        at = OpenForInspection(path_, FILE_FLAG_OPEN_REPARSE_POINT);
        BY_HANDLE_FILE_INFORMATION info;
        if (at != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(at, &info) != 0 &&
            (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
                FILE_ATTRIBUTE_DIRECTORY) {
            ::CloseHandle(at);
            refused = path_;
            errno = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? ELOOP : ENOTDIR;
            return false;
        }
    }
    if (at == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return false;
    }
    finalPath_ = FinalPath(at);
    ::CloseHandle(at);
    if (finalPath_.empty()) {
        errno = EIO;
        return false;
    }
    return true;
}

bool ConfinedFolder::isOpen() const { return !finalPath_.empty(); }

bool ConfinedFolder::namesOneFile(const std::string &made, const std::string &other, bool &same) const {
    HANDLE handle = ::CreateFileW(SystemPath(Join(path_, made)).c_str(), GENERIC_READ | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // Found at all: the names are the caller's own and nothing else has them.
    same = ::GetFileAttributesW(SystemPath(Join(path_, other)).c_str()) != INVALID_FILE_ATTRIBUTES;
    ::CloseHandle(handle);
    return true;
}

void ConfinedFolder::close() { finalPath_.clear(); }

std::FILE *ConfinedFolder::createNewFile(const std::string &name) const {
    HANDLE handle = detail::CreateNewHandle(registryPath(name));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return nullptr;
    }
    // Checked before a byte is written: a junction swapped in on the way
    // puts the file elsewhere, and it goes again.
    if (!LiesIn(FinalPath(handle), finalPath_)) {
        detail::DeleteByHandle(handle);
        ::CloseHandle(handle);
        errno = ELOOP;
        return nullptr;
    }
    return detail::FileOf(handle);
}

bool ConfinedFolder::renameReplacing(const std::string &from, const std::string &to) const {
    // The temporary as its path reaches it now must be the one in the
    // folder; both names are then given as the folder's final path, which
    // no link swapped in for the path as named can redirect.
    HANDLE handle = OpenForInspection(from, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return false;
    }
    const std::string final = FinalPath(handle);
    ::CloseHandle(handle);
    if (!LiesIn(final, finalPath_)) {
        errno = ELOOP;
        return false;
    }
    return detail::RenameReplacing(final, Join(finalPath_, to));
}

std::string ConfinedFolder::registryPath(const std::string &name) const { return Join(path_, name); }

bool StandardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

bool CanStopProcess() { return false; }

void StopProcess() {}

void UseBinaryStandardStreams() {
    for (std::FILE *stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

void RemoveTemporariesOnSignals() {
    // A process started with Ctrl-C ignored is not called for it: it stays
    // ignored.
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace pvhost::platform
