/*
 * Runs a marker manager against a recording graphics driver and checks it through the markers'
 * records and the list of driver calls. Most tests add markers, draw a frame and then look up the
 * record, because drawing is what advances fades and works out screen rectangles. The fixture
 * keeps the rig running from before the manager's Init until after its Shutdown. A second fixture
 * registers a model with a resource manager before running that same set-up, for the markers that
 * show a model.
 */
#include "RecordingDriver.h"
#include "MarkerObjectStandIn.h"
#include "RendererRig.h"
#include "tests/render/ModelTestSupport.h"

#include "city/cIVYROccupant.h"
#include "framework/cKWMessage.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "render/markers/cVYRMarkerManager.h"
#include "render/models/cVYRAnimatedModel.h"
#include "resdb/cKWPersistResourceManager.h"
#include "render/view/cVYRViewTransform.h"
#include "simulation/cIVYRSimulator.h"
#include "tests/terrain/cTestTerrain.h"
#include "util/cPXString.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// A simulator that answers its emergency state.
class cMarkerSimulator : public cKWRefCountOf<cIVYRSimulator>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void GetDefaultStartDate(cIPXDate&) const override {}
    void GetDateParts(Uint32*, Uint32*, Uint32*, Uint32*, Uint32*) const override {}
    const cIPXDate& GetDate() const override { return *date; }
    Uint32 GetDayNumber() const override { return 0; }
    void Pause() override {}
    void HiddenPause() override {}
    // The emergency calls are the only ones that change state here. IsEmergencyPaused and
    // IsAnyPaused both read it back, while the ordinary and hidden pauses leave it alone.
    void EmergencyPause() override { emergency = true; }
    void Unpause() override {}
    void HiddenUnpause() override {}
    void EmergencyUnpause() override { emergency = false; }
    bool IsPaused() const override { return false; }
    bool IsHiddenPaused() const override { return false; }
    bool IsEmergencyPaused() const override { return emergency; }
    bool IsAnyPaused() const override { return emergency; }
    bool AddZurEventNotification(cIKWMessageTarget*, Uint32, const cIKWString&, Uint32) override
    {
        return true;
    }
    bool RemoveAllZurEventNotifications(cIKWMessageTarget*) override { return false; }
    bool RemoveZurEventNotification(cIKWMessageTarget*, Uint32) override { return false; }
    bool ClearZurEventNotifications(Uint32) override { return false; }
    bool ClearAllZurEventNotifications() override { return false; }
    void GetZurEventNotificationNames(std::vector<cPXString>&) const override {}
    bool IsZurEventNotificationEnabled(const cIKWString&) const override { return false; }
    void EnableZurEventNotifications(const cIKWString&, bool) override {}
    Sint32 GetZurSpeed() const override { return 1; }
    bool SetZurSpeed(Sint32) override { return true; }
    Sint32 GetCityValue() const override { return 0; }
    void SetCityValue(Sint32) override {}
    void SetFrameBudget(Uint32) override {}
    Float32 GetTimeScale() const override { return 1.0f; }
    void SetCityEstablished(bool) override {}

    // GetDate dereferences this, so a test that lets anything ask for the date has to set it
    // first.
    const cIPXDate* date = nullptr;
    bool emergency = false;
};

Uint32 MarkerDrawCalls(const std::vector<std::string>& calls)
{
    // rfind with position 0 matches only at the start of the string, so this counts entries that
    // begin with DrawArrays. Indexed draws, recorded as DrawElements, are left out.
    return static_cast<Uint32>(std::count_if(calls.begin(), calls.end(), [](const std::string& c)
                                             { return c.rfind("DrawArrays", 0) == 0; }));
}

