/*
 * Checks the queries of a path set on small sets built by hand, without the text reader: exact
 * lookup, counting and listing, the nearest path, paths near a point, random choice, the middle
 * lane and stop points. The meaning of side 255 changes from query to query: it stands for any
 * side when looking for the nearest path or choosing at random, but is a plain stored value when
 * counting or listing paths. Some answers also depend on the order in which paths are met, so
 * those tests give distances in a chosen order.
 */
#include "PathStandIns.h"

#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <set>

TEST(PathLookup, MatchingRulesOfTheCountingAndListingQueries)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    AddTestPath(*info, PathKey(1, 0, 2, 0), {{-8, 0, 0}, {8, 0, 0}});
    AddTestPath(*info, PathKey(1, 0, 2, 1), {{-8, 0, 2}, {8, 0, 2}}, kVYRPathFlagFile);
    AddTestPath(*info, PathKey(1, 0, 2, 5), {{-8, 0, 4}, {8, 0, 4}});
    AddTestPath(*info, PathKey(1, 255, 2, 0), {{0, 0, 0}, {8, 0, 0}});
    AddTestPath(*info, PathKey(1, 0, 1, 0), {{-8, 0, 0}, {0, 0, -8}});
    AddTestPath(*info, PathKey(3, 0, 2, 0), {{-8, 0, 0}, {8, 0, 0}});
    // The stop point shares type 1 and sides 0 to 2 with three of the paths, so a query that mixed
    // up the two kinds of record would count too many.
    ASSERT_TRUE(info->AddStopPointByParts({0, 0, 0}, 1, 0, 2, 0, false));

    // Paths 0, 1 and 5 match. The path stored from side 255 is counted under 255 alone, and type 0
    // does not stand for any type here.
    EXPECT_EQ(info->CountPaths(1, 0, 2), 3u);
    EXPECT_EQ(info->CountPaths(1, 255, 2), 1u);
    EXPECT_EQ(info->CountPaths(0, 0, 2), 0u);

    EXPECT_NE(info->FindPathByParts(1, 0, 2, 5, nullptr), nullptr);
    EXPECT_EQ(info->FindPathByParts(1, 0, 2, 4, nullptr), nullptr);
    // A key that differs from a stop point only in its kind finds nothing.
    EXPECT_EQ(info->FindPath(VYRMakePathKey(kVYRPathKindOtherStop, 1, 0, 2, 0), nullptr),
              nullptr);
    Float32 length = -1;
    EXPECT_NE(info->FindPath(PathKey(1, 0, 1), &length), nullptr);
    // The path goes 8 along x and 8 along z, and the square root of 128 is about 11.3137.
    EXPECT_NEAR(length, 11.3137f, 1e-3);
    EXPECT_FLOAT_EQ(info->GetPathLengthByParts(1, 0, 2, 0), 16);
    // A missing path has length 0, so the length alone does not tell it from a path of one point.
    EXPECT_EQ(info->GetPathLength(PathKey(7, 0, 2)), 0);

    // The entry 42 is there to show that a query clears the list before filling it.
    tVYRPathKeyList list{42};
    // Numbers 0, 1 and 5 to side 2 and the path to side 1 make four. By exit it is the same three
    // and the path from side 255.
    EXPECT_EQ(info->GetPathsByEntry(1, 0, list), 4u);
    EXPECT_EQ(info->GetPathsByExit(1, 2, list), 4u);
    // 255 is no wildcard here: it lists the path stored from side 255 alone.
    EXPECT_EQ(info->GetPathsByEntry(1, 255, list), 1u);
    EXPECT_EQ(info->GetPathsByExit(2, 2, list), 0u);
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(info->GetFlaggedPaths(1, 0, list));
    EXPECT_EQ(list, tVYRPathKeyList{PathKey(1, 0, 2, 1)});

    EXPECT_TRUE(info->HasStopPoints(0));
    EXPECT_TRUE(info->HasStopPoints(1));
    EXPECT_FALSE(info->HasStopPoints(3));
    // Past the eight type bytes.
    EXPECT_FALSE(info->HasStopPoints(8));
    EXPECT_FALSE(info->HasStopPoints(0xffffffff));
}

