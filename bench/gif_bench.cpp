// GIF playback: every frame of an animation in order, against giflib's
// DGifSlurp with a straightforward compositor and against stb_image's GIF
// loader (which keeps every frame); the cost of a random frame request and of
// a loop wrap, against reopening and decoding frame 0 with giflib.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "bench_stream.h"
#include "harness.h"
#include "pvimage.h"
#include "stb_image.h"

namespace pvbench {
namespace {

constexpr int32_t kFrames = 10;

// The cursor giflib gets back through UserData. It borrows the bytes, which must stay in place
// until the GIF is closed.
struct MemoryInput {
    const Bytes *bytes;
    size_t position;
};

// Copies what is left when giflib asks for more: with 3 bytes remaining and a request for 10 it
// returns 3, and 0 from then on. The short count tells giflib that the data has ended, and
// position never passes the size.
int ReadFromMemory(GifFileType *gif, GifByteType *buffer, int count) {
    auto *in = static_cast<MemoryInput *>(gif->UserData);
    const size_t left = in->bytes->size() - in->position;
    const size_t n = static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
    std::memcpy(buffer, in->bytes->data() + in->position, n);
    in->position += n;
    return static_cast<int>(n);
}

// The compositor a giflib user writes: each frame drawn over one canvas,
// transparent pixels skipped, disposal 2 clearing the rectangle afterwards.
struct Compositor {
    int32_t width;
    int32_t height;
    // Four bytes per pixel: blue, green, red, alpha. It starts zeroed, so pixels that no frame has
    // drawn stay transparent.
    Bytes canvas;

    Compositor(int32_t w, int32_t h) : width(w), height(h), canvas(static_cast<size_t>(w) * h * 4) {}

    // The indices come apart from the frame so that both callers fit: GiflibPlayAll passes a whole
    // decoded raster, GiflibFirstFrame a single line with a frame one row high.
    void Draw(const GifFileType *gif, const SavedImage &frame, const uint8_t *indices,
              const GraphicsControlBlock &gcb) {
        const GifImageDesc &d = frame.ImageDesc;
        // A frame's own colour table takes precedence over the file's global one.
        const ColorMapObject *map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        for (int32_t y = 0; y < d.Height; ++y) {
            const uint8_t *in = indices + static_cast<size_t>(y) * d.Width;
            // On a canvas 100 pixels wide, row 2 of a frame at Left 10, Top 5 starts at (7 * 100 +
            // 10) * 4 = byte 2840.
            uint8_t *out = canvas.data() + (static_cast<size_t>(d.Top + y) * width + d.Left) * 4;
            for (int32_t x = 0; x < d.Width; ++x, out += 4) {
                const int index = in[x];
                // A skipped pixel keeps what earlier frames left there. Indices beyond the colour
                // table are skipped as well, since damaged data can hold them and the lookup would
                // read past the table.
                if (index == gcb.TransparentColor || map == nullptr || index >= map->ColorCount) continue;
                out[0] = map->Colors[index].Blue;
                out[1] = map->Colors[index].Green;
                out[2] = map->Colors[index].Red;
                out[3] = 255;
            }
        }
    }

