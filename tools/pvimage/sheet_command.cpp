// `pvimage sheet IN OUT.png`: every frame of an animation in one picture,
// in a grid, with the frame number and start time under each.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "container_info.h"
#include "convert_file.h"
#include "diagnosis.h"
#include "errors.h"
#include "image_source.h"
#include "image_writer.h"
#include "input_arguments.h"
#include "input_guard.h"
#include "label_font.h"
#include "messages.h"
#include "number_text.h"
#include "output_options.h"
#include "pvimage.h"
#include "shaped_decode.h"

namespace pvtool {
using namespace pvhost;
namespace {

// The output options sheet takes.
constexpr int kSheetOutput =
    OutputArgs::kCompression | OutputArgs::kQuality | OutputArgs::kSize | OutputArgs::kKeep | OutputArgs::kDct;

constexpr int kGap = 6;    // pixels around and between cells
constexpr int kScale = 2;  // label glyphs at twice their size
// Ten pixels of glyph and four of margin: RunSheet starts the label three pixels below the cell,
// which leaves one under it.
constexpr int kLabelHeight = kGlyphHeight * kScale + 4;
constexpr int kChecker = 8;  // squares of the pattern behind transparent pixels

// Draws `frame` at (left, top) over a checkerboard, so that transparent
// and translucent pixels stay visible.
void Place(Picture &sheet, const PictureView &frame, int left, int top) {
    // Nothing is clipped here, so the frame must fit into the sheet at (left, top); LayOut makes
    // the cells large enough for that.
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t *from = frame.row(y);
        uint8_t *to = sheet.at(left, top + y);
        for (int x = 0; x < frame.width; ++x, from += 4, to += 4) {
            // Counted from the frame's own corner, so every frame starts with a light square. At x
            // = 8, y = 0 the sum is 1 and the square is dark; at x = 8, y = 8 it is 2 and light
            // again.
            const int back = ((x / kChecker + y / kChecker) % 2) ? 0xCC : 0xFF;
            // Blends by alpha, with weights that add up to 255, so the result stays within a byte.
            // Black at alpha 128 over 0xFF gives 255 * 127 / 255 = 127.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>((from[c] * from[3] + back * (255 - from[3])) / 255);
            to[3] = 255;
        }
    }
}

std::string Label(int32_t frame, uint32_t start) {
    char text[32];
    // The start time is in hundredths of a second: 5 prints as "0.05s" and 125 as "1.25s". Every
    // character used here is one that the label font has or leaves blank as a space.
    std::snprintf(text, sizeof text, "%d: %u.%02us", frame, start / 100, start % 100);
    return text;
}

// Where the cells go, worked out from the frame count, the frame sizes the
// library reports and the labels, before any frame is decoded.
struct Layout {
    int columns = 1, rows = 1;
    int cellWidth = 0, cellHeight = 0;
    int64_t width = 0, height = 0;
};

Layout LayOut(const ImageSource &source, int columns, const OutputSettings &settings) {
    Layout layout;
    const int32_t count = source.frameCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t width, height;
        source.fullFrameSize(i, width, height);
        OutputSize(settings, width, height, width, height);
        layout.cellWidth = std::max({layout.cellWidth, width, LabelWidth(Label(i, source.startTime(i)), kScale)});
        layout.cellHeight = std::max(layout.cellHeight, height);
    }
    layout.columns = columns;
    layout.rows = (count + columns - 1) / columns;
    layout.width = kGap + int64_t{layout.columns} * (layout.cellWidth + kGap);
    layout.height = kGap + int64_t{layout.rows} * (layout.cellHeight + kLabelHeight + kGap);
    return layout;
}

struct SheetArgs {
    Args paths;
    // Kept as text because its upper limit is the frame count, known only once the input is open.
    std::string columns;
    CLI::Option *columnsOption = nullptr;
    bool force = false;
    OutputArgs output;
};

