// `pvimage unwrap IN.qbx OUT`: the embedded image of a container, unchanged.
#include "commands.h"
#include "container_info.h"
#include "errors.h"
#include "image_writer.h"
#include "input_arguments.h"
#include "input_bytes.h"
#include "input_guard.h"

namespace pvtool {
using namespace pvhost;
namespace {

struct UnwrapArgs {
    Args paths;
    bool force = false;
};

// The steps run from cheap to final: the arguments and the output name are checked before the
// input is read, and the container is examined before anything is written. A failure on the way
// throws and leaves OUT unwritten by this function.
int RunUnwrap(const UnwrapArgs &args) {
    const Args paths = ExpandOneInput(args.paths, "unwrap");
    if (paths.size() != 2) throw UsageError("unwrap needs IN.qbx and OUT");
    const std::string &in = paths[0];
    InputGuard guard(args.force, OptionName(kForceOption));
    // The input is registered before checkOutput, which can compare OUT only with the inputs the
    // guard already knows.
    guard.addInput(in);
    guard.checkOutput(paths[1]);
    InputBytes input(in);
    const std::vector<uint8_t> bytes = input.readAll();
    input.close();  // so that --force can replace it
    // Works on the copy in memory, so it is unaffected by the closed input.
    const size_t offset = EmbeddedImageOffset(bytes.data(), bytes.size(), input.name());
    // Copies from the offset to the end: with 1000 bytes and an offset of 100, the last 900 are
    // written. The nullptr means no container header is put in front of them.
    WriteBytes(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end()), nullptr,
               paths[1]);
    return 0;
}

Runner DeclareUnwrap(CLI::App &app) {
    // Held by both the option bindings' target and the runner, so it outlives this function.
    auto args = std::make_shared<UnwrapArgs>();
    AddFlag(app, kForceOption, args->force);
    AddPaths(app, args->paths);
    return [args] { return RunUnwrap(*args); };
}

}  // namespace

const Command kUnwrapCommand = {"unwrap", "write the image inside a QBX container, unchanged",
                                [] {
                                    return std::string(
                                        "Usage: pvimage unwrap [--force] IN.qbx OUT\n"
                                        "Writes the embedded image of the container IN, byte for byte, to OUT.\n"
                                        "IN - reads standard input, OUT - writes standard output.\n"
                                        "  --force   write over the input (refused otherwise)\n");
                                },
                                DeclareUnwrap};

}  // namespace pvtool
