#include "codecs/jpg_scan_limit.h"

#include <jerror.h>

namespace Pavo::Image {
namespace {

// libjpeg calls this before each row of blocks it takes in, in every scan,
// and once per output row. The scan number counts the start-of-scan markers
// read so far; when it moves, the new scan's header has been read and its
// layout set up, and none of its data taken in.
void StopPastTheBudget(j_common_ptr common) {
    if (common->is_decompressor == FALSE) return;
    const auto info = reinterpret_cast<j_decompress_ptr>(common);
    // `progress` points at the first member of a JpgScanLimit.
    JpgScanLimit &limit = *reinterpret_cast<JpgScanLimit *>(info->progress);
    if (info->input_scan_number == limit.lastScan) return;
    limit.lastScan = info->input_scan_number;
    limit.work += JpgScanWork(*info);
    if (limit.lastScan <= kJpgMaxScans && limit.work <= kJpgMaxScanWork) return;
    // libjpeg has no message for too much work; the nearest is a bad
    // progression. The library drops the text anyway.
    ERREXIT4(common, JERR_BAD_PROGRESSION, 0, 0, 0, 0);
}

// libjpeg has checked the scan's parameters by then (a progressive scan's
// band lies within 0-63, starting past 0 for AC); a sequential scan decodes
// every coefficient whatever its header says.
uint64_t ArithmeticBlockWork(const jpeg_decompress_struct &info) {
    constexpr uint64_t kWholeBand = (kJpgArithmeticAcFirstWork + 63 * kJpgArithmeticAcFirstCoefficientWork);
    if (info.progressive_mode == FALSE) return kJpgArithmeticDcFirstWork + kWholeBand;
    if (info.Ss == 0) return info.Ah == 0 ? kJpgArithmeticDcFirstWork : kJpgArithmeticDcRefineWork;
    const uint64_t band = info.Se >= info.Ss ? static_cast<uint64_t>(info.Se - info.Ss + 1) : 0;
    if (info.Ah == 0) return kJpgArithmeticAcFirstWork + band * kJpgArithmeticAcFirstCoefficientWork;
    return kJpgArithmeticAcRefineWork + band * kJpgArithmeticAcRefineCoefficientWork;
}

}  // namespace

uint64_t JpgScanWork(const jpeg_decompress_struct &info) {
    const uint64_t mcus = uint64_t{info.MCUs_per_row} * uint64_t{info.MCU_rows_in_scan};
    const uint64_t blocks = mcus * static_cast<uint64_t>(info.blocks_in_MCU);
    const uint64_t interval = info.restart_interval;
    const uint64_t restarts = interval > 0 ? (mcus + interval - 1) / interval : 0;
    if (info.arith_code == FALSE) return blocks * kJpgHuffmanBlockWork + restarts * kJpgHuffmanRestartWork;
    return blocks * ArithmeticBlockWork(info) + restarts * kJpgArithmeticRestartWork;
}

jpeg_progress_mgr *InitScanLimit(JpgScanLimit &limit) {
    limit.monitor.progress_monitor = StopPastTheBudget;
    limit.monitor.pass_counter = 0;
    limit.monitor.pass_limit = 0;
    limit.monitor.completed_passes = 0;
    limit.monitor.total_passes = 0;
    limit.lastScan = 0;
    limit.work = 0;
    return &limit.monitor;
}

}  // namespace Pavo::Image
