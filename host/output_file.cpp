#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "errors.h"

namespace pvhost {

OutputFile::OutputFile(const std::string &path) : path_(path) {
    if (IsStandardOutput(path)) {
        memory_ = std::make_unique<MemoryStream>();
        return;
    }
    // A name next to `path` that no other worker or process uses: ".NAME.tmp-"
    // and random digits, created exclusively.
    const std::filesystem::path target(path);
    const std::string prefix = (target.parent_path() / ("." + target.filename().string() + ".tmp-")).generic_string();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (std::FILE *file = temporary_.create(prefix + std::to_string(random()))) {
            file_ = std::make_unique<FileStream>(file);
            return;
        }
        if (errno != EEXIST) break;
    }
    throw CannotWriteFile(path);
}

void OutputFile::commit() {
    if (memory_) {
        const std::vector<uint8_t> &bytes = memory_->bytes();
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            throw CannotWriteFile(NameOf(path_));
        }
        return;
    }
    if (!file_->close()) throw CannotWrite(path_, "the data did not reach the disk", ErrorKind::File, EIO);
    if (!temporary_.commit(path_)) throw CannotWriteFile(path_);
}

}  // namespace pvhost
