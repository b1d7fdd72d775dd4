#include "jpeg_scan_costs.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include "codecs/jpg_scan_limit.h"
#include "support/jpeg_arithmetic_scan.h"
#include "support/jpeg_builder.h"

namespace pvbench {
namespace {

using pvtest::ArithmeticScanHeader;
using pvtest::JpegColour;
using pvtest::ScanKind;

// libjpeg's fatal errors jump back to the decode; its warnings (every crafted
// scan draws some) are dropped. The monitor notes the work the library's
// budget would count for the scan begun last.
struct Decoding {
    jpeg_error_mgr errors;
    std::jmp_buf recovery;
    jpeg_progress_mgr monitor;
    int lastScan;
    uint64_t lastScanWork;
};

[[noreturn]] void Fail(j_common_ptr info) { std::longjmp(static_cast<Decoding *>(info->client_data)->recovery, 1); }

void Ignore(j_common_ptr, int) {}

void NoteScanWork(j_common_ptr info) {
    auto &decoding = *static_cast<Decoding *>(info->client_data);
    const auto *decompressor = reinterpret_cast<j_decompress_ptr>(info);
    if (decompressor->input_scan_number == decoding.lastScan) return;
    decoding.lastScan = decompressor->input_scan_number;
    decoding.lastScanWork = Pavo::Image::JpgScanWork(*decompressor);
}

struct Decoded {
    bool ok = false;
    double ms = 0;
    uint64_t lastScanWork = 0;
};

// The whole file through libjpeg as the decoder drives it, every row into
// the same 16 rows.
Decoded Decode(const std::vector<uint8_t> &file) {
    Decoding decoding{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&decoding.errors);
    decoding.errors.error_exit = Fail;
    decoding.errors.emit_message = Ignore;
    decoding.monitor.progress_monitor = NoteScanWork;
    std::vector<uint8_t> rows;
    Decoded result;
    const std::clock_t start = std::clock();
    if (setjmp(decoding.recovery) == 0) {
        jpeg_create_decompress(&info);
        info.client_data = &decoding;
        info.progress = &decoding.monitor;
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        info.dct_method = JDCT_IFAST;
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        rows.resize(static_cast<size_t>(info.output_width) * 4 * 16);
        JSAMPROW pointers[16];
        for (JSAMPROW &pointer : pointers) pointer = rows.data();
        while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, pointers, 16);
        result.ok = true;
    }
    result.ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    result.lastScanWork = decoding.lastScanWork;
    jpeg_destroy_decompress(&info);
    return result;
}

// The fastest of three, against other work on the machine.
Decoded Fastest(const std::vector<uint8_t> &file) {
    Decoded best = Decode(file);
    for (int run = 1; run < 3; ++run) {
        const Decoded again = Decode(file);
        if (again.ms < best.ms) best = again;
    }
    return best;
}

enum class Frame { Grey, Cmyk, Ycc420, Sequential444 };

struct CostCase {
    const char *kind;
    bool arithmetic;
    bool restartEveryMcu;
    Frame frame;
    int side;
    std::vector<uint8_t> before;  // scans ahead of the measured ones
    std::vector<uint8_t> scan;    // the measured scan, whole
    int added;                    // copies of it in the second file only
};

std::vector<uint8_t> Headers(Frame frame, bool arithmetic, int side) {
    JpegColour colour = JpegColour::Grey;
    int sampling = 1;
    if (frame == Frame::Cmyk) colour = JpegColour::CmykAdobe;
    if (frame == Frame::Ycc420 || frame == Frame::Sequential444) colour = JpegColour::YCbCr;
    if (frame == Frame::Ycc420) sampling = 2;
    pvtest::JpegLayout layout =
        pvtest::MakeJpegLayout(colour, 16, 16, sampling, sampling, frame != Frame::Sequential444);
    layout.arithmetic = arithmetic;
    std::vector<uint8_t> file = pvtest::JpegHeadersOnly(layout);
    pvtest::ClaimJpegSize(file, static_cast<uint16_t>(side), static_cast<uint16_t>(side));
    return file;
}

// The first file holds the scans ahead and, when there are none, one copy
// of the measured scan (a file needs one); the second `added` copies more.
// An AC refinement costs most on coefficients that were zero, so its first
// copy is the one to measure.
std::vector<uint8_t> Made(const CostCase &c, bool more) {
    std::vector<uint8_t> file = Headers(c.frame, c.arithmetic, c.side);
    pvtest::AddJpegScans(file, c.before.empty() ? c.scan : c.before, 1);
    if (more) pvtest::AddJpegScans(file, c.scan, c.added);
    if (c.restartEveryMcu) pvtest::AddJpegRestartInterval(file, 1);
    return file;
}

// The first component's blocks, and in a scan over several (the fifth byte
// of its segment counts them) the others' too.
uint64_t BlocksInScan(const CostCase &c) {
    const uint64_t side = static_cast<uint64_t>(c.side + 7) / 8;
    if (c.scan[4] == 1) return side * side;
    if (c.frame == Frame::Cmyk) return 4 * side * side;
    const uint64_t chroma = (side + 1) / 2;
    return side * side + 2 * chroma * chroma;
}

std::vector<uint8_t> Costliest(ScanKind kind, int ss, int se, int ah, int al, const std::vector<uint8_t> &ids,
                               const std::vector<int> &blocks) {
    return pvtest::CostliestArithmeticScan(ArithmeticScanHeader{kind, ss, se, ah, al}, ids, blocks);
}

std::vector<CostCase> Cases() {
    const std::vector<uint8_t> dcFirst = pvtest::JpegScan({1}, 0, 0, 0, 0);
    const std::vector<uint8_t> dcFirstOneBit = pvtest::JpegScan({1}, 0, 0, 0, 1);
    const std::vector<uint8_t> cmyk = {'C', 'M', 'Y', 'K'};
    std::vector<CostCase> cases;
    // Huffman-coded scans cost most with no data at all: a decoder that ran
    // out decodes nothing, and a few bytes of data buy a few blocks.
    for (const bool restart : {false, true}) {
        cases.push_back({"DC first", false, restart, Frame::Grey, 16383, {}, dcFirst, 20});
        cases.push_back({"DC refinement", false, restart, Frame::Grey, 16383, dcFirstOneBit,
                         pvtest::JpegScan({1}, 0, 0, 1, 0), 20});
        cases.push_back(
            {"AC first 1-63", false, restart, Frame::Grey, 16383, dcFirst, pvtest::JpegScan({1}, 1, 63, 0, 0), 20});
        cases.push_back({"AC refinement 1-63", false, restart, Frame::Grey, 16383, dcFirst,
                         pvtest::JpegScan({1}, 1, 63, 1, 0), 20});
        cases.push_back(
            {"sequential", false, restart, Frame::Sequential444, 16383, {}, pvtest::JpegScan({1}, 0, 63, 0, 0), 20});
    }
    cases.push_back(
        {"DC first, 4 components", false, false, Frame::Cmyk, 16383, {}, pvtest::JpegScan(cmyk, 0, 0, 0, 0), 10});
    // Arithmetic-coded scans cost most when their first blocks teach the
    // decoder the costliest pattern, which it then decodes from the zeros
    // past the data in every block.
    cases.push_back(
        {"DC first", true, false, Frame::Grey, 16383, {}, Costliest(ScanKind::DcFirst, 0, 0, 0, 0, {1}, {1}), 5});
    cases.push_back({"DC first, 4 components",
                     true,
                     false,
                     Frame::Cmyk,
                     16383,
                     {},
                     Costliest(ScanKind::DcFirst, 0, 0, 0, 0, cmyk, {1, 1, 1, 1}),
                     2});
    cases.push_back({"DC first, 4:2:0",
                     true,
                     false,
                     Frame::Ycc420,
                     16383,
                     {},
                     Costliest(ScanKind::DcFirst, 0, 0, 0, 0, {1, 2, 3}, {4, 1, 1}),
                     3});
    cases.push_back(
        {"DC refinement", true, false, Frame::Grey, 16383, dcFirstOneBit, pvtest::JpegScan({1}, 0, 0, 1, 0), 15});
    cases.push_back({"AC first 1-1", true, false, Frame::Grey, 16383, dcFirst,
                     Costliest(ScanKind::AcFirst, 1, 1, 0, 0, {1}, {1}), 4});
    cases.push_back({"AC first 1-5", true, false, Frame::Grey, 8192, dcFirst,
                     Costliest(ScanKind::AcFirst, 1, 5, 0, 0, {1}, {1}), 3});
    cases.push_back({"AC first 1-16", true, false, Frame::Grey, 4096, dcFirst,
                     Costliest(ScanKind::AcFirst, 1, 16, 0, 0, {1}, {1}), 4});
    cases.push_back({"AC first 6-63", true, false, Frame::Grey, 4096, dcFirst,
                     Costliest(ScanKind::AcFirst, 6, 63, 0, 0, {1}, {1}), 2});
    cases.push_back({"AC first 1-63", true, false, Frame::Grey, 4096, dcFirst,
                     Costliest(ScanKind::AcFirst, 1, 63, 0, 0, {1}, {1}), 2});
    cases.push_back({"AC refinement 1-5", true, false, Frame::Grey, 16383, dcFirst,
                     Costliest(ScanKind::AcRefine, 1, 5, 1, 0, {1}, {1}), 1});
    cases.push_back({"AC refinement 1-16", true, false, Frame::Grey, 16383, dcFirst,
                     Costliest(ScanKind::AcRefine, 1, 16, 1, 0, {1}, {1}), 1});
    cases.push_back({"AC refinement 1-63", true, false, Frame::Grey, 16383, dcFirst,
                     Costliest(ScanKind::AcRefine, 1, 63, 1, 0, {1}, {1}), 1});
    cases.push_back({"sequential",
                     true,
                     false,
                     Frame::Sequential444,
                     4096,
                     {},
                     Costliest(ScanKind::Sequential, 0, 63, 0, 0, {1}, {1}),
                     2});
    // A restart resets the statistics, so past the first MCU each one
    // decodes from an untaught decoder.
    cases.push_back(
        {"DC first", true, true, Frame::Grey, 16383, {}, Costliest(ScanKind::DcFirst, 0, 0, 0, 0, {1}, {1}), 10});
    cases.push_back(
        {"DC refinement", true, true, Frame::Grey, 16383, dcFirstOneBit, pvtest::JpegScan({1}, 0, 0, 1, 0), 10});
    cases.push_back({"AC first 1-63", true, true, Frame::Grey, 16383, dcFirst,
                     Costliest(ScanKind::AcFirst, 1, 63, 0, 0, {1}, {1}), 10});
    cases.push_back({"AC refinement 1-63", true, true, Frame::Grey, 16383, dcFirst,
                     Costliest(ScanKind::AcRefine, 1, 63, 1, 0, {1}, {1}), 1});
    cases.push_back({"sequential",
                     true,
                     true,
                     Frame::Sequential444,
                     16383,
                     {},
                     Costliest(ScanKind::Sequential, 0, 63, 0, 0, {1}, {1}),
                     10});
    return cases;
}

const char *FrameName(Frame frame) {
    switch (frame) {
        case Frame::Grey:
            return "grey";
        case Frame::Cmyk:
            return "CMYK";
        case Frame::Ycc420:
            return "4:2:0";
        case Frame::Sequential444:
            return "4:4:4, one component a scan";
    }
    return "";
}

}  // namespace

int PrintJpegScanCosts() {
    std::printf(
        "| scan | coding | restart | picture | blocks a scan | ns a block | units a block | ns a unit |\n"
        "|---|---|---|---|---|---|---|---|\n");
    for (const CostCase &c : Cases()) {
        const Decoded one = Fastest(Made(c, false));
        const Decoded more = Fastest(Made(c, true));
        if (!one.ok || !more.ok) {
            std::fprintf(stderr, "%s: a file did not decode\n", c.kind);
            return 1;
        }
        const double blocks = static_cast<double>(BlocksInScan(c));
        const double ns = (more.ms - one.ms) * 1e6 / (c.added * blocks);
        const double units = static_cast<double>(more.lastScanWork) / blocks;
        std::printf("| %s | %s | %s | %s %d x %d | %.0f | %.2f | %.2f | %.2f |\n", c.kind,
                    c.arithmetic ? "arithmetic" : "Huffman", c.restartEveryMcu ? "every MCU" : "none",
                    FrameName(c.frame), c.side, c.side, blocks, ns, units, ns / units);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace pvbench
