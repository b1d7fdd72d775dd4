// JPEG files made in code with libjpeg itself, and libjpeg's own decoding of a
// file with the decoder's settings (fast integer IDCT unless told otherwise,
// full size unless scaled; RGB samples reordered to BGRA, CMYK samples turned
// into BGRA by the decoder's two formulas), so tests can compare pixels
// exactly.
//
// Typical use:
//
//   pvtest::JpegLayout layout;
//   layout.width = 33;
//   layout.colour = pvtest::JpegColour::CmykPlain;
//   layout.progressive = true;
//   std::vector<uint8_t> file = pvtest::BuildJpeg(layout);
//   pvtest::JpegReference expected = pvtest::JpegReferenceDecode(file);
//
// To cut a file short, resize the returned vector.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pvtest {

enum class JpegColour {
    Grey,          // one component
    YCbCr,         // RGB input stored as YCbCr, the usual case
    Rgb,           // RGB stored unconverted (Adobe marker, transform 0)
    CmykAdobe,     // CMYK with an Adobe marker: samples inverted
    CmykPlain,     // CMYK without an Adobe marker: plain ink amounts
    Ycck,          // CMYK input stored as YCCK (always with an Adobe marker)
    TwoComponent,  // a colour space no decoder output covers
};

struct JpegMarker {
    int code;  // JPEG_APP0 + n, JPEG_COM
    std::vector<uint8_t> data;
};

struct JpegLayout {
    int width = 32;
    int height = 24;
    JpegColour colour = JpegColour::YCbCr;
    // Sampling factors of the first component; the others stay 1 x 1.
    // 2 x 2 is 4:2:0, 2 x 1 is 4:2:2, 1 x 1 is 4:4:4.
    int hSampling = 2;
    int vSampling = 2;
    bool progressive = false;
    int restartRows = 0;  // a restart marker every this many MCU rows; 0 for none
    int quality = 85;
    bool arithmetic = false;          // arithmetic coding instead of Huffman tables
    uint32_t seed = 1;                // varies the picture
    std::vector<uint8_t> samples;     // interleaved input samples; empty: a made-up picture
    std::vector<JpegMarker> markers;  // written right after the tables
};

// The other fields at their defaults.
JpegLayout MakeJpegLayout(JpegColour colour, int width, int height, int hSampling, int vSampling, bool progressive);

int JpegComponentsOf(JpegColour colour);

// A picture with smooth gradients and some noise, `components` samples per pixel.
std::vector<uint8_t> MakeJpegSamples(int width, int height, int components, uint32_t seed);

std::vector<uint8_t> BuildJpeg(const JpegLayout &layout);

// Fills `row` with the interleaved samples of picture row `y`.
using JpegRowSource = std::function<void(int y, uint8_t *row)>;
// BuildJpeg with the samples taken a row at a time (the layout's own samples
// unused), for pictures too large to hold as samples besides the encoder's
// coefficients.
std::vector<uint8_t> BuildJpegFromRows(const JpegLayout &layout, const JpegRowSource &rows);

struct JpegReference {
    bool ok = false;  // decoded whole, without running out of data
    int width = 0;
    int height = 0;
    int components = 0;            // samples per pixel as libjpeg delivered them: 3 (RGB) or 4 (CMYK)
    bool sawAdobe = false;         // the file carries an Adobe APP14 marker
    std::vector<uint8_t> samples;  // the raw output samples, tightly packed
    std::vector<uint8_t> bgra;     // the expected decoder output, pitch 4 * width
};

// libjpeg's settings that decode options change.
struct JpegReferenceSettings {
    unsigned int scaleDenominator = 1;  // output at 1/n of each side
    bool accurateDct = false;           // JDCT_ISLOW instead of JDCT_IFAST
};

JpegReference JpegReferenceDecode(const std::vector<uint8_t> &file, const JpegReferenceSettings &settings = {});

// Sets JPEGMEM, libjpeg's memory ceiling, for the life of the object (read
// when a compressor or decompressor is created). A ceiling below what a
// whole-image buffer needs makes libjpeg raise a fatal error.
class JpegMemoryCeiling {
public:
    explicit JpegMemoryCeiling(const char *value);
    ~JpegMemoryCeiling();
    JpegMemoryCeiling(const JpegMemoryCeiling &) = delete;
    JpegMemoryCeiling &operator=(const JpegMemoryCeiling &) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};

// Offset of the first marker `code` (the 0xFF byte), or -1.
long FindJpegMarker(const std::vector<uint8_t> &file, uint8_t code);

// Crafted files, made from one that BuildJpeg wrote.
//
// The start-of-scan markers in the file. Entropy-coded data never holds the
// two bytes of a marker (a 0xFF there is followed by 0x00), so this is exact.
int CountJpegScans(const std::vector<uint8_t> &file);
// Rewrites the size in the frame header (any SOF marker of the sequential or
// progressive kinds, Huffman or arithmetic); the scans are left
// as they are, so they cover only a corner of the claimed picture. False when
// the file has no frame header.
bool ClaimJpegSize(std::vector<uint8_t> &file, uint16_t width, uint16_t height);
// A start-of-scan segment over the components with these ids (as the frame
// header numbers them, from 1; Huffman tables 0), coefficients `ss` to `se`,
// successive-approximation bits `ah` and `al`, followed by `data` as its
// entropy-coded bytes.
std::vector<uint8_t> JpegScan(const std::vector<uint8_t> &componentIds, int ss, int se, int ah, int al,
                              const std::vector<uint8_t> &data = {});
// `count` copies of `scan` before the end-of-image marker (the last two bytes).
void AddJpegScans(std::vector<uint8_t> &file, const std::vector<uint8_t> &scan, int count);
// Drops every scan after the first `count`: the bytes from the start-of-scan
// marker that follows them up to the end-of-image marker. What precedes that
// marker stays, the tables written for the dropped scan among them (with
// `count` 0, the DC table of a progressive file's first scan).
void KeepJpegScans(std::vector<uint8_t> &file, int count);
// A restart-interval segment of `mcus` MCUs before the first scan.
void AddJpegRestartInterval(std::vector<uint8_t> &file, uint16_t mcus);
// The markers of a file of `layout` up to its first scan, the frame header
// progressive when the layout is, with every table its scans could use (for
// Huffman coding libjpeg's default tables): the start of a crafted file whose
// scans are all added. It ends with the end-of-image marker.
std::vector<uint8_t> JpegHeadersOnly(const JpegLayout &layout);
// The component ids of the frame header, in its order; empty without one.
std::vector<uint8_t> JpegComponentIds(const std::vector<uint8_t> &file);

}  // namespace pvtest
