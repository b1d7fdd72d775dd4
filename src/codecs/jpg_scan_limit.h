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

// The work of a scan, in units of what libjpeg spends on a block of a
// Huffman-coded scan, at most about 4 ns on the machine the figures in
// bench/README.md come from. Each weight is the most its kind of scan was
// seen to cost there (jpeg_bombs --scan-costs), rounded up.
//
// Huffman-coded scans cost 2-4 ns a block whatever their kind: a decoder
// that runs out of data decodes nothing more, and a bit of data buys at most
// one symbol, so a small file cannot make it decode many blocks. A restart
// marker costs up to 6.9 ns (resynchronising on it).
constexpr uint64_t kJpgHuffmanBlockWork = 1;
constexpr uint64_t kJpgHuffmanRestartWork = 2;
// An arithmetic decoder that runs out of data decodes the zeros it supplies
// in their place, and a scan's first blocks can teach its statistics to read
// those zeros as the largest values everywhere: a scan of a few bytes then
// decodes every coefficient of every block it covers, up to 33 decisions
// each. So these weigh what decoding all of a scan's coefficients costs at
// the worst: a DC first scan 66 ns a block; a DC refinement 21 ns (one
// decision at a fixed probability); an AC first scan 63 ns for each
// coefficient of its band (64 ns for one, 3,968 ns for all 63); an AC
// refinement 7.5 ns for each coefficient it makes nonzero (36 ns for 5, 475
// ns for 63; once nonzero, later ones cost a third of that); a sequential
// scan what a DC first and a whole AC first scan cost together (3,884 ns);
// and a restart marker, where the statistics start again, up to 13 ns.
constexpr uint64_t kJpgArithmeticDcFirstWork = 18;
constexpr uint64_t kJpgArithmeticDcRefineWork = 6;
constexpr uint64_t kJpgArithmeticAcFirstWork = 1;  // and for each coefficient:
constexpr uint64_t kJpgArithmeticAcFirstCoefficientWork = 16;
constexpr uint64_t kJpgArithmeticAcRefineWork = 1;  // and for each coefficient:
constexpr uint64_t kJpgArithmeticAcRefineCoefficientWork = 2;
constexpr uint64_t kJpgArithmeticRestartWork = 4;
// The work all scans of one file may take together: 24 passes of a
// Huffman-coded scan over every block of the largest picture a frame may
// have, 16383 x 16383 with four components at full resolution (about 1.6 s
// of scan work where the weights were measured). libjpeg's own progressive
// script takes 6 at any size, so a Huffman-coded file has four times the room
// it needs; smaller pictures may have up to kJpgMaxScans scans. With
// libjpeg's script an arithmetic-coded file weighs about 1,200 units a block,
// so one of up to about 14 million pixels fits at 4:2:0, 5 million in CMYK.
constexpr uint64_t kJpgBlocksInLargestPicture = uint64_t{2048} * 2048 * 4;
constexpr uint64_t kJpgMaxScanWork = 24 * kJpgBlocksInLargestPicture;

// The work of the scan whose header libjpeg has just read, by the layout
// it set up for it: the blocks the file holds, whatever size the output is
// scaled to, since every one of them is decoded.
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
