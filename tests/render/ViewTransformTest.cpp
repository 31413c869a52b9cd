/*
 * Checks the conversions between world, view and screen space, and what the view transform derives
 * from them: culling planes, the ground area seen and the redraw rectangle. The fixture supplies a
 * camera and a transform already updated from it; a test that changes the camera calls
 * UpdateFromCamera again before looking at the result. Point conversions work in place, so tests
 * copy a point first when they need the original for comparison. The tests of world clamping and
 * world corners need no camera and set the few fields involved on a bare transform.
 */
#include "render/camera/cVYRCameraControl.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewProjection.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/ViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

// Compares each component separately, so a failure names the axis that is off. A tolerance of 0
// demands exact equality, which the tests of the world corners and of the invalid view rely on.
void ExpectNearVec(const Vec3& actual, const Vec3& expected, Float32 tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(ViewTransformTest, TheLookDirectionRotatesToMinusZAndDepthRunsFromNearToFar)
{
    cViewFixture fixture;
    const cVYRViewTransform& view = fixture.transform;
    ASSERT_TRUE(view.IsValid());
    // The expected look direction is written out from its angles: 30 degrees downwards gives y =
    // -sin 30 = -0.5, and the remaining cos 30 is split over x and z by the 67.5 degree yaw. The
    // squares add up to 0.75 + 0.25 = 1, so a pure rotation has to end at exactly one unit along
    // minus z.
    const Float32 c30 = std::cos(std::numbers::pi_v<Float32> / 6);
    const Float32 a675 = 67.5f * std::numbers::pi_v<Float32> / 180;
    Vec3 direction{-std::cos(a675) * c30, -0.5f, -std::sin(a675) * c30};
    view.RotateToView(direction);
    ExpectNearVec(direction, {0.0f, 0.0f, -1.0f}, 1e-5f);

    const Vec3& eye = view.eye;
    const Vec3& f = view.forward;
    // Depth is 0 one unit in front of the eye and -1 at 6001 units, so the visible range spans
    // 6000 units. The tolerance of 1e-4 therefore stands for about 0.6 world units.
    EXPECT_NEAR(view.GetDepth({eye.x + f.x, eye.y + f.y, eye.z + f.z}), 0.0f, 1e-4f);
    EXPECT_NEAR(view.GetDepth({eye.x + 6001 * f.x, eye.y + 6001 * f.y, eye.z + 6001 * f.z}), -1.0f,
                1e-4f);
}

TEST(ViewTransformTest, EveryZoomAndRotationKeepsTheLineOfSightInTheScreenCentre)
{
    for (Sint32 zoom = 0; zoom <= 4; ++zoom)
    {
        for (Sint32 rotation = 0; rotation <= 3; ++rotation)
        {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " rotation " << rotation);
            // The target's x and z differ, so a conversion that mixed up the two ground axes could
            // not pass by symmetry.
            cViewFixture fixture(zoom, rotation, {1000, 0, 3000});
            const cVYRViewTransform& view = fixture.transform;
            ASSERT_TRUE(view.IsValid());
            EXPECT_EQ(view.zoomIndex, zoom);
            EXPECT_FLOAT_EQ(view.pitch, kVYRZoomPitch[zoom]);
            for (const Float32 t : {1.0f, 3000.0f, 5000.0f})
            {
                Vec3 p{view.eye.x + view.forward.x * t, view.eye.y + view.forward.y * t,
                       view.eye.z + view.forward.z * t};
                // ProjectToScreen leaves the signed view distance in z, here -t, whereas
                // ProjectToScreenDepth gives the range 0 to -1. Code that goes back to the world
                // with ScreenToWorld needs the second form.
                view.ProjectToScreen(p);
                EXPECT_NEAR(p.x, 400.0f, 2e-2f);
                EXPECT_NEAR(p.y, 300.0f, 2e-2f);
                EXPECT_NEAR(p.z, -t, 2e-2f);
            }
            // The pick ray of a pixel meets the ground where that pixel shows it.
            for (const auto& pixel : {std::pair{400, 300}, std::pair{0, 0}, std::pair{799, 17}})
            {
                Vec3 ground;
                EXPECT_TRUE(view.ScreenToGround(pixel.first, pixel.second, ground));
                // The height has to be checked before the next call, because ProjectToScreen
                // overwrites the same vector and y then holds a pixel row.
                EXPECT_NEAR(ground.y, 0.0f, 1e-2f);
                view.ProjectToScreen(ground);
                EXPECT_NEAR(ground.x, static_cast<Float32>(pixel.first), 5e-2f);
                EXPECT_NEAR(ground.y, static_cast<Float32>(pixel.second), 5e-2f);
            }
            // The middle of an 800 by 600 screen must show the target the camera was given,
            // whatever the zoom and rotation. Half a world unit is allowed for rounding along the
            // long pick ray.
            Vec3 centre;
            view.ScreenToGround(400, 300, centre);
            ExpectNearVec(centre, {1000, 0, 3000}, 0.5f);
        }
    }
}

