// `pvimage unwrap IN.qbx OUT`: the embedded image of a container, unchanged.
#include "commands.h"
#include "errors.h"
#include "image_writer.h"

namespace pvtool {
namespace {

// The container header is 20 bytes: "QBX\0", reserved words, two user
// values, and at offset 16 the little-endian position of the embedded
// image (0 when the image follows the header directly).
constexpr size_t kHeaderSize = 20;
constexpr size_t kDataOffsetAt = 16;

int RunUnwrap(const Args &args) {
    const Options options(args, {});
    if (options.positional().size() != 2) throw UsageError("unwrap needs IN.qbx and OUT");
    const std::string &in = options.positional()[0];
    const std::vector<uint8_t> bytes = ReadFileBytes(in);
    if (bytes.size() < kHeaderSize || bytes[0] != 'Q' || bytes[1] != 'B' || bytes[2] != 'X' || bytes[3] != 0) {
        throw CannotRead(in, "not a QBX container");
    }
    const uint8_t *field = bytes.data() + kDataOffsetAt;
    size_t offset = field[0] | field[1] << 8 | field[2] << 16 | static_cast<size_t>(field[3]) << 24;
    if (offset == 0) offset = kHeaderSize;
    if (offset < kHeaderSize || offset > bytes.size()) throw CannotRead(in, "the embedded image lies outside the file");
    WriteBytes(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end()), nullptr,
               options.positional()[1]);
    return 0;
}

}  // namespace

const Command kUnwrapCommand = {"unwrap", "write the image inside a QBX container, unchanged",
                                "usage: pvimage unwrap IN.qbx OUT\n"
                                "Writes the embedded image of the container IN, byte for byte, to OUT.\n",
                                RunUnwrap};

}  // namespace pvtool
