#include "input_bytes.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "errors.h"

namespace pvhost {
namespace {

// Positions in the library's streams are 32-bit.
constexpr uint64_t kMaxInputBytes = INT32_MAX;

std::vector<uint8_t> ReadStandardInput() {
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) {
        if (bytes.size() + got > kMaxInputBytes) throw CannotRead("standard input", "more than 2 GiB");
        bytes.insert(bytes.end(), block, block + got);
    }
    if (std::ferror(stdin) != 0) throw CannotReadFile("standard input");
    return bytes;
}

}  // namespace

InputBytes::InputBytes(const std::string &path) : path_(path) {
    if (IsStandardInput(path)) {
        memory_ = std::make_unique<MemoryStream>(ReadStandardInput());
        size_ = memory_->bytes().size();
        return;
    }
    // fopen opens a folder for reading on some systems; say what it is.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw CannotRead(path, SystemError(EISDIR), ErrorKind::File, EISDIR);
    file_ = std::make_unique<FileStream>(std::fopen(path.c_str(), "rb"));
    if (!file_->ok()) throw CannotReadFile(path);
    const uintmax_t size = std::filesystem::file_size(path, error);
    size_ = error ? 0 : static_cast<uint64_t>(size);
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
    if (size_ > kMaxInputBytes) throw CannotRead(path_, "more than 2 GiB");
    std::vector<uint8_t> bytes(static_cast<size_t>(size_));
    if (readAt(0, bytes.data(), bytes.size()) != bytes.size())
        throw CannotRead(path_, "read error", ErrorKind::File, EIO);
    return bytes;
}

}  // namespace pvhost
