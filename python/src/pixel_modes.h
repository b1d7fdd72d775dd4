// The pixel layouts the module returns, made from the library's BGRA in one
// pass over the rows, with the GIL released: RGBA (numpy's usual order),
// BGRA (the library's own), RGB, BGR (OpenCV's order) and L, grey by the
// ITU-R 601-2 luma weights with Pillow's rounding, so that mode="L" is
// Pillow's convert("L") of the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pvpython {

enum class PixelMode { Rgba, Bgra, Rgb, Bgr, Grey };

// The mode of that name: "RGBA", "BGRA", "RGB", "BGR" or "L"; ValueError
// naming them otherwise.
PixelMode PixelModeNamed(const std::string &name);

// Bytes a pixel takes in `mode`: 4, 3 or 1.
int BytesPerPixel(PixelMode mode);

// Writes `count` BGRA pixels from `from` into `to` in `mode`. The two may
// overlap when `to` starts at or before `from` (a picture converted where it
// lies, into fewer bytes a pixel): each pixel is read before anything after
// it is written.
void ConvertPixels(const uint8_t *from, uint8_t *to, size_t count, PixelMode mode);

}  // namespace pvpython
