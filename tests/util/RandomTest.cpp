/*
 * Checks two random generators by repeating their arithmetic beside them and by testing the bounds
 * and averages of the draws built on it. cPXRandom steps its raw integers and its doubles from
 * separate states and also keeps a spare Gaussian value. Tests that compare two generators rely on
 * both having made the same number of draws. Seeds are fixed or come from a fake clock, so the
 * expected numbers can be computed in advance.
 */
#include "util/PXClock.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include "FakeClock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

// The state keeps the low 32 bits of the 64-bit result, while the draw takes 32 bits starting at
// bit 16. From seed 1 the step gives 1103515245 + 12345 = 1103527590, and shifted right by 16 that
// is 16838.
TEST(Random, RawDrawsFollowTheLinearCongruentialStep)
{
    cPXRandom random(1);
    Uint64 x = 1;
    for (int i = 0; i < 1000; ++i)
    {
        const Uint64 product = x * 1103515245u + 12345u;
        x = static_cast<Uint32>(product);
        ASSERT_EQ(random.NextRaw(), static_cast<Uint32>(product >> 16)) << i;
    }
    EXPECT_EQ(cPXRandom(1).NextRaw(), 16838u);
}

// Ranges include the low end and exclude the high one. An empty range gives its low end, and
// Uniform(0) gives 0.
TEST(Random, UniformAndRangeStayInTheirBounds)
{
    cPXRandom random(12345);
    EXPECT_EQ(random.Uniform(0), 0u);
    EXPECT_EQ(random.Range(7u, 7u), 7u);
    EXPECT_EQ(random.Range(-3, -3), -3);
    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_LT(random.Uniform(6), 6u);
        const Sint32 signedValue = random.Range(-10, 10);
        ASSERT_GE(signedValue, -10);
        ASSERT_LT(signedValue, 10);
        const Uint32 unsignedValue = random.Range(100u, 200u);
        ASSERT_GE(unsignedValue, 100u);
        ASSERT_LT(unsignedValue, 200u);
        const Sint32 bell = random.RangeBell(-5, 50);
        ASSERT_GE(bell, -5);
        ASSERT_LT(bell, 50);
    }
}

TEST(Random, UniformTakesTheHighWordOfTheProduct)
{
    cPXRandom a(99), b(99);
    for (Uint32 n : {1u, 2u, 10u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(a.Uniform(n), static_cast<Uint32>((static_cast<Uint64>(b.NextRaw()) * n) >> 32));
}

// The width is computed modulo 2^32: 1000 minus the unsigned form of -1000 wraps to 2000, the same
// as the signed width.
TEST(Random, SignedAndUnsignedRangesGiveTheSameBits)
{
    cPXRandom a(5), b(5);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<Uint32>(a.Range(-1000, 1000)),
                  b.Range(static_cast<Uint32>(-1000), 1000u));
}

// The state read as signed and divided by 2^32 lies in [-0.5, 0.5), and adding 0.5 moves it to [0,
// 1). From seed 7 the first state is 350295291, which gives about 0.5816.
TEST(Random, DoublesComeFromTheMultiplicativeState)
{
    cPXRandom random(7);
    Uint32 x = 7;
    for (int i = 0; i < 100; ++i)
    {
        x *= 663608941u;
        ASSERT_DOUBLE_EQ(random.NextDouble(), static_cast<Sint32>(x) / 4294967296.0 + 0.5);
    }
    // The integer sequence is untouched by the double draws.
    EXPECT_EQ(random.NextRaw(), cPXRandom(7).NextRaw());
}

TEST(Random, DoublesStayInTheirBounds)
{
    cPXRandom random(2024);
    for (int i = 0; i < 10000; ++i)
    {
        const double d = random.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        const double r = random.RangeDouble(-2.0, 3.0);
        ASSERT_GE(r, -2.0);
        ASSERT_LT(r, 3.0);
        const double bell = random.BellRangeDouble(10.0, 20.0);
        ASSERT_GE(bell, 10.0);
        ASSERT_LT(bell, 20.0);
        const double three = random.NextBellInRange(1.0, 4.0);
        ASSERT_GE(three, 1.0);
        // Unlike the other ranges here, this one is allowed to reach its upper end.
        ASSERT_LE(three, 4.0);
    }
}

// Values are made two at a time: the first call stores the second value, and the next call returns
// exactly that and clears the flag.
TEST(Random, GaussianKeepsTheSpareOfEachPair)
{
    cPXRandom random(31337);
    EXPECT_EQ(random.GetState().hasSpare, 0);
    random.Gaussian();
    EXPECT_EQ(random.GetState().hasSpare, 1);
    const double spare = random.GetState().spare;
    EXPECT_EQ(random.Gaussian(), spare);
    EXPECT_EQ(random.GetState().hasSpare, 0);

    double sum = 0, squares = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i)
    {
        const double g = random.Gaussian();
        sum += g;
        squares += g * g;
    }
    // The standard error of the mean over 20000 draws is about 0.007, so the tolerance is some
    // seven times that.
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_NEAR(squares / n, 1.0, 0.05);
}