TEST(ViewTransformTest, ScreenToWorldUndoesTheProjection)
{
    cViewFixture fixture(2, 1);
    const cVYRViewTransform& view = fixture.transform;
    const Vec3 points[] = {{2048, 0, 2048}, {100, 50, 3900}, {3000, 400, 1000}};
    for (const Vec3& point : points)
    {
        Vec3 p = point;
        // Two separate round trips are covered: ProjectToScreenDepth is undone by ScreenToWorld,
        // and ProjectWorldPoint by ViewToWorld. Each starts from a fresh copy, so an error in the
        // first cannot carry over into the second.
        view.ProjectToScreenDepth(p);
        view.ScreenToWorld(p);
        ExpectNearVec(p, point, 0.05f);
        Vec3 q = point;
        view.ProjectWorldPoint(q);
        view.ViewToWorld(q);
        ExpectNearVec(q, point, 0.05f);
    }
}

TEST(ViewTransformTest, TheVolumeCornersLieInsideTheirPlanes)
{
    cViewFixture fixture(1, 2);
    const cVYRViewTransform& view = fixture.transform;
    // A point halfway through the depth range on the line of sight, well away from every plane. It
    // must lie more than 100 units inside each, which fixes the sign: the plane equation is
    // positive inside the volume.
    const Vec3 middle{view.eye.x + view.forward.x * 3000, view.eye.y + view.forward.y * 3000,
                      view.eye.z + view.forward.z * 3000};
    for (const Plane& plane : view.viewPlanes.planes)
    {
        // The corners lie on some of these planes, so their distance there is zero give or take
        // rounding. The slack is 1e-3 of the 6000 unit depth, which is 6 units.
        const Float32 scale = 1e-3f * 6000.0f;
        for (const Vec3& c : view.view.corners)
            EXPECT_GE(plane.nx * c.x + plane.ny * c.y + plane.nz * c.z + plane.d, -scale);
        EXPECT_GT(plane.nx * middle.x + plane.ny * middle.y + plane.nz * middle.z + plane.d,
                  100.0f);
    }
    // Near corners: +w+h, +w-h, -w-h, -w+h, at screen right-top, right-bottom, ...
    const Float32 expected[4][2] = {{800, 0}, {800, 600}, {0, 600}, {0, 0}};
    // Corners 0 to 3 lie on the near plane and 4 to 7 on the far one, in the same order round the
    // screen. Taking i % 4 lets corner 5 share the expected place of corner 1, the right-bottom
    // one at 800, 600, and only the depth tells them apart.
    for (int i = 0; i < 8; ++i)
    {
        Vec3 c = view.view.corners[i];
        view.ProjectToScreenDepth(c);
        EXPECT_NEAR(c.x, expected[i % 4][0], 0.05f) << i;
        EXPECT_NEAR(c.y, expected[i % 4][1], 0.05f) << i;
        EXPECT_NEAR(c.z, i < 4 ? 0.0f : -1.0f, 1e-4f) << i;
    }
    for (const Vec3& c : view.view.corners)
    {
        EXPECT_GE(c.x, view.view.boundsMin.x);
        EXPECT_LE(c.y, view.view.boundsMax.y);
    }
    EXPECT_EQ(view.viewPlanes.lines[0].nx, view.viewPlanes.planes[0].nx);
    EXPECT_EQ(view.viewPlanes.lines[1].d, view.viewPlanes.planes[1].d);
    EXPECT_EQ(view.viewPlanes.lines[4].d, 0.0f);
}

