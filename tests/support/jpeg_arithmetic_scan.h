// The entropy-coded data of one arithmetic-coded scan, made for the crafted
// files of the scan-work tests and benchmarks. It is coded as libjpeg's
// encoder codes it, with one difference: libjpeg ends a scan on the value of
// its last interval with the most trailing zeros, this one on the bottom of
// that interval. A decoder that runs past the data reads zeros, and from the
// bottom of the interval zeros keep choosing the more probable symbol of
// every decision. Once the first blocks have taught the statistics a pattern,
// the decoder goes on decoding blocks of that pattern, in full, to the end of
// the claimed picture, at no cost in bytes.
//
// Typical use (every block of a greyscale file's AC scan decoded in full):
//
//   std::vector<uint8_t> file = pvtest::JpegHeadersOnly(layout);  // arithmetic, progressive
//   pvtest::ClaimJpegSize(file, 16383, 16383);
//   pvtest::AddJpegScans(file, pvtest::CostliestArithmeticScan({pvtest::ScanKind::AcFirst, 1, 63, 0, 0}, {1}, {1}), 1);
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pvtest {

enum class ScanKind { Sequential, DcFirst, DcRefine, AcFirst, AcRefine };

struct ArithmeticScanHeader {
    ScanKind kind;
    int ss;  // coefficients ss to se, zigzag order
    int se;
    int ah;  // successive approximation, as in the scan header
    int al;
};

// A block as the scan sees it: the component it belongs to (its place in the
// scan, from 0) and its coefficients in zigzag order, before the point
// transform (the coder shifts them by `al`, as libjpeg's encoder does; a
// refinement scan reads the bits above `al` as those sent before).
struct ArithmeticBlock {
    int component = 0;
    std::array<int16_t, 64> zigzag{};
};

// The data of a scan over `blocks`, in the order the decoder takes them
// (MCU by MCU), with every component on conditioning table 0 at libjpeg's
// defaults. No restart markers.
std::vector<uint8_t> ArithmeticScanData(const ArithmeticScanHeader &header, const std::vector<ArithmeticBlock> &blocks);

// `mcus` MCUs of blocks, `blocksPerComponent[c]` blocks of each component c
// of the scan in each, that teach the statistics the pattern costing the
// decoder the most in a scan whose `al` is 0: every DC difference 20000
// (between -20000 and 0, in the largest magnitude category it accepts),
// every AC coefficient 20000, and in an AC refinement scan every coefficient
// newly nonzero.
std::vector<ArithmeticBlock> CostliestBlocks(const ArithmeticScanHeader &header, int mcus,
                                             const std::vector<int> &blocksPerComponent);

// A whole scan, its start-of-scan segment over the components with these
// ids and its data: eight MCUs of CostliestBlocks, so that every block of
// the picture is decoded at that cost.
std::vector<uint8_t> CostliestArithmeticScan(const ArithmeticScanHeader &header, const std::vector<uint8_t> &ids,
                                             const std::vector<int> &blocksPerComponent);

}  // namespace pvtest
