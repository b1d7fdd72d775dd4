// Writes seed inputs for the fuzz targets into a folder, made in code: images
// from the library's own writers (bare, in a container, in a container inside
// a container), animated GIFs with every disposal method made with giflib's
// encoder, and encoder requests for every kind.
// Usage: pvfuzz_seeds OUT-FOLDER (under LeakSanitizer, with detect_leaks=0:
// giflib 5.2's encoder does not free every local colour map it copies)
// Writes OUT/decode, OUT/anim and OUT/encode.
#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pvimage.h"
#include "support/memory_stream.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void Save(const fs::path &folder, const std::string &name, const Bytes &bytes) {
    if (bytes.empty()) return;  // a writer that is not there yet
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small picture with a gradient, a hard edge and varying alpha.
Bytes Picture(int32_t width, int32_t height) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t *p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = x < width / 2 ? 200 : 30;
            p[3] = static_cast<uint8_t>((x + y) * 40);
        }
    }
    return pixels;
}

Bytes Encode(int32_t kind, int32_t width, int32_t height, const QbxInfo *qbx, const Bytes *raw = nullptr) {
    const Bytes pixels = Picture(width, height);
    pvtest::MemoryStream out;
    EncodeContext context;
    pvCreateEncoder(&context);
    context.stream = out.stream();
    context.kind = kind;
    context.width = width;
    context.height = height;
    context.pixels = pixels.data();
    context.pitch = width * 4;
    if (raw != nullptr) {
        context.rawData = raw->data();
        context.rawSize = static_cast<int32_t>(raw->size());
    }
    context.qbxInfo = qbx;
    const bool ok = pvWriteImageFrame(&context) == 1;
    pvDestroyEncoder(&context);
    return ok ? out.data() : Bytes();
}

// --- GIFs through giflib's encoder -------------------------------------------

int WriteToVector(GifFileType *gif, const GifByteType *bytes, int count) {
    auto *out = static_cast<Bytes *>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

struct GifFrame {
    int left, top, width, height;
    int disposal;      // 0 to 3
    int delay;         // hundredths of a second
    int transparent;   // colour index or -1
    bool localColours;
    bool interlaced;
};

// giflib refuses images outside the screen, so a smaller screen (when
// shrinkTo is given) is patched into the logical screen descriptor afterwards.
Bytes MakeGif(int width, int height, const std::vector<GifFrame> &frames, bool loopExtension, int shrinkTo = 0) {
    Bytes out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, WriteToVector, &error);
    if (gif == nullptr) return {};
    GifColorType global[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject *globalMap = GifMakeMapObject(4, global);
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 2, 0, globalMap) == GIF_OK;
    if (ok && loopExtension) {
        const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loops[] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof loops, loops) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    GifColorType local[4] = {{255, 255, 255}, {128, 128, 0}, {0, 128, 128}, {64, 0, 64}};
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        const GifFrame &f = frames[i];
        GraphicsControlBlock control{f.disposal, false, f.delay, f.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&control, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
        ColorMapObject *localMap = f.localColours ? GifMakeMapObject(4, local) : nullptr;
        ok = ok && EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, localMap) == GIF_OK;
        GifFreeMapObject(localMap);
        std::vector<GifPixelType> line(static_cast<size_t>(f.width));
        for (int y = 0; ok && y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) line[x] = static_cast<GifPixelType>((x + y + i) % 4);
            ok = EGifPutLine(gif, line.data(), f.width) == GIF_OK;
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(globalMap);
    if (!ok || out.size() < 10) return {};
    if (shrinkTo > 0) {
        out[6] = out[8] = static_cast<uint8_t>(shrinkTo);
        out[7] = out[9] = 0;
    }
    return out;
}

