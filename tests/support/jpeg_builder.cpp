#include "support/jpeg_builder.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jerror.h>
#include <jpeglib.h>

namespace pvtest {
namespace {

// libjpeg's fatal errors jump back here; its end-of-data warning is noted,
// since the library's decoder treats running out of data as fatal.
struct Trap {
    // Must stay the first member: the handlers receive a pointer to it and cast that to the
    // enclosing Trap.
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
    bool ranOut;
};

// libjpeg's default handler exits the process, and a replacement must not return. The jump is
// valid just while the Trapped call that armed `recovery` is still running.
[[noreturn]] void TrapError(j_common_ptr info) { std::longjmp(reinterpret_cast<Trap *>(info->err)->recovery, 1); }

void TrapMessage(j_common_ptr info, int level) {
    // Negative levels are warnings, the rest trace messages. libjpeg carries on after running out
    // of data by supplying an end marker, so without this flag a truncated file would look
    // decoded. Other messages are dropped.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<Trap *>(info->err)->ranOut = true;
}

jpeg_error_mgr *InitTrap(Trap &trap) {
    // Fills in the whole handler table, so the two overrides have to come after it.
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = TrapError;
    trap.manager.emit_message = TrapMessage;
    trap.ranOut = false;
    return &trap.manager;
}

// Runs `work` with the recovery point armed; `work` keeps nothing with a
// destructor on its own stack.
template <class Work>
bool Trapped(Trap &trap, Work &&work) {
    // setjmp returns 0 when arming and 1 after TrapError's jump. What libjpeg had allocated by
    // then is still held, and the caller frees it with the destroy call.
    if (setjmp(trap.recovery) != 0) return false;
    work();
    return true;
}

void ChooseColourSpace(jpeg_compress_struct &info, JpegColour colour) {
    switch (colour) {
        case JpegColour::Grey:
            jpeg_set_colorspace(&info, JCS_GRAYSCALE);
            break;
        case JpegColour::YCbCr:
            jpeg_set_colorspace(&info, JCS_YCbCr);
            break;
        case JpegColour::Rgb:
            jpeg_set_colorspace(&info, JCS_RGB);
            break;
        case JpegColour::CmykAdobe:
            jpeg_set_colorspace(&info, JCS_CMYK);
            break;
        case JpegColour::CmykPlain:
            jpeg_set_colorspace(&info, JCS_CMYK);
            // jpeg_set_colorspace turns the Adobe marker on for CMYK, so it has to be cleared
            // afterwards.
            info.write_Adobe_marker = FALSE;
            break;
        case JpegColour::Ycck:
            jpeg_set_colorspace(&info, JCS_YCCK);
            break;
        case JpegColour::TwoComponent:
            // For an unknown space libjpeg takes the component count from input_components, here
            // 2.
            jpeg_set_colorspace(&info, JCS_UNKNOWN);
            break;
    }
}

// The layout of the samples handed in, as opposed to the stored space ChooseColourSpace sets;
// libjpeg converts where they differ, as from RGB to YCbCr. It must agree with JpegComponentsOf.
J_COLOR_SPACE InputSpace(JpegColour colour) {
    switch (colour) {
        case JpegColour::Grey:
            return JCS_GRAYSCALE;
        case JpegColour::YCbCr:
        case JpegColour::Rgb:
            return JCS_RGB;
        case JpegColour::CmykAdobe:
        case JpegColour::CmykPlain:
        case JpegColour::Ycck:
            return JCS_CMYK;
        case JpegColour::TwoComponent:
            return JCS_UNKNOWN;
    }
    return JCS_UNKNOWN;
}

// The decoder's conversion table, written out independently of it.
void ToBgra(JpegReference &image) {
    const size_t pixels = static_cast<size_t>(image.width) * image.height;
    image.bgra.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t *s = &image.samples[i * image.components];
        uint8_t *d = &image.bgra[i * 4];
        if (image.components == 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        } else if (image.sawAdobe) {
            // With an Adobe marker the samples are inverted, so each is already the light let
            // through: 200 with black 128 gives 25600 / 255 = 100, truncated.
            d[0] = static_cast<uint8_t>(s[2] * s[3] / 255);
            d[1] = static_cast<uint8_t>(s[1] * s[3] / 255);
            d[2] = static_cast<uint8_t>(s[0] * s[3] / 255);
        } else {
            // Plain ink amounts are inverted first: ink 55 with black 127 gives the same 200 x 128
            // / 255 = 100.
            d[0] = static_cast<uint8_t>((255 - s[2]) * (255 - s[3]) / 255);
            d[1] = static_cast<uint8_t>((255 - s[1]) * (255 - s[3]) / 255);
            d[2] = static_cast<uint8_t>((255 - s[0]) * (255 - s[3]) / 255);
        }
        d[3] = 255;
    }
}

}  // namespace

