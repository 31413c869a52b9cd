/*
 * Checks the city renderer and its render registry without a window: the drivers, buffer regions,
 * hooks and city objects log or count what is asked of them, and the tests compare those logs. The
 * graphics driver, its backing regions, the application and the current renderer are kept outside
 * the renderer object, so a test that sets them puts them back before its local objects are
 * destroyed. Registry tests follow a change from the call that queues it, through
 * ProcessRenderChanges, to the region callbacks that the fixture records. City start tests send
 * the renderer a message and read back what it took from the application's city.
 */
#include "CityStartStandIns.h"
#include "RecordingDriver.h"
#include "RenderTestSupport.h"

#include "app/VYRAppMessages.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewProjection.h"
#include "tests/resdb/PersistObjects.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

// Buffer regions that log their calls and fail where told.
class cTestRegions : public cKWRefCountOf<cIKWGDriverBufferRegion>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool IsBufferRegionSupported() override { return true; }
    // Handles are 10 plus the kind, so kind 0 gets 10 and kind 1 gets 11, and a log entry tells
    // which region it concerns. A refusal is the handle 0, and the call is logged either way.
    Uint32 CreateBufferRegion(Uint32 kind) override
    {
        calls.push_back("New(" + std::to_string(kind) + ")");
        return kind == refusedKind ? 0 : 10 + kind;
    }
    void DeleteBufferRegion(Uint32 handle) override
    {
        calls.push_back("Delete(" + std::to_string(handle) + ")");
    }
    // Only the handle and the size go into the log; the offsets are ignored. The entry is made
    // before the result is chosen, so a failing save still shows in the expected calls.
    bool SaveBufferRegion(Uint32 handle, Sint32, Sint32, Sint32 w, Sint32 h, Sint32,
                          Sint32) override
    {
        calls.push_back("Save(" + std::to_string(handle) + "," + std::to_string(w) + "," +
                        std::to_string(h) + ")");
        return !failSave;
    }
    bool RestoreBufferRegion(Uint32 handle, Sint32, Sint32, Sint32, Sint32, Sint32, Sint32) override
    {
        calls.push_back("Restore(" + std::to_string(handle) + ")");
        return true;
    }
    bool IsBufferRegionValid(Uint32) override { return true; }
    // Both queries give the same answer, so one field switches partial copying on or off for the
    // whole driver.
    bool BufferRegionQueryA() override { return partial; }
    bool BufferRegionQueryB() override { return partial; }
    Uint32 DestroyDriver() override { return 0; }

    std::vector<std::string> calls;
    // The expected logs ask for kinds 0 and 1 only, so 99 refuses nothing.
    Uint32 refusedKind = 99;
    bool failSave = false;
    bool partial = false;
};

class cRegionDriver : public cRegionDriverOf<cTestRegions>
{
public:
    // The screen size given here is the one that comes back in the logged saves, as in
    // Save(10,640,480).
    cRegionDriver() : cRegionDriverOf<cTestRegions>(640, 480) {}
};

