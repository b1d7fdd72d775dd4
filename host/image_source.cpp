/*
 * Opens an image through the library's decoder and hands out its frames as views of one canvas.
 * The constructor reads the image information, setDecodeOptions may then change the scale, and the
 * first decode request closes that choice. frame() goes through decodeFrame, which reuses the
 * canvas when it already holds the wanted frame, and otherwise through decodeInto, which also
 * serves callers with their own buffer. Header facts are read lazily, mostly to explain why the
 * library refused something.
 */
#include "image_source.h"

#include "diagnosis.h"
#include "errors.h"

namespace pvhost {

ImageSource::ImageSource(const std::string &path) : ImageSource(InputBytes(path)) {}

ImageSource::ImageSource(InputBytes input) : input_(std::move(input)) {
    context_.stream = input_.stream();
    // The decoder member is already constructed here, so a throw from this body still destroys the
    // context.
    if (pvReadImageInfo(&context_) != 1) {
        const bool unknown = facts().innermost().format == "unknown";
        throw CannotRead(name(), WhyHeaderRefused(facts()), unknown ? ErrorKind::UnknownFormat : ErrorKind::Decode);
    }
    reportedWidth_ = context_.width;
    reportedHeight_ = context_.height;
}

bool ImageSource::setDecodeOptions(int32_t scaleDenominator, bool accurateDct) {
    // Both refusals come before the library is asked, so they leave the context as it was.
    if (frameRequested_ || (scaleDenominator != 1 && isRectangleAnimation())) return false;
    DecodeOptions options{};
    options.structSize = sizeof options;
    options.scaleDenominator = scaleDenominator;
    options.dct = accurateDct ? PV_DCT_ACCURATE : PV_DCT_FAST;
    if (pvSetDecodeOptions(&context_, &options) != 1) return false;
    // The library checks the frame requests against the frame size.
    context_.width = options.frameWidth;
    context_.height = options.frameHeight;
    scaleDenominator_ = scaleDenominator;
    return true;
}

const HeaderFacts &ImageSource::facts() {
    // The facts are parsed once and kept, which is why they remain usable after closeInput() if
    // they were read before it.
    if (!facts_) {
        const ReadAt read = [this](uint64_t offset, uint8_t *into, size_t count) {
            return input_.readAt(offset, into, count);
        };
        facts_ = std::make_unique<HeaderFacts>(ReadHeaderFacts(read, input_.size()));
    }
    return *facts_;
}

bool ImageSource::isRectangleAnimation() const {
    const QbxInfo *info = context_.qbxInfo;
    return info != nullptr && context_.frameCount > 0 && info->uvRects != nullptr;
}

void ImageSource::frameSize(int32_t index, int32_t &width, int32_t &height) const {
    width = context_.width;
    height = context_.height;
    if (!isRectangleAnimation() || index < 0 || index >= context_.qbxInfo->uvCount) return;
    // The library has clamped the rectangle to the image already.
    const QbxRect &rect = context_.qbxInfo->uvRects[index];
    // An inverted rectangle gets size 0 rather than a negative one, and frame() turns that into an
    // error.
    width = rect.right > rect.left ? rect.right - rect.left : 0;
    height = rect.bottom > rect.top ? rect.bottom - rect.top : 0;
}

void ImageSource::fullFrameSize(int32_t index, int32_t &width, int32_t &height) const {
    // Rectangle frames are never scaled.
    if (scaleDenominator_ == 1) return frameSize(index, width, height);
    width = reportedWidth_;
    height = reportedHeight_;
}

void ImageSource::checkDecodable() { CheckDecodable(name(), facts(), context_.width, context_.height); }

void CheckDecodable(const std::string &name, const HeaderFacts &facts, int32_t width, int32_t height) {
    const std::string why = WhySizeNotDecoded(facts, width, height);
    // An empty size is reported as a decoding failure, an oversized one as a limit.
    const bool empty = width <= 0 || height <= 0;
    if (!why.empty()) throw CannotRead(name, why, empty ? ErrorKind::Decode : ErrorKind::Limit);
}

void ImageSource::checkIndex(int32_t index) const { CheckFrameIndex(name(), index, frameCount()); }

std::string WhyNoFrame(const std::string &index, int32_t count) {
    if (count == 1) return "there is only frame 0";
    return "there is no frame " + index + " (the image has " + std::to_string(count) + ")";
}

void CheckFrameIndex(const std::string &name, int64_t index, int32_t count) {
    if (index >= 0 && index < count) return;
    throw CannotRead(name, WhyNoFrame(std::to_string(index), count), ErrorKind::Index);
}

void ImageSource::decodeFrame(int32_t index) {
    // Asking again for the frame in the canvas costs nothing. A rectangle animation always asks
    // for 0, so its rectangles share one decode.
    if (decoded_ == index) return;
    checkDecodable();
    // Allocated once, after the size check. The size cannot change later, because decodeInto makes
    // setDecodeOptions refuse from then on.
    if (canvas_.pixels.empty()) canvas_ = Picture(context_.width, context_.height);
    // GIF frames need exactly 4 x width; every other format accepts it too.
    decodeInto(index, canvas_.pixels.data(), canvas_.pitch());
    // Reached only on success; after a failure decoded_ stays -1 and the next request decodes
    // again.
    decoded_ = index;
}

void ImageSource::decodeInto(int32_t index, uint8_t *pixels, int32_t pitch) {
    checkIndex(index);
    checkDecodable();
    decoded_ = -1;  // the source's own canvas no longer holds the frame the decoder drew last
    // Set before the library call, so even a failed decode rules out later options.
    frameRequested_ = true;
    context_.pixels = pixels;
    context_.pitch = pitch;
    if (pvReadImageFrame(&context_, index) != 1) {
        throw CannotRead(name(), WhyFrameFailed(facts(), index, context_.frameCount > 0 && !isRectangleAnimation()),
                         ErrorKind::Decode);
    }
}

// The decoder goes first because its context still refers to the input's stream. canvas_ is
// untouched, so the last view stays good.
void ImageSource::closeInput() {
    pvDestroyDecoder(&context_);
    input_.close();
}

// For rectangles, index selects a part of the image and not a decoder frame, so it is checked here
// before 0 is passed on.
PictureView ImageSource::frame(int32_t index) {
    checkIndex(index);
    const bool rectangles = isRectangleAnimation();
    decodeFrame(rectangles ? 0 : index);
    if (!rectangles) return canvas_.view();

    const QbxRect &rect = context_.qbxInfo->uvRects[index];
    PictureView view;
    frameSize(index, view.width, view.height);
    if (view.width == 0 || view.height == 0) {
        throw CannotRead(name(), "rectangle " + std::to_string(index) + " of the container is empty",
                         ErrorKind::Decode);
    }
    view.pitch = canvas_.pitch();
    // The view points into the canvas without copying. It keeps the canvas pitch, so stepping a
    // row moves down the full image.
    view.pixels = canvas_.at(rect.left, rect.top);
    return view;
}

}  // namespace pvhost
