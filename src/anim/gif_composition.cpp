// GifAnimation: drawing one image over the canvas, and the canvas kept
// between frames with the disposal methods.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "anim/gif_animation.h"
#include "anim/gif_input.h"

namespace Pavo::Animation {
namespace {

constexpr uint8_t kDisposeToBackground = 2;
constexpr uint8_t kDisposeToPrevious = 3;
constexpr uint64_t kMaxCanvasBytes =
    static_cast<uint64_t>(kMaxScreenDimension) * static_cast<uint64_t>(kMaxScreenDimension) * 4u;

// Interlaced images store their rows in four passes: every 8th row from 0,
// every 8th from 4, every 4th from 2, every 2nd from 1.
struct InterlacePass {
    int32_t start;
    int32_t step;
};
constexpr InterlacePass kInterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

size_t Offset(int32_t x, int32_t y, int32_t pitch) {
    return static_cast<size_t>(y) * static_cast<size_t>(pitch) + 4u * static_cast<size_t>(x);
}

// The row, counted from the image's top, that the `read`-th row of its data
// fills: rows in order, or the four passes of an interlaced image.
int32_t StoredRow(int32_t read, int32_t height, bool interlaced) {
    if (!interlaced) return read;
    for (const InterlacePass &pass : kInterlacePasses) {
        const int32_t rows = height > pass.start ? (height - pass.start + pass.step - 1) / pass.step : 0;
        if (read < rows) return pass.start + read * pass.step;
        read -= rows;
    }
    return height;  // past the last row; never asked for
}

// Copies the image's columns of screen row `y` from `from` to `to`, both laid
// out with `pitch`.
void CopyRow(uint8_t *to, const uint8_t *from, const GifImageDesc &image, int32_t y, int32_t pitch) {
    const size_t at = Offset(image.Left, y, pitch);
    std::memcpy(to + at, from + at, 4u * static_cast<size_t>(image.Width));
}

// Copies the image's rectangle from `from` to `to`, both laid out with `pitch`.
void CopyRect(uint8_t *to, const uint8_t *from, const GifImageDesc &image, int32_t pitch) {
    const size_t rowBytes = 4u * static_cast<size_t>(image.Width);
    if (rowBytes == static_cast<size_t>(pitch)) {  // whole rows: one block
        const size_t at = Offset(0, image.Top, pitch);
        std::memcpy(to + at, from + at, rowBytes * static_cast<size_t>(image.Height));
        return;
    }
    for (int32_t r = 0; r < image.Height; ++r) {
        const size_t at = Offset(image.Left, image.Top + r, pitch);
        std::memcpy(to + at, from + at, rowBytes);
    }
}

// Whether the rectangle lies on a logical screen whose sides are within the
// drawing limit. Images are not clipped: one that reaches outside is refused.
bool FitsScreen(const GifImageDesc &image, int32_t width, int32_t height) {
    if (width > kMaxScreenDimension || height > kMaxScreenDimension) return false;
    if (image.Left < 0 || image.Top < 0 || image.Width < 0 || image.Height < 0) return false;
    return static_cast<int64_t>(image.Left) + image.Width <= width &&
           static_cast<int64_t>(image.Top) + image.Height <= height;
}

}  // namespace

// Per index: the finished pixel (blue, green, red, alpha 255) and whether the
// index draws it, is skipped (the transparent index, tested first) or stops
// the row (no colour table, or an index beyond it).
struct GifAnimation::IndexTable {
    enum Action : uint8_t { kDraw, kSkip, kStop };
    uint8_t action[256];
    uint8_t bgra[256 * 4];
};

void GifAnimation::FillIndexTable(IndexTable &table) const {
    const GifImageDesc &image = reader_->Image;
    const ColorMapObject *colours = image.ColorMap != nullptr ? image.ColorMap : reader_->SColorMap;
    for (int index = 0; index < 256; ++index) {
        uint8_t *pixel = table.bgra + size_t{4} * index;
        if (transparentEnabled_ && index == transparentIndex_) {
            table.action[index] = IndexTable::kSkip;
        } else if (colours == nullptr || index >= colours->ColorCount) {
            table.action[index] = IndexTable::kStop;
        } else {
            table.action[index] = IndexTable::kDraw;
            const GifColorType &colour = colours->Colors[index];
            pixel[0] = colour.Blue;
            pixel[1] = colour.Green;
            pixel[2] = colour.Red;
            pixel[3] = 255;  // drawn pixels are always opaque
            continue;
        }
        std::memset(pixel, 0, 4);
    }
}

bool GifAnimation::BufferFits(const uint8_t *buffer, int32_t pitch) const {
    if (buffer == nullptr || pitch <= 0) return true;
    return static_cast<int64_t>(pitch) == 4 * static_cast<int64_t>(screenWidth_);
}

bool GifAnimation::ReadImage(uint8_t *buffer, int32_t pitch) {
    pitch_ = pitch;
    if (reader_ == nullptr || DGifGetImageDesc(reader_) == GIF_ERROR) return CloseAndFail();
    const bool draw = buffer != nullptr && pitch > 0;
    const GifImageDesc &image = reader_->Image;
    // The canvas and every caller buffer are sized from the screen that Load
    // read; a stream whose header changed since is refused.
    if ((draw && !BufferFits(buffer, pitch)) || reader_->SWidth != screenWidth_ || reader_->SHeight != screenHeight_ ||
        !FitsScreen(image, screenWidth_, screenHeight_)) {
        return CloseAndFail();
    }

    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[std::max(screenWidth_, 1)]);
    if (row == nullptr) return CloseAndFail();

