// `pvimage convert`: decode one frame and write it in the format that the
// output's extension names; several inputs or a folder convert as a batch.
#include <chrono>
#include <filesystem>

#include "batch.h"
#include "batch_plan.h"
#include "commands.h"
#include "container_options.h"
#include "convert_file.h"
#include "display_text.h"
#include "errors.h"
#include "input_arguments.h"
#include "input_bytes.h"
#include "input_guard.h"
#include "lost_alpha_warning.h"
#include "memory_gate.h"
#include "output_file.h"
#include "output_options.h"
#include "output_target.h"
#include "platform.h"

namespace pvtool {
using namespace pvhost;
namespace {

namespace fs = std::filesystem;

struct ConvertArgs {
    Args paths;
    std::string frame = "0", to, jobs;
    bool qbx = false, force = false, quiet = false, recursive = false;
    bool keepExtension = false, skipExisting = false, followLinks = false;
    CLI::Option *toOption = nullptr;
    CLI::Option *jobsOption = nullptr;
    ContainerArgs container;
    OutputArgs output;
};

struct ConvertSettings {
    int32_t frame;
    bool container;  // --qbx, or any container option
    const ContainerOptions *metadata;
    LostAlphaWarning *alpha;
    OutputSettings output;
};

ConvertRequest RequestFor(const OutputTarget &target, const ConvertSettings &settings) {
    ConvertRequest request;
    request.format = target.format;
    request.frame = settings.frame;
    request.settings = settings.output;
    request.container = target.container || settings.container ? settings.metadata->info() : nullptr;
    request.alpha = settings.alpha;
    return request;
}

std::string Seconds(std::chrono::steady_clock::duration taken) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(taken).count());
    return text;
}

std::string Plural(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "; skipped 2 existing outputs, 1 file that is not an image, 1 folder
// (--recursive converts it), 1 link to a folder, 2 links to files
// (--follow-links follows them)"
std::string SkippedText(const BatchPlan &plan) {
    std::string text;
    const auto add = [&text](size_t count, const char *one, const char *many, const char *hint) {
        if (count == 0) return;
        text += (text.empty() ? "" : ", ") + Plural(count, one, many);
        if (hint != nullptr) text += std::string(" (") + hint + (count == 1 ? " it)" : " them)");
    };
    add(plan.existing, "existing output", "existing outputs", nullptr);
    add(plan.notImages, "file that is not an image", "files that are not images", nullptr);
    add(plan.folders, "folder", "folders", "--recursive converts");
    add(plan.folderLinks, "link to a folder", "links to folders", nullptr);
    add(plan.fileLinks, "link to a file", "links to files", "--follow-links follows");
    return text.empty() ? "" : "; skipped " + text;
}

// Said once, after the batch.
std::string HeldText(const JobMemoryGate &memory) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    return "ran as few as " + std::to_string(memory.fewestRunning()) +
           " jobs at once, fewer than asked: together their images needed more than the " +
           std::to_string(memory.limit() / kMiB) + " MiB of address space the batch can use";
}

int ConvertBatch(const ConvertArgs &args, const Args &paths, unsigned jobs, const ConvertSettings &settings) {
    const auto start = std::chrono::steady_clock::now();
    const Args inputs(paths.begin(), paths.end() - 1);
    const std::string &folder = paths.back();
    for (const std::string &input : inputs) {
        if (InputBytes::IsStandardInput(input)) throw UsageError("a batch cannot read standard input");
    }
    const std::string suffix = SuffixOf(args.to.empty() ? "png" : args.to);
    const OutputTarget target = TargetOfSuffix(folder, suffix);  // before any work starts

    BatchOptions options;
    options.outputFolder = folder;
    options.suffix = suffix;
    options.recursive = args.recursive;
    options.keepExtension = args.keepExtension;
    options.skipExisting = args.skipExisting;
    options.followLinks = args.followLinks;
    const BatchPlan plan = PlanBatch(inputs, options);
    // Every output already there is a batch already done.
    if (plan.jobs.empty() && plan.existing == 0) throw HostError("no images to convert" + SkippedText(plan));
    InputGuard guard(args.force);
    for (const BatchJob &job : plan.jobs) guard.addInput(job.input);
    for (const BatchJob &job : plan.jobs) guard.checkOutput(job.output);
    CreateOutputFolders(plan, options);

    const bool progress = !args.quiet && platform::StandardErrorIsTerminal();
    std::vector<std::string> warnings(plan.jobs.size());  // one slot per job: no lock
    ConvertRequest request = RequestFor(target, settings);
    JobMemoryGate memory(BatchMemoryLimit());
    request.memory = &memory;
    const JobStepObserver steps = StopAtStepFromEnvironment();
    const BatchResult result = RunBatch(plan.jobs.size(), jobs, progress, [&](size_t i) {
        try {
            warnings[i] = ConvertJob(plan, i, options, request, steps);
        } catch (const std::bad_alloc &) {
            throw CannotRead(plan.jobs[i].input, kOutOfMemory);
        }
    });
    settings.alpha->print();
    if (result.workers < result.asked) {
        PrintWarning("ran " + Plural(result.workers, "worker thread", "worker threads") + ", not " +
                     std::to_string(result.asked) + ": the system would start no more");
    }
    if (memory.held()) PrintWarning(HeldText(memory));
    for (const std::string &line : warnings) {
        if (!line.empty()) PrintWarning(line);
    }
    for (const std::string &line : result.errors) PrintError(line);
    const std::string taken = Seconds(std::chrono::steady_clock::now() - start);
    if (result.failed > 0) {
        PrintError(std::to_string(result.failed) + " of " + Plural(plan.jobs.size(), "file", "files") + " failed, in " +
                   taken + SkippedText(plan));
        return 1;
    }
    if (!args.quiet) {
        platform::WriteText(stdout, "converted " + Plural(plan.jobs.size(), "file", "files") + " into " +
                                        ForDisplay(folder) + " in " + taken + ForDisplay(SkippedText(plan)) + "\n");
    }
    return 0;
}

