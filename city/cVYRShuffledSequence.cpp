/*
 * Produces the indices 0 to n-1 in scrambled order, one for each Next call, after Start has
 * prepared a pass. In list mode Start fills and shuffles a vector and Next reads it from the
 * front; in stride mode Next adds a fixed step modulo n. The step is a prime that does not divide
 * n, hence coprime to it, so n additions reach each index once.
 */
#include "city/cVYRShuffledSequence.h"

#include <cstdlib>
#include <iterator>

namespace
{

constexpr Sint16 kShuffledSequencePrimes[] = {
    1,    3,    5,     7,     11,    13,    17,    19,    23,    29,    31,    37,    41,    43,
    47,   53,   59,    61,    67,    71,    73,    79,    83,    89,    97,    101,   103,   107,
    109,  113,  179,   211,   257,   307,   373,   479,   577,   641,   719,   857,   977,   1063,
    1237, 1471, 1663,  1993,  2221,  2539,  2909,  3259,  3733,  4507,  5281,  5861,  6481,  6947,
    7573, 9013, 10103, 12227, 15683, 17431, 19801, 21569, 23633, 26003, 27529, 29683, 32051, 32611};
constexpr Sint32 kShuffledSequencePrimeCount =
    static_cast<Sint32>(std::size(kShuffledSequencePrimes));

// The first table position searched for n.
Sint32 _ShuffledSequenceFirstPosition(Sint32 n)
{
    constexpr struct
    {
        Sint32 below;
        Sint32 position;
    } kStarts[] = {{29, 0}, {71, 10}, {113, 20}, {857, 30}, {3259, 40}, {12227, 50}};
    // For n = 100 the first bound above it is 113, so the search starts at position 20, which
    // holds 73.
    for (const auto& start : kStarts)
        if (n < start.below)
            return start.position;
    return 60;
}

} // namespace

void cVYRShuffledSequence::Start(bool randomise)
{
    state = kStateRunning;
    produced = 0;
    if (n == 0)
    {
        current = 0;
        step = 0;
        refill = true;
        state = kStateExhausted;
        return;
    }
    if (strideMode)
    {
        _StartStride(randomise);
        return;
    }
    if (list.size() != static_cast<size_t>(n))
    {
        list.resize(static_cast<size_t>(n), 0);
        refill = true;
    }
    // Without a refill the list keeps the order of the previous pass, and a shuffle works on from
    // that.
    if (refill)
        for (Sint32 i = 0; i < n; ++i)
            list[static_cast<size_t>(i)] = i;
    if (randomise)
        Shuffle(list.data(), n);
}

Sint32 cVYRShuffledSequence::StrideStep(Sint32 n)
{
    Sint32 position = _ShuffledSequenceFirstPosition(n);
    while (position < kShuffledSequencePrimeCount - 1 && kShuffledSequencePrimes[position] < n / 4)
        ++position;
    // For n = 12 the search stops at 3, which divides 12, and moves on to 5; from 0 the walk gives
    // 5, 10, 3, 8 and ends on 0.
    while (position < kShuffledSequencePrimeCount && n % kShuffledSequencePrimes[position] == 0)
        ++position;
    // Past the table's end a step that divides n would repeat indices and skip others: take the
    // largest prime of the table that does not divide n.
    if (position == kShuffledSequencePrimeCount)
        do
            --position;
        while (position > 0 && n % kShuffledSequencePrimes[position] == 0);
    return kShuffledSequencePrimes[position];
}

void cVYRShuffledSequence::_StartStride(bool randomise)
{
    // The limit is four times the table's last prime, so n / 4 stays within the table.
    if (n >= kStrideLimit)
        n = kStrideLimit;
    step = StrideStep(n);
    if (randomise)
        current = std::rand() % n;
}

bool cVYRShuffledSequence::Next(Sint32& out)
{
    if (state == kStateExhausted)
        return false;
    if (!strideMode && produced < static_cast<Sint32>(list.size()))
    {
        out = list[static_cast<size_t>(produced++)];
        return true;
    }
    if (strideMode && produced < n)
    {
        current = (current + step) % n;
        ++produced;
        out = current;
        return true;
    }
    state = kStateExhausted;
    return false;
}
