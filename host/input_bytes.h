// The bytes of one input named on the command line: a file, or "-" for
// standard input; or bytes a host holds. Standard input, and a path that
// names no regular file (a pipe, a device), cannot seek, so they are read
// into memory first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file_stream.h"
#include "memory_stream.h"
#include "platform.h"
#include "view_stream.h"

namespace pvhost {

// The most a host reads of a stream that cannot seek (standard input, a
// Python file object) before it gives up: the largest frame the library
// decodes is 16383 x 16383 x 4 bytes, just under 1 GiB.
constexpr uint64_t kMaxStreamedInputBytes = uint64_t{1} << 30;

// Fills up to `count` bytes of `into` from a stream and says how many; 0 at
// its end.
using StreamRead = std::function<size_t(uint8_t *into, size_t count)>;

// What a stream that cannot seek is expected to hold.
enum class StreamContent { Image, AnyBytes };

// Reads a stream that cannot seek into memory, until `read` says it has no
// more (0 bytes), however small the pieces it gives: standard input, a
// pipe, a device, a host's file object. For an image, its first 8 bytes
// must carry an image signature, checked as soon as they arrive, so that
// /dev/zero or a text is refused at once (ErrorKind::UnknownFormat, as for
// a file with those bytes; a stream that may be a format the library does
// not read is read on to kForeignProbeBytes first, to name it); at most kMaxStreamedInputBytes are read
// (ErrorKind::Limit past them). Throws HostError naming `name`; what `read`
// throws goes through.
std::vector<uint8_t> ReadStreamed(const StreamRead &read, const std::string &name, StreamContent content);

// `path` as a host without standard streams (the Python module) reads or
// writes it: "-", which the tool takes for standard input or output, is the
// file of that name ("./-"); any other path is itself.
std::string PathAsFile(const std::string &path);

class InputBytes {
public:
    // Throws HostError for a folder, a file that cannot be opened, or a
    // stream that cannot be read or holds no image (see ReadStreamed).
    explicit InputBytes(const std::string &path, StreamContent content = StreamContent::Image);
    // A file a batch found by listing a folder: opened without waiting on
    // it, and refused with the reason unless it is still the regular file
    // whose identity the plan took (a FIFO or another file swapped in).
    InputBytes(const std::string &path, const platform::FileIdentity &planned);
    // Bytes that the caller keeps alive and unchanged while this object
    // exists; `name` is how messages name them.
    InputBytes(const std::string &name, const uint8_t *bytes, size_t size);
    InputBytes(InputBytes &&) = default;

    static bool IsStandardInput(const std::string &path) { return path == "-"; }
    // How messages name the input: its path, or "standard input".
    static std::string NameOf(const std::string &path) { return IsStandardInput(path) ? "standard input" : path; }

    const std::string &path() const { return path_; }
    std::string name() const { return NameOf(path_); }
    uint64_t size() const { return size_; }
    ImageStream *stream() { return view_ ? view_->stream() : memory_ ? memory_->stream() : file_->stream(); }
    // Up to `count` bytes at `offset`; the stream's position stays.
    size_t readAt(uint64_t offset, uint8_t *into, size_t count);
    // Every byte; throws HostError.
    std::vector<uint8_t> readAll();
    // Lets go of the file (or the bytes) before the input is written over;
    // nothing may be read afterwards.
    void close();

private:
    std::string path_;
    uint64_t size_ = 0;
    std::unique_ptr<FileStream> file_;
    std::unique_ptr<MemoryStream> memory_;
    std::unique_ptr<ViewStream> view_;
};

}  // namespace pvhost
