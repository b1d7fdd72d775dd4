// `pvimage sheet IN OUT.png`: every frame of an animation in one picture,
// in a grid, with the frame number and start time under each.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "errors.h"
#include "image_source.h"
#include "image_writer.h"
#include "label_font.h"

namespace pvtool {
namespace {

constexpr int kGap = 6;    // pixels around and between cells
constexpr int kScale = 2;  // label glyphs at twice their size
constexpr int kLabelHeight = kGlyphHeight * kScale + 4;
constexpr int kChecker = 8;  // squares of the pattern behind transparent pixels
constexpr int32_t kMaxSide = 16383;

// Draws `frame` at (left, top) over a checkerboard, so that transparent
// and translucent pixels stay visible.
void Place(Picture &sheet, const Picture &frame, int left, int top) {
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t *from = frame.row(y);
        uint8_t *to = sheet.at(left, top + y);
        for (int x = 0; x < frame.width; ++x, from += 4, to += 4) {
            const int back = ((x / kChecker + y / kChecker) % 2) ? 0xCC : 0xFF;
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>((from[c] * from[3] + back * (255 - from[3])) / 255);
            to[3] = 255;
        }
    }
}

std::string Label(int32_t frame, uint32_t start) {
    char text[32];
    std::snprintf(text, sizeof text, "%d: %u.%02us", frame, start / 100, start % 100);
    return text;
}

int RunSheet(const Args &args) {
    const Options options(args, {{"--columns", true}});
    if (options.positional().size() != 2) throw UsageError("sheet needs IN and OUT.png");
    const std::string &in = options.positional()[0];
    const std::string &out = options.positional()[1];
    const OutputTarget target = TargetFor(out);

    ImageSource source(in);
    const int32_t count = source.frameCount();
    std::vector<Picture> frames;
    int cellWidth = 0, cellHeight = 0;
    for (int32_t i = 0; i < count; ++i) {
        frames.push_back(source.frame(i));
        cellWidth = std::max({cellWidth, frames.back().width, LabelWidth(Label(i, source.startTime(i)), kScale)});
        cellHeight = std::max(cellHeight, frames.back().height);
    }
    const int columns =
        static_cast<int>(options.integer("--columns", std::lround(std::ceil(std::sqrt(count))), 1, count));
    const int rows = (count + columns - 1) / columns;
    const int64_t width = kGap + int64_t{columns} * (cellWidth + kGap);
    const int64_t height = kGap + int64_t{rows} * (cellHeight + kLabelHeight + kGap);
    if (width > kMaxSide || height > kMaxSide) {
        throw CannotWrite(out, "the sheet would be " + std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels, more than the 16383 a side that the writers take");
    }

    Picture sheet(static_cast<int32_t>(width), static_cast<int32_t>(height));
    for (size_t i = 0; i < sheet.pixels.size(); i += 4) {
        const uint8_t grey[4] = {0x40, 0x40, 0x40, 0xFF};
        std::copy(grey, grey + 4, sheet.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const uint8_t ink[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (int32_t i = 0; i < count; ++i) {
        const int left = kGap + (i % columns) * (cellWidth + kGap);
        const int top = kGap + (i / columns) * (cellHeight + kLabelHeight + kGap);
        Place(sheet, frames[static_cast<size_t>(i)], left, top);
        DrawLabel(sheet, left, top + cellHeight + 3, kScale, Label(i, source.startTime(i)), ink);
    }
    WritePicture(sheet, target.format, nullptr, out);
    return 0;
}

}  // namespace

const Command kSheetCommand = {"sheet", "lay out all frames of an animation in one picture",
                               "usage: pvimage sheet [--columns N] IN OUT.png\n"
                               "Draws every frame of IN in a grid, each over a checkerboard that shows\n"
                               "transparency, with its frame number and start time in seconds under it.\n"
                               "OUT may also be .jpg, .bmp or .raw.\n"
                               "  --columns N   frames per row (default: a square-ish grid)\n",
                               RunSheet};

}  // namespace pvtool
