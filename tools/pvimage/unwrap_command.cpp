// `pvimage unwrap IN.qbx OUT`: the embedded image of a container, unchanged.
#include "commands.h"
#include "errors.h"
#include "image_writer.h"
#include "input_bytes.h"
#include "input_guard.h"

namespace pvtool {
using namespace pvhost;
namespace {

// The container header is 20 bytes: "QBX\0", reserved words, two user
// values, and at offset 16 the little-endian position of the embedded
// image (0 when the image follows the header directly).
constexpr size_t kHeaderSize = 20;
constexpr size_t kDataOffsetAt = 16;

struct UnwrapArgs {
    Args paths;
    bool force = false;
};

int RunUnwrap(const UnwrapArgs &args) {
    if (args.paths.size() != 2) throw UsageError("unwrap needs IN.qbx and OUT");
    const std::string &in = args.paths[0];
    InputGuard guard(args.force);
    guard.addInput(in);
    guard.checkOutput(args.paths[1]);
    InputBytes input(in);
    const std::vector<uint8_t> bytes = input.readAll();
    input.close();  // so that --force can replace it
    if (bytes.size() < kHeaderSize || bytes[0] != 'Q' || bytes[1] != 'B' || bytes[2] != 'X' || bytes[3] != 0) {
        throw CannotRead(input.name(), "not a QBX container");
    }
    const uint8_t *field = bytes.data() + kDataOffsetAt;
    size_t offset = field[0] | field[1] << 8 | field[2] << 16 | static_cast<size_t>(field[3]) << 24;
    if (offset == 0) offset = kHeaderSize;
    if (offset < kHeaderSize) {
        throw CannotRead(input.name(), "the embedded image would start at byte " + std::to_string(offset) +
                                           ", inside the container header");
    }
    if (offset > bytes.size()) throw CannotRead(input.name(), "the embedded image lies outside the file");
    WriteBytes(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end()), nullptr,
               args.paths[1]);
    return 0;
}

Runner DeclareUnwrap(CLI::App &app) {
    auto args = std::make_shared<UnwrapArgs>();
    AddFlag(app, "--force", args->force);
    AddPaths(app, args->paths);
    return [args] { return RunUnwrap(*args); };
}

}  // namespace

const Command kUnwrapCommand = {"unwrap", "write the image inside a QBX container, unchanged",
                                "Usage: pvimage unwrap [--force] IN.qbx OUT\n"
                                "Writes the embedded image of the container IN, byte for byte, to OUT.\n"
                                "IN - reads standard input, OUT - writes standard output.\n"
                                "  --force   write over the input (refused otherwise)\n",
                                DeclareUnwrap};

}  // namespace pvtool