TEST(PathLookup, NearestPathAndItsTieRule)
{
    const cKWRefPtr<cVYRPathInfo> flat = MakePathSet();
    AddTestPath(*flat, PathKey(1, 0, 2, 0), {{0, 5, 0}, {8, 5, 0}});
    AddTestPath(*flat, PathKey(1, 1, 3, 1), {{0, 0, 1}, {0, 0, 8}});
    Uint32 key = 0;
    // Heights do not count on a flat set: the vertex 5 above is at distance 0.
    EXPECT_NE(flat->FindNearestPath(1, 255, 255, {0, 0, 0}, &key, nullptr), nullptr);
    EXPECT_EQ(key, PathKey(1, 0, 2, 0));
    // Entry side 1 rules out the first path although it is nearer, so the other one, at distance
    // 1, is found.
    EXPECT_NE(flat->FindNearestPath(1, 1, 255, {0, 0, 0}, &key, nullptr), nullptr);
    EXPECT_EQ(key, PathKey(1, 1, 3, 1));
    EXPECT_EQ(flat->FindNearestPath(2, 255, 255, {0, 0, 0}, &key, nullptr), nullptr);

    // (first met, second met) distances. A near tie is settled by a coin seeded from the clock,
    // so which of the two a run gets is not fixed; a strictly nearer vertex always wins.
    struct sTie
    {
        Float32 first, second;
        bool secondMay, secondAlways;
    };
    // A gap of 0.005 counts as a near tie when the second path is the farther one, while a gap of
    // 0.02 does not. In the middle row the second path is nearer, so no coin is tossed.
    const sTie ties[] = {{3.0f, 3.005f, true, false}, {3.005f, 3.0f, true, true},
                         {3.0f, 3.02f, false, false}};
    for (const sTie& tie : ties)
    {
        const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
        AddTestPath(*info, PathKey(1, 0, 2, 0), {{tie.first, 0, 0}});
        // The two vertices lie on opposite sides of the origin, so the sign changes nothing about
        // the distance.
        AddTestPath(*info, PathKey(1, 0, 2, 1), {{-tie.second, 0, 0}});
        // Near ties are settled at random, so a single try could hide a wrong choice.
        for (int i = 0; i < 20; ++i)
        {
            ASSERT_NE(info->FindNearestPath(1, 0, 2, {0, 0, 0}, &key, nullptr), nullptr);
            if (tie.secondAlways)
                EXPECT_EQ(key, PathKey(1, 0, 2, 1)) << tie.first;
            else if (!tie.secondMay)
                EXPECT_EQ(key, PathKey(1, 0, 2, 0)) << tie.first;
            else
                EXPECT_TRUE(key == PathKey(1, 0, 2, 0) || key == PathKey(1, 0, 2, 1));
        }
    }
}

TEST(PathLookup, PathsNearAPointPutTheNearestFirst)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    // Met in the order 4, 2, 3.
    AddTestPath(*info, PathKey(1, 0, 2, 0), {{4, 0, 0}, {0, 0, 9}});
    AddTestPath(*info, PathKey(1, 0, 2, 1), {{0, 0, 2}, {0, 0, 8}});
    // The distance of 3 is purely one of height. It counts here even though the set is flat,
    // unlike in FindNearestPath; without it this path would be the nearest.
    AddTestPath(*info, PathKey(1, 0, 2, 2), {{0, 3, 0}, {0, 0, 7}});
    const cVYRPathPoint origin{0, 0, 0};
    EXPECT_EQ(info->GetPathsStartingNear(1, origin, 255, 255, 3.5f),
              (tVYRPathKeyList{PathKey(1, 0, 2, 1), PathKey(1, 0, 2, 2)}));
    // The list is not sorted by distance. A path nearer than those before it goes to the front and
    // others go to the back: 4 is met first, 2 goes in front of it, and 3 is added last, which
    // gives 2, 4, 3.
    EXPECT_EQ(info->GetPathsStartingNear(1, origin, 0, 2, 5),
              (tVYRPathKeyList{PathKey(1, 0, 2, 1), PathKey(1, 0, 2, 0), PathKey(1, 0, 2, 2)}));
    // The ends are 9, 8 and 7 away. The first is outside 8.5, and 7 then goes in front of 8.
    EXPECT_EQ(info->GetPathsEndingNear(1, origin, 255, 255, 8.5f),
              (tVYRPathKeyList{PathKey(1, 0, 2, 2), PathKey(1, 0, 2, 1)}));
    EXPECT_TRUE(info->GetPathsStartingNear(1, origin, 1, 255, 50).empty());
}

