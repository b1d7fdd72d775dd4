/*
 * Spreads numbered jobs over worker threads that share one atomic counter: each worker claims the
 * next index until none is left. The calling thread works too, and the results are gathered once
 * the pool has been joined. One mutex guards the error slots, the tallies and the progress line.
 */
#include "batch.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "batch_plan.h"
#include "errors.h"

namespace pvtool {
using namespace pvhost;

BatchResult RunBatch(size_t count, unsigned workers, bool progress, const std::function<void(size_t)> &job) {
    if (workers == 0) workers = std::thread::hardware_concurrency();
    if (workers == 0) workers = 1;
    if (workers > count) workers = static_cast<unsigned>(count);

    std::vector<std::string> errors(count);
    std::atomic<size_t> next{0};
    std::mutex done;
    size_t finished = 0, failed = 0;

    auto work = [&] {
        for (size_t i; (i = next++) < count;) {
            std::string error;
            try {
                job(i);
            } catch (const std::exception &e) {  // HostError
                error = e.what();
            }
            const std::lock_guard<std::mutex> lock(done);
            errors[i] = error;
            ++finished;
            failed += error.empty() ? 0 : 1;
            if (progress) std::fprintf(stderr, "\r%s", BatchProgress(finished, count, failed).c_str());
        }
    };
    std::vector<std::thread> pool;
    BatchResult result;
    result.asked = result.workers = workers;
    // The calling thread is the first worker, so 4 workers start 3 threads here. If the start at w
    // = 2 fails, one pool thread and the caller remain, which makes 2.
    for (unsigned w = 1; w < workers; ++w) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            // No more threads to be had (a 32-bit address space full of
            // stacks, a process limit): the batch runs on the ones there are.
            result.workers = w;
            break;
        }
    }
    work();
    // After the joins no other thread touches the captured locals, so failed and errors are read
    // without the lock.
    for (std::thread &thread : pool) thread.join();
    if (progress && count > 0) std::fprintf(stderr, "\r\033[K");

    result.failed = failed;
    for (std::string &error : errors) {
        if (!error.empty()) result.errors.push_back(std::move(error));
    }
    return result;
}

}  // namespace pvtool
