// One input opened for decoding: the header read, the facts known, frames
// decoded on request. Used by one call at a time (the package makes a new
// source for every read and info).
#pragma once

#include <memory>

#include "binding.h"
#include "colour_transform.h"
#include "image_source.h"

namespace pvpython {

class Source {
public:
    // Reads the header with the GIL released; throws HostError.
    explicit Source(InputOrigin origin);

    const InputOrigin &origin() const { return origin_; }
    pvhost::ImageSource &image() { return *image_; }
    const DecodeContext &context() const { return image_->context(); }
    const pvhost::HeaderFacts &facts() { return image_->facts(); }
    // A bare GIF, which plays; a container's GIF is decoded as a still image.
    bool isGif() { return facts().format == "GIF"; }

    // Decodes frame `frame` into `out` (or a new array) in the pixel mode
    // named `mode` (pixel_modes.h), turned and resized as `settings` say
    // (the host's Shape) and converted to sRGB when they say so, all with
    // the GIL released. `out` has the result's shape.
    py::array_t<uint8_t> decode(int32_t frame, const std::string &mode, const py::object &out,
                                const pvhost::OutputSettings &settings);
    // The conversion of the pixels to sRGB that `settings` ask for: null for
    // none, for an image without a profile, and (with a UserWarning) for a
    // profile that cannot be converted from.
    std::unique_ptr<pvhost::SrgbConversion> colourConversion(const pvhost::OutputSettings &settings);

private:
    InputOrigin origin_;
    std::unique_ptr<pvhost::ImageSource> image_;
};

// A container's metadata as plain values: (nine, key, rects, user1, user2,
// delay, chunks); None without one.
py::object ContainerValues(const QbxInfo *info);

}  // namespace pvpython