TEST(RendererDriver, MakesAndTriesTheBackingRegionsOnce)
{
    // Each row gives the whole expected log, so the order counts too: both regions are made before
    // either is tried, and each is tried by a save followed by a restore. The first failure ends
    // the trial, which is why the failing save on 10 is followed by the two deletes and 11 is
    // never saved.
    const struct
    {
        const char* name;
        Uint32 refusedKind;
        bool failSave;
        bool regions;
        std::vector<std::string> calls;
    } rows[] = {
        {"both regions work",
         99,
         false,
         true,
         {"New(0)", "New(1)", "Save(10,640,480)", "Restore(10)", "Save(11,640,480)",
          "Restore(11)"}},
        {"a failed save deletes both",
         99,
         true,
         false,
         {"New(0)", "New(1)", "Save(10,640,480)", "Delete(10)", "Delete(11)"}},
        {"a missing depth region deletes the colour one",
         1,
         false,
         false,
         {"New(0)", "New(1)", "Delete(10)"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cRegionDriver driver;
        driver.regions.refusedKind = row.refusedKind;
        driver.regions.failSave = row.failSave;
        SetGraphicsDriver(&driver);
        EXPECT_EQ(HasBackingRegions(), row.regions);
        EXPECT_EQ(driver.regions.calls, row.calls);
        // The same driver again changes nothing.
        driver.regions.calls.clear();
        SetGraphicsDriver(&driver);
        EXPECT_TRUE(driver.regions.calls.empty());
        // The regions belong to state shared by all renderers, which must drop this driver before
        // the loop body destroys it.
        SetGraphicsDriver(nullptr);
        EXPECT_FALSE(HasBackingRegions());
        // Only a driver whose regions were kept has something to delete here. In the failing rows
        // the deletes already happened while the regions were being tried, and the log was cleared
        // since.
        if (row.regions)
            EXPECT_EQ(driver.regions.calls, (std::vector<std::string>{"Delete(10)", "Delete(11)"}));
    }
    VYRRendererCleanup();
}

TEST(RendererDriver, TheBackingStoreNeedsTheColourRegion)
{
    cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
    render->SetBackingStoreEnabled(true);
    // The first request comes before any driver is set and has no effect. The same call after
    // SetDriver, which makes the regions, switches the store on.
    EXPECT_FALSE(render->IsBackingStoreEnabled());
    cRegionDriver driver;
    render->SetDriver(&driver);
    render->SetBackingStoreEnabled(true);
    EXPECT_TRUE(render->IsBackingStoreEnabled());
    // The driver is declared after the renderer and so is destroyed first; the renderer has to let
    // go of it before that.
    render->SetDriver(nullptr);
    VYRRendererCleanup();
}

TEST(RendererScreen, ConvertsColourComponentsToBytes)
{
    // The results are not those of cutting off component * 255: 0.5 gives 127.5 and must become
    // 128, and 0.25 gives 63.75 and must become 64. Values outside 0 to 1 go to the nearer end,
    // and a NaN, which fails every ordered comparison, must still end at 0.
    const struct
    {
        Float32 component;
        Uint8 byte;
    } rows[] = {{0.0f, 0},
                {0.5f, 128},
                {1.0f, 255},
                {0.25f, 64},
                {2.0f, 255},
                {-1.0f, 0},
                {std::numeric_limits<Float32>::quiet_NaN(), 0}};
    for (const auto& row : rows)
        EXPECT_EQ(VYRColourComponentToByte(row.component), row.byte) << row.component;

    // The four numbers are left, top, right and bottom. A rectangle is empty when either side has
    // no positive length, so an inverted one such as 10,0,0,10 counts as empty and is not turned
    // round.
    const struct
    {
        Sint32 rect[4];
        bool empty;
    } rects[] = {{{0, 0, 10, 10}, false},
                 {{5, 0, 5, 10}, true},
                 {{0, 5, 10, 5}, true},
                 {{10, 0, 0, 10}, true},
                 {{0, 10, 10, 0}, true}};
    for (const auto& row : rects)
        EXPECT_EQ(KWRectIsEmpty(row.rect), row.empty) << row.rect[0] << row.rect[1];
}

TEST(RendererScreen, FillsARectangleThroughTheScreenProjection)
{
    cRecordingDriver driver;
    driver.mode.textureUnits = 2;
    cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
    render->SetViewSize(800, 600);
    render->SetDriver(&driver);
    ASSERT_TRUE(render->Init());
    // Drops the calls logged while the renderer started, so that the list taken below holds the
    // fill alone.
    driver.Take();
    render->FillScreenRect({0, 0, 10, 10}, {0.5f, 1.0f, 0.0f, 1.0f}, false, true);
    const std::vector<std::string> calls = driver.Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "DrawArrays(1,0,4)");
    // The fill leaves the renderer in projection mode 1, so drawing that needs another mode has to
    // set it again.
    EXPECT_EQ(render->GetProjectionMode(), 1);
    // Depth always passes and depth writes are off.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DepthFunc(7)"), calls.end());
    render->Shutdown();
    SetGraphicsDriver(nullptr);
}

struct sHookObject : cKWRefCountOf<cIVYRRenderLayer>
{
    bool QueryInterface(Uint32, void**) override { return false; }
    bool Draw(cVYRDrawContext&) override { return true; }
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }
    // Exposes the reference count, through which the hook test sees when the renderer takes and
    // releases a hook. It is 0 for an object nobody holds yet.
    Uint32 Count() const { return mRefCount; }
};

TEST(RendererHooks, OrdersHooksByPhaseAndUnsignedOrder)
{
    cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
    sHookObject a, b, c, d;
    // Phases 1, 4 and 6 take no hooks, and a refused hook must not keep a reference, or the count
    // below would not be 0.
    EXPECT_FALSE(render->AddRenderHook(&a, 1, 0));
    EXPECT_FALSE(render->AddRenderHook(&a, 4, 0));
    EXPECT_FALSE(render->AddRenderHook(&a, 6, 0));
    EXPECT_EQ(a.Count(), 0u);

    EXPECT_TRUE(render->AddRenderHook(&a, kVYRRenderHookAfterDynamic, 0xFFFFFFFF));
    EXPECT_TRUE(render->AddRenderHook(&b, kVYRRenderHookAfterDynamic, 1000));
    EXPECT_TRUE(render->AddRenderHook(&c, kVYRRenderHookAfterDynamic, 1000));
    EXPECT_TRUE(render->AddRenderHook(&d, kVYRRenderHookAfterDynamic, 5));
    // The order 0xFFFFFFFF sorts last because orders are unsigned; read as signed it would be -1
    // and put a in front. b and c share the order 1000 and stay in the order in which they were
    // added.
    EXPECT_EQ(render->GetRenderHooks(kVYRRenderHookAfterDynamic),
              (std::vector<cIVYRRenderLayer*>{&d, &b, &c, &a}));
    EXPECT_EQ(a.Count(), 1u);
    EXPECT_TRUE(render->IsRenderHook(&c));

    // Static phases make the backing store stale.
    EXPECT_FALSE(render->IsBackingStoreValid());
    EXPECT_TRUE(render->AddRenderHook(&a, kVYRRenderHookBeforeStatic, 0));
    // One object may hang in several phases and holds one reference for each. A single
    // RemoveRenderHook takes it out of all of them, so the count falls from 2 straight to 0 and a
    // second removal finds nothing.
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_TRUE(render->RemoveRenderHook(&a));
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_FALSE(render->IsRenderHook(&a));
    EXPECT_FALSE(render->RemoveRenderHook(&a));
    render->Shutdown();
    // Shutdown keeps the hooks; their references go only when the renderer itself is destroyed, so
    // a hook has to live at least that long or be removed first.
    EXPECT_EQ(b.Count(), 1u);
    render.Reset();
    EXPECT_EQ(b.Count(), 0u);
}

