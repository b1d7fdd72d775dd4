// JPEG writer over libjpeg with fixed settings: quality 50, optimised Huffman
// tables, 96 dots per inch in the JFIF header; everything else as libjpeg's
// defaults choose for RGB input (YCbCr 4:2:0, accurate integer DCT, one
// sequential scan). Alpha is dropped.
#include "codecs/jpg_writer.h"

#include <cstddef>

#include "codecs/jpg_destination.h"
#include "codecs/jpg_error.h"
#include "core/limits.h"

namespace Pavo::Image {
namespace {

constexpr int kQuality = 50;
constexpr UINT8 kDensityDotsPerInch = 1;
constexpr UINT16 kDensity = 96;

// What the guarded step works on. Plain data only: a fatal libjpeg error jumps
// out of the step and skips everything on its stack.
struct CompressJob {
    j_compress_ptr info;
    JpgDestinationManager *destination;
    const EncodeContext *context;
    bool bufferReady;
};

void Compress(void *argument) {
    CompressJob &job = *static_cast<CompressJob *>(argument);
    j_compress_ptr info = job.info;
    const EncodeContext &context = *job.context;
    jpeg_CreateCompress(info, JPEG_LIB_VERSION, sizeof *info);
    job.bufferReady = InitDestinationManager(*job.destination, context.stream);
    if (!job.bufferReady) return;
    info->dest = &job.destination->manager;

    // libjpeg reads the host's BGRA rows as they are and skips the fourth
    // byte: the file is byte for byte the one that RGB rows copied out of
    // them would give, without the copy.
    info->image_width = static_cast<JDIMENSION>(context.width);
    info->image_height = static_cast<JDIMENSION>(context.height);
    info->input_components = 4;
    info->in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(info);
    info->optimize_coding = TRUE;
    info->smoothing_factor = 0;
    jpeg_set_quality(info, kQuality, FALSE);
    info->density_unit = kDensityDotsPerInch;
    info->X_density = kDensity;
    info->Y_density = kDensity;

    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        const uint8_t *row =
            context.pixels + static_cast<size_t>(info->next_scanline) * static_cast<size_t>(context.pitch);
        // libjpeg only reads input rows; its interface just is not const.
        JSAMPROW samples = const_cast<JSAMPROW>(row);
        jpeg_write_scanlines(info, &samples, 1);
    }
    // Calls term_destination, which writes the last, partial block.
    jpeg_finish_compress(info);
}

}  // namespace

bool WriteJpeg(EncodeContext &context) {
    if (!WriteSourceValid(context)) return false;
    JpgErrorManager errors{};
    jpeg_compress_struct compressor{};
    JpgDestinationManager destination{};
    compressor.err = InitErrorManager(errors);
    CompressJob job{&compressor, &destination, &context, false};
    const bool finished = RunGuarded(errors, Compress, &job) && job.bufferReady;
    // Every path ends here, so nothing made for the call outlives it. Safe on a
    // compressor that was never created: it is all zeros then.
    jpeg_destroy_compress(&compressor);
    ReleaseDestinationBuffer(destination);
    return finished;
}

}  // namespace Pavo::Image
