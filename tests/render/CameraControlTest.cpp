/*
 * Drives a camera control through zooms, turns, scrolls, boundary clamping and its saved record,
 * and checks its numbers, return values and messages. The fixture joins the camera to a
 * projection, a current view transform and a message server; a log registered there copies what
 * the camera sends. Attach sets the window size and the city's extent before the view and then
 * empties the log, so a test sees just its own messages. Tests of the record and of a camera
 * without a view build their own cameras. The last test scrolls far in eight directions and
 * samples how much ground stays on the screen.
 */
#include "RenderTestSupport.h"
#include "TerrainViewStandIn.h"
#include "tests/render/CityStartStandIns.h"

#include "framework/KWLog.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewProjection.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/KeptLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Reaches the camera's boundary to lay a polygon of the test's own.
class cVYRCameraControlTestPeer
{
public:
    // Replaces the outline outright, in view-plane coordinates, so ConstrainToBoundary can be
    // tried without a view or a city.
    static void SetBoundary(cVYRCameraControl& camera, std::vector<VYRViewPoint> points)
    {
        camera.mBoundary = std::move(points);
    }
};

namespace
{

// One message as it was delivered. The two words stay raw pointers for comparing addresses, while
// the pairs are copies of what they pointed to at that moment.
struct sCameraMessage
{
    Uint32 type;
    const void* word1;
    const void* word2;
    VYRZoomRotation previous;
    VYRZoomRotation next;
};

// Keeps the messages in the order they arrive, until Types hands out their types.
class cCameraMessageLog : public cKWRefCountOf<cIKWMessageTarget>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The pairs are copied during delivery because the words point into the camera, whose
        // pairs change with the next zoom or turn; reading them later would show the newer values.
        sCameraMessage entry{
            message->GetType(), message->GetDataPointer(1), message->GetDataPointer(2), {}, {}};
        // A camera-updated message carries the camera itself in its first word, so it must not be
        // read as a zoom and rotation pair; its copies stay zero.
        if (entry.type != kVYRMessageCameraUpdated && entry.word1 && entry.word2)
        {
            entry.previous = *static_cast<const VYRZoomRotation*>(entry.word1);
            entry.next = *static_cast<const VYRZoomRotation*>(entry.word2);
        }
        messages.push_back(entry);
        return true;
    }
    // Empties the log as it answers, so two calls in a row split the messages between them. A test
    // that also needs the words has to copy messages first.
    std::vector<Uint32> Types()
    {
        std::vector<Uint32> out;
        for (const sCameraMessage& m : messages)
            out.push_back(m.type);
        messages.clear();
        return out;
    }
    std::vector<sCameraMessage> messages;
};

// SetUp and TearDown both walk this list, so a type added here is registered and removed alike.
constexpr Uint32 kCameraMessageTypes[] = {kVYRMessageViewZRChange1,   kVYRMessageViewZRChange2,
                                          kVYRMessageViewZRChange3,   kVYRMessageViewTChange2,
                                          kVYRMessageViewTChange3,    kVYRMessagePostViewInit,
                                          kVYRMessagePostViewRefresh, kVYRMessageCameraUpdated};

// A camera attached to a view of an 800 x 600 window over a 4096 x 4096 city, with the current
// view transform and the message server in place.
class CameraControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        // The framework has to be current and hold the server before the camera sends anything.
        frameWork.AddSystemService(server);
        server->Init();
        for (Uint32 type : kCameraMessageTypes)
            server->AddTarget(log, type);
        scene.projection = &projection;
        view.renderer = &scene;
        view.worldSizeX = 4096.0f;
        view.worldSizeZ = 4096.0f;
        // The camera is checked against this view, whose world size is set first.
        VYRSetCurrentViewTransform(&view);
    }
    void TearDown() override
    {
        // The camera leaves the view while the projection, the view transform and the server are
        // still in place; the log is taken off the server before the shutdown.
        camera.DetachView();
        VYRSetCurrentViewTransform(nullptr);
        for (Uint32 type : kCameraMessageTypes)
            server->RemoveTarget(log, type);
        server->Shutdown();
        frameWork.RemoveSystemService(server);
        KWSetFrameWork(nullptr);
    }
    void Attach(Vec3 target = {2048, 0, 2048})
    {
        camera.SetViewSize(800, 600);
        camera.SetViewParams(4096.0f, 4096.0f);
        camera.AttachView(target, &projection);
        // Attaching may send messages of its own; they are dropped here so that tests start with
        // an empty log.
        log->Types();
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> server{new cKWMessageServer()};
    // A plain member that is destroyed before the server declared above it, which is why TearDown
    // removes it as a target by hand.
    cCameraMessageLog messageLog;
    cCameraMessageLog* log = &messageLog;
    cTestRenderScene scene;
    cVYRViewProjection projection;
    cVYRViewTransform view;
    cVYRCameraControl camera;
};