    // Where the pixels go. The requested frame is drawn over the buffer,
    // which the request has filled from the canvas. A frame passed over is
    // drawn straight into the canvas, each canvas row kept in the same row of
    // the buffer just before it is drawn, so that a damaged image can be
    // taken back out at the cost of the rows it decoded; one whose disposal
    // restores the background or the previous picture leaves the canvas as
    // the disposal says whatever it shows, so its rows are only checked.
    const bool inCanvas = draw && passingOver_ && canvas_ != nullptr;
    uint8_t *target = draw ? buffer : nullptr;
    uint8_t *undo = nullptr;
    if (inCanvas) {
        if (clearPending_) std::memset(canvas_.get(), 0, static_cast<size_t>(canvasSize_));
        clearPending_ = false;
        target = nullptr;
        if (disposal_ != kDisposeToBackground && disposal_ != kDisposeToPrevious) {
            target = canvas_.get();
            undo = buffer;
        }
    }

    IndexTable table;
    if (draw) FillIndexTable(table);
    int32_t kept = 0;  // rows of the canvas kept in `undo`, in reading order
    // One row of W indices lands in columns L to L + W - 1 of `row`.
    auto readRow = [&](int32_t y) {
        if (DGifGetLine(reader_, row.get() + image.Left, image.Width) == GIF_ERROR) return false;
        if (!draw) return true;
        if (target == nullptr) return RowDraws(row.get(), table);
        if (undo != nullptr) {
            CopyRow(undo, target, image, y, pitch);
            ++kept;
        }
        return DrawRow(row.get(), table, y, target, pitch);
    };
    const bool interlaced = image.Interlace;
    bool complete = true;
    for (int32_t read = 0; complete && read < image.Height; ++read) {
        complete = readRow(image.Top + StoredRow(read, image.Height, interlaced));
    }

    if (!complete) {
        // Damaged pixel data or an index outside the colour table: the rows
        // drawn so far stay in the buffer, the canvas keeps its previous
        // content.
        for (int32_t read = 0; read < kept; ++read) {
            CopyRow(canvas_.get(), undo, image, image.Top + StoredRow(read, image.Height, interlaced), pitch);
        }
        if (!keyFrameTimes_.empty()) return true;
        return CloseAndFail();
    }
    lastOutput_ = buffer;
    UpdateCanvas();
    lastOutput_ = nullptr;
    return true;
}

bool GifAnimation::DrawRow(const uint8_t *row, const IndexTable &table, int32_t y, uint8_t *buffer,
                           int32_t pitch) const {
    const GifImageDesc &image = reader_->Image;
    // Locals, so that the byte stores below cannot make the compiler read the
    // image's bounds again for every pixel.
    const uint8_t *index = row + image.Left;
    const uint8_t *const end = index + image.Width;
    uint8_t *out = buffer + Offset(image.Left, y, pitch);
    for (; index != end; ++index, out += 4) {
        const uint8_t action = table.action[*index];
        if (action == IndexTable::kDraw) {
            std::memcpy(out, table.bgra + size_t{4} * *index, 4);
        } else if (action == IndexTable::kStop) {
            return false;
        }
    }
    return true;
}

bool GifAnimation::RowDraws(const uint8_t *row, const IndexTable &table) const {
    const GifImageDesc &image = reader_->Image;
    const uint8_t *const begin = row + image.Left;
    return std::none_of(begin, begin + image.Width,
                        [&table](uint8_t index) { return table.action[index] == IndexTable::kStop; });
}

bool GifAnimation::UpdateCanvas() {
    const bool created = canvas_ == nullptr;
    if (created) {
        if (canvasSize_ > kMaxCanvasBytes) return false;
        canvas_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(canvasSize_)]());  // transparent black
        if (canvas_ == nullptr) return false;
    }
    // During the load scan nothing is drawn, so the canvas is only created.
    if (reader_ == nullptr || lastOutput_ == nullptr || pitch_ <= 0 || !BufferFits(lastOutput_, pitch_)) {
        return true;
    }
    // Restore to previous: the canvas still holds the picture that this frame
    // was drawn over, which is what the next frame must be drawn on.
    if (disposal_ == kDisposeToPrevious) return true;

    const GifImageDesc &image = reader_->Image;
    if (created || clearPending_) {
        // The frame was drawn over the host's pixels (there was no canvas) or
        // over a cleared buffer (the canvas is still to be cleared): the
        // whole buffer is the new canvas.
        std::memcpy(canvas_.get(), lastOutput_, static_cast<size_t>(canvasSize_));
        clearPending_ = false;
    } else if (!passingOver_) {
        // The buffer holds the canvas with this image drawn over it, so only
        // the rectangle differs. A frame passed over is in the canvas already.
        CopyRect(canvas_.get(), lastOutput_, image, pitch_);
    }
    if (disposal_ == kDisposeToBackground && FitsScreen(image, screenWidth_, screenHeight_)) {
        // The screen's background colour index is not used: the area becomes
        // transparent black.
        for (int32_t r = 0; r < image.Height; ++r) {
            std::memset(canvas_.get() + Offset(image.Left, image.Top + r, pitch_), 0,
                        4u * static_cast<size_t>(image.Width));
        }
    }
    return true;
}

}  // namespace Pavo::Animation