// A marker manager over an 800 x 600 view of a camera looking at the city's centre (2048, 2048).
class MarkerManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.Start(&driver, 800, 600);
        manager->Init();
    }
    void TearDown() override
    {
        manager->Shutdown();
        rig.Stop();
    }
    // The drawing calls of one frame.
    Uint32 DrawnQuads(Float32 elapsedMs = 0.0f)
    {
        // The first Take discards what was recorded earlier, such as calls made while a marker was
        // added, so the count covers this frame alone. An elapsed time of 0 redraws without
        // advancing any fade.
        driver.Take();
        manager->DrawFrame(*rig.render->GetDrawContext(), elapsedMs);
        return MarkerDrawCalls(driver.Take());
    }
    // An unknown handle gives a shared empty record instead of a null dereference. A test that
    // must know whether a marker still exists therefore asks FindRecord itself.
    const cVYRMarkerRecord& Record(Uint32 handle)
    {
        static const cVYRMarkerRecord none;
        const cVYRMarkerRecord* record = manager->FindRecord(handle);
        return record ? *record : none;
    }
    // Projects a point at height 0. ProjectToScreen overwrites the point with its screen position,
    // and the casts drop the fraction, so comparisons with the result need a tolerance of about a
    // pixel.
    KWPoint ScreenOf(Float32 x, Float32 z) const
    {
        Vec3 p{x, 0.0f, z};
        rig.render->GetViewTransform()->ProjectToScreen(p);
        return {static_cast<Sint32>(p.x), static_cast<Sint32>(p.y)};
    }

    // Members are destroyed in reverse order, so the object and the manager give up their
    // references before the rig and the driver go.
    cRecordingDriver driver;
    sRendererRig rig;
    cKWRefPtr<cVYRMarkerManager> manager{new cVYRMarkerManager()};
    cKWRefPtr<cMarkerObject> object{new cMarkerObject()};
};

} // namespace

TEST_F(MarkerManager, HandlesCountUpAcrossManagersAndAreNeverReused)
{
    const Uint32 first = manager->AddMarker(object, 5, 0, nullptr);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(manager->RemoveMarker(first, true));
    const Uint32 second = manager->AddMarker(object, 5, 0, nullptr);
    EXPECT_GT(second, first);
    // the next city's manager goes on counting
    cKWRefPtr<cVYRMarkerManager> next{new cVYRMarkerManager()};
    next->Init();
    // This manager has no markers yet. Numbering that started afresh in each manager would give a
    // low handle here and fail the comparison.
    EXPECT_GT(next->AddMarker(object, 5, 0, nullptr), second);
    next->Shutdown();
}

TEST_F(MarkerManager, RefusedAdditionsAnswerZero)
{
    struct sCase
    {
        const char* what;
        bool withObject;
        Uint32 kind;
        Uint32 limit;
        Uint32 before;
        bool accepted;
    };
    // The limit is compared with the markers already live: with a limit of 2, a third marker is
    // refused and a second accepted. A limit of 0 does not hold back additions, although it does
    // stop drawing, as the test of limits below shows.
    const sCase cases[] = {
        {"no object", false, 5, cVYRMarkerManager::kNoLimit, 0, false},
        {"kind past 6", true, 7, cVYRMarkerManager::kNoLimit, 0, false},
        {"kind far past 6", true, 0xffffffff, cVYRMarkerManager::kNoLimit, 0, false},
        {"limit reached", true, 4, 2, 2, false},
        {"below the limit", true, 4, 2, 1, true},
        {"a limit of 0 refuses nothing", true, 4, 0, 3, true},
        {"kind 6 without its model", true, 6, cVYRMarkerManager::kNoLimit, 0, true},
    };
    for (const sCase& c : cases)
    {
        // Each case gets its own manager so that its live counts start at zero.
        cKWRefPtr<cVYRMarkerManager> fresh{new cVYRMarkerManager()};
        fresh->Init();
        // The limit is lifted while the earlier markers go in, so that none is refused by whatever
        // limit the kind starts with. The limit under test follows only after them.
        if (c.kind < cVYRMarkerManager::kKindCount)
            fresh->SetKindLimit(c.kind, cVYRMarkerManager::kNoLimit);
        for (Uint32 i = 0; i < c.before; ++i)
            ASSERT_NE(fresh->AddMarker(object, c.kind, 0, nullptr), 0u) << c.what;
        fresh->SetKindLimit(c.kind, c.limit);
        const Uint32 handle = fresh->AddMarker(c.withObject ? object.get() : nullptr, c.kind, 0,
                                               nullptr);
        EXPECT_EQ(handle != 0, c.accepted) << c.what;
        fresh->Shutdown();
    }
    // a kind outside the arrays changes nothing
    manager->SetKindLimit(7, 0);
    manager->SetKindHidden(7, true);
    manager->SetKindHidden(0xffffffff, true);
    // Kind 5 is still accepted, so the out-of-range calls have not spilled into the settings of a
    // valid kind.
    EXPECT_NE(manager->AddMarker(object, 5, 0, nullptr), 0u);
    EXPECT_EQ(manager->GetLiveCount(7), 0u);
    // handle operations on no marker do nothing
    EXPECT_FALSE(manager->RemoveMarker(0, true));
    // Handles count up from low numbers, so one this close to the top of the range belongs to no
    // marker.
    EXPECT_FALSE(manager->RemoveMarker(0xfffffff0, false));
    manager->SetMarkerFrozen(0xfffffff0, true);
    EXPECT_FALSE(manager->IsMarkerOnScreen(0xfffffff0));
}

