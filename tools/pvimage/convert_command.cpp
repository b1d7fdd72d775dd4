// `pvimage convert`: decode one frame and write it in the format that the
// output's extension names; several inputs or a folder convert as a batch.
#include <filesystem>
#include <set>

#include "batch.h"
#include "commands.h"
#include "container_options.h"
#include "errors.h"
#include "image_source.h"
#include "image_writer.h"

namespace pvtool {
namespace {

namespace fs = std::filesystem;

struct ConvertSettings {
    int32_t frame;
    bool container;  // --qbx, or any container option
    const ContainerOptions *metadata;
};

void ConvertOne(const std::string &in, const std::string &out, const ConvertSettings &settings) {
    const OutputTarget target = TargetFor(out);  // a bad extension fails before any decoding
    ImageSource source(in);
    const Picture &picture = source.frame(settings.frame);
    const bool wrap = target.container || settings.container;
    WritePicture(picture, target.format, wrap ? settings.metadata->info() : nullptr, out);
}

// The files to convert: the inputs named, with each folder replaced by the
// files directly in it (hidden files left out), in name order.
std::vector<std::string> ExpandInputs(const Args &inputs) {
    std::vector<std::string> files;
    for (const std::string &input : inputs) {
        std::error_code error;
        if (!fs::is_directory(input, error)) {
            files.push_back(input);
            continue;
        }
        std::set<std::string> inFolder;
        for (const fs::directory_entry &entry : fs::directory_iterator(input, error)) {
            const std::string name = entry.path().filename().string();
            if (name[0] != '.' && entry.is_regular_file(error)) inFolder.insert(entry.path().string());
        }
        if (error) throw CannotRead(input, error.message());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

int ConvertBatch(const Args &inputs, const std::string &folder, const std::string &extension, unsigned jobs,
                 const ConvertSettings &settings) {
    const std::vector<std::string> files = ExpandInputs(inputs);
    if (files.empty()) throw UsageError("no input files");
    std::string suffix = extension.empty() || extension[0] == '.' ? extension : "." + extension;
    try {
        TargetFor("x" + suffix);  // refuse an unknown format before any work starts
    } catch (const ToolError &) {
        throw CannotWrite(folder, "unknown extension " + suffix);
    }

    std::vector<std::string> outputs;
    std::set<std::string> seen;
    for (const std::string &file : files) {
        outputs.push_back((fs::path(folder) / fs::path(file).stem()).string() + suffix);
        if (!seen.insert(outputs.back()).second) throw CannotWrite(outputs.back(), "two inputs would write this file");
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw CannotWrite(folder, error.message());

    const BatchResult result =
        RunBatch(files.size(), jobs, [&](size_t i) { ConvertOne(files[i], outputs[i], settings); });
    for (const std::string &line : result.errors) std::fprintf(stderr, "%s\n", line.c_str());
    if (result.failed > 0) {
        std::fprintf(stderr, "pvimage convert: %zu of %zu files failed\n", result.failed, files.size());
        return 1;
    }
    std::printf("converted %zu files into %s\n", files.size(), folder.c_str());
    return 0;
}

int RunConvert(const Args &args) {
    const Options options(
        args, {{"--frame", true}, {"--qbx", false}, {"--to", true}, {"--jobs", true}, PVTOOL_CONTAINER_OPTIONS});
    const Args &paths = options.positional();
    if (paths.size() < 2) throw UsageError("convert needs IN and OUT");
    const ContainerOptions metadata(options);
    const ConvertSettings settings{static_cast<int32_t>(options.integer("--frame", 0, 0, INT32_MAX)),
                                   options.has("--qbx") || metadata.any(), &metadata};
    const unsigned jobs = static_cast<unsigned>(options.integer("--jobs", 0, 1, 1024));

    std::error_code error;
    const bool batch = paths.size() > 2 || options.has("--to") || fs::is_directory(paths[0], error);
    if (!batch) {
        ConvertOne(paths[0], paths[1], settings);
        return 0;
    }
    const Args inputs(paths.begin(), paths.end() - 1);
    return ConvertBatch(inputs, paths.back(), options.value("--to", "png"), jobs, settings);
}

}  // namespace

const Command kConvertCommand = {"convert", "write a frame as PNG, JPEG, BMP or raw BGRA; batches in parallel",
                                 "usage: pvimage convert [options] IN OUT\n"
                                 "       pvimage convert [options] [--to EXT] [--jobs N] IN... OUTDIR\n"
                                 "Decodes frame 0 of IN (or --frame N) and writes it in the format that\n"
                                 "OUT's extension names: .png, .jpg or .jpeg, .bmp, or .raw (the BGRA rows,\n"
                                 "4 x width bytes each, top row first, no header). OUT ending in .qbx, as\n"
                                 "in icon.png.qbx, wraps the image in a QBX container.\n"
                                 "With several inputs, or a folder, every file is converted into OUTDIR\n"
                                 "under its own name with the extension EXT (default png), on N worker\n"
                                 "threads (default: one per core).\n"
                                 "  --frame N   the frame to decode (GIF frames; a container's rectangles)\n"
                                 "  --qbx       wrap the output in a QBX container (implied by the options below)\n"
                                 "  --to EXT    batch output format: png, jpg, bmp, raw, png.qbx, ...\n"
                                 "  --jobs N    batch worker threads\n" PVTOOL_CONTAINER_HELP,
                                 RunConvert};

}  // namespace pvtool
