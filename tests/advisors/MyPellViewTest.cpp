#include "advisors/avatars/cVYRMyPell.h"
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/markers/cVYRMarkerManager.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/AdvisorViewStandIn.h"
#include "tests/advisors/DispatchManagerStandIn.h"
#include "tests/advisors/MyPellTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/ui/WinMgrStandIn.h"
#include "tests/ui/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
// Makes the setters for the state, the job building and the job lot public, so a test can reach a
// state without playing through the avatar's life.
class cViewPell : public cVYRMyPell
{
public:
    using cVYRMyPell::SetJobBuilding;
    using cVYRMyPell::SetJobLot;
    using cVYRMyPell::SetState;
};

class cViewDispatchManager : public cDispatchManagerStandIn
{
public:
    cVYRMarkerManager* GetMarkerManager() override { return markers.get(); }
    // Tests read marker records straight from here. The fixture calls Init and Shutdown on it,
    // around the life of the dispatch's marker.
    cKWRefPtr<cVYRMarkerManager> markers{new cVYRMarkerManager()};
};

// Ground rising 1 m a metre eastwards from x = 0, with its sea level.
class cSlopeTerrain : public cStartTerrain
{
public:
    // The altitude is the x coordinate itself, so x = 20 lies exactly at a sea level of 20.
    Float32 GetAltitude(Float32 x, Float32) const override { return x; }
    Float32 GetSeaLevel() const override { return seaLevel; }
    Float32 seaLevel = 0.0f;
};

// A renderer that hands out the test's camera.
class cViewRenderer : public cTestRenderScene
{
public:
    // Gives null until a test sets a camera, and FocusCamera has to refuse in that case.
    cVYRCameraControl* GetCameraControl() override { return camera.get(); }
    cKWRefPtr<cVYRCameraControl> camera;
};

class MyPellViewTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        SetVYRCity(&city);
        manager.markers->Init();
        city.subsystems.push_back({kVYRSubsystemDispatchManager, &manager});
    }
    void TearDown() override
    {
        // The renderer and the view are locals of the test body and are gone by now, so the
        // globals are cleared before anything else runs.
        VYRSetCurrent3DRender(nullptr);
        VYRSetCurrentViewTransform(nullptr);
        // The dispatch may still have a marker in the manager, so it is shut down before the
        // markers are.
        pell->GetDispatch()->Shutdown();
        manager.markers->Shutdown();
        ClearVYRCity(&city);
        cAdvisorFixture::TearDown();
    }
    static cKWRefPtr<cVYRBuildingOccupant> Building(Float32 x, Float32 z)
    {
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetPosition(x, 0.0f, z);
        return building;
    }
    // The avatar's dispatch stands at the building.
    void PutAt(cVYRBuildingOccupant* building)
    {
        cVYRMyPellPlace place;
        place.SetOccupant(building->GetOccupant());
        cVYRMyPellDispatch* dispatch = pell->GetDispatch();
        dispatch->Init();
        // The building serves as home and as work place, and PutAtWork then makes it the current
        // place.
        ASSERT_TRUE(dispatch->SetHome(place));
        dispatch->SetWork(place, false);
        dispatch->PutAtWork();
    }

    // Members are destroyed in reverse order, so the avatar declared last goes first, while the
    // city and the dispatch manager still exist.
    cPellTestCity city;
    cViewDispatchManager manager;
    cKWRefPtr<cViewPell> pell{new cViewPell()};
};

TEST_F(MyPellViewTest, WorldPositionIsTheCurrentPlaceOnTheGround)
{
    // The values start at -1 so that the height of 0 expected below can only have been written by
    // the call.
    Float32 position[3] = {-1.0f, -1.0f, -1.0f};
    EXPECT_FALSE(pell->GetWorldPosition(position)) << "nowhere yet";
    const cKWRefPtr<cVYRBuildingOccupant> building = Building(40.0f, 72.0f);
    PutAt(building.get());
    ASSERT_TRUE(pell->GetWorldPosition(position));
    EXPECT_FLOAT_EQ(position[0], 40.0f);
    EXPECT_FLOAT_EQ(position[1], 0.0f) << "no terrain";
    EXPECT_FLOAT_EQ(position[2], 72.0f);
}

