#include "convert_file.h"

#include "diagnosis.h"
#include "image_writer.h"
#include "shaped_decode.h"

namespace pvhost {

std::string ConvertFile(const std::string &input, const std::string &output, const ConvertRequest &request) {
    ImageSource source(input);
    return ConvertSource(source, output, request);
}

std::string ConvertSource(ImageSource &source, const std::string &output, const ConvertRequest &request) {
    OutputPlace place;
    place.path = output;
    return ConvertSource(source, place, request);
}

std::string ConvertSource(ImageSource &source, const OutputPlace &output, const ConvertRequest &request) {
    const int orientation = request.settings.autoOrient ? OrientationOf(source.facts()) : 0;
    PrepareDecode(source, orientation, request.settings);
    Picture shaped;
    const PictureView picture = ShapedFrame(source, request.frame, orientation, request.settings, shaped);
    if (request.alpha != nullptr) request.alpha->check(picture, source.facts(), request.format, source.name());
    const std::string truncated = TruncationNote(source.facts(), request.frame);
    source.closeInput();  // so that an output may replace it
    if (output.steps) output.steps(JobStep::Decoded);
    WriteOutput(picture, request.format, request.settings, request.container, output);
    return truncated.empty() ? "" : source.name() + ": " + truncated;
}

std::string ConvertJob(const BatchPlan &plan, size_t job, const BatchOptions &options, const ConvertRequest &request,
                       const JobStepObserver &steps) {
    const BatchJob &planned = plan.jobs.at(job);
    if (steps) steps(JobStep::Started);
    CheckOutputFolders(planned, options);
    ImageSource source(OpenJobInput(planned));
    return ConvertSource(source, PlaceOf(planned, options, plan.token, steps), request);
}

}  // namespace pvhost
