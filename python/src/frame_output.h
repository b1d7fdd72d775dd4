// Where a decoded frame goes: the caller's out= array or a new one, in the
// pixel mode asked for. The library and the host's turn and resampler make
// BGRA; each row becomes the mode (after an sRGB conversion, when one is
// asked for) in the same pass that writes it into the array, with the GIL
// released, and a new array is never copied once it is made:
// - a decode draws into the array's own memory, zeroed first, so that what
//   the file leaves undrawn is transparent black as in the tool's buffer; a
//   mode of fewer bytes a pixel is then made where the pixels lie and the
//   memory handed to numpy shrunk to it;
// - a turned or resampled picture, and a frame copied from a canvas, are
//   written row by row into the array in its mode.
#pragma once

#include <cstdlib>
#include <memory>

#include "binding.h"
#include "colour_transform.h"
#include "picture.h"
#include "pixel_modes.h"

namespace pvpython {

class FrameOutput final : public pvhost::RowSink {
public:
    // Checks `out` (None, or a writable C-contiguous uint8 array of the
    // mode's shape: (H, W, 4), (H, W, 3), or (H, W) for L; ValueError
    // otherwise). With the GIL held.
    FrameOutput(const py::object &out, int32_t width, int32_t height, PixelMode mode);
    FrameOutput(const FrameOutput &) = delete;
    FrameOutput &operator=(const FrameOutput &) = delete;

    // Converts each row to sRGB on its way through; null: none. It must
    // outlive the writing.
    void setColour(const pvhost::SrgbConversion *colour) { colour_ = colour; }

    // The rest without the GIL, unless said.
    // Zeroed room for the frame as BGRA rows, 4 x width bytes each, for the
    // library to draw into; then finishCanvas() makes the mode of it.
    uint8_t *canvas();
    void finishCanvas();
    // The rows of `view` (of the frame's size) written in the mode.
    void copy(const pvhost::PictureView &view);
    // RowSink: rows made one by one (ShapeInto), written in the mode.
    uint8_t *rowFor(int32_t y) override;
    void rowDone(int32_t y) override;

    // The array holding the frame, with the GIL held.
    py::array_t<uint8_t> array();

private:
    struct Free {
        void operator()(uint8_t *p) const { std::free(p); }
    };
    using Memory = std::unique_ptr<uint8_t, Free>;

    // A new array's memory, unless there is one.
    void makeArray();
    uint8_t *rowOf(int32_t y) const;
    // A BGRA row in place: to sRGB, then into `to` in the mode.
    void finishRow(uint8_t *bgra, uint8_t *to) const;

    int32_t width_, height_;
    PixelMode mode_;
    size_t pixelBytes_;
    const pvhost::SrgbConversion *colour_ = nullptr;
    py::object out_;       // the caller's array, or None
    uint8_t *pixels_;      // the array's memory: out's, or owned_ (null until made)
    Memory owned_;         // a new array's memory, handed to numpy by array()
    Memory bgra_;          // a canvas or a row of BGRA where the array has fewer bytes a pixel
    bool shrink_ = false;  // owned_ holds a canvas of 4 bytes a pixel, to be cut to the mode's size
};

}  // namespace pvpython