TEST(RendererForwards, PassesCameraCallsAndFormatsStatistics)
{
    cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
    // Camera calls are passed on, so without a camera there is nothing to change and the call
    // reports failure.
    EXPECT_FALSE(render->SetZoom(2));
    cKWRefPtr<cVYRCameraControl> camera(cVYRCameraControl::New());
    render->SetCameraControl(camera);
    EXPECT_EQ(render->GetCameraControl(), camera.get());
    render->SetZoom(5);
    EXPECT_EQ(camera->GetZoom(), 5);
    render->SetZoomAndRotation(2, 3);
    EXPECT_EQ(camera->zoom, 2);
    EXPECT_EQ(camera->rotation, 3);
    render->RotateNext();
    // Rotations run from 0 to 3 and wrap both ways: the next after 3 is 0, and the one before 0 is
    // 3.
    EXPECT_EQ(camera->rotation, 0);
    render->RotatePrevious();
    EXPECT_EQ(camera->rotation, 3);

    cPXString text;
    render->FormatStatistics(text);
    EXPECT_STREQ(text.ToChar(), "SPS:0.0 BST:0 BRT:0 VCT:0 PrVDT:0 TeDT:0 PoVDT:0 ToDT:0");
    render->FormatModelStatistics(text);
    EXPECT_STREQ(text.ToChar(), "QGT:0 MST:0 MTC:0, MC1:0 MDC:0 AIT:0 AMT:0 ART:0 TPT0 MPT:0");

    // Fog and lighting redraw only on a change.
    render->SetFogEnabled(false);
    EXPECT_FALSE(render->IsFullRedrawPending());
    render->SetFogEnabled(true);
    EXPECT_TRUE(render->IsFullRedrawPending());

    // The current view references follow the renderer until cleared.
    render->MakeCurrent();
    EXPECT_EQ(VYRGetCurrent3DRender(), render.get());
    EXPECT_EQ(VYRGetCurrentViewTransform(), render->GetViewTransform());
    // The current references are not tied to one renderer's life here, so they are cleared while
    // the renderer still exists.
    cVYR3DRender::ClearCurrent();
    EXPECT_EQ(VYRGetCurrent3DRender(), nullptr);
    EXPECT_EQ(VYRGetCurrentViewTransform(), nullptr);
}

TEST(RendererLifecycle, InitAndShutdownRunOnce)
{
    cRecordingDriver driver;
    cVYRRenderSettings settings;
    cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
    render->SetViewSize(320, 200);
    render->SetDriver(&driver);
    render->SetRenderSettings(&settings);
    EXPECT_TRUE(render->Init());
    EXPECT_TRUE(render->IsInitialised());
    EXPECT_TRUE(render->GetDrawContext()->IsInitialised());
    // A repeated Init or Shutdown reports success, so callers need not track whether the renderer
    // is already in that state.
    EXPECT_TRUE(render->Init());
    EXPECT_TRUE(render->Shutdown());
    EXPECT_FALSE(render->IsInitialised());
    EXPECT_TRUE(render->Shutdown());
    cIKWUnknown* target = nullptr;
    // QueryInterface hands out a reference with the pointer, hence the Release after each
    // successful query. The unknown identifier gives false and needs none.
    EXPECT_TRUE(render->QueryInterface(kKWMessageTargetIID, reinterpret_cast<void**>(&target)));
    target->Release();
    cIKWUnknown* record = nullptr;
    EXPECT_TRUE(
        render->QueryInterface(kKWSerializableObjectIID, reinterpret_cast<void**>(&record)));
    record->Release();
    EXPECT_FALSE(render->QueryInterface(0x12345678, reinterpret_cast<void**>(&record)));
    SetGraphicsDriver(nullptr);
}

