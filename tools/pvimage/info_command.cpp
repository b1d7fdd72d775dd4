// `pvimage info FILE...`: what the library reports about each file, and what
// the file's own header adds, as text or as JSON.
#include <cstdio>

#include "commands.h"
#include "container_layout.h"
#include "diagnosis.h"
#include "display_text.h"
#include "errors.h"
#include "header_report.h"
#include "image_source.h"
#include "input_arguments.h"
#include "messages.h"
#include "platform.h"
#include "report.h"

namespace pvtool {
using namespace pvhost;
namespace {

// Turns the container's metadata into one report object. The rectangles and chunks keys are
// present even when there are none, as empty arrays, so a reader of the JSON need not test for
// them.
Report ContainerReport(const QbxInfo &info) {
    Report out = Report::object();
    out["userValue1"] = info.userValue1;
    out["userValue2"] = info.userValue2;
    out["nineGrid"] = {info.nineLeft, info.nineTop, info.nineRight, info.nineBottom};
    // Four bytes at two hex digits each, plus the final zero. The bytes 01 AB 00 FF give
    // \"01AB00FF\"; the zero padding keeps the length fixed.
    char key[9];
    std::snprintf(key, sizeof key, "%02X%02X%02X%02X", info.key[0], info.key[1], info.key[2], info.key[3]);
    out["key"] = key;
    Report &rects = out["rectangles"] = Report::array();
    // A count without a list gives no rectangles, because the pointer is tested before it is
    // indexed.
    for (uint16_t i = 0; i < info.uvCount && info.uvRects != nullptr; ++i) {
        const QbxRect &r = info.uvRects[i];
        rects.push_back({r.left, r.top, r.right, r.bottom});
    }
    out["frameDelay"] = info.frameDelay;
    // The chunks the library kept unread: tag, whole length, body.
    Report &chunks = out["chunks"] = Report::array();
    // The sign is tested before the cast, since a negative length would turn into a huge size_t. A
    // null pointer also counts as length 0.
    const size_t extra = info.extraData != nullptr && info.extraLength > 0 ? static_cast<size_t>(info.extraLength) : 0;
    // WholeChunks needs this argument; the report does not use what it leaves there.
    size_t end = 0;
    for (const ContainerChunk &chunk : WholeChunks(info.extraData, extra, end)) {
        const std::string &tag = chunk.tag;
        // The tag is passed with its size, so a zero byte inside it does not cut it short.
        chunks.push_back(
            {{"tag", Printable(reinterpret_cast<const uint8_t *>(tag.data()), tag.size())}, {"bytes", chunk.length}});
    }
    return out;
}

// The divisor is a double, so 7 gives 0.07 where integer division would give 0.
double Seconds(uint32_t hundredths) { return hundredths / 100.0; }

// Fills parallel arrays: entry i of each describes frame i, once in the source's own units and
// once divided by 100. A start time of 250 appears as 250 and as 2.5. The count is the library's
// own, which is 0 for a still image, so AddInfo calls this only when it is above 0.
void AddTimeline(Report &out, const ImageSource &source) {
    const int32_t count = source.context().frameCount;
    out["length"] = source.length();
    out["lengthSeconds"] = Seconds(source.length());
    Report &times = out["keyFrameTimes"] = Report::array();
    Report &timeSeconds = out["keyFrameSeconds"] = Report::array();
    Report &delays = out["delays"] = Report::array();
    Report &delaySeconds = out["delaySeconds"] = Report::array();
    for (int32_t i = 0; i < count; ++i) {
        times.push_back(source.startTime(i));
        timeSeconds.push_back(Seconds(source.startTime(i)));
        delays.push_back(source.delay(i));
        delaySeconds.push_back(Seconds(source.delay(i)));
    }
}

// Adds the facts that each image has, then the keys that depend on the file. truncated,
// notDecoded, header and container are left out when there is nothing to say, so their absence
// carries meaning. The context and facts are references into source, which must outlive this call.
void AddInfo(Report &out, ImageSource &source) {
    const DecodeContext &info = source.context();
    const HeaderFacts &facts = source.facts();
    out["format"] = facts.format;
    out["fileSize"] = facts.fileSize;
    out["width"] = info.width;
    out["height"] = info.height;
    out["hasAlpha"] = info.hasAlpha;
    out["transparency"] = facts.transparency;
    // The library's records count 0 frames for a still image; people count one.
    out["frames"] = source.frameCount();
    if (info.frameCount > 0) AddTimeline(out, source);
    const std::string truncated = TruncationSummary(facts);
    if (!truncated.empty()) out["truncated"] = truncated;
    const std::string notDecoded = WhySizeNotDecoded(facts, info.width, info.height);
    if (!notDecoded.empty()) out["notDecoded"] = notDecoded;
    const Report header = HeaderReport(facts);
    if (!header.empty()) out["header"] = header;
    // A null qbxInfo means that there is no container metadata to report.
    if (info.qbxInfo != nullptr) out["container"] = ContainerReport(*info.qbxInfo);
}

struct InfoArgs {
    Args paths;
    bool json = false;
};

// Handles the files one by one, so a file that fails does not stop those after it. A HostError is
// recorded and makes the exit status 1; other exceptions are not caught here and end the command.
int RunInfo(const InfoArgs &args) {
    if (args.paths.empty()) throw UsageError("no FILE given");
    Report files = Report::array();
    bool allOk = true;
    // Prints the message at once and also stores it in the file's record, where the JSON form
    // shows it.
    const auto failed = [&](Report &file, const HostError &error) {
        PrintError(error.what());
        // The message can contain a path with arbitrary bytes, while a JSON string must be valid
        // Unicode.
        file["error"] = ValidUtf8(error.what());
        allOk = false;
    };
    for (const std::string &named : args.paths) {
        Args paths;
        try {
            // Each argument is expanded by itself, so that a pattern without a match fails alone
            // and the other arguments are still read.
            paths = ExpandInputs({named}, 1);
        } catch (const HostError &error) {  // a pattern that names nothing fails as a file would
            Report file = Report::object();
            // The text form does without this key because it prints the name as a heading.
            if (args.json) file["file"] = ValidUtf8(named);
            failed(file, error);
            // The failed pattern keeps its place in the array, so the records follow the order of
            // the command line.
            files.push_back(std::move(file));
            continue;
        }
        for (const std::string &path : paths) {
            Report file = Report::object();
            if (args.json) file["file"] = ValidUtf8(path);
            try {
                ImageSource source(path);
                AddInfo(file, source);
                // Text goes out as soon as a file has been read, whereas JSON waits for the end
                // because it is one array.
                if (!args.json) platform::WriteText(stdout, ForDisplay(source.name()) + "\n" + ReportText(file, 2));
            } catch (const HostError &error) {
                failed(file, error);
            }
            // Reached after success and failure alike. When AddInfo throws midway, the record
            // keeps the fields added before that beside its error.
            files.push_back(std::move(file));
        }
    }
    if (args.json) platform::WriteText(stdout, ReportJson(files) + "\n");
    return allOk ? 0 : 1;
}

// The Runner shares ownership of args, since parsing fills json and paths after this function
// returns.
Runner DeclareInfo(CLI::App &app) {
    auto args = std::make_shared<InfoArgs>();
    AddFlag(app, "--json", args->json);
    AddPaths(app, args->paths);
    return [args] { return RunInfo(*args); };
}

}  // namespace

const Command kInfoCommand = {"info", "print what the library reports about each image, and what its header says",
                              [] {
                                  return std::string(
                                      "Usage: pvimage info [--json] FILE...\n"
                                      "Prints each file's format, size in bytes, width, height, hasAlpha (the\n"
                                      "library's flag: a PNG colour type with alpha), transparency (whether the\n"
                                      "decoded pixels can be transparent: also through a PNG tRNS chunk, a GIF's\n"
                                      "transparent index or disposal to the background, or pixels that a file\n"
                                      "leaves undrawn) and frame count (1 for a still image); how much arrived\n"
                                      "of a file that ends early (truncated); for an animation its length, the\n"
                                      "start time and the delay of each frame, in hundredths of a second and in\n"
                                      "seconds; what the file's own header says (PNG bit depth, colour type and\n"
                                      "interlacing; JPEG coding, precision and subsampling; BMP header, bit\n"
                                      "count, compression and row order; GIF version and loop count; the image\n"
                                      "inside a container); what the file carries beside its pixels (the ICC\n"
                                      "profile's description, colour space and size; EXIF's camera, date,\n"
                                      "orientation and whether it holds GPS tags, which say where a photo was\n"
                                      "taken; XMP's size; the density; blocks left out as damaged, and why);\n"
                                      "and a container's metadata: user values, nine-grid\n"
                                      "margins, key bytes, rectangles, frame delay and the tags and sizes of its\n"
                                      "opaque chunks. FILE - reads standard input.\n"
                                      "  --json   one JSON array with an object per file, in the order given; file\n"
                                      "           names that are not valid UTF-8 have each stray byte replaced by\n"
                                      "           U+FFFD\n");
                              },
                              DeclareInfo};

}  // namespace pvtool