// The scale ties the numbers together: 1 / 2.613126 is 0.382683, and a window of 800 by 600 pixels
// spans 800 * 2.613126 = 2090.5 by 600 * 2.613126 = 1567.9 units, twice the half extents expected
// below.
TEST_F(CameraControl, ProjectsWithTheTablesNumbers)
{
    Attach();
    EXPECT_NEAR(camera.worldPerPixel, 2.613126f, 1e-5f);
    EXPECT_NEAR(camera.pixelsPerWorld, 0.382683f, 1e-6f);
    Float32 nearZ;
    Float32 farZ;
    camera.GetDepthRange(nearZ, farZ);
    EXPECT_NEAR(nearZ, 2632.04f, 0.02f);
    EXPECT_NEAR(farZ, 14188.96f, 0.02f);
    EXPECT_NEAR(camera.GetEyeOffset().y, 4729.65f, 0.01f);
    Float32 left, right, bottom, top, n, f;
    projection.GetViewExtents(left, right, bottom, top, n, f);
    EXPECT_NEAR(right - left, 2 * 1045.25f, 0.1f);
    EXPECT_NEAR(top - bottom, 2 * 783.938f, 0.1f);
    EXPECT_TRUE(view.IsValid());
    // Compared exactly, as the view transform must hold the very scale the camera uses, not one
    // worked out again.
    EXPECT_EQ(view.worldPerPixel, camera.worldPerPixel);

    EXPECT_TRUE(camera.SetZoom(4.0f));
    EXPECT_NEAR(camera.pixelsPerWorld, 6.983973f, 1e-5f);
    EXPECT_NEAR(camera.GetEyeOffset().y, 8192.0f, 0.01f);
    EXPECT_TRUE(camera.SetZoom(3.0f));
    EXPECT_NEAR(camera.GetEyeOffset().y, 8192.0f, 0.01f);

    // The camera lies on the line from the target along the eye offset, and the city's base
    // corner on whole pixels.
    const Vec3 toCamera{camera.GetCameraPosition().x - camera.GetTarget().x,
                        camera.GetCameraPosition().y - camera.GetTarget().y,
                        camera.GetCameraPosition().z - camera.GetTarget().z};
    // Two components of the cross product, divided by both lengths, give the sine of the angle
    // between the vectors. Both near 0 means parallel, since the offset's y of 8192 is far from 0.
    const Vec3& e = camera.GetEyeOffset();
    const Float32 lengths =
        std::hypot(toCamera.x, toCamera.y, toCamera.z) * std::hypot(e.x, e.y, e.z);
    EXPECT_NEAR((toCamera.x * e.y - toCamera.y * e.x) / lengths, 0.0f, 1e-5f);
    EXPECT_NEAR((toCamera.z * e.y - toCamera.y * e.z) / lengths, 0.0f, 1e-5f);
    Float32 screen[3];
    ASSERT_TRUE(projection.WorldToScreen({0.0f, 0.0f, 0.0f}, screen));
    EXPECT_NEAR(screen[0], std::round(screen[0]), 0.01f);
    EXPECT_NEAR(screen[1], std::round(screen[1]), 0.01f);
}

