// What libjpeg spends on a block of each kind of scan, as a crafted file makes
// it spend the most: Huffman and arithmetic coding; sequential, DC first, DC
// refinement, AC first and AC refinement; with and without a restart marker
// at every MCU. For each kind, a file with one scan of it and one with
// several more are decoded, and the difference, per block of the added
// scans, is set beside the work the library's scan budget counts for such a
// block (JpgScanWork): "ns a unit" is the time the budget stands for, and the
// weights are right when it is about the same for every kind.
//
// The files are decoded by libjpeg directly, with the decoder's settings
// (fast integer IDCT, BGRA or CMYK output, 16 rows a call): the budget would
// refuse the many-scan files the measurement needs.
#pragma once

namespace pvbench {

// Prints the Markdown table; returns 0, or 1 when a file could not be made.
int PrintJpegScanCosts();

}  // namespace pvbench
