// One input opened for decoding: the header read, the facts known, frames
// decoded on request. Used by one call at a time (the package makes a new
// source for every read and info).
//
// A bare GIF opened for playing is read by the library once: its
// pvReadImageInfo would walk every frame, and so does the pvCreateAnim of
// the Animation that plays it, so the source leaves the GIF to its
// animation and only reads the header facts itself; the animation then
// hands back what it found (the size, the frames' starts, the length),
// which the source's facts give from then on, as a still image's come from
// pvReadImageInfo.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "binding.h"
#include "colour_transform.h"
#include "image_source.h"

namespace pvpython {

class Source {
public:
    // Reads the header with the GIL released; throws HostError.
    explicit Source(InputOrigin origin);
    // The same for playing: a bare GIF is left to the Animation made from it
    // (leftToAnimation()), only its header facts read here.
    static std::unique_ptr<Source> ForPlaying(InputOrigin origin);

    const InputOrigin &origin() const { return origin_; }
    std::string name() const { return image_ ? image_->name() : input_name_; }
    // The library's view of the image; for a GIF left to its animation that
    // has not played yet, read through the library now, with the GIL held.
    pvhost::ImageSource &image();
    const DecodeContext &context() { return image().context(); }
    const pvhost::HeaderFacts &facts();
    // A bare GIF, which plays; a container's GIF is decoded as a still image.
    bool isGif() { return facts().format == "GIF"; }

    // What pvReadImageInfo reports, or the GIF's animation found.
    int32_t width();
    int32_t height();
    bool hasAlpha();
    int32_t frameCount();
    pvhost::Timeline timeline();

    // A GIF that the library has not read: its animation does.
    bool leftToAnimation() const { return !image_; }
    // The bytes of a GIF left to its animation, for it to read; null after.
    std::unique_ptr<pvhost::InputBytes> takeInput() { return std::move(input_); }
    // What the animation of a GIF left to it found: the screen's size, each
    // frame's start and the length of one pass, in hundredths.
    void played(int32_t width, int32_t height, std::vector<uint32_t> starts, uint32_t length);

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
    struct Played {
        int32_t width, height;
        std::vector<uint32_t> starts;
        uint32_t length;
    };

    Source() = default;

    InputOrigin origin_;
    std::unique_ptr<pvhost::ImageSource> image_;
    // A GIF left to its animation: the bytes until it takes them, the facts,
    // and what it found.
    std::unique_ptr<pvhost::InputBytes> input_;
    std::string input_name_;
    std::unique_ptr<pvhost::HeaderFacts> facts_;
    std::optional<Played> played_;
};

// A container's metadata as plain values: (nine, key, rects, user1, user2,
// delay, chunks); None without one.
py::object ContainerValues(const QbxInfo *info);

}  // namespace pvpython
