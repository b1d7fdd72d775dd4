// A check that stops the fuzzer with the failed condition and its place, in
// the libFuzzer build and in the plain replay program alike.
#pragma once

#include <cstdio>
#include <cstdlib>

#define PVFUZZ_CHECK(condition)                                                                \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
