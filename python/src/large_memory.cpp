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
        constexpr size_t kPage = 4096;
        const size_t skip = (kPage - reinterpret_cast<uintptr_t>(memory) % kPage) % kPage;
        const size_t length = (bytes - skip) / kPage * kPage;
        if (length > 0) (void)madvise(static_cast<char *>(memory) + skip, length, MADV_HUGEPAGE);
    }
#endif
    return memory;
}

}  // namespace pvpython