TEST_F(MyPellViewTest, MarkerAnchorIsTheMiddleOfTheMarkersLastRectangle)
{
    Sint32 x = -1;
    Sint32 y = -1;
    EXPECT_FALSE(pell->GetMarkerAnchor(x, y)) << "no marker";
    const cKWRefPtr<cVYRBuildingOccupant> building = Building(40.0f, 40.0f);
    PutAt(building.get());
    cVYRMyPellDispatch* dispatch = pell->GetDispatch();
    dispatch->ShowMarker(0, cPXString("Ann"));
    ASSERT_NE(dispatch->GetMarkerId(), -1);
    // As the last frame drew it.
    auto* record = const_cast<cVYRMarkerRecord*>(
        manager.markers->FindRecord(static_cast<Uint32>(dispatch->GetMarkerId())));
    ASSERT_TRUE(record);
    // A rectangle without width or without height gives no anchor. Otherwise x is the left edge
    // plus half the width, cut to a whole number: 10 + 41 / 2 = 30 and -31 + 31 / 2 = -16. The
    // expected y lies 25 below the top edge whatever the height: 20 + 25 = 45 and -8 + 25 = 17.
    const struct
    {
        KWRect rect;
        bool answers;
        Sint32 x;
        Sint32 y;
    } cases[] = {
        {{10, 20, 10, 60}, false, 0, 0},
        {{10, 20, 50, 20}, false, 0, 0},
        {{10, 20, 51, 60}, true, 30, 45},
        {{-31, -8, 0, 4}, true, -16, 17},
    };
    for (const auto& test : cases)
    {
        // No frame is drawn in this test, so the rectangle is written by hand into the manager's
        // own record, which is handed out as const.
        record->screenRect = test.rect;
        // Both start at 0 in each row, so a refused call must not leave other coordinates behind.
        x = y = 0;
        EXPECT_EQ(pell->GetMarkerAnchor(x, y), test.answers) << test.rect.left;
        EXPECT_EQ(x, test.x) << test.rect.left;
        EXPECT_EQ(y, test.y) << test.rect.left;
    }
}

TEST_F(MyPellViewTest, FocusCameraTurnsToWhereTheAvatarIsAndFollowsIt)
{
    const cKWRefPtr<cVYRBuildingOccupant> home = Building(40.0f, 48.0f);
    const cKWRefPtr<cVYRBuildingOccupant> job = Building(100.0f, 200.0f);
    const cKWRefPtr<cVYRBuildingOccupant> shop = Building(64.0f, 16.0f);
    const cKWRefPtr<cVYRBuildingOccupant> jobCity = Building(0.0f, 0.0f);
    EXPECT_FALSE(pell->FocusCamera()) << "no renderer";
    EXPECT_FALSE(pell->GetDispatch()->IsFollowing());
    cViewRenderer renderer;
    VYRSetCurrent3DRender(&renderer);
    EXPECT_FALSE(pell->FocusCamera()) << "no camera";
    EXPECT_FALSE(pell->GetDispatch()->IsFollowing());
    renderer.camera = cVYRCameraControl::New();
    // The dispatch stands at the shop, away from both home and job, so a target of (64, 16) can
    // only come from the dispatch.
    PutAt(shop.get());
    pell->SetHomeBuilding(home.get());
    const Vec3 start{8.0f, 0.0f, 8.0f};
    // At work the camera goes to the job building. With only a job lot it stays at start, and with
    // neither it goes to the origin. At home it goes to the home building. On the way to work it
    // goes to where the dispatch is, even though a job building is set.
    const struct
    {
        MyPellState state;
        bool job;
        bool jobCity;
        Vec3 target;
    } cases[] = {
        {kMyPellStateAtWork, true, false, {100.0f, 0.0f, 200.0f}},
        {kMyPellStateAtWork, false, true, start},
        {kMyPellStateAtWork, false, false, {0.0f, 0.0f, 0.0f}},
        {kMyPellStateAtHome, false, false, {40.0f, 0.0f, 48.0f}},
        {kMyPellStateToWork, true, false, {64.0f, 0.0f, 16.0f}},
    };
    for (const auto& test : cases)
    {
        pell->SetState(test.state);
        pell->SetJobBuilding(test.job ? job.get() : nullptr);
        pell->SetJobLot(test.jobCity ? static_cast<cIVYROccupant*>(jobCity.get()) : nullptr);
        // Following is turned off before each row, so that the check at the end shows FocusCamera
        // turning it on again.
        pell->SetDispatchFollow(false);
        // Start is no building's position, so a camera left alone can be told from one that was
        // moved.
        renderer.camera->SetTarget(start);
        EXPECT_TRUE(pell->FocusCamera());
        const Vec3& target = renderer.camera->GetTarget();
        EXPECT_FLOAT_EQ(target.x, test.target.x) << test.state << test.job;
        EXPECT_FLOAT_EQ(target.z, test.target.z) << test.state << test.job;
        EXPECT_TRUE(pell->GetDispatch()->IsFollowing()) << test.state << test.job;
    }
    // The buildings are locals while the avatar lives on into TearDown, so it lets go of them
    // first.
    pell->SetJobBuilding(nullptr);
    pell->SetJobLot(nullptr);
    pell->SetHomeBuilding(nullptr);
}

