// The tool's subcommands; each lives in a file of its own.
#pragma once

#include <string>
#include <vector>

namespace pvtool {

using Args = std::vector<std::string>;

int RunInfo(const Args &args);

// The name of the format that the first bytes of `path` announce, or "unknown".
std::string SniffFormat(const std::string &path);

}  // namespace pvtool
