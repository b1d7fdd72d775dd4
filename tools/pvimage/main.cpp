// pvimage: a command-line host of the library, built only on its exports.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "errors.h"

namespace {

const pvtool::Command *const kCommands[] = {
    &pvtool::kInfoCommand,  &pvtool::kConvertCommand, &pvtool::kFramesCommand,
    &pvtool::kSheetCommand, &pvtool::kWrapCommand,    &pvtool::kUnwrapCommand,
};

void PrintUsage(std::FILE *out) {
    std::fprintf(out, "usage: pvimage COMMAND [ARGS]   (pvimage COMMAND --help for details)\ncommands:\n");
    for (const pvtool::Command *command : kCommands) std::fprintf(out, "  %-8s %s\n", command->name, command->summary);
}

bool IsHelp(const char *arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || IsHelp(argv[1])) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const pvtool::Command *command = nullptr;
    for (const pvtool::Command *candidate : kCommands) {
        if (std::strcmp(argv[1], candidate->name) == 0) command = candidate;
    }
    if (command == nullptr) {
        std::fprintf(stderr, "pvimage: unknown command '%s'\n", argv[1]);
        PrintUsage(stderr);
        return 2;
    }
    const pvtool::Args args(argv + 2, argv + argc);
    for (const std::string &arg : args) {
        if (IsHelp(arg.c_str())) {
            std::fputs(command->usage, stdout);
            return 0;
        }
    }
    try {
        return command->run(args);
    } catch (const pvtool::UsageError &error) {
        std::fprintf(stderr, "pvimage %s: %s (see pvimage %s --help)\n", command->name, error.what(), command->name);
        return 2;
    } catch (const pvtool::ToolError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "pvimage %s: %s\n", command->name, error.what());
        return 1;
    }
}
