// What an output keeps of its input's blocks beside the pixels: one set of
// rules for every face (the tool's convert, frames and sheet, the module's
// write, the batches), applied where the host writes a picture. The keep
// flags choose the blocks; the output format must have a place for each (a
// BMP, raw rows and the library's own PNG writer have none); what a
// conversion made stale is patched in place in the EXIF block (the
// orientation after a turn, the pixel dimensions after a resize); and a
// block that does not fit the output is dropped with a warning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_metadata.h"
#include "output_settings.h"
#include "output_target.h"
#include "picture.h"
#include "run_warnings.h"

namespace pvhost {

// The largest EXIF and XMP blocks one JPEG segment holds: 65,533 bytes of
// body less the signature in front. EXIF has no standard way to be split
// across segments; longer XMP would need the extended-XMP scheme, which is
// not written.
constexpr size_t kMaxJpegExifBytes = 65533 - 6;
constexpr size_t kMaxJpegXmpBytes = 65533 - 29;

// What a picture brings from its input to an output.
struct CarriedMetadata {
    const ImageMetadata *blocks = nullptr;  // null: nothing to keep
    std::string input;                      // how warnings name the input
    int32_t decodedWidth = 0;               // the frame's size before it was turned or resized
    int32_t decodedHeight = 0;
    bool turned = false;  // the EXIF orientation was applied to the pixels
    // Where warnings go: those of this file, and those said once per run
    // (either may be null: not said).
    std::vector<std::string> *warnings = nullptr;
    RunWarnings *runWarnings = nullptr;
};

// The blocks `picture` is written with as `format` under `settings`.
ImageMetadata MetadataToWrite(const CarriedMetadata &carried, const PictureView &picture, OutputFormat format,
                              const OutputSettings &settings);

}  // namespace pvhost
