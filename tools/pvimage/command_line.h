// The command line of a subcommand, parsed with CLI11: "--" ends the
// options, values come as "--at 1.5" or "--at=1.5", "-" is a file name like
// any other. Values stay text, so that the host library's parsers check them
// (number_text.h, output_settings.h) and say what they want. The options of
// the host's option table are spelled "--" and the row's name, and their
// --help lines are built from the row.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "option_table.h"

namespace pvtool {

using Args = std::vector<std::string>;

// How the tool spells an option of the host's table: "--quality".
std::string OptionName(const pvhost::OptionSpec &option);

// An option with a value; given twice, the last one counts.
CLI::Option *AddValue(CLI::App &app, const std::string &name, std::string &into);
CLI::Option *AddValue(CLI::App &app, const pvhost::OptionSpec &option, std::string &into);
// A repeatable option, one value each time, in command-line order.
CLI::Option *AddList(CLI::App &app, const std::string &name, std::vector<std::string> &into);
CLI::Option *AddList(CLI::App &app, const pvhost::OptionSpec &option, std::vector<std::string> &into);
CLI::Option *AddFlag(CLI::App &app, const std::string &name, bool &into);
CLI::Option *AddFlag(CLI::App &app, const pvhost::OptionSpec &option, bool &into);
// The positional arguments, every one after "--" included.
void AddPaths(CLI::App &app, Args &into);

// Parses `args` into what `app` declared. Returns false when --help or -h
// was given; throws UsageError for anything the command does not take.
bool ParseCommandLine(CLI::App &app, const Args &args);

// An option's lines in a --help text: `left` ("  --quality N") padded to
// `column`, then `help` wrapped to fit 79 columns, each further line
// starting at `column`.
std::string HelpLines(const std::string &left, const std::string &help, size_t column);
// The same for a row of the host's table, from its name, value and help.
std::string HelpLines(const pvhost::OptionSpec &option, size_t column);

// Splits "a,b,c" at the commas.
std::vector<std::string> SplitList(const std::string &text, char separator = ',');

}  // namespace pvtool
