/*
 * Checks a sequence that hands out indices one at a time, either from a stored list or by walking
 * with a fixed step taken from a table of primes. A test picks the mode and n through Sequence,
 * calls Start to set up a pass and then calls Next until it answers false. Start does the
 * preparing: it chooses the step, lowers an n that is too large for stride mode, and shuffles or
 * rewrites the list.
 */
#include "city/cVYRShuffledSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

cVYRShuffledSequence Sequence(Sint32 n, bool strideMode)
{
    cVYRShuffledSequence sequence;
    sequence.strideMode = strideMode;
    sequence.n = n;
    return sequence;
}

// Runs a pass and answers how often each index came out.
std::vector<Sint32> CountPass(cVYRShuffledSequence& sequence, Sint32 range)
{
    std::vector<Sint32> seen(static_cast<size_t>(range), 0);
    Sint32 index = 0;
    while (sequence.Next(index))
    {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, range);
        // The expectations above only report a failure and carry on, so this guard keeps a bad
        // index from writing outside the vector.
        if (index >= 0 && index < range)
            ++seen[static_cast<size_t>(index)];
    }
    return seen;
}

} // namespace

TEST(ShuffledSequence, HandsOutEveryIndexOnceInBothModes)
{
    const Sint32 sizes[] = {1, 2, 12, 28, 29, 100, 857, 4096, 12227, 130443, 130444, 200000};
    for (bool strideMode : {false, true})
        for (Sint32 n : sizes)
        {
            SCOPED_TRACE(testing::Message() << "n " << n << " stride " << strideMode);
            cVYRShuffledSequence sequence = Sequence(n, strideMode);
            sequence.Start(true);
            // Only stride mode caps n. With 200000 it covers kStrideLimit indices and Start writes
            // that value back to n, while list mode keeps all 200000.
            const Sint32 expected = strideMode && n > cVYRShuffledSequence::kStrideLimit
                                        ? cVYRShuffledSequence::kStrideLimit
                                        : n;
            EXPECT_EQ(sequence.n, expected);
            const std::vector<Sint32> seen = CountPass(sequence, expected);
            for (Sint32 count : seen)
                ASSERT_EQ(count, 1);
        }
}

TEST(ShuffledSequence, StrideStepFollowsThePrimeTable)
{
    const struct
    {
        Sint32 n;
        Sint32 step;
    } cases[] = {
        {1, 3},          // 1 divides 1
        {12, 5},         // 1 lies below 3, 3 divides 12
        {28, 11},        // climbs to 7, which divides 28
        {100, 73},       // starts at position 20
        {130443, 32611}, // the last prime, which does not divide it
        {130444, 32051}, // 32611 divides it: the largest prime that does not
        {500000, 32051}, // lowered to 130444 first
    };
    for (const auto& c : cases)
    {
        cVYRShuffledSequence sequence = Sequence(c.n, true);
        // Start(false) keeps this position, so the first index can be worked out: n = 100 gives (7
        // + 73) % 100 = 80, and n = 12 wraps to (7 + 5) % 12 = 0.
        sequence.current = 7;
        sequence.Start(false);
        EXPECT_EQ(sequence.step, c.step) << c.n;
        // Without randomising the walk starts one step past the kept position.
        Sint32 first = -1;
        ASSERT_TRUE(sequence.Next(first));
        EXPECT_EQ(first, (7 + c.step) % sequence.n) << c.n;
    }
}

TEST(ShuffledSequence, ListModeOrderAndRefill)
{
    cVYRShuffledSequence ordered = Sequence(5, false);
    ordered.Start(false);
    std::vector<Sint32> out;
    for (Sint32 index = 0; ordered.Next(index);)
        out.push_back(index);
    EXPECT_EQ(out, (std::vector<Sint32>{0, 1, 2, 3, 4}));

    // A list already of size n keeps its contents when refill is clear.
    cVYRShuffledSequence kept = Sequence(3, false);
    kept.list = {9, 8, 7};
    kept.Start(false);
    out.clear();
    for (Sint32 index = 0; kept.Next(index);)
        out.push_back(index);
    EXPECT_EQ(out, (std::vector<Sint32>{9, 8, 7}));
    // Shuffling reorders the values in place and does not renumber them. The order is random, so
    // the sorted copy is compared.
    kept.Start(true);
    std::vector<Sint32> shuffled = kept.list;
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<Sint32>{7, 8, 9}));

    // A list of another size is rewritten with 0 .. n-1.
    cVYRShuffledSequence resized = Sequence(2, false);
    resized.list = {5, 5, 5};
    resized.Start(false);
    EXPECT_EQ(resized.list, (std::vector<Sint32>{0, 1}));
    EXPECT_TRUE(resized.refill);
}

TEST(ShuffledSequence, StaysExhaustedUntilTheNextStart)
{
    for (bool strideMode : {false, true})
    {
        cVYRShuffledSequence empty = Sequence(0, strideMode);
        // With n at 0 there is nothing to hand out, so Start itself leaves the sequence exhausted.
        empty.Start(true);
        Sint32 index = -1;
        EXPECT_EQ(empty.state, cVYRShuffledSequence::kStateExhausted);
        EXPECT_FALSE(empty.Next(index));

        cVYRShuffledSequence sequence = Sequence(3, strideMode);
        sequence.Start(true);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(sequence.Next(index));
        EXPECT_FALSE(sequence.Next(index));
        // Asking again after the end must not begin a new pass; only Start does that.
        EXPECT_FALSE(sequence.Next(index));
        sequence.Start(true);
        EXPECT_TRUE(sequence.Next(index));
    }
}
