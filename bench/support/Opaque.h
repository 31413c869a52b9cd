#pragma once

// Keeps a reference function whole and apart from its callers, so that the compiler cannot fold
// its work into the benchmark's loop: GCC's noipa, and noinline for clang, which lacks it.
#if defined(__clang__)
#define VH_BENCH_OPAQUE __attribute__((noinline))
#else
#define VH_BENCH_OPAQUE __attribute__((noipa))
#endif
