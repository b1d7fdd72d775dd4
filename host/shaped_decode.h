// Frames decoded for the size they are written at. A JPEG, bare or in a
// container, headed for a resize or a fit is decoded at a reduced scale
// (libjpeg's DCT scaling: 1/2, 1/4 or 1/8 of each side), so that the inverse
// DCT, the upsampling, the colour conversion and the resampler work on a
// fraction of the pixels; the resampler then makes the size the full-size
// decode would have given. Every host decodes for a resize through here.
#pragma once

#include <cstdint>

#include "image_source.h"
#include "output_settings.h"
#include "picture.h"

namespace pvhost {

// The scale denominator (1, 2, 4 or 8) at which a JPEG of `width` x `height`
// (as stored, before `orientation` turns it) is decoded for `settings`: the
// largest whose decode is still at least twice the size the resize or fit
// ends at on both sides. The side that shrinks least decides; the resize
// that follows is always a reduction, and one by 2 or more, so that the
// resampler still filters (as thumbnailers do). 1 without a resize or fit,
// and for a resize that enlarges or reduces by less than 4.
int32_t ChooseDecodeScale(int32_t width, int32_t height, int orientation, const OutputSettings &settings);

// Asks `source`, before its first frame, for the scale ChooseDecodeScale
// gives its reported size and for the DCT `settings` name. The library
// refuses what an image does not take (every option on a format other than
// JPEG, a scale on a container whose rectangles are its frames): such frames
// come at full size, with the accurate DCT where that alone is taken.
void PrepareDecode(ImageSource &source, int orientation, const OutputSettings &settings);

// Frame `index` of `source` turned and resized as `settings` say, at the
// size the full-size frame gives (ShapedSize); a view of `storage` or of the
// source's own frame.
PictureView ShapedFrame(ImageSource &source, int32_t index, int orientation, const OutputSettings &settings,
                        Picture &storage);

}  // namespace pvhost