TEST(Random, StateRoundTripContinuesTheSequence)
{
    cPXRandom random(77);
    random.NextRaw();
    random.NextDouble();
    // A single call leaves a spare pending, so the copied state has to carry it for the first
    // Gaussian below to agree.
    random.Gaussian();
    cPXRandom copy(1);
    copy.SetState(random.GetState());
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_EQ(copy.NextRaw(), random.NextRaw());
        ASSERT_EQ(copy.Gaussian(), random.Gaussian());
    }
}

TEST(Random, ClockSeedComesFromTheTimeAndTickCount)
{
    cFakeClock clock;
    clock.SetLocalTime(2001, 3, 4, 5, 6, 7);
    clock.SetNanoseconds(123456789000ull);
    // The same xor of time and tick count must seed both generator classes.
    const Uint32 seed = PXGetCurrentTime() ^ PXTickCount();
    cPXRandom fromClock(cPXRandom::kSeedFromClock), expected(seed);
    cPXMersenneTwister twisterFromClock(cPXMersenneTwister::kSeedFromClock), twister(seed);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(fromClock.NextRaw(), expected.NextRaw());
        EXPECT_EQ(twisterFromClock.Next(), twister.Next());
    }
}

// A multiplicative state of 0 would stay 0 and give 0.5 on every draw, so the tick count replaces
// it. The clock stands at 5000 ms, and 5000 * 663608941 modulo 2^32 gives about 0.0425.
TEST(Random, ZeroFloatStateRestartsFromTheTickCount)
{
    cFakeClock clock;
    clock.SetNanoseconds(5000ull * 1000000u);
    cPXRandom random(0);
    EXPECT_DOUBLE_EQ(random.NextDouble(),
                     static_cast<Sint32>(5000u * 663608941u) / 4294967296.0 + 0.5);
}

TEST(MersenneTwister, MatchesTheReferenceOutputsForSeed5489)
{
    cPXMersenneTwister twister(5489);
    const Uint32 first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (const Uint32 expected : first)
        EXPECT_EQ(twister.Next(), expected);
    // Five outputs are already taken, and these 9994 bring the total to 9999.
    for (int i = 5; i < 9999; ++i)
        twister.Next();
    // The 10000th output, the value the C++ standard requires of mt19937.
    EXPECT_EQ(twister.Next(), 4123659995u);
}

TEST(MersenneTwister, MatchesTheStandardEngineForOtherSeeds)
{
    for (const Uint32 seed : {0u, 1u, 0x8c09c379u, 0xFFFFFFFEu})
    {
        cPXMersenneTwister twister(seed);
        std::mt19937 reference(seed);
        // The engine renews its 624-word state every 624 outputs, so 2000 draws cross several
        // renewals.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(twister.Next(), reference()) << seed << " " << i;
    }
}

// Each derived draw uses exactly one raw output, so b follows a by making one draw for each of
// a's.
TEST(MersenneTwister, DerivedDraws)
{
    cPXMersenneTwister a(42), b(42);
    for (int i = 0; i < 1000; ++i)
    {
        const Uint32 raw = b.Next();
        ASSERT_EQ(a.Uniform(100), static_cast<Uint32>((static_cast<Uint64>(raw) * 100) >> 32));
        const double d = a.NextDouble();
        ASSERT_DOUBLE_EQ(d, static_cast<Sint32>(b.Next()) / 4294967296.0 + 0.5);
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        const Sint32 r = a.Range(-4, 4);
        ASSERT_EQ(r, -4 + static_cast<Sint32>(b.Uniform(8)));
        const double rd = a.RangeDouble(5.0, 6.0);
        ASSERT_GE(rd, 5.0);
        ASSERT_LT(rd, 6.0);
        // Matches the draw that RangeDouble took; without it the two would be out of step in the
        // next round.
        b.Next();
    }
}

TEST(MersenneTwister, WeightedIndex)
{
    cPXMersenneTwister twister(7);
    const double one[] = {5.0};
    EXPECT_EQ(twister.WeightedIndex(1, one), 0u);
    EXPECT_EQ(twister.WeightedIndex(0, nullptr), 0u);

    // Zero and negative weights are never picked, which leaves only index 1.
    const double onlyMiddle[] = {0.0, 2.5, -1.0};
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(twister.WeightedIndex(3, onlyMiddle), 1u);

    // No positive weight: a uniform draw, the same one Uniform would make.
    const double none[] = {0.0, -2.0, 0.0, 0.0};
    // Copied before the draw, so that both start from the same state.
    cPXMersenneTwister copy = twister;
    EXPECT_EQ(twister.WeightedIndex(4, none), copy.Uniform(4));

    const double weights[] = {1.0, 0.0, 3.0};
    int counts[3] = {};
    for (int i = 0; i < 40000; ++i)
        ++counts[twister.WeightedIndex(3, weights)];
    EXPECT_EQ(counts[1], 0);
    // The weights add up to 4, so the expected shares are 1/4 and 3/4.
    EXPECT_NEAR(counts[0] / 40000.0, 0.25, 0.02);
    EXPECT_NEAR(counts[2] / 40000.0, 0.75, 0.02);
}
