#include "convert_file.h"

#include "diagnosis.h"
#include "image_writer.h"
#include "job_memory.h"
#include "picture_transform.h"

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
    Picture shaped;
    const PictureView picture = Shape(source.frame(request.frame), orientation, request.settings, shaped);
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
    JobMemoryGate::Pass memory;  // given back once the source and its frames are gone
    InputBytes input = OpenJobInput(planned);
    if (request.memory != nullptr && request.memory->limit() > 0) {
        // Before the library reads the header: its GIF decoder makes its
        // canvas then.
        const ReadAt read = [&input](uint64_t offset, uint8_t *into, size_t count) {
            return input.readAt(offset, into, count);
        };
        const HeaderFacts facts = ReadHeaderFacts(read, input.size());
        memory = request.memory->enter(EstimateConversion(facts, request.settings, request.format).total());
    }
    ImageSource source(std::move(input));
    return ConvertSource(source, PlaceOf(planned, options, plan.token, steps), request);
}

}  // namespace pvhost
