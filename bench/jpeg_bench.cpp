// JPEG decoding against TurboJPEG (tjDecompress2 into BGRA with the fast
// DCT), libjpeg's scanline API into BGRA and stb_image; decoding with decode
// options (1/2, 1/4 and 1/8 scale, the accurate DCT) against the same two
// libjpeg users with the same settings; JPEG writing against TurboJPEG at the
// library's settings (quality 50, 4:2:0, optimised Huffman tables, which
// TJ_OPTIMIZE switches on).
#include <csetjmp>
#include <cstdio>
#include <memory>

// jpeglib.h wants size_t and FILE declared first.
// clang-format off
#include <jpeglib.h>
#include <turbojpeg.h>
// clang-format on

#include "codecs.h"
#include "harness.h"
#include "pvimage.h"

namespace pvbench {
namespace {

// At 1/scale of each side (TurboJPEG picks the scaling factor from the
// size asked for), with the fast or the accurate DCT.
bool TurboDecode(const Bytes &file, Bytes &out, int scale = 1, bool accurate = false) {
    tjhandle handle = tjInitDecompress();
    if (handle == nullptr) return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    bool ok = tjDecompressHeader3(handle, file.data(), file.size(), &width, &height, &subsampling, &colourspace) == 0;
    width = (width + scale - 1) / scale;
    height = (height + scale - 1) / scale;
    ok = ok && out.size() >= static_cast<size_t>(width) * height * 4 &&
         tjDecompress2(handle, file.data(), file.size(), out.data(), width, width * 4, height, TJPF_BGRA,
                       accurate ? 0 : TJFLAG_FASTDCT) == 0;
    tjDestroy(handle);
    return ok;
}

// The manager has to stay the first member: libjpeg only holds a pointer to it, and JumpBack casts
// that pointer back to the whole struct to reach the jump buffer.
struct JumpingErrors {
    jpeg_error_mgr manager;
    jmp_buf back;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process. The
// value 1 makes setjmp return non-zero, which leads into the cleanup branch.
[[noreturn]] void JumpBack(j_common_ptr info) { longjmp(reinterpret_cast<JumpingErrors *>(info->err)->back, 1); }

// Takes the place of the default handler, so warnings are neither printed nor counted and decoding
// goes on after them; only a fatal error reaches JumpBack.
void Quiet(j_common_ptr, int) {}

// The scanline API as a careful libjpeg user writes it: the extended colour
// space straight into BGRA, the fast DCT (or the accurate one), one row per
// call, at 1/scale of each side.
bool LibjpegDecode(const Bytes &file, Bytes &out, unsigned int scale = 1, bool accurate = false) {
    jpeg_decompress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpBack;
    errors.manager.emit_message = Quiet;
    if (setjmp(errors.back) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    info.dct_method = accurate ? JDCT_ISLOW : JDCT_IFAST;
    info.scale_num = 1;
    info.scale_denom = scale;
    jpeg_start_decompress(&info);
    const size_t pitch = static_cast<size_t>(info.output_width) * 4;
    if (out.size() < pitch * info.output_height) longjmp(errors.back, 1);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.data() + pitch * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool TurboEncode(const Picture &picture) {
    tjhandle handle = tjInitCompress();
    if (handle == nullptr) return false;
    // A null pointer with size 0 lets TurboJPEG allocate the output itself, so it must be released
    // with tjFree, which also accepts the null left by an early failure.
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const bool ok = tjCompress2(handle, picture.bgra.data(), picture.width, picture.width * 4, picture.height,
                                TJPF_BGRA, &jpeg, &size, TJSAMP_420, 50, 0) == 0;
    tjFree(jpeg);
    tjDestroy(handle);
    return ok;
}

// The file is fetched inside the setup lambdas, not while the cases are being registered. The
// operations keep a reference to its bytes, so whatever the callback returns must outlive them.
void AddDecodeGroup(const std::string &group, std::function<const Bytes &()> file, int32_t width, int32_t height) {
    const int64_t pixels = static_cast<int64_t>(width) * height;
    auto size = [pixels] { return CaseSize{pixels, pixels * 4}; };
    // Each case gets its own buffer, allocated during setup and kept alive by the returned
    // operation, so the decode itself does not pay for it.
    auto outFor = [pixels] { return std::make_shared<Bytes>(static_cast<size_t>(pixels) * 4); };
    AddCase(group, "pvimage", size, [file, outFor](std::string &why) -> Operation {
        const Bytes &bytes = file();
        int32_t w = 0, h = 0;
        if (!PvProbe(bytes, w, h)) {
            why = "the library does not decode JPEG yet";
            return {};
        }
        auto out = outFor();
        return [&bytes, out] { return PvDecode(bytes, *out); };
    });
    // The init-capture calls file() once, while the operation is being built, so making the input
    // is not part of the decode.
    AddCase(group, "turbojpeg_fastdct", size, [file, outFor](std::string &) -> Operation {
        auto out = outFor();
        return [&bytes = file(), out] { return TurboDecode(bytes, *out); };
    });
    AddCase(group, "libjpeg_scanlines", size, [file, outFor](std::string &) -> Operation {
        auto out = outFor();
        return [&bytes = file(), out] { return LibjpegDecode(bytes, *out); };
    });
    AddCase(group, "stb_image", size, [file](std::string &why) -> Operation { return StbCase(file(), why); });
}

// Decoding with options, each contender at the same scale and DCT.
void AddOptionsGroup(const std::string &group, std::function<const Bytes &()> file, int32_t side, int32_t scale,
                     bool accurate) {
    const int64_t scaled = (side + scale - 1) / scale;
    const int64_t pixels = scaled * scaled;
    auto size = [pixels] { return CaseSize{pixels, pixels * 4}; };
    auto outFor = [pixels] { return std::make_shared<Bytes>(static_cast<size_t>(pixels) * 4); };
    const int32_t dct = accurate ? PV_DCT_ACCURATE : PV_DCT_FAST;
    AddCase(group, "pvimage", size, [file, outFor, scale, dct](std::string &) -> Operation {
        auto out = outFor();
        return [&bytes = file(), out, scale, dct] { return PvDecodeWithOptions(bytes, *out, scale, dct); };
    });
    AddCase(group, accurate ? "turbojpeg_accurate" : "turbojpeg_fastdct", size,
            [file, outFor, scale, accurate](std::string &) -> Operation {
                auto out = outFor();
                return [&bytes = file(), out, scale, accurate] { return TurboDecode(bytes, *out, scale, accurate); };
            });
    AddCase(group, "libjpeg_scanlines", size, [file, outFor, scale, accurate](std::string &) -> Operation {
        auto out = outFor();
        return [&bytes = file(), out, scale, accurate] {
            return LibjpegDecode(bytes, *out, static_cast<unsigned int>(scale), accurate);
        };
    });
}

}  // namespace

void RegisterJpeg() {
    for (int32_t side : Sides()) {
        const std::string key = "jpeg_q85_" + std::to_string(side);
        auto file = [side, key]() -> const Bytes & {
            return Cached(key, [&] { return EncodeJpeg(PhotoOf(side), 85); });
        };
        AddDecodeGroup("JpegDecode/baseline_q85_420/" + SizeLabel(side, side), file, side, side);
    }

    for (int32_t side : Sides()) {
        const std::string key = "jpeg_q85_" + std::to_string(side);
        auto file = [side, key]() -> const Bytes & {
            return Cached(key, [&] { return EncodeJpeg(PhotoOf(side), 85); });
        };
        for (int32_t scale : {2, 4, 8}) {
            AddOptionsGroup("JpegDecodeOptions/scale_1_" + std::to_string(scale) + "/" + SizeLabel(side, side), file,
                            side, scale, false);
        }
        AddOptionsGroup("JpegDecodeOptions/accurate_dct/" + SizeLabel(side, side), file, side, 1, true);
    }

    ForEachCorpusFile(
        {"jpeg/pillow/icc_profile_big.jpg", "jpeg/libjpeg-turbo/testorig.jpg", "jpeg/libjpeg-turbo/testimgint.jpg"},
        [](const std::filesystem::path &path, const Bytes &bytes) {
            int32_t width = 0, height = 0;
            if (!StbProbe(bytes, width, height)) return;
            AddDecodeGroup(
                "JpegDecode/corpus:" + path.filename().string(), [&bytes]() -> const Bytes & { return bytes; }, width,
                height);
        });

    for (int32_t side : Sides()) {
        const std::string group = "JpegEncode/q50_optimised/" + SizeLabel(side, side);
        const int64_t pixels = static_cast<int64_t>(side) * side;
        auto size = [pixels] { return CaseSize{pixels, pixels * 4}; };
        AddCase(group, "pvimage", size, [side](std::string &why) -> Operation {
            const Picture &picture = PhotoOf(side);
            auto out = std::make_shared<Bytes>();
            out->reserve(picture.bgra.size() / 4);
            if (!PvEncode(1, picture, *out)) {
                why = "the library does not write JPEG yet";
                return {};
            }
            return [&picture, out] { return PvEncode(1, picture, *out); };
        });
        AddCase(group, "turbojpeg", size, [side](std::string &) -> Operation {
            return [&picture = PhotoOf(side)] { return TurboEncode(picture); };
        });
    }
}

}  // namespace pvbench
