#include "picture_transform.h"

#include <cstring>
#include <utility>

#include "resample.h"

namespace pvhost {

Picture Orient(const PictureView &picture, int orientation) {
    const int32_t w = picture.width, h = picture.height;
    const bool swapped = orientation >= 5 && orientation <= 8;
    Picture out(swapped ? h : w, swapped ? w : h);
    for (int32_t y = 0; y < out.height; ++y) {
        uint8_t *to = out.row(y);
        for (int32_t x = 0; x < out.width; ++x, to += 4) {
            int32_t sx = x, sy = y;  // where the pixel comes from
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                default:
                    break;
            }
            std::memcpy(to, picture.row(sy) + 4 * static_cast<size_t>(sx), 4);
        }
    }
    return out;
}

Picture Resize(const PictureView &picture, int32_t width, int32_t height) { return Resample(picture, width, height); }

namespace {

bool Turns(int orientation, const OutputSettings &settings) {
    return settings.autoOrient && orientation > 1 && orientation <= 8;
}

}  // namespace

bool SwapsSides(int orientation, const OutputSettings &settings) {
    return Turns(orientation, settings) && orientation >= 5;
}

bool ShapedSize(int32_t width, int32_t height, int orientation, const OutputSettings &settings, int32_t &outWidth,
                int32_t &outHeight) {
    const bool turns = Turns(orientation, settings);
    const bool swapped = SwapsSides(orientation, settings);
    OutputSize(settings, swapped ? height : width, swapped ? width : height, outWidth, outHeight);
    return turns || outWidth != (swapped ? height : width) || outHeight != (swapped ? width : height);
}

PictureView Shape(const PictureView &picture, int orientation, const OutputSettings &settings, Picture &storage) {
    int32_t width, height;
    ShapedSize(picture.width, picture.height, orientation, settings, width, height);
    return ShapeTo(picture, orientation, settings, width, height, storage);
}

PictureView ShapeTo(const PictureView &picture, int orientation, const OutputSettings &settings, int32_t width,
                    int32_t height, Picture &storage) {
    PictureView view = picture;
    if (Turns(orientation, settings)) {
        storage = Orient(view, orientation);
        view = storage.view();
    }
    if (width != view.width || height != view.height) {
        Picture resized = Resize(view, width, height);
        storage = std::move(resized);
        view = storage.view();
    }
    return view;
}

}  // namespace pvhost
