/*
 * Picks a reduced decode scale, asks the source for it, then shapes each frame to its final size.
 * PrepareDecode belongs before the first frame is fetched.
 */
#include "shaped_decode.h"

#include <utility>

#include "picture_transform.h"

namespace pvhost {

int32_t ChooseDecodeScale(int32_t width, int32_t height, int orientation, const OutputSettings &settings) {
    if (width <= 0 || height <= 0) return 1;
    int32_t outWidth, outHeight;
    ShapedSize(width, height, orientation, settings, outWidth, outHeight);
    // The target's sides as the stored picture has them.
    if (SwapsSides(orientation, settings)) std::swap(outWidth, outHeight);
    int32_t scale = 1;
    // The largest that passes wins: 4000 x 3000 to 500 x 375 passes 4 (4000 and 3000 needed) but
    // not 8, so 4.
    for (const int64_t denominator : {2, 4, 8}) {
        // A scaled side rounds up, so width >= 2 d out gives ceil(width / d) >= 2 out.
        if (width >= 2 * denominator * outWidth && height >= 2 * denominator * outHeight) {
            scale = static_cast<int32_t>(denominator);
        }
    }
    return scale;
}

void PrepareDecode(ImageSource &source, int orientation, const OutputSettings &settings) {
    const int32_t scale = ChooseDecodeScale(source.reportedWidth(), source.reportedHeight(), orientation, settings);
    const bool accurate = settings.dct == Dct::Accurate;
    if (scale == 1 && !accurate) return;
    // A refused scale must not cost the DCT choice, so that is asked for again at full size.
    if (!source.setDecodeOptions(scale, accurate) && scale != 1) source.setDecodeOptions(1, accurate);
}

PictureView ShapedFrame(ImageSource &source, int32_t index, int orientation, const OutputSettings &settings,
                        Picture &storage) {
    int32_t width, height;
    source.fullFrameSize(index, width, height);
    // Starts from the full frame's size, so the rounding of a scaled decode cannot alter the
    // output size.
    ShapedSize(width, height, orientation, settings, width, height);
    return ShapeTo(source.frame(index), orientation, settings, width, height, storage);
}

}  // namespace pvhost
