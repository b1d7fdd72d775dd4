// The batch plan and the conversion of one file, for pvimage.dask: the same
// host-library plan the tool's batch mode runs (which files a folder gives,
// their output names, clashes, skips), and the tool's conversion of one
// file at the output settings, through a temporary name and a rename, with
// the GIL released.
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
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

    py::list jobs() const {
        py::list jobs;
        for (const BatchJob &job : plan_.jobs) {
            jobs.append(py::make_tuple(py::bytes(job.input), py::bytes(job.output), py::bytes(job.folder)));
        }
        return jobs;
    }
    const pvhost::BatchPlan &plan() const { return plan_; }
    void createOutputFolders() const { pvhost::CreateOutputFolders(plan_, options_); }

private:
    BatchOptions options_;
    pvhost::BatchPlan plan_;
};

PlannedBatch Plan(const std::vector<std::string> &inputs, const std::string &outdir, const std::string &to,
                  bool recursive, bool keepExtension, bool skipExisting, bool followLinks,
                  const std::string &keepExtensionOption) {
    BatchOptions options;
    options.outputFolder = outdir;
    options.suffix = pvhost::SuffixOf(to);
    options.recursive = recursive;
    options.keepExtension = keepExtension;
    options.skipExisting = skipExisting;
    options.followLinks = followLinks;
    options.keepExtensionOption = keepExtensionOption;
    pvhost::TargetOfSuffix(outdir, options.suffix);  // refused before any work starts
    py::gil_scoped_release release;
    return PlannedBatch(inputs, options);
}

// Refuses, after the header read and before anything is allocated, a frame
// whose buffer would take more than `maxBytes` (0: no bound).
void CheckFrameBudget(pvhost::ImageSource &source, uint64_t maxBytes) {
    if (maxBytes == 0) return;
    source.checkDecodable();
    const int32_t width = source.context().width, height = source.context().height;
    const uint64_t bytes = uint64_t{4} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (bytes <= maxBytes) return;
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    throw pvhost::CannotRead(source.name(),
                             "a " + std::to_string(width) + " x " + std::to_string(height) + " frame needs " +
                                 std::to_string((bytes + kMiB - 1) / kMiB) +
                                 " MiB, more than the worker's memory limit leaves (" +
                                 std::to_string(maxBytes / kMiB) + " MiB)",
                             pvhost::ErrorKind::Limit);
}

// Converts frame 0 of `input` into `output` as the tool's batch does, at
// `settings`; `maxBytes` (0: none) bounds the decoded frame's buffer.
// Returns the reason it failed, or "" on success.
std::string ConvertOne(const BatchJob &job, const BatchOptions &options, const pvhost::OutputSettings &settings,
                       uint64_t maxBytes) {
    try {
        const pvhost::OutputTarget target = pvhost::TargetOfSuffix(options.outputFolder, options.suffix);
        pvhost::CheckOutputFolders(job, options);
        pvhost::ImageSource source(job.input);
        CheckFrameBudget(source, maxBytes);
        pvhost::ContainerInfo container;  // an empty one, for a .qbx target
        pvhost::ConvertRequest request;
        request.format = target.format;
        request.settings = settings;
        request.container = target.container ? container.info() : nullptr;
        pvhost::ConvertSource(source, job.output, request);
        return "";
    } catch (const std::bad_alloc &) {
        return pvhost::CannotRead(job.input, pvhost::kOutOfMemory).what();
    } catch (const std::exception &e) {  // HostError
        return e.what();
    }
}

py::object ConvertFile(const std::string &input, const std::string &output, const std::string &outdir,
                       const std::string &folder, const std::string &to, uint64_t maxBytes, const py::object &quality,
                       const py::object &compression, const py::object &resize, const py::object &fit, bool autoOrient,
                       const py::object &keep) {
    // A refused value is the caller's mistake, raised before any work.
    const pvhost::OutputSettings settings = SettingsOf(quality, compression, resize, fit, autoOrient, keep);
    BatchOptions options;
    options.outputFolder = outdir;
    options.suffix = pvhost::SuffixOf(to);
    BatchJob job{input, output, folder};
    std::string reason;
    {
        py::gil_scoped_release release;
        reason = ConvertOne(job, options, settings, maxBytes);
    }
    if (reason.empty()) return py::none();
    return MessageText(reason);
}

// True when `entry` is a temporary file that writing `output` would create
// (OutputFile's name for it with some digits), so that one a killed task
// left behind can be removed.
bool IsTemporaryOf(const std::string &entry, const std::string &output) {
    const size_t at = entry.rfind(".tmp-");
    if (at == std::string::npos) return false;
    const std::string digits = entry.substr(at + 5);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        return false;
    }
    return pvhost::TemporaryName(output, digits) == entry;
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
        .def("create_output_folders", &PlannedBatch::createOutputFolders);
    m.def("_plan_cluster_batch", &Plan, py::arg("inputs"), py::arg("outdir"), py::arg("to"), py::arg("recursive"),
          py::arg("keep_extension"), py::arg("skip_existing"), py::arg("follow_links"),
          py::arg("keep_extension_option") = "keep_extension=True",
          "The tool's batch plan, as a _BatchPlan: jobs as (input, output, folder) bytes, and what the\n"
          "folders gave that is not converted. Raises pvimage.Error when a folder cannot be read, two inputs\n"
          "would write one output (naming both, and `keep_extension_option` where it keeps them apart), an\n"
          "output would write over an input, or `to` is no output format.");
    const pvhost::OutputSettings defaults;
    m.def("_batch_convert_file", &ConvertFile, py::arg("input"), py::arg("output"), py::arg("outdir"),
          py::arg("folder"), py::arg("to"), py::arg("max_bytes"), py::kw_only(), py::arg("quality") = defaults.quality,
          py::arg("compression") = defaults.compression, py::arg("resize") = py::none(), py::arg("fit") = py::none(),
          py::arg("auto_orient") = defaults.autoOrient, py::arg("keep") = py::none(),
          "Converts frame 0 of the planned job (input, output, folder) as `pvimage convert` does in a batch,\n"
          "through a temporary name and a rename, with the GIL released; refuses after the header a frame\n"
          "whose buffer would pass `max_bytes` (0: no bound). The output settings are pvimage.write's and\n"
          "pvimage.read's (the tool's --quality, --compression, --resize, --fit, --auto-orient and --keep); a value\n"
          "they refuse raises ValueError. Returns None on success, else the reason as the tool prints it.");
    m.def("_is_temporary_of", [](const py::bytes &entry, const py::bytes &output) {
        return IsTemporaryOf(std::string(entry), std::string(output));
    });
}

}  // namespace pvpython
