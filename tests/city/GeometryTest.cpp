/*
 * Pins down the plane and space geometry helpers with small hand-computed cases: distances,
 * bounds, normals, ray and line intersections, rotations and polygon clipping. Much of it concerns
 * edges that callers can depend on, such as which borders count as inside, what a failed call
 * leaves in its output and where near-parallel input is refused. Outputs are often preset to an
 * unlikely value, so that an untouched result can be told from a written one. The clipping tests
 * share helpers that build squares, run the clipper and measure areas.
 */
#include "city/VYRGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// An absolute tolerance, since the points checked come out of divisions, roots and sines that do
// not land exactly on the expected numbers.
constexpr Float32 kEps = 1e-4f;

void ExpectPoint(const sVYRPoint2& p, Float32 x, Float32 y)
{
    EXPECT_NEAR(p.x, x, kEps);
    EXPECT_NEAR(p.y, y, kEps);
}

void ExpectPoint(const sVYRPoint3& p, Float32 x, Float32 y, Float32 z)
{
    EXPECT_NEAR(p.x, x, kEps);
    EXPECT_NEAR(p.y, y, kEps);
    EXPECT_NEAR(p.z, z, kEps);
}

} // namespace

TEST(Geometry, MeasuresDistancesOnTables)
{
    EXPECT_FLOAT_EQ(VYRDistance2({0, 0}, {3, 4}), 5);
    EXPECT_FLOAT_EQ(VYRDistanceSquared2({1, 1}, {4, 5}), 25);
    EXPECT_FLOAT_EQ(VYRDistance3({0, 0, 0}, {2, 3, 6}), 7);
    EXPECT_FLOAT_EQ(VYRDistanceSquared3({1, 1, 1}, {2, 3, 6}), 30);
    // The third argument is a direction, not a point: (2, 3) - (1, 1) is (1, 2), and its cross
    // product with (1, 0) is 1 * 0 - 2 * 1 = -2.
    EXPECT_FLOAT_EQ(VYRCross2({2, 3}, {1, 1}, {1, 0}), -2);
    EXPECT_FLOAT_EQ(VYRTwiceTriangleArea3({0, 0, 2}, {0, 0, 0}, {3, 0, 0}), 6);
    // The line is given by a point and a direction that need not have unit length: it runs along x
    // at y = 1, so the point at y = 5 is 4 away.
    EXPECT_FLOAT_EQ(VYRDistancePointToLine3({1, 5, 0}, {0, 1, 0}, {2, 0, 0}), 4);

    struct sCase
    {
        sVYRPoint2 p;
        Float32 distance;
    } cases[] = {
        {{0, 0}, 0},     // minimum corner, inclusive
        {{2, 1}, 0},     // maximum corner, inclusive
        {{1, 3}, 2},     // above the span in x: nearest edge
        {{-3, 0.5f}, 3}, // beside the span in y
        {{5, 5}, 5},     // nearest corner (2, 1): 3, 4, 5
    };
    for (const sCase& c : cases)
        EXPECT_FLOAT_EQ(VYRDistancePointToRect2(c.p, {0, 0}, {2, 1}), c.distance)
            << c.p.x << "," << c.p.y;
}

TEST(Geometry, SetLength2LeavesVectorsBelowTheToleranceUnchanged)
{
    sVYRPoint2 v{3, 4};
    VYRSetLength2(v, 10);
    ExpectPoint(v, 6, 8);
    // This vector is 0.005 long. Scaling so short a vector would divide by almost nothing, so it
    // is kept as it is and does not reach the requested length.
    sVYRPoint2 tiny{0.003f, 0.004f};
    VYRSetLength2(tiny, 10);
    ExpectPoint(tiny, 0.003f, 0.004f);
}