void WriteGifs(const fs::path &decode, const fs::path &anim) {
    const std::vector<GifFrame> disposals = {
        {0, 0, 8, 6, 0, 10, -1, false, false}, {2, 1, 4, 3, 1, 0, 0, false, false},
        {1, 2, 5, 4, 2, 20, 1, true, false},   {3, 0, 5, 6, 3, 5, 2, false, true},
        {0, 0, 8, 6, 3, 7, -1, true, false},   {4, 3, 4, 3, 2, 30, 3, false, false},
    };
    const std::vector<GifFrame> outside = {
        {0, 0, 4, 4, 1, 10, -1, false, false}, {6, 6, 5, 5, 2, 10, 0, false, false},  // past the screen
    };
    const std::vector<GifFrame> still = {{0, 0, 3, 3, 0, 0, -1, false, false}};
    const struct {
        const char *name;
        int width, height;
        const std::vector<GifFrame> *frames;
        bool loop;
        int shrinkTo;
    } kGifs[] = {
        {"gif-disposals.gif", 8, 6, &disposals, true, 0},
        {"gif-disposals-noloop.gif", 8, 6, &disposals, false, 0},
        {"gif-outside-screen.gif", 16, 16, &outside, true, 8},
        {"gif-still.gif", 3, 3, &still, false, 0},
    };
    for (const auto &g : kGifs) {
        const Bytes bytes = MakeGif(g.width, g.height, *g.frames, g.loop, g.shrinkTo);
        Save(decode, g.name, bytes);
        Save(anim, g.name, bytes);
    }
}

// --- encoder requests, in the byte layout that encode_fuzzer.cpp reads --------

void WriteEncodeRequests(const fs::path &encode) {
    for (uint8_t kind = 0; kind < 4; ++kind) {
        for (uint8_t wrapped = 0; wrapped < 2; ++wrapped) {
            Bytes request = {kind, 9, 7, 9 /* tight pitch */, static_cast<uint8_t>(wrapped ? 0x10 : 0), 16};
            for (int i = 0; i < 64; ++i) request.push_back(static_cast<uint8_t>(i * 37));
            request.push_back(12);  // raw bytes
            for (int i = 0; i < 12; ++i) request.push_back(static_cast<uint8_t>("GIF89a\x02\0\x02\0\0\0"[i]));
            if (wrapped) {
                const uint8_t qbx[] = {1, 0, 2, 0, 0x0F, 3, 0, 4, 5, 6, 'k', 'e', 'y', '!', 2,
                                       1, 2, 3, 0, 4, 0, 5, 6, 7, 0, 8, 0, 16, 'T', 'A', 'G', 'S',
                                       16, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 0};
                request.insert(request.end(), qbx, qbx + sizeof qbx);
            }
            request.push_back(0);  // no write faults
            Save(encode, "encode-kind" + std::to_string(kind) + (wrapped ? "-qbx" : ""), request);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT-FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path decode = root / "decode";
    const fs::path anim = root / "anim";
    fs::create_directories(decode);
    fs::create_directories(anim);

    // Every writer, bare and in containers.
    QbxInfo plain;
    std::memset(&plain, 0, sizeof plain);
    QbxInfo full = plain;
    QbxRect rects[3] = {{0, 0, 4, 4}, {2, 2, 9, 7}, {1, 0, 300, 300}};
    uint8_t extra[] = {'X', 'T', 'R', 'A', 12, 0, 0, 0, 1, 2, 3, 4, 'A', 'C', 0, 0, 10, 0, 0, 0, 200, 0};
    full.userValue1 = 7;
    full.userValue2 = 9;
    full.nineLeft = 2;
    full.nineTop = 1;
    full.nineRight = 3;
    full.nineBottom = 2;
    std::memcpy(full.key, "pvk1", 4);
    full.uvCount = 3;
    full.uvRects = rects;
    full.extraData = extra;
    full.extraLength = sizeof extra;
    const char *const kNames[] = {"", "jpeg", "png", "bmp"};
    for (int32_t kind = 1; kind <= 3; ++kind) {
        const std::string name = kNames[kind];
        const Bytes bare = Encode(kind, 9, 7, nullptr);
        Save(decode, name + "-9x7." + name, bare);
        Save(decode, name + "-1x1." + name, Encode(kind, 1, 1, nullptr));
        Save(decode, name + "-in-qbx.qbx", Encode(kind, 9, 7, &plain));
        const Bytes inner = Encode(kind, 9, 7, &full);
        Save(decode, name + "-in-qbx-chunks.qbx", inner);
        // Kind 0 copies the inner container unchanged into an outer one.
        if (!inner.empty()) Save(decode, name + "-in-qbx-in-qbx.qbx", Encode(0, 0, 0, &plain, &inner));
    }
    WriteGifs(decode, anim);
    const Bytes gif = MakeGif(8, 6, {{0, 0, 8, 6, 0, 10, -1, false, false}, {1, 1, 3, 3, 2, 10, 1, false, false}}, true);
    if (!gif.empty()) Save(decode, "gif-in-qbx.qbx", Encode(0, 0, 0, &full, &gif));
    WriteEncodeRequests(root / "encode");
    std::printf("seeds written to %s\n", root.string().c_str());
    return 0;
}
