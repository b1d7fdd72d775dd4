// The commands' input arguments with their wildcards expanded where the
// program expands them itself (Windows; pvhost::ExpandInputWildcards), so
// that `pvimage info *.jpg` reads the JPEG files in cmd.exe too.
#pragma once

#include "command_line.h"

namespace pvtool {

// `paths` with the first `inputs` expanded, the others (outputs) as given.
Args ExpandInputs(const Args &paths, size_t inputs);

// The same for a command that reads one input, the first of `paths`: a
// pattern that names several files is a wrong command line.
Args ExpandOneInput(const Args &paths, const char *command);

}  // namespace pvtool
