// Work and memory of the JPEG header read and of the frame request on files
// crafted to make a decoder work hard (a tiny file claiming the largest
// picture, thousands of empty scans over it, arithmetic-coded scans whose few
// bytes decode every block in full) and on large progressive photos. All
// files are made in code.
//
// For each file it prints one Markdown table row: the file's size, then for
// pvReadImageInfo and for the frame request (into a host buffer of the
// reported size, allocated beforehand) the result, the processor time and the
// allocator's high-water mark during the call beyond what was in use before
// it (the host's buffer is not counted). With --scan-costs it prints instead
// what libjpeg spends on a block of each kind of scan (jpeg_scan_costs.h).
//
// Linux only (the allocator is counted through glibc). Built with the tests;
// scripts/jpeg-bombs.sh builds it and runs it. Usage:
//   jpeg_bombs [NAME...]     (default: every file; NAME as in the first column)
//   jpeg_bombs --scan-costs
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_stream.h"
#include "call_figures.h"
#include "jpeg_photo.h"
#include "jpeg_scan_costs.h"
#include "peak_memory.h"
#include "pvimage.h"
#include "support/decode_session.h"
#include "support/jpeg_arithmetic_scan.h"
#include "support/jpeg_builder.h"

namespace {

using pvtest::JpegColour;
using pvtest::JpegLayout;
using pvtest::ScanKind;

constexpr uint16_t kClaimedSide = 16383;
constexpr int kEmptyScans = 2000;

struct Crafted {
    const char *name;
    const char *what;
    std::function<std::vector<uint8_t>()> make;
};

JpegLayout Progressive(JpegColour colour, int side) { return pvtest::MakeJpegLayout(colour, side, side, 1, 1, true); }

// A 16 x 16 progressive file whose frame header claims the largest size a
// frame may have: its scans cover one corner, and libjpeg fills the rest.
std::vector<uint8_t> ClaimedHuge(JpegColour colour) {
    JpegLayout layout = Progressive(colour, 16);
    layout.quality = 10;
    std::vector<uint8_t> file = pvtest::BuildJpeg(layout);
    pvtest::ClaimJpegSize(file, kClaimedSide, kClaimedSide);
    return file;
}

// The claimed-huge 4:4:4 file with 2,000 more scans of the first component's
// AC coefficients, each a bare scan header without data: libjpeg warns, takes
// zeros and still walks every block of the claimed picture once per scan.
std::vector<uint8_t> EmptyScans(uint16_t restartInterval) {
    std::vector<uint8_t> file = ClaimedHuge(JpegColour::YCbCr);
    pvtest::AddJpegScans(file, pvtest::JpegScan({1}, 1, 63, 0, 0), kEmptyScans);
    if (restartInterval != 0) pvtest::AddJpegRestartInterval(file, restartInterval);
    return file;
}

// libjpeg numbers the components of a CMYK file by their letters.
const std::vector<uint8_t> kCmykIds = {'C', 'M', 'Y', 'K'};

// A progressive CMYK file claiming 16383 x 16383 reduced to its headers and
// the DC table, then `first` followed by `count` - 1 copies of `then`, all
// bare scan headers over the four components, with a restart interval of
// `restartInterval` MCUs (0: none). Every scan runs out of data at once, and
// libjpeg walks every block of the claimed picture taking zeros (and, with
// restart markers, resynchronising at every MCU).
std::vector<uint8_t> CmykDcScans(bool refine, int count, uint16_t restartInterval) {
    std::vector<uint8_t> file = ClaimedHuge(JpegColour::CmykAdobe);
    pvtest::KeepJpegScans(file, 0);
    pvtest::AddJpegScans(file, pvtest::JpegScan(kCmykIds, 0, 0, 0, refine ? 1 : 0), 1);
    if (refine) {
        pvtest::AddJpegScans(file, pvtest::JpegScan(kCmykIds, 0, 0, 1, 0), count - 1);
    } else {
        pvtest::AddJpegScans(file, pvtest::JpegScan(kCmykIds, 0, 0, 0, 0), count - 1);
    }
    if (restartInterval != 0) pvtest::AddJpegRestartInterval(file, restartInterval);
    return file;
}

// The claimed-huge CMYK file with AC scans of its first component added up to
// `scans` in all, with a restart interval of one MCU: each scan covers one
// component, one block per MCU, so every block is a restart.
std::vector<uint8_t> CmykAcScans(int scans) {
    std::vector<uint8_t> file = ClaimedHuge(JpegColour::CmykAdobe);
    const int own = pvtest::CountJpegScans(file);
    pvtest::AddJpegScans(file, pvtest::JpegScan({kCmykIds[0]}, 1, 63, 0, 0), scans - own);
    pvtest::AddJpegRestartInterval(file, 1);
    return file;
}

// The same over an arithmetic-coded file: the arithmetic decoder takes zeros
// past the end of a scan's data and still decodes every block, and at each
// restart marker it also resets its statistics.
std::vector<uint8_t> CmykArithmeticAcScans(int scans, uint16_t restartInterval, int ah, int al) {
    JpegLayout layout = Progressive(JpegColour::CmykAdobe, 16);
    layout.quality = 10;
    layout.arithmetic = true;
    std::vector<uint8_t> file = pvtest::BuildJpeg(layout);
    pvtest::ClaimJpegSize(file, kClaimedSide, kClaimedSide);
    const int own = pvtest::CountJpegScans(file);
    pvtest::AddJpegScans(file, pvtest::JpegScan({kCmykIds[0]}, 1, 63, ah, al), scans - own);
    if (restartInterval != 0) pvtest::AddJpegRestartInterval(file, restartInterval);
    return file;
}

// The costliest arithmetic-coded scan of `kind` over a frame of `colour`
// (its first component sampled `sampling` x `sampling`): a DC or sequential
// scan over every component, an AC scan over the first, coefficients 1 to
// `se`.
std::vector<uint8_t> CostliestScan(JpegColour colour, int sampling, ScanKind kind, int se) {
    const JpegLayout layout = pvtest::MakeJpegLayout(colour, 16, 16, sampling, sampling, true);
    const std::vector<uint8_t> ids = pvtest::JpegComponentIds(pvtest::JpegHeadersOnly(layout));
    switch (kind) {
        case ScanKind::AcFirst:
            return pvtest::CostliestArithmeticScan({kind, 1, se, 0, 0}, {ids[0]}, {1});
        case ScanKind::AcRefine:
            return pvtest::CostliestArithmeticScan({kind, 1, se, 1, 0}, {ids[0]}, {1});
        default: {
            std::vector<int> blocks(ids.size(), 1);
            blocks[0] = sampling * sampling;
            const int last = kind == ScanKind::Sequential ? 63 : 0;
            const int ah = kind == ScanKind::DcRefine ? 1 : 0;
            return pvtest::CostliestArithmeticScan({kind, 0, last, ah, 0}, ids, blocks);
        }
    }
}

// An arithmetic-coded file of that frame claiming 16383 x 16383 whose scans
// are `count` copies of the costliest scan of `kind`.
std::vector<uint8_t> Costliest(JpegColour colour, int sampling, ScanKind kind, int count, int se = 63) {
    JpegLayout layout = pvtest::MakeJpegLayout(colour, 16, 16, sampling, sampling, kind != ScanKind::Sequential);
    layout.arithmetic = true;
    std::vector<uint8_t> file = pvtest::JpegHeadersOnly(layout);
    pvtest::ClaimJpegSize(file, kClaimedSide, kClaimedSide);
    pvtest::AddJpegScans(file, CostliestScan(colour, sampling, kind, se), count);
    return file;
}

const Crafted kFiles[] = {
    {"huge_444", "progressive 4:4:4 claiming 16383 x 16383", [] { return ClaimedHuge(JpegColour::YCbCr); }},
    {"huge_cmyk", "progressive CMYK claiming 16383 x 16383", [] { return ClaimedHuge(JpegColour::CmykAdobe); }},
    {"empty_scans", "the 4:4:4 one with 2,000 empty scans", [] { return EmptyScans(0); }},
    {"empty_scans_restart_1", "the same with a restart interval of 1", [] { return EmptyScans(1); }},
    {"dc_refine_cmyk_restart_1", "CMYK claiming 16383 x 16383, restart interval 1, one DC and 499 DC refinement scans",
     [] { return CmykDcScans(true, 500, 1); }},
    {"dc_scans_cmyk_restart_1", "the same with 500 DC first scans", [] { return CmykDcScans(false, 500, 1); }},
    {"dc_scans_cmyk", "500 DC first scans without restart markers", [] { return CmykDcScans(false, 500, 0); }},
    {"ac_scans_cmyk_restart_1", "huge_cmyk with AC scans of one component up to 500, restart interval 1",
     [] { return CmykAcScans(500); }},
    {"arith_ac_scans_cmyk", "arithmetic-coded CMYK claiming 16383 x 16383, AC scans of one component up to 500",
     [] { return CmykArithmeticAcScans(500, 0, 0, 0); }},
    {"arith_ac_scans_cmyk_restart_1", "the same with a restart interval of 1",
     [] { return CmykArithmeticAcScans(500, 1, 0, 0); }},
    {"arith_ac_refine_cmyk", "the same without restart markers, the AC scans refinements",
     [] { return CmykArithmeticAcScans(500, 0, 1, 0); }},
    // Arithmetic-coded scans whose first blocks teach the decoder the
    // costliest pattern, which it then decodes in every block from the zeros
    // past the data: each kind as much as the budget admits, and more. The
    // first two are the files of 4 and 5 scans that cost 4.7 s and 3.2 s
    // before the weights were measured.
    {"arith_dc_444_4", "arithmetic-coded 4:4:4 claiming 16383 x 16383, 4 costliest DC first scans",
     [] { return Costliest(JpegColour::YCbCr, 1, ScanKind::DcFirst, 4); }},
    {"arith_dc_444_5", "the same with 5", [] { return Costliest(JpegColour::YCbCr, 1, ScanKind::DcFirst, 5); }},
    {"arith_dc_420_3", "the same at 4:2:0 with 3",
     [] { return Costliest(JpegColour::YCbCr, 2, ScanKind::DcFirst, 3); }},
    {"arith_dc_420_4", "the same with 4", [] { return Costliest(JpegColour::YCbCr, 2, ScanKind::DcFirst, 4); }},
    {"arith_dc_refine_420_10", "4:2:0, 10 DC refinement scans",
     [] { return Costliest(JpegColour::YCbCr, 2, ScanKind::DcRefine, 10); }},
    {"arith_dc_refine_420_11", "the same with 11",
     [] { return Costliest(JpegColour::YCbCr, 2, ScanKind::DcRefine, 11); }},
    {"arith_ac_420_5", "4:2:0, one costliest AC first scan of Y, coefficients 1-5",
     [] { return Costliest(JpegColour::YCbCr, 2, ScanKind::AcFirst, 1, 5); }},
    {"arith_ac_420_63", "the same, coefficients 1-63",
     [] { return Costliest(JpegColour::YCbCr, 2, ScanKind::AcFirst, 1, 63); }},
    {"arith_ac_refine_420_47", "4:2:0, one costliest AC refinement scan of Y, coefficients 1-47",
     [] { return Costliest(JpegColour::YCbCr, 2, ScanKind::AcRefine, 1, 47); }},
    {"arith_ac_refine_420_63", "the same, coefficients 1-63",
     [] { return Costliest(JpegColour::YCbCr, 2, ScanKind::AcRefine, 1, 63); }},
    {"arith_sequential_420", "sequential 4:2:0, its one scan the costliest",
     [] { return Costliest(JpegColour::YCbCr, 2, ScanKind::Sequential, 1); }},
    {"arith_dc_cmyk_1", "CMYK, one costliest DC first scan",
     [] { return Costliest(JpegColour::CmykAdobe, 1, ScanKind::DcFirst, 1); }},
    {"arith_dc_cmyk_2", "the same with 2", [] { return Costliest(JpegColour::CmykAdobe, 1, ScanKind::DcFirst, 2); }},
    {"arith_dc_refine_cmyk_4", "CMYK, 4 DC refinement scans",
     [] { return Costliest(JpegColour::CmykAdobe, 1, ScanKind::DcRefine, 4); }},
    {"arith_dc_refine_cmyk_5", "the same with 5",
     [] { return Costliest(JpegColour::CmykAdobe, 1, ScanKind::DcRefine, 5); }},
    {"arith_ac_cmyk_5", "CMYK, one costliest AC first scan of C, coefficients 1-5",
     [] { return Costliest(JpegColour::CmykAdobe, 1, ScanKind::AcFirst, 1, 5); }},
    {"arith_ac_cmyk_63", "the same, coefficients 1-63",
     [] { return Costliest(JpegColour::CmykAdobe, 1, ScanKind::AcFirst, 1, 63); }},
    {"arith_ac_refine_cmyk_47", "CMYK, one costliest AC refinement scan of C, coefficients 1-47",
     [] { return Costliest(JpegColour::CmykAdobe, 1, ScanKind::AcRefine, 1, 47); }},
    {"arith_ac_refine_cmyk_63", "the same, coefficients 1-63",
     [] { return Costliest(JpegColour::CmykAdobe, 1, ScanKind::AcRefine, 1, 63); }},
    {"arith_sequential_cmyk", "sequential CMYK, its one scan the costliest",
     [] { return Costliest(JpegColour::CmykAdobe, 1, ScanKind::Sequential, 1); }},
    {"photo_8000", "8000 x 8000 progressive 4:4:4 picture, quality 85",
     [] { return pvtest::BuildJpeg(Progressive(JpegColour::YCbCr, 8000)); }},
    {"photo_420", "16383 x 16383 progressive 4:2:0 photo, quality 85",
     [] { return pvbench::ProgressivePhoto(JpegColour::YCbCr, 2, 16383, false); }},
    {"photo_cmyk", "16383 x 16383 progressive CMYK photo, quality 85",
     [] { return pvbench::ProgressivePhoto(JpegColour::CmykAdobe, 1, 16383, false); }},
    {"photo_arith_420_3072", "3072 x 3072 progressive arithmetic-coded 4:2:0 photo",
     [] { return pvbench::ProgressivePhoto(JpegColour::YCbCr, 2, 3072, true); }},
    {"photo_arith_420_3584", "the same at 3584 x 3584",
     [] { return pvbench::ProgressivePhoto(JpegColour::YCbCr, 2, 3584, true); }},
    {"photo_arith_420_4096", "the same at 4096 x 4096",
     [] { return pvbench::ProgressivePhoto(JpegColour::YCbCr, 2, 4096, true); }},
};

void Run(const Crafted &crafted) {
    const std::vector<uint8_t> file = crafted.make();
    pvbench::BenchStream input(&file);
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = input.stream();
    const pvbench::CallFigures info = pvbench::MeasureCall([&context] { return pvReadImageInfo(&context) == 1; });
    std::string frame = "— | — | —";
    if (info.ok && pvtest::SizeInLimits(context.width, context.height)) {
        // The host's buffer, left as the allocator gives it, as a host would.
        const size_t bytes = static_cast<size_t>(context.width) * static_cast<size_t>(context.height) * 4;
        std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]);
        if (pixels != nullptr) {
            context.pixels = pixels.get();
            context.pitch = context.width * 4;
            frame = pvbench::FiguresCell(
                pvbench::MeasureCall([&context] { return pvReadImageFrame(&context, 0) == 1; }), 3);
        }
    }
    pvDestroyDecoder(&context);
    std::printf("| %s: %s | %zu | %s | %s |\n", crafted.name, crafted.what, file.size(),
                pvbench::FiguresCell(info, 3).c_str(), frame.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> wanted(argv + 1, argv + argc);
    if (wanted.size() == 1 && wanted[0] == "--scan-costs") return pvbench::PrintJpegScanCosts();
    std::printf(
        "| file | bytes | info | info CPU ms | info heap MiB | frame | frame CPU ms | frame heap MiB |\n"
        "|---|---|---|---|---|---|---|---|\n");
    for (const Crafted &crafted : kFiles) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), crafted.name) == wanted.end()) continue;
        Run(crafted);
    }
    return 0;
}
