// pvimage: a command-line host of the library, built only on its exports.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

void PrintUsage(std::FILE *out) {
    std::fprintf(out,
                 "usage: pvimage COMMAND [ARGS]\n"
                 "commands:\n"
                 "  info FILE...   print what the library reports about each image\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const pvtool::Args args(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "info") == 0) return pvtool::RunInfo(args);
    std::fprintf(stderr, "pvimage: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