// Builds a renderer record in the order Read expects: a 16-bit version, then 32-bit values for
// width, height, the rectangle, two further words and the projection mode. A full record is 2 + 9
// * 4 = 38 bytes. The rectangle is a vector so that a row can pass fewer than four values and make
// the record too short.
std::vector<Uint8> RenderRecord(Uint16 version, Sint32 w, Sint32 h, std::vector<Sint32> rect,
                                Sint32 mode)
{
    cKWRefPtr<cPersistBytesWriteStream> stream(new cPersistBytesWriteStream(true));
    stream->WriteUint16(version);
    stream->WriteSint32(w);
    stream->WriteSint32(h);
    for (Sint32 v : rect)
        stream->WriteSint32(v);
    // The camera's object reference takes nothing in a plain byte stream.
    stream->WriteUint32(7);
    // Both words must survive a read and a write, since the good record is compared byte for byte
    // with what is written back.
    stream->WriteUint32(9);
    stream->WriteSint32(mode);
    return stream->bytes;
}

TEST(RendererRecord, ReadsVersionTwoAndRefusesBadViews)
{
    // The short row has 30 bytes instead of 38. With two rectangle values missing, the 7 and 9 are
    // read in their place, the mode lands in the next word, and the stream then runs out. A mode
    // past 3 does not refuse the record but falls back to 0.
    const struct
    {
        const char* name;
        std::vector<Uint8> bytes;
        bool accepted;
        Sint32 mode;
    } rows[] = {
        {"a good record", RenderRecord(2, 800, 600, {0, 0, 800, 600}, 2), true, 2},
        {"version 1", RenderRecord(1, 800, 600, {0, 0, 800, 600}, 2), false, 0},
        {"a negative width", RenderRecord(2, -1, 600, {0, 0, 800, 600}, 2), false, 0},
        {"an inverted rectangle", RenderRecord(2, 800, 600, {0, 600, 800, 0}, 2), false, 0},
        {"a projection mode past 3", RenderRecord(2, 800, 600, {0, 0, 800, 600}, 9), true, 0},
        {"cut short", RenderRecord(2, 800, 600, {0, 0}, 2), false, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
        cKWRefPtr<cPersistBytesReadStream> stream(new cPersistBytesReadStream(row.bytes, true));
        EXPECT_EQ(render->Read(*stream), row.accepted);
        EXPECT_EQ(render->GetProjectionMode(), row.mode);
        Uint32 w = 0;
        Uint32 h = 0;
        render->GetViewSize(w, h);
        // A refused record must not leave its width behind: the renderer still reports 0, even
        // where the bad value came after a good width.
        EXPECT_EQ(w, row.accepted ? 800u : 0u);
        if (!row.accepted)
            continue;
        cKWRefPtr<cPersistBytesWriteStream> written(new cPersistBytesWriteStream(true));
        EXPECT_TRUE(render->Write(*written));
        // The row with mode 9 is left out because its mode was replaced by 0 on reading, so the
        // written bytes rightly differ from those read.
        if (row.mode == 2)
            EXPECT_EQ(written->bytes, row.bytes);
    }
}

// A registry over a view at zoom 1 with the render properties that set the backing-store zooms.
class RenderRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These are the limits that the static tests count on: buildings stop being static at zoom
        // 3 and flora at zoom 2.
        settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps, 3);
        settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomTerrain, 5);
        settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomFlora, 2);
        // Looking straight down the z axis, half a pixel per world unit.
        view.pixelsPerWorld = 0.5f;
        view.cosYaw = 1.0f;
        view.cosPitch = 1.0f;
        registry.SetView(&view);
        registry.SetSettings(&settings);
        registry.SetZoom(1);
        // The registry draws nothing itself. It reports each region through the first callback,
        // asks the second whether regions are wanted at all, and calls the third when everything
        // should be redrawn. The fixture keeps only the kind and urgency of a region and ignores
        // its box and object.
        registry.SetInvalidation(
            [this](Uint32 kind, const Float32(&)[6], cIVYRModelDrawable*, Uint32 urgency) {
                regions.push_back({kind, urgency});
            },
            [this]() { return invalidating; }, [this]() { ++fullRedraws; });
        registry.Create(1);
    }
    // The callbacks write to members declared after the registry, which are destroyed before it,
    // so the registry is emptied while they still exist.
    void TearDown() override { registry.Clear(); }
    // Makes an object that is not yet in the registry. The box holds the lowest x, y and z, then
    // the highest, so the default is 16 wide, 8 high and 16 deep.
    cKWRefPtr<cTestModelInstance> Object(Uint32 passFlags,
                                         std::array<Float32, 6> box = {0, 0, 0, 16, 8, 16})
    {
        cKWRefPtr<cTestModelInstance> object(new cTestModelInstance(0, box));
        object->flags = passFlags;
        return object;
    }

    cVYRRenderSettings settings;
    cVYRViewTransform view;
    cVYRRenderRegistry registry;
    std::vector<std::pair<Uint32, Uint32>> regions;
    bool invalidating = true;
    int fullRedraws = 0;
};

