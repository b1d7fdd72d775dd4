// GifAnimation: the timeline (which frame is due when) and frame requests,
// which step forward through the stream or rewind it to the start.
#include <algorithm>
#include <cstring>

#include "anim/gif_animation.h"
#include "anim/gif_input.h"

namespace Pavo::Animation {

bool GifAnimation::GetAnimSize(int32_t *width, int32_t *height) {
    if (!loaded_) return false;
    // The screen that Load read: the canvas and every buffer are sized from
    // it, whatever a later reopen of a changed stream reads, and it stays
    // known while a failed request has left no reader open.
    if (width != nullptr) *width = screenWidth_;
    if (height != nullptr) *height = screenHeight_;
    return true;
}

int32_t GifAnimation::GetAnimFrameCount() { return static_cast<int32_t>(keyFrameTimes_.size()); }

uint32_t GifAnimation::GetAnimLength() { return totalLength_; }

bool GifAnimation::GetAnimKeyFrameTime(uint32_t *times, int32_t first, int32_t count) {
    if (times == nullptr || first < 0) return false;
    // 64-bit: first + count may pass INT32_MAX.
    const int64_t end = std::min(static_cast<int64_t>(first) + count, static_cast<int64_t>(keyFrameTimes_.size()));
    for (int64_t i = first; i < end; ++i) times[i - first] = keyFrameTimes_[static_cast<size_t>(i)];
    return true;
}

bool GifAnimation::UpdateAnim(uint32_t time, uint8_t *buffer, int32_t pitch) {
    return SetAnimCurrFrame(FrameAtTime(time), buffer, pitch);
}

void GifAnimation::SetAnimLoop(bool loop) { loop_ = loop; }

int32_t GifAnimation::GetAnimCurrFrame() { return currentFrame_; }

bool GifAnimation::SetAnimCurrFrame(int32_t frame, uint8_t *buffer, int32_t pitch) {
    // Refused before anything is read, so a misfit buffer is never touched.
    if (!BufferFits(buffer, pitch)) return false;
    const uint64_t count = keyFrameTimes_.size();
    const auto target = static_cast<int32_t>(count == 0 ? 0 : static_cast<uint32_t>(frame) % count);
    if (target == currentFrame_) return true;

    int32_t next = currentFrame_ + 1;  // the frame the reader stands before
    if (currentFrame_ < 0 || currentFrame_ > target) {
        // Back (or first request, or the one after a failure): reread from
        // the start, composing on a clean canvas with the disposal the first
        // pass started with, so that a frame looks the same however it was
        // reached. A reopen that fails ends like a record that fails: the
        // next request starts from frame 0 again.
        if (!Reopen()) return CloseAndFail();
        clearPending_ = canvas_ != nullptr;
        disposal_ = firstPassDisposal_;
        next = 0;
    }
    // The frames before the requested one only build the canvas; the canvas
    // goes into the buffer once, and the requested frame is drawn over it.
    if (!PassOver(target - next, buffer, pitch)) return CloseAndFail();
    if (buffer != nullptr && pitch > 0 && canvas_ != nullptr) {
        if (clearPending_) {
            std::memset(buffer, 0, static_cast<size_t>(canvasSize_));
        } else {
            std::memcpy(buffer, canvas_.get(), static_cast<size_t>(canvasSize_));
        }
    }
    if (!DecodeNextFrame(buffer, pitch)) return CloseAndFail();
    currentFrame_ = target;
    return true;
}

bool GifAnimation::PassOver(int32_t frames, uint8_t *buffer, int32_t pitch) {
    passingOver_ = true;
    bool read = true;
    for (int32_t i = 0; read && i < frames; ++i) read = DecodeNextFrame(buffer, pitch);
    passingOver_ = false;
    return read;
}

uint32_t GifAnimation::WrapTime(uint32_t time) {
    if (totalLength_ == 0) return 0;
    if (loop_ && time >= totalLength_) return time % totalLength_;
    return time;
}

int32_t GifAnimation::FrameAtTime(uint32_t time) {
    const size_t count = keyFrameTimes_.size();
    if (totalLength_ == 0 || count <= 1) return 0;
    const uint32_t t = WrapTime(time);
    if (t >= keyFrameTimes_.back()) return static_cast<int32_t>(count - 1);
    if (t <= keyFrameTimes_.front()) return 0;
    // Frame i is due from its key frame time up to, not including, the next.
    for (size_t i = 1; i < count; ++i) {
        if (keyFrameTimes_[i] > t) return static_cast<int32_t>(i - 1);
    }
    return static_cast<int32_t>(count - 1);
}

}  // namespace Pavo::Animation