TEST(Geometry, RectanglesIncludeTheirMinimumEdgesOnly)
{
    // With the maximum edges left out, a point on the border shared by two adjoining rectangles
    // belongs to one of them and not to both.
    EXPECT_TRUE(VYRPointInRect2({0, 0}, {0, 0}, {2, 2}));
    EXPECT_FALSE(VYRPointInRect2({2, 2}, {0, 0}, {2, 2}));
    EXPECT_FALSE(VYRPointInRect2({1, 2}, {0, 0}, {2, 2}));

    const sVYRPoint2 points2[] = {{1, 5}, {-2, 3}, {4, -1}};
    sVYRPoint2 min2, max2;
    VYRBounds2(points2, 3, min2, max2);
    ExpectPoint(min2, -2, -1);
    ExpectPoint(max2, 4, 5);
    const sVYRPoint3 points3[] = {{1, 5, 0}, {-2, 3, 9}};
    sVYRPoint3 min3, max3;
    // With a count of 1 the second point must not be looked at, and the single point is both
    // minimum and maximum.
    VYRBounds3(points3, 1, min3, max3);
    ExpectPoint(max3, 1, 5, 0);
    VYRBounds3(points3, 2, min3, max3);
    ExpectPoint(min3, -2, 3, 0);
    ExpectPoint(max3, 1, 5, 9);
}

TEST(Geometry, BoxesOverlapOnlyStrictly)
{
    sVYRPoint3 lo{9, 9, 9}, hi{9, 9, 9};
    // The overlap runs from the larger of the minimums to the smaller of the maximums: x from 1 to
    // 2, y from 0 to 1, z from 1 to 2.
    EXPECT_TRUE(VYRBoxesOverlap3({0, 0, 0}, {2, 2, 2}, {1, -1, 1}, {3, 1, 5}, &lo, &hi));
    ExpectPoint(lo, 1, 0, 1);
    ExpectPoint(hi, 2, 1, 2);
    // Touching faces do not overlap.
    EXPECT_FALSE(VYRBoxesOverlap3({0, 0, 0}, {2, 2, 2}, {2, 0, 0}, {3, 2, 2}, nullptr, nullptr));
    EXPECT_TRUE(VYRBoxesOverlap3({0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}, nullptr, nullptr));
}

TEST(Geometry, BuildsNormalsAndPlanes)
{
    sVYRPoint3 n;
    VYRCrossProduct3({1, 0, 0}, {0, 1, 0}, n);
    ExpectPoint(n, 0, 0, 1);
    // The sign follows the order of the corners: the first edge (0, 0, -1) crossed with the second
    // (1, 0, 0) gives (0, -1, 0), and the reverse order would point up.
    VYRTriangleNormal3({0, 0, 1}, {0, 0, 0}, {1, 0, 0}, n);
    ExpectPoint(n, 0, -1, 0);

    // The plane y = 2 through three of its points: every point satisfies it.
    sVYRPlane plane;
    const sVYRPoint3 p0{0, 2, 0}, p1{1, 2, 0}, p2{0, 2, 1};
    VYRPlaneFromPoints(p0, p1, p2, plane);
    for (const sVYRPoint3& p : {p0, p1, p2, sVYRPoint3{7, 2, -3}})
        EXPECT_NEAR(plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d, 0, kEps);
    // A plane of all zeros would pass the loop above for every point, so the normal must be shown
    // to exist.
    EXPECT_NE(plane.b, 0);

    // The normal is taken over without being normalised: c stays 2, and d is -(2 * 3) = -6.
    VYRPlaneFromPointNormal({1, 2, 3}, {0, 0, 2}, plane);
    EXPECT_FLOAT_EQ(plane.c, 2);
    EXPECT_FLOAT_EQ(plane.d, -6);
}

TEST(Geometry, RayAgainstBox)
{
    const sVYRPoint3 min{0, 0, 0}, max{2, 2, 2};
    sVYRPoint3 hit;
    // A ray starting inside the box hits at its own origin, not at the face where it leaves.
    EXPECT_TRUE(VYRRayIntersectsBox({1, 1, 1}, {1, 0, 0}, min, max, &hit));
    ExpectPoint(hit, 1, 1, 1);
    EXPECT_TRUE(VYRRayIntersectsBox({-3, 1, 1}, {1, 0, 0}, min, max, &hit));
    ExpectPoint(hit, 0, 1, 1);
    // The direction need not have unit length, and the hit point may be left out.
    EXPECT_TRUE(VYRRayIntersectsBox({1, 5, 1.5f}, {0, -2, 0}, min, max, nullptr));
    // Pointing away, and parallel to a face outside the box.
    EXPECT_FALSE(VYRRayIntersectsBox({-3, 1, 1}, {-1, 0, 0}, min, max, &hit));
    EXPECT_FALSE(VYRRayIntersectsBox({-3, 3, 1}, {1, 0, 0}, min, max, &hit));
    // Aimed at the right plane but passing beside the box.
    EXPECT_FALSE(VYRRayIntersectsBox({-3, 1, 1}, {1, 2, 0}, min, max, &hit));
}

