#include "jpeg_output.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <memory>
#include <new>

#include "errors.h"
#include "jpeg_metadata.h"

namespace pvhost {
namespace {

constexpr UINT8 kDensityDotsPerInch = 1;
constexpr UINT16 kDensity = 96;

// libjpeg leaves a failure by longjmp from error_exit, so what the guarded
// step touches is plain data.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];  // what libjpeg said when it failed
};

void Fail(j_common_ptr info) {
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    errors->manager.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}
void Quiet(j_common_ptr, int) {}

// The destination: libjpeg fills `block`, which is appended to `out` each
// time it is full and at the end.
struct JpegJob {
    jpeg_destination_mgr destination;  // first, so that libjpeg's pointer is the job's
    const PictureView *picture;
    int quality;
    bool optimize;
    const ImageMetadata *metadata;  // null: no blocks beside the pixels
    std::vector<uint8_t> *out;
    bool outOfMemory;
    JOCTET block[16384];
};

JpegJob &JobOf(j_compress_ptr info) { return *reinterpret_cast<JpegJob *>(info->dest); }

void Start(j_compress_ptr info) {
    JpegJob &job = JobOf(info);
    job.destination.next_output_byte = job.block;
    job.destination.free_in_buffer = sizeof job.block;
}

// Appends `count` bytes of the block; on failure leaves through error_exit.
void Keep(j_compress_ptr info, size_t count) {
    JpegJob &job = JobOf(info);
    try {
        job.out->insert(job.out->end(), job.block, job.block + count);
        return;
    } catch (const std::bad_alloc &) {
        job.outOfMemory = true;
    }
    ERREXIT(info, JERR_OUT_OF_MEMORY);
}

boolean Empty(j_compress_ptr info) {
    Keep(info, sizeof JobOf(info).block);
    Start(info);
    return TRUE;
}

void Finish(j_compress_ptr info) { Keep(info, sizeof JobOf(info).block - JobOf(info).destination.free_in_buffer); }

bool CompressGuarded(jpeg_compress_struct &info, JpegErrors &errors, JpegJob &job) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_compress(&info);
    job.destination.init_destination = Start;
    job.destination.empty_output_buffer = Empty;
    job.destination.term_destination = Finish;
    info.dest = &job.destination;
    const PictureView &picture = *job.picture;
    // The BGRA rows as they are: libjpeg skips the fourth byte.
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    info.optimize_coding = job.optimize ? TRUE : FALSE;
    info.smoothing_factor = 0;
    jpeg_set_quality(&info, job.quality, FALSE);
    info.density_unit = kDensityDotsPerInch;
    info.X_density = kDensity;
    info.Y_density = kDensity;
    if (job.metadata != nullptr) SetJpegDensity(info, job.metadata->density);
    jpeg_start_compress(&info, TRUE);
    if (job.metadata != nullptr) WriteJpegMetadata(info, *job.metadata);
    while (info.next_scanline < info.image_height) {
        // libjpeg only reads input rows; its interface just is not const.
        JSAMPROW samples = const_cast<JSAMPROW>(picture.row(static_cast<int32_t>(info.next_scanline)));
        jpeg_write_scanlines(&info, &samples, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const PictureView &picture, int quality, const ImageMetadata *metadata, bool optimize) {
    JpegErrors errors{};
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = Fail;
    errors.manager.emit_message = Quiet;
    std::vector<uint8_t> out;
    auto job = std::make_unique<JpegJob>();
    job->picture = &picture;
    job->quality = quality;
    job->optimize = optimize;
    job->metadata = metadata;
    job->out = &out;
    const bool written = CompressGuarded(info, errors, *job);
    // Safe on a compressor that was never created: it is all zeros then.
    jpeg_destroy_compress(&info);
    // libjpeg's own allocations fail with the same code as the job's.
    if (job->outOfMemory || (!written && errors.manager.msg_code == JERR_OUT_OF_MEMORY)) throw std::bad_alloc();
    if (!written) throw HostError("libjpeg refused the image: " + LowerFirst(errors.message), ErrorKind::Encode);
    return out;
}

}  // namespace pvhost
