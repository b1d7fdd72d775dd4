/*
 * Runs one decode, probe or encode per call. The pvimage functions wrap the caller's bytes in a
 * local BenchStream, attach it to a fresh context, read the header before asking for pixels, and
 * destroy the context while the stream is still alive. No state is kept between calls, so a timed
 * call includes context setup and teardown. The stb_image functions work on the bytes directly.
 */
#include "codecs.h"

#include "bench_stream.h"
#include "pvimage.h"
#include "stb_image.h"

namespace pvbench {

bool PvProbe(const Bytes &file, int32_t &width, int32_t &height) {
    BenchStream stream(&file);
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = stream.stream();
    const bool ok = pvReadImageInfo(&context) == 1;
    // Copied out before the context is destroyed, and even when the read failed, so callers use
    // them only after a true result.
    width = context.width;
    height = context.height;
    pvDestroyDecoder(&context);
    return ok && width > 0 && height > 0;
}

bool PvDecode(const Bytes &file, Bytes &out, int32_t frame) {
    BenchStream stream(&file);
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = stream.stream();
    // The && order matters: the size is looked at only after the header read succeeded. A 640 x
    // 480 image needs 1,228,800 bytes; a smaller `out` returns false before any pixel is written.
    bool ok = pvReadImageInfo(&context) == 1 &&
              out.size() >= static_cast<size_t>(context.width) * static_cast<size_t>(context.height) * 4;
    if (ok) {
        context.pixels = out.data();
        context.pitch = context.width * 4;
        ok = pvReadImageFrame(&context, frame) == 1;
    }
    pvDestroyDecoder(&context);
    return ok;
}

bool PvDecodeWithOptions(const Bytes &file, Bytes &out, int32_t scaleDenominator, int32_t dct) {
    BenchStream stream(&file);
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = stream.stream();
    DecodeOptions options{};
    options.structSize = sizeof options;
    options.scaleDenominator = scaleDenominator;
    options.dct = dct;
    // frameWidth and frameHeight are read back from `options` after pvSetDecodeOptions succeeds,
    // so the check uses the scaled size.
    bool ok = pvReadImageInfo(&context) == 1 && pvSetDecodeOptions(&context, &options) == 1 &&
              out.size() >= static_cast<size_t>(options.frameWidth) * static_cast<size_t>(options.frameHeight) * 4;
    if (ok) {
        context.width = options.frameWidth;
        context.height = options.frameHeight;
        context.pixels = out.data();
        context.pitch = context.width * 4;
        ok = pvReadImageFrame(&context, 0) == 1;
    }
    pvDestroyDecoder(&context);
    return ok;
}

bool PvEncode(int32_t kind, const Picture &picture, Bytes &out) {
    BenchStream stream(&out);
    // Without clearing, a 1,000-byte file written over a 1,500-byte one would keep 500 stale bytes
    // at its end.
    stream.Restart();
    EncodeContext context;
    pvCreateEncoder(&context);
    context.stream = stream.stream();
    context.kind = kind;
    context.width = picture.width;
    context.height = picture.height;
    context.pixels = picture.bgra.data();
    context.pitch = picture.width * 4;
    const bool ok = pvWriteImageFrame(&context) == 1;
    pvDestroyEncoder(&context);
    return ok;
}

bool StbDecode(const Bytes &file) {
    int width = 0, height = 0, channels = 0;
    stbi_uc *pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) return false;
    stbi_image_free(pixels);
    return true;
}

std::function<bool()> StbCase(const Bytes &file, std::string &why) {
    if (!StbDecode(file)) {
        why = "stb_image does not read this file";
        return {};
    }
    // Captures `file` by reference, so the bytes must outlive the returned function.
    return [&file] { return StbDecode(file); };
}

bool StbProbe(const Bytes &file, int32_t &width, int32_t &height) {
    int channels = 0;
    return stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels) == 1;
}

}  // namespace pvbench
