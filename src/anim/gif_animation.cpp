// GifAnimation: loading, the load scan and the record loops over giflib.
#include "anim/gif_animation.h"

#include <algorithm>
#include <new>

#include "anim/gif_input.h"
#include "core/stream_io.h"

namespace Pavo::Animation {
namespace {

constexpr int kGraphicControlLabel = GRAPHICS_EXT_FUNC_CODE;  // 0xF9
// A Graphic Control delay of 0 plays as a tenth of a second; there is no
// other minimum.
constexpr uint32_t kZeroDelayStandIn = 10;
constexpr int kGraphicControlBytes = 4;  // packed fields, delay (2 bytes), transparent index

// Delays add up in 64 bits and stop at the latest time the timeline can hold,
// so that a file of many long delays never wraps round to early times.
uint32_t AddDelay(uint32_t time, uint32_t delay) {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{time} + delay, UINT32_MAX));
}

}  // namespace

GifAnimation::~GifAnimation() { GifAnimation::Close(); }

bool GifAnimation::Load(ImageStream *stream, bool loop) {
    if (stream == nullptr) return false;
    loop_ = loop;
    stream_ = stream;
    ReleaseReader();

    Image::StreamIO io(*stream);
    io.seekTo(0);
    reader_ = OpenReader(stream);
    if (reader_ == nullptr) return false;
    screenWidth_ = reader_->SWidth;
    screenHeight_ = reader_->SHeight;
    // 64-bit: a screen of up to 65535 x 65535 is read before the drawing limit
    // is applied.
    canvasSize_ = static_cast<uint64_t>(screenWidth_) * static_cast<uint64_t>(screenHeight_) * 4u;
    // The position just behind the global colour table, where the records start.
    const uint32_t firstRecord = io.tell();

    if (!BuildTimeline()) return CloseAndFail();
    ReleaseReader();
    transparentIndex_ = -1;
    transparentEnabled_ = false;
    firstPassDisposal_ = disposal_;

    // Reopen so that giflib's state is fresh, then stand at the first record.
    io.seekTo(0);
    reader_ = OpenReader(stream);
    if (reader_ == nullptr) return false;
    io.seekTo(firstRecord);
    loaded_ = true;
    return true;
}

bool GifAnimation::Close() {
    // What the load found (the screen, the timeline) and the host's loop
    // setting stay: after a failure the next request starts again from the
    // stream's start, and times keep mapping to the frames they did.
    ReleaseReader();
    transparentIndex_ = -1;
    currentFrame_ = -1;
    transparentEnabled_ = false;
    lastOutput_ = nullptr;
    return true;
}

bool GifAnimation::CloseAndFail() {
    Close();
    return false;
}

void GifAnimation::ReleaseReader() {
    CloseReader(reader_);
    reader_ = nullptr;
}

bool GifAnimation::Reopen() {
    ReleaseReader();
    transparentIndex_ = -1;
    transparentEnabled_ = false;
    if (stream_ == nullptr) return false;
    Image::StreamIO(*stream_).seekTo(0);
    reader_ = OpenReader(stream_);
    return reader_ != nullptr;
}

bool GifAnimation::BuildTimeline() {
    if (reader_ == nullptr) return false;
    totalLength_ = 0;
    keyFrameTimes_.clear();
    uint32_t pending = 0;  // delays read since the last image descriptor

    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(reader_, &type) == GIF_ERROR) {
            // A file that stops after its images (no trailer, or junk) keeps them.
            if (!keyFrameTimes_.empty()) {
                totalLength_ = AddDelay(totalLength_, pending);
                return true;
            }
            return CloseAndFail();
        }
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE:
                if (!keyFrameTimes_.append(totalLength_)) return CloseAndFail();
                totalLength_ = AddDelay(totalLength_, pending);
                pending = 0;
                // An image that cannot be read ends the scan; it still counts.
                if (!ReadImage(nullptr, 0)) return true;
                break;
            case EXTENSION_RECORD_TYPE: {
                uint32_t delay = 0;
                if (!ReadExtension(&delay)) {
                    totalLength_ = 0;
                    keyFrameTimes_.clear();
                    return CloseAndFail();
                }
                pending = AddDelay(pending, delay);
                break;
            }
            case TERMINATE_RECORD_TYPE:
                totalLength_ = AddDelay(totalLength_, pending);
                return true;
            default:
                return CloseAndFail();
        }
    }
}

bool GifAnimation::ReadExtension(uint32_t *delay) {
    int code = 0;
    GifByteType *block = nullptr;  // length byte first, then the data
    if (reader_ == nullptr || DGifGetExtension(reader_, &code, &block) == GIF_ERROR) return CloseAndFail();
    if (block == nullptr) return true;

    if (code == kGraphicControlLabel) {
        // Bytes that a short block does not hold count as 0.
        uint8_t fields[kGraphicControlBytes] = {};
        for (int i = 0; i < kGraphicControlBytes && i < block[0]; ++i) fields[i] = block[1 + i];
        const uint8_t packed = fields[0];
        const uint32_t delayTime = static_cast<uint32_t>(fields[1]) | static_cast<uint32_t>(fields[2]) << 8;
        transparentEnabled_ = (packed & 1u) != 0;
        // The old index stays while the flag is clear; it is not consulted then.
        if (transparentEnabled_) transparentIndex_ = fields[3];
        if (delay != nullptr) *delay = delayTime == 0 ? kZeroDelayStandIn : delayTime;
        disposal_ = static_cast<uint8_t>((packed >> 2) & 7u);
    }
    // Every other label (comments, plain text, application blocks such as a
    // stored loop count) is read through: looping is the host's choice alone.
    while (block != nullptr) {
        if (DGifGetExtensionNext(reader_, &block) == GIF_ERROR) return CloseAndFail();
    }
    return true;
}

bool GifAnimation::DecodeNextFrame(uint8_t *buffer, int32_t pitch) {
    if (reader_ == nullptr) return false;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(reader_, &type) == GIF_ERROR) return CloseAndFail();
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE:
                if (!ReadImage(buffer, pitch)) return CloseAndFail();
                return true;
            case EXTENSION_RECORD_TYPE:
                if (!ReadExtension(nullptr)) return CloseAndFail();
                break;
            case TERMINATE_RECORD_TYPE:
                return true;  // nothing left to draw
            default:
                return CloseAndFail();
        }
    }
}

}  // namespace Pavo::Animation
