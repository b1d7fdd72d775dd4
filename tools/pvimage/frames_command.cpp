// `pvimage frames IN OUTDIR`: every frame (or the one due at a time) as a
// numbered PNG file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "commands.h"
#include "errors.h"
#include "image_source.h"
#include "image_writer.h"

namespace pvtool {
namespace {

namespace fs = std::filesystem;

// Seconds to the library's hundredths, refusing what is not a time.
uint32_t ParseSeconds(const std::string &text) {
    char *end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds >= 0) || seconds > 42949672.0) {
        throw UsageError("--at wants a time in seconds, not '" + text + "'");
    }
    return static_cast<uint32_t>(std::lround(seconds * 100));
}

int RunFrames(const Args &args) {
    const Options options(args, {{"--at", true}, {"--no-loop", false}});
    if (options.positional().size() != 2) throw UsageError("frames needs IN and OUTDIR");
    const std::string &in = options.positional()[0];
    const std::string &folder = options.positional()[1];
    const bool at = options.has("--at");
    const uint32_t time = at ? ParseSeconds(options.value("--at")) : 0;

    ImageSource source(in);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw CannotWrite(folder, error.message());

    const int32_t first = at ? source.frameAt(time, !options.has("--no-loop")) : 0;
    const int32_t last = at ? first : source.frameCount() - 1;
    const std::string stem = fs::path(in).stem().string();
    for (int32_t frame = first; frame <= last; ++frame) {
        char number[16];
        std::snprintf(number, sizeof number, "_%03d.png", frame);
        const std::string out = (fs::path(folder) / (stem + number)).string();
        WritePicture(source.frame(frame), OutputFormat::Png, nullptr, out);
        std::printf("%s\n", out.c_str());
    }
    return 0;
}

}  // namespace

const Command kFramesCommand = {"frames", "write the frames of an animation as numbered PNG files",
                                "usage: pvimage frames [--at SECONDS] [--no-loop] IN OUTDIR\n"
                                "Writes every frame of IN as OUTDIR/NAME_000.png, NAME_001.png, ... where\n"
                                "NAME is IN's name without its extension. The frames of an animated GIF are\n"
                                "composed as a player shows them; a container with a frame delay and\n"
                                "rectangles gives one frame per rectangle; a still image has frame 0 only.\n"
                                "  --at SECONDS  write only the frame due at this time (GIF delays are in\n"
                                "                hundredths of a second; a container's delay counts the same)\n"
                                "  --no-loop     with --at: play once, so late times give the last frame\n"
                                "                (by default the animation loops)\n",
                                RunFrames};

}  // namespace pvtool
