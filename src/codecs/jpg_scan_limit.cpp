#include "codecs/jpg_scan_limit.h"

#include <jerror.h>

namespace Pavo::Image {
namespace {

// libjpeg calls this before each row of blocks it takes in, in every scan,
// and once per output row: the scan number counts the start-of-scan markers
// read so far, however many passes libjpeg makes over them.
void StopAfterTooManyScans(j_common_ptr info) {
    if (info->is_decompressor == FALSE) return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kJpgMaxScans) return;
    // libjpeg has no message for a scan count; the nearest is a bad
    // progression. The library drops the text anyway.
    ERREXIT4(info, JERR_BAD_PROGRESSION, 0, 0, 0, 0);
}

}  // namespace

jpeg_progress_mgr *InitScanLimit(jpeg_progress_mgr &monitor) {
    monitor.progress_monitor = StopAfterTooManyScans;
    monitor.pass_counter = 0;
    monitor.pass_limit = 0;
    monitor.completed_passes = 0;
    monitor.total_passes = 0;
    return &monitor;
}

}  // namespace Pavo::Image
