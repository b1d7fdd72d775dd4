// Wildcards in the file names a program is given, expanded as a Windows
// program expands them itself (its shells hand them over as typed): '*'
// stands for any run of characters and '?' for any one, in the last name of
// a path only, compared blind to case as Windows compares names.
#pragma once

#include <string>
#include <vector>

namespace pvhost {

// Whether `name` matches `pattern`. A pattern ending in ".*" also matches
// the names without that last part ("*.*" every name, "a.*" "a" too), as
// Windows' own commands have it.
bool MatchesWildcard(const std::string &name, const std::string &pattern);

// Whether the last name of `path` holds '*' or '?' ("\\?\" before a path
// is no wildcard).
bool HasWildcard(const std::string &path);

// The paths that `pattern` names: its folder part as written, followed by
// each name in that folder that its last name matches, in name order
// blind to case.
// Throws HostError naming `pattern` when the folder cannot be listed or no
// name matches.
std::vector<std::string> ExpandWildcard(const std::string &pattern);

// `arguments` with each of the first `inputs` that has a wildcard replaced
// by what it names, where the program expands wildcards itself
// (platform::ProgramExpandsWildcards); unchanged elsewhere.
std::vector<std::string> ExpandInputWildcards(const std::vector<std::string> &arguments, size_t inputs);

}  // namespace pvhost
