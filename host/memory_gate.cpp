/*
 * Admits jobs by ticket: only the one whose number equals serving_ may start, and it does so once
 * its bytes fit. The Pass it gets calls leave when released, which lowers the totals and wakes the
 * waiters to test again. The counters change under mutex_.
 */
#include "memory_gate.h"

#include <algorithm>

#include "platform.h"

namespace pvhost {

uint64_t BatchMemoryLimit() {
    const uint64_t left = platform::AddressSpaceLeft();
    return left == UINT64_MAX ? 0 : left / 4 * 3;
}

JobMemoryGate::Pass &JobMemoryGate::Pass::operator=(Pass &&other) noexcept {
    if (this != &other) {
        // The bytes this pass holds go back before it takes over the other's; clearing the other's
        // gate keeps those from being returned twice.
        release();
        gate_ = other.gate_;
        bytes_ = other.bytes_;
        other.gate_ = nullptr;
    }
    return *this;
}

void JobMemoryGate::Pass::release() {
    if (gate_ != nullptr) gate_->leave(bytes_);
    gate_ = nullptr;
}

JobMemoryGate::Pass JobMemoryGate::enter(uint64_t bytes) {
    if (limit_ == 0) return Pass();
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t ticket = nextTicket_++;
    bool waited = false;  // for memory, not only for its turn
    for (;;) {
        if (ticket == serving_) {
            // With a limit of 100 and 70 in use, a job of 40 waits. With nothing running any size
            // passes, or an oversized job would block the queue for good.
            if (running_ == 0 || inUse_ + bytes <= limit_) break;
            waited = true;
        }
        changed_.wait(lock);
    }
    ++serving_;
    ++running_;
    inUse_ += bytes;
    if (waited) {
        fewest_ = held_ ? std::min(fewest_, running_) : running_;
        held_ = true;
    }
    changed_.notify_all();  // the next in turn may fit too
    return Pass(this, bytes);
}

void JobMemoryGate::leave(uint64_t bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    inUse_ -= bytes;
    changed_.notify_all();
}

unsigned JobMemoryGate::waiting() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<unsigned>(nextTicket_ - serving_);
}

bool JobMemoryGate::held() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

unsigned JobMemoryGate::fewestRunning() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return fewest_;
}

}  // namespace pvhost
