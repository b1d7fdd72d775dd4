/*
 * Holds one text that is both the message and the mark that something was found: while it is
 * empty, checks go on looking, and once set it is not replaced. Workers share it under mutex_.
 */
#include "lost_alpha_warning.h"

namespace pvhost {

bool LostAlphaWarning::said() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return !text_.empty();
}

void LostAlphaWarning::check(const PictureView &picture, OutputFormat format, const std::string &input) {
    if (format != OutputFormat::Bmp && format != OutputFormat::Jpeg) return;
    // The pixels are looked at only while nothing has been found yet.
    if (said() || !picture.hasTransparency()) return;
    // The scan above ran without the lock, so that workers do not wait for each other's pixels.
    // Another may have stored its text meanwhile, hence the second look.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!text_.empty()) return;
    text_ = input + " has transparent pixels: " +
            (format == OutputFormat::Bmp ? "a BMP stores its alpha, but reads back opaque"
                                         : "JPEG has no alpha, so they turn opaque");
}

void LostAlphaWarning::check(const PictureView &picture, const HeaderFacts &facts, OutputFormat format,
                             const std::string &input) {
    if (!facts.transparency) return;
    check(picture, format, input);
}

std::string LostAlphaWarning::text() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

}  // namespace pvhost
