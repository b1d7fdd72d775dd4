// The allocator's high-water mark, for the peak-memory cases. The benchmark
// program replaces malloc and its relatives with thin wrappers over glibc's own
// that count the bytes in use, so allocations inside libpng, libjpeg and giflib
// are seen as well as the library's.
#pragma once

#include <cstdint>

namespace pvbench {

// Starts a measurement: the peak is reset to what is in use now.
void ResetPeak();
// Bytes in use now and the most in use since ResetPeak.
int64_t BytesInUse();
int64_t PeakBytes();

}  // namespace pvbench
