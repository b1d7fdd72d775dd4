#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "errors.h"

namespace pvtool {
namespace {

// Opens a new file next to `path` under a name that no other worker or
// process uses: ".NAME.tmp-" and random digits, created exclusively.
std::FILE *CreateTemporary(const std::string &path, std::string &temporary) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string prefix = folder + "." + name + ".tmp-";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = prefix + std::to_string(random());
        // 0666 so that the finished file gets the permissions the umask gives.
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        if (std::FILE *file = ::fdopen(fd, "w+b")) return file;
        const int error = errno;
        ::close(fd);
        std::remove(temporary.c_str());
        errno = error;
        break;
    }
    throw CannotWrite(path, SystemError());
}

}  // namespace

OutputFile::OutputFile(const std::string &path) : path_(path), file_(CreateTemporary(path, temporary_)) {}

OutputFile::~OutputFile() {
    if (committed_) return;
    file_.close();
    std::remove(temporary_.c_str());
}

void OutputFile::commit() {
    if (!file_.close()) throw CannotWrite(path_, "the data did not reach the disk");
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) throw CannotWrite(path_, SystemError());
    committed_ = true;
}

}  // namespace pvtool
