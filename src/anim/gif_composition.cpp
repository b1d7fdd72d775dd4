// GifAnimation: drawing one image over the canvas, and the canvas kept
// between frames with the disposal methods.
#include <algorithm>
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

// Whether the rectangle lies on a logical screen whose sides are within the
// drawing limit. Images are not clipped: one that reaches outside is refused.
bool FitsScreen(const GifImageDesc &image, int32_t width, int32_t height) {
    if (width > kMaxScreenDimension || height > kMaxScreenDimension) return false;
    if (image.Left < 0 || image.Top < 0 || image.Width < 0 || image.Height < 0) return false;
    return static_cast<int64_t>(image.Left) + image.Width <= width &&
           static_cast<int64_t>(image.Top) + image.Height <= height;
}

}  // namespace

bool GifAnimation::BufferFits(const uint8_t *buffer, int32_t pitch) const {
    if (buffer == nullptr || pitch <= 0) return true;
    return static_cast<int64_t>(pitch) == 4 * static_cast<int64_t>(screenWidth_);
}

bool GifAnimation::ReadImage(uint8_t *buffer, int32_t pitch) {
    pitch_ = pitch;
    if (reader_ == nullptr || DGifGetImageDesc(reader_) == GIF_ERROR) {
        Close();
        return false;
    }
    const bool draw = buffer != nullptr && pitch > 0;
    const GifImageDesc &image = reader_->Image;
    // The canvas and every caller buffer are sized from the screen that Load
    // read; a stream whose header changed since is refused.
    if ((draw && !BufferFits(buffer, pitch)) || reader_->SWidth != screenWidth_ || reader_->SHeight != screenHeight_ ||
        !FitsScreen(image, screenWidth_, screenHeight_)) {
        Close();
        return false;
    }

    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[std::max(screenWidth_, 1)]);
    if (row == nullptr) {
        Close();
        return false;
    }
    // The composition starts from the previous frame after its disposal.
    if (canvas_ != nullptr && draw) std::memcpy(buffer, canvas_.get(), static_cast<size_t>(canvasSize_));

    // One row of W indices lands in columns L to L + W - 1 of `row`.
    auto readRow = [&](int32_t y) {
        if (DGifGetLine(reader_, row.get() + image.Left, image.Width) == GIF_ERROR) return false;
        return !draw || DrawRow(row.get(), y, buffer, pitch);
    };
    bool complete = true;
    if (image.Interlace) {
        for (const InterlacePass &pass : kInterlacePasses) {
            for (int32_t r = pass.start; complete && r < image.Height; r += pass.step) {
                complete = readRow(image.Top + r);
            }
        }
    } else {
        for (int32_t r = 0; complete && r < image.Height; ++r) complete = readRow(image.Top + r);
    }

    if (!complete) {
        // Damaged pixel data or an index outside the colour table: the rows
        // drawn so far stay, the canvas keeps its previous content.
        if (!keyFrameTimes_.empty()) return true;
        Close();
        return false;
    }
    lastOutput_ = buffer;
    UpdateCanvas();
    lastOutput_ = nullptr;
    return true;
}

bool GifAnimation::DrawRow(const uint8_t *row, int32_t y, uint8_t *buffer, int32_t pitch) const {
    const GifImageDesc &image = reader_->Image;
    const ColorMapObject *colours = image.ColorMap != nullptr ? image.ColorMap : reader_->SColorMap;
    for (int32_t x = image.Left; x < image.Left + image.Width; ++x) {
        const int index = row[x];
        if (transparentEnabled_ && index == transparentIndex_) continue;
        if (colours == nullptr || index >= colours->ColorCount) return false;
        const GifColorType &colour = colours->Colors[index];
        uint8_t *pixel = buffer + Offset(x, y, pitch);
        pixel[0] = colour.Blue;
        pixel[1] = colour.Green;
        pixel[2] = colour.Red;
        pixel[3] = 255;  // drawn pixels are always opaque
    }
    return true;
}

bool GifAnimation::UpdateCanvas() {
    if (canvas_ == nullptr) {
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

    std::memcpy(canvas_.get(), lastOutput_, static_cast<size_t>(canvasSize_));
    const GifImageDesc &image = reader_->Image;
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