TEST(Geometry, RayAgainstTriangle)
{
    const sVYRPoint3 c0{0, 0, 0}, c1{4, 0, 0}, c2{0, 0, 4};
    sVYRPoint3 hit;
    EXPECT_TRUE(VYRRayIntersectsTriangle({1, 5, 1}, {0, -1, 0}, c0, c1, c2, &hit));
    ExpectPoint(hit, 1, 0, 1);
    // Behind the origin still counts.
    EXPECT_TRUE(VYRRayIntersectsTriangle({1, 5, 1}, {0, 1, 0}, c0, c1, c2, &hit));
    ExpectPoint(hit, 1, 0, 1);
    // The point (3, 3) lies within the triangle's bounding square but past its slanted edge, where
    // x + z may be 4 at most.
    EXPECT_FALSE(VYRRayIntersectsTriangle({3, 5, 3}, {0, -1, 0}, c0, c1, c2, &hit));
    // Edge-on.
    EXPECT_FALSE(VYRRayIntersectsTriangle({-1, 0, 1}, {1, 0, 0}, c0, c1, c2, &hit));
}

TEST(Geometry, LineAgainstPlane)
{
    const sVYRPlane ground{0, 1, 0, -2}; // y = 2
    sVYRPoint3 out;
    EXPECT_TRUE(VYRLineIntersectsPlane({1, 5, 1}, {0, -1, 0}, ground, &out));
    ExpectPoint(out, 1, 2, 1);
    EXPECT_FALSE(VYRLineIntersectsPlane({1, 5, 1}, {1, 0, 0}, ground, &out));
    // A miss overwrites the output with the origin, so callers cannot rely on an earlier value
    // surviving.
    ExpectPoint(out, 0, 0, 0);
    // A line lying in the plane counts as a hit, reported at its starting point.
    EXPECT_TRUE(VYRLineIntersectsPlane({1, 2, 1}, {1, 0, 0}, ground, &out));
    ExpectPoint(out, 1, 2, 1);
}

TEST(Geometry, LinesAndSegments)
{
    sVYRPoint2 out{9, 9};
    EXPECT_TRUE(VYRLinesIntersect2({0, 0}, {1, 1}, {0, 2}, {1, -1}, out));
    ExpectPoint(out, 1, 1);
    out = {9, 9};
    // The directions differ by 0.001 in y, which is treated as parallel; here a failure leaves the
    // output alone, unlike the plane test above.
    EXPECT_FALSE(VYRLinesIntersect2({0, 0}, {1, 1}, {0, 2}, {1, 1.001f}, out));
    ExpectPoint(out, 9, 9);

    struct sCase
    {
        // Segments are given by their two end points, whereas the line function above takes a
        // point and a direction.
        sVYRPoint2 p0, p1, p2, p3;
        bool crosses;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},       // an X
        {{0, 0}, {1, 1}, {1, 1}, {2, 0}, true},       // touching at an end point
        {{0, 0}, {1, 1}, {3, 0}, {2, 1}, false},      // the lines cross outside
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false},      // overlapping but parallel
        {{0, 0}, {2, 0}, {0, 1}, {2, 1.004f}, false}, // nearly parallel
    };
    for (const sCase& c : cases)
        EXPECT_EQ(VYRSegmentsIntersect2(c.p0, c.p1, c.p2, c.p3, nullptr), c.crosses)
            << c.p2.x << "," << c.p2.y;
    EXPECT_TRUE(VYRSegmentsIntersect2({0, 0}, {2, 2}, {0, 2}, {2, 0}, &out));
    ExpectPoint(out, 1, 1);
}