TEST_F(MarkerManager, OnlyTheHighestShownKindOfAnObjectIsChosen)
{
    const Uint32 low = manager->AddMarker(object, 1, 7, nullptr);
    const Uint32 high = manager->AddMarker(object, 5, 0, nullptr);
    cKWRefPtr<cMarkerObject> other{new cMarkerObject()};
    const Uint32 alone = manager->AddMarker(other, 0, 3, nullptr);
    // Looks the record up on each call, so it sees the flags as they stand after the latest
    // change.
    const auto chosen = [&](Uint32 h)
    { return (Record(h).flags & cVYRMarkerRecord::kFlagChosen) != 0; };
    EXPECT_FALSE(chosen(low));
    EXPECT_TRUE(chosen(high));
    EXPECT_TRUE(chosen(alone));
    manager->SetKindHidden(5, true);
    // No frame is drawn in between: hiding or showing a kind makes the choice again by itself.
    EXPECT_TRUE(chosen(low)) << "hiding the higher kind shows the lower at once";
    manager->SetKindHidden(5, false);
    EXPECT_FALSE(chosen(low));
    // a pending removal gives way too
    manager->RemoveMarker(high, false);
    // No marker here is of kind 2. The call is made so that the choice is worked out again now
    // that the higher marker is on its way out.
    manager->SetKindHidden(2, false);
    EXPECT_TRUE(chosen(low));
    // the object lives as long as its markers
    cMarkerObject* raw = other.get();
    other.Reset();
    // AddRef answers the new count: one reference held by the marker plus this one makes 2. The
    // Release below takes this one back.
    EXPECT_EQ(raw->AddRef(), 2u);
    raw->Release();
    // The marker holds the last reference, so raw must not be used after this.
    manager->RemoveMarker(alone, true);
}

