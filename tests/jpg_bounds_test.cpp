// How much work a JPEG costs before the host has agreed to its size: the
// header read reads the header and nothing more, whatever the file claims;
// the scans are decoded at the frame request, and a file whose scans would
// cost more than any real picture's is refused there, before the scan that
// passes the budget is decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codecs/jpg_scan_limit.h"
#include "support/decode_session.h"
#include "support/jpeg_arithmetic_scan.h"
#include "support/jpeg_builder.h"
#include "support/memory_stream.h"

namespace {

using pvtest::Call;
using pvtest::CallRecord;
using pvtest::DecodeSession;
using pvtest::JpegColour;
using pvtest::JpegLayout;

// Quality 95, so that even small pictures take more than one input block.
JpegLayout Layout(JpegColour colour, int width, int height, int sampling, bool progressive) {
    JpegLayout layout = pvtest::MakeJpegLayout(colour, width, height, sampling, sampling, progressive);
    layout.quality = 95;
    return layout;
}

// A 16 x 16 progressive file claiming the largest size a frame may have,
// followed by a thousand scans without data: started, it would need a
// coefficient buffer of 1.5 GiB (2 GiB for CMYK) and walk every block of the
// claimed picture once per scan.
std::vector<uint8_t> ClaimedHuge(JpegColour colour) {
    std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(colour, 16, 16, 1, true));
    pvtest::ClaimJpegSize(file, 16383, 16383);
    pvtest::AddJpegScans(file, pvtest::JpegScan({1}, 1, 63, 0, 0), 1000);
    return file;
}

struct HeaderCase {
    const char *name;
    std::vector<uint8_t> file;
    int32_t width;
    int32_t height;
    bool decodable;  // small enough to request its frame here
};

// Under a libjpeg memory ceiling of 1 MB, far below any of the claimed
// pictures' coefficients, the header read succeeds and makes exactly the
// probe and one block read; a file of a normal size then decodes in full.
TEST(JpgBounds, HeaderReadReadsTheHeaderOnly) {
    const HeaderCase cases[] = {
        {"progressive 4:2:0", pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 128, 96, 2, true)), 128, 96, true},
        {"progressive CMYK", pvtest::BuildJpeg(Layout(JpegColour::CmykAdobe, 96, 64, 1, true)), 96, 64, true},
        {"baseline 4:2:0", pvtest::BuildJpeg(Layout(JpegColour::YCbCr, 128, 96, 2, false)), 128, 96, true},
        {"progressive 4:4:4 claiming 16383 x 16383", ClaimedHuge(JpegColour::YCbCr), 16383, 16383, false},
        {"progressive CMYK claiming 16383 x 16383", ClaimedHuge(JpegColour::CmykAdobe), 16383, 16383, false},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.file.size(), 4096u);
        ASSERT_LT(pvtest::FindJpegMarker(c.file, 0xDA), 4096);
        pvtest::JpegMemoryCeiling ceiling("1M");
        DecodeSession session(c.file);
        ASSERT_TRUE(session.info());
        EXPECT_EQ(session.context().width, c.width);
        EXPECT_EQ(session.context().height, c.height);
        const std::vector<CallRecord> expected = {
            pvtest::ReadRecord(8, 8, 0), {Call::Seek, -8, 1, 0, 8, 0}, pvtest::ReadRecord(4096, 4096, 0)};
        EXPECT_TRUE(session.source().calls() == expected) << session.source().describeCalls();
        if (!c.decodable) continue;
        session.allocate();
        ASSERT_TRUE(session.frame());
        EXPECT_EQ(session.source().position(), c.file.size());
        const pvtest::JpegReference reference = pvtest::JpegReferenceDecode(c.file);
        ASSERT_TRUE(reference.ok);
        EXPECT_TRUE(session.packed() == reference.bgra);
        EXPECT_TRUE(session.guardIntact());
    }
}

struct ScanCase {
    const char *name;
    JpegLayout layout;
    int scans;  // in all, the file's own and the added ones
    bool decodes;
};