    // Has to run after the frame has been shown and before the next Draw. Modes other than
    // DISPOSE_BACKGROUND leave the canvas as it is.
    void Dispose(const SavedImage &frame, const GraphicsControlBlock &gcb) {
        if (gcb.DisposalMode != DISPOSE_BACKGROUND) return;
        const GifImageDesc &d = frame.ImageDesc;
        for (int32_t y = 0; y < d.Height; ++y) {
            std::memset(canvas.data() + (static_cast<size_t>(d.Top + y) * width + d.Left) * 4, 0,
                        static_cast<size_t>(d.Width) * 4);
        }
    }
};

// A canvas of the file's logical screen for the giflib cases, or null (with
// `why` said) when giflib does not open the file.
std::shared_ptr<Compositor> CompositorFor(const Bytes &file, std::string &why) {
    // Opening reads just the header and the screen description, so the size is known without
    // decoding an image. The canvas is then allocated while the case is prepared, not in the timed
    // passes.
    MemoryInput input{&file, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&input, ReadFromMemory, &error);
    if (gif == nullptr) {
        why = "giflib does not open this file";
        return nullptr;
    }
    auto compositor = std::make_shared<Compositor>(gif->SWidth, gif->SHeight);
    DGifCloseFile(gif, &error);
    return compositor;
}

bool GiflibPlayAll(const Bytes &file, Compositor &compositor) {
    MemoryInput input{&file, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&input, ReadFromMemory, &error);
    if (gif == nullptr) return false;
    // DGifSlurp decodes the images before the first is composed, so ImageCount and the rasters are
    // complete for the loop. The size comparison keeps a canvas made for another screen from being
    // drawn on.
    bool ok = DGifSlurp(gif) == GIF_OK && gif->SWidth == compositor.width && gif->SHeight == compositor.height;
    for (int i = 0; ok && i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        // A zeroed block would name index 0 as transparent, so a frame without a control extension
        // needs this explicit value, which no index matches.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        compositor.Draw(gif, gif->SavedImages[i], gif->SavedImages[i].RasterBits, gcb);
        // Stands between Draw and Dispose, where a player would show the frame, and keeps the
        // compiler from dropping the canvas writes as unused.
        benchmark::DoNotOptimize(compositor.canvas.data());
        compositor.Dispose(gif->SavedImages[i], gcb);
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// Reopens the stream and decodes frame 0 only, line by line into the canvas.
bool GiflibFirstFrame(const Bytes &file, Compositor &compositor) {
    MemoryInput input{&file, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&input, ReadFromMemory, &error);
    if (gif == nullptr) return false;
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    bool ok = false;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    Bytes line(static_cast<size_t>(compositor.width));
    // Walks the records up to the first image, picking up a control block on the way, and leaves
    // after that image. If the trailer or an error comes first, ok is still false.
    while (DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) break;
            // The first byte of an extension block is its length and the data follows, hence
            // block[0] and block + 1.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) DGifExtensionToGCB(block[0], block + 1, &gcb);
            // The remaining sub-blocks must be read up to the null one; otherwise the next record
            // type would be taken from the middle of the extension.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) break;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
        SavedImage frame{};
        frame.ImageDesc = gif->Image;
        ok = true;
        for (int32_t y = 0; ok && y < frame.ImageDesc.Height; ++y) {
            ok = DGifGetLine(gif, line.data(), frame.ImageDesc.Width) == GIF_OK;
            if (!ok) break;
            SavedImage row = frame;
            row.ImageDesc.Top += y;
            row.ImageDesc.Height = 1;
            compositor.Draw(gif, row, line.data(), gcb);
        }
        break;
    }
    DGifCloseFile(gif, &error);
    return ok;
}

bool StbAllFrames(const Bytes &file) {
    int *delays = nullptr;
    int width = 0, height = 0, frames = 0, channels = 0;
    stbi_uc *pixels = stbi_load_gif_from_memory(file.data(), static_cast<int>(file.size()), &delays, &width, &height,
                                                &frames, &channels, 4);
    if (pixels == nullptr) return false;
    stbi_image_free(pixels);
    // The delays are a separate allocation of the loader's, so freeing the pixels does not release
    // them.
    stbi_image_free(delays);
    return true;
}

// One animation and one host buffer, kept between the requests of a case.
struct Player {
    BenchStream stream;
    PvAnimation *animation = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frames = 0;
    Bytes buffer;

    // When the load or the size query fails, frames stays 0 and the buffer empty, so callers must
    // check Ok() before Show().
    explicit Player(const Bytes *file) : stream(file) {
        animation = pvCreateAnim(stream.stream(), true);
        if (animation == nullptr || !pvGetAnimSize(animation, &width, &height)) return;
        frames = pvGetAnimFrameCount(animation);
        buffer.resize(static_cast<size_t>(width) * height * 4);
    }
    // The body runs before the members are destroyed, so the animation is released while the
    // stream it was created on still exists.
    ~Player() {
        if (animation != nullptr) pvReleaseAnim(animation);
    }
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    bool Ok() const { return animation != nullptr && frames > 0; }
    bool Show(int32_t frame) { return SetAnimCurrFrame(animation, frame, buffer.data(), width * 4); }
};

// Creates, plays and releases the animation in one call, so the load is part of the figure, as
// opening the file is in GiflibPlayAll. The buffer is the caller's and must hold a full frame, or
// nothing is played.
bool PvPlayAll(const Bytes &file, Bytes &buffer) {
    BenchStream stream(&file);
    PvAnimation *animation = pvCreateAnim(stream.stream(), true);
    if (animation == nullptr) return false;
    int32_t width = 0, height = 0;
    bool ok = pvGetAnimSize(animation, &width, &height) &&
              buffer.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    const int32_t frames = pvGetAnimFrameCount(animation);
    for (int32_t i = 0; ok && i < frames; ++i) ok = SetAnimCurrFrame(animation, i, buffer.data(), width * 4);
    pvReleaseAnim(animation);
    return ok;
}

// Registers the play, random-frame and loop-wrap groups for one file. The operations keep
// references to the bytes that file() returns, so these must stay in place until the benchmarks
// have run.
void AddPlayGroups(const std::string &label, std::function<const Bytes &()> file) {
    // Sizes come from the file itself; only known once prepared.
    auto dims = std::make_shared<std::pair<int64_t, int32_t>>(0, 0);  // pixels per frame, frames
    // Zero pixels means not measured yet. Each case calls this while preparing, so it works when
    // run alone; after the first success the later calls return at once, and after a failure the
    // next case tries again.
    auto measure = [file, dims] {
        if (dims->first != 0) return;
        Player player(&file());
        if (!player.Ok()) return;
        dims->first = static_cast<int64_t>(player.width) * player.height;
        dims->second = player.frames;
    };
    // Reads dims when called, not when registered, because they are still zero then. Ten frames of
    // 256 x 256 count as 655,360 pixels and 2,621,440 bytes.
    auto allFrames = [dims] { return CaseSize{dims->first * dims->second, dims->first * dims->second * 4}; };
    auto oneFrame = [dims] { return CaseSize{dims->first, dims->first * 4}; };

    const std::string play = "GifPlayAll/" + label;
    AddCase(play, "pvimage", allFrames, [file, measure, dims](std::string &why) -> Operation {
        measure();
        if (dims->first == 0) {
            why = "the library does not play this file";
            return {};
        }
        auto buffer = std::make_shared<Bytes>(static_cast<size_t>(dims->first) * 4);
        // Binding the reference here keeps the file() call out of the timed operation.
        return [&bytes = file(), buffer] { return PvPlayAll(bytes, *buffer); };
    });
    // The same pass on an animation already loaded: what a looping player pays
    // per pass (the first request after the load, like every wrap, reopens).
    AddCase(play, "pvimage_loaded", allFrames, [file, measure](std::string &why) -> Operation {
        measure();
        // Loaded during preparation, so the passes do not pay for it. It is shared because a
        // std::function must be copyable and Player is not.
        auto player = std::make_shared<Player>(&file());
        if (!player->Ok()) {
            why = "the library does not play this file";
            return {};
        }
        return [player] {
            bool ok = true;
            for (int32_t i = 0; ok && i < player->frames; ++i) ok = player->Show(i);
            // A one-frame file would make every later request free.
            return ok && (player->frames > 1 || player->Show(1));
        };
    });
    AddCase(play, "giflib_slurp_compose", allFrames, [file, measure](std::string &why) -> Operation {
        measure();
        auto compositor = CompositorFor(file(), why);
        if (compositor == nullptr) return {};
        return [&bytes = file(), compositor] { return GiflibPlayAll(bytes, *compositor); };
    });
    AddCase(play, "stb_image_all_frames", allFrames, [file, measure](std::string &why) -> Operation {
        measure();
        // A trial decode before timing, so that a file stb_image cannot read is reported with a
        // reason instead of timed.
        if (!StbAllFrames(file())) {
            why = "stb_image does not read this file";
            return {};
        }
        return [&bytes = file()] { return StbAllFrames(bytes); };
    });

    // A request for a frame chosen at random (the same sequence every run):
    // forward steps cost the frames between, backward ones a reopen.
    AddCase("GifRandomFrame/" + label, "pvimage", oneFrame, [file, measure](std::string &why) -> Operation {
        measure();
        auto player = std::make_shared<Player>(&file());
        if (!player->Ok()) {
            why = "the library does not play this file";
            return {};
        }
        // The fixed seed gives the same sequence for each new case. The state is shared between
        // the calls, so a request depends on the frame the previous one left.
        auto next = std::make_shared<uint32_t>(12345);
        return [player, next] {
            *next = *next * 1103515245u + 12345u;
            return player->Show(static_cast<int32_t>((*next >> 8) % static_cast<uint32_t>(player->frames)));
        };
    });

    // The wrap to frame 0: a reopen and frame 0 only, whichever frame it
    // comes from, so the untimed step goes to frame 1, not to the last frame.
    const std::string wrap = "GifLoopWrap/" + label;
    // Registered directly, not through AddCase, because the timer has to be stopped inside the
    // loop for the step away from frame 0.
    benchmark::RegisterBenchmark((wrap + "/pvimage").c_str(),
                                 [file, oneFrame, measure](benchmark::State &state) {
                                     measure();
                                     Player player(&file());
                                     // With a single frame there is no frame 1 to wrap from.
                                     if (!player.Ok() || player.frames < 2) {
                                         state.SkipWithError("the library does not play this file as an animation");
                                         return;
                                     }
                                     for (auto _ : state) {
                                         state.PauseTiming();
                                         // Despite its name, atEnd says whether the request for
                                         // frame 1 succeeded. It is checked after ResumeTiming, so
                                         // the loop is not left with the timer stopped.
                                         const bool atEnd = player.Show(1);
                                         state.ResumeTiming();
                                         if (!atEnd || !player.Show(0)) {
                                             state.SkipWithError("a frame request failed");
                                             break;
                                         }
                                     }
                                     const CaseSize counted = oneFrame();
                                     // The total goes over all iterations because kIsRate divides
                                     // it by the measured time.
                                     state.counters["pixels/s"] =
                                         benchmark::Counter(static_cast<double>(counted.pixels * state.iterations()),
                                                            benchmark::Counter::kIsRate);
                                     state.SetBytesProcessed(counted.bytes * state.iterations());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3);
    AddCase(wrap, "giflib_reopen_frame0", oneFrame, [file, measure](std::string &why) -> Operation {
        measure();
        auto compositor = CompositorFor(file(), why);
        if (compositor == nullptr) return {};
        return [&bytes = file(), compositor] { return GiflibFirstFrame(bytes, *compositor); };
    });
}

}  // namespace

void RegisterGif() {
    for (int32_t side : Sides()) {
        const std::string key = "gif_" + std::to_string(side);
        // Captured by value, since the function runs after this loop has moved on. The animation
        // is encoded when a case first asks for it, and the key lets the later cases share it.
        AddPlayGroups(SizeLabel(side, side) + "x" + std::to_string(kFrames) + "frames", [side, key]() -> const Bytes & {
            return Cached(key, [&] { return EncodeGifAnimation(side, side, kFrames); });
        });
    }
    ForEachCorpusFile({"gif/image-gif/tests/samples/sample_big.gif",
                       "gif/image-gif/tests/samples/gifplayer-muybridge.gif", "gif/pillow/iss634.gif"},
                      [](const std::filesystem::path &path, const Bytes &bytes) {
                          AddPlayGroups("corpus:" + path.filename().string(),
                                        [&bytes]() -> const Bytes & { return bytes; });
                      });
}

}  // namespace pvbench