// Zooms above 4 stay at level 4 and enlarge by 2 to the power of the excess: 4.5 gives the square
// root of 2, 5 gives 2. Below that a fraction is cut off, so 2.7 is level 2 with factor 1. The
// range ends at 0 and 5.
TEST_F(CameraControl, MapsZoomValuesToLevelsAndFactors)
{
    Attach();
    struct
    {
        Float32 zoom;
        bool accepted;
        Sint32 level;
        Float32 factor;
        // GetZoom counts the full factor of 2 as a fifth level, but 4.5 still as 4.
        Sint32 effective;
    } const rows[] = {
        {5.0f, true, 4, 2.0f, 5},
        {4.5f, true, 4, 1.4142135f, 4},
        {4.0f, true, 4, 1.0f, 4},
        {4.0f, false, 4, 1.0f, 4},
        {5.5f, false, 4, 1.0f, 4},
        {-0.5f, false, 4, 1.0f, 4},
        {std::numeric_limits<Float32>::quiet_NaN(), false, 4, 1.0f, 4},
        {0.0f, true, 0, 1.0f, 0},
        {2.7f, true, 2, 1.0f, 2},
    };
    // One camera runs through the rows in turn, so a refused row expects the state the row before
    // it left; the second 4.0 is refused because nothing would change.
    for (const auto& row : rows)
    {
        EXPECT_EQ(camera.SetZoom(row.zoom), row.accepted) << row.zoom;
        EXPECT_EQ(camera.zoom, row.level) << row.zoom;
        EXPECT_NEAR(camera.GetZoomFactor(), row.factor, 1e-5f) << row.zoom;
        EXPECT_EQ(camera.GetZoom(), row.effective) << row.zoom;
    }

    // 5 is the top, and one step out from it goes to level 4 and resets the factor from 2 to 1.
    EXPECT_TRUE(camera.SetZoom(5.0f));
    EXPECT_FALSE(camera.ZoomIn());
    EXPECT_TRUE(camera.ZoomOut());
    EXPECT_EQ(camera.zoom, 4);
    EXPECT_EQ(camera.GetZoomFactor(), 1.0f);
    EXPECT_TRUE(camera.SetZoom(0.0f));
    EXPECT_FALSE(camera.ZoomOut());

    // Factors not strictly between 0 and 1000 are ignored.
    for (Float32 factor : {0.0f, -1.0f, 1000.0f, std::numeric_limits<Float32>::quiet_NaN()})
    {
        // The factor is 1 from the zoom to 0 above, so a value that got through would show.
        camera.ApplyZoom(factor);
        EXPECT_EQ(camera.GetZoomFactor(), 1.0f) << factor;
    }
}

// A zoom or turn announces itself, updates the camera and then sends the two closing messages,
// whereas a target change sends no zoom message at all. Comparing whole lists also catches a
// message too many.
TEST_F(CameraControl, SendsEachChangesMessagesInOrder)
{
    Attach();
    EXPECT_TRUE(camera.SetZoom(2.0f));
    // Copied before Types, which empties the log.
    const std::vector<sCameraMessage> zoomMessages = log->messages;
    std::vector<Uint32> types = log->Types();
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(std::vector<Uint32>(types.begin(), types.begin() + 4),
              (std::vector<Uint32>{kVYRMessageViewZRChange1, kVYRMessageCameraUpdated,
                                   kVYRMessageViewZRChange2, kVYRMessageViewZRChange3}));
    // The clamp that ends a zoom may only add the target messages.
    for (size_t i = 4; i < types.size(); ++i)
        EXPECT_TRUE(types[i] == kVYRMessageCameraUpdated || types[i] == kVYRMessageViewTChange2 ||
                    types[i] == kVYRMessageViewTChange3);
    // The words are the addresses of the camera's own pairs, so a receiver that keeps them sees
    // later changes; the copies below hold the values as sent, from zoom 0 to 2.
    EXPECT_EQ(zoomMessages[0].word1, &camera.GetPreviousPair());
    EXPECT_EQ(zoomMessages[0].word2, &camera.GetNewPair());
    EXPECT_EQ(zoomMessages[0].previous.zoom, 0);
    EXPECT_EQ(zoomMessages[0].next.zoom, 2);
    EXPECT_EQ(zoomMessages[1].word1, &camera);

    EXPECT_TRUE(camera.SetRotation(1));
    types = log->Types();
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types[0], kVYRMessageViewZRChange1);

    // This target lies well inside the city, so no clamp adds further messages.
    EXPECT_TRUE(camera.SetTarget({1000, 0, 1000}));
    EXPECT_EQ(log->Types(), (std::vector<Uint32>{kVYRMessageCameraUpdated, kVYRMessageViewTChange2,
                                                 kVYRMessageViewTChange3}));
    camera.ApplyZoom(1.5f);
    EXPECT_EQ(log->Types(), std::vector<Uint32>{kVYRMessagePostViewRefresh});
    camera.Init();
    EXPECT_EQ(log->Types(), std::vector<Uint32>{kVYRMessagePostViewInit});
    // Both calls return true, but 5 sends nothing and 4 sends the refresh, so the return value
    // does not tell whether a message went out.
    EXPECT_TRUE(camera.UpdateView(5));
    EXPECT_TRUE(log->Types().empty());
    EXPECT_TRUE(camera.UpdateView(4));
    EXPECT_EQ(log->Types(), std::vector<Uint32>{kVYRMessagePostViewRefresh});
    camera.SetScreenOffset(0.5f, 0.25f);
    EXPECT_TRUE(log->Types().empty());
}