TEST_F(MarkerManager, FadesAndRemovals)
{
    const Uint32 fading = manager->AddMarker(object, 5, 0, nullptr);
    EXPECT_EQ(Record(fading).opacity, 0.0f);
    // A full fade takes 500 ms, so 250 ms give 250 / 500 = 0.5. The next 1000 ms would carry the
    // opacity to 2.5, but it stops at 1.
    DrawnQuads(250.0f);
    EXPECT_FLOAT_EQ(Record(fading).opacity, 0.5f);
    DrawnQuads(1000.0f);
    EXPECT_FLOAT_EQ(Record(fading).opacity, 1.0f);
    EXPECT_TRUE(manager->RemoveMarker(fading, false));
    ASSERT_NE(manager->FindRecord(fading), nullptr) << "a fading marker stays for its fade-out";
    // The fade-out takes 500 ms as well. After 250 + 240 = 490 ms the record is still there, and
    // the last 10 ms remove it.
    DrawnQuads(250.0f);
    ASSERT_NE(manager->FindRecord(fading), nullptr);
    DrawnQuads(240.0f);
    ASSERT_NE(manager->FindRecord(fading), nullptr);
    DrawnQuads(10.0f);
    EXPECT_EQ(manager->FindRecord(fading), nullptr) << "gone about half a second later";
    EXPECT_EQ(manager->GetLiveCount(5), 0u);

    // a kind-3 marker does not fade: it is shown at once and removed at once
    const Uint32 avatar = manager->AddMarker(object, 3, 0, nullptr);
    EXPECT_EQ(Record(avatar).opacity, 1.0f);
    EXPECT_TRUE(manager->RemoveMarker(avatar, false));
    EXPECT_EQ(manager->FindRecord(avatar), nullptr);
}

TEST_F(MarkerManager, PickableMarkersAreFoundAndSelectedWhereTheyWereDrawn)
{
    const Uint32 picture = manager->AddMarker(object, 4, 0, nullptr);
    // A frame has to be drawn before anything can be found, since the lookup goes by the rectangle
    // that drawing leaves in the record.
    DrawnQuads(1000.0f);
    const KWRect r = Record(picture).screenRect;
    ASSERT_EQ(r.right - r.left, 42);
    const Sint32 x = (r.left + r.right) / 2;
    const Sint32 y = (r.top + r.bottom) / 2;
    EXPECT_EQ(manager->FindMarkerAt(x, y), picture);
    EXPECT_EQ(manager->FindMarkerAt(r.right, r.bottom), picture) << "bounds are inclusive";
    // One pixel past the right edge is already a miss, and a miss answers 0, the handle no marker
    // has.
    EXPECT_EQ(manager->FindMarkerAt(r.right + 1, y), 0u);
    EXPECT_TRUE(manager->IsMarkerOnScreen(picture));

    manager->SelectMarker(picture, 2);
    EXPECT_EQ(manager->GetSelectedMarker(), picture);
    EXPECT_EQ(Record(picture).frame, 2);
    EXPECT_EQ(manager->GetSelectedMarkerObject(), object.get());
    // Handle 0 clears the selection. The frame passed with it is not applied to the marker that
    // loses the selection, which goes back to frame 1.
    manager->SelectMarker(0, 2);
    EXPECT_EQ(Record(picture).frame, 1) << "the old selection gets its first frame back";
    EXPECT_EQ(manager->GetSelectedMarkerObject(), nullptr);

    // a marker that cannot be picked is neither found nor selected
    const Uint32 target = manager->AddMarker(object, 5, 0, nullptr);
    // The selection was cleared above, so 0 afterwards means that the refused marker did not
    // become selected.
    manager->SelectMarker(target, 2);
    EXPECT_EQ(manager->GetSelectedMarker(), 0u);

    manager->RemoveMarker(picture, true);
    EXPECT_EQ(manager->FindMarkerAt(x, y), 0u);
}

