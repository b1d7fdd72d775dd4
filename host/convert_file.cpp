/*
 * Carries one image from its opened input to a written output. A path, an open source and a batch
 * job all end in the ConvertSource that takes an OutputPlace: it shapes the frame in memory,
 * closes the input and only then writes. The ShapedConversion has to stay alive through the write,
 * because the carried metadata points at its warnings.
 */
#include "convert_file.h"

#include "diagnosis.h"
#include "image_writer.h"
#include "job_memory.h"
#include "shaped_decode.h"

namespace pvhost {

std::vector<std::string> ConvertFile(const std::string &input, const std::string &output,
                                     const ConvertRequest &request) {
    ImageSource source(input);
    return ConvertSource(source, output, request);
}

std::vector<std::string> ConvertSource(ImageSource &source, const std::string &output, const ConvertRequest &request) {
    OutputPlace place;
    place.path = output;
    return ConvertSource(source, place, request);
}

void ShapeConversion(ImageSource &source, const ConvertRequest &request, ShapedConversion &shaped) {
    // With autoOrient off this is 0. Both 0 and 1 count as not turned in the `orientation > 1`
    // test below.
    const int orientation = request.settings.autoOrient ? OrientationOf(source.facts()) : 0;
    PrepareDecode(source, orientation, request.settings);
    // The frame's own size, whatever scale the decode took.
    source.fullFrameSize(request.frame, shaped.fullWidth, shaped.fullHeight);
    shaped.picture = ShapedFrame(source, request.frame, orientation, request.settings, shaped.storage);
    if (request.alpha != nullptr) request.alpha->check(shaped.picture, source.facts(), request.format, source.name());
    const std::string truncated = TruncationWarning(source.name(), source.facts(), request.frame);
    if (!truncated.empty()) shaped.warnings.push_back(truncated);
    // The frame's full size goes in as the decoded size, not the size of the shaped picture.
    shaped.carried = CarriedFrom(source, shaped.fullWidth, shaped.fullHeight, orientation > 1, &shaped.warnings,
                                 request.runWarnings);
}

std::vector<std::string> ConvertSource(ImageSource &source, const OutputPlace &output, const ConvertRequest &request) {
    ShapedConversion shaped;
    ShapeConversion(source, request, shaped);
    source.closeInput();  // so that an output may replace it
    if (output.steps) output.steps(JobStep::Decoded);
    WriteOutput(shaped.picture, request.format, request.settings, request.container, output, shaped.carried);
    // A member of a local is not moved implicitly on return, so without std::move the list would
    // be copied.
    return std::move(shaped.warnings);
}

std::vector<std::string> ConvertJob(const BatchPlan &plan, size_t job, const BatchOptions &options,
                                    const ConvertRequest &request, const JobStepObserver &steps) {
    // at() throws std::out_of_range for a job number the plan does not have.
    const BatchJob &planned = plan.jobs.at(job);
    if (steps) steps(JobStep::Started);
    CheckOutputFolders(planned, options);
    // Locals are destroyed in reverse order, also when something throws, so this must stay
    // declared above `input` and `source`.
    JobMemoryGate::Pass memory;  // given back once the source and its frames are gone
    InputBytes input = OpenJobInput(planned);
    // Without a gate, or with a limit of 0, the job starts at once and this extra header read is
    // skipped.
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

CarriedMetadata CarriedFrom(ImageSource &source, int32_t decodedWidth, int32_t decodedHeight, bool turned,
                            std::vector<std::string> *warnings, RunWarnings *runWarnings) {
    CarriedMetadata carried;
    carried.blocks = &source.facts().innermost().metadata;
    carried.input = source.name();
    carried.decodedWidth = decodedWidth;
    carried.decodedHeight = decodedHeight;
    carried.turned = turned;
    carried.warnings = warnings;
    carried.runWarnings = runWarnings;
    return carried;
}

}  // namespace pvhost