TEST(ViewTransformTest, BoxesAreVisibleOnlyInsideTheGroundEdgesAndTheScreenHeight)
{
    cViewFixture fixture;
    cVYRViewTransform& view = fixture.transform;
    Vec3 leftGround;
    Vec3 rightGround;
    // The ground points under the first and last pixel columns at mid-height mark the side edges.
    // The boxes built round them reach 8 units to either side in x and z, so they straddle the
    // edge and must still count as visible.
    view.ScreenToGround(0, 300, leftGround);
    view.ScreenToGround(799, 300, rightGround);
    // The order of these rows matters, since later checks pick the left edge box by index 6 and
    // the right edge box by index 7. The boxes far above and deep below stand on the target's
    // ground position, so only their height can rule them out; the tower starts at the target and
    // stays visible although its top is 3000 units up.
    struct
    {
        const char* what;
        Vec3 min, max;
        bool visible;
    } const boxes[] = {
        {"at the target", {2040, 0, 2040}, {2056, 20, 2056}, true},
        {"a tall tower off the top", {2040, 0, 2040}, {2056, 3000, 2056}, true},
        {"far to one side", {9000, 0, -5000}, {9010, 10, -4990}, false},
        {"far to the other", {-5000, 0, 9000}, {-4990, 10, 9010}, false},
        {"far above", {2040, 9000, 2040}, {2056, 9010, 2056}, false},
        {"deep below", {2040, -9000, 2040}, {2056, -8990, 2056}, false},
        {"on the left edge",
         {leftGround.x - 8, 0, leftGround.z - 8},
         {leftGround.x + 8, 1, leftGround.z + 8},
         true},
        {"on the right edge",
         {rightGround.x - 8, 0, rightGround.z - 8},
         {rightGround.x + 8, 1, rightGround.z + 8},
         true},
    };
    for (const auto& box : boxes)
    {
        EXPECT_EQ(view.IsBoxVisible(box.min, box.max), box.visible) << box.what;
        // The whole screen as redraw rectangle answers alike.
        EXPECT_FALSE(view.redrawActive);
        EXPECT_EQ(view.IsBoxVisibleInRedrawRect(box.min, box.max), box.visible) << box.what;
    }

    // Only the left half redrawn: the right edge's box drops out, the left one stays.
    view.SetRedrawRect(0, 0, 400, 600);
    EXPECT_TRUE(view.redrawActive);
    EXPECT_TRUE(view.IsBoxVisibleInRedrawRect(boxes[6].min, boxes[6].max));
    EXPECT_FALSE(view.IsBoxVisibleInRedrawRect(boxes[7].min, boxes[7].max));
    EXPECT_TRUE(view.IsBoxVisible(boxes[7].min, boxes[7].max));
    // The rectangle's volume lies on the same near and far planes.
    EXPECT_NEAR(view.redrawPlanes.planes[5].d, view.viewPlanes.planes[5].d, 0.5f);
    // Corner 1 of the redraw volume is the right-bottom one, as in the full view, so it must
    // project to 400, 600 at near depth.
    Vec3 redrawCorner = view.redraw.corners[1];
    view.ProjectToScreenDepth(redrawCorner);
    EXPECT_NEAR(redrawCorner.x, 400.0f, 0.05f);
    EXPECT_NEAR(redrawCorner.y, 600.0f, 0.05f);
    EXPECT_NEAR(redrawCorner.z, 0.0f, 1e-4f);
    Float32 quad[4][2];
    view.GetRedrawGroundQuad(quad);
    Vec3 topRight;
    view.ScreenToGround(400, 0, topRight);
    // The ground quad counts its corners differently from the volume: index 1 is the top right
    // here. Each entry holds the world x and z, without a height.
    EXPECT_NEAR(quad[1][0], topRight.x, 1e-3f);
    EXPECT_NEAR(quad[1][1], topRight.z, 1e-3f);

    // A rectangle covering the whole screen switches the redraw limit off instead of storing an
    // active one, and the right edge box passes again.
    view.SetRedrawRect(0, 0, 800, 600);
    EXPECT_FALSE(view.redrawActive);
    EXPECT_TRUE(view.IsBoxVisibleInRedrawRect(boxes[7].min, boxes[7].max));
    EXPECT_TRUE(view.groundCornersValid);
}