TEST_F(RenderRegistry, DerivesRecordFlagsFromRenderFlagsAndState)
{
    // Bit 0x02 allows an object to be static, unless its draw bits say otherwise, as in the third
    // and fourth rows. 0x04 adds the dynamic flag, 0x08 the full redraw. The upper bits pick
    // categories, and an object with none counts as a building: 0x1a is 0x10 + 0x08 + 0x02, so it
    // is terrain, fully redrawn, and not a building.
    const struct
    {
        Uint32 passFlags;
        Uint8 drawBits;
        Uint16 flags;
    } rows[] = {
        {0x00, 0, kVYRRecordBuildings},
        {0x01, 0, kVYRRecordNeverStatic | kVYRRecordBuildings},
        {0x02, 0x04, kVYRRecordDynamicB | kVYRRecordDrawnLast | kVYRRecordBuildings},
        {0x02, 0x02, kVYRRecordDynamicB | kVYRRecordBuildings},
        {0x06, 0, kVYRRecordMayBeStatic | kVYRRecordDynamicB | kVYRRecordBuildings},
        {0x1a, 0, kVYRRecordMayBeStatic | kVYRRecordRedrawFully | kVYRRecordTerrain},
        {0xe2, 0,
         kVYRRecordMayBeStatic | kVYRRecordBuildings | kVYRRecordBuildings2 | kVYRRecordFlora},
    };
    for (const auto& row : rows)
    {
        cKWRefPtr<cTestModelInstance> object = Object(row.passFlags);
        object->drawInfo.bits = row.drawBits;
        cVYRRenderRecord record;
        // The record starts with stale bits set. BuildRecordFlags has to clear those it derives,
        // or old ones would remain, but must keep the filed and static flags, which tell the
        // record's present state.
        record.flags = kVYRRecordFiled | kVYRRecordStatic | 0x3fe0;
        registry.BuildRecordFlags(*object, record);
        EXPECT_EQ(record.flags, row.flags | kVYRRecordFiled | kVYRRecordStatic) << row.passFlags;
    }
}

TEST_F(RenderRegistry, JudgesStaticVisibilityPerCategoryAndZoom)
{
    cVYRRenderRecord building;
    building.flags = kVYRRecordMayBeStatic | kVYRRecordBuildings;
    cVYRRenderRecord flora;
    flora.flags = kVYRRecordMayBeStatic | kVYRRecordFlora;
    cVYRRenderRecord moving;
    moving.flags = kVYRRecordMayBeStatic | kVYRRecordBuildings | kVYRRecordDynamicB;
    for (Sint32 zoom = 0; zoom <= 4; ++zoom)
    {
        registry.SetZoom(zoom);
        // The limits are exclusive: with 3 for buildings and 2 for flora, zoom 2 still has static
        // buildings but no static flora. The dynamic flag overrules the limit at every zoom.
        EXPECT_EQ(registry.IsStaticAtCurrentZoom(building), zoom < 3) << zoom;
        EXPECT_EQ(registry.IsStaticAtCurrentZoom(flora), zoom < 2) << zoom;
        EXPECT_FALSE(registry.IsStaticAtCurrentZoom(moving)) << zoom;
    }
}

TEST_F(RenderRegistry, QueuesStaticObjectsAndFilesDynamicOnesAtOnce)
{
    cKWRefPtr<cTestModelInstance> still = Object(0x02);
    cKWRefPtr<cTestModelInstance> moving = Object(0x01);
    EXPECT_TRUE(registry.AddRenderObject(still));
    EXPECT_TRUE(registry.AddRenderObject(moving));
    EXPECT_FALSE(registry.AddRenderObject(moving));
    // Only the still object waits in the queue; the moving one was filed when it was added, and
    // adding it again was refused without a second entry.
    EXPECT_EQ(registry.GetChangeCount(), 1u);
    ASSERT_NE(registry.GetRecord(still), nullptr);
    EXPECT_TRUE(registry.GetRecord(still)->flags & kVYRRecordChangeQueued);
    EXPECT_TRUE(registry.PrepareObjectChange(still));
    EXPECT_FALSE(registry.PrepareObjectChange(Object(0x02)));

    registry.ProcessRenderChanges();
    // Showing a static object gives one region of kind 0. The dynamic object gives none, having
    // never been part of the static picture.
    EXPECT_EQ(regions, (std::vector<std::pair<Uint32, Uint32>>{{0, 0}}));
    EXPECT_TRUE(registry.GetRecord(still)->flags & kVYRRecordStatic);

    // Removing a static object waits for the frame, and blocks further changes.
    EXPECT_TRUE(registry.RemoveRenderObject(still));
    EXPECT_NE(registry.GetRecord(still), nullptr);
    EXPECT_FALSE(registry.PrepareObjectChange(still));
    regions.clear();
    registry.ProcessRenderChanges();
    // A removal reports kind 2, and only now do the record and the object's tag go. A tag of 0
    // marks an object that the registry does not hold.
    EXPECT_EQ(regions, (std::vector<std::pair<Uint32, Uint32>>{{2, 0}}));
    EXPECT_EQ(registry.GetRecord(still), nullptr);
    EXPECT_EQ(still->tag, 0u);

    // A dynamic object leaves at once.
    EXPECT_TRUE(registry.RemoveRenderObject(moving));
    EXPECT_EQ(registry.GetRecordCount(), 0u);
}

