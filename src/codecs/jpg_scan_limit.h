// A bound on the scans libjpeg decodes for one file, kept through its
// progress monitor. Every scan walks every block of the components it covers,
// however few bytes it holds: a small file claiming a large picture and
// repeating bare scan headers would cost minutes. Real progressive files have
// about ten scans, most over one component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace Pavo::Image {

constexpr int kJpgMaxScans = 500;

// The work of a scan, in blocks: the blocks it covers, and for each restart
// interval in it kJpgRestartWork more (resynchronising at a restart marker
// costs libjpeg about as much as four blocks of a scan that holds no data);
// all of it kJpgArithmeticWork times over in an arithmetic-coded file, whose
// decoder goes on decoding the zeros it takes past the end of a scan's data
// and spends up to that much more on each block (on refinement scans).
constexpr uint64_t kJpgRestartWork = 4;
constexpr uint64_t kJpgArithmeticWork = 8;
// The work all scans of one file may take together: 24 passes over every
// block of the largest picture a frame may have, 16383 x 16383 with four
// components at full resolution. A real file of ten scans at that size needs
// at most ten; smaller pictures may have up to kJpgMaxScans scans.
constexpr uint64_t kJpgBlocksInLargestPicture = uint64_t{2048} * 2048 * 4;
constexpr uint64_t kJpgMaxScanWork = 24 * kJpgBlocksInLargestPicture;

// The work of the scan whose header libjpeg has just read, by the layout
// it set up for it.
uint64_t JpgScanWork(const jpeg_decompress_struct &info);

struct JpgScanLimit {
    jpeg_progress_mgr monitor;  // first, so libjpeg's `progress` reaches the rest
    int lastScan;               // the scan number counted last
    uint64_t work;              // of the scans begun so far
};

// Fills in the limit; the result goes into the decompressor's `progress`.
// As each scan begins the monitor adds its work; once the file's scan count
// passes kJpgMaxScans or the work kJpgMaxScanWork, it raises a fatal error,
// which arrives at the decompressor's error manager as any other. Nothing of
// the refused scan has been decoded then.
jpeg_progress_mgr *InitScanLimit(JpgScanLimit &limit);

}  // namespace Pavo::Image
