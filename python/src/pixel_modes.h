// The pixel layouts the module returns, made from the library's BGRA in one
// pass over the rows, with the GIL released: RGBA (numpy's usual order),
// BGRA (the library's own), RGB, BGR (OpenCV's order) and L, grey by the
// ITU-R 601-2 luma weights with Pillow's rounding, so that mode="L" is
// Pillow's convert("L") of the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// x86 builds convert 16 bytes at a time: SSE2 always (Debian's x86-64
// baseline), SSSE3's pshufb where the processor has it.
#if defined(__GNUC__) && defined(__SSE2__)
#define PVPYTHON_X86 1
#endif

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

#ifdef PVPYTHON_X86
// Whether this processor has SSSE3, asked at run time.
bool HasSsse3();
#endif

}  // namespace pvpython