TEST(PathLookup, RandomChoiceAndMiddleLane)
{
    const cKWRefPtr<cVYRPathInfo> stops = MakePathSet();
    ASSERT_TRUE(stops->AddStopPointByParts({0, 0, 0}, 1, 0, 2, 0, false));
    cPXMersenneTwister random(7);
    // The set holds nothing but a stop point, and a stop point is never a candidate for a random
    // path.
    EXPECT_EQ(stops->PickRandomPathMatching(0, 255, 255, random, nullptr, nullptr), nullptr);
    EXPECT_EQ(stops->PickRandomPath(1, 0, 2, random, nullptr), nullptr);

    const cKWRefPtr<cVYRPathInfo> lanes = MakePathSet();
    AddTestPath(*lanes, PathKey(1, 0, 2, 0), {{-6, 0, 8}, {-6, 0, -8}});
    AddTestPath(*lanes, PathKey(1, 0, 2, 1), {{2, 0, 8}, {2, 0, -8}});
    AddTestPath(*lanes, PathKey(1, 0, 2, 2), {{-2, 0, 8}, {-2, 0, -8}});
    AddTestPath(*lanes, PathKey(4, 0, 2, 0), {{0, 0, 8}, {0, 0, -8}});
    // The lanes lie at x = -6, 2 and -2, so the middle one is the last by number. The answer comes
    // from position, not from numbering.
    EXPECT_EQ(lanes->FindMiddlePath(1, 0, 2), PathKey(1, 0, 2, 2));
    // With no path between the sides the answer is still a key, with number 0, so getting a key
    // does not prove that the path exists.
    EXPECT_EQ(lanes->FindMiddlePath(1, 1, 3), PathKey(1, 1, 3, 0));

    std::set<Uint32> seen;
    for (int i = 0; i < 100; ++i)
    {
        Uint32 key = 0;
        Float32 length = 0;
        // Type 0 and exit 255 accept any type and any exit here, so the type 4 path takes part
        // too.
        ASSERT_NE(lanes->PickRandomPathMatching(0, 0, 255, random, &key, &length), nullptr);
        EXPECT_FLOAT_EQ(length, 16);
        seen.insert(key);
    }
    // The generator starts from a fixed seed, so the hundred draws that reach the four paths are
    // the same in each run.
    EXPECT_EQ(seen.size(), 4u);
    // The caller's generator makes the choice reproducible.
    cPXMersenneTwister a(11), b(11);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(lanes->PickRandomPath(1, 0, 2, a, nullptr),
                  lanes->PickRandomPath(1, 0, 2, b, nullptr));
}

TEST(PathLookup, StopPointMatching)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    // The last argument marks a stop point of the other traffic side; only the fourth one has it.
    ASSERT_TRUE(info->AddStopPointByParts({1, 0, 0}, 1, 0, 3, 0, false));
    ASSERT_TRUE(info->AddStopPointByParts({2, 0, 0}, 1, 0, 2, 4, false));
    ASSERT_TRUE(info->AddStopPointByParts({3, 0, 0}, 1, 0, 255, 255, false));
    ASSERT_TRUE(info->AddStopPointByParts({4, 0, 0}, 1, 1, 3, 0, true));
    const auto stop = [](Uint32 kind, Uint8 entry, Uint8 exit, Uint8 number) {
        return VYRMakePathKey(kind, 1, entry, exit, number);
    };
    struct sCount
    {
        Uint32 key;
        Uint32 count;
    };
    // The query's kind becomes 1; number 255 asks for any number; a stored 255 side matches
    // anything, but a stored number 255 matches only a query of number 255.
    const sCount counts[] = {
        {stop(kVYRPathKindStop, 0, 3, 255), 2},
        {stop(kVYRPathKindOtherStop, 0, 3, 0), 1},
        {stop(kVYRPathKindStop, 0, 2, 4), 1},
        {stop(kVYRPathKindStop, 0, 1, 4), 0},
        {stop(kVYRPathKindStop, 1, 3, 0), 0},
        // Query sides of 255 are no wildcards here.
        {stop(kVYRPathKindStop, 0, 255, 255), 1},
    };
    for (const sCount& c : counts)
        EXPECT_EQ(info->CountStopPoints(c.key), c.count) << std::hex << c.key;
    // Unlike the count by key, this one takes type 0 and sides of 255 as wildcards. It finds
    // three, because the other side's stop point is still left out.
    EXPECT_EQ(info->CountStopPointsByParts(0, 255, 255, 255), 3u);
    EXPECT_EQ(info->CountStopPointsByParts(1, 0, 2, 4), 1u);
    // The number 4 stop point matches, and so does the one stored with exit and number 255.
    EXPECT_EQ(info->CountStopPointsByParts(1, 0, 2, 255), 2u);
    EXPECT_EQ(info->CountStopPointsByParts(1, 1, 3, 0), 0u);

    cVYRPathPoint point{9, 9, 9};
    // Exit 255 in the query finds the stop point stored with exit 3.
    ASSERT_TRUE(info->GetStopPointByParts(point, 1, 0, 255, 0));
    EXPECT_EQ(point.x, 1);
    // An exact key of the other side is found as it stands.
    ASSERT_TRUE(info->GetStopPoint(point, stop(kVYRPathKindOtherStop, 1, 3, 0)));
    EXPECT_EQ(point.x, 4);
    point = {9, 9, 9};
    // The stop point from 1 to 3 exists only for the other side, which a search by parts does not
    // see. The failed call leaves the caller's point as it was.
    EXPECT_FALSE(info->GetStopPointByParts(point, 1, 1, 3, 0));
    EXPECT_EQ(point.x, 9);
}