TEST(ViewTransformTest, PointsAreInViewBetweenTheirExtentsAndDepths)
{
    cViewFixture fixture;
    const cVYRViewTransform& view = fixture.transform;
    const Vec3& e = view.eye;
    const Vec3& f = view.forward;
    // Distances along the line of sight on both sides of the limits at 1 and 6001 units: 0.9 is
    // too near, 1.5 is in, 6000 is in and 6002 is too far. The negative one lies behind the eye.
    struct
    {
        Float32 along;
        bool inView;
    } const rows[] = {{0.5f, false},   {0.9f, false},    {1.5f, true},   {3000.0f, true},
                      {6000.0f, true}, {6002.0f, false}, {-10.0f, false}};
    for (const auto& row : rows)
        EXPECT_EQ(view.IsPointInView(
                      {e.x + f.x * row.along, e.y + f.y * row.along, e.z + f.z * row.along}),
                  row.inView)
            << row.along;
    // At a distance of 10 units the depth alone would pass, so the refusal has to come from the
    // 801 units sideways.
    const Vec3 farRight{e.x + f.x * 10 + view.right.x * 801, e.y + f.y * 10,
                        e.z + f.z * 10 + view.right.z * 801};
    EXPECT_FALSE(view.IsPointInView(farRight));
}

TEST(ViewTransformTest, RoundingToMultiplesTruncatesFirst)
{
    // The fraction is dropped towards zero before the multiple is sought. So 64.5 becomes 64 and
    // its ceiling stays 64 rather than 128, and -0.9 becomes 0 with a floor of 0 rather than -64,
    // while -5.5 becomes -5 and still floors to -64. The huge value 1e12 ends at 1073741824, or 2
    // to the 30th, in both directions.
    struct
    {
        Float32 value;
        Float32 floor, ceil;
    } const rows[] = {{-5.5f, -64, 0},     {70.7f, 64, 128}, {64.5f, 64, 64},
                      {-70.0f, -128, -64}, {0.0f, 0, 0},     {-64.0f, -64, -64},
                      {0.9f, 0, 0},        {-0.9f, 0, 0},    {1e12f, 1073741824, 1073741824}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(VYRFloorToMultiple(row.value, 64), row.floor) << row.value;
        EXPECT_EQ(VYRCeilToMultiple(row.value, 64), row.ceil) << row.value;
    }
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, and 799.5 and 800.5 both give 800.
    // Ordinary rounding away from zero would give 3 and 801 for the second of each pair.
    struct
    {
        Float32 value;
        Sint32 rounded;
    } const nearest[] = {{0.5f, 0},   {1.5f, 2}, {2.5f, 2},   {-0.5f, 0},    {-1.5f, -2},
                         {-2.5f, -2}, {3.7f, 4}, {-3.7f, -4}, {799.5f, 800}, {800.5f, 800}};
    for (const auto& row : nearest)
        EXPECT_EQ(VYRRoundToNearestEven(row.value), row.rounded) << row.value;
}

TEST(ViewTransformTest, TheGroundFootprintHoldsTheScreenCornersInMultiplesOf64)
{
    cViewFixture fixture(3, 1);
    cVYRViewTransform& view = fixture.transform;
    Vec3 a;
    Vec3 b;
    Vec3 c;
    Vec3 d;
    // Callers pass null for the outputs they don't want. The first pair is the plain minimum and
    // maximum of the footprint, the second the same area widened to multiples of 64.
    view.GetGroundFootprint(&a, &b, nullptr, nullptr);
    view.GetGroundFootprint(nullptr, nullptr, &c, &d);
    EXPECT_TRUE(view.footprintValid);
    // A negative multiple also passes: fmod of -128 by 64 is minus zero, which compares equal to
    // zero.
    for (const Float32 v : {c.x, c.z, d.x, d.z})
        EXPECT_EQ(std::fmod(v, 64.0f), 0.0f) << v;
    // The corners use 800 and 600, one past the last pixel, so the footprint has to reach the
    // outer edge of the screen.
    const std::pair<Sint32, Sint32> corners[] = {{0, 0}, {800, 0}, {0, 600}, {800, 600}};
    for (const auto& corner : corners)
    {
        Vec3 g;
        view.ScreenToGround(corner.first, corner.second, g);
        EXPECT_GE(g.x, c.x);
        EXPECT_LE(g.x, d.x);
        EXPECT_GE(g.z, c.z);
        EXPECT_LE(g.z, d.z);
    }
    EXPECT_LE(a.x, b.x);
    EXPECT_LE(a.z, b.z);
    EXPECT_GE(a.x, c.x);
    EXPECT_LE(b.z, d.z);
    EXPECT_EQ(a.y, 0.0f);
}

