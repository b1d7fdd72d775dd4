/*
 * Adapts a C FILE to the library's stream callbacks, which get the object back through the user
 * pointer. The callbacks use the file without a null check, so ok() must hold before the stream is
 * used, and no callback may come after close().
 */
#include "file_stream.h"

#include <climits>

namespace pvhost {

FileStream::~FileStream() { close(); }

bool FileStream::close() {
    if (file_ == nullptr) return true;
    // The error flag is read first because fclose ends the life of the FILE. fclose also flushes,
    // so its result can reveal a write that failed late.
    const bool clean = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return clean && closed;
}

size_t FileStream::readAt(uint64_t offset, uint8_t *into, size_t count) {
    // fseek takes a long, which has 32 bits on some platforms, so larger offsets are turned away
    // before the cast.
    if (file_ == nullptr || offset > LONG_MAX) return 0;
    const long before = std::ftell(file_);
    if (before < 0 || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    const size_t got = std::fread(into, 1, count, file_);
    std::clearerr(file_);
    std::fseek(file_, before, SEEK_SET);
    return got;
}

int32_t FileStream::Read(void *user, void *buffer, int32_t count) {
    auto *self = static_cast<FileStream *>(user);
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), self->file_));
}

int32_t FileStream::Write(void *user, const void *buffer, int32_t count) {
    auto *self = static_cast<FileStream *>(user);
    const size_t stored = std::fwrite(buffer, 1, static_cast<size_t>(count), self->file_);
    if (stored < static_cast<size_t>(count)) self->writeFell_ = true;
    return static_cast<int32_t>(stored);
}

uint32_t FileStream::Tell(void *user) {
    auto *self = static_cast<FileStream *>(user);
    const long position = std::ftell(self->file_);
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

int32_t FileStream::Seek(void *user, int32_t offset, int32_t origin) {
    auto *self = static_cast<FileStream *>(user);
    return std::fseek(self->file_, offset, origin == 0 ? SEEK_SET : SEEK_CUR);
}

}  // namespace pvhost
