// The tool's subcommands; each lives in a file of its own.
#pragma once

#include <functional>
#include <string>

#include "command_line.h"

namespace pvtool {

// What runs a command once its command line is parsed; returns the exit status.
using Runner = std::function<int()>;

struct Command {
    const char *name;
    const char *summary;     // one line for the tool's --help
    std::string (*usage)();  // the subcommand's --help, built from the host's option table
    // Declares the command's options and arguments on `app` and returns what
    // runs it with the values they receive.
    Runner (*declare)(CLI::App &app);
};

extern const Command kInfoCommand;
extern const Command kConvertCommand;
extern const Command kFramesCommand;
extern const Command kSheetCommand;
extern const Command kWrapCommand;
extern const Command kUnwrapCommand;
extern const Command kFormatsCommand;
extern const Command kVersionCommand;

// "pvimage 0.1.0" and the library's version, as `version` and --version print them.
std::string VersionText();

}  // namespace pvtool
