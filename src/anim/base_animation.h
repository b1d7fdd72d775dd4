// The interface behind the animation handle of the exported animation
// functions. It carries no data; GifAnimation is its implementation. The
// exports forward to these operations one to one.
#pragma once

#include <cstdint>

#include "pvimage.h"

class BaseAnimation {
public:
    virtual ~BaseAnimation() {}

    // Reads the animation's timeline from `stream`, which must stay readable
    // and seekable for the life of the object.
    virtual bool Load(ImageStream *stream, bool loop) = 0;
    virtual bool Close() = 0;

    // Logical screen size; either pointer may be null.
    virtual bool GetAnimSize(int32_t *width, int32_t *height) = 0;
    virtual int32_t GetAnimFrameCount() = 0;
    // Length of one pass in hundredths of a second.
    virtual uint32_t GetAnimLength() = 0;
    // Copies the start times of frames first .. first + count - 1 that exist.
    virtual bool GetAnimKeyFrameTime(uint32_t *times, int32_t first, int32_t count) = 0;
    // Composes the frame due at `time` into `buffer`.
    virtual bool UpdateAnim(uint32_t time, uint8_t *buffer, int32_t pitch) = 0;
    virtual void SetAnimLoop(bool loop) = 0;
    virtual int32_t GetAnimCurrFrame() = 0;
    // Composes frame `frame` (taken modulo the frame count) into `buffer`.
    virtual bool SetAnimCurrFrame(int32_t frame, uint8_t *buffer, int32_t pitch) = 0;

protected:
    BaseAnimation() = default;
    BaseAnimation(const BaseAnimation &) = delete;
    BaseAnimation &operator=(const BaseAnimation &) = delete;
};