TEST_F(MarkerManager, LimitsAndTheEmergencyStateDecideWhatIsDrawn)
{
    cKWRefPtr<cMarkerObject> a{new cMarkerObject(kVYROccupantTypeProp, 2000.0f, 2048.0f)};
    cKWRefPtr<cMarkerObject> b{new cMarkerObject(kVYROccupantTypeProp, 2100.0f, 2048.0f)};
    ASSERT_NE(manager->AddMarker(a, 4, 0, nullptr), 0u);
    ASSERT_NE(manager->AddMarker(b, 4, 0, nullptr), 0u);
    // kind 4 is labelled: icon and label quads on screen
    EXPECT_EQ(DrawnQuads(), 4u);
    // Lowering the limit below the live count removes no marker. It only cuts how many are drawn:
    // one marker with an icon and a label makes 2 quads.
    manager->SetKindLimit(4, 1);
    EXPECT_EQ(DrawnQuads(), 2u);
    manager->SetKindLimit(4, 0);
    EXPECT_EQ(DrawnQuads(), 0u) << "a limit of 0 draws none";
    EXPECT_NE(manager->AddMarker(a, 4, 0, nullptr), 0u) << "but accepts";

    // Three markers are live by now, two on a and one on b. A limit of 3 lets all of them be drawn
    // but refuses a fourth.
    manager->SetKindLimit(4, 3);
    cMarkerSimulator simulator;
    manager->SetSimulator(&simulator);
    simulator.EmergencyPause();
    EXPECT_EQ(DrawnQuads(), 0u);
    EXPECT_EQ(manager->AddMarker(b, 4, 0, nullptr), 0u) << "undrawn markers still count";
    simulator.EmergencyUnpause();
    // Three markers of two quads each. Two of them share the object a, so markers of the same kind
    // on one object do not shut each other out.
    EXPECT_EQ(DrawnQuads(), 6u);
    // The simulator lives on this function's stack while the manager is used again in TearDown, so
    // it is detached before it goes out of scope.
    manager->SetSimulator(nullptr);
}

TEST_F(MarkerManager, BillboardsStandOverObjectsInViewAndIconsPinToTheBorderOutside)
{
    // a plain target marker in view is a billboard of two passes over its object
    const Uint32 target = manager->AddMarker(object, 5, 0, nullptr);
    EXPECT_EQ(DrawnQuads(1000.0f), 2u);
    const KWPoint centre = ScreenOf(2048.0f, 2048.0f);
    const cVYRMarkerRecord& drawn = Record(target);
    EXPECT_NEAR(drawn.anchor[0], centre.x, 1.0f);
    EXPECT_NEAR(drawn.anchor[1], centre.y, 1.0f);
    // Screen y grows downwards, so a smaller bottom means a higher icon.
    EXPECT_LT(drawn.screenRect.bottom, centre.y + 1) << "the icon is lifted above the object";
    EXPECT_NEAR((drawn.screenRect.left + drawn.screenRect.right) / 2.0f, centre.x, 2.0f);

    // far to the screen's left it becomes an icon 32 pixels inside the border
    object->position[0] = 2048.0f - 20000.0f;
    object->position[2] = 2048.0f + 20000.0f;
    EXPECT_EQ(DrawnQuads(), 1u) << "an unlabelled icon";
    const KWRect pinned = Record(target).screenRect;
    EXPECT_EQ(pinned.right - pinned.left, 42);
    const KWPoint far = ScreenOf(object->position[0], object->position[2]);
    const bool outside = far.x < 0 || far.x > 800 || far.y < 0 || far.y > 600;
    // Guards the set-up: if the object still projected into the view, the checks on pinning below
    // would prove nothing.
    ASSERT_TRUE(outside);
    // Pinning must bring the icon up against at least one side of the border. The four checks
    // after this one keep it from crossing any of the others.
    EXPECT_TRUE(pinned.left == 32 || pinned.top == 32 || pinned.right == 768 ||
                pinned.bottom == 568)
        << pinned.left << "," << pinned.top;
    EXPECT_GE(pinned.left, 32);
    EXPECT_GE(pinned.top, 32);
    EXPECT_LE(pinned.right, 768);
    EXPECT_LE(pinned.bottom, 568);
}

