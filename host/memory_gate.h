// How many of a batch's jobs run at once where memory, not the number of
// workers, is what bounds them: each job says what it needs (EstimateJobMemory,
// from its header) before it decodes, and starts only when that fits beside
// what the jobs running need. Where a batch would pass the address space, it
// so runs fewer jobs at once than it asked, rather than failing files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pvhost {

// The memory a batch's jobs may need together: three quarters of the
// address space left (platform::AddressSpaceLeft), the rest kept for the
// program, its threads' stacks and the heap's scattering, which a 32-bit
// process feels first. 0 (no bound) when nothing bounds the address space,
// as on a 64-bit build: the system then shares out physical memory with
// its page file or swap, and --jobs is the user's to choose.
uint64_t BatchMemoryLimit();

// Shared by a batch's workers: a job whose need would pass `limit` beside
// the jobs running waits until enough of them end; one that needs more than
// the whole limit runs alone. Jobs start in the order they ask, so that a
// large one is not passed over for ever.
class JobMemoryGate {
public:
    explicit JobMemoryGate(uint64_t limit) : limit_(limit) {}  // 0: none
    JobMemoryGate(const JobMemoryGate &) = delete;
    JobMemoryGate &operator=(const JobMemoryGate &) = delete;

    // Held while a job runs; its memory is given back when it ends.
    class Pass {
    public:
        Pass() = default;
        ~Pass() { release(); }
        Pass(Pass &&other) noexcept : gate_(other.gate_), bytes_(other.bytes_) { other.gate_ = nullptr; }
        Pass &operator=(Pass &&other) noexcept;
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;

    private:
        friend class JobMemoryGate;
        Pass(JobMemoryGate *gate, uint64_t bytes) : gate_(gate), bytes_(bytes) {}
        void release();
        JobMemoryGate *gate_ = nullptr;
        uint64_t bytes_ = 0;
    };

    // Waits until `bytes` fit, then lets the job start.
    Pass enter(uint64_t bytes);

    uint64_t limit() const { return limit_; }
    // The jobs waiting now, for memory or for their turn.
    unsigned waiting() const;
    // Whether a job had to wait for memory, and the fewest jobs running
    // (itself included) when such a job started: what the batch ran at
    // once at worst.
    bool held() const;
    unsigned fewestRunning() const;

private:
    void leave(uint64_t bytes);

    const uint64_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t inUse_ = 0;
    unsigned running_ = 0;
    uint64_t nextTicket_ = 0, serving_ = 0;  // the order jobs asked in
    bool held_ = false;
    unsigned fewest_ = 0;
};

}  // namespace pvhost
