/*
 * Checks the names and the random generator that the automata share, including that seeding makes
 * its sequence repeatable.
 */
#include "automata/VYRAutomataGlobals.h"

#include "util/cPXMersenneTwister.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

TEST(AutomataGlobals, ExistBeforeUseAndTheGeneratorCanBeReseeded)
{
    EXPECT_STREQ(VYRGetPursuitGeneratorName().c_str(), "mission_pursuit_generator");
    EXPECT_STREQ(VYRGetTrafficAccidentName().c_str(), "traffic_accident_2");
    // The clock is mixed with a fixed value, so equal clocks give equal seeds.
    EXPECT_EQ(VYRAutomataRandomSeed(100), VYRAutomataRandomSeed(100));
    EXPECT_NE(VYRAutomataRandomSeed(100), 100u);
    // The fixed value is mixed in by exclusive or and cancels out here, so the two seeds differ
    // just as the clocks do: 100 ^ 101 = 1.
    EXPECT_EQ(VYRAutomataRandomSeed(100) ^ VYRAutomataRandomSeed(101), 100u ^ 101u);
    cPXMersenneTwister& random = VYRGetAutomataRandom();
    EXPECT_EQ(&random, &VYRGetAutomataRandom());
    random.Seed(42);
    const Uint32 first = random.Next();
    random.Seed(42);
    EXPECT_EQ(random.Next(), first);
    EXPECT_EQ(cPXMersenneTwister(42).Next(), first);
}