TEST_F(MarkerManager, MarkersOfABuildingStandOnACircleAroundIt)
{
    cKWRefPtr<cMarkerObject> building{new cMarkerObject(kVYROccupantTypeBuilding)};
    // Braced initialisers are evaluated left to right, so the markers are added in this order and
    // marker i belongs to angle i below.
    const Uint32 handles[] = {manager->AddMarker(building, 0, 1, nullptr),
                              manager->AddMarker(building, 0, 2, nullptr),
                              manager->AddMarker(building, 0, 3, nullptr)};
    DrawnQuads(1000.0f);
    const KWPoint centre = ScreenOf(2048.0f, 2048.0f);
    const Float32 degrees[] = {-18.0f, 54.0f, 126.0f};
    for (int i = 0; i < 3; ++i)
    {
        const KWRect r = Record(handles[i]).screenRect;
        const Float32 dx = (r.left + r.right) / 2.0f - centre.x;
        const Float32 dy = (r.top + r.bottom) / 2.0f - centre.y;
        // The tolerances are wider than in the layout tests because ScreenOf has dropped the
        // fraction of the centre. At a radius of 50, an error of one pixel turns the angle by
        // about 1.1 degrees.
        EXPECT_NEAR(std::hypot(dx, dy), 50.0f, 2.0f) << i;
        EXPECT_NEAR(std::atan2(dy, dx) * 180.0f / 3.14159265f, degrees[i], 3.0f) << i;
    }
}

TEST_F(MarkerManager, TheIconQuadFacesTheCameraAboveItsObject)
{
    const cVYRViewTransform& view = *rig.render->GetViewTransform();
    const Uint32 handle = manager->AddMarker(object, 5, 0, nullptr);
    // No frame has been drawn yet: the quad is already built when the marker is added.
    const cVYRMarkerRecord& record = Record(handle);
    const Float32 c = std::cos(view.pitch);
    const Float32 icon = view.PixelsToWorldLength(64.0f);
    // An upright length appears shortened by the cosine of the pitch, so it is divided by that
    // cosine to cover the wanted pixels. At a pitch of 60 degrees the cosine is 0.5 and the world
    // length doubles. The width runs level across the view and needs no such correction.
    const Float32 lift = view.PixelsToWorldLength(view.zoomIndex == 0 ? 20.0f : 30.0f) / c;
    ASSERT_GT(icon, 0.0f);
    EXPECT_NEAR(record.iconQuad[1][1], lift, 1e-3f) << "bottom left";
    EXPECT_NEAR(record.iconQuad[0][1], lift + icon / c, 1e-3f) << "top left";
    // the quad's width runs across the view direction
    const Float32 ex = record.iconQuad[3][0] - record.iconQuad[0][0];
    const Float32 ez = record.iconQuad[3][2] - record.iconQuad[0][2];
    EXPECT_NEAR(std::hypot(ex, ez), icon, 1e-3f);
    // A dot product of zero with the view direction on the ground plane means that the two are at
    // right angles.
    EXPECT_NEAR(ex * view.forward.x + ez * view.forward.z, 0.0f, 1e-3f);
    // Each vertex is x, y, z, u, v, and the order is top left, bottom left, bottom right, top
    // right. Heights are relative to the object, which is why the lower edge sits at the lift
    // alone.
    const Float32 uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(record.iconQuad[i][3], uv[i][0]);
        EXPECT_EQ(record.iconQuad[i][4], uv[i][1]);
    }
    // a picture marker whose picture is not there keeps zeroed quads
    const cVYRMarkerRecord& picture = Record(manager->AddMarker(object, 4, 0, nullptr));
    for (const auto& vertex : picture.iconQuad)
        for (const Float32 value : vertex)
            EXPECT_EQ(value, 0.0f);
}

TEST_F(MarkerManager, AnswersItsInterfacesAndTakesTheRestoreMessage)
{
    void* out = nullptr;
    // A successful query hands out a counted reference, so each one is paired with a Release
    // below. The refused query further down gives nothing to release.
    ASSERT_TRUE(manager->QueryInterface(kKWMessageTargetIID, &out));
    auto* target = static_cast<cIKWMessageTarget*>(out);
    cKWMessage restore(kPGLMessage_RestoreTextures);
    EXPECT_TRUE(target->DoMessage(&restore));
    cKWMessage other(0x12345678);
    // Messages the manager has no use for are answered with true as well.
    EXPECT_TRUE(target->DoMessage(&other));
    target->Release();
    EXPECT_TRUE(manager->QueryInterface(1, &out));
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_FALSE(manager->QueryInterface(kVYRRenderLayerIID, &out));
    const Float32 origin[3] = {0, 0, 0};
    const Float32 direction[3] = {0, -1, 0};
    Float32 hit[3];
    EXPECT_FALSE(manager->Pick(origin, direction, 0, hit));
}