TEST_F(RenderRegistry, TheTwoHundredthChangeAsksForAFullRedraw)
{
    std::vector<cKWRefPtr<cTestModelInstance>> objects;
    for (int i = 0; i < 201; ++i)
    {
        objects.push_back(Object(0x02));
        ASSERT_TRUE(registry.AddRenderObject(objects.back()));
        // At i = 199 the 200th object is added and the count becomes 1. The 201st must not ask
        // again before the changes are processed.
        EXPECT_EQ(fullRedraws, i >= 199 ? 1 : 0) << i;
    }
    // With regions unwanted the queue is still worked through: nothing is reported, yet the
    // objects become static.
    invalidating = false;
    registry.ProcessRenderChanges();
    EXPECT_TRUE(regions.empty());
    EXPECT_TRUE(registry.GetRecord(objects[5])->flags & kVYRRecordStatic);
}

TEST_F(RenderRegistry, HighlightAndMovesOfStaticObjects)
{
    cKWRefPtr<cTestModelInstance> object = Object(0x02);
    ASSERT_TRUE(registry.AddRenderObject(object));
    registry.ProcessRenderChanges();
    regions.clear();

    object->drawInfo.highlight = 3;
    EXPECT_TRUE(registry.ChangeRenderObject(object, kVYRRenderChangeHighlight));
    EXPECT_TRUE(registry.GetRecord(object)->flags & kVYRRecordHighlighted);
    object->drawInfo.highlight = 0;
    EXPECT_TRUE(registry.ChangeRenderObject(object, kVYRRenderChangeHighlight));
    EXPECT_FALSE(registry.GetRecord(object)->flags & kVYRRecordHighlighted);
    // A highlight is written to the record at once and never queued, so it costs no region.
    EXPECT_EQ(registry.GetChangeCount(), 0u);

    // A move apart redraws the old and the new box; an overlapping one their union.
    object->bounds = {100, 0, 100, 116, 8, 116};
    EXPECT_TRUE(registry.MoveRenderObject(object));
    registry.ProcessRenderChanges();
    EXPECT_EQ(regions.size(), 2u);
    regions.clear();
    object->bounds = {104, 0, 104, 120, 8, 120};
    EXPECT_TRUE(registry.ChangeRenderObject(object, kVYRRenderChangeMoved));
    registry.ProcessRenderChanges();
    EXPECT_EQ(regions.size(), 1u);

    // Change notices: 2 redraws the object, 3 its region.
    regions.clear();
    registry.ChangeRenderObject(object, kVYRRenderChangeRedrawObject);
    registry.ChangeRenderObject(object, kVYRRenderChangeRedrawRegion);
    registry.ProcessRenderChanges();
    // Two different notices for one object are not merged; each gives its own region, in the order
    // in which they came.
    EXPECT_EQ(regions, (std::vector<std::pair<Uint32, Uint32>>{{0, 0}, {3, 0}}));
}

// The region kind each notice of a static object gives: one whose region is redrawn fully when
// it shows or moves (a lot's ground cover) has its region redrawn on a change too, since drawn
// alone over the old picture a cover that turned translucent or lost its texture leaves the old
// cover showing.
TEST_F(RenderRegistry, AChangedObjectWhoseRegionIsRedrawnFullyHasItsRegionRedrawn)
{
    // The flags 0x0a and 0x1a carry bit 0x08, which turns the kind for a changed object from 0
    // into 1. A region notice gives 3 with or without that bit.
    const struct
    {
        Uint32 passFlags;
        Uint32 what;
        Uint32 kind;
    } rows[] = {{0x02, kVYRRenderChangeRedrawObject, 0},
                {0x02, kVYRRenderChangeRedrawRegion, 3},
                {0x0a, kVYRRenderChangeRedrawObject, 1},
                {0x0a, kVYRRenderChangeRedrawRegion, 3},
                {0x1a, kVYRRenderChangeRedrawObject, 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "flags " << row.passFlags << ", notice " << row.what);
        cKWRefPtr<cTestModelInstance> object = Object(row.passFlags);
        ASSERT_TRUE(registry.AddRenderObject(object));
        registry.ProcessRenderChanges();
        regions.clear();
        EXPECT_TRUE(registry.ChangeRenderObject(object, row.what));
        registry.ProcessRenderChanges();
        EXPECT_EQ(regions, (std::vector<std::pair<Uint32, Uint32>>{{row.kind, 0}}));
        registry.RemoveRenderObject(object);
        // A static object leaves only when the changes are processed, so this empties the registry
        // for the next row.
        registry.ProcessRenderChanges();
    }
}

