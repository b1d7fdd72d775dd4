/*
 * Turns and resizes decoded pictures on their way to an output. ShapedSize works out the final
 * size from the dimensions alone, and ShapeInto produces the rows by turning, resampling, both or
 * a plain copy. Shape and ShapeTo wrap that for callers who want a view, and skip the work when
 * nothing changes. Sizes passed between these functions are those of the upright picture, after
 * any swap of sides.
 */
#include "picture_transform.h"

#include <cstring>
#include <utility>

#include "resample.h"

namespace pvhost {

namespace {

bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace

Picture Orient(const PictureView &picture, int orientation) {
    const bool swapped = SwapsAxes(orientation);
    Picture out(swapped ? picture.height : picture.width, swapped ? picture.width : picture.height);
    PictureSink sink(out);
    Orient(picture, orientation, sink);
    return out;
}

// Walks the output in row order and fetches each pixel from its place in the source, because a
// sink takes its rows from the top down. The source is still read after earlier rows are written,
// so the sink's rows must not overlap it.
void Orient(const PictureView &picture, int orientation, RowSink &sink) {
    const int32_t w = picture.width, h = picture.height;
    const bool swapped = SwapsAxes(orientation);
    const int32_t outWidth = swapped ? h : w, outHeight = swapped ? w : h;
    for (int32_t y = 0; y < outHeight; ++y) {
        uint8_t *to = sink.rowFor(y);
        for (int32_t x = 0; x < outWidth; ++x, to += 4) {
            int32_t sx = x, sy = y;  // where the pixel comes from
            // Worked case: a 3 x 2 picture with orientation 6 comes out 2 x 3, and output pixel
            // (0, 0) is read from sx = 0, sy = 2 - 1 - 0 = 1, the bottom left corner, which a
            // clockwise turn brings to the top left.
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
        sink.rowDone(y);
    }
}

Picture Resize(const PictureView &picture, int32_t width, int32_t height) { return Resample(picture, width, height); }

namespace {

// Orientation 1 and values outside 1-8 need no turn, so they count the same as autoOrient being
// off.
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
    // The resize or fit applies to the picture as it will be seen: 4000 x 3000 with orientation 6
    // goes in as 3000 x 4000, so fitting it inside 800 x 800 gives 600 x 800.
    OutputSize(settings, swapped ? height : width, swapped ? width : height, outWidth, outHeight);
    // A turn counts even when the size stays the same: orientation 3 moves the pixels but keeps
    // both sides.
    return turns || outWidth != (swapped ? height : width) || outHeight != (swapped ? width : height);
}

PictureView Shape(const PictureView &picture, int orientation, const OutputSettings &settings, Picture &storage) {
    int32_t width, height;
    ShapedSize(picture.width, picture.height, orientation, settings, width, height);
    return ShapeTo(picture, orientation, settings, width, height, storage);
}

void ShapeInto(const PictureView &picture, int orientation, const OutputSettings &settings, int32_t width,
               int32_t height, RowSink &sink) {
    const bool turns = Turns(orientation, settings);
    const bool swaps = SwapsSides(orientation, settings);
    // Compared with the sides after the turn; otherwise a quarter turn alone would look like a
    // resize.
    const bool resizes =
        width != (swaps ? picture.height : picture.width) || height != (swaps ? picture.width : picture.height);
    if (turns && resizes) {
        // The turn comes first because `width` and `height` are upright sides, and the resampler
        // reads from a whole picture, hence the full copy.
        const Picture upright = Orient(picture, orientation);
        Resample(upright.view(), width, height, sink);
    } else if (turns) {
        Orient(picture, orientation, sink);
    } else if (resizes) {
        Resample(picture, width, height, sink);
    } else {
        // Only the pixels' bytes are copied, since the source's pitch may be wider than its row.
        const size_t row = 4 * static_cast<size_t>(picture.width);
        for (int32_t y = 0; y < picture.height; ++y) {
            std::memcpy(sink.rowFor(y), picture.row(y), row);
            sink.rowDone(y);
        }
    }
}

PictureView ShapeTo(const PictureView &picture, int orientation, const OutputSettings &settings, int32_t width,
                    int32_t height, Picture &storage) {
    // Here the caller gets its own pixels back and `storage` is left untouched. With no turn the
    // sides can be compared directly.
    if (!Turns(orientation, settings) && width == picture.width && height == picture.height) return picture;
    // Made apart first: `picture` may be a view of `storage`.
    Picture shaped(width, height);
    PictureSink sink(shaped);
    ShapeInto(picture, orientation, settings, width, height, sink);
    // This drops the rows `storage` held, so a `picture` that viewed them must not be read
    // afterwards. The returned view lasts only as long as the new rows in `storage`.
    storage = std::move(shaped);
    return storage.view();
}

}  // namespace pvhost