TEST_F(MyPellViewTest, FocusCameraKeepsTheZoomWithoutTheOption)
{
    cViewRenderer renderer;
    renderer.camera = cVYRCameraControl::New();
    VYRSetCurrent3DRender(&renderer);
    // The avatar has been put nowhere, yet FocusCamera answers true and leaves the zoom as it was.
    for (const Sint32 zoom : {1, 3, 4})
    {
        renderer.camera->SetZoom(static_cast<Float32>(zoom));
        EXPECT_TRUE(pell->FocusCamera());
        EXPECT_EQ(renderer.camera->GetZoom(), zoom);
    }
}

TEST_F(MyPellViewTest, NameLabelHangsOverTheHomesBoxAndOnlyWithAHome)
{
    EXPECT_FALSE(pell->ShowNameLabel());
    EXPECT_FALSE(pell->IsNameLabelShown());
    cVYRViewTransform view;
    // Screen x along world x, screen y down against world y.
    view.cosYaw = 1.0f;
    view.cosPitch = 1.0f;
    view.scaleX = 1.0f;
    view.scaleY = 1.0f;
    VYRSetCurrentViewTransform(&view);
    const cKWRefPtr<cVYRBuildingOccupant> home = Building(30.0f, 30.0f);
    const Float32 low[3] = {10.0f, 0.0f, 20.0f};
    const Float32 high[3] = {51.0f, 30.0f, 40.0f};
    home->SetBoundingBox(low, high);
    pell->SetHomeBuilding(home.get());
    // A home alone is not enough: in this state the label is refused although the building is set.
    pell->SetState(kMyPellStateNone);
    EXPECT_FALSE(pell->ShowNameLabel()) << "nobody there";
    pell->SetState(kMyPellStateAtHome);
    EXPECT_TRUE(pell->ShowNameLabel());
    EXPECT_TRUE(pell->IsNameLabelShown());
    Sint32 x = 0;
    Sint32 y = 0;
    pell->GetNameLabelPosition(x, y);
    // The x is the middle of 10 and 51, 30.5 cut to 30. The y is the box top of 30, turned to -30
    // by the downward screen axis, less another 5.
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, -35);

    const Float32 moved[3] = {110.0f, 0.0f, 20.0f};
    const Float32 movedHigh[3] = {130.0f, 10.0f, 40.0f};
    home->SetBoundingBox(moved, movedHigh);
    // This works the position out again from the new box: (110 + 130) / 2 = 120, and -10 - 5 =
    // -15.
    pell->UpdateNameLabelPosition();
    pell->GetNameLabelPosition(x, y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, -15);
    EXPECT_TRUE(pell->HideNameLabel());
    EXPECT_FALSE(pell->IsNameLabelShown());
    pell->SetHomeBuilding(nullptr);
}
// The label is a balloon made once in the city view's window: it carries the name, points at
// the label position and shows and hides with the avatar; leaving the home hides it.
TEST_F(MyPellViewTest, NameLabelIsABalloonInTheCityViewsWindow)
{
    cLocalWinMgr windows;
    std::vector<std::string> log;
    cKWRefPtr<cNotingWin> root(new cNotingWin(&windows, &log, "view"));
    root->SetArea(0, 0, 640, 480);
    root->Init();
    windows.mainWindow = root.get();
    cAdvisorViewStandIn cityView;
    cityView.window = root.get();
    // The label becomes a child of this view's window, so the view has to be registered before the
    // first ShowNameLabel.
    VYRSetCachedView3DWin(&cityView);
    cVYRViewTransform view;
    view.cosYaw = 1.0f;
    view.cosPitch = 1.0f;
    view.scaleX = 1.0f;
    view.scaleY = 1.0f;
    VYRSetCurrentViewTransform(&view);
    const cKWRefPtr<cVYRBuildingOccupant> home = Building(30.0f, 30.0f);
    const Float32 low[3] = {10.0f, 0.0f, 20.0f};
    const Float32 high[3] = {51.0f, 30.0f, 40.0f};
    home->SetBoundingBox(low, high);
    pell->SetHomeBuilding(home.get());
    pell->SetState(kMyPellStateAtHome);

    ASSERT_TRUE(pell->ShowNameLabel());
    ASSERT_TRUE(pell->ShowNameLabel());
    ASSERT_EQ(root->GetChildCount(), 1u) << "made once";
    cKWRefPtr<IVYRWinCommonWindow> label;
    ASSERT_TRUE(root->GetChildByIDAs(kVYRWinCommonWindowID, kVYRWinCommonWindowIID,
                                     label.AsPPVoid()));
    EXPECT_STREQ(label->GetTitle().ToChar(), pell->GetNameLabelText().ToChar());
    EXPECT_EQ(label->GetAnchor().x, 30);
    EXPECT_EQ(label->GetAnchor().y, -35);
    EXPECT_TRUE(label->GetWindow()->IsVisible());

    const Float32 moved[3] = {110.0f, 0.0f, 20.0f};
    const Float32 movedHigh[3] = {130.0f, 10.0f, 40.0f};
    home->SetBoundingBox(moved, movedHigh);
    pell->UpdateNameLabelPosition();
    EXPECT_EQ(label->GetAnchor().x, 120);
    EXPECT_TRUE(pell->HideNameLabel());
    EXPECT_FALSE(label->GetWindow()->IsVisible());

    // The avatar is shut down while the window still exists, because it has to take the label out
    // of it.
    pell->Shutdown();
    EXPECT_EQ(root->GetChildCount(), 0u) << "the avatar's end takes the label away";
    // The view is a local of this test, so the global must not keep pointing at it. The test's own
    // reference to the label goes next, before the window is shut down.
    VYRSetCachedView3DWin(nullptr);
    label.Reset();
    root->Shutdown();
}

