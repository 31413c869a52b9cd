#include "resdb/cKWProperty.h"
#include "resdb/cKWPropertyHolder.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Each thread fills and clears sets of its own, so that the blocks of one entry they take and
// give back come from the pool all the threads share at once. The properties are made first
// and kept by the test, as they come from a pool of their own.
TEST(PropertySetThreads, SetsOfOneEntryFilledAndClearedOnManyThreadsKeepTheirOwnEntries)
{
    constexpr Uint32 kThreads = 4;
    constexpr Uint32 kRounds = 20000;
    std::vector<cKWRefPtr<cKWProperty>> properties;
    std::vector<cKWRefPtr<cKWPropertyHolder>> sets;
    for (Uint32 i = 0; i < kThreads; ++i)
    {
        properties.emplace_back(new cKWProperty(i + 1));
        sets.emplace_back(new cKWPropertyHolder());
    }
    std::vector<std::thread> threads;
    for (Uint32 i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&, i]
            {
                for (Uint32 round = 0; round < kRounds; ++round)
                {
                    sets[i]->AddProperty(properties[i], false);
                    if (round + 1 < kRounds)
                        sets[i]->RemoveAllProperties(false);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (Uint32 i = 0; i < kThreads; ++i)
    {
        EXPECT_EQ(sets[i]->GetProperty(i + 1), properties[i].get()) << i;
        for (Uint32 other = 0; other < kThreads; ++other)
            if (other != i)
                EXPECT_EQ(sets[i]->GetProperty(other + 1), nullptr) << i << " " << other;
    }
}