// A coordinate may reach 100000 either way, that value included, and NaN is refused. The last row
// is accepted although it lies far outside the 4096 city, so SetTarget itself does not clamp to
// the city.
TEST_F(CameraControl, RefusesTargetsOutOfRangeAndWrapsRotations)
{
    Attach();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    struct
    {
        Vec3 target;
        bool accepted;
    } const rows[] = {
        {{100000.5f, 0, 0}, false},
        {{0, -100000.5f, 0}, false},
        {{0, 0, nan}, false},
        {{100000.0f, 0, -100000.0f}, true},
    };
    for (const auto& row : rows)
    {
        const Vec3 before = camera.GetTarget();
        EXPECT_EQ(camera.SetTarget(row.target), row.accepted);
        const Vec3 after = camera.GetTarget();
        // A refused target leaves the earlier one in place.
        const Vec3 expected = row.accepted ? row.target : before;
        EXPECT_EQ(after.x, expected.x);
        EXPECT_EQ(after.z, expected.z);
    }
    EXPECT_FALSE(camera.SetTargetOffset({nan, 0, 0}));
    EXPECT_TRUE(camera.SetTargetOffset({1, 2, 3}));

    // Stepping wraps both ways: 3 goes on to 0, and 0 goes back to 3.
    EXPECT_TRUE(camera.SetRotation(3));
    EXPECT_TRUE(camera.RotateNext());
    EXPECT_EQ(camera.rotation, 0);
    EXPECT_TRUE(camera.RotatePrevious());
    EXPECT_EQ(camera.rotation, 3);
    log->Types();
    // 7 wraps to 3, the rotation already set. Both calls return true, yet neither sends a message.
    EXPECT_TRUE(camera.SetRotation(7));
    EXPECT_TRUE(camera.SetRotation(3));
    EXPECT_TRUE(log->Types().empty());
    EXPECT_EQ(camera.rotation, 3);
    // The combined call does not wrap: rotation 4 and zoom 6 are refused. It takes zoom 5 as level
    // 4 with factor 2, and unlike SetRotation it returns false when nothing changes.
    EXPECT_FALSE(camera.SetZoomAndRotation(2, 4));
    EXPECT_FALSE(camera.SetZoomAndRotation(6, 0));
    EXPECT_TRUE(camera.SetZoomAndRotation(5, 1));
    EXPECT_EQ(camera.zoom, 4);
    EXPECT_EQ(camera.GetZoomFactor(), 2.0f);
    EXPECT_FALSE(camera.SetZoomAndRotation(5, 1));
}

// Without a view, false from SetZoom or SetRotation does not mean refusal: the new value is stored
// all the same. SetTarget returns true, while ScrollBy fails and leaves the target where it was.
TEST(CameraControlDetached, KeepsNewStateWithoutAViewAndSendsNothing)
{
    cVYRCameraControl camera;
    EXPECT_FALSE(camera.SetZoom(3.0f));
    EXPECT_EQ(camera.zoom, 3);
    EXPECT_FALSE(camera.SetRotation(2));
    EXPECT_EQ(camera.rotation, 2);
    EXPECT_TRUE(camera.SetTarget({10, 0, 20}));
    EXPECT_FALSE(camera.ScrollBy(0.0f, 1.0f));
    EXPECT_EQ(camera.GetTarget().x, 10.0f);
    EXPECT_FALSE(camera.UpdateView(0));

    // The 7s show which coordinates GetCorner writes. Corner 2 is the far one of a 4096 city,
    // although no extent was set; an index of 4 sets y to 0 and leaves x alone.
    Vec3 corner{7, 7, 7};
    camera.GetCorner(corner, 2);
    EXPECT_EQ(corner.x, 4096.0f);
    EXPECT_EQ(corner.y, 0.0f);
    EXPECT_EQ(corner.z, 4096.0f);
    corner = {7, 7, 7};
    camera.GetCorner(corner, 4);
    EXPECT_EQ(corner.x, 7.0f);
    EXPECT_EQ(corner.y, 0.0f);

    Vec3 hit;
    // The plane is y = 0 and the start is 10 above it. A nearly level direction and one pointing
    // upwards both miss; (1, -1, 0) comes down after 10 steps, so x is 10.
    EXPECT_FALSE(cVYRCameraControl::IntersectGroundPlane({0, 10, 0}, {1, 0.00005f, 0}, hit));
    EXPECT_FALSE(cVYRCameraControl::IntersectGroundPlane({0, 10, 0}, {0, 1, 0}, hit));
    EXPECT_TRUE(cVYRCameraControl::IntersectGroundPlane({0, 10, 0}, {1, -1, 0}, hit));
    EXPECT_EQ(hit.x, 10.0f);
}