TEST_F(MarkerManager, AnAnchorUnderTheGroundIsRaisedToIt)
{
    // This ground lives on the stack, so AddRef and Release return fixed counts and never delete
    // it. It is level at a height of 40 everywhere.
    struct sGround : cTestTerrain
    {
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return 2; }
        Uint32 Release() override { return 1; }
        bool Init() override { return true; }
        bool Shutdown() override { return true; }
        bool IsInside(Float32, Float32) const override { return true; }
        Float32 GetAltitude(Float32, Float32) const override { return 40.0f; }
    } ground;
    const Uint32 handle = manager->AddMarker(object, 5, 0, nullptr);
    // Before any ground is set, the anchor of an object at height 40 is noted. It is the value to
    // expect once the ground at 40 raises an object that lies at -50.
    object->position[1] = 40.0f;
    DrawnQuads(1000.0f);
    const Float32 onGround = Record(handle).anchor[1];
    object->position[1] = -50.0f;
    DrawnQuads();
    EXPECT_NE(Record(handle).anchor[1], onGround) << "without ground the anchor stays low";
    manager->SetTerrain(&ground);
    DrawnQuads();
    EXPECT_FLOAT_EQ(Record(handle).anchor[1], onGround);
    object->position[1] = 90.0f;
    DrawnQuads();
    EXPECT_LT(Record(handle).anchor[1], onGround) << "one above the ground keeps its height";
    // Detached for the same reason as the simulator above: the ground is gone before TearDown
    // runs.
    manager->SetTerrain(nullptr);
}

namespace
{

// A marker manager whose framework's resource manager holds the driven vehicle's model.
class MarkerModel : public MarkerManager
{
protected:
    void SetUp() override
    {
        // The resource manager and the model have to be in place before the base set-up, so that
        // the marker manager finds them when it needs the model.
        ASSERT_TRUE(models.frameWork.AddSystemService(resources));
        bool read = false;
        model = models.Read(TestSquareModel(), read);
        ASSERT_TRUE(read);
        // The manager looks the model up by key, so these numbers must equal the ones it asks for.
        // With another key the marker would still be added, but without a model.
        const cKWPersistResourceKey key(kVYRModelResourceType, 0xbadb57f1, 0x8bb90000);
        model->SetKey(key);
        ASSERT_TRUE(resources->AddResourceWithKey(
            key, static_cast<cIKWPersistResource*>(model.get())));
        MarkerManager::SetUp();
    }
    void TearDown() override
    {
        // The marker manager and the rig are shut down first, while the resource manager that
        // holds the model is still registered.
        MarkerManager::TearDown();
        resources->Shutdown();
        models.frameWork.RemoveSystemService(resources);
    }

    cModelReadRig models;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
    cKWRefPtr<cVYRModelResource> model;
};

} // namespace

