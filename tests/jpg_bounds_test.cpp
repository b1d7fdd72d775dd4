// How much work a JPEG costs before the host has agreed to its size: the
// header read reads the header and nothing more, whatever the file claims;
// the scans are decoded at the frame request, and a file that needs more
// scans than any real picture has is refused there.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

}  // namespace
