// How much work a JPEG costs before the host has agreed to its size: the
// header read reads the header and nothing more, whatever the file claims;
// the scans are decoded at the frame request, and a file that needs more
// scans than any real picture has is refused there.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codecs/jpg_scan_limit.h"
#include "support/decode_session.h"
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

struct ScanWorkCase {
    const char *name;
    JDIMENSION mcusPerRow;
    JDIMENSION mcuRows;
    int blocksInMcu;
    unsigned int restartInterval;
    bool arithmetic;
    uint64_t work;
};

// What one scan counts against the budget, from the layout libjpeg sets up
// for it: its blocks, four more per restart interval begun, and eight times
// all of that when the file is arithmetic-coded.
TEST(JpgBounds, ScanWorkCountsBlocksRestartsAndArithmeticCoding) {
    const ScanWorkCase cases[] = {
        {"one component", 2048, 2048, 1, 0, false, 2048ull * 2048},
        {"four components interleaved", 2048, 2048, 4, 0, false, 4ull * 2048 * 2048},
        {"4:2:0 interleaved", 1024, 1024, 6, 0, false, 6ull * 1024 * 1024},
        {"restart every MCU", 100, 10, 4, 1, false, 4000 + 4 * 1000},
        {"restart every 64 MCUs, the last interval short", 100, 10, 1, 64, false, 1000 + 4 * 16},
        {"arithmetic", 100, 10, 4, 0, true, 8 * 4000},
        {"arithmetic, restart every MCU", 100, 10, 1, 1, true, 8 * (1000 + 4 * 1000)},
    };
    for (const ScanWorkCase &c : cases) {
        SCOPED_TRACE(c.name);
        jpeg_decompress_struct info{};
        info.MCUs_per_row = c.mcusPerRow;
        info.MCU_rows_in_scan = c.mcuRows;
        info.blocks_in_MCU = c.blocksInMcu;
        info.restart_interval = c.restartInterval;
        info.arith_code = c.arithmetic ? TRUE : FALSE;
        EXPECT_EQ(Pavo::Image::JpgScanWork(info), c.work);
    }
}

}  // namespace
