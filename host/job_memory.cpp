#include "job_memory.h"

#include <algorithm>
#include <climits>

#include "picture_transform.h"
#include "pvimage.h"

namespace pvhost {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

uint64_t Pixels(int32_t width, int32_t height) {
    return static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
}

int32_t Side(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)); }

uint64_t RoundUp(uint64_t value, uint64_t step) { return (value + step - 1) / step * step; }

// libjpeg's whole-image coefficient arrays: per component, its blocks of 64
// two-byte coefficients across the frame as its sampling covers it, padded
// to whole MCUs (jdcoefct.c).
uint64_t JpegCoefficients(const HeaderFacts::JpegLayout &jpeg, int32_t width, int32_t height) {
    if (!jpeg.wholeImageCoefficients || jpeg.components.empty()) return 0;
    int most = 1, mostDown = 1;
    for (const auto &c : jpeg.components) {
        most = std::max(most, c.horizontal);
        mostDown = std::max(mostDown, c.vertical);
    }
    uint64_t bytes = 0;
    for (const auto &c : jpeg.components) {
        const uint64_t h = static_cast<uint64_t>(std::max(c.horizontal, 1));
        const uint64_t v = static_cast<uint64_t>(std::max(c.vertical, 1));
        const uint64_t across = RoundUp((static_cast<uint64_t>(width) * h + static_cast<uint64_t>(most) * 8 - 1) /
                                            (static_cast<uint64_t>(most) * 8),
                                        h);
        const uint64_t down = RoundUp((static_cast<uint64_t>(height) * v + static_cast<uint64_t>(mostDown) * 8 - 1) /
                                          (static_cast<uint64_t>(mostDown) * 8),
                                      v);
        bytes += across * down * 64 * 2;
    }
    return bytes;
}

// The components of the JPEG the host writes: YCbCr, chroma halved both ways.
HeaderFacts::JpegLayout WrittenJpeg() { return {{{2, 2}, {1, 1}, {1, 1}}, true}; }

std::string MiB(uint64_t bytes) {
    return bytes < kMiB ? "under 1 MiB" : std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
}

}  // namespace

std::string JobMemory::text() const {
    std::string text = "the " + std::to_string(width) + " x " + std::to_string(height) + " frame " + MiB(frame);
    if (decoder > 0) text += std::string(gifCanvas ? ", the GIF canvas " : ", libjpeg's coefficients ") + MiB(decoder);
    if (copies > 0) text += ", the turned or resized copy " + MiB(copies);
    if (encoder > 0) text += ", the optimised JPEG's coefficients " + MiB(encoder);
    if (encoded > 0) text += ", the encoded output " + MiB(encoded);
    return text;
}

JobMemory EstimateJobMemory(const HeaderFacts &facts, int32_t width, int32_t height, int orientation,
                            const OutputSettings &settings, OutputFormat format) {
    JobMemory memory;
    memory.width = width;
    memory.height = height;
    memory.frame = 4 * Pixels(width, height);
    const HeaderFacts &image = facts.innermost();
    memory.decoder = JpegCoefficients(image.jpeg, width, height);
    // The GIF decoder composes in a canvas of the logical screen, made as it
    // reads the header; a screen with a side past the limit is never drawn.
    if (image.format == "GIF" && image.width <= PV_MAX_GIF_SCREEN && image.height <= PV_MAX_GIF_SCREEN) {
        memory.decoder = 4 * Pixels(Side(image.width), Side(image.height));
        memory.gifCanvas = true;
    }
    int32_t outWidth = width, outHeight = height;
    if (ShapedSize(width, height, orientation, settings, outWidth, outHeight)) {
        // Turned first (a copy of the frame's size), then resized into a
        // picture of its own while the turned one lives.
        const bool turns = settings.autoOrient && orientation > 1 && orientation <= 8;
        const bool swapped = turns && orientation >= 5;
        const bool resizes = outWidth != (swapped ? height : width) || outHeight != (swapped ? width : height);
        memory.copies = (turns ? memory.frame : 0) + (resizes ? 4 * Pixels(outWidth, outHeight) : 0);
    }
    // The host's writers encode into memory (every JPEG: at quality 50 too);
    // the library's own (BMP, raw, PNG level 0) write as they go.
    const bool hostPng = format == OutputFormat::Png && settings.compression != kLibraryPngCompression;
    const bool jpeg = format == OutputFormat::Jpeg;
    const uint64_t outPixels = Pixels(outWidth, outHeight);
    if (hostPng) memory.encoded = 4 * outPixels + outPixels / 100 + 1024;  // stored deflate blocks of noise
    if (jpeg) memory.encoded = 3 * outPixels;  // three bytes a pixel bounds even noise at quality 100
    // Optimising the Huffman tables takes a second pass over the whole
    // image's coefficients, YCbCr at 4:2:0 as the writer has it.
    if (jpeg && OptimizesHuffman(settings)) memory.encoder = JpegCoefficients(WrittenJpeg(), outWidth, outHeight);
    return memory;
}

JobMemory EstimateConversion(const HeaderFacts &facts, const OutputSettings &settings, OutputFormat format) {
    const HeaderFacts &image = facts.innermost();
    const int orientation = settings.autoOrient ? OrientationOf(facts) : 0;
    return EstimateJobMemory(facts, Side(image.width), Side(image.height), orientation, settings, format);
}

}  // namespace pvhost