int RunSheet(const SheetArgs &args) {
    const Args paths = ExpandOneInput(args.paths, "sheet");
    if (paths.size() != 2) throw UsageError("sheet needs IN and OUT.png");
    const std::string &in = paths[0];
    const std::string &out = paths[1];
    const OutputTarget target = TargetFor(out);
    const OutputSettings settings = args.output.settings();
    InputGuard guard(args.force, OptionName(kForceOption));
    guard.addInput(in);
    guard.checkOutput(out);

    ImageSource source(in);
    source.checkDecodable();
    const int32_t count = source.frameCount();
    const int64_t square = std::lround(std::ceil(std::sqrt(count)));
    const int columns =
        static_cast<int>(args.columnsOption->count() > 0
                             ? ParseWholeNumber(args.columns, kColumnsOption.low, count, OptionName(kColumnsOption))
                             : square);
    const Layout layout = LayOut(source, columns, settings);
    PrepareDecode(source, 0, settings);
    if (layout.width > PV_MAX_DIMENSION || layout.height > PV_MAX_DIMENSION) {
        throw CannotWrite(out, "a sheet of " + std::to_string(count) + " frames in cells of " +
                                   std::to_string(layout.cellWidth) + " x " + std::to_string(layout.cellHeight) +
                                   " would be " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                                   " pixels, more than the " + std::to_string(PV_MAX_DIMENSION) +
                                   " a side that the writers take");
    }

    // The sheet and the frame being placed are all that is held.
    Picture sheet(static_cast<int32_t>(layout.width), static_cast<int32_t>(layout.height));
    for (size_t i = 0; i < sheet.pixels.size(); i += 4) {
        const uint8_t grey[4] = {0x40, 0x40, 0x40, 0xFF};
        std::copy(grey, grey + 4, sheet.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const uint8_t ink[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (int32_t i = 0; i < count; ++i) {
        const int left = kGap + (i % columns) * (layout.cellWidth + kGap);
        const int top = kGap + (i / columns) * (layout.cellHeight + kLabelHeight + kGap);
        Picture shaped;
        Place(sheet, ShapedFrame(source, i, 0, settings, shaped), left, top);
        const std::string truncated = TruncationWarning(source.name(), source.facts(), i);
        if (!truncated.empty()) PrintWarning(truncated);
        DrawLabel(sheet, left, top + layout.cellHeight + 3, kScale, Label(i, source.startTime(i)), ink);
    }
    // The sheet carries its one input's blocks; its size is its own.
    std::vector<std::string> warnings;
    RunWarnings runWarnings;
    const CarriedMetadata carried = CarriedFrom(source, 0, 0, false, &warnings, &runWarnings);
    source.closeInput();  // so that --force can replace it; the header facts stay
    // OUT.png.qbx wraps the sheet in a container without metadata, as convert does.
    ContainerInfo container;
    WriteOutput(sheet.view(), target.format, settings, target.container ? container.info() : nullptr, out, carried);
    PrintWarnings(runWarnings.lines());
    for (const std::string &line : warnings) PrintWarning(line);
    return 0;
}

Runner DeclareSheet(CLI::App &app) {
    auto args = std::make_shared<SheetArgs>();
    args->columnsOption = AddValue(app, kColumnsOption, args->columns);
    AddFlag(app, kForceOption, args->force);
    args->output.declare(app, kSheetOutput);
    AddPaths(app, args->paths);
    return [args] { return RunSheet(*args); };
}

std::string SheetUsage() {
    constexpr size_t column = 16;
    return "Usage: pvimage sheet [options] IN OUT.png\n"
           "Draws every frame of IN in a grid, each over a checkerboard that shows\n"
           "transparency, with its frame number and start time in seconds under it.\n"
           "OUT may also be .jpg, .bmp or .raw; OUT.png.qbx wraps it in a container.\n"
           "A sheet more than " +
           std::to_string(PV_MAX_DIMENSION) +
           " pixels wide or high is refused before any frame\n"
           "is decoded.\n" +
           HelpLines(kColumnsOption, column) + HelpLines(kForceOption, column) +
           OutputHelp(kSheetOutput, "output options (--resize and --fit size each frame's cell):");
}

}  // namespace

const Command kSheetCommand = {"sheet", "lay out all frames of an animation in one picture", SheetUsage, DeclareSheet};

}  // namespace pvtool