TEST(ViewTransformTest, ClampToWorldKeepsCoordinatesBelowTheWorldSize)
{
    cVYRViewTransform view;
    view.worldSizeX = 4096.0f;
    view.worldSizeZ = 2048.0f;
    // A value at or above the size becomes the size less one, but anything below the size is kept.
    // So 4096 gives 4095 while 4095.5 stays as it is, and negative values give 0. The world is
    // deliberately not square here, so using the wrong size for an axis shows.
    struct
    {
        Float32 in[2], out[2];
    } const rows[] = {{{4096.0f, 2048.0f}, {4095.0f, 2047.0f}},
                      {{4095.5f, 2047.5f}, {4095.5f, 2047.5f}},
                      {{-0.5f, -100.0f}, {0.0f, 0.0f}},
                      {{0.0f, 10.0f}, {0.0f, 10.0f}},
                      {{5000.0f, 3000.0f}, {4095.0f, 2047.0f}}};
    for (const auto& row : rows)
    {
        Float32 xz[2] = {row.in[0], row.in[1]};
        view.ClampToWorld(xz);
        EXPECT_EQ(xz[0], row.out[0]);
        EXPECT_EQ(xz[1], row.out[1]);
        // The vector form must agree with the form taking an x and z pair, and leave the height
        // alone.
        Vec3 p{row.in[0], 7.0f, row.in[1]};
        view.ClampToWorld(p);
        EXPECT_EQ(p.x, row.out[0]);
        EXPECT_EQ(p.y, 7.0f);
        EXPECT_EQ(p.z, row.out[1]);
    }
}

TEST(ViewTransformTest, WorldCornersFollowTheRotation)
{
    cVYRViewTransform view;
    view.worldSizeX = 4096.0f;
    view.worldSizeZ = 2048.0f;
    // The rotation is added to the corner number, modulo four. Corner 3 at rotation 3 gives 6 % 4
    // = 2, which is the corner 4096, 0 of the unrotated view; corner 1 at rotation 3 comes back to
    // corner 0 at 0, 2048.
    struct
    {
        Sint32 which, rotation;
        Float32 x, z;
    } const rows[] = {{0, 0, 0, 2048},    {1, 0, 0, 0},       {2, 0, 4096, 0},
                      {3, 0, 4096, 2048}, {2, 1, 4096, 2048}, {3, 1, 0, 2048},
                      {0, 2, 4096, 0},    {3, 3, 4096, 0},    {1, 3, 0, 2048}};
    for (const auto& row : rows)
    {
        view.rotation = row.rotation;
        Vec3 out{-1, -1, -1};
        view.GetWorldCorner(row.which, out);
        ExpectNearVec(out, {row.x, 0, row.z}, 0.0f);
    }
    // Out of range corners and rotations leave x and z as the caller had them, but the height is
    // still set to 0.
    const std::pair<Sint32, Sint32> refused[] = {{4, 0}, {-1, 0}, {0, 4}, {1, -1}};
    for (const auto& [which, rotation] : refused)
    {
        view.rotation = rotation;
        Vec3 out{-1, -1, -1};
        view.GetWorldCorner(which, out);
        ExpectNearVec(out, {-1, 0, -1}, 0.0f);
    }
}

