// The tool's subcommands; each lives in a file of its own.
#pragma once

#include <string>

#include "options.h"

namespace pvtool {

struct Command {
    const char *name;
    const char *summary;  // one line for the tool's --help
    const char *usage;    // the subcommand's --help
    int (*run)(const Args &args);
};

extern const Command kInfoCommand;
extern const Command kConvertCommand;
extern const Command kFramesCommand;
extern const Command kSheetCommand;
extern const Command kWrapCommand;
extern const Command kUnwrapCommand;

// The name of the format that the first bytes of `path` announce, or "unknown".
std::string SniffFormat(const std::string &path);

}  // namespace pvtool