// Scans added to a progressive greyscale file refine the DC coefficients by
// a zero bit each (libjpeg warns of the odd progression and goes on), so
// every file that decodes gives the picture of the file as written.
TEST(JpgBounds, FilesNeedingMoreThan500ScansFailTheirFrameRequest) {
    const JpegLayout grey = Layout(JpegColour::Grey, 16, 16, 1, true);
    const ScanCase cases[] = {
        {"as written", grey, 0, true},
        {"300 scans", grey, 300, true},
        {"500 scans", grey, 500, true},
        {"501 scans", grey, 501, false},
        {"2000 scans", grey, 2000, false},
        // Few scans of many rows: libjpeg reports progress once per row of
        // blocks in every scan, more than 500 times here.
        {"8192 rows", Layout(JpegColour::Grey, 16, 8192, 1, true), 0, true},
    };
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> written = pvtest::BuildJpeg(c.layout);
        const pvtest::JpegReference reference = pvtest::JpegReferenceDecode(written);
        ASSERT_TRUE(reference.ok);
        std::vector<uint8_t> file = written;
        if (c.scans > 0) {
            // Four blocks: four zero bits, then the padding of one bits.
            const int added = c.scans - pvtest::CountJpegScans(written);
            ASSERT_GT(added, 0);
            pvtest::AddJpegScans(file, pvtest::JpegScan({1}, 0, 0, 1, 0, {0x0F}), added);
            ASSERT_EQ(pvtest::CountJpegScans(file), c.scans);
        }
        DecodeSession session(file);
        ASSERT_TRUE(session.info());
        session.allocate();
        EXPECT_EQ(session.frame(), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(session.context().state, 1);
            EXPECT_TRUE(session.packed() == reference.bgra);
            EXPECT_TRUE(session.guardIntact());
        } else {
            EXPECT_EQ(session.context().state, 2);
            EXPECT_TRUE(session.untouched());
        }
    }
}

// A CMYK progressive file claiming 16383 x 816 (2048 x 102 MCUs of four
// blocks), reduced to its headers and DC table, then bare DC scans over the
// four components, the first and then refinements, up to the most the work
// budget allows, or one more: each scan walks every block. The scan counts
// stay under the limit on scans, so only the work decides. Pitch 0 and a
// one-row buffer keep the host's side small: every row is written over the
// first, which ends as the claimed picture's last row, all zero coefficients
// (samples 128, inverted by the Adobe marker).
TEST(JpgBounds, FilesWhoseScansPassTheWorkBudgetFailTheirFrameRequest) {
    constexpr uint16_t kWidth = 16383;
    constexpr uint16_t kHeight = 816;
    constexpr uint64_t kBlocks = uint64_t{2048} * 102 * 4;
    const std::vector<uint8_t> cmyk = {'C', 'M', 'Y', 'K'};
    const int most = static_cast<int>(Pavo::Image::kJpgMaxScanWork / kBlocks);
    ASSERT_LT(most, Pavo::Image::kJpgMaxScans);
    for (const int scans : {most, most + 1}) {
        SCOPED_TRACE(scans);
        std::vector<uint8_t> file = pvtest::BuildJpeg(Layout(JpegColour::CmykAdobe, 16, 16, 1, true));
        ASSERT_TRUE(pvtest::ClaimJpegSize(file, kWidth, kHeight));
        pvtest::KeepJpegScans(file, 0);
        pvtest::AddJpegScans(file, pvtest::JpegScan(cmyk, 0, 0, 0, 1), 1);
        pvtest::AddJpegScans(file, pvtest::JpegScan(cmyk, 0, 0, 1, 0), scans - 1);
        ASSERT_EQ(pvtest::CountJpegScans(file), scans);
        DecodeSession session(file);
        ASSERT_TRUE(session.info());
        session.allocate(0, 1);
        const bool decodes = scans == most;
        EXPECT_EQ(session.frame(), decodes);
        if (decodes) {
            EXPECT_EQ(session.context().state, 1);
            for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(session.pixel(x, 0), 0xFF404040u) << "x " << x;
            EXPECT_TRUE(session.guardIntact());
        } else {
            EXPECT_EQ(session.context().state, 2);
            EXPECT_TRUE(session.untouched());
        }
    }
}

// A scan as JpgScanWork sees it: the layout libjpeg sets up for it and the
// scan header's parameters.
struct ScanLayout {
    JDIMENSION mcusPerRow;
    JDIMENSION mcuRows;
    int blocksInMcu;
    unsigned int restartInterval;
    bool arithmetic;
    bool progressive;
    int ss;
    int se;
    int ah;
};

jpeg_decompress_struct InfoOf(const ScanLayout &scan) {
    jpeg_decompress_struct info{};
    info.MCUs_per_row = scan.mcusPerRow;
    info.MCU_rows_in_scan = scan.mcuRows;
    info.blocks_in_MCU = scan.blocksInMcu;
    info.restart_interval = scan.restartInterval;
    info.arith_code = scan.arithmetic ? TRUE : FALSE;
    info.progressive_mode = scan.progressive ? TRUE : FALSE;
    info.Ss = scan.ss;
    info.Se = scan.se;
    info.Ah = scan.ah;
    return info;
}

struct ScanWorkCase {
    const char *name;
    ScanLayout scan;
    uint64_t work;
};

