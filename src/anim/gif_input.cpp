#include "anim/gif_input.h"

namespace Pavo::Animation {

int StreamInput(GifFileType *reader, GifByteType *bytes, int length) {
    const auto *stream = static_cast<const ImageStream *>(reader->UserData);
    if (stream == nullptr || stream->read == nullptr) return 0;
    return stream->read(stream->user, bytes, length);
}

GifFileType *OpenReader(ImageStream *stream) {
    int error = 0;  // giflib's error code; failures are reported by the null result alone
    return DGifOpen(stream, StreamInput, &error);
}

void CloseReader(GifFileType *reader) {
    if (reader == nullptr) return;
    int error = 0;
    DGifCloseFile(reader, &error);
}

}  // namespace Pavo::Animation
