// One file converted as `pvimage convert` converts it, alone or in a batch:
// one frame decoded, turned and resized as the settings ask, the input
// closed, the output written under a temporary name and renamed into place.
#pragma once

#include <cstdint>
#include <string>

#include "batch_plan.h"
#include "image_source.h"
#include "lost_alpha_warning.h"
#include "memory_gate.h"
#include "output_settings.h"
#include "output_target.h"
#include "pvimage.h"

namespace pvhost {

struct ConvertRequest {
    OutputFormat format = OutputFormat::Png;
    int32_t frame = 0;
    OutputSettings settings;
    const QbxInfo *container = nullptr;  // wrap the output in a container when set
    LostAlphaWarning *alpha = nullptr;   // notes lost transparency when set
    // For a batch job (ConvertJob): when set, the job waits there, once its
    // header is read, until the memory it needs fits beside the others'.
    JobMemoryGate *memory = nullptr;
};

// Writes `request.frame` of `input` into `output`. Returns what people
// should be warned of ("a.bmp: truncated: 2 of 4 rows"), or "". Throws
// HostError.
std::string ConvertFile(const std::string &input, const std::string &output, const ConvertRequest &request);

// The same for a source already open, for a host that looks at its header
// before the frame is decoded.
std::string ConvertSource(ImageSource &source, const std::string &output, const ConvertRequest &request);
// The same into a batch job's place (PlaceOf); its observer hears of the
// frame decoded.
std::string ConvertSource(ImageSource &source, const OutputPlace &output, const ConvertRequest &request);

// Converts one job of a batch plan: the input opened as the plan saw it
// (OpenJobInput), the output written only inside the output folder with
// the plan's token in its temporary's name. `steps` (null: none) hears of
// each step of the job.
std::string ConvertJob(const BatchPlan &plan, size_t job, const BatchOptions &options, const ConvertRequest &request,
                       const JobStepObserver &steps = nullptr);

}  // namespace pvhost
