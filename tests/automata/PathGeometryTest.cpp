/*
 * Checks the geometry queries of a path set on small paths whose answers can be worked out by
 * hand: the next vertex ahead, projection, midpoints, random points and the crossing of a
 * neighbouring lane. Most queries return success or a segment index and write their result through
 * reference arguments, some of which are input as well. The cases therefore set those arguments
 * again before each call, and several check that a failed query leaves them alone.
 */
#include "PathStandIns.h"

#include <gtest/gtest.h>

namespace
{

// Vertices 2 apart from x = 0, so vertex i lies at x = 2i.
std::vector<cVYRPathPoint> StraightX(int count)
{
    std::vector<cVYRPathPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({Float32(i * 2), 0, 0});
    return points;
}

} // namespace

TEST(PathGeometry, NextVertexSkipsWhatLiesBehind)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    const std::vector<cVYRPathPoint> points = StraightX(8);
    cVYRPathPoint out;
    Sint32 index = 0;
    // The index is both where the search starts and where it ends: from 0 it passes the vertices
    // up to x = 6 and stops at 8, which is vertex 4.
    ASSERT_TRUE(info->FindNextVertex(points, {6.5f, 0, 0}, out, index));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(out.x, 8);
    // A vertex exactly at the position is never the answer.
    index = 0;
    ASSERT_TRUE(info->FindNextVertex(points, {6, 0, 0}, out, index));
    EXPECT_EQ(index, 4);
    // An index past the end starts again at 0.
    index = 9;
    const std::vector<cVYRPathPoint> five = StraightX(5);
    // Five vertices end at index 4, so 9 is out of range; from -1 the first vertex already lies
    // ahead.
    ASSERT_TRUE(info->FindNextVertex(five, {-1, 0, 0}, out, index));
    EXPECT_EQ(index, 0);
    index = 3;
    // Every vertex from index 3 on lies behind x = 20, so there is no next one; an empty list
    // fails too, and the index stands at 0 afterwards.
    EXPECT_FALSE(info->FindNextVertex(five, {20, 0, 0}, out, index));
    EXPECT_FALSE(info->FindNextVertex({}, {0, 0, 0}, out, index));
    EXPECT_EQ(index, 0);
}

TEST(PathGeometry, ProjectionSnapsAndLaysOnTheRise)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    const std::vector<cVYRPathPoint> level = {{0, 0, 0}, {10, 0, 0}};
    struct sCase
    {
        cVYRPathPoint from;
        Sint32 segment;
        cVYRPathPoint to;
    };
    const sCase cases[] = {
        {{5, 0, 3}, 0, {5, 0, 0}},
        // 9 to the side: no crossing, the nearer end.
        {{8, 0, 9}, 0, {10, 0, 0}},
        {{1, 0, 9}, 0, {0, 0, 0}},
    };
    for (const sCase& c : cases)
    {
        // The projection overwrites the point it is given, so each row works on a copy.
        cVYRPathPoint p = c.from;
        EXPECT_EQ(info->ProjectOntoPath(p, &level), c.segment);
        EXPECT_NEAR(p.x, c.to.x, 1e-4) << c.from.x << "," << c.from.z;
        EXPECT_NEAR(p.z, c.to.z, 1e-4) << c.from.x << "," << c.from.z;
    }
    // The height is laid on by the squared fraction: a quarter of the way up 10 is 0.625.
    const std::vector<cVYRPathPoint> rise = {{0, 0, 0}, {8, 10, 0}};
    cVYRPathPoint p{2, 0, 1};
    EXPECT_EQ(info->ProjectOntoPath(p, &rise), 0);
    // At x = 2 of 8 the fraction is 0.25; its square 0.0625 times the rise of 10 gives 0.625,
    // where a straight line would give 2.5.
    EXPECT_NEAR(p.y, 0.625f, 1e-5);
    // A single point: snapped to it, segment 0.
    const std::vector<cVYRPathPoint> one = {{3, 4, 5}};
    p = {0, 0, 0};
    EXPECT_EQ(info->ProjectOntoPath(p, &one), 0);
    EXPECT_EQ(p.x, 3);
    const std::vector<cVYRPathPoint> none;
    // An empty path and a null one both answer -1, which cannot be confused with segment 0 of a
    // single point.
    EXPECT_EQ(info->ProjectOntoPath(p, &none), -1);
    EXPECT_EQ(info->ProjectOntoPath(p, nullptr), -1);
}

TEST(PathGeometry, NearestProjectionOverAType)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    AddTestPath(*info, PathKey(1, 0, 2, 0), {{-8, 0, 4}, {8, 0, 4}});
    AddTestPath(*info, PathKey(1, 0, 2, 1), {{-8, 0, 1}, {8, 0, 1}});
    AddTestPath(*info, PathKey(2, 0, 2, 0), {{-8, 0, 0}, {8, 0, 0}});
    cVYRPathPoint p{0, 0, 0};
    Uint32 key = 0;
    // Type 1 limits the search: its paths lie 4 and 1 away, and the second wins although the path
    // of type 2 runs through the point itself.
    EXPECT_EQ(info->ProjectOntoNearestPath(p, 1, &key), 0);
    EXPECT_EQ(key, PathKey(1, 0, 2, 1));
    EXPECT_NEAR(p.z, 1, 1e-5);
    // The call before moved the point to z = 1, so it is put back. Type 0 searches all types, and
    // no path has type 5.
    p = {0, 0, 0};
    EXPECT_EQ(info->ProjectOntoNearestPath(p, 0, &key), 0);
    EXPECT_EQ(key, PathKey(2, 0, 2, 0));
    EXPECT_EQ(info->ProjectOntoNearestPath(p, 5, &key), -1);
}

