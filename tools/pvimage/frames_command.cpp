// `pvimage frames IN OUTDIR`: every frame (or the one due at a time) as a
// numbered PNG file.
#include <cstdio>

#include "commands.h"
#include "convert_file.h"
#include "diagnosis.h"
#include "display_text.h"
#include "errors.h"
#include "image_source.h"
#include "image_writer.h"
#include "input_arguments.h"
#include "input_guard.h"
#include "messages.h"
#include "number_text.h"
#include "output_options.h"
#include "platform.h"
#include "shaped_decode.h"

namespace pvtool {
using namespace pvhost;
namespace {

// The output options frames takes.
constexpr int kFramesOutput = OutputArgs::kCompression | OutputArgs::kSize | OutputArgs::kKeep | OutputArgs::kDct;

namespace fs = std::filesystem;

// The time stays text in `at`, and atOption tells whether it was given at all, so that --at 0
// differs from no --at.
struct FramesArgs {
    Args paths;
    std::string at;
    CLI::Option *atOption = nullptr;
    bool noLoop = false, force = false;
    OutputArgs output;
};

// Opens the input before touching the output folder, then decodes, writes and reports one frame at
// a time. An exception ends the loop, and the files already written stay.
int RunFrames(const FramesArgs &args) {
    // Runs before the count is checked, so a pattern that names several files gets the message
    // about that and not the general one about IN and OUTDIR.
    const Args paths = ExpandOneInput(args.paths, "frames");
    if (paths.size() != 2) throw UsageError("frames needs IN and OUTDIR");
    const std::string &in = paths[0];
    const std::string &folder = paths[1];
    const bool at = args.atOption->count() > 0;
    // The 0 is just a filler: time is read below only when --at was given.
    const uint32_t time = at ? ParseSeconds(args.at, OptionName(kAtOption)) : 0;

    const OutputSettings settings = args.output.settings();
    ImageSource source(in);
    // Comes after the ImageSource constructor, which throws for a file it cannot open or
    // recognise, so such an input does not leave an empty folder behind.
    if (!platform::CreateFolders(folder)) throw CannotWriteFile(folder);
    InputGuard guard(args.force, OptionName(kForceOption));
    guard.addInput(in);
    PrepareDecode(source, 0, settings);

    const int32_t first = at ? source.frameAt(time, !args.noLoop) : 0;
    // With --at the range holds one frame. Otherwise it runs from 0 to the last frame: 0 to 11 for
    // twelve frames, and 0 to 0 for a still image, since frameCount() is at least 1.
    const int32_t last = at ? first : source.frameCount() - 1;
    RunWarnings runWarnings;
    // Standard input has no file name to take a stem from.
    const std::string stem =
        InputBytes::IsStandardInput(in) ? "stdin" : platform::PathText(platform::FilePath(in).stem());
    for (int32_t frame = first; frame <= last; ++frame) {
        // Sixteen bytes hold the longest result: an underscore, ten digits, \".png\" and the final
        // zero. Three digits are a minimum, so frame 7 gives _007.png and frame 1234 gives
        // _1234.png.
        char number[16];
        std::snprintf(number, sizeof number, "_%03d.png", frame);
        const std::string out = platform::PathText(platform::FilePath(folder) / platform::FilePath(stem + number));
        guard.checkOutput(out);
        // Declared in the loop body and outside the call, so it is fresh for each frame and still
        // alive when WriteOutput uses the view.
        Picture shaped;
        // The frame's own size, whatever scale the decode took.
        int32_t width, height;
        source.fullFrameSize(frame, width, height);
        const PictureView picture = ShapedFrame(source, frame, 0, settings, shaped);
        std::vector<std::string> warnings;
        const std::string truncated = TruncationWarning(source.name(), source.facts(), frame);
        if (!truncated.empty()) warnings.push_back(truncated);
        // Each frame's warnings about the blocks are the same: said for the first.
        WriteOutput(picture, OutputFormat::Png, settings, nullptr, out,
                    CarriedFrom(source, width, height, false, frame == first ? &warnings : nullptr, &runWarnings));
        // The name is printed after WriteOutput has returned, so a listed file is one whose
        // writing did not throw.
        platform::WriteText(stdout, ForDisplay(out) + "\n");
        for (const std::string &line : warnings) PrintWarning(line);
    }
    // This collector spans the loop, so its lines come once after the last frame, unlike the
    // warnings printed with each frame.
    PrintWarnings(runWarnings.lines());
    return 0;
}

// args is shared with the returned Runner because the parser fills its fields after this function
// has ended.
Runner DeclareFrames(CLI::App &app) {
    auto args = std::make_shared<FramesArgs>();
    args->atOption = AddValue(app, kAtOption, args->at);
    AddFlag(app, "--no-loop", args->noLoop);
    AddFlag(app, kForceOption, args->force);
    args->output.declare(app, kFramesOutput);
    AddPaths(app, args->paths);
    return [args] { return RunFrames(*args); };
}

std::string FramesUsage() {
    constexpr size_t column = 16;
    return "Usage: pvimage frames [options] IN OUTDIR\n"
           "Writes every frame of IN as OUTDIR/NAME_000.png, NAME_001.png, ... where\n"
           "NAME is IN's name without its extension (stdin for -). The frames of an\n"
           "animated GIF are composed as a player shows them; a container with a frame\n"
           "delay and rectangles gives one frame per rectangle; a still image has\n"
           "frame 0 only.\n" +
           HelpLines(kAtOption, column) +
           HelpLines("  --no-loop",
                     "with --at: play once, so late times give the last frame (by default the animation loops)",
                     column) +
           HelpLines(kForceOption, column) + OutputHelp(kFramesOutput);
}

}  // namespace

const Command kFramesCommand = {"frames", "write the frames of an animation as numbered PNG files", FramesUsage,
                                DeclareFrames};

}  // namespace pvtool
