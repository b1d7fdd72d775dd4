#include "input_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "diagnosis.h"
#include "errors.h"
#include "foreign_formats.h"
#include "header_facts.h"
#include "platform.h"

namespace pvhost {
namespace {

// Positions in the library's streams are 32-bit.
constexpr uint64_t kMaxInputBytes = INT32_MAX;
// As many bytes as the signature test looks at.
constexpr size_t kSignatureBytes = 8;

// Why bytes that start with no image signature are refused, in the same
// words as for a file.
std::string WhyNoImage(const std::vector<uint8_t> &bytes) {
    return WhyHeaderRefused(ReadHeaderFacts(bytes.data(), bytes.size()));
}

// Reads until `bytes` holds `size` bytes or the stream ends.
void ReadUpTo(const StreamRead &read, std::vector<uint8_t> &bytes, size_t size) {
    while (bytes.size() < size) {
        const size_t before = bytes.size();
        bytes.resize(size);
        const size_t got = read(bytes.data() + before, size - before);
        bytes.resize(before + got);
        if (got == 0) return;
    }
}

std::vector<uint8_t> ReadFile(std::FILE *file, const std::string &name, StreamContent content) {
    const StreamRead read = [file](uint8_t *into, size_t count) { return std::fread(into, 1, count, file); };
    std::vector<uint8_t> bytes = ReadStreamed(read, name, content);
    if (std::ferror(file) != 0) throw CannotReadFile(name);
    return bytes;
}

}  // namespace

std::vector<uint8_t> ReadStreamed(const StreamRead &read, const std::string &name, StreamContent content) {
    std::vector<uint8_t> bytes;
    ReadUpTo(read, bytes, kSignatureBytes);
    // The same kinds as for a file holding the same bytes.
    if (content == StreamContent::Image && SniffFormat(bytes.data(), bytes.size()) == "unknown") {
        // Enough more to name a format the library does not read.
        if (MayBeForeignFormat(bytes.data(), bytes.size())) ReadUpTo(read, bytes, kForeignProbeBytes);
        throw CannotRead(name, WhyNoImage(bytes), ErrorKind::UnknownFormat);
    }
    // One byte past the ceiling tells a stream that is too long.
    constexpr size_t kBlock = 1 << 20;
    const size_t ceiling = static_cast<size_t>(kMaxStreamedInputBytes);
    while (bytes.size() <= ceiling) {
        const size_t before = bytes.size();
        const size_t want = std::min(before + kBlock, ceiling + 1);
        // Doubling, but never past the ceiling: a stream near it costs
        // 1.5 times its size at most, never 3.
        if (want > bytes.capacity()) bytes.reserve(std::min(std::max(want, 2 * bytes.capacity()), ceiling + 1));
        ReadUpTo(read, bytes, want);
        if (bytes.size() == before) return bytes;
    }
    throw CannotRead(name, "more than 1 GiB, the most read from a stream that cannot seek", ErrorKind::Limit);
}

InputBytes::InputBytes(const std::string &path, StreamContent content) : path_(path) {
    if (IsStandardInput(path)) {
        memory_ = std::make_unique<MemoryStream>(ReadFile(stdin, name(), content));
        size_ = memory_->bytes().size();
        return;
    }
    // fopen opens a folder for reading on some systems; say what it is.
    const std::filesystem::file_type type = platform::FileType(path, true);
    if (type == std::filesystem::file_type::directory)
        throw CannotRead(path, SystemError(EISDIR), ErrorKind::File, EISDIR);
    if (type == std::filesystem::file_type::regular) {
        platform::FileIdentity identity;
        std::FILE *file = platform::OpenRegularFile(path, identity, size_);
        if (file == nullptr) throw CannotReadFile(path);
        file_ = std::make_unique<FileStream>(file);
        return;
    }
    std::FILE *file = platform::OpenFile(path, "rb");
    if (file == nullptr) throw CannotReadFile(path);
    // A pipe or a device: no size to check against, and no seeking.
    const FileStream closer(file);
    memory_ = std::make_unique<MemoryStream>(ReadFile(file, path, content));
    size_ = memory_->bytes().size();
}

namespace {

// What `path` is now, for the message that refuses it.
std::string KindOf(const std::string &path) {
    switch (platform::FileType(path, true)) {
        case std::filesystem::file_type::fifo:
            return "a FIFO";
        case std::filesystem::file_type::socket:
            return "a socket";
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::block:
            return "a device";
        case std::filesystem::file_type::directory:
            return "a folder";
        default:
            return "no regular file";
    }
}

}  // namespace

std::string PathAsFile(const std::string &path) { return InputBytes::IsStandardInput(path) ? "./" + path : path; }

InputBytes::InputBytes(const std::string &path, const platform::FileIdentity &planned) : path_(path) {
    platform::FileIdentity identity;
    std::FILE *file = platform::OpenRegularFile(path, identity, size_);
    if (file == nullptr && errno == EINVAL)
        throw CannotRead(path, "it is " + KindOf(path) + " now, no longer the regular file the batch planned");
    if (file == nullptr) throw CannotReadFile(path);
    file_ = std::make_unique<FileStream>(file);
    if (!(identity == planned)) throw CannotRead(path, "it was replaced by another file since the batch was planned");
}

InputBytes::InputBytes(const std::string &name, const uint8_t *bytes, size_t size)
    : path_(name), size_(size), view_(std::make_unique<ViewStream>(bytes, size)) {}

size_t InputBytes::readAt(uint64_t offset, uint8_t *into, size_t count) {
    if (view_) return view_->readAt(offset, into, count);
    if (memory_) return memory_->readAt(offset, into, count);
    return file_ ? file_->readAt(offset, into, count) : 0;
}

void InputBytes::close() {
    if (file_) file_->close();
    memory_.reset();
    view_.reset();
}

std::vector<uint8_t> InputBytes::readAll() {
    if (memory_) return memory_->bytes();
    if (size_ > kMaxInputBytes) throw CannotRead(path_, "more than 2 GiB", ErrorKind::Limit);
    std::vector<uint8_t> bytes(static_cast<size_t>(size_));
    if (readAt(0, bytes.data(), bytes.size()) != bytes.size())
        throw CannotRead(path_, "read error", ErrorKind::File, EIO);
    return bytes;
}

}  // namespace pvhost
