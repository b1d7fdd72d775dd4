// The warning for transparency that an output format loses: JPEG has no
// alpha, and a BMP keeps the alpha bytes but the library reads every BMP
// back opaque. Said once per run, for the first such image, however many
// workers convert at once.
#pragma once

#include <mutex>
#include <string>

#include "header_facts.h"
#include "output_target.h"
#include "picture.h"

namespace pvhost {

class LostAlphaWarning {
public:
    // Notes `input` when `picture` has transparent pixels and `format` loses them.
    void check(const PictureView &picture, OutputFormat format, const std::string &input);
    // The same for a picture decoded from a file with these header facts:
    // its pixels are looked at only where the facts say they can be
    // transparent.
    void check(const PictureView &picture, const HeaderFacts &facts, OutputFormat format, const std::string &input);
    // The warning, "" when there is none; the host says it in its own way.
    std::string text() const;

private:
    bool said() const;

    mutable std::mutex mutex_;
    std::string text_;
};

}  // namespace pvhost