TEST(PathGeometry, MidpointsAndRandomPoints)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    struct sCase
    {
        std::vector<cVYRPathPoint> points;
        bool ok;
        cVYRPathPoint middle;
    };
    // The middle is measured by length, not by counting points. The second path is 10 long, so its
    // middle is 5, one unit past the vertex at 4. One point alone has no length and leaves the
    // output untouched.
    const sCase cases[] = {
        {{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, true, {10, 0, 0}},
        {{{0, 0, 0}, {4, 0, 0}, {10, 0, 0}}, true, {5, 0, 0}},
        {{{1, 1, 1}}, false, {}},
    };
    for (const sCase& c : cases)
    {
        cVYRPathPoint m{-1, -1, -1};
        EXPECT_EQ(info->GetPathMidpoint(c.points, m), c.ok);
        if (c.ok)
        {
            EXPECT_NEAR(m.x, c.middle.x, 1e-5);
            EXPECT_NEAR(m.z, c.middle.z, 1e-5);
        }
        else
            EXPECT_EQ(m.x, -1);
    }

    // Midpoints 2, 7 and 5 from the origin; the stop point has none.
    AddTestPath(*info, PathKey(1, 0, 2, 0), {{1, 0, 0}, {3, 0, 0}});
    AddTestPath(*info, PathKey(1, 0, 2, 1), {{6, 0, 0}, {8, 0, 0}});
    AddTestPath(*info, PathKey(1, 0, 2, 2), {{4, 0, 0}, {6, 0, 0}});
    cVYRPathPoint far;
    Uint32 key = 0;
    ASSERT_TRUE(info->FindFarthestMidpoint(1, {0, 0, 0}, far, &key));
    EXPECT_EQ(key, PathKey(1, 0, 2, 1));
    EXPECT_NEAR(far.x, 7, 1e-5);
    const cKWRefPtr<cVYRPathInfo> stops = MakePathSet();
    ASSERT_TRUE(stops->AddStopPointByParts({5, 0, 0}, 1, 0, 2, 0, false));
    EXPECT_FALSE(stops->FindFarthestMidpoint(0, {0, 0, 0}, far, &key));

    for (int i = 0; i < 20; ++i)
    {
        cVYRPathPoint r;
        ASSERT_TRUE(info->GetRandomPointOnPath(PathKey(1, 0, 2, 1), r));
        // The start of the path can be drawn, its end cannot; the result is random, hence the
        // repeated tries against the range.
        EXPECT_GE(r.x, 6);
        EXPECT_LT(r.x, 8);
    }
    cVYRPathPoint r{-1, 0, 0};
    EXPECT_FALSE(info->GetRandomPointOnPath(PathKey(1, 1, 3), r));
    EXPECT_EQ(r.x, -1);
}

TEST(PathGeometry, CrossingOfANeighbouringLane)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    // The own lane runs +x. Along the probe x = 0: a lane the same way crossing at z = 0, an
    // opposite lane at z = 4 and a far lane the same way at z = 58.
    AddTestPath(*info, PathKey(1, 0, 2, 0), {{-8, 0, 0}, {8, 0, 0}});
    AddTestPath(*info, PathKey(1, 0, 2, 1), {{-8, 0, -8}, {8, 0, 8}});
    AddTestPath(*info, PathKey(1, 2, 0, 0), {{8, 0, 12}, {-8, 0, -4}});
    AddTestPath(*info, PathKey(1, 0, 2, 2), {{-8, 0, 50}, {8, 0, 66}});
    // Crosses the probe at z = (-7 + 9) / 2 = 1, just where two rows start, yet is not reported
    // because its type differs from the own lane's.
    AddTestPath(*info, PathKey(2, 0, 2, 0), {{-8, 0, -7}, {8, 0, 9}});
    struct sCase
    {
        Float32 fromZ, minimumCosine;
        bool found;
        Uint32 key;
        Float32 z;
    };
    const sCase cases[] = {
        {0, 0.5f, true, PathKey(1, 0, 2, 1), 0},
        {1, -1.0f, true, PathKey(1, 2, 0, 0), 4},
        {1, 0.5f, false, 0, 0},  // the opposite lane is skipped, the far one out of reach
        {12, 0.5f, true, PathKey(1, 0, 2, 2), 58},
    };
    for (const sCase& c : cases)
    {
        cVYRPathPoint out{-1, -1, -1};
        Uint32 key = 0;
        Sint32 segment = -1;
        EXPECT_EQ(info->FindCrossing(PathKey(1, 0, 2, 0), {0, 2, c.fromZ}, {0, 0, 1},
                                     c.minimumCosine, out, &key, &segment),
                  c.found)
            << c.fromZ;
        if (!c.found)
            continue;
        EXPECT_EQ(key, c.key) << c.fromZ;
        EXPECT_NEAR(out.z, c.z, 1e-4) << c.fromZ;
        // The height is that of the probe's start, not the 0 of the lanes.
        EXPECT_EQ(out.y, 2);
        EXPECT_EQ(segment, 0);
    }
    cVYRPathPoint out;
    // No path in the set has this key, so there is no own lane to compare with and the query
    // fails.
    EXPECT_FALSE(info->FindCrossing(PathKey(1, 3, 3, 0), {0, 0, 0}, {0, 0, 1}, 0.5f, out,
                                    nullptr, nullptr));
}
