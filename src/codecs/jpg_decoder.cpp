#include "codecs/jpg_decoder.h"

#include <cstddef>

#include "codecs/jpg_cmyk.h"
#include "core/limits.h"

namespace Pavo::Image {
namespace {

// What a guarded step works on. Plain data only: a fatal libjpeg error jumps
// out of the step and skips everything on its stack.
struct HeaderJob {
    j_decompress_ptr info;
    JpgSourceManager *source;
    jpeg_progress_mgr *scanLimit;
    bool supported;  // the file's colour space is one the decoder delivers
};

struct OptionsJob {
    j_decompress_ptr info;
    unsigned int scaleDenominator;
    J_DCT_METHOD dct;
};

struct FrameJob {
    j_decompress_ptr info;
    uint8_t *pixels;
    int32_t pitch;
    JDIMENSION width;  // the size the frame request checked
    JDIMENSION height;
    bool decoded;  // every row was delivered
};

// Greyscale, RGB and YCbCr files are written by libjpeg straight into the
// host's rows as blue, green, red and 255: byte for byte what converting its
// RGB samples would give, without the extra pass. CMYK and YCCK files arrive
// as CMYK samples and are converted by the decoder.
bool ChooseOutputColourSpace(jpeg_decompress_struct &info) {
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_RGB:
        case JCS_YCbCr:
            info.out_color_space = JCS_EXT_BGRA;
            return true;
        case JCS_CMYK:
        case JCS_YCCK:
            info.out_color_space = JCS_CMYK;
            return true;
        default:
            return false;
    }
}

void ReadHeader(void *argument) {
    HeaderJob &job = *static_cast<HeaderJob *>(argument);
    j_decompress_ptr info = job.info;
    jpeg_CreateDecompress(info, JPEG_LIB_VERSION, sizeof *info);
    info->src = &job.source->manager;
    info->progress = job.scanLimit;
    jpeg_read_header(info, TRUE);
    job.supported = ChooseOutputColourSpace(*info);
    if (!job.supported) return;
    info->dct_method = JDCT_IFAST;
    // The size without starting: starting reads a multi-scan file whole into
    // a coefficient buffer of the claimed size, which a file of a few hundred
    // bytes can make gigabytes. That waits for the frame request, when the
    // host has seen the size and sized its buffer.
    jpeg_calc_output_dimensions(info);
}

// The output size follows the scale as libjpeg computes it: each side
// divided by the denominator, rounded up.
void ApplyOptions(void *argument) {
    const OptionsJob &job = *static_cast<const OptionsJob *>(argument);
    j_decompress_ptr info = job.info;
    info->scale_num = 1;
    info->scale_denom = job.scaleDenominator;
    info->dct_method = job.dct;
    jpeg_calc_output_dimensions(info);
}

// Rows handed to libjpeg per read: one row of blocks of a 4:2:0 picture.
// libjpeg returns at most one row of blocks per call, fewer rows when the
// picture's are shorter or the picture ends.
constexpr JDIMENSION kRowBatch = 16;

// Points `rows` at the host's rows from the next one to read, as many as the
// batch holds and the picture has left; returns how many.
JDIMENSION PointAtNextRows(const FrameJob &job, JSAMPROW (&rows)[kRowBatch]) {
    const jpeg_decompress_struct &info = *job.info;
    const JDIMENSION left = info.output_height - info.output_scanline;
    const JDIMENSION count = left < kRowBatch ? left : kRowBatch;
    for (JDIMENSION i = 0; i < count; ++i) {
        const size_t row = static_cast<size_t>(info.output_scanline) + i;
        rows[i] = job.pixels + row * static_cast<size_t>(job.pitch);
    }
    return count;
}

void DecodeFrame(void *argument) {
    FrameJob &job = *static_cast<FrameJob *>(argument);
    j_decompress_ptr info = job.info;
    // After a finished frame the decompressor is back in its start state, and
    // starting again is a state error: a second request fails.
    jpeg_start_decompress(info);
    // Starting works the output size out again; the rows must still be the
    // ones the request checked against the host's buffer.
    if (info->output_width != job.width || info->output_height != job.height) return;
    JSAMPROW rows[kRowBatch] = {};
    if (info->out_color_space == JCS_CMYK) {
        JSAMPARRAY samples = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                        info->output_width * info->output_components, kRowBatch);
        const bool inverted = info->saw_Adobe_marker != FALSE;
        while (info->output_scanline < info->output_height) {
            const JDIMENSION wanted = PointAtNextRows(job, rows);
            const JDIMENSION got = jpeg_read_scanlines(info, samples, wanted);
            for (JDIMENSION i = 0; i < got; ++i) ConvertCmykRow(samples[i], rows[i], info->output_width, inverted);
        }
    } else {
        while (info->output_scanline < info->output_height) {
            jpeg_read_scanlines(info, rows, PointAtNextRows(job, rows));
        }
    }
    // Calls term_source, which releases the input buffer.
    jpeg_finish_decompress(info);
    job.decoded = true;
}

}  // namespace

bool JpgDecoder::ReadInfo(DecodeContext &context) {
    if (context.stream == nullptr) return false;
    InitSourceManager(source_, context.stream);
    decompressor_.err = InitErrorManager(errorManager_);
    HeaderJob job{&decompressor_, &source_, InitScanLimit(scanLimit_), false};
    if (!RunGuarded(errorManager_, ReadHeader, &job) || !job.supported) return false;
    context.width = static_cast<int32_t>(decompressor_.output_width);
    context.height = static_cast<int32_t>(decompressor_.output_height);
    return true;
}

bool JpgDecoder::SetOptions(const FrameOptions &options, FrameSize &size) {
    // After the frame request the decompressor has finished (or failed) and
    // no later request decodes.
    if (frameRequested_) return false;
    const unsigned int oldDenominator = decompressor_.scale_denom;
    const J_DCT_METHOD oldDct = decompressor_.dct_method;
    OptionsJob job{&decompressor_, static_cast<unsigned int>(options.scaleDenominator),
                   options.accurateDct ? JDCT_ISLOW : JDCT_IFAST};
    if (!RunGuarded(errorManager_, ApplyOptions, &job)) {
        decompressor_.scale_denom = oldDenominator;
        decompressor_.dct_method = oldDct;
        return false;
    }
    size.width = static_cast<int32_t>(decompressor_.output_width);
    size.height = static_cast<int32_t>(decompressor_.output_height);
    return true;
}

bool JpgDecoder::ReadFrame(DecodeContext &context) {
    frameRequested_ = true;
    if (!FrameTargetValid(context, decompressor_.output_width, decompressor_.output_height)) return false;
    FrameJob job{&decompressor_, context.pixels, context.pitch, decompressor_.output_width, decompressor_.output_height,
                 false};
    return RunGuarded(errorManager_, DecodeFrame, &job) && job.decoded;
}

bool JpgDecoder::Close(DecodeContext &) {
    // Safe on a decompressor that was never created: it is all zeros then.
    jpeg_destroy_decompress(&decompressor_);
    ReleaseSourceBuffer(source_);
    return true;
}

}  // namespace Pavo::Image