JpegLayout MakeJpegLayout(JpegColour colour, int width, int height, int hSampling, int vSampling, bool progressive) {
    JpegLayout layout;
    layout.colour = colour;
    layout.width = width;
    layout.height = height;
    layout.hSampling = hSampling;
    layout.vSampling = vSampling;
    layout.progressive = progressive;
    return layout;
}

int JpegComponentsOf(JpegColour colour) {
    switch (colour) {
        case JpegColour::Grey:
            return 1;
        case JpegColour::TwoComponent:
            return 2;
        case JpegColour::YCbCr:
        case JpegColour::Rgb:
            return 3;
        // The three CMYK and YCCK cases.
        default:
            return 4;
    }
}

std::vector<uint8_t> MakeJpegSamples(int width, int height, int components, uint32_t seed) {
    std::vector<uint8_t> samples(static_cast<size_t>(width) * height * components);
    uint32_t noise = seed * 2654435761u + 1;
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                // A linear congruential step with fixed constants, so a seed gives the same
                // picture on each run. The top byte is used below because the low bits of such a
                // generator repeat quickly.
                noise = noise * 1664525u + 1013904223u;
                // The x and y weights are 1 and 3 for component 0, 2 and 2 for 1, 3 and 1 for 2.
                // Component 3 has 4 and 3, reaching 1785 / 4 = 446 in the far corner, hence the
                // clamp. A side of one pixel divides by 1 instead of 0.
                const int gradient = (x * 255 / (width > 1 ? width - 1 : 1) * (c + 1) +
                                      y * 255 / (height > 1 ? height - 1 : 1) * (3 - c % 3)) /
                                     4;
                // Adds noise from -16 to 15.
                const int value = gradient + static_cast<int>((noise >> 24) % 32) - 16;
                samples[i++] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    return samples;
}

std::vector<uint8_t> BuildJpeg(const JpegLayout &layout) {
    const int components = JpegComponentsOf(layout.colour);
    const std::vector<uint8_t> samples =
        layout.samples.empty() ? MakeJpegSamples(layout.width, layout.height, components, layout.seed) : layout.samples;
    const size_t stride = static_cast<size_t>(layout.width) * components;
    return BuildJpegFromRows(layout, [&samples, stride](int y, uint8_t *row) {
        std::memcpy(row, &samples[static_cast<size_t>(y) * stride], stride);
    });
}

std::vector<uint8_t> BuildJpegFromRows(const JpegLayout &layout, const JpegRowSource &rows) {
    const int components = JpegComponentsOf(layout.colour);
    std::vector<uint8_t> row(static_cast<size_t>(layout.width) * components);
    Trap trap;
    jpeg_compress_struct info;
    std::memset(&info, 0, sizeof info);
    info.err = InitTrap(trap);
    unsigned char *output = nullptr;
    unsigned long size = 0;
    const bool ok = Trapped(trap, [&] {
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &output, &size);
        info.image_width = static_cast<JDIMENSION>(layout.width);
        info.image_height = static_cast<JDIMENSION>(layout.height);
        info.input_components = components;
        info.in_color_space = InputSpace(layout.colour);
        jpeg_set_defaults(&info);
        ChooseColourSpace(info, layout.colour);
        jpeg_set_quality(&info, layout.quality, TRUE);
        info.comp_info[0].h_samp_factor = components == 1 ? 1 : layout.hSampling;
        info.comp_info[0].v_samp_factor = components == 1 ? 1 : layout.vSampling;
        for (int c = 1; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
        info.restart_in_rows = layout.restartRows;
        info.arith_code = layout.arithmetic ? TRUE : FALSE;
        if (layout.progressive) jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        for (const JpegMarker &marker : layout.markers) {
            jpeg_write_marker(&info, marker.code, marker.data.data(), static_cast<unsigned>(marker.data.size()));
        }
        JSAMPROW pointer = row.data();
        while (info.next_scanline < info.image_height) {
            rows(static_cast<int>(info.next_scanline), row.data());
            jpeg_write_scanlines(&info, &pointer, 1);
        }
        jpeg_finish_compress(&info);
    });
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file;
    if (ok && output != nullptr) file.assign(output, output + size);
    std::free(output);
    return file;
}