TEST(Geometry, Rotations)
{
    sVYRPoint2 out;
    // The first argument is the pivot: (2, 1) lies one unit to its right and turns
    // counterclockwise to one unit above it, at (1, 2).
    VYRRotate2({1, 1}, {2, 1}, static_cast<Float32>(M_PI / 2), out);
    ExpectPoint(out, 1, 2);

    // (1, 0, 1) a quarter turn about each axis; the component along the axis is not written.
    const Float32 quarter = static_cast<Float32>(M_PI / 2);
    sVYRPoint3 r{5, 5, 5};
    VYRRotateAboutAxis3({0, 0, 0}, {1, 0, 1}, quarter, 0, r);
    ExpectPoint(r, 5, -1, 0);
    r = {5, 5, 5};
    VYRRotateAboutAxis3({0, 0, 0}, {1, 0, 1}, quarter, 1, r);
    ExpectPoint(r, -1, 5, 1);
    r = {5, 5, 5};
    // Axis 7 is handled as z: x and y turn, and z keeps the preset 5.
    VYRRotateAboutAxis3({0, 0, 0}, {1, 0, 1}, quarter, 7, r);
    ExpectPoint(r, 0, 1, 5);
}

namespace
{

// Clockwise in x, y, which is the inside sense of the clip edges.
std::vector<sVYRPoint2> Square(Float32 lo, Float32 hi)
{
    return {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}};
}

std::vector<sVYRPoint2> Clip(const std::vector<sVYRPoint2>& subject,
                             const std::vector<sVYRPoint2>& clip, Uint32 capacity)
{
    std::vector<sVYRPoint2> out(capacity);
    // Starts at a count no test expects, so that a clipper which never wrote it would be noticed.
    Uint32 count = 99;
    VYRClipPolygon2(subject.data(), static_cast<Uint32>(subject.size()), clip.data(),
                    static_cast<Uint32>(clip.size()), out.data(), capacity, count);
    out.resize(count);
    return out;
}

Float32 Area(const std::vector<sVYRPoint2>& polygon)
{
    // Sums the cross products of neighbouring corners, the last one joined to the first. The sum
    // is negative for clockwise polygons, hence the absolute value; an empty polygon gives 0.
    Float32 twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const sVYRPoint2& a = polygon[i];
        const sVYRPoint2& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

} // namespace

TEST(Geometry, ClipsPolygons)
{
    EXPECT_EQ(Clip(Square(1, 2), Square(0, 3), 8).size(), 4u);
    EXPECT_FLOAT_EQ(Area(Clip(Square(1, 2), Square(0, 3), 8)), 1);
    EXPECT_TRUE(Clip(Square(0, 1), Square(5, 6), 8).empty());
    // The squares share the region from 1 to 2 on both axes, which has area 1.
    EXPECT_FLOAT_EQ(Area(Clip(Square(0, 2), Square(1, 3), 8)), 1);
    // Without clip edges the subject comes back as it is.
    EXPECT_EQ(Clip(Square(0, 2), {}, 8).size(), 4u);
}

TEST(Geometry, ClipCopiesAtMostTheOutCapacity)
{
    std::vector<sVYRPoint2> subject;
    for (int i = 0; i < 12; ++i)
        subject.push_back({std::cos(-i * 0.5236f), std::sin(-i * 0.5236f)});
    // A subject larger than the out polygon must not be copied past its end.
    EXPECT_EQ(Clip(subject, {}, 5).size(), 5u);
    EXPECT_LE(Clip(subject, Square(-5, 5), 5).size(), 5u);
}

TEST(Geometry, ClipByEdgeDropsPointsBeyondTheCapacity)
{
    const std::vector<sVYRPoint2> square = Square(0, 2);
    sVYRPoint2 out[2];
    Uint32 count = 0;
    // The edge x = 1 going up keeps the half with x >= 1, of which only two points fit.
    VYRClipPolygonByEdge2({1, -5}, {1, 5}, square.data(), 4, out, 2, count);
    EXPECT_EQ(count, 2u);
    sVYRPoint2 all[8];
    // With enough room the same cut yields four points, the corners of the half from x = 1 to x =
    // 2, which shows that the first call dropped two.
    VYRClipPolygonByEdge2({1, -5}, {1, 5}, square.data(), 4, all, 8, count);
    ASSERT_EQ(count, 4u);
    for (Uint32 i = 0; i < count; ++i)
        EXPECT_GE(all[i].x, 1 - kEps);
}
