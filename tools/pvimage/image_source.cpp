/*
 * Opens an image, finds the frame due at a given time and decodes frames into one canvas that is
 * kept between calls. The constructor reads the image information that the other methods depend
 * on. frame() checks the index, has decodeFrame() fill the canvas, and returns either the canvas
 * itself or a copy of one container rectangle.
 */
#include "image_source.h"

#include <cerrno>
#include <cstring>

#include "errors.h"

namespace pvtool {

ImageSource::ImageSource(const std::string &path) : path_(path), file_(path, "rb") {
    if (!file_.ok()) throw CannotRead(path, SystemError());
    context_.stream = file_.stream();
    if (pvReadImageInfo(&context_) != 1) throw CannotRead(path, "not an image this library recognises");
}

uint32_t ImageSource::startTime(int32_t index) const {
    if (context_.keyFrameTimes == nullptr || index < 0 || index >= context_.frameCount) return 0;
    return context_.keyFrameTimes[index];
}

int32_t ImageSource::frameAt(uint32_t time, bool loop) const {
    const int32_t count = frameCount();
    // Also protects the modulo below from a zero length. With starts 0, 10 and 25 and length 40,
    // time 67 wraps to 27 and gives frame 2.
    if (count <= 1 || length() == 0) return 0;
    if (loop) time %= length();
    // The last frame whose start time has come.
    int32_t due = 0;
    while (due + 1 < count && startTime(due + 1) <= time) ++due;
    return due;
}

bool ImageSource::isRectangleAnimation() const {
    const QbxInfo *info = context_.qbxInfo;
    return info != nullptr && context_.frameCount > 0 && info->uvRects != nullptr;
}

void ImageSource::decodeFrame(int32_t index) {
    // All rectangles of a container come from frame 0, so its image is decoded once. decoded_
    // changes only after a success, so a failed frame is tried again.
    if (decoded_ == index) return;
    if (context_.width <= 0 || context_.height <= 0) throw CannotRead(path_, "the image has no pixels");
    if (canvas_.pixels.empty()) canvas_ = Picture(context_.width, context_.height);
    context_.pixels = canvas_.pixels.data();
    // GIF frames need exactly 4 x width; every other format accepts it too.
    context_.pitch = canvas_.pitch();
    if (pvReadImageFrame(&context_, index) != 1) {
        throw CannotRead(path_, "frame " + std::to_string(index) + " cannot be decoded");
    }
    decoded_ = index;
}

const Picture &ImageSource::frame(int32_t index) {
    if (index < 0 || index >= frameCount()) {
        throw CannotRead(path_, "there is no frame " + std::to_string(index) + " (the image has " +
                                    std::to_string(frameCount()) + ")");
    }
    const bool rectangles = isRectangleAnimation();
    decodeFrame(rectangles ? 0 : index);

    if (!rectangles) return canvas_;

    // The library has clamped the rectangle to the image already.
    const QbxRect &rect = context_.qbxInfo->uvRects[index];
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        throw CannotRead(path_, "rectangle " + std::to_string(index) + " of the container is empty");
    }
    rectangle_ = Picture(rect.right - rect.left, rect.bottom - rect.top);
    for (int32_t y = 0; y < rectangle_.height; ++y) {
        // Copies row by row because a canvas row is as wide as the whole image, not the rectangle.
        std::memcpy(rectangle_.row(y), canvas_.at(rect.left, rect.top + y), static_cast<size_t>(rectangle_.pitch()));
    }
    return rectangle_;
}

}  // namespace pvtool