JpegReference JpegReferenceDecode(const std::vector<uint8_t> &file, const JpegReferenceSettings &settings) {
    JpegReference image;
    Trap trap;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    info.err = InitTrap(trap);
    bool known = false;
    bool ok = Trapped(trap, [&] {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        switch (info.jpeg_color_space) {
            case JCS_GRAYSCALE:
            case JCS_RGB:
            case JCS_YCbCr:
                info.out_color_space = JCS_RGB;
                known = true;
                break;
            case JCS_CMYK:
            case JCS_YCCK:
                info.out_color_space = JCS_CMYK;
                known = true;
                break;
            default:
                break;
        }
        if (!known) return;
        info.dct_method = settings.accurateDct ? JDCT_ISLOW : JDCT_IFAST;
        info.scale_num = 1;
        info.scale_denom = settings.scaleDenominator;
        jpeg_start_decompress(&info);
    });
    if (ok && known && !trap.ranOut) {
        image.width = static_cast<int>(info.output_width);
        image.height = static_cast<int>(info.output_height);
        image.components = info.output_components;
        image.sawAdobe = info.saw_Adobe_marker != FALSE;
        image.samples.resize(static_cast<size_t>(image.width) * image.height * image.components);
        uint8_t *samples = image.samples.data();
        const size_t stride = static_cast<size_t>(image.width) * image.components;
        ok = Trapped(trap, [&] {
            while (info.output_scanline < info.output_height) {
                JSAMPROW row = samples + info.output_scanline * stride;
                jpeg_read_scanlines(&info, &row, 1);
            }
            jpeg_finish_decompress(&info);
        });
        image.ok = ok && !trap.ranOut;
        if (image.ok) ToBgra(image);
    }
    jpeg_destroy_decompress(&info);
    return image;
}

namespace {

// POSIX has setenv and unsetenv; the Windows C runtime has _putenv_s, where
// an empty value removes the variable.
void SetVariable(const char *name, const char *value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

void UnsetVariable(const char *name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

}  // namespace

JpegMemoryCeiling::JpegMemoryCeiling(const char *value) {
    if (const char *old = std::getenv("JPEGMEM")) {
        // Copied, because a later change to the environment may invalidate the pointer getenv
        // returned.
        old_ = old;
        hadOld_ = true;
    }
    SetVariable("JPEGMEM", value);
}

JpegMemoryCeiling::~JpegMemoryCeiling() {
    // Tells a variable that was unset from one that was empty. The environment belongs to the
    // whole process, so nested ceilings must end in reverse order to bring the first value back.
    if (hadOld_) {
        SetVariable("JPEGMEM", old_.c_str());
    } else {
        UnsetVariable("JPEGMEM");
    }
}

long FindJpegMarker(const std::vector<uint8_t> &file, uint8_t code) {
    // Compares byte pairs without following segment lengths, so a matching pair inside an earlier
    // segment's payload counts too. Writing i + 1 < size() keeps an empty file from wrapping
    // around.
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == code) return static_cast<long>(i);
    }
    return -1;
}

int CountJpegScans(const std::vector<uint8_t> &file) {
    int scans = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xDA) ++scans;
    }
    return scans;
}

namespace {

// The frame header of the kinds the builders write: sequential (baseline or
// extended) and progressive, Huffman or arithmetic; -1 without one.
long FindFrameHeader(const std::vector<uint8_t> &file) {
    for (const uint8_t code : {0xC0, 0xC1, 0xC2, 0xC9, 0xCA}) {
        const long sof = FindJpegMarker(file, code);
        if (sof >= 0) return sof;
    }
    return -1;
}

}  // namespace

