// One encoding record held over a stream, as a host drives it: the request's
// fields, one pvWriteImageFrame, the bytes written. The record is destroyed
// with the session. Encode and EncodeRaw do the whole of it in one call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pvimage.h"
#include "support/memory_stream.h"

namespace pvtest {

class EncodeSession {
public:
    // Over an empty MemoryStream the session owns.
    // `kind` is one of the PV_KIND_ values (or any other, to see it refused).
    explicit EncodeSession(int32_t kind);
    // Over a stream the caller keeps (which may hold bytes already, stand at
    // another position, or have faults set up).
    EncodeSession(MemoryStream &sink, int32_t kind);
    ~EncodeSession();
    EncodeSession(const EncodeSession &) = delete;
    EncodeSession &operator=(const EncodeSession &) = delete;

    MemoryStream &sink() { return *sink_; }
    EncodeContext &context() { return context_; }

    // The picture: `height` rows of `width` BGRA pixels, `pitch` bytes apart
    // (4 x width when not given).
    EncodeSession &image(const uint8_t *pixels, int32_t width, int32_t height, int32_t pitch);
    EncodeSession &image(const std::vector<uint8_t> &pixels, int32_t width, int32_t height);
    // The bytes the raw kind copies.
    EncodeSession &raw(const uint8_t *data, int32_t size);
    EncodeSession &raw(const std::vector<uint8_t> &data);
    // The container to wrap the output in; null for none.
    EncodeSession &container(const QbxInfo *info);

    // pvWriteImageFrame, with its result as it stands (1 or 0).
    int32_t write();
    // Everything the stream holds.
    const std::vector<uint8_t> &bytes() const { return sink_->data(); }

private:
    std::unique_ptr<MemoryStream> owned_;
    MemoryStream *sink_;
    EncodeContext context_{};
};

// What one write produced.
struct Encoded {
    int32_t result = 0;
    std::vector<uint8_t> bytes;
};

// `pixels` (rows of 4 x width bytes) written as `kind` into a fresh stream,
// in a container when `qbx` is given.
Encoded Encode(int32_t kind, const std::vector<uint8_t> &pixels, int32_t width, int32_t height,
               const QbxInfo *qbx = nullptr);
// `data` copied by the raw kind, in a container when `qbx` is given.
Encoded EncodeRaw(const std::vector<uint8_t> &data, const QbxInfo *qbx = nullptr);

}  // namespace pvtest