TEST(ViewTransformTest, TheScreenRectOfABoxHoldsItsCornersAtEveryRotation)
{
    for (Sint32 rotation = 0; rotation <= 3; ++rotation)
    {
        cViewFixture fixture(2, rotation);
        const cVYRViewTransform& view = fixture.transform;
        const Vec3 min{2000, 0, 2010};
        const Vec3 max{2100, 80, 2050};
        Sint32 topLeft[2];
        Sint32 bottomRight[2];
        view.GetScreenRectOfBox(min, max, topLeft, bottomRight);
        Float32 extreme[4] = {1e9f, 1e9f, -1e9f, -1e9f};
        for (int i = 0; i < 8; ++i)
        {
            // The three low bits of i choose the minimum or maximum of x, y and z, which visits
            // all eight corners. Every one is needed, as which corner is outermost on the screen
            // changes with the rotation.
            Vec3 c{i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z};
            view.ProjectToScreen(c);
            extreme[0] = std::min(extreme[0], c.x);
            extreme[1] = std::min(extreme[1], c.y);
            extreme[2] = std::max(extreme[2], c.x);
            extreme[3] = std::max(extreme[3], c.y);
        }
        // The top left is moved by half a pixel before rounding and the bottom right is not. An
        // extent from 100.7 to 200.7 gives 100.2, so 100, on one side and 201 on the other.
        EXPECT_EQ(topLeft[0], VYRRoundToNearestEven(extreme[0] - 0.5f)) << rotation;
        EXPECT_EQ(topLeft[1], VYRRoundToNearestEven(extreme[1] - 0.5f)) << rotation;
        EXPECT_EQ(bottomRight[0], VYRRoundToNearestEven(extreme[2])) << rotation;
        EXPECT_EQ(bottomRight[1], VYRRoundToNearestEven(extreme[3])) << rotation;
    }
    cViewFixture fixture;
    // Rotations run from 0 to 3. With 4 the call returns without touching its outputs, so callers
    // must not read them unless they set them beforehand.
    fixture.transform.rotation = 4;
    Sint32 topLeft[2] = {-7, -7};
    Sint32 bottomRight[2] = {-7, -7};
    fixture.transform.GetScreenRectOfBox({0, 0, 0}, {10, 10, 10}, topLeft, bottomRight);
    EXPECT_EQ(topLeft[0], -7);
    EXPECT_EQ(topLeft[1], -7);
    EXPECT_EQ(bottomRight[0], -7);
    EXPECT_EQ(bottomRight[1], -7);
}

TEST(ViewTransformTest, TheGroundCoverIsTheViewsGroundInsideTheCity)
{
    struct
    {
        const char* where;
        Vec3 target;
        bool empty;
    } const rows[] = {{"the centre", {2048, 0, 2048}, false},
                      {"a corner", {0, 0, 0}, false},
                      {"far outside", {-20000, 0, -20000}, true}};
    for (const auto& row : rows)
    {
        cViewFixture fixture(0, 0, row.target);
        const cVYRViewTransform& view = fixture.transform;
        const Vec3& min = view.view.groundCoverMin;
        const Vec3& max = view.view.groundCoverMax;
        EXPECT_EQ(min.y, 0.0f) << row.where;
        // The cover's upper height is that of volume corner 3, the near corner at the screen's top
        // left, not a height of the ground.
        EXPECT_EQ(max.y, view.view.corners[3].y) << row.where;
        if (row.empty)
        {
            // A view that misses the city gives a cover of zeros. The loop moves on here because
            // the strict comparisons below would fail for an area without width.
            EXPECT_EQ(min.x, 0.0f);
            EXPECT_EQ(max.z, 0.0f);
            continue;
        }
        EXPECT_GE(min.x, 0.0f) << row.where;
        EXPECT_GE(min.z, 0.0f) << row.where;
        EXPECT_LE(max.x, 4096.0f) << row.where;
        EXPECT_LE(max.z, 4096.0f) << row.where;
        EXPECT_LT(min.x, max.x) << row.where;
        EXPECT_LT(min.z, max.z) << row.where;
    }
}

TEST(ViewTransformTest, WithoutAProjectionTheViewStaysInvalid)
{
    cVYRCameraControl camera;
    cVYRViewTransform view;
    view.UpdateFromCamera(camera);
    EXPECT_FALSE(view.IsValid());
    // A renderer alone is not enough: this scene has been given no projection, so a second update
    // leaves the view invalid as well.
    cTestRenderScene scene;
    view.renderer = &scene;
    view.UpdateFromCamera(camera);
    EXPECT_FALSE(view.IsValid());
    Vec3 origin;
    Vec3 direction;
    EXPECT_FALSE(view.GetPickRay(10, 10, origin, direction));
    Vec3 ground{5, 5, 5};
    // ScreenToGround returns true even for an invalid view and overwrites the point with the
    // origin, whereas GetPickRay returns false. Callers that need to tell the cases apart have to
    // ask IsValid.
    EXPECT_TRUE(view.ScreenToGround(10, 10, ground));
    ExpectNearVec(ground, {0, 0, 0}, 0.0f);
    // A partial rectangle is only stored.
    view.SetRedrawRect(1, 2, 3, 4);
    EXPECT_FALSE(view.redrawActive);
    EXPECT_EQ(view.redrawRect[3], 4);
    // The constructor's values.
    EXPECT_EQ(view.focusBox[2], 1.0f);
    EXPECT_EQ(view.reservedFactor, 0.3f);
}