int RunConvert(const ConvertArgs &args) {
    if (args.paths.size() < 2) throw UsageError("convert needs IN and OUT");
    const Args paths = ExpandInputs(args.paths, args.paths.size() - 1);
    const ContainerOptions metadata(args.container);
    LostAlphaWarning alpha;
    const ConvertSettings settings{static_cast<int32_t>(ParseInteger(args.frame, 0, INT32_MAX, "--frame")),
                                   args.qbx || metadata.any(), &metadata, &alpha, args.output.settings()};
    const unsigned jobs =
        args.jobsOption->count() > 0 ? static_cast<unsigned>(ParseInteger(args.jobs, 1, 1024, "--jobs")) : 0;

    const std::string &in = paths.front();
    const std::string &out = paths.back();
    const bool toStandardOutput = OutputFile::IsStandardOutput(out);
    const bool batch = paths.size() > 2 || platform::FileType(in, true) == fs::file_type::directory ||
                       (args.toOption->count() > 0 && !toStandardOutput);
    if (batch && toStandardOutput) throw UsageError("a batch writes into a folder, not to standard output");
    if (batch) return ConvertBatch(args, paths, jobs, settings);

    if (toStandardOutput && args.toOption->count() == 0) throw UsageError("standard output needs --to EXT");
    // A bad extension fails before any decoding.
    const OutputTarget target =
        toStandardOutput ? TargetOfSuffix(OutputFile::NameOf(out), SuffixOf(args.to)) : TargetFor(out);
    InputGuard guard(args.force);
    guard.addInput(in);
    guard.checkOutput(out);
    // The input is closed before the output is written, so that --force can replace it.
    const std::string warning = ConvertFile(in, out, RequestFor(target, settings));
    alpha.print();
    if (!warning.empty()) PrintWarning(warning);
    return 0;
}

Runner DeclareConvert(CLI::App &app) {
    auto args = std::make_shared<ConvertArgs>();
    AddValue(app, "--frame", args->frame);
    AddFlag(app, "--qbx", args->qbx);
    args->toOption = AddValue(app, "--to", args->to);
    args->jobsOption = AddValue(app, "--jobs", args->jobs);
    AddFlag(app, "--force", args->force);
    AddFlag(app, "--quiet", args->quiet);
    AddFlag(app, "--recursive", args->recursive);
    AddFlag(app, "--keep-extension", args->keepExtension);
    AddFlag(app, "--skip-existing", args->skipExisting);
    AddFlag(app, "--follow-links", args->followLinks);
    args->container.declare(app);
    args->output.declare(app, OutputArgs::kAll);
    AddPaths(app, args->paths);
    return [args] { return RunConvert(*args); };
}

}  // namespace

const Command kConvertCommand = {
    "convert", "write a frame as PNG, JPEG, BMP or raw BGRA; batches in parallel",
    "Usage: pvimage convert [options] IN OUT\n"
    "       pvimage convert [options] [--to EXT] [--jobs N] IN... OUTDIR\n"
    "Decodes frame 0 of IN (or --frame N) and writes it in the format that\n"
    "OUT's extension names: .png, .jpg or .jpeg, .bmp, or .raw (the BGRA rows,\n"
    "4 x width bytes each, top row first, no header). OUT ending in .qbx, as\n"
    "in icon.png.qbx, wraps the image in a QBX container. IN - reads standard\n"
    "input; OUT - writes standard output in the format --to names.\n"
    "With several inputs, or a folder, every file is converted into OUTDIR\n"
    "under its own name with the extension EXT (default png), on N worker\n"
    "threads (default: one per core). Files in a folder whose first bytes are\n"
    "no image signature are skipped and counted, not failed; so are symbolic\n"
    "links in a folder (links named as IN are followed). Outputs stay inside\n"
    "OUTDIR: a symbolic link to a folder below it is refused. Two inputs that\n"
    "would write one output are refused, both named, before any work starts.\n"
    "An image with transparency written as BMP or JPEG gives a warning: a BMP\n"
    "keeps the alpha bytes, but reads back opaque; JPEG drops them.\n"
    "  --frame N     the frame to decode (GIF frames; a container's rectangles)\n"
    "  --qbx         wrap the output in a QBX container (implied by the options below)\n"
    "  --to EXT      batch or standard output format: png, jpg, bmp, raw, png.qbx, ...\n"
    "  --jobs N      batch worker threads\n"
    "  --recursive   convert the folders inside the input folders too, into\n"
    "                folders of the same names under OUTDIR\n"
    "  --keep-extension  name outputs after the whole input name (a.png.bmp,\n"
    "                    a.jpg.bmp), so that a.png and a.jpg both go through\n"
    "  --skip-existing   leave an output that exists already as it is, and\n"
    "                    count it (outputs appear only when complete)\n"
    "  --follow-links    convert symbolic links to files inside the folders\n"
    "  --force       write over an input (refused otherwise)\n"
    "  --quiet       no progress line on a terminal and no summary line\n" PVTOOL_OUTPUT_HELP PVTOOL_CONTAINER_HELP,
    DeclareConvert};

}  // namespace pvtool
