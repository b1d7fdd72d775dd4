// Decode options: a JPEG decoded at 1/2, 1/4 or 1/8 of each side, or with the
// accurate integer DCT, gives libjpeg's own pixels at libjpeg's own size, bare
// and inside a container; every other format takes only the defaults; a
// refused call changes nothing; and a frame request with options keeps the
// promises of one without: the host's fields checked, the buffer untouched
// on refusal, the same stream calls, the scan budget.
#include "api/decode_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "codecs/jpg_scan_limit.h"
#include "support/bmp_builder.h"
#include "support/decode.h"
#include "support/decode_session.h"
#include "support/gif_builder.h"
#include "support/jpeg_builder.h"
#include "support/memory_stream.h"
#include "support/png_builder.h"
#include "support/qbx_builder.h"

namespace {

using pvtest::Bytes;
using pvtest::DecodeSession;
using pvtest::JpegColour;
using pvtest::JpegLayout;

constexpr int32_t kScales[] = {1, 2, 4, 8};
constexpr int32_t kDcts[] = {PV_DCT_FAST, PV_DCT_ACCURATE};

int32_t Scaled(int32_t side, int32_t denominator) { return (side + denominator - 1) / denominator; }

pvtest::JpegReferenceSettings Settings(int32_t scale, int32_t dct) {
    return {static_cast<unsigned int>(scale), dct == PV_DCT_ACCURATE};
}

std::string Describe(int32_t scale, int32_t dct) {
    return "1/" + std::to_string(scale) + (dct == PV_DCT_ACCURATE ? " accurate" : " fast");
}

Bytes Jpeg(int width, int height) {
    JpegLayout layout;
    layout.width = width;
    layout.height = height;
    return pvtest::BuildJpeg(layout);
}

Bytes Png(int width, int height) {
    pvtest::PngLayout picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = 2;
    for (int i = 0; i < width * height; ++i) {
        picture.samples.insert(picture.samples.end(), {static_cast<uint16_t>(i & 255), 7, 200});
    }
    return pvtest::BuildPng(picture);
}

Bytes Bmp(int width, int height) {
    std::vector<std::vector<uint32_t>> rows(height, std::vector<uint32_t>(width, 0x123456));
    return pvtest::BuildBmp(pvtest::PictureLayout(24, rows, true));
}

Bytes Gif(int width, int height) {
    pvtest::GifBuilder gif(width, height, pvtest::DistinctColours(4));
    gif.image(pvtest::SolidImage(0, 0, width, height, 1)).trailer();
    return gif.bytes();
}

// --- sizes and pixels ----------------------------------------------------------

struct LayoutCase {
    const char *name;
    JpegLayout layout;
};
// By name: GoogleTest would otherwise print the layout's bytes, padding
// included.
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

JpegLayout WithRestarts(JpegLayout layout) {
    layout.restartRows = 1;
    return layout;
}

// Odd sizes, every colour space and sampling, progressive and restart
// intervals: the scaled size rounds up on each side, as libjpeg's does.
const LayoutCase kLayouts[] = {
    {"YCbCr420Odd", pvtest::MakeJpegLayout(JpegColour::YCbCr, 33, 17, 2, 2, false)},
    {"YCbCr422Progressive", pvtest::MakeJpegLayout(JpegColour::YCbCr, 45, 31, 2, 1, true)},
    {"YCbCr444", pvtest::MakeJpegLayout(JpegColour::YCbCr, 29, 13, 1, 1, false)},
    {"Grey", pvtest::MakeJpegLayout(JpegColour::Grey, 7, 9, 1, 1, false)},
    {"Rgb", pvtest::MakeJpegLayout(JpegColour::Rgb, 10, 10, 1, 1, false)},
    {"CmykAdobeProgressive", pvtest::MakeJpegLayout(JpegColour::CmykAdobe, 19, 11, 1, 1, true)},
    {"CmykPlain", pvtest::MakeJpegLayout(JpegColour::CmykPlain, 17, 9, 1, 1, false)},
    {"Ycck", pvtest::MakeJpegLayout(JpegColour::Ycck, 23, 5, 2, 2, false)},
    {"OnePixel", pvtest::MakeJpegLayout(JpegColour::YCbCr, 1, 1, 2, 2, false)},
    {"WideAndLow", pvtest::MakeJpegLayout(JpegColour::YCbCr, 257, 3, 2, 2, false)},
    {"Restarts", WithRestarts(pvtest::MakeJpegLayout(JpegColour::YCbCr, 64, 41, 2, 2, false))},
};

class ScaledJpeg : public testing::TestWithParam<LayoutCase> {};

TEST_P(ScaledJpeg, FramesHaveLibjpegsSizeAndPixels) {
    const JpegLayout &layout = GetParam().layout;
    const Bytes file = pvtest::BuildJpeg(layout);
    for (const int32_t scale : kScales) {
        for (const int32_t dct : kDcts) {
            SCOPED_TRACE(Describe(scale, dct));
            const pvtest::JpegReference reference = pvtest::JpegReferenceDecode(file, Settings(scale, dct));
            ASSERT_TRUE(reference.ok);
            EXPECT_EQ(reference.width, Scaled(layout.width, scale));
            EXPECT_EQ(reference.height, Scaled(layout.height, scale));
            for (const bool inContainer : {false, true}) {
                SCOPED_TRACE(inContainer ? "in a container" : "bare");
                DecodeSession session(inContainer ? pvtest::QbxContainer({}, file) : file);
                ASSERT_TRUE(session.info());
                DecodeOptions record = pvtest::MakeDecodeOptions(scale, dct);
                ASSERT_EQ(pvSetDecodeOptions(&session.context(), &record), 1);
                EXPECT_EQ(record.structSize, sizeof record);
                EXPECT_EQ(record.scaleDenominator, scale);
                EXPECT_EQ(record.dct, dct);
                EXPECT_EQ(record.frameWidth, reference.width);
                EXPECT_EQ(record.frameHeight, reference.height);
                // pvReadImageInfo's report stands until the host changes it.
                EXPECT_EQ(session.context().width, layout.width);
                EXPECT_EQ(session.context().height, layout.height);
                session.context().width = record.frameWidth;
                session.context().height = record.frameHeight;
                session.allocate();
                ASSERT_TRUE(session.frame());
                EXPECT_TRUE(session.packed() == reference.bgra);
                EXPECT_TRUE(session.guardIntact());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScaledJpeg, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

// Every corpus file libjpeg decodes whole decodes to libjpeg's pixels at each
// scale and with either DCT; the accurate DCT changes the pixels of most.
TEST(DecodeOptionsCorpus, JpegFramesEqualLibjpegsAtEveryScaleAndDct) {
    const std::filesystem::path corpus = pvtest::CorpusDir();
    const std::vector<std::filesystem::path> files =
        corpus.empty() ? std::vector<std::filesystem::path>{}
                       : pvtest::FilesBelow(corpus / "jpeg", {".jpg", ".jpeg", ".mpo"});
    if (files.empty()) GTEST_SKIP() << "no JPEG corpus";
    int compared = 0;
    int changedByAccurateDct = 0;
    for (const std::filesystem::path &path : files) {
        SCOPED_TRACE(path.string());
        const Bytes bytes = pvtest::ReadFile(path);
        const pvtest::JpegReference fast = pvtest::JpegReferenceDecode(bytes);
        if (!fast.ok || !pvtest::SizeInLimits(fast.width, fast.height)) continue;
        ++compared;
        for (const int32_t scale : kScales) {
            for (const int32_t dct : kDcts) {
                SCOPED_TRACE(Describe(scale, dct));
                const pvtest::JpegReference reference = pvtest::JpegReferenceDecode(bytes, Settings(scale, dct));
                ASSERT_TRUE(reference.ok);
                const DecodeOptions record = pvtest::MakeDecodeOptions(scale, dct);
                const pvtest::Decoded decoded = pvtest::DecodeBytes(bytes, 0, &record);
                ASSERT_TRUE(decoded.optionsOk);
                EXPECT_TRUE(decoded.frameOk);
                EXPECT_EQ(decoded.width, reference.width);
                EXPECT_EQ(decoded.height, reference.height);
                EXPECT_TRUE(decoded.pixels == reference.bgra);
                if (scale == 1 && dct == PV_DCT_ACCURATE && reference.bgra != fast.bgra) ++changedByAccurateDct;
            }
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(changedByAccurateDct, compared / 2);
}

// The defaults are the decode of a host that never sets options: the same
// pixels from the same stream calls.
TEST(DecodeOptions, DefaultsDecodeAsNoOptions) {
    const Bytes images[] = {Jpeg(33, 17), Png(5, 3), Bmp(6, 2), Gif(4, 4), pvtest::QbxContainer({}, Jpeg(9, 7))};
    for (const Bytes &image : images) {
        DecodeSession plain(image);
        ASSERT_TRUE(plain.decode());
        DecodeSession withDefaults(image);
        ASSERT_TRUE(withDefaults.info());
        ASSERT_TRUE(withDefaults.options(1, PV_DCT_FAST));
        withDefaults.allocate();
        ASSERT_TRUE(withDefaults.frame());
        EXPECT_TRUE(withDefaults.buffer() == plain.buffer());
        EXPECT_TRUE(withDefaults.source().calls() == plain.source().calls()) << withDefaults.source().describeCalls();
    }
}

// --- what is refused -----------------------------------------------------------

// A record with room behind it, for structSize values above this header's
// record: the library reads what the size covers.
struct LargeRecord {
    DecodeOptions record;
    uint8_t tail[Pavo::Image::kMaxOptionsRecordSize + 16 - sizeof(DecodeOptions)];
};

struct OptionsCase {
    const char *name;
    Bytes (*image)();
    void (*fill)(LargeRecord &);  // changes the record of 1/2 and the fast DCT
    bool taken;
    int32_t width = 0;  // the frame size when taken
    int32_t height = 0;
};

Bytes JpegImage() { return Jpeg(33, 17); }
Bytes PngImage() { return Png(33, 17); }
Bytes BmpImage() { return Bmp(33, 17); }
Bytes GifImage() { return Gif(33, 17); }
Bytes JpegInContainer() { return pvtest::QbxContainer({}, JpegImage()); }
Bytes JpegInTwoContainers() { return pvtest::NestedContainers(2, JpegImage()); }
Bytes PngInContainer() { return pvtest::QbxContainer({}, PngImage()); }
// A header's claim beyond the limits, which no frame request decodes at any
// scale, though 1/8 of it would fit them.
Bytes JpegClaimingAboveTheLimits() {
    Bytes file = JpegImage();
    pvtest::ClaimJpegSize(file, 65500, 100);
    return file;
}

void Defaults(LargeRecord &r) { r.record.scaleDenominator = 1; }
void Accurate(LargeRecord &r) {
    r.record.scaleDenominator = 1;
    r.record.dct = PV_DCT_ACCURATE;
}
void Half(LargeRecord &) {}
void Eighth(LargeRecord &r) { r.record.scaleDenominator = 8; }

const OptionsCase kOptionsCases[] = {
    {"JpegHalf", JpegImage, Half, true, 17, 9},
    {"JpegEighth", JpegImage, Eighth, true, 5, 3},
    {"JpegAccurate", JpegImage, Accurate, true, 33, 17},
    {"JpegDefaults", JpegImage, Defaults, true, 33, 17},
    {"JpegInContainerHalf", JpegInContainer, Half, true, 17, 9},
    {"JpegInTwoContainersEighth", JpegInTwoContainers, Eighth, true, 5, 3},
    // Formats without options take the defaults only.
    {"PngDefaults", PngImage, Defaults, true, 33, 17},
    {"BmpDefaults", BmpImage, Defaults, true, 33, 17},
    {"GifDefaults", GifImage, Defaults, true, 33, 17},
    {"PngInContainerDefaults", PngInContainer, Defaults, true, 33, 17},
    {"PngHalf", PngImage, Half, false},
    {"PngAccurate", PngImage, Accurate, false},
    {"BmpHalf", BmpImage, Half, false},
    {"BmpAccurate", BmpImage, Accurate, false},
    {"GifEighth", GifImage, Eighth, false},
    {"GifAccurate", GifImage, Accurate, false},
    {"PngInContainerHalf", PngInContainer, Half, false},
    {"JpegClaimingAboveTheLimits", JpegClaimingAboveTheLimits, Eighth, false},
    {"JpegClaimingAboveTheLimitsDefaults", JpegClaimingAboveTheLimits, Defaults, false},
    // Values.
    {"ScaleZero", JpegImage, [](LargeRecord &r) { r.record.scaleDenominator = 0; }, false},
    {"ScaleThree", JpegImage, [](LargeRecord &r) { r.record.scaleDenominator = 3; }, false},
    {"ScaleSixteen", JpegImage, [](LargeRecord &r) { r.record.scaleDenominator = 16; }, false},
    {"ScaleNegative", JpegImage, [](LargeRecord &r) { r.record.scaleDenominator = -2; }, false},
    {"DctTwo", JpegImage, [](LargeRecord &r) { r.record.dct = 2; }, false},
    {"DctNegative", JpegImage, [](LargeRecord &r) { r.record.dct = -1; }, false},
    // Sizes: this header's, or a newer host's larger record whose further
    // fields are all 0.
    {"SizeZero", JpegImage, [](LargeRecord &r) { r.record.structSize = 0; }, false},
    {"SizeOneFieldShort", JpegImage, [](LargeRecord &r) { r.record.structSize = sizeof(DecodeOptions) - 4; }, false},
    {"SizeNotWhole32BitFields", JpegImage, [](LargeRecord &r) { r.record.structSize = sizeof(DecodeOptions) + 1; },
     false},
    {"SizeOneFieldMoreOfZeros", JpegImage, [](LargeRecord &r) { r.record.structSize = sizeof(DecodeOptions) + 4; },
     true, 17, 9},
    {"SizeLargestOfZeros", JpegImage, [](LargeRecord &r) { r.record.structSize = Pavo::Image::kMaxOptionsRecordSize; },
     true, 17, 9},
    {"SizeOneFieldMoreAskingSomething", JpegImage,
     [](LargeRecord &r) {
         r.record.structSize = sizeof(DecodeOptions) + 4;
         r.tail[3] = 1;
     },
     false},
    {"SizeLargestWithItsLastByteSet", JpegImage,
     [](LargeRecord &r) {
         r.record.structSize = Pavo::Image::kMaxOptionsRecordSize;
         r.tail[Pavo::Image::kMaxOptionsRecordSize - sizeof(DecodeOptions) - 1] = 1;
     },
     false},
    {"SizeAboveTheLargest", JpegImage,
     [](LargeRecord &r) { r.record.structSize = Pavo::Image::kMaxOptionsRecordSize + 4; }, false},
};

class DecodeOptionsCall : public testing::TestWithParam<OptionsCase> {};

// Taken: the record's frame size is written and the frame request decodes at
// it. Refused: 0, and nothing changes, the record, the context and its
// requests: the frame decodes at the reported size, as without the call.
TEST_P(DecodeOptionsCall, IsTakenOrChangesNothing) {
    const OptionsCase &c = GetParam();
    const Bytes image = c.image();
    DecodeSession session(image);
    ASSERT_TRUE(session.info());
    DecodeContext &context = session.context();
    LargeRecord large;
    std::memset(&large, 0, sizeof large);
    large.record = pvtest::MakeDecodeOptions(2);
    c.fill(large);
    const LargeRecord before = large;
    const DecodeContext contextBefore = context;
    session.source().clearCalls();

    const int32_t result = pvSetDecodeOptions(&context, &large.record);
    EXPECT_TRUE(session.source().calls().empty()) << session.source().describeCalls();
    EXPECT_EQ(std::memcmp(&context, &contextBefore, sizeof context), 0);
    if (!c.taken) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::memcmp(&large, &before, sizeof large), 0);
        if (!session.sizeInLimits()) return;
        DecodeSession plain(image);
        ASSERT_TRUE(plain.decode());
        session.allocate();
        EXPECT_TRUE(session.frame());
        EXPECT_TRUE(session.buffer() == plain.buffer());
        return;
    }
    ASSERT_EQ(result, 1);
    EXPECT_EQ(large.record.frameWidth, c.width);
    EXPECT_EQ(large.record.frameHeight, c.height);
    // Only the two output fields are written.
    LargeRecord expected = before;
    expected.record.frameWidth = c.width;
    expected.record.frameHeight = c.height;
    EXPECT_EQ(std::memcmp(&large, &expected, sizeof large), 0);
    context.width = c.width;
    context.height = c.height;
    session.allocate();
    EXPECT_TRUE(session.frame());
    EXPECT_TRUE(session.guardIntact());
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeOptionsCall, testing::ValuesIn(kOptionsCases),
                         [](const testing::TestParamInfo<OptionsCase> &info) { return std::string(info.param.name); });

TEST(DecodeOptions, RefusedOutsideStateOne) {
    DecodeOptions record = pvtest::MakeDecodeOptions(2);
    const DecodeOptions untouched = record;
    EXPECT_EQ(pvSetDecodeOptions(nullptr, &record), 0);

    // Before the header read: refused, and the header read still works.
    DecodeSession fresh(JpegImage());
    EXPECT_EQ(pvSetDecodeOptions(&fresh.context(), &record), 0);
    EXPECT_EQ(fresh.context().state, 0);
    EXPECT_TRUE(fresh.source().calls().empty());
    ASSERT_TRUE(fresh.info());
    EXPECT_EQ(pvSetDecodeOptions(&fresh.context(), nullptr), 0);
    EXPECT_EQ(fresh.context().state, 1);

    // A failed context, and a destroyed one.
    DecodeSession failed(Bytes{'N', 'O', 'T', 'A', 'N', 'I', 'M', 'A', 'G', 'E'});
    EXPECT_FALSE(failed.info());
    EXPECT_EQ(pvSetDecodeOptions(&failed.context(), &record), 0);
    EXPECT_EQ(failed.context().state, 2);
    DecodeSession destroyed(JpegImage());
    ASSERT_TRUE(destroyed.info());
    destroyed.destroy();
    EXPECT_EQ(pvSetDecodeOptions(&destroyed.context(), &record), 0);
    EXPECT_EQ(destroyed.context().state, 2);
    EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
}

// A JPEG context decodes one frame: options after it are refused, and the
// context stays as the frame left it.
TEST(DecodeOptions, JpegRefusesOptionsAfterItsFrame) {
    for (const bool inContainer : {false, true}) {
        SCOPED_TRACE(inContainer ? "in a container" : "bare");
        DecodeSession session(inContainer ? JpegInContainer() : JpegImage());
        ASSERT_TRUE(session.decode());
        DecodeOptions record = pvtest::MakeDecodeOptions(1);
        EXPECT_EQ(pvSetDecodeOptions(&session.context(), &record), 0);
        EXPECT_EQ(record.frameWidth, -1);
        EXPECT_EQ(session.context().state, 1);
    }
}

// Each call that is taken replaces the options before it; one refused keeps
// them.
TEST(DecodeOptions, TakenOptionsReplaceEarlierOnesAndRefusedOnesKeepThem) {
    const Bytes file = Jpeg(64, 48);
    struct Step {
        int32_t scale;
        int32_t dct;
        bool taken;
    };
    const std::vector<std::vector<Step>> sequences = {
        {{4, PV_DCT_FAST, true}, {3, PV_DCT_FAST, false}},
        {{2, PV_DCT_ACCURATE, true}, {8, 7, false}},
        {{8, PV_DCT_FAST, true}, {1, PV_DCT_FAST, true}},
        {{2, PV_DCT_FAST, true}, {4, PV_DCT_ACCURATE, true}, {16, PV_DCT_FAST, false}},
        {{1, PV_DCT_ACCURATE, true}, {2, PV_DCT_FAST, true}, {1, PV_DCT_FAST, true}},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE("sequence " + std::to_string(i));
        DecodeSession session(file);
        ASSERT_TRUE(session.info());
        Step last{1, PV_DCT_FAST, true};
        for (const Step &step : sequences[i]) {
            DecodeOptions record = pvtest::MakeDecodeOptions(step.scale, step.dct);
            EXPECT_EQ(pvSetDecodeOptions(&session.context(), &record), step.taken ? 1 : 0);
            if (step.taken) last = step;
        }
        const pvtest::JpegReference reference = pvtest::JpegReferenceDecode(file, Settings(last.scale, last.dct));
        session.context().width = reference.width;
        session.context().height = reference.height;
        session.allocate();
        ASSERT_TRUE(session.frame());
        EXPECT_TRUE(session.packed() == reference.bgra);
    }
}

// --- the promises of a frame request ---------------------------------------------

struct HostFields {
    const char *name;
    bool scaledWidth;
    bool scaledHeight;
};

// A host that sizes its buffer from fields other than the frame size the
// options gave: the request is refused before any stream call, nothing is
// written, and the context fails.
TEST(DecodeOptions, FrameRequestRefusesFieldsOtherThanTheFrameSize) {
    const HostFields kFields[] = {
        {"both left at the reported size", false, false},
        {"width scaled, height left", true, false},
        {"height scaled, width left", false, true},
    };
    const Bytes file = Jpeg(64, 48);
    for (const bool inContainer : {false, true}) {
        for (const int32_t scale : {2, 4, 8}) {
            for (const HostFields &fields : kFields) {
                SCOPED_TRACE(std::string(inContainer ? "in a container, " : "bare, ") + "1/" + std::to_string(scale) +
                             ", " + fields.name);
                DecodeSession session(inContainer ? pvtest::QbxContainer({}, file) : file);
                ASSERT_TRUE(session.info());
                DecodeOptions record = pvtest::MakeDecodeOptions(scale);
                ASSERT_EQ(pvSetDecodeOptions(&session.context(), &record), 1);
                DecodeContext &context = session.context();
                if (fields.scaledWidth) context.width = record.frameWidth;
                if (fields.scaledHeight) context.height = record.frameHeight;
                session.allocate();
                session.source().clearCalls();
                EXPECT_FALSE(session.frame());
                EXPECT_EQ(context.state, 2);
                EXPECT_TRUE(session.untouched());
                EXPECT_TRUE(session.source().calls().empty()) << session.source().describeCalls();
            }
        }
    }
}

// Options change what libjpeg does with the coefficients, never what is read:
// the header read, the call and the frame request make the calls the header
// read and the frame request make without options, and the call makes none.
TEST(DecodeOptions, FrameRequestMakesTheStreamCallsOfOneWithoutOptions) {
    JpegLayout big = pvtest::MakeJpegLayout(JpegColour::YCbCr, 300, 200, 2, 2, true);
    big.quality = 95;
    const Bytes files[] = {
        pvtest::BuildJpeg(big),
        pvtest::BuildJpeg(WithRestarts(pvtest::MakeJpegLayout(JpegColour::YCbCr, 160, 90, 2, 1, false))),
        pvtest::BuildJpeg(pvtest::MakeJpegLayout(JpegColour::CmykAdobe, 70, 50, 1, 1, true)),
        pvtest::QbxContainer({}, pvtest::BuildJpeg(big)),
    };
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        for (const uint32_t piece : {UINT32_MAX, 1000u}) {
            pvtest::MemoryStream plainSource(files[i]);
            plainSource.limitReadChunk(piece);
            DecodeSession plain(plainSource);
            ASSERT_TRUE(plain.decode());
            for (const int32_t scale : kScales) {
                for (const int32_t dct : kDcts) {
                    SCOPED_TRACE(Describe(scale, dct));
                    pvtest::MemoryStream source(files[i]);
                    source.limitReadChunk(piece);
                    DecodeSession session(source);
                    ASSERT_TRUE(session.info());
                    const size_t afterInfo = source.calls().size();
                    ASSERT_TRUE(session.options(scale, dct));
                    EXPECT_EQ(source.calls().size(), afterInfo);
                    session.allocate();
                    ASSERT_TRUE(session.frame());
                    EXPECT_TRUE(source.calls() == plainSource.calls()) << source.describeCalls();
                }
            }
        }
    }
}

// The bound on scans holds at every scale: a progressive file of more than
// the most scans fails its frame request untouched, one of exactly that many
// decodes to libjpeg's scaled pixels.
TEST(DecodeOptions, ScanBoundHoldsWhenScaled) {
    JpegLayout grey = pvtest::MakeJpegLayout(JpegColour::Grey, 16, 16, 1, 1, true);
    grey.quality = 95;
    const Bytes written = pvtest::BuildJpeg(grey);
    for (const int scans : {Pavo::Image::kJpgMaxScans, Pavo::Image::kJpgMaxScans + 1}) {
        // DC refinements of a zero bit each, as the scan bound's own tests add.
        Bytes file = written;
        pvtest::AddJpegScans(file, pvtest::JpegScan({1}, 0, 0, 1, 0, {0x0F}), scans - pvtest::CountJpegScans(written));
        ASSERT_EQ(pvtest::CountJpegScans(file), scans);
        for (const int32_t scale : {2, 4, 8}) {
            SCOPED_TRACE(std::to_string(scans) + " scans at 1/" + std::to_string(scale));
            DecodeSession session(file);
            ASSERT_TRUE(session.info());
            ASSERT_TRUE(session.options(scale, PV_DCT_ACCURATE));
            session.allocate();
            const bool decodes = scans <= Pavo::Image::kJpgMaxScans;
            EXPECT_EQ(session.frame(), decodes);
            if (decodes) {
                const pvtest::JpegReference reference =
                    pvtest::JpegReferenceDecode(written, Settings(scale, PV_DCT_ACCURATE));
                EXPECT_TRUE(session.packed() == reference.bgra);
            } else {
                EXPECT_EQ(session.context().state, 2);
                EXPECT_TRUE(session.untouched());
            }
        }
    }
}

}  // namespace