TEST(ViewTransformTest, ASavedCameraZoomOutsideTheTablesIsClamped)
{
    // The zoom is written straight into the camera and clamped to 0 to 4 by the update, before it
    // indexes the pitch table. The largest Sint32 is included because any addition ahead of the
    // clamp would overflow.
    struct
    {
        Sint32 zoom, index;
    } const rows[] = {{7, 4}, {-3, 0}, {4, 4}, {0, 0}, {2147483647, 4}};
    for (const auto& row : rows)
    {
        cViewFixture fixture;
        fixture.camera.zoom = row.zoom;
        fixture.transform.UpdateFromCamera(fixture.camera);
        EXPECT_TRUE(fixture.transform.IsValid());
        EXPECT_EQ(fixture.transform.zoomIndex, row.index) << row.zoom;
        EXPECT_EQ(fixture.transform.zoom, static_cast<Float32>(row.index));
        EXPECT_EQ(fixture.transform.pitch, kVYRZoomPitch[row.index]);
    }
}

TEST(ViewTransformTest, UpdateFromCameraTakesTheCamerasValues)
{
    cViewFixture fixture(1, 3);
    // The new size reaches the transform only with the update on the next line.
    fixture.camera.SetViewSize(1024, 768);
    fixture.transform.UpdateFromCamera(fixture.camera);
    const cVYRViewTransform& view = fixture.transform;
    Sint32 width;
    Sint32 height;
    view.GetScreenSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(view.screenWidthF, 1024.0f);
    EXPECT_EQ(view.worldPerPixel, 2.0f);
    EXPECT_EQ(view.PixelsToWorldLength(10.0f), 20.0f);
    // The divisors 1600 and 1200 are the fixture's 800 and 600 pixels at two world units each, so
    // the new width gives a scale of 0.64 and the new height an inverse scale of 1.5625.
    EXPECT_FLOAT_EQ(view.scaleX, 1024.0f / 1600.0f);
    EXPECT_FLOAT_EQ(view.invScaleY, 1200.0f / 768.0f);
    EXPECT_FLOAT_EQ(view.rotationAngle, 3 * kVYRQuarterTurn);
    EXPECT_FLOAT_EQ(view.sinYaw, std::sin(-view.yaw));
    // An update leaves no valid footprint behind; GetGroundFootprint works it out when asked.
    EXPECT_FALSE(view.footprintValid);

    Float32 yaw;
    Float32 pitch;
    Float32 slope;
    view.GetViewAngles(yaw, pitch, slope);
    EXPECT_FLOAT_EQ(yaw, 3 * kVYRQuarterTurn + kVYRZoomYawOffset[1]);
    EXPECT_FLOAT_EQ(pitch, kVYRZoomPitch[1]);
    EXPECT_FLOAT_EQ(slope, std::atan(std::tan(pitch) / std::cos(kVYRZoomYawOffset[1])));
    Sint32 next;
    Sint32 afterNext;
    // Rotations wrap after 3, so the two following 3 are 0 and 1.
    view.VYRNextRotations(next, afterNext);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(afterNext, 1);
}

TEST(ViewTransformTest, TheCurrentViewIsReachedUntilCleared)
{
    cVYRViewTransform transform;
    cVYRViewProjection projection;
    EXPECT_EQ(VYRGetCurrentViewTransform(), nullptr);
    VYRSetCurrentViewTransform(&transform);
    VYRSetCurrentViewProjection(&projection);
    EXPECT_EQ(VYRGetCurrentViewTransform(), &transform);
    EXPECT_EQ(VYRGetCurrentViewProjection(), &projection);
    EXPECT_EQ(VYRGetCurrentLighting(), nullptr);
    // The current view is held in plain global pointers, and both objects here are locals. Without
    // clearing, the pointers would outlive them and the null check at the start would fail if the
    // test were repeated in one run.
    VYRSetCurrentViewTransform(nullptr);
    VYRSetCurrentViewProjection(nullptr);
    EXPECT_EQ(VYRGetCurrentViewTransform(), nullptr);
}
