/*
 * Turns a bit set of option groups into command-line options, their parsed settings and their help
 * text. A command calls declare() with its groups while the app is being built, the parser then
 * fills the strings and flags of the same OutputArgs, and settings() converts them afterwards. The
 * option pointers set by declare() tell settings() which texts were really given. OutputHelp()
 * tests the same bits, so a command should pass one value to both to keep its help in step with
 * what it accepts.
 */
#include "output_options.h"

namespace pvtool {
using namespace pvhost;

namespace {

constexpr size_t kHelpColumn = 19;

}  // namespace

// With taken = 5 (kCompression | kSize), --compression, --resize and --fit are declared; the
// remaining pointers stay null and the remaining flags false. The parser writes into this object's
// members later, so it must not be moved or destroyed before parsing ends.
void OutputArgs::declare(CLI::App &app, int taken) {
    if (taken & kQuality) {
        qualityOption = AddValue(app, kQualityOption, quality);
        AddFlag(app, kOptimizeOption, optimize);
        AddFlag(app, kNoOptimizeOption, noOptimize);
    }
    if (taken & kCompression) compressionOption = AddValue(app, kCompressionOption, compression);
    if (taken & kSize) {
        resizeOption = AddValue(app, kResizeOption, resize);
        fitOption = AddValue(app, kFitOption, fit);
    }
    if (taken & kOrient) AddFlag(app, kAutoOrientOption, autoOrient);
    if (taken & kKeep) {
        keepOption = AddValue(app, kKeepOption, keep);
        AddFlag(app, kStripOption, strip);
        colourOption = AddValue(app, kColourOption, colour);
    }
    if (taken & kDct) dctOption = AddValue(app, kDctOption, dct);
}

OutputSettings OutputArgs::settings() const {
    // Keeps "not given" apart from "given as empty text". An undeclared option (null pointer) and
    // a declared but unused one (count 0) both yield nullopt, while an option given with an empty
    // value yields an empty string for the parser to judge.
    const auto given = [](const CLI::Option *option, const std::string &text) {
        return option != nullptr && option->count() > 0 ? std::optional<std::string>(text) : std::nullopt;
    };
    OutputTexts texts;
    texts.quality = given(qualityOption, quality);
    texts.compression = given(compressionOption, compression);
    texts.resize = given(resizeOption, resize);
    texts.fit = given(fitOption, fit);
    // Flags need no such test: they stay false when undeclared or unused.
    texts.autoOrient = autoOrient;
    texts.keep = given(keepOption, keep);
    texts.strip = strip;
    texts.colour = given(colourOption, colour);
    texts.dct = given(dctOption, dct);
    texts.optimize = optimize;
    texts.noOptimize = noOptimize;
    return ParseOutputSettings(texts, OptionName);
}

// The blocks follow the order of the tests here, which puts the DCT line before the metadata ones;
// the order of the bits in `taken` has no effect.
std::string OutputHelp(int taken, const std::string &heading) {
    std::string text = heading + "\n";
    if (taken & OutputArgs::kQuality) {
        text += HelpLines(kQualityOption, kHelpColumn) + HelpLines(kOptimizeOption, kHelpColumn) +
                HelpLines(kNoOptimizeOption, kHelpColumn);
    }
    if (taken & OutputArgs::kCompression) text += HelpLines(kCompressionOption, kHelpColumn);
    if (taken & OutputArgs::kSize) text += HelpLines(kResizeOption, kHelpColumn) + HelpLines(kFitOption, kHelpColumn);
    if (taken & OutputArgs::kOrient) text += HelpLines(kAutoOrientOption, kHelpColumn);
    if (taken & OutputArgs::kDct) text += HelpLines(kDctOption, kHelpColumn);
    if (taken & OutputArgs::kKeep) {
        text += HelpLines(kKeepOption, kHelpColumn) + HelpLines(kStripOption, kHelpColumn) +
                HelpLines(kColourOption, kHelpColumn);
    }
    return text;
}

std::string FullOutputHelp() {
    // The default quality is read from the option's own definition, so this sentence follows when
    // that default changes.
    return "PNG is written compressed, in the smallest colour type that loses nothing\n"
           "(grey, without alpha, or a palette of at most 256 colours, when the\n"
           "pixels allow); JPEG at quality " +
           std::to_string(kQualityOption.byDefault) +
           ".\n"
           "--resize and --fit decode a JPEG at 1/2, 1/4 or 1/8 of its size where\n"
           "the resize still reduces it by 2 or more (the output's size is the same).\n"
           "The input's ICC profile, EXIF, XMP and density are kept in JPEG and PNG\n"
           "output (after --auto-orient the EXIF orientation says 1, after a resize\n"
           "the EXIF pixel dimensions are the output's); BMP and raw keep none.\n" +
           OutputHelp(OutputArgs::kAll);
}

}  // namespace pvtool
