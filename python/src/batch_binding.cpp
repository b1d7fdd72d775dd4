// The batch plan and the conversion of one file, for pvimage.dask: the same
// host-library plan the tool's batch mode runs (which files a folder gives,
// their output names, clashes, skips), and the tool's conversion of one
// file at the output settings, through a temporary name and a rename, with
// the GIL released.
#include <pybind11/stl.h>

#include <new>
#include <string>
#include <vector>

#include "batch_plan.h"
#include "binding.h"
#include "container_info.h"
#include "convert_file.h"
#include "errors.h"
#include "image_source.h"
#include "image_writer.h"
#include "input_guard.h"
#include "job_memory.h"
#include "output_file.h"

namespace pvpython {
namespace {

using pvhost::BatchJob;
using pvhost::BatchOptions;

// A planned batch: its jobs as (input, output, folder) byte paths, and what
// the folders gave that is not converted.
class PlannedBatch {
public:
    PlannedBatch(const std::vector<std::string> &inputs, const BatchOptions &options)
        : options_(options), plan_(pvhost::PlanBatch(inputs, options)) {
        // Inputs are never written over: the batch has no force option.
        pvhost::InputGuard guard(false, "");
        for (const BatchJob &job : plan_.jobs) guard.addInput(job.input);
        for (const BatchJob &job : plan_.jobs) guard.checkOutput(job.output);
    }