// What one scan counts against the budget: a unit for each block of a
// Huffman-coded scan, whatever its kind, and two for each restart interval
// begun; for each block of an arithmetic-coded one what decoding all its
// coefficients at their costliest costs, by the scan's kind and band, and
// four for each restart interval.
TEST(JpgBounds, ScanWorkCountsBlocksRestartsAndWhatEachKindCosts) {
    const ScanWorkCase cases[] = {
        {"Huffman, one component", {2048, 2048, 1, 0, false, true, 1, 63, 0}, 2048ull * 2048},
        {"Huffman, four components interleaved", {2048, 2048, 4, 0, false, true, 0, 0, 0}, 4ull * 2048 * 2048},
        {"Huffman, 4:2:0 interleaved", {1024, 1024, 6, 0, false, true, 0, 0, 1}, 6ull * 1024 * 1024},
        {"Huffman sequential", {1024, 1024, 6, 0, false, false, 0, 63, 0}, 6ull * 1024 * 1024},
        {"Huffman, restart every MCU", {100, 10, 4, 1, false, true, 0, 0, 0}, 4000 + 2 * 1000},
        {"Huffman, restart every 64 MCUs, the last interval short",
         {100, 10, 1, 64, false, true, 1, 5, 0},
         1000 + 2 * 16},
        {"arithmetic DC first", {100, 10, 4, 0, true, true, 0, 0, 0}, 18 * 4000},
        {"arithmetic DC refinement", {100, 10, 4, 0, true, true, 0, 0, 1}, 6 * 4000},
        {"arithmetic AC first, one coefficient", {100, 10, 1, 0, true, true, 1, 1, 0}, 17 * 1000},
        {"arithmetic AC first, 1-5", {100, 10, 1, 0, true, true, 1, 5, 0}, 81 * 1000},
        {"arithmetic AC first, 6-63", {100, 10, 1, 0, true, true, 6, 63, 0}, 929 * 1000},
        {"arithmetic AC first, 1-63", {100, 10, 1, 0, true, true, 1, 63, 0}, 1009 * 1000},
        {"arithmetic AC refinement, 1-5", {100, 10, 1, 0, true, true, 1, 5, 1}, 11 * 1000},
        {"arithmetic AC refinement, 1-63", {100, 10, 1, 0, true, true, 1, 63, 1}, 127 * 1000},
        // Every coefficient, whatever the header says.
        {"arithmetic sequential", {100, 10, 6, 0, true, false, 0, 0, 0}, 1027 * 6000},
        {"arithmetic, restart every MCU", {100, 10, 1, 1, true, true, 1, 63, 1}, 127 * 1000 + 4 * 1000},
    };
    for (const ScanWorkCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pavo::Image::JpgScanWork(InfoOf(c.scan)), c.work);
    }
}

struct Component {
    int h;
    int v;
};

