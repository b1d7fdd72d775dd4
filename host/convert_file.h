// One file converted as `pvimage convert` converts it, alone or in a batch:
// one frame decoded (a JPEG at the scale a resize allows, with the DCT the
// settings name), turned and resized as the settings ask, the input
// closed, the output written under a temporary name and renamed into place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch_plan.h"
#include "image_source.h"
#include "lost_alpha_warning.h"
#include "memory_gate.h"
#include "output_metadata.h"
#include "output_settings.h"
#include "output_target.h"
#include "picture.h"
#include "pvimage.h"
#include "run_warnings.h"

namespace pvhost {

struct ConvertRequest {
    OutputFormat format = OutputFormat::Png;
    int32_t frame = 0;
    OutputSettings settings;
    const QbxInfo *container = nullptr;  // wrap the output in a container when set
    LostAlphaWarning *alpha = nullptr;   // notes lost transparency when set
    RunWarnings *runWarnings = nullptr;  // notes what is said once per run when set
    // For a batch job (ConvertJob): when set, the job waits there, once its
    // header is read, until the memory it needs fits beside the others'.
    JobMemoryGate *memory = nullptr;
};

// `request.frame` of a source made ready to write: decoded at the scale the
// resize allows, turned and resized as the settings ask, with the blocks it
// carries and what people should be warned of. The conversion to a file and
// the one to memory (the conversion fuzz target) both go through it.
struct ShapedConversion {
    Picture storage;
    PictureView picture;
    int32_t fullWidth = 0, fullHeight = 0;  // the frame before any scale, turn or resize
    std::vector<std::string> warnings;      // a line each; the writers add theirs
    CarriedMetadata carried;                // points into `warnings`: the record is not copied
    ShapedConversion() = default;
    ShapedConversion(const ShapedConversion &) = delete;
    ShapedConversion &operator=(const ShapedConversion &) = delete;
};
// Throws HostError.
void ShapeConversion(ImageSource &source, const ConvertRequest &request, ShapedConversion &shaped);

// Writes `request.frame` of `input` into `output`, with the blocks beside
// the pixels that the settings keep. Returns what people should be warned
// of, a line each ("a.bmp: truncated: 2 of 4 rows"). Throws HostError.
std::vector<std::string> ConvertFile(const std::string &input, const std::string &output,
                                     const ConvertRequest &request);

// The same for a source already open, for a host that looks at its header
// before the frame is decoded.
std::vector<std::string> ConvertSource(ImageSource &source, const std::string &output, const ConvertRequest &request);
// The same into a batch job's place (PlaceOf); its observer hears of the
// frame decoded.
std::vector<std::string> ConvertSource(ImageSource &source, const OutputPlace &output, const ConvertRequest &request);

// Converts one job of a batch plan: the input opened as the plan saw it
// (OpenJobInput), the output written only inside the output folder with
// the plan's token in its temporary's name. `steps` (null: none) hears of
// each step of the job. Returns the job's warnings, as ConvertSource.
std::vector<std::string> ConvertJob(const BatchPlan &plan, size_t job, const BatchOptions &options,
                                    const ConvertRequest &request, const JobStepObserver &steps = nullptr);

// What a picture shaped from a frame of `source` (decoded at `decodedWidth`
// x `decodedHeight`, turned upright when `turned`) carries to an output:
// every host that writes a picture decoded from a file passes this to
// WriteOutput. The source's header facts must outlive it.
CarriedMetadata CarriedFrom(ImageSource &source, int32_t decodedWidth, int32_t decodedHeight, bool turned,
                            std::vector<std::string> *warnings, RunWarnings *runWarnings);

}  // namespace pvhost
