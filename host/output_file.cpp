#include "output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "errors.h"
#include "platform.h"

namespace pvhost {

std::string TemporaryName(const std::string &name, const std::string &digits) {
    const std::string tail = ".tmp-" + digits;
    // Names this short fit every file system in the whole form.
    constexpr size_t kAlwaysFits = 64;
    const size_t limit = std::max(name.size(), kAlwaysFits);
    if (1 + name.size() + tail.size() <= limit) return "." + name + tail;
    size_t keep = limit - 1 - tail.size();
    // Cut at the start of a character, never inside a UTF-8 sequence.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + tail;
}

OutputFile::OutputFile(const std::string &path) : path_(path) {
    if (IsStandardOutput(path)) {
        memory_ = std::make_unique<MemoryStream>();
        return;
    }
    // A name next to `path` that no other worker or process uses, with
    // random digits, created exclusively.
    const std::filesystem::path target = platform::FilePath(path);
    const std::string name = platform::PathText(target.filename());
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = TemporaryName(name, std::to_string(random()));
        if (std::FILE *file =
                temporary_.create(platform::PathText(target.parent_path() / platform::FilePath(temporary)))) {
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