TEST_F(MyPellViewTest, LandIsGroundAboveTheSeaLevel)
{
    EXPECT_FALSE(pell->IsLandAt(50.0f, 50.0f)) << "no terrain";
    cSlopeTerrain terrain;
    terrain.seaLevel = 20.0f;
    city.terrain = &terrain;
    // Land begins strictly above the sea level of 20: the ground at x = 20 is exactly level with
    // the sea and does not count, while 20.5 does.
    const struct
    {
        Float32 x;
        bool land;
    } cases[] = {{10.0f, false}, {20.0f, false}, {20.5f, true}, {300.0f, true}};
    for (const auto& test : cases)
        EXPECT_EQ(pell->IsLandAt(test.x, 8.0f), test.land) << test.x;
    // The terrain ends with this test but the city lives on into TearDown, so the pointer is taken
    // back.
    city.terrain = nullptr;
}

TEST_F(MyPellViewTest, TheMarkerPictureLiesInTheAvatarPictureFolder)
{
    const cKWRefPtr<cVYRBuildingOccupant> building = Building(40.0f, 40.0f);
    PutAt(building.get());
    pell->SetState(kMyPellStateAtWork);
    ASSERT_TRUE(
        pell->SetIdentity(1, cPXString("Ann"), false, 0, cPXString(), 0, cPXString("ann.png")));
    // The folder and the file name are joined as they are, so the folder has to bring its own
    // closing slash. An empty folder leaves the bare file name.
    const struct
    {
        const char* folder;
        const char* picture;
    } cases[] = {{"", "ann.png"}, {"/home/mayor/MyPell/", "/home/mayor/MyPell/ann.png"}};
    for (const auto& test : cases)
    {
        app.pellFolder = test.folder;
        ASSERT_TRUE(pell->BeginDispatch());
        cVYRMyPellDispatch* dispatch = pell->GetDispatch();
        ASSERT_NE(dispatch->GetMarkerId(), -1) << test.folder;
        // The record is looked up by the current marker id in each pass, since BeginDispatch runs
        // again with the new folder.
        const cVYRMarkerRecord* record =
            manager.markers->FindRecord(static_cast<Uint32>(dispatch->GetMarkerId()));
        ASSERT_NE(record, nullptr) << test.folder;
        EXPECT_STREQ(record->pictureName.c_str(), test.picture) << test.folder;
    }
    app.pellFolder.clear();
}

} // namespace