// The work of libjpeg's own progressive script over a `width` x `height`
// frame of these components, each scan's layout worked out as libjpeg does:
// a scan of one component walks its blocks, an interleaved one whole MCUs.
uint64_t ScriptWork(J_COLOR_SPACE space, const std::vector<Component> &components, int width, int height,
                    bool arithmetic) {
    jpeg_compress_struct writer{};
    jpeg_error_mgr errors{};
    writer.err = jpeg_std_error(&errors);
    jpeg_create_compress(&writer);
    writer.in_color_space = space;
    writer.input_components = static_cast<int>(components.size());
    jpeg_set_defaults(&writer);
    jpeg_simple_progression(&writer);
    int maxH = 1;
    int maxV = 1;
    for (const Component &c : components) {
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    const auto up = [](int64_t value, int64_t by) { return static_cast<JDIMENSION>((value + by - 1) / by); };
    uint64_t work = 0;
    for (int i = 0; i < writer.num_scans; ++i) {
        const jpeg_scan_info &script = writer.scan_info[i];
        ScanLayout scan{0, 0, 0, 0, arithmetic, true, script.Ss, script.Se, script.Ah};
        if (script.comps_in_scan == 1) {
            const Component &c = components[static_cast<size_t>(script.component_index[0])];
            scan.mcusPerRow = up(int64_t{width} * c.h, int64_t{maxH} * 8);
            scan.mcuRows = up(int64_t{height} * c.v, int64_t{maxV} * 8);
            scan.blocksInMcu = 1;
        } else {
            scan.mcusPerRow = up(width, int64_t{maxH} * 8);
            scan.mcuRows = up(height, int64_t{maxV} * 8);
            for (int k = 0; k < script.comps_in_scan; ++k) {
                const Component &c = components[static_cast<size_t>(script.component_index[k])];
                scan.blocksInMcu += c.h * c.v;
            }
        }
        work += Pavo::Image::JpgScanWork(InfoOf(scan));
    }
    jpeg_destroy_compress(&writer);
    return work;
}

// Huffman-coded progressive photos of the largest size, as libjpeg writes
// them, need a quarter of the budget at most; arithmetic-coded ones are
// counted at what their scans could cost, and fit up to about 14 million
// pixels at 4:2:0.
TEST(JpgBounds, ProgressivePhotosOfTheLargestSizeFitTheBudget) {
    const std::vector<Component> ycc420 = {{2, 2}, {1, 1}, {1, 1}};
    const std::vector<Component> ycc444 = {{1, 1}, {1, 1}, {1, 1}};
    const std::vector<Component> cmyk = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    const std::vector<Component> grey = {{1, 1}};
    constexpr uint64_t kBudget = Pavo::Image::kJpgMaxScanWork;
    EXPECT_LE(ScriptWork(JCS_RGB, ycc420, 16383, 16383, false), kBudget / 4);
    EXPECT_LE(ScriptWork(JCS_RGB, ycc444, 16383, 16383, false), kBudget / 4);
    EXPECT_LE(ScriptWork(JCS_CMYK, cmyk, 16383, 16383, false), kBudget / 4);
    EXPECT_LE(ScriptWork(JCS_GRAYSCALE, grey, 16383, 16383, false), kBudget / 4);
    EXPECT_LE(ScriptWork(JCS_RGB, ycc420, 4500, 3000, true), kBudget);
    EXPECT_GT(ScriptWork(JCS_RGB, ycc420, 4096, 4096, true), kBudget);
}

// A progressive arithmetic-coded greyscale file: a DC first scan, then an AC
// first scan over coefficients 1-63, both with the costliest data, the AC
// scan's taught over 400 blocks so that its data runs past the first input
// block.
std::vector<uint8_t> CostliestAcScanFile(uint16_t side) {
    JpegLayout layout = pvtest::MakeJpegLayout(JpegColour::Grey, 16, 16, 1, 1, true);
    layout.arithmetic = true;
    std::vector<uint8_t> file = pvtest::JpegHeadersOnly(layout);
    pvtest::ClaimJpegSize(file, side, side);
    const pvtest::ArithmeticScanHeader dc{pvtest::ScanKind::DcFirst, 0, 0, 0, 0};
    const pvtest::ArithmeticScanHeader ac{pvtest::ScanKind::AcFirst, 1, 63, 0, 0};
    pvtest::AddJpegScans(file, pvtest::CostliestArithmeticScan(dc, {1}, {1}), 1);
    const std::vector<uint8_t> data = pvtest::ArithmeticScanData(ac, pvtest::CostliestBlocks(ac, 400, {1}));
    pvtest::AddJpegScans(file, pvtest::JpegScan({1}, 1, 63, 0, 0, data), 1);
    return file;
}

// Claiming 6000 x 6000, the AC scan alone would cost about 2 s (560,000
// blocks at 4 us), and 568 million units pass the budget: the frame request
// fails at its header, without reading a byte past the input block it lies
// in, and writes nothing. The same bytes claiming 512 x 512 decode as
// libjpeg decodes them.
TEST(JpgBounds, CostliestArithmeticScanIsRefusedBeforeItsDataIsRead) {
    const std::vector<uint8_t> refused = CostliestAcScanFile(6000);
    ASSERT_LT(pvtest::FindJpegMarker(refused, 0xDA) + 0, 4096);
    ASSERT_GT(refused.size(), 3u * 4096);
    {
        DecodeSession session(refused);
        ASSERT_TRUE(session.info());
        session.allocate(0, 1);
        EXPECT_FALSE(session.frame());
        EXPECT_EQ(session.context().state, 2);
        EXPECT_TRUE(session.untouched());
        const std::vector<CallRecord> expected = {
            pvtest::ReadRecord(8, 8, 0), {Call::Seek, -8, 1, 0, 8, 0}, pvtest::ReadRecord(4096, 4096, 0)};
        EXPECT_TRUE(session.source().calls() == expected) << session.source().describeCalls();
    }
    const std::vector<uint8_t> admitted = CostliestAcScanFile(512);
    const pvtest::JpegReference reference = pvtest::JpegReferenceDecode(admitted);
    ASSERT_TRUE(reference.ok);
    DecodeSession session(admitted);
    ASSERT_TRUE(session.decode());
    EXPECT_EQ(session.source().position(), admitted.size());
    EXPECT_TRUE(session.packed() == reference.bgra);
}

}  // namespace
