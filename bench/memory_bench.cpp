// Peak memory of one decode per format at 2048 x 2048, next to the size of
// the output buffer. The library should need at most about a row or an input
// block beyond it, except for the coefficients libjpeg keeps for a
// progressive file and the canvas a GIF is composed on; the peers are shown
// for comparison.
#include <memory>

#include "bench_stream.h"
#include "codecs.h"
#include "harness.h"
#include "pvimage.h"

namespace pvbench {
namespace {

constexpr int32_t kSide = 2048;

void AddFormat(const std::string &format, std::function<const Bytes &()> file) {
    const int64_t output = static_cast<int64_t>(kSide) * kSide * 4;
    AddMemoryCase("Memory/" + format + "/" + SizeLabel(kSide, kSide), "pvimage", output,
                  [file, output](std::string &why) -> Operation {
                      const Bytes &bytes = file();
                      int32_t w = 0, h = 0;
                      if (!PvProbe(bytes, w, h)) {
                          why = "the library does not decode this format yet";
                          return {};
                      }
                      auto out = std::make_shared<Bytes>(static_cast<size_t>(output));
                      return [&bytes, out] { return PvDecode(bytes, *out); };
                  });
    AddMemoryCase("Memory/" + format + "/" + SizeLabel(kSide, kSide), "stb_image", output,
                  [file](std::string &why) -> Operation { return StbCase(file(), why); });
}

// Every frame of an animation played in order into one host buffer.
bool PlayAll(const Bytes &file, Bytes &buffer) {
    BenchStream stream(&file);
    PvAnimation *animation = pvCreateAnim(stream.stream(), true);
    if (animation == nullptr) return false;
    bool ok = true;
    const int32_t frames = pvGetAnimFrameCount(animation);
    for (int32_t i = 0; ok && i < frames; ++i) ok = SetAnimCurrFrame(animation, i, buffer.data(), 4 * kSide);
    pvReleaseAnim(animation);
    return ok;
}

}  // namespace

void RegisterMemory() {
    AddFormat("bmp_24bit_bottomup", [] {
        return std::cref(
            Cached("bmp_24bit_bottomup_" + std::to_string(kSide), [] { return EncodeBmp24BottomUp(PhotoOf(kSide)); }));
    });
    AddFormat("bmp_rle8", [] {
        return std::cref(Cached("bmp_rle8_" + std::to_string(kSide), [] { return EncodeBmpRle8(GraphicOf(kSide)); }));
    });
    AddFormat("png_rgba_level6", [] {
        return std::cref(
            Cached("png_rgba_level6_" + std::to_string(kSide), [] { return EncodePng(GraphicOf(kSide), 6, true); }));
    });
    AddFormat("jpeg_baseline_q85", [] {
        return std::cref(Cached("jpeg_q85_" + std::to_string(kSide), [] { return EncodeJpeg(PhotoOf(kSide), 85); }));
    });
    AddFormat("png_rgba_level6_adam7", [] {
        return std::cref(Cached("png_rgba_level6_adam7_" + std::to_string(kSide),
                                [] { return EncodePng(GraphicOf(kSide), 6, true, true); }));
    });
    // The one decoder allowed a second image-sized buffer: libjpeg keeps a
    // multi-scan file's coefficients (2 bytes per sample) until the last scan.
    AddFormat("jpeg_progressive_q85", [] {
        return std::cref(Cached("jpeg_progressive_q85_" + std::to_string(kSide),
                                [] { return EncodeJpeg(PhotoOf(kSide), 85, true); }));
    });
    // A GIF's first frame through the decoder front end: the animation under
    // it keeps its canvas, as playback does.
    AddFormat("gif_frame0", [] {
        return std::cref(Cached("gif_" + std::to_string(kSide), [] { return EncodeGifAnimation(kSide, kSide, 10); }));
    });

    // GIF playback keeps one canvas of the screen's size and one row: the
    // extra should be about one output buffer, however many frames there are.
    const int64_t canvas = static_cast<int64_t>(kSide) * kSide * 4;
    AddMemoryCase("Memory/gif_play_10frames/" + SizeLabel(kSide, kSide), "pvimage", canvas,
                  [canvas](std::string &) -> Operation {
                      const Bytes &file =
                          Cached("gif_" + std::to_string(kSide), [] { return EncodeGifAnimation(kSide, kSide, 10); });
                      auto buffer = std::make_shared<Bytes>(static_cast<size_t>(canvas));
                      return [&file, buffer] { return PlayAll(file, *buffer); };
                  });
}

}  // namespace pvbench