TEST_F(RenderRegistry, DoesNotFileANonFiniteBox)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    // A refused object must look as if it had never been added: tag 0 and no record.
    cKWRefPtr<cTestModelInstance> bad = Object(0x01, {0, 0, nan, 16, 8, 16});
    EXPECT_FALSE(registry.AddRenderObject(bad));
    EXPECT_EQ(bad->tag, 0u);
    EXPECT_EQ(registry.GetRecordCount(), 0u);

    cKWRefPtr<cTestModelInstance> moving = Object(0x01);
    ASSERT_TRUE(registry.AddRenderObject(moving));
    moving->bounds = {0, 0, 0, inf, 8, 16};
    // Moving a filed object to an infinite box drops it from the registry, so its owner cannot
    // count on the record after a move.
    registry.MoveRenderObject(moving);
    EXPECT_EQ(registry.GetRecord(moving), nullptr);
    EXPECT_EQ(moving->tag, 0u);
}

TEST_F(RenderRegistry, AWideBoxGivesAPlaneRectangleOneUnitWide)
{
    Float32 rect[4];
    registry.ComputePlaneRect({0, 0, 0, 40000, 8, 16}, rect, 0);
    // A box too wide for the plane does not keep its true extent but comes back one unit wide. An
    // ordinary box keeps a positive width and stays at least half a unit inside the plane's edges.
    EXPECT_FLOAT_EQ(rect[2] - rect[0], 1.0f);
    registry.ComputePlaneRect({0, 0, 0, 16, 8, 16}, rect, 0);
    EXPECT_GT(rect[2], rect[0]);
    EXPECT_GE(rect[0], 0.5f);
    EXPECT_LE(rect[2], registry.GetPlaneSize() - 0.5f);
}

TEST_F(RenderRegistry, RebuildsOnZoomAndRotation)
{
    cKWRefPtr<cTestModelInstance> object = Object(0x02);
    ASSERT_TRUE(registry.AddRenderObject(object));
    registry.ProcessRenderChanges();
    // A copy, not a reference, because the rebuild files the objects anew and the earlier flags
    // are needed for comparison.
    const cVYRRenderRecord before = *registry.GetRecord(object);
    registry.Rebuild(1, 0, 1, 2);
    ASSERT_NE(registry.GetRecord(object), nullptr);
    EXPECT_EQ(registry.GetRecord(object)->flags, before.flags);
    // Zoom 3 reaches the limit set for buildings. The record's static flag is brought up to date
    // by ReevaluateStatic, after which the cell holding the object counts as dynamic.
    registry.SetZoom(3);
    registry.ReevaluateStatic();
    EXPECT_FALSE(registry.GetRecord(object)->flags & kVYRRecordStatic);
    const cVYRRenderRecord& record = *registry.GetRecord(object);
    EXPECT_TRUE(registry.IsCellDynamic(record.cells[0], record.cells[1]));
}

TEST(RendererDriver, PartialCopiesFollowTheDriverAndTheSetting)
{
    const struct
    {
        bool driverCopiesPartially;
        bool settingForbids;
        bool allowed;
    } rows[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.driverCopiesPartially << row.settingForbids);
        cRegionDriver driver;
        driver.regions.partial = row.driverCopiesPartially;
        cVYRRenderSettings settings;
        settings.SetBool(cIVYRRenderSettings::kNoPartialBackingStoreCopies, row.settingForbids);
        cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
        render->SetRenderSettings(&settings);
        render->SetDriver(&driver);
        EXPECT_EQ(render->ArePartialCopiesAllowed(), row.allowed);
        // The settings message reads them again.
        settings.SetBool(cIVYRRenderSettings::kNoPartialBackingStoreCopies, !row.settingForbids);
        cKWRefPtr<cKWMessage> message(new cKWMessage());
        message->SetType(kVYRMessageRenderSettingsChanged);
        render->DoMessage(message);
        // The setting has been flipped, so copies are now allowed exactly where it forbade them
        // before, provided the driver can make them: the second row goes from false to true, and
        // the third stays false.
        EXPECT_EQ(render->ArePartialCopiesAllowed(),
                  row.driverCopiesPartially && row.settingForbids);
        // The driver lives only for this pass of the loop and must be let go before it is
        // destroyed.
        render->SetDriver(nullptr);
    }
    VYRRendererCleanup();
}

