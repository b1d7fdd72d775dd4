/*
 * Expands wildcards in input paths through pvhost and, for a command that reads one input, rejects
 * a pattern that names several files.
 */
#include "input_arguments.h"

#include "errors.h"
#include "wildcards.h"

namespace pvtool {

Args ExpandInputs(const Args &paths, size_t inputs) { return pvhost::ExpandInputWildcards(paths, inputs); }

Args ExpandOneInput(const Args &paths, const char *command) {
    Args expanded = pvhost::ExpandInputWildcards(paths, 1);
    // Growth of the list plus the pattern itself: 2 paths that become 4 mean that the first named
    // 3 files.
    const size_t named = expanded.size() - paths.size() + 1;
    if (!paths.empty() && named > 1) {
        throw pvhost::UsageError(paths.front() + " names " + std::to_string(named) + " files; " + command +
                                 " reads one");
    }
    return expanded;
}

}  // namespace pvtool
