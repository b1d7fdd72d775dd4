// One input image opened for decoding: its information, and its frames as
// pictures. Each source has its own stream and DecodeContext, so sources on
// different threads share nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_stream.h"
#include "picture.h"
#include "pvimage.h"

namespace pvtool {

class ImageSource {
public:
    // Opens `path` and reads its information; throws ToolError when the
    // file cannot be opened or the library does not recognise it.
    explicit ImageSource(const std::string &path);
    ImageSource(const ImageSource &) = delete;
    ImageSource &operator=(const ImageSource &) = delete;

    const std::string &path() const { return path_; }
    // Everything pvReadImageInfo reported; valid while the source exists.
    const DecodeContext &context() const { return decoder_.context; }
    // Frames a person sees: 1 for a still image.
    int32_t frameCount() const { return context().frameCount > 0 ? context().frameCount : 1; }
    // Start of frame `index` and the length of one pass, in hundredths of a
    // second for GIF, in the container's delay unit for a container.
    uint32_t startTime(int32_t index) const;
    uint32_t length() const { return context().animLength; }
    // The frame due at `time` when playing with or without looping.
    int32_t frameAt(uint32_t time, bool loop) const;

    // Decodes frame `index`; throws ToolError when it cannot be decoded.
    // A container whose rectangles are its frames gives each rectangle of
    // the embedded image as a picture of its own. The picture stays valid
    // until the next call.
    const Picture &frame(int32_t index);

private:
    bool isRectangleAnimation() const;
    void decodeFrame(int32_t index);

    // Owns the context from pvCreateDecoder to pvDestroyDecoder, also when
    // the constructor throws.
    struct Decoder {
        DecodeContext context;
        Decoder() { pvCreateDecoder(&context); }
        ~Decoder() { pvDestroyDecoder(&context); }
        Decoder(const Decoder &) = delete;
        Decoder &operator=(const Decoder &) = delete;
    };

    std::string path_;
    FileStream file_;  // declared before the decoder, so it outlives it
    Decoder decoder_;
    DecodeContext &context_ = decoder_.context;
    // The whole image, decoded in place: a GIF composes each frame over the
    // previous one in this same buffer, so it lives as long as the decoder.
    Picture canvas_;
    Picture rectangle_;  // the last frame cut out of a container's image
    int32_t decoded_ = -1;
};

}  // namespace pvtool
