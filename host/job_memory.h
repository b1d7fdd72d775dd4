// The memory one conversion really needs, worked out from the header before
// anything is decoded: the decoded frame, what the decoder holds beside it
// (libjpeg's coefficients of the whole image for a progressive or
// multi-scan JPEG, the GIF decoder's canvas of the logical screen), the turned and resized copies, what the writer
// holds (libjpeg's coefficients of the whole output, for optimised Huffman tables), and the encoded output, which the
// host's PNG and JPEG writers hold whole before it is written (in a container too). A batch refuses a
// job that does not fit (the cluster's workers), or runs fewer at once.
#pragma once

#include <cstdint>
#include <string>

#include "header_facts.h"
#include "image_writer.h"
#include "output_settings.h"

namespace pvhost {

struct JobMemory {
    int32_t width = 0, height = 0;  // the decoded frame
    uint64_t frame = 0;             // its BGRA pixels
    uint64_t decoder = 0;           // what the decoder holds beside them
    bool gifCanvas = false;         // `decoder` is a GIF canvas, not libjpeg's coefficients
    uint64_t copies = 0;            // turned and resized pictures
    uint64_t encoder = 0;           // what the writer holds: libjpeg's coefficients of an optimised JPEG
    uint64_t encoded = 0;           // the output's bytes, at most
    uint64_t total() const { return frame + decoder + copies + encoder + encoded; }
    // "the 16383 x 16383 frame 1024 MiB, libjpeg's coefficients 2048 MiB,
    // the resized copy 1 MiB, the optimised JPEG's coefficients 1 MiB, the
    // encoded output 1 MiB".
    std::string text() const;
};

// What converting a `width` x `height` frame of the image `facts` describes
// into `format` at `settings` needs; `orientation` is the EXIF orientation
// the settings may apply (OrientationOf). An upper bound: the encoded output
// is counted at the most its writer can give (PNG of noise keeps every byte).
JobMemory EstimateJobMemory(const HeaderFacts &facts, int32_t width, int32_t height, int orientation,
                            const OutputSettings &settings, OutputFormat format);

// The same for converting the image `facts` describe at the size its
// header gives, with the orientation the settings apply: known before the
// library is given the file (its GIF decoder makes the canvas as it reads
// the header).
JobMemory EstimateConversion(const HeaderFacts &facts, const OutputSettings &settings, OutputFormat format);

}  // namespace pvhost