TEST_F(MarkerModel, TheDrivenVehiclesModelIsLoadedAndHandedTheVehicle)
{
    // AddRef answers the count including the new reference, so one less is the count as it stood.
    // The Release on the next line restores it.
    const Uint32 before = object->AddRef() - 1;
    object->Release();
    const Uint32 handle = manager->AddMarker(object, 6, 0, nullptr);
    ASSERT_NE(handle, 0u);
    const cVYRMarkerRecord& record = Record(handle);
    ASSERT_TRUE(record.model);
    ASSERT_NE(record.modelControls, nullptr);
    // The chosen flag is masked out because it depends on the object's other markers and not on
    // how the model was loaded.
    EXPECT_EQ(record.flags & ~cVYRMarkerRecord::kFlagChosen,
              0x068u | cVYRMarkerRecord::kFlagModelInstance);
    // Both sides are compared as the same base type, since pointers to different bases of one
    // object can hold different addresses.
    EXPECT_EQ(record.model->GetAssociatedObject(), static_cast<cIKWUnknown*>(object.get()));
    EXPECT_EQ(record.model->GetSourceModel(), static_cast<cIVYRModelResource*>(model.get()));
    EXPECT_EQ(record.kindTexture, nullptr);
    cVYRModelDrawInfo info;
    record.model->GetDrawInfo(info);
    EXPECT_TRUE(info.bits & 0x10) << "drawn over what stands in front of it";
    // Removal at once, without a fade, lets the count be compared straight away. The record
    // reference must not be used from here on.
    manager->RemoveMarker(handle, true);
    EXPECT_EQ(object->AddRef() - 1, before) << "the model lets go of the vehicle";
    object->Release();
}

TEST_F(MarkerModel, TheModelSpinsSevenDegreesAFrameAboveItsVehicleInRed)
{
    object->position[0] = 2048.0f;
    object->position[1] = 5.0f;
    object->position[2] = 2048.0f;
    const Uint32 handle = manager->AddMarker(object, 6, 0, nullptr);
    ASSERT_TRUE(Record(handle).model);
    const Float32 angle = 7.0f * 3.14159265f / 180.0f;
    // The angle adds up from frame to frame: 7 degrees after the first, 14 after the second. Two
    // frames tell a growing turn from one that is merely set.
    for (int frame = 1; frame <= 2; ++frame)
    {
        SCOPED_TRACE(frame);
        driver.Take();
        manager->DrawFrame(*rig.render->GetDrawContext(), 16.0f);
        const std::vector<std::string> calls = driver.Take();
        // Either kind of draw call will do, since the model may be drawn with or without indices.
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& call)
                                { return call.rfind("DrawElements", 0) == 0 ||
                                         call.rfind("DrawArrays", 0) == 0; }))
            << "the model reaches the driver";
        cVYRModelTransform transform;
        Record(handle).model->GetTransform(transform);
        EXPECT_NEAR(transform.rotation[0][0], std::cos(frame * angle), 1e-5);
        EXPECT_NEAR(transform.rotation[0][2], std::sin(frame * angle), 1e-5);
        EXPECT_NEAR(transform.rotation[1][1], 1.0f, 1e-6) << "about the vertical only";
        // The model floats 10 above the vehicle: 5 + 10 = 15 in height, with the other two
        // coordinates unchanged.
        EXPECT_EQ(std::vector<Float32>(transform.translation, transform.translation + 3),
                  (std::vector<Float32>{2048.0f, 15.0f, 2048.0f}));
        cVYRModelDrawInfo info;
        Record(handle).model->GetDrawInfo(info);
        // The expected components are exact fractions of 256: 229 / 256 = 0.89453125 and 33 / 256
        // = 0.12890625.
        EXPECT_FLOAT_EQ(info.colour[0], 0.89453125f) << "a task not yet done is red";
        EXPECT_FLOAT_EQ(info.colour[2], 0.12890625f);
        EXPECT_TRUE(info.bits & cVYRModelDrawInfo::kTinted);
    }
}

TEST_F(MarkerManager, AVehicleMarkerWithoutItsModelDrawsNothing)
{
    // The base fixture registers no model, so the load finds none. The marker still gets a handle
    // and a record, and drawing has to cope with the empty model pointer.
    const Uint32 handle = manager->AddMarker(object, 6, 0, nullptr);
    ASSERT_NE(handle, 0u);
    EXPECT_FALSE(Record(handle).model);
    EXPECT_EQ(Record(handle).flags & cVYRMarkerRecord::kFlagModelInstance, 0u);
    EXPECT_EQ(DrawnQuads(16.0f), 0u);
}
