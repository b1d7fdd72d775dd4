#include "large_memory.h"

#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace pvpython {
namespace {

// Below this a block is left as it is (numpy's own threshold).
constexpr size_t kHugePageFrom = size_t{4} << 20;

}  // namespace

void *AllocatePicture(size_t bytes, bool zeroed) {
    void *memory = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (memory != nullptr && bytes >= kHugePageFrom) {
        // The whole pages inside the block; a refusal (no huge pages here) leaves it as it was.
        const auto page = static_cast<uintptr_t>(4096);
        const uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(page - 1);
        if (end > start) (void)madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
    }
#endif
    return memory;
}

}  // namespace pvpython