    // (input, output, folder, identity): identity is (device, file) of a
    // file found by listing a folder, None for an input named by the caller.
    py::list jobs() const {
        py::list jobs;
        for (const BatchJob &job : plan_.jobs) {
            const py::object identity =
                job.listed ? py::object(py::make_tuple(job.identity.device, job.identity.file)) : py::none();
            jobs.append(py::make_tuple(py::bytes(job.input), py::bytes(job.output), py::bytes(job.folder), identity));
        }
        return jobs;
    }
    const pvhost::BatchPlan &plan() const { return plan_; }
    void createOutputFolders() const { pvhost::CreateOutputFolders(plan_, options_); }

private:
    BatchOptions options_;
    pvhost::BatchPlan plan_;
};

// The batch options as the module's messages suggest them: its keywords,
// or the options of its command (python3 -m pvimage convert).
pvhost::BatchOptionNames NamesOf(bool commandLine) {
    const auto name = [commandLine](const pvhost::OptionSpec &option) {
        return commandLine ? CommandLineName(option) : KeywordName(option) + "=True";
    };
    return {name(pvhost::kRecursiveOption), name(pvhost::kKeepExtensionOption), name(pvhost::kFollowLinksOption)};
}

PlannedBatch Plan(const std::vector<std::string> &inputs, const std::string &outdir, const std::string &to,
                  bool recursive, bool keepExtension, bool skipExisting, bool followLinks, bool commandLine) {
    BatchOptions options;
    options.outputFolder = outdir;
    options.suffix = pvhost::SuffixOf(to);
    options.recursive = recursive;
    options.keepExtension = keepExtension;
    options.skipExisting = skipExisting;
    options.followLinks = followLinks;
    options.names = NamesOf(commandLine);
    pvhost::TargetOfSuffix(outdir, options.suffix);  // refused before any work starts
    py::gil_scoped_release release;
    PlannedBatch planned(inputs, options);
    pvhost::CheckBatchHasWork(planned.plan(), options.names);
    return planned;
}

// What the plan left out, as the report counts it, in the host's words.
std::string SkippedText(size_t existing, size_t notImages, size_t folders, size_t folderLinks, size_t fileLinks,
                        bool commandLine) {
    pvhost::BatchPlan counts;
    counts.existing = existing;
    counts.notImages = notImages;
    counts.folders = folders;
    counts.folderLinks = folderLinks;
    counts.fileLinks = fileLinks;
    return pvhost::SkippedText(counts, NamesOf(commandLine));
}

// Refuses, after the header read and before anything is allocated, a job
// that needs more than `maxBytes` (0: no bound) as the host estimates it, at
// the scale the source takes for the settings.
void CheckFrameBudget(pvhost::ImageSource &source, const pvhost::OutputSettings &settings, pvhost::OutputFormat format,
                      uint64_t maxBytes) {
    if (maxBytes == 0) return;
    source.checkDecodable();
    const pvhost::JobMemory needs = pvhost::EstimateConversion(source.facts(), settings, format);
    if (needs.total() <= maxBytes) return;
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    throw pvhost::CannotRead(source.name(),
                             "the job needs " + std::to_string((needs.total() + kMiB - 1) / kMiB) + " MiB (" +
                                 needs.text() + "), more than the worker's memory limit leaves (" +
                                 std::to_string(maxBytes / kMiB) + " MiB)",
                             pvhost::ErrorKind::Limit);
}

// Converts frame 0 of `input` into `output` as the tool's batch does, at
// `settings`; `maxBytes` (0: none) bounds the memory the job needs.
// Returns the reason it failed, or "" on success.
std::string ConvertOne(const BatchJob &job, const BatchOptions &options, const std::string &token,
                       const pvhost::OutputSettings &settings, uint64_t maxBytes) {
    try {
        const pvhost::OutputTarget target = pvhost::TargetOfSuffix(options.outputFolder, options.suffix);
        pvhost::CheckOutputFolders(job, options);
        pvhost::ImageSource source(pvhost::OpenJobInput(job));
        CheckFrameBudget(source, settings, target.format, maxBytes);
        pvhost::ContainerInfo container;  // an empty one, for a .qbx target
        pvhost::ConvertRequest request;
        request.format = target.format;
        request.settings = settings;
        request.container = target.container ? container.info() : nullptr;
        pvhost::ConvertSource(source, pvhost::PlaceOf(job, options, token), request);
        return "";
    } catch (const std::bad_alloc &) {
        return pvhost::CannotRead(job.input, pvhost::kOutOfMemory).what();
    } catch (const std::exception &e) {  // HostError
        return e.what();
    }
}

py::object ConvertFile(const std::string &input, const std::string &output, const std::string &outdir,
                       const std::string &folder, const std::string &to, uint64_t maxBytes, const py::object &identity,
                       const std::string &token, const py::object &quality, const py::object &compression,
                       const py::object &resize, const py::object &fit, bool autoOrient, const py::object &keep,
                       const py::object &colour, const py::object &dct, const py::object &optimize) {
    // A refused value is the caller's mistake, raised before any work.
    const pvhost::OutputSettings settings =
        SettingsOf(quality, compression, resize, fit, autoOrient, keep, colour, dct, optimize);
    BatchOptions options;
    options.outputFolder = outdir;
    options.suffix = pvhost::SuffixOf(to);
    BatchJob job;
    job.input = input;
    job.output = output;
    job.folder = folder;
    if (!identity.is_none()) {
        const auto pair = identity.cast<std::pair<uint64_t, uint64_t>>();
        job.listed = true;
        job.identity.device = pair.first;
        job.identity.file = pair.second;
    }
    std::string reason;
    {
        py::gil_scoped_release release;
        reason = ConvertOne(job, options, token, settings, maxBytes);
    }
    if (reason.empty()) return py::none();
    return MessageText(reason);
}

// The batch token in `entry` when it is a temporary file that writing
// `output` would create (OutputFile's name for it, "" for one without a
// token), else None: for removing those a killed task left behind.
py::object TemporaryTokenOf(const py::bytes &entry, const py::bytes &output) {
    std::string token;
    if (!pvhost::IsTemporaryOf(entry, output, token)) return py::none();
    return py::str(token);
}

}  // namespace

void DefineBatchBinding(py::module_ &m) {
    py::class_<PlannedBatch>(m, "_BatchPlan")
        .def_property_readonly("jobs", &PlannedBatch::jobs)
        .def_property_readonly("not_images", [](const PlannedBatch &p) { return p.plan().notImages; })
        .def_property_readonly("folders", [](const PlannedBatch &p) { return p.plan().folders; })
        .def_property_readonly("folder_links", [](const PlannedBatch &p) { return p.plan().folderLinks; })
        .def_property_readonly("file_links", [](const PlannedBatch &p) { return p.plan().fileLinks; })
        .def_property_readonly("existing", [](const PlannedBatch &p) { return p.plan().existing; })
        .def_property_readonly("token", [](const PlannedBatch &p) { return p.plan().token; })
        .def("create_output_folders", &PlannedBatch::createOutputFolders);
    m.def("_plan_cluster_batch", &Plan, py::arg("inputs"), py::arg("outdir"), py::arg("to"), py::arg("recursive"),
          py::arg("keep_extension"), py::arg("skip_existing"), py::arg("follow_links"), py::arg("command_line") = false,
          "The tool's batch plan, as a _BatchPlan: jobs as (input, output, folder) bytes, and what the\n"
          "folders gave that is not converted. Raises pvimage.Error when a folder cannot be read, two inputs\n"
          "would write one output (naming both, and keep_extension=True where it keeps them apart, or\n"
          "--keep-extension with `command_line`), an output would write over an input, `to` is no output\n"
          "format, or there is nothing to convert.");
    m.def("_batch_skipped_text", &SkippedText, py::arg("existing"), py::arg("not_images"), py::arg("folders"),
          py::arg("folder_links"), py::arg("file_links"), py::arg("command_line") = false,
          "What a batch left out, as the tool's closing line tells it: \"; skipped 1 folder (recursive=True\n"
          "converts it)\", the options named as the command names them with `command_line`; \"\" for nothing.");
    m.def(
        "_batch_summary",
        [](size_t attempted, size_t failed, double seconds, const py::bytes &outdir, const std::string &skipped) {
            return MessageText(pvhost::BatchSummary(attempted, failed, seconds, outdir, skipped));
        },
        py::arg("attempted"), py::arg("failed"), py::arg("seconds"), py::arg("outdir"), py::arg("skipped"),
        "The tool's closing line of a batch: \"converted 3 files into out in 0.04 s\" or \"2 of 5 files\n"
        "failed, in 0.03 s\", then `skipped`; `outdir` as bytes.");
    m.def("_batch_progress", &pvhost::BatchProgress, py::arg("done"), py::arg("total"), py::arg("failed"),
          "The tool's progress line of a batch: \"3 of 10 done, 1 failed\".");
    m.def("_batch_convert_file", &ConvertFile, py::arg("input"), py::arg("output"), py::arg("outdir"),
          py::arg("folder"), py::arg("to"), py::arg("max_bytes"), py::kw_only(), py::arg("identity") = py::none(),
          py::arg("token") = "", py::arg("quality") = py::none(), py::arg("compression") = py::none(),
          py::arg("resize") = py::none(), py::arg("fit") = py::none(), py::arg("auto_orient") = false,
          py::arg("keep") = py::none(), py::arg("colour") = py::none(), py::arg("dct") = py::none(),
          py::arg("optimize") = py::none(),
          "Converts frame 0 of the planned job (input, output, folder, identity) as `pvimage convert` does in a\n"
          "batch, through a temporary name with the batch's `token` and a rename, inside `outdir` only, with\n"
          "the GIL released; a listed input (`identity` not None) must still be the regular file the plan saw.\n"
          "Refuses after the header a job that needs more memory than `max_bytes` (0: no bound), as the\n"
          "host's EstimateJobMemory counts it. The output settings are pvimage.write's and pvimage.read's\n"
          "(the tool's --quality, --compression, --resize, --fit, --auto-orient, --keep, --colour, --dct and\n"
          "--optimize or --no-optimize, optimize=True or False;\n"
          "None: the default); a value they refuse raises ValueError. Returns None on success, else the reason\n"
          "as the tool prints it.");
    m.def("_temporary_token_of", &TemporaryTokenOf, py::arg("entry"), py::arg("output"),
          "The batch token in `entry` (\"\" for none) when it is a temporary file of `output`, else None.");
}

}  // namespace pvpython
