// Decode options: the checked form of a host's DecodeOptions record, and the
// interface through which a format takes them. It sits beside BaseDecoder,
// whose virtual functions are fixed: the format table hands the decoder front
// end this view of a decoder when its format has options.
#pragma once

#include <cstdint>

#include "pvimage.h"

namespace Pavo::Image {

// Largest structSize a record may carry: a newer host's record, whose fields
// past the ones known here must all be 0.
constexpr uint32_t kMaxOptionsRecordSize = 256;

struct FrameOptions {
    int32_t scaleDenominator = 1;  // 1, 2, 4 or 8
    bool accurateDct = false;

    bool IsDefault() const { return scaleDenominator == 1 && !accurateDct; }
};

struct FrameSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The options a record asks for; false when its size or a value is refused.
// Reads structSize bytes from `record`, as the host says it has.
bool ReadFrameOptions(const DecodeOptions &record, FrameOptions &options);

// A record of this library's size asking for `options`, for a decoder that
// passes them on to an inner context.
DecodeOptions OptionsRecord(const FrameOptions &options);

class DecodeOptionsTarget {
public:
    // Checks `options` against the image whose header was read. When the
    // decoder can deliver frames with them, keeps them for its later frame
    // requests, puts the size of those frames in `size` and returns true;
    // otherwise returns false and keeps what it had.
    virtual bool SetOptions(const FrameOptions &options, FrameSize &size) = 0;

protected:
    DecodeOptionsTarget() = default;
    ~DecodeOptionsTarget() = default;
    DecodeOptionsTarget(const DecodeOptionsTarget &) = delete;
    DecodeOptionsTarget &operator=(const DecodeOptionsTarget &) = delete;
};

}  // namespace Pavo::Image
