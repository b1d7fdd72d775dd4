// What a cluster batch (pvimage.dask) needs from the host library: the
// tool's batch plan, and one file converted exactly as the tool's batch
// converts it.
#include "batch_plan.h"
#include "binding.h"
#include "container_info.h"
#include "convert_file.h"
#include "errors.h"
#include "image_writer.h"

namespace pvpython {
namespace {

// Copies the arguments into the options, plans without the GIL, then builds the Python result once
// the GIL is back. Whatever the planner throws leaves through here, so a failed plan returns
// nothing partial.
py::tuple PlanBatch(const std::vector<std::string> &inputs, const std::string &folder, const std::string &suffix,
                    bool recursive) {
    pvhost::BatchOptions options;
    options.outputFolder = folder;
    options.suffix = suffix;
    options.recursive = recursive;
    // Declared outside the block so that the plan outlives the GIL-free part; the lists below may
    // be built only with the GIL held.
    pvhost::BatchPlan plan;
    {
        const py::gil_scoped_release release;
        plan = pvhost::PlanBatch(inputs, options);
    }
    py::list jobs;
    // Paths go back as bytes because a file name need not be valid UTF-8, which a str conversion
    // would refuse.
    for (const pvhost::BatchJob &job : plan.jobs)
        jobs.append(py::make_tuple(py::bytes(job.input), py::bytes(job.output)));
    return py::make_tuple(jobs, plan.notImages, plan.folders);
}

py::object ConvertFile(const std::string &source, const std::string &output, const std::string &to,
                       const py::object &quality, const py::object &compression, const py::object &resize,
                       const py::object &fit, bool autoOrient) {
    // Refused values are the caller's mistake: ValueError before any work.
    const pvhost::OutputSettings settings = SettingsOf(quality, compression, resize, fit, autoOrient);
    // Doubles as the result flag: still empty after the block means success.
    std::string reason;
    {
        // No Python object may be touched in this block, which is why the settings were parsed
        // before it and failures are kept as plain text.
        const py::gil_scoped_release release;
        try {
            // "png" becomes ".png" and ".jpg" stays as it is; the empty test comes first so that
            // to[0] is read only when there is a character.
            const std::string suffix = to.empty() || to[0] == '.' ? to : "." + to;
            // The x is just a stem to make a file name, as in "x.png"; the format comes from `to`,
            // whatever extension `output` has.
            const pvhost::OutputTarget target = pvhost::TargetFor("x" + suffix);
            pvhost::ContainerInfo container;  // an empty one, for a .qbx target
            pvhost::ConvertRequest request;
            request.format = target.format;
            request.settings = settings;
            request.container = target.container ? container.info() : nullptr;
            pvhost::ConvertFile(source, output, request);
        } catch (const std::bad_alloc &) {
            // Must come before the std::exception handler, which would also catch bad_alloc but
            // give a text that does not name the file.
            reason = "cannot read " + source + ": out of memory";
        } catch (const std::exception &error) {  // HostError, UsageError
            reason = error.what();
        }
    }
    if (reason.empty()) return py::none();
    return MessageText(reason);
}

}  // namespace

void DefineBatch(py::module_ &m) {
    m.def("_plan_batch", &PlanBatch, py::arg("inputs"), py::arg("output_folder"), py::arg("suffix"),
          py::arg("recursive") = false,
          "The tool's batch plan: ([(input, output), ...], files that are not images, folders left out).\n"
          "Paths are bytes; raises pvimage.Error when a folder cannot be read or two inputs would write\n"
          "the same output.");
    // The defaults 90 and 6 become Python objects and go through SettingsOf just as values from a
    // caller do.
    m.def("_convert_file", &ConvertFile, py::arg("source"), py::arg("output"), py::arg("to"), py::kw_only(),
          py::arg("quality") = 90, py::arg("compression") = 6, py::arg("resize") = py::none(),
          py::arg("fit") = py::none(), py::arg("auto_orient") = false,
          "Converts frame 0 of the file `source` into `output` in the format the extension `to` names\n"
          "(\"png\", \".jpg\", \"png.qbx\", ...), exactly as `pvimage convert` does in a batch: the output\n"
          "appears under its name only when complete (a temporary file beside it, then renamed). The GIL\n"
          "is released throughout. The output settings are pvimage.write's and pvimage.read's (the tool's\n"
          "--quality, --compression, --resize, --fit and --auto-orient); a value they refuse raises\n"
          "ValueError. Returns None on success, else the reason as the tool prints it.");
}

}  // namespace pvpython
