// The gate that runs fewer of a batch's jobs at once where their memory
// would pass the limit: a job waits until it fits beside the ones running,
// one larger than the whole limit runs alone, jobs start in the order they
// asked, and the gate tells how few ran at once.
#include "memory_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using pvhost::JobMemoryGate;

// A job of `bytes` on a thread of its own, which holds its pass until it is
// told to finish.
class Job {
public:
    Job(JobMemoryGate &gate, uint64_t bytes)
        : thread_([&gate, bytes, this] {
              const JobMemoryGate::Pass pass = gate.enter(bytes);
              started_ = true;
              while (!release_) std::this_thread::yield();
          }) {}
    ~Job() { finish(); }
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    bool started() const { return started_; }
    void finish() {
        release_ = true;
        if (thread_.joinable()) thread_.join();
    }
    void waitUntilStarted() const {
        while (!started_) std::this_thread::yield();
    }

private:
    std::atomic<bool> started_{false}, release_{false};
    std::thread thread_;
};

// Waits until `count` jobs wait at the gate, or `job` started (which the
// caller then reports).
void WaitUntilWaiting(const JobMemoryGate &gate, unsigned count, const Job &job) {
    while (gate.waiting() < count && !job.started()) std::this_thread::yield();
}

TEST(JobMemoryGate, WithoutALimitNoJobWaits) {
    JobMemoryGate gate(0);
    std::vector<JobMemoryGate::Pass> passes;
    for (int i = 0; i < 8; ++i) passes.push_back(gate.enter(uint64_t{1} << 40));
    EXPECT_FALSE(gate.held());
}

TEST(JobMemoryGate, JobsThatFitTogetherRunTogether) {
    JobMemoryGate gate(100);
    const JobMemoryGate::Pass first = gate.enter(40);
    const JobMemoryGate::Pass second = gate.enter(60);
    EXPECT_FALSE(gate.held());
    EXPECT_EQ(gate.waiting(), 0u);
}

TEST(JobMemoryGate, AJobLargerThanTheLimitRunsAlone) {
    JobMemoryGate gate(100);
    { const JobMemoryGate::Pass alone = gate.enter(500); }
    EXPECT_FALSE(gate.held());
    Job small(gate, 10);
    small.waitUntilStarted();
    Job large(gate, 500);
    WaitUntilWaiting(gate, 1, large);
    EXPECT_FALSE(large.started());
    small.finish();
    large.waitUntilStarted();
    EXPECT_TRUE(gate.held());
    EXPECT_EQ(gate.fewestRunning(), 1u);
}

TEST(JobMemoryGate, AJobThatWouldPassTheLimitWaitsAndTheOthersKeepTheirTurn) {
    JobMemoryGate gate(100);
    Job first(gate, 60);
    first.waitUntilStarted();
    Job second(gate, 60);
    WaitUntilWaiting(gate, 1, second);
    EXPECT_FALSE(second.started());
    // It would fit beside the first, but the second asked before it.
    Job third(gate, 10);
    WaitUntilWaiting(gate, 2, third);
    EXPECT_FALSE(third.started());
    EXPECT_EQ(gate.waiting(), 2u);
    first.finish();
    second.waitUntilStarted();
    third.waitUntilStarted();
    EXPECT_TRUE(gate.held());
    EXPECT_EQ(gate.fewestRunning(), 1u);
}

}  // namespace
