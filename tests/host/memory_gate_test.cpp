// The gate that runs fewer of a batch's jobs at once where their memory
// would pass the limit: a job waits until it fits beside the ones running,
// one larger than the whole limit runs alone, jobs start in the order they
// asked, and the gate tells how few ran at once.
#include "memory_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using pvhost::JobMemoryGate;

// Starts a job of `bytes` on a thread of its own that holds its pass until
// `release` is set, noting its name in `order` as it starts.
class Job {
public:
    Job(JobMemoryGate &gate, uint64_t bytes, std::string name, std::vector<std::string> &order, std::mutex &lock)
        : thread_([&gate, bytes, name, &order, &lock, this] {
              const JobMemoryGate::Pass pass = gate.enter(bytes);
              {
                  const std::lock_guard<std::mutex> hold(lock);
                  order.push_back(name);
              }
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

void WaitUntilWaiting(const JobMemoryGate &gate, unsigned count) {
    while (gate.waiting() < count) std::this_thread::yield();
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
    std::vector<std::string> order;
    std::mutex lock;
    { const JobMemoryGate::Pass alone = gate.enter(500); }
    EXPECT_FALSE(gate.held());
    Job small(gate, 10, "small", order, lock);
    small.waitUntilStarted();
    Job large(gate, 500, "large", order, lock);
    WaitUntilWaiting(gate, 1);
    EXPECT_FALSE(large.started());
    small.finish();
    large.waitUntilStarted();
    EXPECT_TRUE(gate.held());
    EXPECT_EQ(gate.fewestRunning(), 1u);
}

TEST(JobMemoryGate, AJobThatWouldPassTheLimitWaitsAndTheOthersKeepTheirTurn) {
    JobMemoryGate gate(100);
    std::vector<std::string> order;
    std::mutex lock;
    Job first(gate, 60, "first", order, lock);
    first.waitUntilStarted();
    Job second(gate, 60, "second", order, lock);
    WaitUntilWaiting(gate, 1);
    // It would fit beside the first, but the second asked before it.
    Job third(gate, 10, "third", order, lock);
    WaitUntilWaiting(gate, 2);
    EXPECT_FALSE(second.started());
    EXPECT_FALSE(third.started());
    first.finish();
    second.waitUntilStarted();
    third.waitUntilStarted();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(gate.held());
    EXPECT_EQ(gate.fewestRunning(), 1u);
}

}  // namespace