// The camera is not attached here: the clamp needs nothing but the outline it is given. The move
// from (50, 50) to (150, 50) meets x = 100 halfway, at 0.5, and stops at 0.4999 of its length,
// which is x = 99.99. The sliding row gives up the x beyond the edge but keeps its whole 10 in y.
TEST_F(CameraControl, ConstrainsMovesToTheBoundary)
{
    // The square (0, 0) to (100, 100), counter-clockwise on the view plane.
    cVYRCameraControlTestPeer::SetBoundary(camera, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    struct
    {
        const char* name;
        VYRViewPoint from;
        VYRViewPoint to;
        VYRViewPoint expected;
    } const rows[] = {
        {"inside stays", {50, 50}, {60, 70}, {60, 70}},
        {"straight at an edge stops 0.0001 of the move before it",
         {50, 50},
         {150, 50},
         {50 + 0.4999f * 100, 50}},
        {"slides along the edge it meets", {50, 50}, {150, 60}, {99.995f, 60}},
        {"a corner stops at the first contact", {50, 50}, {150, 150}, {99.99f, 99.99f}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const VYRViewPoint out = camera.ConstrainToBoundary(row.from, row.to);
        EXPECT_NEAR(out[0], row.expected[0], 0.01f);
        EXPECT_NEAR(out[1], row.expected[1], 0.01f);
        // The tolerance alone would let a point on the edge through, and the result has to stay
        // strictly inside.
        EXPECT_LT(out[0], 100.0f);
        EXPECT_LT(out[1], 100.0f);
    }

    // A degenerate outline whose edges keep turning the move: refused after n passes.
    cVYRCameraControlTestPeer::SetBoundary(camera, {{0, 0}, {100, 0}, {100, 100}});
    const VYRViewPoint refused = camera.ConstrainToBoundary({60, 30}, {60, -1000});
    EXPECT_GT(refused[1], -1.0f);

    // With clamping off the destination comes back unchanged, although the outline is still set.
    camera.SetClamping(false);
    const VYRViewPoint free = camera.ConstrainToBoundary({50, 50}, {500, 500});
    EXPECT_EQ(free[0], 500.0f);
}

// Projects the city's corners onto the view plane and looks for them in the outline, then scrolls
// against its edge. Corners are matched by distance, whatever order the outline lists them in.
TEST_F(CameraControl, BuildsTheBoundaryAroundTheCity)
{
    Attach();
    // The city's four corners: the screen's centre stays over its ground.
    const std::vector<VYRViewPoint>& boundary = camera.GetBoundary();
    ASSERT_EQ(boundary.size(), 4u);
    for (const Vec3& corner :
         {Vec3{0, 0, 0}, Vec3{4096, 0, 0}, Vec3{4096, 0, 4096}, Vec3{0, 0, 4096}})
    {
        const VYRViewPoint at = camera.WorldToView2D(corner);
        EXPECT_TRUE(std::any_of(boundary.begin(), boundary.end(),
                                [&at](const VYRViewPoint& point)
                                { return std::hypot(point[0] - at[0], point[1] - at[1]) < 0.01f; }))
            << corner.x << "," << corner.z;
    }
    // A scroll far past the city is held inside the outline.
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(camera.ScrollBy(0.0f, 100.0f));
    // The target after the scrolls, on the view plane, is held against the outline's rightmost
    // point.
    const VYRViewPoint centre = camera.WorldToView2D(camera.GetTarget());
    const Float32 right =
        std::max_element(boundary.begin(), boundary.end(),
                         [](const VYRViewPoint& a, const VYRViewPoint& b) { return a[0] < b[0]; })
            ->at(0);
    EXPECT_LT(centre[0], right + 0.01f);
    EXPECT_GT(camera.GetTarget().x, 0.0f);
    EXPECT_NEAR(camera.GetTarget().y, 0.0f, 0.01f);
    // At the edge a further move outwards is refused: the target stays where it is.
    const Vec3 atEdge = camera.GetTarget();
    // ScrollBy still returns true when the edge stops the move, so the target has to be compared
    // to see it.
    EXPECT_TRUE(camera.ScrollBy(0.0f, 100.0f));
    EXPECT_NEAR(camera.GetTarget().x, atEdge.x, 0.01f);
    EXPECT_NEAR(camera.GetTarget().y, atEdge.y, 0.01f);
    EXPECT_NEAR(camera.GetTarget().z, atEdge.z, 0.01f);
    // A move back inwards is not.
    EXPECT_TRUE(camera.ScrollBy(3.14159265f, 10.0f));
    // An angle of pi is the opposite direction, and it must move the centre by more than 1.
    EXPECT_LT(camera.WorldToView2D(camera.GetTarget())[0], centre[0] - 1.0f);

    // View-plane coordinates go back to the same world point.
    const Vec3 point{1234, 0, 2345};
    // The comparison is made on the view plane: the point and the one that came back must project
    // to the same place within 0.01.
    const Vec3 back = camera.View2DToWorld(camera.WorldToView2D(point));
    const VYRViewPoint again = camera.WorldToView2D(back);
    const VYRViewPoint first = camera.WorldToView2D(point);
    EXPECT_NEAR(again[0], first[0], 0.01f);
    EXPECT_NEAR(again[1], first[1], 0.01f);
}

// The terrain is reached through the application, its city and the city's terrain, so all three
// are linked and set before the scroll. The plane at -20 differs from the ground plane at 0, so
// the target's height tells which of the two caught it.
TEST_F(CameraControl, ScrollingDropsTheTargetOntoTheTerrainBeforeTheGroundPlane)
{
    cPlaneTerrainView planeView;
    cPlaneTerrainView* terrainView = &planeView;
    terrainView->height = -20.0f;
    cStartTerrain terrain;
    terrain.view = terrainView;
    cStartCity city;
    city.terrain = &terrain;
    cStartApp app;
    app.city = &city;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    Attach();

    ASSERT_TRUE(camera.ScrollBy(0.0f, 2.0f));
    // One scroll casts one ray, whose elements 3 to 5 are its direction; it must be the camera's
    // forward vector.
    ASSERT_EQ(terrainView->rays.size(), 1u);
    EXPECT_TRUE(terrainView->options[0]) << "the terrain's ray test counts the water";
    const Vec3 forward = camera.GetForward();
    EXPECT_NEAR(terrainView->rays[0][3], forward.x, 1e-5f);
    EXPECT_NEAR(terrainView->rays[0][4], forward.y, 1e-5f);
    EXPECT_NEAR(terrainView->rays[0][5], forward.z, 1e-5f);
    EXPECT_NEAR(camera.GetTarget().y, -20.0f, 0.01f) << "the target lies on the terrain";

    // Where the terrain's test misses, the ground plane takes the target.
    terrainView->height = 0.0f;
    terrainView->rays.clear();
    // Without a terrain view no ray is cast, and the target rises from -20 to the ground plane.
    terrain.view = nullptr;
    ASSERT_TRUE(camera.ScrollBy(0.0f, 2.0f));
    EXPECT_TRUE(terrainView->rays.empty());
    EXPECT_NEAR(camera.GetTarget().y, 0.0f, 0.01f);
    // The application and all it links to live on this stack frame, so the global pointer is
    // cleared before they go.
    KWSetApplication(nullptr);
}

// Lays out a saved camera: a 16-bit version, three floats and the given integers, 38 bytes for six
// of them. The integers are three zoom and rotation pairs, the previous, the current and the new
// one, so {1, 2, 3, 1, 4, 0} loads as zoom 3, rotation 1.
std::vector<Uint8> CameraRecord(Uint16 version, Vec3 target, std::vector<Sint32> pairs)
{
    cKWRefPtr<cPersistBytesWriteStream> stream(new cPersistBytesWriteStream(true));
    stream->WriteUint16(version);
    stream->WriteFloat32(target.x);
    stream->WriteFloat32(target.y);
    stream->WriteFloat32(target.z);
    for (Sint32 value : pairs)
        stream->WriteSint32(value);
    return stream->bytes;
}

// A record of another version, or cut short, is refused and leaves the camera as it was; a zoom
// or rotation out of range loads clamped, and a target outside the city is moved into it once
// the city's extent is known, each logged once.
TEST(CameraControlRecord, ReadsItsRecordClampingWhatLiesOutOfRange)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // Each correction is logged once even when it touches two axes: (5000, -30) becomes (4096, 0)
    // with one message. In the negative row the -1 belongs to the previous pair, so the current
    // zoom stays 3. A NaN coordinate becomes 0, and 200000 ends at 4096.
    struct
    {
        const char* name;
        std::vector<Uint8> bytes;
        bool accepted;
        Sint32 zoom, rotation;
        Float32 x, z;
        size_t logged;
    } const rows[] = {
        {"version 1", CameraRecord(1, {100, 0, 200}, {1, 2, 3, 1, 4, 0}), true, 3, 1, 100, 200, 0},
        {"version 2", CameraRecord(2, {100, 0, 200}, {1, 2, 3, 1, 4, 0}), false, 0, 0, 0, 0, 0},
        {"cut short", CameraRecord(1, {100, 0, 200}, {1, 2, 3}), false, 0, 0, 0, 0, 0},
        {"zoom level 5", CameraRecord(1, {100, 0, 200}, {1, 2, 5, 1, 4, 0}), true, 4, 1, 100, 200,
         1},
        {"negative zoom level", CameraRecord(1, {100, 0, 200}, {-1, 2, 3, 1, 4, 0}), true, 3, 1,
         100, 200, 1},
        {"rotation 4", CameraRecord(1, {100, 0, 200}, {1, 2, 3, 4, 4, 0}), true, 3, 3, 100, 200, 1},
        {"beyond the city", CameraRecord(1, {5000, 0, -30}, {1, 2, 3, 1, 4, 0}), true, 3, 1, 4096,
         0, 1},
        {"far target", CameraRecord(1, {100, 0, 200000}, {1, 2, 3, 1, 4, 0}), true, 3, 1, 100, 4096,
         1},
        {"NaN target", CameraRecord(1, {nan, 0, 200}, {1, 2, 3, 1, 4, 0}), true, 3, 1, 0, 200, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cKeptLog log;
        KWSetLogService(&log);
        // A fresh camera for each row, so a refused record has to leave zoom, rotation and target
        // at their initial 0.
        cVYRCameraControl camera;
        cKWRefPtr<cPersistBytesReadStream> stream(new cPersistBytesReadStream(row.bytes, true));
        EXPECT_EQ(camera.Read(*stream), row.accepted);
        EXPECT_EQ(camera.IsLoaded(), row.accepted);
        // The target can be clamped once the extent is known, so this call has to come before the
        // log service is cleared or its message would be missed.
        camera.SetViewParams(4096.0f, 4096.0f);
        KWClearLogService(&log);
        EXPECT_EQ(log.texts.size(), row.logged);
        EXPECT_EQ(camera.zoom, row.zoom);
        EXPECT_EQ(camera.rotation, row.rotation);
        EXPECT_EQ(camera.GetTarget().x, row.x);
        EXPECT_EQ(camera.GetTarget().z, row.z);
        // Rows loaded without a correction must write back the same bytes; a clamped one would
        // differ from what was read.
        if (row.accepted && row.logged == 0)
        {
            EXPECT_EQ(camera.GetPreviousPair().zoom, 1);
            EXPECT_EQ(camera.GetNewPair().zoom, 4);
            cKWRefPtr<cPersistBytesWriteStream> written(new cPersistBytesWriteStream(true));
            EXPECT_TRUE(camera.Write(*written));
            EXPECT_EQ(written->bytes, row.bytes);
        }
    }
}

// The target given to AttachView applies to a camera that has loaded nothing; a loaded one keeps
// its own.
TEST(CameraControlRecord, ALoadedCameraKeepsItsTargetWhenAttached)
{
    cVYRCameraControl camera;
    cKWRefPtr<cPersistBytesReadStream> stream(
        new cPersistBytesReadStream(CameraRecord(1, {100, 0, 200}, {1, 2, 3, 1, 4, 0}), true));
    ASSERT_TRUE(camera.Read(*stream));
    cVYRViewProjection projection;
    EXPECT_TRUE(camera.AttachView({5, 0, 5}, &projection));
    EXPECT_EQ(camera.GetTarget().x, 100.0f);
    // Attaching sets the new pair to the current zoom and rotation, 3 and 1, in place of the 4 and
    // 0 from the record.
    EXPECT_EQ(camera.GetNewPair().zoom, 3);
    EXPECT_EQ(camera.GetNewPair().rotation, 1);
    // The projection is declared after this camera and destroyed before it, so the camera must let
    // go of it first.
    camera.DetachView();

    cVYRCameraControl fresh;
    EXPECT_TRUE(fresh.AttachView({5, 0, 5}, &projection));
    EXPECT_EQ(fresh.GetTarget().x, 5.0f);
    fresh.DetachView();
}

} // namespace

// However far the view is scrolled, in any direction, at every zoom and rotation, and after a
// zoom or a turn at the edge, a share of the view above the control bar shows the city's ground
// (or, where the whole city would fit in less, a share of the city is in view): over cities
// small, medium and of the projection's smallest extent, on screens players use, also before the
// view transform has taken the city's extent.
TEST_F(CameraControl, ScrollingAndZoomingKeepAShareOfTheCitysGroundOnTheScreen)
{
    constexpr Float32 kBarPixels = 60.0f;
    // The share of the screen above the bar that the city's ground covers, against what it
    // would cover with the whole city in view, sampled on a grid of the screen.
    const auto groundShare = [this](Float32 extent, Sint32 width, Sint32 height)
    {
        VYRViewPoint corner[4];
        const Vec3 world[4] = {{0, 0, 0}, {extent, 0, 0}, {extent, 0, extent}, {0, 0, extent}};
        for (int i = 0; i < 4; ++i)
            corner[i] = camera.WorldToView2D(world[i]);
        // The shoelace sum gives twice the area, its sign depending on which way round the corners
        // run, hence the absolute value and the half.
        Float32 cityArea = 0.0f;
        for (int i = 0; i < 4; ++i)
            cityArea +=
                corner[i][0] * corner[(i + 1) % 4][1] - corner[(i + 1) % 4][0] * corner[i][1];
        cityArea = std::fabs(cityArea) * 0.5f;
        // A point is inside when it lies on the same side of all four edges. Either side will do,
        // so the corners may run both ways round.
        const auto onGround = [&corner](Float32 x, Float32 y)
        {
            int turns[2] = {0, 0};
            for (int i = 0; i < 4; ++i)
            {
                const VYRViewPoint& a = corner[i];
                const VYRViewPoint& b = corner[(i + 1) % 4];
                ++turns[(b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]) >= 0.0f ? 0 : 1];
            }
            return turns[0] == 4 || turns[1] == 4;
        };
        const VYRViewPoint centre = camera.WorldToView2D(camera.GetTarget());
        const Float32 unit = camera.worldPerPixel;
        // The target is the centre of the whole window, bar included, so left and top use half the
        // full width and height. The rows then run down from the top and end where the bar begins,
        // at 420 of 480 pixels on the smallest screen.
        const Float32 left = centre[0] - unit * width * 0.5f;
        const Float32 top = centre[1] + unit * height * 0.5f;
        const Float32 shown = static_cast<Float32>(height) - kBarPixels;
        // 96 by 96 samples, each taken at the middle of its grid cell.
        constexpr int kSteps = 96;
        int covered = 0;
        for (int row = 0; row < kSteps; ++row)
            for (int column = 0; column < kSteps; ++column)
                covered += onGround(left + unit * width * (column + 0.5f) / kSteps,
                                    top - unit * shown * (row + 0.5f) / kSteps);
        const Float32 screenArea = unit * unit * static_cast<Float32>(width) * shown;
        // A city smaller than the screen cannot cover all of it, so the best share is capped at
        // the ratio of the areas.
        const Float32 most = std::min(1.0f, cityArea / screenArea);
        return static_cast<Float32>(covered) / (kSteps * kSteps) / most;
    };
    const struct
    {
        Sint32 width, height;
    } screens[] = {{640, 480}, {1024, 768}, {1920, 1080}};
    for (const auto& screen : screens)
        for (const Float32 extent : {1024.0f, 2048.0f, 4096.0f})
        {
            // The view transform still has the extent of the city shown before.
            view.worldSizeX = view.worldSizeZ = 4096.0f;
            // The size and extent are set again before each attach; the loop attaches anew without
            // detaching, and TearDown detaches the last view.
            camera.SetViewSize(screen.width, screen.height);
            camera.SetViewParams(extent, extent);
            camera.AttachView({extent / 2, 0, extent / 2}, &projection);
            // Starts at the full share and keeps the lowest found over all rotations, zooms and
            // directions of this city and screen.
            Float32 least = 1.0f;
            for (int rotation = 0; rotation < 4; ++rotation)
                for (int zoom = 0; zoom <= 5; ++zoom)
                    for (int direction = 0; direction < 8; ++direction)
                    {
                        SCOPED_TRACE(testing::Message()
                                     << screen.width << "x" << screen.height << " city " << extent
                                     << " rotation " << rotation << " zoom " << zoom
                                     << " direction " << direction);
                        camera.SetZoomAndRotation(zoom, rotation);
                        // The centre is set after the zoom and turn, so that every direction
                        // starts from the middle, not from where the last one ended.
                        ASSERT_TRUE(camera.SetTarget({extent / 2, 0, extent / 2}));
                        // Forty scrolls of 500 in steps of an eighth of a turn are far more than
                        // any of these cities needs to reach its edge.
                        for (int i = 0; i < 40; ++i)
                            camera.ScrollBy(direction * 0.78539816f, 500.0f);
                        const Float32 scrolled = groundShare(extent, screen.width, screen.height);
                        EXPECT_GE(scrolled, 0.15f) << "after the scroll";
                        // The wheel's zoom and a turn at the edge clamp the target again.
                        camera.SetZoomAndRotation(zoom == 5 ? 0 : 5, (rotation + 1) % 4);
                        // Measured without recentring: the zoom goes to the other end of the
                        // range, 5 to 0 or else to 5, so the target left at the edge has to be
                        // fitted to a new outline.
                        const Float32 turned = groundShare(extent, screen.width, screen.height);
                        EXPECT_GE(turned, 0.15f) << "after a zoom and a turn";
                        least = std::min({least, scrolled, turned});
                    }
            // The view still reaches the city's edge: it is not held in its middle.
            EXPECT_LT(least, 0.6f) << screen.width << "x" << screen.height << " city " << extent;
        }
}