bool ClaimJpegSize(std::vector<uint8_t> &file, uint16_t width, uint16_t height) {
    const long sof = FindFrameHeader(file);
    if (sof < 0) return false;
    // Marker (2), length (2), precision (1), then height and width, big-endian.
    const size_t at = static_cast<size_t>(sof) + 5;
    file[at] = static_cast<uint8_t>(height >> 8);
    file[at + 1] = static_cast<uint8_t>(height);
    file[at + 2] = static_cast<uint8_t>(width >> 8);
    file[at + 3] = static_cast<uint8_t>(width);
    return true;
}

std::vector<uint8_t> JpegScan(const std::vector<uint8_t> &componentIds, int ss, int se, int ah, int al,
                              const std::vector<uint8_t> &data) {
    // Counts the length field (2), the component count (1), two bytes per component and the three
    // closing parameters: 12 for three components. The marker and the entropy-coded data are
    // outside it.
    const size_t length = 6 + 2 * componentIds.size();
    std::vector<uint8_t> scan = {0xFF, 0xDA, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                                 static_cast<uint8_t>(componentIds.size())};
    for (const uint8_t id : componentIds) {
        scan.push_back(id);
        scan.push_back(0x00);
    }
    scan.push_back(static_cast<uint8_t>(ss));
    scan.push_back(static_cast<uint8_t>(se));
    // `ah` takes the high four bits and `al` the low four, so each must be 0 to 15; 1 and 0 give
    // 0x10.
    scan.push_back(static_cast<uint8_t>(ah << 4 | al));
    scan.insert(scan.end(), data.begin(), data.end());
    return scan;
}

void AddJpegScans(std::vector<uint8_t> &file, const std::vector<uint8_t> &scan, int count) {
    std::vector<uint8_t> scans;
    scans.reserve(scan.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) scans.insert(scans.end(), scan.begin(), scan.end());
    // Joined first and inserted once, so the end marker moves a single time.
    file.insert(file.end() - 2, scans.begin(), scans.end());
}

void KeepJpegScans(std::vector<uint8_t> &file, int count) {
    int seen = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] != 0xFF || file[i + 1] != 0xDA) continue;
        // With `count` 2 the first two markers pass and the third starts the cut. A file with no
        // more than `count` scans is left unchanged.
        if (seen++ < count) continue;
        file.erase(file.begin() + static_cast<std::ptrdiff_t>(i), file.end() - 2);
        return;
    }
}

void AddJpegRestartInterval(std::vector<uint8_t> &file, uint16_t mcus) {
    const long sos = FindJpegMarker(file, 0xDA);
    if (sos < 0) return;
    // The length of 4 covers itself and the two-byte interval; 300 MCUs are stored as 01 2C. The
    // scan data is not touched, so no restart markers appear in it.
    const uint8_t segment[] = {0xFF, 0xDD, 0x00, 0x04, static_cast<uint8_t>(mcus >> 8), static_cast<uint8_t>(mcus)};
    file.insert(file.begin() + sos, std::begin(segment), std::end(segment));
}

std::vector<uint8_t> JpegHeadersOnly(const JpegLayout &layout) {
    // A sequential file carries every table before its one scan; a
    // progressive one defines them scan by scan. The second byte of the frame
    // header's marker tells the two apart: 0xC0, 0xC1 and 0xC9 sequential,
    // 0xC2 and 0xCA progressive.
    JpegLayout sequential = layout;
    sequential.progressive = false;
    std::vector<uint8_t> file = BuildJpeg(sequential);
    const long sof = FindFrameHeader(file);
    if (layout.progressive && sof >= 0) file[static_cast<size_t>(sof) + 1] = layout.arithmetic ? 0xCA : 0xC2;
    KeepJpegScans(file, 0);
    return file;
}

std::vector<uint8_t> JpegComponentIds(const std::vector<uint8_t> &file) {
    const long sof = FindFrameHeader(file);
    if (sof < 0) return {};
    // Marker (2), length (2), precision (1), height (2), width (2), count (1),
    // then three bytes a component, its id first.
    const size_t countAt = static_cast<size_t>(sof) + 9;
    if (countAt >= file.size()) return {};
    std::vector<uint8_t> ids;
    for (size_t c = 0; c < file[countAt]; ++c) {
        const size_t at = countAt + 1 + 3 * c;
        if (at >= file.size()) return {};
        ids.push_back(file[at]);
    }
    return ids;
}

}  // namespace pvtest
