// The three exported encoding functions: dispatch on kind, optionally behind
// a QBX container header.
#include <cstring>

#include "codecs/bmp_writer.h"
#include "codecs/jpg_writer.h"
#include "codecs/png_writer.h"
#include "core/stream_io.h"
#include "qbx/offset_stream.h"
#include "qbx/qbx_writer.h"

namespace {

constexpr int32_t kRaw = 0;
constexpr int32_t kJpeg = 1;
constexpr int32_t kPng = 2;
constexpr int32_t kBmp = 3;

// Kind 0: the host's bytes in one write; the count returned is not examined.
bool WriteRaw(EncodeContext &context) {
    if (context.rawSize < 0 || (context.rawData == nullptr && context.rawSize > 0)) return false;
    Pavo::Image::StreamIO(*context.stream).write(context.rawData, static_cast<uint32_t>(context.rawSize));
    return true;
}

bool Dispatch(EncodeContext &context) {
    using namespace Pavo::Image;
    switch (context.kind) {
        case kRaw:
            return WriteRaw(context);
        case kJpeg:
            return WriteJpeg(context);
        case kPng:
            return WritePng(context);
        case kBmp:
            return WriteBmp(context);
        default:
            return true;  // unknown kinds write nothing
    }
}

// Puts the host's stream pointer back into the record when the call ends,
// whatever the writer did with the record meanwhile.
class StreamRestorer {
public:
    explicit StreamRestorer(EncodeContext &context) : context_(context), host_(context.stream) {}
    ~StreamRestorer() { context_.stream = host_; }
    StreamRestorer(const StreamRestorer &) = delete;
    StreamRestorer &operator=(const StreamRestorer &) = delete;

private:
    EncodeContext &context_;
    ImageStream *host_;
};

// The container header first, then the image through an OffsetStream whose
// position 0 is the image's first byte, so every writer writes as it would
// into a stream of its own.
bool WriteWrapped(EncodeContext &context) {
    using namespace Pavo::Image;
    if (!WriteQbxHeader(context)) return false;
    OffsetStream imageStream(*context.stream, StreamIO(*context.stream).tell());
    StreamRestorer restorer(context);
    context.stream = imageStream.stream();
    return Dispatch(context);
}

}  // namespace

extern "C" PVIMAGE_API int32_t pvCreateEncoder(EncodeContext *context) {
    if (context == nullptr) return 0;
    std::memset(context, 0, sizeof *context);
    return 1;
}

extern "C" PVIMAGE_API int32_t pvWriteImageFrame(EncodeContext *context) {
    if (context == nullptr || context->stream == nullptr) return 0;
    const bool written = context->qbxInfo != nullptr ? WriteWrapped(*context) : Dispatch(*context);
    return written ? 1 : 0;
}

extern "C" PVIMAGE_API void pvDestroyEncoder(EncodeContext *context) {
    if (context != nullptr) std::memset(context, 0, sizeof *context);
}
