// One input image opened for decoding: its information, and its frames as
// pictures. Each source has its own stream and DecodeContext, so sources on
// different threads share nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "header_facts.h"
#include "input_bytes.h"
#include "picture.h"
#include "pvimage.h"
#include "timeline.h"

namespace pvhost {

class ImageSource {
public:
    // Opens `path` ("-": standard input) and reads its information; throws
    // HostError, with the reason the host works out, when the file cannot be
    // opened or the library refuses it.
    explicit ImageSource(const std::string &path);
    // The same for bytes already open (a host's memory).
    explicit ImageSource(InputBytes input);
    ImageSource(const ImageSource &) = delete;
    ImageSource &operator=(const ImageSource &) = delete;

    InputBytes &input() { return input_; }
    // How messages name the image.
    std::string name() const { return input_.name(); }
    // Everything pvReadImageInfo reported, except that once decode options
    // are taken, width and height are the frames' size; valid while the
    // source exists.
    const DecodeContext &context() const { return decoder_.context; }
    // The size pvReadImageInfo reported, whatever options were taken.
    int32_t reportedWidth() const { return reportedWidth_; }
    int32_t reportedHeight() const { return reportedHeight_; }
    // What the file's own header says, read on first use.
    const HeaderFacts &facts();
    // Frames a person sees: 1 for a still image; a container whose delay
    // makes its rectangles an animation has one frame per rectangle.
    int32_t frameCount() const { return context().frameCount > 0 ? context().frameCount : 1; }
    // The frames' starts and the length of one pass, in hundredths of a
    // second for GIF, in the container's delay unit for a container.
    Timeline timeline() const { return {context().keyFrameTimes, context().frameCount, context().animLength}; }
    uint32_t startTime(int32_t index) const { return timeline().start(index); }
    uint32_t length() const { return context().animLength; }
    uint32_t delay(int32_t index) const { return timeline().delay(index); }
    int32_t frameAt(uint32_t time, bool loop) const { return timeline().frameAt(time, loop); }
    // Whether the frames are a container's rectangles, each a part of the
    // one embedded image.
    bool isRectangleAnimation() const;

    // Asks the library for frames at 1/scaleDenominator of each side (1, 2,
    // 4 or 8; each side rounds up) and, when `accurateDct`, with the accurate
    // integer DCT, before any frame is decoded. Only a JPEG, bare or in a
    // container, takes options other than the defaults. True when they are
    // taken: context().width and height, frameSize() and every frame are
    // then the scaled size. False when they are refused, or asked for after
    // a frame or with a scale on a container whose rectangles are its frames
    // (the rectangles are in full-size pixels): nothing changes and frames
    // come as before.
    bool setDecodeOptions(int32_t scaleDenominator, bool accurateDct);
    // The scale denominator the frames come at: 1 unless a scale was taken.
    int32_t scaleDenominator() const { return scaleDenominator_; }
    // The width and height of frame `index`, known without decoding it.
    void frameSize(int32_t index, int32_t &width, int32_t &height) const;
    // The same at full scale, whatever decode options were taken.
    void fullFrameSize(int32_t index, int32_t &width, int32_t &height) const;
    // Throws HostError when the library does not decode an image of the
    // reported size; nothing is allocated before this check.
    void checkDecodable();
    // Decodes frame `index`; throws HostError when it cannot be decoded. A
    // container whose rectangles are its frames gives each rectangle of the
    // embedded image as a view of its own. The view stays valid until the
    // next call.
    PictureView frame(int32_t index);
    // Decodes frame `index` of a still image or a GIF into the caller's
    // buffer of width x height pixels, `pitch` bytes a row (exactly 4 x width
    // for GIF), instead of the source's own; a GIF composes the frames before
    // it there, and one asked for twice in a row leaves the buffer as it is.
    // Throws HostError as frame() does.
    void decodeInto(int32_t index, uint8_t *pixels, int32_t pitch);
    // Ends decoding and closes the input, keeping the frame decoded last, so
    // that the input can be written over (Windows refuses that while the file
    // is open). Nothing but that frame's view, and header facts read
    // before, may be used afterwards.
    void closeInput();

private:
    void checkIndex(int32_t index) const;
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

    InputBytes input_;  // declared before the decoder, so it outlives it
    Decoder decoder_;
    DecodeContext &context_ = decoder_.context;
    std::unique_ptr<HeaderFacts> facts_;
    int32_t reportedWidth_ = 0;
    int32_t reportedHeight_ = 0;
    int32_t scaleDenominator_ = 1;
    bool frameRequested_ = false;
    // The whole image, decoded in place: a GIF composes each frame over the
    // previous one in this same buffer, so it lives as long as the decoder.
    Picture canvas_;
    int32_t decoded_ = -1;
};

// Throws HostError naming `name` when the library does not decode an image
// of `width` x `height` whose header says `facts` (ErrorKind::Decode for an
// empty one, ErrorKind::Limit past the limits).
void CheckDecodable(const std::string &name, const HeaderFacts &facts, int32_t width, int32_t height);

// Throws HostError (ErrorKind::Index) naming `name` unless `index` is one of
// `count` frames: "there is only frame 0" when there is one, "there is no
// frame 7 (the image has 5)" otherwise.
void CheckFrameIndex(const std::string &name, int64_t index, int32_t count);
// That reason for an index out of range given as text (one that no 64-bit
// integer holds).
std::string WhyNoFrame(const std::string &index, int32_t count);

}  // namespace pvhost
