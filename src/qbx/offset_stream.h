// An ImageStream wrapper that shows a stream to a codec as if it began at
// `base`: the container decoder and the container writer interpose one so that
// the embedded image sees its own first byte as position 0.
#pragma once

#include <cstdint>

#include "pvimage.h"

namespace Pavo::Image {

class OffsetStream {
public:
    OffsetStream() = default;
    OffsetStream(ImageStream &underlying, uint32_t base) { Attach(underlying, base); }
    OffsetStream(const OffsetStream &) = delete;
    OffsetStream &operator=(const OffsetStream &) = delete;

    // Wraps `underlying`, presenting its position `base` as position 0.
    void Attach(ImageStream &underlying, uint32_t base) {
        underlying_ = &underlying;
        base_ = base;
    }

    // The stream to hand to a codec; its user value points at this object.
    ImageStream *stream() { return &stream_; }

    uint32_t base() const { return base_; }

    // How many OffsetStreams lie between `stream` and the stream they finally
    // wrap. The wrappers are recognised by their own callbacks, so the count
    // needs no state outside the streams themselves.
    static uint32_t Depth(const ImageStream &stream);

private:
    static int32_t Read(void *user, void *buffer, int32_t count);
    static int32_t Write(void *user, const void *buffer, int32_t count);
    static uint32_t Tell(void *user);
    static int32_t Seek(void *user, int32_t offset, int32_t origin);
    static int32_t Aux(void *user);

    // Moves the underlying stream up to `base` when it stands below it, so no
    // read or write ever reaches the bytes in front of the embedded image.
    void GuardBase();

    ImageStream *underlying_ = nullptr;
    uint32_t base_ = 0;
    ImageStream stream_{Read, Write, Tell, Seek, Aux, this};
};

}  // namespace Pavo::Image