// A city of 1024 x 2048 units with a terrain and its view, held by the application.
class RendererCityStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The chain from application to city to terrain to view has to stand before Init, which
        // already turns to the application to join its shutdown.
        terrain.view = static_cast<cIVYRRenderLayer*>(&view);
        city.terrain = &terrain;
        city.width = 1024.0f;
        city.depth = 2048.0f;
        app.city = &city;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        render->SetViewSize(320, 200);
        render->SetDriver(&driver);
        render->SetRenderSettings(&settings);
        ASSERT_TRUE(render->Init());
    }
    void TearDown() override
    {
        render->Shutdown();
        // Runs what the renderer left with the application, as the application's own shutdown
        // would. Without this the cleanup would still count as joined, and the next test's Init
        // would add no callback.
        for (const auto& [callback, context] : app.callbacks)
            callback(context);
        KWSetApplication(nullptr);
        SetGraphicsDriver(nullptr);
    }
    void PostCityInit()
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage());
        message->SetType(kVYRMessagePostCityInit);
        render->DoMessage(message);
    }

    cStartTerrainView view;
    cStartTerrain terrain;
    cStartCity city;
    cStartApp app;
    cRegionDriver driver;
    cVYRRenderSettings settings;
    cKWRefPtr<cVYR3DRender> render{new cVYR3DRender()};
};

TEST_F(RendererCityStart, TakesTheExtentTerrainAndViewHookOfTheCity)
{
    PostCityInit();
    EXPECT_EQ(render->GetViewTransform()->worldSizeX, 1024.0f);
    EXPECT_EQ(render->GetViewTransform()->worldSizeZ, 2048.0f);
    EXPECT_EQ(render->GetTerrain(), &terrain);
    EXPECT_EQ(terrain.postCityInits, 1);
    EXPECT_EQ(render->GetTerrainViewHook(), &view);
    EXPECT_TRUE(render->IsRenderHook(&view));
    // A second start keeps what is held.
    city.width = 512.0f;
    PostCityInit();
    // The extent is read again at each start, but the terrain already held is not started a second
    // time.
    EXPECT_EQ(render->GetViewTransform()->worldSizeX, 512.0f);
    EXPECT_EQ(terrain.postCityInits, 1);
    render->Shutdown();
    EXPECT_EQ(render->GetTerrain(), nullptr);
    // One reference is left, so the renderer has given back its own.
    EXPECT_EQ(terrain.references, 1u);
}

TEST_F(RendererCityStart, WithoutACityNothingChanges)
{
    app.city = nullptr;
    PostCityInit();
    // 4096 is the extent the view has before any city sets it.
    EXPECT_EQ(render->GetViewTransform()->worldSizeX, 4096.0f);
    EXPECT_EQ(render->GetTerrain(), nullptr);
    EXPECT_EQ(render->GetTerrainViewHook(), nullptr);
}

TEST_F(RendererCityStart, InitJoinsTheShutdownOnceAndTheCleanupLetsTheDriverGo)
{
    ASSERT_EQ(app.callbacks.size(), 1u);
    cKWRefPtr<cVYR3DRender> second(new cVYR3DRender());
    second->SetRenderSettings(&settings);
    ASSERT_TRUE(second->Init());
    // The cleanup is shared by all renderers, so a second Init adds no callback, and shutting that
    // renderer down leaves the driver and its regions in place.
    EXPECT_EQ(app.callbacks.size(), 1u);
    second->Shutdown();
    EXPECT_EQ(VYRGetGraphicsDriver(), &driver);
    EXPECT_TRUE(HasBackingRegions());
    // The pair is copied out before the list is cleared. Clearing it keeps TearDown from running
    // the same callback again.
    const auto [callback, context] = app.callbacks.front();
    app.callbacks.clear();
    callback(context);
    EXPECT_EQ(VYRGetGraphicsDriver(), nullptr);
    EXPECT_FALSE(HasBackingRegions());
    // Cleared, the cleanup can join the next run's shutdown.
    RegisterRendererCleanup();
    EXPECT_EQ(app.callbacks.size(), 1u);
}

TEST(RendererLifecycle, InitTakesTheApplicationsRenderSettings)
{
    cVYRRenderSettings settings;
    settings.SetBool(cIVYRRenderSettings::kNoPartialBackingStoreCopies, true);
    cStartApp app;
    app.settings = &settings;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    cRegionDriver driver;
    driver.regions.partial = true;
    cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
    render->SetDriver(&driver);
    // Before Init the renderer has no settings, so the driver's ability alone decides.
    EXPECT_TRUE(render->ArePartialCopiesAllowed());
    ASSERT_TRUE(render->Init());
    // The application's settings forbid partial copies.
    EXPECT_FALSE(render->ArePartialCopiesAllowed());
    render->Shutdown();
    // The callbacks also make the shared state drop the driver, which is a local of this test.
    for (const auto& [callback, context] : app.callbacks)
        callback(context);
    KWSetApplication(nullptr);
}

} // namespace
