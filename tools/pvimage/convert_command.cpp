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
#include "messages.h"
#include "number_text.h"
#include "output_file.h"
#include "output_options.h"
#include "output_target.h"
#include "platform.h"
#include "run_warnings.h"

namespace pvtool {
using namespace pvhost;
namespace {

namespace fs = std::filesystem;

// The values stay as text until RunConvert parses them. toOption and jobsOption are kept because
// their count() tells a given option from an absent one. The parser fills this object after
// DeclareConvert has returned, which is why it lives behind a shared_ptr.
struct ConvertArgs {
    Args paths;
    // The default frame is stored as text so that it takes the same ParseWholeNumber path as a
    // value typed by the user.
    std::string frame = std::to_string(kFrameOption.byDefault), to, jobs;
    bool qbx = false, force = false, quiet = false, recursive = false;
    bool keepExtension = false, skipExisting = false, followLinks = false;
    CLI::Option *toOption = nullptr;
    CLI::Option *jobsOption = nullptr;
    ContainerArgs container;
    OutputArgs output;
};

// The pointers are borrowed from locals of RunConvert, so a copy must not outlive that call. A
// batch hands the same alpha and runWarnings objects to every job, which is how a warning about
// the whole run can be gathered in one place.
struct ConvertSettings {
    int32_t frame;
    bool container;  // --qbx, or any container option
    const ContainerOptions *metadata;
    LostAlphaWarning *alpha;
    RunWarnings *runWarnings;
    OutputSettings output;
};

// A non-null request.container is what asks for a QBX wrapper. Either the target's own suffix or
// the settings can ask for it: icon.png.qbx gets one without --qbx, and icon.png gets one with
// --qbx or with any container option. The memory gate is not set here; ConvertBatch adds it for
// its jobs.
ConvertRequest RequestFor(const OutputTarget &target, const ConvertSettings &settings) {
    ConvertRequest request;
    request.format = target.format;
    request.frame = settings.frame;
    request.settings = settings.output;
    request.container = target.container || settings.container ? settings.metadata->info() : nullptr;
    request.alpha = settings.alpha;
    request.runWarnings = settings.runWarnings;
    return request;
}

// The batch options as the tool's messages suggest them.
BatchOptionNames ToolNames() {
    // The names are filled in by position, so their order here must follow the order of
    // BatchOptionNames' members.
    return {OptionName(kRecursiveOption), OptionName(kKeepExtensionOption), OptionName(kFollowLinksOption)};
}

// Said once, after the batch.
std::string HeldText(const JobMemoryGate &memory) {
    // The division drops the remainder: a limit of 3000000000 bytes is reported as 2861 MiB.
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    return "ran as few as " + std::to_string(memory.fewestRunning()) +
           " jobs at once, fewer than asked: together their images needed more than the " +
           std::to_string(memory.limit() / kMiB) + " MiB of address space the batch can use";
}

// Plans and checks on the calling thread, lets RunBatch do the conversions, then prints what the
// jobs left behind. The last path is the output folder and the ones before it are inputs, so paths
// must not be empty. The result is the exit status: 1 when any job failed, otherwise 0.
int ConvertBatch(const ConvertArgs &args, const Args &paths, unsigned jobs, const ConvertSettings &settings) {
    const auto start = std::chrono::steady_clock::now();
    const Args inputs(paths.begin(), paths.end() - 1);
    const std::string &folder = paths.back();
    for (const std::string &input : inputs) {
        if (InputBytes::IsStandardInput(input)) throw UsageError("a batch cannot read standard input");
    }
    // Without --to, or with an empty value for it, the batch writes PNG.
    const std::string suffix = SuffixOf(args.to.empty() ? "png" : args.to);
    const OutputTarget target = TargetOfSuffix(folder, suffix);  // before any work starts

    BatchOptions options;
    options.outputFolder = folder;
    options.suffix = suffix;
    options.recursive = args.recursive;
    options.keepExtension = args.keepExtension;
    options.skipExisting = args.skipExisting;
    options.followLinks = args.followLinks;
    options.names = ToolNames();
    const BatchPlan plan = PlanBatch(inputs, options);
    CheckBatchHasWork(plan, options.names);
    InputGuard guard(args.force, OptionName(kForceOption));
    // Every input is registered before the first output is checked. With jobs a to b and b to c,
    // the check of output b has to know that b is also an input, although its own job comes later
    // in the plan.
    for (const BatchJob &job : plan.jobs) guard.addInput(job.input);
    for (const BatchJob &job : plan.jobs) guard.checkOutput(job.output);
    // Folders are made after the plan and the guard have accepted the whole batch, so a refusal
    // above does not leave new folders behind.
    CreateOutputFolders(plan, options);

    const bool progress = !args.quiet && platform::StandardErrorIsTerminal();
    // The outer vector has its full size before the workers start and is not resized later. Job i
    // assigns to slot i alone, and the slots are read after RunBatch returns.
    std::vector<std::vector<std::string>> warnings(plan.jobs.size());  // one slot per job: no lock
    ConvertRequest request = RequestFor(target, settings);
    // One gate serves the whole batch, since the limit is on what the running jobs need together.
    // It must stay alive until RunBatch returns, because request keeps its address.
    JobMemoryGate memory(BatchMemoryLimit());
    request.memory = &memory;
    const JobStepObserver steps = StopAtStepFromEnvironment();
    const BatchResult result = RunBatch(plan.jobs.size(), jobs, progress, [&](size_t i) {
        try {
            warnings[i] = ConvertJob(plan, i, options, request, steps);
        } catch (const std::bad_alloc &) {
            // A bad_alloc does not say which file was too large, so it is turned into an error
            // that names the job's input.
            throw CannotRead(plan.jobs[i].input, kOutOfMemory);
        }
    });
    PrintWarning(settings.alpha->text());
    PrintWarnings(settings.runWarnings->lines());
    if (result.workers < result.asked) {
        PrintWarning(FewerWorkersText(result.workers, result.asked));
    }
    if (memory.held()) PrintWarning(HeldText(memory));
    // Printed by job index, so the order follows the plan and not which worker finished first.
    for (const std::vector<std::string> &lines : warnings) PrintWarnings(lines);
    for (const std::string &line : result.errors) PrintError(line);
    // The clock was started at the top of the function, so the time includes planning and the
    // checks.
    const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string summary =
        BatchSummary(plan.jobs.size(), result.failed, taken, folder, SkippedText(plan, options.names));
    // A summary with failures goes out as an error, even under --quiet. A summary of success goes
    // to standard output and is dropped by --quiet.
    if (result.failed > 0) {
        PrintError(summary);
        return 1;
    }
    if (!args.quiet) platform::WriteText(stdout, ForDisplay(summary) + "\n");
    return 0;
}

// Parses the option values first, so a malformed number stops the run before a file is converted,
// then takes either the batch path or the single-file path. The metadata and both warning
// collectors live here because the settings only point to them.
int RunConvert(const ConvertArgs &args) {
    if (args.paths.size() < 2) throw UsageError("convert needs IN and OUT");
    // The last path is the output and is not expanded. The size check above keeps the subtraction
    // from wrapping around on an empty list.
    const Args paths = ExpandInputs(args.paths, args.paths.size() - 1);
    const ContainerOptions metadata(args.container);
    LostAlphaWarning alpha;
    RunWarnings runWarnings;
    const auto frame = static_cast<int32_t>(ParseWholeNumber(args.frame, kFrameOption, OptionName(kFrameOption)));
    const ConvertSettings settings{frame,        args.qbx || metadata.any(), &metadata, &alpha,
                                   &runWarnings, args.output.settings()};
    const auto jobs = static_cast<unsigned>(args.jobsOption->count() > 0
                                                ? ParseWholeNumber(args.jobs, kJobsOption, OptionName(kJobsOption))
                                                : kJobsOption.byDefault);

    const std::string &in = paths.front();
    const std::string &out = paths.back();
    const bool toStandardOutput = OutputFile::IsStandardOutput(out);
    // Counted after wildcard expansion, so one pattern that names three files is a batch. A folder
    // as input is one too, and so is --to with a named output: `--to png a.gif out` writes into
    // the folder out, while `a.gif out.png` converts one file. For standard output, --to just
    // gives the format.
    const bool batch = paths.size() > 2 || platform::FileType(in, true) == fs::file_type::directory ||
                       (args.toOption->count() > 0 && !toStandardOutput);
    if (batch && toStandardOutput) throw UsageError("a batch writes into a folder, not to standard output");
    if (batch) return ConvertBatch(args, paths, jobs, settings);

    // Standard output has no extension to take the format from.
    if (toStandardOutput && args.toOption->count() == 0) throw UsageError("standard output needs --to EXT");
    // A bad extension fails before any decoding.
    const OutputTarget target =
        toStandardOutput ? TargetOfSuffix(OutputFile::NameOf(out), SuffixOf(args.to)) : TargetFor(out);
    InputGuard guard(args.force, OptionName(kForceOption));
    guard.addInput(in);
    // The input must be registered first, or the guard could not compare the output with it.
    guard.checkOutput(out);
    // The input is closed before the output is written, so that --force can replace it.
    const std::vector<std::string> warnings = ConvertFile(in, out, RequestFor(target, settings));
    PrintWarning(alpha.text());
    PrintWarnings(runWarnings.lines());
    PrintWarnings(warnings);
    return 0;
}

// The options are bound to fields of args, and parsing happens after this returns. The returned
// Runner holds the shared_ptr, which keeps those fields alive until the command has run.
Runner DeclareConvert(CLI::App &app) {
    auto args = std::make_shared<ConvertArgs>();
    AddValue(app, kFrameOption, args->frame);
    AddFlag(app, "--qbx", args->qbx);
    args->toOption = AddValue(app, "--to", args->to);
    args->jobsOption = AddValue(app, kJobsOption, args->jobs);
    AddFlag(app, kForceOption, args->force);
    AddFlag(app, "--quiet", args->quiet);
    AddFlag(app, kRecursiveOption, args->recursive);
    AddFlag(app, kKeepExtensionOption, args->keepExtension);
    AddFlag(app, kSkipExistingOption, args->skipExisting);
    AddFlag(app, kFollowLinksOption, args->followLinks);
    args->container.declare(app);
    args->output.declare(app, OutputArgs::kAll);
    AddPaths(app, args->paths);
    return [args] { return RunConvert(*args); };
}

std::string ConvertUsage() {
    constexpr size_t column = 20;
    return "Usage: pvimage convert [options] IN OUT\n"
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
           "keeps the alpha bytes, but reads back opaque; JPEG drops them.\n" +
           HelpLines(kFrameOption, column) +
           HelpLines("  --qbx", "wrap the output in a QBX container (implied by the options below)", column) +
           HelpLines("  --to EXT", "batch or standard output format: png, jpg, bmp, raw, png.qbx, ...", column) +
           HelpLines(kJobsOption, column) + HelpLines(kRecursiveOption, column) +
           HelpLines(kKeepExtensionOption, column) + HelpLines(kSkipExistingOption, column) +
           HelpLines(kFollowLinksOption, column) + HelpLines(kForceOption, column) +
           HelpLines("  --quiet", "no progress line on a terminal and no summary line", column) + FullOutputHelp() +
           ContainerHelp();
}

}  // namespace

const Command kConvertCommand = {"convert", "write a frame as PNG, JPEG, BMP or raw BGRA; batches in parallel",
                                 ConvertUsage, DeclareConvert};

}  // namespace pvtool
