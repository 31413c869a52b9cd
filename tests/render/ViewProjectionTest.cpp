/*
 * Checks the orthographic projection and the camera of a view with numbers worked out by hand:
 * world points to screen positions and back, viewports, pick rays, and the counters that show when
 * something is derived anew. The screen size, the orthographic box, the eye and the look-at point
 * make up the state from which the projection answers. Two parts of it are tracked apart: setters
 * of the projection move a change count and lead to a new matrix build, while the camera and the
 * view transform derived from it carry serials of their own.
 */
#include "render/view/cVYRViewProjection.h"

#include <gtest/gtest.h>

namespace
{

void ExpectNear3(const Float32 (&actual)[3], const Float32 (&expected)[3], Float32 tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// A 640 x 480 view of 1 unit per pixel, depth 1 to 1001, looking from (100, 200, 300) at
// (40, 0, 20).
void SetUpLookingDown(cVYRViewProjection& projection)
{
    projection.SetScreenSize(640.0f, 480.0f);
    projection.SetOrthographic(-320.0f, 320.0f, -240.0f, 240.0f, 1.0f, 1001.0f);
    projection.SetEyePosition({100.0f, 200.0f, 300.0f});
    projection.LookAt({40.0f, 0.0f, 20.0f}, {0.0f, 1.0f, 0.0f});
}

} // namespace

TEST(ViewProjectionTest, TheEyeSpaceOriginLandsInTheScreenCentre)
{
    cVYRViewProjection projection;
    projection.SetScreenSize(640.0f, 480.0f);
    projection.SetOrthographic(-320.0f, 320.0f, -240.0f, 240.0f, 1.0f, 1001.0f);
    Float32 screen[3];
    // No camera is set, so world and eye space are the same and the origin is the eye itself. That
    // is nearer than the near depth of 1, hence a screen depth of -1002 / 1000 = -1.002, just
    // beyond -1.
    ASSERT_TRUE(projection.WorldToScreen({0.0f, 0.0f, 0.0f}, screen));
    ExpectNear3(screen, {320.0f, 240.0f, -(1.0f + 1001.0f) / 1000.0f}, 1e-4f);
    EXPECT_EQ(projection.GetProjectionKind(), 1u);
}

TEST(ViewProjectionTest, ScreenToWorldUndoesWorldToScreen)
{
    cVYRViewProjection projection;
    SetUpLookingDown(projection);
    // Both offsets are set so that the way back has to undo them as well.
    projection.SetPixelOffset({0.25f, -0.5f});
    projection.SetDepthOffset(3.0f);
    const Float32 points[][3] = {{40, 0, 20}, {0, 0, 0}, {-55.5f, 12.0f, 80.0f}, {90, 150, 250}};
    for (const auto& point : points)
    {
        Float32 screen[3];
        ASSERT_TRUE(projection.WorldToScreen(point, screen));
        Float32 back[3];
        ASSERT_TRUE(projection.ScreenToWorld(screen, back));
        ExpectNear3(back, point, 2e-3f);
    }
    // The look-at point is in the middle of the screen, shifted against the offset in x and,
    // y pointing down on the screen, along it in y.
    Float32 centre[3];
    ASSERT_TRUE(projection.WorldToScreen({40.0f, 0.0f, 20.0f}, centre));
    EXPECT_NEAR(centre[0], 319.75f, 1e-3f);
    EXPECT_NEAR(centre[1], 239.5f, 1e-3f);
}

TEST(ViewProjectionTest, AViewportShowsThePixelsOfTheFullView)
{
    struct
    {
        Float32 x, y, width, height;
    } const viewports[] = {{320, 0, 320, 480}, {0, 0, 320, 480}, {100, 0, 200, 480}};
    const Float32 points[][3] = {{40, 0, 20}, {-100, 0, 90}, {200, 30, -40}};
    for (const auto& viewport : viewports)
    {
        cVYRViewProjection full;
        cVYRViewProjection part;
        SetUpLookingDown(full);
        SetUpLookingDown(part);
        part.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        for (const auto& point : points)
        {
            Float32 expected[3];
            Float32 actual[3];
            // Positions count from the corner of the full screen, not of the viewport, and points
            // outside the viewport are converted too: the first point is at x 320, outside the
            // viewport from 100 to 300, and must still come out as 320.
            ASSERT_TRUE(full.WorldToScreen(point, expected));
            ASSERT_TRUE(part.WorldToScreen(point, actual));
            ExpectNear3(actual, expected, 2e-3f);
        }
        part.ResetViewport();
        Float32 reset[3];
        Float32 expected[3];
        ASSERT_TRUE(full.WorldToScreen(points[1], expected));
        ASSERT_TRUE(part.WorldToScreen(points[1], reset));
        ExpectNear3(reset, expected, 1e-4f);
    }
}

TEST(ViewProjectionTest, TheMatricesAreBuiltOnceUntilASetterRuns)
{
    cVYRViewProjection projection;
    EXPECT_EQ(projection.GetChangeCount(), 1u);
    EXPECT_EQ(projection.SetScreenSize(640.0f, 480.0f), 3u);
    const Float32* first = projection.GetProjectionMatrix();
    const Float32 before = first[0];
    EXPECT_EQ(projection.GetProjectionMatrix(), first);
    EXPECT_EQ(projection.GetProjectionBuildCount(), 1u);

    struct
    {
        const char* setter;
        void (*run)(cVYRViewProjection&);
    } const setters[] = {
        {"SetOrthographic", [](cVYRViewProjection& p) { p.SetOrthographic(-2, 2, -1, 1, 1, 9); }},
        {"SetViewport", [](cVYRViewProjection& p) { p.SetViewport(0, 0, 320, 480); }},
        {"ResetViewport", [](cVYRViewProjection& p) { p.ResetViewport(); }},
        {"SetPixelOffset",
         [](cVYRViewProjection& p) {
             p.SetPixelOffset({1, 1});
         }},
        {"SetDepthDivisor", [](cVYRViewProjection& p) { p.SetDepthDivisor(2); }},
        {"SetDepthOffset", [](cVYRViewProjection& p) { p.SetDepthOffset(1); }},
    };
    Uint32 builds = 1;
    for (const auto& row : setters)
    {
        // The changes pile up on one projection, and each row has to cost one step of the count
        // and one build. Both matrices are fetched, so the inverse has to come from the same build
        // as the projection matrix.
        const Uint32 count = projection.GetChangeCount();
        row.run(projection);
        EXPECT_EQ(projection.GetChangeCount(), count + 1) << row.setter;
        projection.GetProjectionMatrix();
        projection.GetInverseProjectionMatrix();
        EXPECT_EQ(projection.GetProjectionBuildCount(), ++builds) << row.setter;
    }
    EXPECT_NE(projection.GetProjectionMatrix()[0], before);
    // The camera leaves the projection alone.
    projection.SetEyePosition({1, 2, 3});
    // The count was 3 after SetScreenSize, and one step for each of the six rows makes 9.
    EXPECT_EQ(projection.GetChangeCount(), 8u + 1u);
    projection.GetProjectionMatrix();
    EXPECT_EQ(projection.GetProjectionBuildCount(), builds);
}

TEST(ViewProjectionTest, CameraSerialsMoveWithTheCameraOnly)
{
    cVYRViewProjection projection;
    projection.ResetCamera();
    EXPECT_EQ(projection.GetCameraSerial(), 0);
    EXPECT_EQ(projection.GetViewTransform()->serial, 0);

    projection.SetEyePosition({0.0f, 0.0f, 10.0f});
    EXPECT_EQ(projection.GetCameraSerial(), 1);
    EXPECT_EQ(projection.GetCameraTransform()->kind, cVYRModelTransform::kTranslationSet);
    projection.LookAt({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(projection.GetCameraSerial(), 3);
    EXPECT_EQ(projection.GetCameraTransform()->kind,
              cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet);
    Float32 lookAt[3];
    projection.GetLookAtPosition(lookAt);
    ExpectNear3(lookAt, {0, 0, 0}, 0.0f);

    // Derived once per camera change, two serial steps each time.
    const cVYRModelTransform* view = projection.GetViewTransform();
    // The camera has moved three steps since the view was last asked for, yet the view is derived
    // once, on request, and goes from 0 to 2. The eye at z 10 gives a view translation of -10.
    EXPECT_EQ(view->serial, 2);
    EXPECT_FLOAT_EQ(view->translation[2], -10.0f);
    EXPECT_EQ(projection.GetViewTransform()->serial, 2);

    projection.ResetCamera();
    EXPECT_EQ(projection.GetCameraSerial(), 4);
    EXPECT_EQ(projection.GetCameraTransform()->kind, 0);
    EXPECT_EQ(projection.GetCameraTransform()->translation[2], 0.0f);
    // Back at the identity, the view takes one step, from 2 to 3. Resetting once more changes
    // nothing, so neither serial moves.
    EXPECT_EQ(projection.GetViewTransform()->serial, 3);
    EXPECT_EQ(projection.GetViewTransform()->kind, 0);
    projection.ResetCamera();
    EXPECT_EQ(projection.GetCameraSerial(), 4);
    EXPECT_EQ(projection.GetViewTransform()->serial, 3);
}

TEST(ViewProjectionTest, AScaledCameraDividesTheViewByItsScale)
{
    cVYRViewProjection projection;
    projection.SetScreenSize(100.0f, 100.0f);
    projection.SetOrthographic(-50.0f, 50.0f, -50.0f, 50.0f, 1.0f, 101.0f);
    cVYRModelTransform& camera = *projection.GetCameraTransform();
    // The fields are written directly, so kind has to name the parts in use and serial has to be
    // advanced by hand, as no setter does it.
    camera.scale = 2.0f;
    camera.translation[0] = 10.0f;
    camera.kind = cVYRModelTransform::kScaleSet | cVYRModelTransform::kTranslationSet;
    ++camera.serial;
    const cVYRModelTransform& view = *projection.GetViewTransform();
    EXPECT_FLOAT_EQ(view.scale, 0.5f);
    EXPECT_FLOAT_EQ(view.translation[0], -5.0f);
    // A camera point 10 units right of the eye is 5 view units right: pixel 55.
    Float32 screen[3];
    ASSERT_TRUE(projection.WorldToScreen({20.0f, 0.0f, -20.0f}, screen));
    EXPECT_NEAR(screen[0], 55.0f, 1e-4f);
    Float32 back[3];
    ASSERT_TRUE(projection.ScreenToWorld(screen, back));
    ExpectNear3(back, {20.0f, 0.0f, -20.0f}, 1e-3f);
}

TEST(ViewProjectionTest, PointsOnTheDegeneratePlaneHaveNoScreenPosition)
{
    cVYRViewProjection projection;
    SetUpLookingDown(projection);
    // Only a matrix whose w row is zeroed has such a plane.
    projection.GetProjectionMatrix()[15] = 0.0f;
    // In an orthographic matrix entry 15 alone makes w, so zeroing it gives w = 0 for any point.
    // Both matrices are changed to cover both directions. They must be fetched after the last
    // setter, since a setter leads to a new build that would lose the zeros.
    projection.GetInverseProjectionMatrix()[15] = 0.0f;
    Float32 out[3] = {7, 7, 7};
    EXPECT_FALSE(projection.WorldToScreen({40.0f, 0.0f, 20.0f}, out));
    EXPECT_FALSE(projection.ScreenToWorld({320.0f, 240.0f, 0.0f}, out));
    Float32 origin[3];
    Float32 direction[3];
    EXPECT_FALSE(projection.UnprojectPixel({320.0f, 240.0f}, origin, direction));
    ExpectNear3(out, {7, 7, 7}, 0.0f);
}

TEST(ViewProjectionTest, APickRayRunsFromTheEyesPlaneThroughThePixel)
{
    cVYRViewProjection projection;
    projection.SetScreenSize(640.0f, 480.0f);
    projection.SetOrthographic(-320.0f, 320.0f, -240.0f, 240.0f, 1.0f, 1001.0f);
    projection.SetEyePosition({0.0f, 0.0f, 10.0f});
    projection.LookAt({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    struct
    {
        Float32 pixel[2];
        Float32 origin[3];
    } const rows[] = {
        {{320, 240}, {0, 0, 10}}, {{330, 200}, {10, 40, 10}}, {{0, 480}, {-320, -240, 10}}};
    // One pixel is one unit and y is flipped: pixel (330, 200) is 330 - 320 = 10 right and 240 -
    // 200 = 40 up. The origin lies in the plane of the eye, at z 10, not at the near depth.
    for (const auto& row : rows)
    {
        Float32 origin[3];
        Float32 direction[3];
        ASSERT_TRUE(projection.UnprojectPixel(row.pixel, origin, direction));
        ExpectNear3(origin, row.origin, 1e-2f);
        // The direction is not a unit vector: its length is the far depth, so origin plus
        // direction ends on the far plane, at z 10 - 1001 = -991.
        ExpectNear3(direction, {0.0f, 0.0f, -1001.0f}, 1e-2f);
    }
}

TEST(ViewProjectionTest, AnswersItsOwnInterfaceAndTheBase)
{
    cVYRViewProjection* projection = cVYRViewProjection::New();
    void* out = nullptr;
    EXPECT_FALSE(projection->QueryInterface(0x26a68449, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(projection->QueryInterface(kVYRViewProjectionIID, &out));
    ASSERT_TRUE(projection->QueryInterface(kKWUnknownIID, &out));
    // New hands out the object with a count of 0. The two queries that succeed raise it to 2, so
    // the releases return 1 and 0; the refused query adds nothing.
    EXPECT_EQ(projection->Release(), 1u);
    EXPECT_EQ(projection->Release(), 0u);
}
