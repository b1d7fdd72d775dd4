// Runs independent jobs on a pool of worker threads. The library shares no
// state between contexts, so each job simply opens its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pvtool {

struct BatchResult {
    // The worker threads it meant to run and ran: fewer when the system
    // would start no more.
    unsigned asked = 0, workers = 0;
    size_t failed = 0;
    std::vector<std::string> errors;  // one line per failed job, in job order
};

// Runs job(i) for i in [0, count) on `workers` threads (0: one per core).
// A job reports failure by throwing HostError, running out of memory
// included: only the job can name its file. With `progress`, a line on
// standard error counts the finished jobs as they finish.
BatchResult RunBatch(size_t count, unsigned workers, bool progress, const std::function<void(size_t)> &job);

}  // namespace pvtool
