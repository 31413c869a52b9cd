/*
 * Checks the marker layout functions on plain rectangles and numbers, with no renderer involved:
 * squares on a circle, pinning into a border, the search for a free place, the corners of a turned
 * icon and the class of each kind. The obstacle list is the one thing carried from call to call. A
 * successful search adds the place it grants to that list, so the order of the searches in that
 * test matters.
 */
#include "render/markers/VYRMarkerLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Left, top, right, bottom of an 800 x 600 view inset by 32 on each side: 800 - 32 = 768 and 600 -
// 32 = 568.
const KWRect kMarkerBounds = {32, 32, 768, 568};

Float32 MarkerCentreX(const KWRect& r)
{
    return (r.left + r.right) / 2.0f;
}

Float32 MarkerCentreY(const KWRect& r)
{
    return (r.top + r.bottom) / 2.0f;
}

} // namespace

TEST(MarkerLayoutTest, BuildingMarkersStandOnACircleClockwise)
{
    // Markers count from 1 and stand 72 degrees apart. Screen y grows downwards, so a growing
    // angle runs clockwise; -18 degrees is slightly above the right-hand side.
    const Float32 degrees[] = {-18.0f, 54.0f, 126.0f};
    for (Uint32 n = 1; n <= 3; ++n)
    {
        const KWRect square = VYRMarkerBuildingSquare(400.0f, 300.0f, n);
        EXPECT_EQ(square.right - square.left, 42);
        EXPECT_EQ(square.bottom - square.top, 42);
        const Float32 dx = MarkerCentreX(square) - 400.0f;
        const Float32 dy = MarkerCentreY(square) - 300.0f;
        EXPECT_NEAR(std::hypot(dx, dy), 50.0f, 1.0f) << n;
        EXPECT_NEAR(std::atan2(dy, dx) * 180.0f / 3.14159265f, degrees[n - 1], 1.5f) << n;
    }
}

TEST(MarkerLayoutTest, ARectangleOutOfViewIsPinnedInsideTheBorder)
{
    const struct
    {
        KWRect rect;
        KWRect pinned;
        bool onScreen;
    } cases[] = {
        {{100, 100, 142, 142}, {100, 100, 142, 142}, true},
        {{-300, 100, -258, 142}, {32, 100, 74, 142}, false},
        {{900, 700, 942, 742}, {726, 526, 768, 568}, false},
        {{500, 10, 542, 52}, {500, 32, 542, 74}, false},
        // Touching the border from inside is on screen.
        {{32, 526, 74, 568}, {32, 526, 74, 568}, true},
    };
    for (const auto& c : cases)
    {
        // The call moves its argument in place, so each case works on a copy. For the second case
        // left goes from -300 to 32 and right follows to 32 + 42 = 74.
        KWRect rect = c.rect;
        EXPECT_EQ(VYRMarkerPinInside(rect, kMarkerBounds), c.onScreen) << c.rect.left;
        EXPECT_TRUE(KWRectEquals(rect, c.pinned)) << c.rect.left << " -> " << rect.left << ","
                                                << rect.top;
    }
}

TEST(MarkerLayoutTest, AFreePlaceAvoidsWindowsAndMarkersOfTheSameClass)
{
    const KWRect square = {100, 100, 142, 142};
    std::vector<cVYRMarkerObstacle> taken;
    EXPECT_TRUE(KWRectEquals(VYRMarkerFindPlace(square, kMarkerBounds, taken, 1), square));
    ASSERT_EQ(taken.back().kind, 1);

    // A marker of the same class there: the square goes below it.
    const KWRect below = VYRMarkerFindPlace(square, kMarkerBounds, taken, 1);
    // The obstacle's lower edge is at 142, so the square starts one past it at 143 and keeps its
    // height: 143 + 42 = 185.
    EXPECT_TRUE(KWRectEquals(below, {100, 143, 142, 185}));
    // Another class shares the place.
    EXPECT_TRUE(KWRectEquals(VYRMarkerFindPlace(square, kMarkerBounds, taken, 2), square));

    // A window over the place pushes the square towards the centre until it is clear.
    std::vector<cVYRMarkerObstacle> window = {{{60, 60, 200, 200}, kVYRMarkerWindowClass}};
    const KWRect moved = VYRMarkerFindPlace(square, kMarkerBounds, window, 1);
    // Being clear along one axis is enough, since the window ends at 200 on both.
    EXPECT_TRUE(moved.left >= 200 || moved.top >= 200) << moved.left << "," << moved.top;
    EXPECT_GT(MarkerCentreX(moved), MarkerCentreX(square));
    EXPECT_GT(MarkerCentreY(moved), MarkerCentreY(square));

    // Nothing free anywhere: the square stays where it started.
    std::vector<cVYRMarkerObstacle> covered = {{kMarkerBounds, kVYRMarkerWindowClass}};
    EXPECT_TRUE(KWRectEquals(VYRMarkerFindPlace(square, kMarkerBounds, covered, 3), square));
}

TEST(MarkerLayoutTest, TheIconsLowerEdgeFacesItsObject)
{
    const struct
    {
        Float32 objectX;
        Float32 objectY;
        // The middle of the lower edge, relative to the centre.
        Float32 edgeX;
        Float32 edgeY;
    } cases[] = {
        {100.0f, 500.0f, 0.0f, 32.0f},
        {900.0f, 100.0f, 32.0f, 0.0f},
        {100.0f, -400.0f, 0.0f, -32.0f},
        {-300.0f, 100.0f, -32.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Float32 corners[4][2];
        VYRMarkerIconCorners(100.0f, 100.0f, c.objectX, c.objectY, corners);
        // Corners 1 and 2 end the lower edge, so their average is its middle. An object at (100,
        // 500) is straight below the centre (100, 100), which puts that middle at (100, 132).
        EXPECT_NEAR((corners[1][0] + corners[2][0]) / 2.0f - 100.0f, c.edgeX, 1e-3f);
        EXPECT_NEAR((corners[1][1] + corners[2][1]) / 2.0f - 100.0f, c.edgeY, 1e-3f);
    }
}

TEST(MarkerLayoutTest, ClassesByKind)
{
    const Uint8 classes[] = {1, 1, 1, 1, 2, 2, 3};
    for (Uint32 kind = 0; kind < 7; ++kind)
        EXPECT_EQ(VYRMarkerClass(kind), classes[kind]) << kind;
}
