// ImageStream callbacks over a C FILE*: the reference host of the library.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pvimage.h"

namespace pvhost {

class FileStream {
public:
    // Takes over an open file (null is allowed and gives !ok()).
    explicit FileStream(std::FILE *file) : file_(file) {}
    ~FileStream();
    FileStream(const FileStream &) = delete;
    FileStream &operator=(const FileStream &) = delete;

    bool ok() const { return file_ != nullptr; }
    ImageStream *stream() { return &stream_; }
    // Up to `count` bytes at `offset`, leaving the stream's position where
    // it was.
    size_t readAt(uint64_t offset, uint8_t *into, size_t count);
    // Flushes and closes; false when anything failed to reach the disk.
    bool close();
    // True once a write stored fewer bytes than it was given (a full disk).
    bool writeFell() const { return writeFell_; }

private:
    static int32_t Read(void *user, void *buffer, int32_t count);
    static int32_t Write(void *user, const void *buffer, int32_t count);
    static uint32_t Tell(void *user);
    static int32_t Seek(void *user, int32_t offset, int32_t origin);

    std::FILE *file_;
    bool writeFell_ = false;
    ImageStream stream_{Read, Write, Tell, Seek, nullptr, this};
};

}  // namespace pvhost
