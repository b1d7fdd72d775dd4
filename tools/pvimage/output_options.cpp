#include "output_options.h"

#include "errors.h"

namespace pvtool {
using namespace pvhost;

void OutputArgs::declare(CLI::App &app, int taken) {
    if (taken & kQuality) qualityOption = AddValue(app, "--quality", quality);
    if (taken & kCompression) compressionOption = AddValue(app, "--compression", compression);
    if (taken & kSize) {
        resizeOption = AddValue(app, "--resize", resize);
        fitOption = AddValue(app, "--fit", fit);
    }
    if (taken & kOrient) AddFlag(app, "--auto-orient", autoOrient);
    if (taken & kKeep) {
        keepOption = AddValue(app, "--keep", keep);
        AddFlag(app, "--strip", strip);
        colourOption = AddValue(app, "--colour", colour);
    }
    if (taken & kDct) dctOption = AddValue(app, "--dct", dct);
}

OutputSettings OutputArgs::settings() const {
    auto given = [](const CLI::Option *option) { return option != nullptr && option->count() > 0; };
    OutputSettings out;
    if (given(qualityOption)) out.quality = ParseQuality(quality, "--quality");
    if (given(compressionOption)) out.compression = ParseCompression(compression, "--compression");
    if (given(resizeOption)) out.resize = ParseResize(resize, "--resize");
    if (given(fitOption)) out.fit = ParseFit(fit, "--fit");
    out.autoOrient = autoOrient;
    if (given(dctOption)) out.dct = ParseDct(dct, "--dct");
    if (given(keepOption) && strip) throw UsageError("--keep and --strip cannot be given together");
    if (given(keepOption)) out.keep = ParseKeep(keep, "--keep");
    if (strip) out.keep = kKeepNone;
    if (given(colourOption)) out.colour = ParseColour(colour, "--colour");
    CheckSettings(out, "--resize", "--fit");
    return out;
}

}  // namespace pvtool
