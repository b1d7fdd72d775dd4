// The three exported encoding functions: dispatch on kind.
#include <cstring>

#include "api/stream_io.h"
#include "api/writers.h"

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
        case kRaw: return WriteRaw(context);
        case kJpeg: return WriteJpeg(context);
        case kPng: return WritePng(context);
        case kBmp: return WriteBmp(context);
        default: return true;  // unknown kinds write nothing
    }
}

}  // namespace

extern "C" PVIMAGE_API int32_t pvCreateEncoder(EncodeContext *context) {
    if (context == nullptr) return 0;
    std::memset(context, 0, sizeof *context);
    return 1;
}

extern "C" PVIMAGE_API int32_t pvWriteImageFrame(EncodeContext *context) {
    if (context == nullptr || context->stream == nullptr) return 0;
    return Dispatch(*context) ? 1 : 0;
}

extern "C" PVIMAGE_API void pvDestroyEncoder(EncodeContext *context) {
    if (context != nullptr) std::memset(context, 0, sizeof *context);
}
