// The smoothed sound source and the sound point clusters the ambience layers build on.

#include "audio/ambience/cVYRAudioSmoothedSource.h"
#include "audio/ambience/cVYRSoundPointClusters.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <list>

namespace
{
using tCentres = std::list<cVYRSoundPointClusters::sCentre>;

TEST(AmbienceSmoothedSource, TakesTargetsAtOnceUntilItsFirstStep)
{
    cVYRAudioSmoothedSource source;
    source.SetSpeeds(1000.0f, 1000.0f); // one unit per millisecond
    source.SetPosition({10.0f, 0.0f, 0.0f}, false);
    source.SetLevel(500, false);
    Float32 at[3];
    source.GetCurrentPosition(at);
    EXPECT_EQ(at[0], 10.0f);
    EXPECT_EQ(source.GetCurrentLevel(), 500);

    source.Step(0.0f);
    source.SetPosition({20.0f, 0.0f, 0.0f}, false);
    source.SetLevel(600, false);
    source.GetCurrentPosition(at);
    EXPECT_EQ(at[0], 10.0f);
    EXPECT_EQ(source.GetCurrentLevel(), 500);
    source.Step(4.0f);
    source.GetCurrentPosition(at);
    EXPECT_FLOAT_EQ(at[0], 14.0f);
    EXPECT_EQ(source.GetCurrentLevel(), 504);
    source.SetPosition({0.0f, 0.0f, 0.0f}, true);
    source.GetCurrentPosition(at);
    EXPECT_EQ(at[0], 0.0f);
}

TEST(AmbienceSmoothedSource, NeverOvershootsAndTruncatesSmallLevelSteps)
{
    cVYRAudioSmoothedSource source;
    source.SetSpeeds(100.0f, 4000.0f);
    source.Step(0.0f);
    source.SetPosition({3.0f, 4.0f, 12.0f}, false);
    source.SetLevel(-700, false);
    source.Step(1.0e6f);
    Float32 at[3];
    source.GetCurrentPosition(at);
    EXPECT_EQ(at[0], 3.0f);
    EXPECT_EQ(at[1], 4.0f);
    EXPECT_EQ(at[2], 12.0f);
    EXPECT_EQ(source.GetCurrentLevel(), -700);

    // 0.5 level units a millisecond: a step of one millisecond moves nothing.
    source.SetSpeeds(100.0f, 500.0f);
    source.SetLevel(0, false);
    source.Step(1.0f);
    EXPECT_EQ(source.GetCurrentLevel(), -700);
    source.Step(3.0f);
    EXPECT_EQ(source.GetCurrentLevel(), -699);
}

TEST(AmbienceClusters, PointsJoinTheFirstNearClusterAndItStaysWhereItBegan)
{
    cKWRefPtr<cVYRSoundPointClusters> set(new cVYRSoundPointClusters(20.0f));
    EXPECT_TRUE(set->Add(1, {0.0f, 0.0f, 0.0f}, 5.0f));
    EXPECT_TRUE(set->Add(2, {10.0f, 0.0f, 0.0f}, 5.0f)); // 10 < 20 + 5
    EXPECT_EQ(set->GetClusterCount(), 1u);
    EXPECT_TRUE(set->Add(3, {30.0f, 0.0f, 0.0f}, 5.0f)); // 30 is not below 25
    EXPECT_EQ(set->GetClusterCount(), 2u);
    EXPECT_FALSE(set->Add(2, {10.0f, 0.0f, 0.0f}, 5.0f));
    EXPECT_TRUE(set->Remove(1));
    EXPECT_FALSE(set->Remove(1));

    tCentres centres;
    Uint32 count = 0;
    Uint32 total = 0;
    set->Query(nullptr, centres, count, total, false);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(centres.size(), 2u);
    // Walked from the newest, each put in front: the oldest comes first.
    EXPECT_EQ(centres.front().position[0], 0.0f);
    EXPECT_EQ(centres.back().position[0], 30.0f);
    EXPECT_EQ(total, 3u); // peaks 2 and 1

    const Float32 rect[4] = {20.0f, -5.0f, 40.0f, 5.0f};
    centres.clear();
    set->Query(rect, centres, count, total, true);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(total, 1u);
    EXPECT_TRUE(set->Move(3, {100.0f, 0.0f, 0.0f}, 0.0f));
    EXPECT_EQ(set->GetClusterCount(), 3u);
    set->PurgeEmpty();
    EXPECT_EQ(set->GetClusterCount(), 2u);
}

TEST(AmbienceClusters, KeptClustersReportThePreviousCountsAsPeaks)
{
    cKWRefPtr<cVYRSoundPointClusters> set(new cVYRSoundPointClusters(20.0f));
    for (int i = 0; i < 3; ++i)
        set->AddCount({Float32(i), 0.0f, 0.0f}, 0.0f);
    set->AddCount({500.0f, 0.0f, 0.0f}, 0.0f);
    set->Add(9, {501.0f, 0.0f, 0.0f}, 0.0f);
    set->ClearClusters(true);
    tCentres centres;
    Uint32 count = 0;
    Uint32 total = 0;
    set->Query(nullptr, centres, count, total, false);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(total, 5u);
    // The keyed point went with the clear.
    EXPECT_TRUE(set->Add(9, {501.0f, 0.0f, 0.0f}, 0.0f));
    set->PurgeEmpty();
    EXPECT_EQ(set->GetClusterCount(), 1u);
    EXPECT_TRUE(set->Clear());
    EXPECT_EQ(set->GetClusterCount(), 0u);
}

TEST(AmbienceClusters, MergeKeepsTheClustersNearTheOtherSet)
{
    cKWRefPtr<cVYRSoundPointClusters> occupants(new cVYRSoundPointClusters(10.0f));
    cKWRefPtr<cVYRSoundPointClusters> cells(new cVYRSoundPointClusters(10.0f));
    cKWRefPtr<cVYRSoundPointClusters> merged(new cVYRSoundPointClusters(10.0f));
    occupants->AddCount({0.0f, 0.0f, 0.0f}, 0.0f);
    occupants->AddCount({100.0f, 0.0f, 0.0f}, 0.0f);
    occupants->AddCount({100.0f, 0.0f, 1.0f}, 0.0f);
    cells->AddCount({15.0f, 0.0f, 0.0f}, 0.0f);
    cells->AddCount({300.0f, 0.0f, 0.0f}, 0.0f);

    merged->Merge(*occupants, *cells, false);
    tCentres centres;
    Uint32 count = 0;
    Uint32 total = 0;
    merged->Query(nullptr, centres, count, total, false);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(centres.front().position[0], 0.0f);
    EXPECT_EQ(total, 1u);
    // Swapped: the cells near some occupant cluster.
    merged->Merge(*occupants, *cells, true);
    centres.clear();
    merged->Query(nullptr, centres, count, total, false);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(centres.front().position[0], 15.0f);

    cKWRefPtr<cVYRSoundPointClusters> empty(new cVYRSoundPointClusters(10.0f));
    merged->Merge(*occupants, *empty, false);
    EXPECT_EQ(merged->GetClusterCount(), 0u);
}
} // namespace
