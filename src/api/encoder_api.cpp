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

// Kind 0: the host's bytes in one write, which must store them all.
bool WriteRaw(EncodeContext &context) {
    if (context.rawSize < 0 || (context.rawData == nullptr && context.rawSize > 0)) return false;
    return Pavo::Image::StreamIO(*context.stream).writeAll(context.rawData, static_cast<uint32_t>(context.rawSize));
}

bool KnownKind(int32_t kind) { return kind >= PV_KIND_RAW && kind <= PV_KIND_BMP; }

bool Dispatch(EncodeContext &context) {
    using namespace Pavo::Image;
    switch (context.kind) {
        case PV_KIND_RAW:
            return WriteRaw(context);
        case PV_KIND_JPEG:
            return WriteJpeg(context);
        case PV_KIND_PNG:
            return WritePng(context);
        case PV_KIND_BMP:
            return WriteBmp(context);
        default:
            return false;  // refused before any write by pvWriteImageFrame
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

extern "C" PVIMAGE_API int32_t PV_CALL pvCreateEncoder(EncodeContext *context) {
    if (context == nullptr) return 0;
    std::memset(context, 0, sizeof *context);
    return 1;
}

extern "C" PVIMAGE_API int32_t PV_CALL pvWriteImageFrame(EncodeContext *context) {
    // An unknown kind is refused before the container header, so a request
    // that cannot write an image writes nothing at all.
    if (context == nullptr || context->stream == nullptr || !KnownKind(context->kind)) return 0;
    const bool written = context->qbxInfo != nullptr ? WriteWrapped(*context) : Dispatch(*context);
    return written ? 1 : 0;
}

extern "C" PVIMAGE_API void PV_CALL pvDestroyEncoder(EncodeContext *context) {
    if (context != nullptr) std::memset(context, 0, sizeof *context);
}
