// Work and memory of GIF frame requests on files crafted to make a jump pass
// over many damaged frames: a 1 x 1 first image on a 4096 x 4096 screen, then
// thousands of full-screen images whose LZW data runs out in their first row
// (14 bytes each), with or without a Graphic Control Extension before every
// image. All files are made in code.
//
// For each request it prints one Markdown table row: the file's size and
// frame count, the load (pvCreateAnim, or pvReadImageInfo through the decoder
// functions) and the request, each with its result, its processor time and
// the allocator's high-water mark during the call beyond what was in use
// before it (the host's buffer, allocated beforehand, is not counted).
//
// Linux only (the allocator is counted through glibc). Built with the tests;
// scripts/gif-bombs.sh builds it and runs it. Usage:
//   gif_bombs [NAME...]   (default: every request; NAME as in the first column)
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_stream.h"
#include "call_figures.h"
#include "peak_memory.h"
#include "pvimage.h"
#include "support/gif_builder.h"

namespace {

constexpr uint16_t kSide = 4096;
constexpr int32_t kDamagedImages = 4678;
constexpr int32_t kDamagedImagesWithControl = 2976;

// A 4096 x 4096 image at 0, 0 whose LZW data is one byte (a clear code, one
// index, two bits of the next code) and the terminator: giflib needs more
// data in the first row, meets the terminator and fails the row, leaving the
// reader at the next record.
std::vector<uint8_t> DamagedImage() { return {0x2C, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10, 0, 2, 1, 0x04, 0}; }

std::vector<uint8_t> DamagedFrames(int32_t damaged, bool control) {
    pvtest::GifBuilder gif(kSide, kSide, pvtest::DistinctColours(4));
    if (control) gif.graphicControl(1);
    gif.image(pvtest::SolidImage(0, 0, 1, 1, 1));
    const std::vector<uint8_t> image = DamagedImage();
    for (int32_t i = 0; i < damaged; ++i) {
        if (control) gif.graphicControl(1);
        gif.raw(image);
    }
    return gif.trailer().bytes();
}

std::vector<uint8_t> HostBuffer() { return std::vector<uint8_t>(size_t{kSide} * kSide * 4); }

// The last frame through the animation functions: by index, or by time.
void ThroughAnimation(const std::vector<uint8_t> &file, bool byTime, std::string *load, std::string *request) {
    pvbench::BenchStream input(&file);
    PvAnimation *anim = nullptr;
    const pvbench::CallFigures loaded = pvbench::MeasureCall([&] {
        anim = pvCreateAnim(input.stream(), true);
        return anim != nullptr;
    });
    *load = pvbench::FiguresCell(loaded, 1);
    if (anim == nullptr) return;
    std::vector<uint8_t> buffer = HostBuffer();
    const int32_t last = pvGetAnimFrameCount(anim) - 1;
    uint32_t lastTime = 0;
    if (last >= 0) pvGetAnimKeyFrameTime(anim, &lastTime, last, 1);
    *request = pvbench::FiguresCell(pvbench::MeasureCall([&] {
                                        if (byTime) return pvUpdateAnim(anim, lastTime, buffer.data(), kSide * 4);
                                        return SetAnimCurrFrame(anim, last, buffer.data(), kSide * 4);
                                    }),
                                    1);
    pvReleaseAnim(anim);
}

// The last frame through the decoder functions, as the tool asks for it.
void ThroughDecoder(const std::vector<uint8_t> &file, std::string *load, std::string *request) {
    pvbench::BenchStream input(&file);
    DecodeContext context;
    pvCreateDecoder(&context);
    context.stream = input.stream();
    const pvbench::CallFigures info = pvbench::MeasureCall([&context] { return pvReadImageInfo(&context) == 1; });
    *load = pvbench::FiguresCell(info, 1);
    std::vector<uint8_t> buffer = HostBuffer();
    if (info.ok && context.width == kSide && context.height == kSide && context.frameCount > 0) {
        context.pixels = buffer.data();
        context.pitch = kSide * 4;
        const int32_t last = context.frameCount - 1;
        *request = pvbench::FiguresCell(
            pvbench::MeasureCall([&context, last] { return pvReadImageFrame(&context, last) == 1; }), 1);
    }
    pvDestroyDecoder(&context);
}

struct Request {
    const char *name;
    const char *what;
    bool control;
    enum { kByIndex, kByTime, kDecoder } route;
};

const Request kRequests[] = {
    {"damaged", "4,678 damaged images; SetAnimCurrFrame to the last", false, Request::kByIndex},
    {"damaged_gce", "2,976 damaged images, each after a control block; pvUpdateAnim at the last key time", true,
     Request::kByTime},
    {"damaged_gce_decoder", "the same file; pvReadImageFrame of the last frame", true, Request::kDecoder},
};

void Run(const Request &request) {
    const std::vector<uint8_t> file =
        DamagedFrames(request.control ? kDamagedImagesWithControl : kDamagedImages, request.control);
    std::string load = "— | — | —";
    std::string frame = "— | — | —";
    if (request.route == Request::kDecoder) {
        ThroughDecoder(file, &load, &frame);
    } else {
        ThroughAnimation(file, request.route == Request::kByTime, &load, &frame);
    }
    std::printf("| %s: %s | %zu | %s | %s |\n", request.name, request.what, file.size(), load.c_str(), frame.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> wanted(argv + 1, argv + argc);
    std::printf(
        "| request | bytes | load | load CPU ms | load heap MiB | frame | frame CPU ms | frame heap MiB |\n"
        "|---|---|---|---|---|---|---|---|\n");
    for (const Request &request : kRequests) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), request.name) == wanted.end()) continue;
        Run(request);
    }
    return 0;
}
