// `pvimage wrap IN OUT.qbx`: put an image, unchanged, into a QBX container.
#include "commands.h"
#include "container_options.h"
#include "errors.h"
#include "image_source.h"
#include "image_writer.h"
#include "input_arguments.h"
#include "input_guard.h"

namespace pvtool {
using namespace pvhost;
namespace {

struct WrapArgs {
    Args paths;
    bool force = false;
    ContainerArgs container;
};

// The metadata options are turned into a ContainerOptions before the input is opened, so an error
// raised there costs no reading. The bytes are then copied as they stand, without decoding and
// encoding the picture again.
int RunWrap(const WrapArgs &args) {
    const Args paths = ExpandOneInput(args.paths, "wrap");
    if (paths.size() != 2) throw UsageError("wrap needs IN and OUT.qbx");
    const std::string &in = paths[0];
    const std::string &out = paths[1];
    const ContainerOptions metadata(args.container);
    InputGuard guard(args.force, OptionName(kForceOption));
    guard.addInput(in);
    // Chunk files are inputs too and need the same protection from being overwritten. The name is
    // what follows the first colon: "NOTE:a:b.txt" gives "a:b.txt". Without a colon, npos + 1
    // wraps to 0 and the whole text is taken.
    for (const std::string &chunk : args.container.chunks) guard.addInput(chunk.substr(chunk.find(':') + 1));
    guard.checkOutput(out);
    ImageSource image(in);  // only images the library reads go in
    const std::vector<uint8_t> bytes = image.input().readAll();
    image.closeInput();  // so that --force can replace it
    WriteBytes(bytes, metadata.info(), out);
    return 0;
}

Runner DeclareWrap(CLI::App &app) {
    // The parser fills this object after the function has returned, and the runner's captured
    // pointer keeps it alive until then.
    auto args = std::make_shared<WrapArgs>();
    AddFlag(app, kForceOption, args->force);
    args->container.declare(app);
    AddPaths(app, args->paths);
    return [args] { return RunWrap(*args); };
}

std::string WrapUsage() {
    return "Usage: pvimage wrap [--force] [container options] IN OUT.qbx\n"
           "Writes IN byte for byte behind a QBX container header that carries the\n"
           "metadata given below. IN - reads standard input, OUT - writes standard\n"
           "output.\n" +
           HelpLines(kForceOption, 20) + ContainerHelp();
}

}  // namespace

const Command kWrapCommand = {"wrap", "put an image, unchanged, into a QBX container with metadata", WrapUsage,
                              DeclareWrap};

}  // namespace pvtool
