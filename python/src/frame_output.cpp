#include "frame_output.h"

#include <cstring>
#include <new>
#include <vector>

#include "large_memory.h"

namespace pvpython {
namespace {

uint8_t *Allocated(void *memory) {
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<uint8_t *>(memory);
}

std::vector<py::ssize_t> ShapeOf(int32_t width, int32_t height, size_t pixelBytes) {
    if (pixelBytes == 1) return {height, width};
    return {height, width, static_cast<py::ssize_t>(pixelBytes)};
}

}  // namespace

FrameOutput::FrameOutput(const py::object &out, int32_t width, int32_t height, PixelMode mode)
    : width_(width),
      height_(height),
      mode_(mode),
      pixelBytes_(static_cast<size_t>(BytesPerPixel(mode))),
      out_(out),
      pixels_(nullptr) {
    if (out.is_none()) return;
    const std::vector<py::ssize_t> shape = ShapeOf(width, height, pixelBytes_);
    auto array = py::reinterpret_borrow<py::array>(out);
    bool fits = py::isinstance<py::array_t<uint8_t>>(out) && array.ndim() == static_cast<py::ssize_t>(shape.size()) &&
                (array.flags() & py::array::c_style) != 0 && array.writeable();
    for (size_t i = 0; fits && i < shape.size(); ++i) fits = array.shape(static_cast<py::ssize_t>(i)) == shape[i];
    if (!fits) throw py::value_error("out= is not a writable C-contiguous uint8 array of the frame's shape");
    pixels_ = static_cast<uint8_t *>(array.mutable_data());
}

uint8_t *FrameOutput::rowOf(int32_t y) const {
    return pixels_ + static_cast<size_t>(y) * static_cast<size_t>(width_) * pixelBytes_;
}

uint8_t *FrameOutput::canvas() {
    const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    if (pixels_ == nullptr) {
        // calloc: memory fresh from the system is zero already and is not cleared again.
        owned_.reset(Allocated(AllocatePicture(bytes, true)));
        pixels_ = owned_.get();
        shrink_ = pixelBytes_ < 4;
        return pixels_;
    }
    if (pixelBytes_ == 4) {
        std::memset(pixels_, 0, bytes);
        return pixels_;
    }
    bgra_.reset(Allocated(AllocatePicture(bytes, true)));
    return bgra_.get();
}

void FrameOutput::finishCanvas() {
    uint8_t *from = bgra_ ? bgra_.get() : pixels_;
    const size_t row = 4 * static_cast<size_t>(width_);
    if (colour_ != nullptr) {
        // Row by row, while each is in the cache; a row's mode never reaches the next row's BGRA.
        for (int32_t y = 0; y < height_; ++y) finishRow(from + static_cast<size_t>(y) * row, rowOf(y));
    } else {
        ConvertPixels(from, pixels_, static_cast<size_t>(width_) * static_cast<size_t>(height_), mode_);
    }
    bgra_.reset();
    if (shrink_) {
        // Shrinking keeps the memory where it is (glibc cuts the block, or remaps it); if the system
        // refuses, the larger block stays, as good.
        void *smaller =
            std::realloc(owned_.get(), static_cast<size_t>(width_) * static_cast<size_t>(height_) * pixelBytes_);
        if (smaller != nullptr) {
            (void)owned_.release();
            owned_.reset(static_cast<uint8_t *>(smaller));
            pixels_ = owned_.get();
        }
        shrink_ = false;
    }
}

void FrameOutput::finishRow(uint8_t *bgra, uint8_t *to) const {
    if (colour_ != nullptr) colour_->convert(bgra, static_cast<size_t>(width_));
    ConvertPixels(bgra, to, static_cast<size_t>(width_), mode_);
}

void FrameOutput::makeArray() {
    if (pixels_ != nullptr) return;
    // Every row is written: nothing to clear.
    owned_.reset(
        Allocated(AllocatePicture(static_cast<size_t>(width_) * static_cast<size_t>(height_) * pixelBytes_, false)));
    pixels_ = owned_.get();
}

uint8_t *FrameOutput::rowFor(int32_t y) {
    makeArray();
    if (pixelBytes_ == 4) return rowOf(y);
    if (!bgra_) bgra_.reset(Allocated(std::malloc(4 * static_cast<size_t>(width_))));
    return bgra_.get();
}

void FrameOutput::rowDone(int32_t y) { finishRow(pixelBytes_ == 4 ? rowOf(y) : bgra_.get(), rowOf(y)); }

void FrameOutput::copy(const pvhost::PictureView &view) {
    const size_t row = 4 * static_cast<size_t>(width_);
    makeArray();
    for (int32_t y = 0; y < height_; ++y) {
        if (colour_ == nullptr) {
            ConvertPixels(view.row(y), rowOf(y), static_cast<size_t>(width_), mode_);
            continue;
        }
        // The view is another's (a canvas kept for the next frame): converted in a row of its own.
        std::memcpy(rowFor(y), view.row(y), row);
        rowDone(y);
    }
}

py::array_t<uint8_t> FrameOutput::array() {
    if (!out_.is_none()) return py::reinterpret_borrow<py::array_t<uint8_t>>(out_);
    if (!owned_) throw std::logic_error("no frame was written");
    // numpy frees the memory through its base object when the array goes.
    const py::capsule owner(owned_.get(), [](void *memory) { std::free(memory); });
    uint8_t *memory = owned_.release();
    return py::array_t<uint8_t>(ShapeOf(width_, height_, pixelBytes_), memory, owner);
}

}  // namespace pvpython
