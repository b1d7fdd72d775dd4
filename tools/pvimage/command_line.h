// The command line of a subcommand, parsed with CLI11: "--" ends the
// options, values come as "--at 1.5" or "--at=1.5", "-" is a file name like
// any other. Values stay text, so that each command checks its own and says
// what it wants in its own words.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace pvtool {

using Args = std::vector<std::string>;

// An option with a value; given twice, the last one counts.
CLI::Option *AddValue(CLI::App &app, const std::string &name, std::string &into);
// A repeatable option, one value each time, in command-line order.
CLI::Option *AddList(CLI::App &app, const std::string &name, std::vector<std::string> &into);
CLI::Option *AddFlag(CLI::App &app, const std::string &name, bool &into);
// The positional arguments, every one after "--" included.
void AddPaths(CLI::App &app, Args &into);

// Parses `args` into what `app` declared. Returns false when --help or -h
// was given; throws UsageError for anything the command does not take.
bool ParseCommandLine(CLI::App &app, const Args &args);

// Parses a decimal integer in [low, high]; `what` names it in the error.
int64_t ParseInteger(const std::string &text, int64_t low, int64_t high, const std::string &what);

// Splits "a,b,c" at the commas.
std::vector<std::string> SplitList(const std::string &text, char separator = ',');

}  // namespace pvtool
