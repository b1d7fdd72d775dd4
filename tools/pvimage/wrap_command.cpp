// `pvimage wrap IN OUT.qbx`: put an image, unchanged, into a QBX container.
#include "commands.h"
#include "container_options.h"
#include "errors.h"
#include "image_source.h"
#include "image_writer.h"

namespace pvtool {
namespace {

int RunWrap(const Args &args) {
    const Options options(args, {PVTOOL_CONTAINER_OPTIONS});
    if (options.positional().size() != 2) throw UsageError("wrap needs IN and OUT.qbx");
    const std::string &in = options.positional()[0];
    const ContainerOptions metadata(options);
    const ImageSource image(in);  // only images the library reads go in
    WriteBytes(ReadFileBytes(image.path()), metadata.info(), options.positional()[1]);
    return 0;
}

}  // namespace

const Command kWrapCommand = {"wrap", "put an image, unchanged, into a QBX container with metadata",
                              "usage: pvimage wrap [container options] IN OUT.qbx\n"
                              "Writes IN byte for byte behind a QBX container header that carries the\n"
                              "metadata given below.\n" PVTOOL_CONTAINER_HELP,
                              RunWrap};

}  // namespace pvtool
