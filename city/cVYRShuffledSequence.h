#pragma once

#include "util/PXTypes.h"

#include <cstdlib>
#include <utility>
#include <vector>

// Hands out each index 0 .. n-1 exactly once in a scrambled order: a shuffled list, or a modular
// walk with a prime step that needs no list. A plain value record the caller keeps on its stack:
// it sets the mode, the refill flag and n, then calls Start.
class cVYRShuffledSequence
{
public:
    static constexpr Uint8 kStateRunning = 1;
    static constexpr Uint8 kStateExhausted = 2;
    // The stride walk hands out at most this many indices; a larger n is lowered to it.
    static constexpr Sint32 kStrideLimit = 130444;

    // Random draws come from the standard library's process-wide generator.
    void Start(bool randomise);
    // False once the pass is exhausted, until the next Start.
    bool Next(Sint32& out);
    // The prime step of a stride walk over n > 0 indices: one that does not divide n.
    static Sint32 StrideStep(Sint32 n);
    // Scrambles the n entries in place with the draws of a randomised list start; inline, so
    // that a caller with a small list of known length keeps it in registers.
    static void Shuffle(Sint32* entries, Sint32 n)
    {
        for (Sint32 i = 1; i < n; ++i)
            std::swap(entries[i], entries[std::rand() % (i + 1)]);
    }

    Uint8 state = kStateRunning;
    bool strideMode = false;
    bool refill = false;
    std::vector<Sint32> list;
    Sint32 n = 0;
    Sint32 produced = 0;
    Sint32 current = 0;
    Sint32 step = 0;

private:
    void _StartStride(bool randomise);
};
