/*
 * Replaces the C allocation functions with wrappers that keep a running total of live heap bytes
 * and its highest value. The wrappers reach glibc through its __libc_ functions, while Added and
 * Removed adjust the two shared atomics. Blocks are weighed by malloc_usable_size, since free
 * receives only a pointer, so the totals include glibc's rounding.
 */
#include "peak_memory.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void __libc_free(void *pointer);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<int64_t> inUse{0};
std::atomic<int64_t> peak{0};

void Added(void *pointer) {
    if (pointer == nullptr) return;
    const auto now = inUse.fetch_add(static_cast<int64_t>(malloc_usable_size(pointer)), std::memory_order_relaxed) +
                     static_cast<int64_t>(malloc_usable_size(pointer));
    int64_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this total is stored or another thread
    // has recorded one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void Removed(void *pointer) {
    if (pointer != nullptr)
        inUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(pointer)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void *malloc(size_t size) {
    void *p = __libc_malloc(size);
    Added(p);
    return p;
}

void *calloc(size_t count, size_t size) {
    void *p = __libc_calloc(count, size);
    Added(p);
    return p;
}

void *realloc(void *pointer, size_t size) {
    // Must come before the call: glibc may free the old block, after which its size can't be read.
    Removed(pointer);
    void *p = __libc_realloc(pointer, size);
    // A failed realloc keeps the old block.
    Added(p != nullptr || size == 0 ? p : pointer);
    return p;
}

void free(void *pointer) {
    Removed(pointer);
    __libc_free(pointer);
}

void *memalign(size_t alignment, size_t size) {
    void *p = __libc_memalign(alignment, size);
    Added(p);
    return p;
}

void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void **result, size_t alignment, size_t size) {
    void *p = memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *result = p;
    return 0;
}

}  // extern "C"

namespace pvbench {

void ResetPeak() { peak.store(inUse.load(std::memory_order_relaxed), std::memory_order_relaxed); }
int64_t BytesInUse() { return inUse.load(std::memory_order_relaxed); }
int64_t PeakBytes() { return peak.load(std::memory_order_relaxed); }

}  // namespace pvbench
