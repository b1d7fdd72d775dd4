// `pvimage frames IN OUTDIR`: every frame (or the one due at a time) as a
// numbered PNG file.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "diagnosis.h"
#include "display_text.h"
#include "errors.h"
#include "image_source.h"
#include "image_writer.h"
#include "input_arguments.h"
#include "input_guard.h"
#include "output_options.h"
#include "picture_transform.h"
#include "platform.h"

namespace pvtool {
using namespace pvhost;
namespace {

// Seconds to the library's hundredths, refusing what is not a time.
uint32_t ParseSeconds(const std::string &text) {
    char *end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds >= 0) || seconds > 42949672.0) {
        throw UsageError("--at wants a time in seconds, not '" + text + "'");
    }
    return static_cast<uint32_t>(std::lround(seconds * 100));
}

struct FramesArgs {
    Args paths;
    std::string at;
    CLI::Option *atOption = nullptr;
    bool noLoop = false, force = false;
    OutputArgs output;
};

int RunFrames(const FramesArgs &args) {
    const Args paths = ExpandOneInput(args.paths, "frames");
    if (paths.size() != 2) throw UsageError("frames needs IN and OUTDIR");
    const std::string &in = paths[0];
    const std::string &folder = paths[1];
    const bool at = args.atOption->count() > 0;
    const uint32_t time = at ? ParseSeconds(args.at) : 0;

    const OutputSettings settings = args.output.settings();
    ImageSource source(in);
    if (!platform::CreateFolders(folder)) throw CannotWriteFile(folder);
    InputGuard guard(args.force);
    guard.addInput(in);

    const int32_t first = at ? source.frameAt(time, !args.noLoop) : 0;
    const int32_t last = at ? first : source.frameCount() - 1;
    const std::string stem =
        InputBytes::IsStandardInput(in) ? "stdin" : platform::PathText(platform::FilePath(in).stem());
    for (int32_t frame = first; frame <= last; ++frame) {
        char number[16];
        std::snprintf(number, sizeof number, "_%03d.png", frame);
        const std::string out = platform::PathText(platform::FilePath(folder) / platform::FilePath(stem + number));
        guard.checkOutput(out);
        Picture shaped;
        WriteOutput(Shape(source.frame(frame), 0, settings, shaped), OutputFormat::Png, settings, nullptr, out);
        platform::WriteText(stdout, ForDisplay(out) + "\n");
        const std::string truncated = TruncationNote(source.facts(), frame);
        if (!truncated.empty()) PrintWarning(source.name() + ": " + truncated);
    }
    return 0;
}

Runner DeclareFrames(CLI::App &app) {
    auto args = std::make_shared<FramesArgs>();
    args->atOption = AddValue(app, "--at", args->at);
    AddFlag(app, "--no-loop", args->noLoop);
    AddFlag(app, "--force", args->force);
    args->output.declare(app, OutputArgs::kCompression | OutputArgs::kSize);
    AddPaths(app, args->paths);
    return [args] { return RunFrames(*args); };
}

}  // namespace

const Command kFramesCommand = {"frames", "write the frames of an animation as numbered PNG files",
                                "Usage: pvimage frames [options] IN OUTDIR\n"
                                "Writes every frame of IN as OUTDIR/NAME_000.png, NAME_001.png, ... where\n"
                                "NAME is IN's name without its extension (stdin for -). The frames of an\n"
                                "animated GIF are composed as a player shows them; a container with a frame\n"
                                "delay and rectangles gives one frame per rectangle; a still image has\n"
                                "frame 0 only.\n"
                                "  --at SECONDS  write only the frame due at this time (GIF delays are in\n"
                                "                hundredths of a second; a container's delay counts the same)\n"
                                "  --no-loop     with --at: play once, so late times give the last frame\n"
                                "                (by default the animation loops)\n"
                                "  --force       write over an input (refused otherwise)\n"
                                "output options:\n" PVTOOL_COMPRESSION_HELP PVTOOL_SIZE_HELP,
                                DeclareFrames};

}  // namespace pvtool
