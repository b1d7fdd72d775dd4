// Memory for whole pictures (a decoded frame, the writer's packed copy),
// from malloc or calloc as usual, with the kernel asked to back a large
// block with huge pages, as numpy asks for its own arrays. The first touch
// of fresh 4 KiB pages is what a large decode or write waits for most on a
// machine that clears them slowly: on this project's benchmark machine a
// fresh 48 MB block took 21 ms to touch in 4 KiB pages and 2 ms in 2 MiB
// ones (bench/README.md).
#pragma once

#include <cstddef>

namespace pvpython {

// malloc(bytes), or calloc(bytes, 1) when `zeroed`; null when memory runs
// out. Freed with free().
void *AllocatePicture(size_t bytes, bool zeroed);

}  // namespace pvpython
