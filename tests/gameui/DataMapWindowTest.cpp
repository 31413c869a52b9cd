#include "app/VYRAppMessages.h"
#include "app/cVYRAnimationTickManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "city/cVYRZurGrid.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/datamap/cVYRMapViewOccupantFilter.h"
#include "gameui/datamap/cVYRWinMapView.h"
#include "gameui/minimap/cVYRWinMiniMap.h"
#include "gameui/panels/VYRGameDirectors.h"
#include "gfx/2d/cKWBitmap.h"
#include "render/VYRCurrentView.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/overlays/cVYRGridOverlay.h"
#include "render/view/cVYRViewProjection.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPixelFormat.h"
#include "resdb/cTRHBuffer.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/StandIn.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerDefaults.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/simulation/GrowthDeveloperStandIn.h"
#include "tests/simulation/LandValueSimulatorDefaults.h"
#include "tests/simulation/PoliceStandIn.h"
#include "tests/simulation/PollutionStandIn.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/simulation/WeatherSimulatorDefaults.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/simulation/cTestTrafficSimulator.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/util/FakeClock.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinFlatRect.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// The land value of the test city: a real grid the test fills.
class cMapLandValue final : public cStandIn<cLandValueSimulatorDefaults>
{
public:
    Uint8 GetLandValue(Sint32, Sint32) const override { return 0; }
    cIVYRZurGridUint8* GetLandValueGrid() const override { return grid.get(); }
    cKWRefPtr<cVYRZurGridUint8> grid;
};

class cMapPollution final : public cPollutionStandIn
{
public:
    cIVYRZurGridSint16* GetPollutionGrid(Uint32 kind) override
    {
        return kind == 0 ? air.get() : nullptr;
    }
    cKWRefPtr<cVYRZurGridSint16> air;
};

// The definitions the tests load: land value, police without a grid, air pollution and the
// traffic flow map, each with its kind and a ramp from transparent to opaque colours.
constexpr Uint32 kMapLandRamp[] = {0, 0x00000000, 255, 0xff00ff00};

// A city of 32 x 32 cells with a message server, a tick manager, the definitions, a renderer
// stand-in, the real minimap (0x4203, 32 x 32 pixels) and the data map window made by the
// window-class factory, both under the root as the city screen lays them out.
class DataMapWindow : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        messages->Init();
        commands->Init();
        frameWork.AddSystemService(ticks);
        ticks->Init();
        resources = new cKWPersistResourceManager();
        frameWork.AddSystemService(resources);
        city = new cVYRCity();
        city->SetCitySize(32 * 16.0f, 32 * 16.0f);
        SetVYRCity(city.get());
        land.grid = new cVYRZurGridUint8();
        land.grid->Init();
        land.grid->SetCellSize(1);
        pollution.air = new cVYRZurGridSint16();
        pollution.air->Init();
        pollution.air->SetCellSize(1);
        gVYRCachedCitySubsystems[kVYRSubsystemLandValueSimulator] =
            static_cast<cIVYRLandValueSimulator*>(&land);
        gVYRCachedCitySubsystems[kVYRSubsystemPollutionSimulator] =
            static_cast<cIVYRPollutionSimulator*>(&pollution);
        VYRSetCurrent3DRender(&scene);
        Define(2, {{0x4a0b47e5, {2}},
                   {0x4a0b47e4, {std::begin(kMapLandRamp), std::end(kMapLandRamp)}},
                   {0x4a0b47f2, {0xffff0000, 0, 0xff0000ff}},
                   {0x4a0b47f3, {0x4a0b7001, 0x4a0b7002, 0x4a0b7003}}});
        Define(3, {{0x4a0b47e5, {3}}, {0x4a0b47e4, {0, 0x00000000, 255, 0xff0000ff}}});
        Define(8, {{0x4a0b47e5, {8}},
                   {0x4a0b47e4, {0, 0xff000000, 128, 0x00000000, 255, 0xffff0000}},
                   {0x4a0b47ec, {100}}});
        Define(76, {{0x4a0b47e5, {76}}});

        mini = new cVYRWinMiniMap(&manager, nullptr);
        mini->SetID(0x4203);
        mini->SetArea(40, 10, 72, 42);
        root->AddChild(mini.get());
        ASSERT_TRUE(mini->Init());
        cKWRefPtr<cIKWWinGen> gen;
        ASSERT_TRUE(GetWindowClassDirector()->GetClassObject(kVYRWinMapViewClassID, kKWWinGenIID,
                                                             gen.AsPPVoid()));
        ASSERT_TRUE(gen && gen->GetWindow());
        ASSERT_TRUE(gen->GetWindow()->QueryInterface(kVYRWinMapViewIID, map.AsPPVoid()));
        view = static_cast<cVYRWinMapView*>(map.get());
        view->SetWinMgr(&manager);
        manager.RegisterWindow(view);
        view->SetID(kVYRWinMapViewWindowID);
        ASSERT_TRUE(root->AddChild(view));
    }
    void TearDown() override
    {
        if (view)
        {
            root->RemoveChild(view);
            view->Shutdown();
        }
        view = nullptr;
        map.Reset();
        root->RemoveChild(mini.get());
        mini->Shutdown();
        mini.Reset();
        VYRSetCurrent3DRender(nullptr);
        gVYRCachedCitySubsystems[kVYRSubsystemLandValueSimulator] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemPollutionSimulator] = nullptr;
        land.grid.Reset();
        pollution.air.Reset();
        SetVYRCity(nullptr);
        city.Reset();
        frameWork.RemoveSystemService(resources);
        resources.Reset();
        ticks->Shutdown();
        frameWork.RemoveSystemService(ticks);
        commands->Shutdown();
        messages->Shutdown();
        frameWork.RemoveSystemService(commands);
        frameWork.RemoveSystemService(messages);
        cControlDrawWorld::TearDown();
    }
    // A definition exemplar of the view with Uint32 (array) properties.
    void Define(Uint32 v, const std::map<Uint32, std::vector<Uint32>>& properties,
                const std::map<Uint32, bool>& flags = {})
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, kVYRDataViewGroup,
                                        kVYRDataViewInstanceBase + v);
        exemplar->SetKey(key);
        for (const auto& [id, values] : properties)
            if (values.size() == 1 && id != 0x4a0b47e4 && id != 0x6b7c5cdd && id != 0x4a0b47f2 &&
                id != 0x4a0b47f3)
                SetPropertyUint32(exemplar->GetPropertySet(), id, values.front());
            else
                SetPropertyUint32Array(exemplar->GetPropertySet(), id, values);
        for (const auto& [id, value] : flags)
            SetPropertyBool(exemplar->GetPropertySet(), id, value);
        resources->RemoveResource(key);
        ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
    }
    void Deliver(Uint32 type)
    {
        const cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        messages->Send(message.get());
    }
    void Ready() { Deliver(kVYRMessagePostCityInit); }
    void Tick()
    {
        const cKWRefPtr<cKWMessage> tick = KWCreateMessage(kVYRMessageAnimationTick);
        view->DoMessage(tick.get());
    }
    Uint32 OverlayPixel(Sint32 x, Sint32 y)
    {
        cIKWBitmap* image = mini->GetOverlayImage();
        return image ? VYRMapPixelsOf(image).At(x, y) : 0xdeadbeef;
    }
    // A panel window of the class under the root, as the layout makes it.
    template <typename T>
    cKWRefPtr<T> Child(Uint32 id, KWRect area, bool visible = true)
    {
        cKWRefPtr<T> child(new T());
        child->SetWinMgr(&manager);
        manager.RegisterWindow(child.get());
        child->SetID(id);
        child->SetArea(area.left, area.top, area.right, area.bottom);
        root->AddChild(child.get());
        child->Init();
        child->SetFlag(kKWWinFlagVisible, visible);
        return child;
    }
    bool Checked(Uint32 id)
    {
        cKWRefPtr<cIKWWinBtn> button;
        return root->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button &&
               button->IsChecked();
    }
    bool Press(Uint32 id)
    {
        return view->DoWinMsg(KWWinMsg{kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cFakeClock clock;
    cKWRefPtr<cVYRAnimationTickManager> ticks{new cVYRAnimationTickManager()};
    cKWRefPtr<cKWPersistResourceManager> resources;
    cKWRefPtr<cVYRCity> city;
    cMapLandValue land;
    cMapPollution pollution;
    cTestRenderScene scene;
    cKWRefPtr<cVYRWinMiniMap> mini;
    cKWRefPtr<cIVYRWinMapView> map;
    cVYRWinMapView* view = nullptr;
};

} // namespace

TEST_F(DataMapWindow, EveryInterfaceAnswersEveryIdWithOneCount)
{
    cKWRefPtr<cIKWMessageTarget> target;
    ASSERT_TRUE(map->QueryInterface(kKWMessageTargetIID, target.AsPPVoid()));
    const Uint32 ids[] = {kVYRWinMapViewIID, kKWMessageTargetIID, kKWWinGenIID,
                          kKWWinIID,         kKWUnknownIID,       0xe98b2f57};
    cIKWUnknown* const from[] = {map.get(), target.get(), static_cast<cIKWWin*>(view)};
    for (cIKWUnknown* source : from)
        for (const Uint32 id : ids)
        {
            void* out = nullptr;
            EXPECT_TRUE(source->QueryInterface(id, &out)) << std::hex << id;
            static_cast<cIKWUnknown*>(out)->Release();
        }
    void* out = nullptr;
    EXPECT_FALSE(map->QueryInterface(0x12345678, &out));
    // The game's class registry, through which the city screen's layout makes it, knows it.
    cKWRefPtr<cIVYRWinMapView> made;
    EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRWinMapViewClassID, kVYRWinMapViewIID,
                                                   made.AsPPVoid()));
    EXPECT_TRUE(made);
    // One count: a reference through one part is one through all.
    const Uint32 before = view->AddRef() - 1;
    target->AddRef();
    EXPECT_EQ(map->Release(), before + 1);
    EXPECT_EQ(view->Release(), before);
}

TEST_F(DataMapWindow, TheViewStackChoosesTheView)
{
    Ready();
    // Hide works on the panel, which the layout gives.
    cKWRefPtr<KWWinGen> collapsed = Child<KWWinGen>(kVYRMapPanelCollapsedID, {0, 0, 9, 9}, false);
    struct sStep
    {
        char op; // 'p' push, 'r' remove, 'b' base, 's' show, 'h' hide
        Uint32 view;
        Uint32 shown;
    } steps[] = {
        {'p', 2, 2},
        {'p', 3, 3},
        {'p', 3, 3},
        {'r', 3, 3},
        {'r', 3, 2},
        // With the panel hidden and the stack empty there is no view, whatever the base.
        {'b', 8, 2},
        {'r', 2, 0},
        {'s', 0, 8},
        {'p', 2, 2},
        {'r', 2, 8},
        {'h', 0, 0},
    };
    for (const sStep& s : steps)
    {
        switch (s.op)
        {
            case 'p':
                map->PushView(s.view);
                break;
            case 'r':
                map->RemoveView(s.view);
                break;
            case 'b':
                map->SetBaseView(s.view);
                break;
            case 's':
                view->Show();
                break;
            case 'h':
                view->Hide();
                break;
        }
        EXPECT_EQ(view->GetEffectiveView(), s.shown) << s.op << " " << s.view;
        EXPECT_EQ(view->GetSelectedView(), s.shown ? kVYRDataViewInstanceBase + s.shown : 0u)
            << s.op << " " << s.view;
    }
}

TEST_F(DataMapWindow, RemovingAViewThatIsNotStackedDoesNotRefresh)
{
    Ready();
    cKWRefPtr<KWWinGen> frame = Child<KWWinGen>(kVYRMapLegendFrameID, {0, 0, 10, 10});
    cKWRefPtr<KWWinText> title = Child<KWWinText>(kVYRMapLegendTitleID, {0, 0, 10, 10});
    map->PushView(2);
    title->SetCaption(cPXString("kept"));
    map->RemoveView(9);
    EXPECT_STREQ(title->GetCaption().ToChar(), "kept");
    map->RemoveView(2);
    EXPECT_STRNE(title->GetCaption().ToChar(), "kept") << "a real removal fills the legend";
}

TEST_F(DataMapWindow, NothingIsSelectedOrPaintedBeforeTheCityIsReady)
{
    map->PushView(2);
    Tick();
    EXPECT_EQ(view->GetSelectedView(), 0u);
    EXPECT_EQ(mini->GetOverlayImage(), nullptr);
    Ready();
    map->RemoveView(2);
    map->PushView(2);
    EXPECT_EQ(view->GetSelectedView(), kVYRDataViewInstanceBase + 2);
    ASSERT_NE(mini->GetOverlayImage(), nullptr);
    Deliver(kVYRMessagePreCityShutdown);
    EXPECT_FALSE(view->IsCityReady());
}

TEST_F(DataMapWindow, RedrawsWaitForTheirMessageAndTheirInterval)
{
    Ready();
    map->PushView(2);
    const Uint32 first = view->GetLastRedraw();
    struct sStep
    {
        Uint32 message; // 0 for none
        Uint32 advanceMs;
        bool redrawn;
    } steps[] = {
        // Another kind's map changing does not make the view dirty.
        {kVYRMessagePollutionAirChange, 5000, false},
        // Its own map's message, long after the last redraw: at once.
        {kMessageTypeLandValueMapChanged, 0, true},
        // Within 1000 ms of the last redraw it waits, still dirty.
        {kMessageTypeLandValueMapChanged, 999, false},
        {0, 1, true},
        {0, 5000, false},
    };
    Uint32 last = first;
    for (const sStep& s : steps)
    {
        if (s.message)
            Deliver(s.message);
        clock.AdvanceMilliseconds(s.advanceMs);
        Tick();
        EXPECT_EQ(view->GetLastRedraw() != last, s.redrawn) << std::hex << s.message;
        last = view->GetLastRedraw();
    }
}

TEST_F(DataMapWindow, TheTrafficFlowMapIsAlwaysDirtyAndRedrawsFourTimesASecond)
{
    Ready();
    map->PushView(76);
    EXPECT_EQ(view->GetMapKind(), kVYRMapKindTrafficFlow);
    Uint32 last = view->GetLastRedraw();
    const std::pair<Uint32, bool> steps[] = {{249, false}, {1, true}, {250, true}, {100, false}};
    for (const auto& [ms, redrawn] : steps)
    {
        clock.AdvanceMilliseconds(ms);
        Tick();
        EXPECT_EQ(view->GetLastRedraw() != last, redrawn) << ms;
        last = view->GetLastRedraw();
    }
}

// The city camera's own message of a turn makes the view dirty, as the map's icons are turned
// back against the view; a new zoom alone does not.
TEST_F(DataMapWindow, TheCamerasTurnMakesTheViewDirtyButANewZoomAloneDoesNot)
{
    Ready();
    map->PushView(2);
    cVYRViewProjection projection;
    cVYRCameraControl camera;
    camera.SetViewSize(640, 480);
    camera.SetViewParams(512.0f, 512.0f);
    camera.AttachView({256, 0, 256}, &projection);
    const struct
    {
        Sint32 zoom, rotation;
        bool dirty;
    } cases[] = {{2, 0, false}, {2, 1, true}, {3, 3, true}, {0, 3, false}, {0, 0, true}};
    for (const auto& c : cases)
    {
        clock.AdvanceMilliseconds(2000);
        view->RedrawMap();
        ASSERT_FALSE(view->IsDirty());
        ASSERT_TRUE(camera.SetZoomAndRotation(c.zoom, c.rotation));
        EXPECT_EQ(view->IsDirty(), c.dirty) << c.zoom << "," << c.rotation;
    }
    camera.DetachView();
}

TEST_F(DataMapWindow, ALandValueGridIsPaintedIntoTheMinimapAndOnTheGround)
{
    land.grid->SetCellValue(3, 5, 255);
    land.grid->SetCellValue(31, 31, 255);
    land.grid->SetCellValue(4, 5, 128);
    Ready();
    map->PushView(2);
    ASSERT_NE(mini->GetOverlayImage(), nullptr);
    const auto& premultiplied = view->GetPremultipliedPalette();
    // One pixel per cell: x is the cell's x, y its z.
    EXPECT_EQ(OverlayPixel(3, 5), premultiplied[255]);
    EXPECT_EQ(OverlayPixel(31, 31), premultiplied[255]);
    EXPECT_EQ(OverlayPixel(4, 5), premultiplied[128]);
    EXPECT_EQ(OverlayPixel(0, 0), premultiplied[0]);
    EXPECT_EQ(view->GetPalette()[128], 0x80008000u) << "half way along the ramp";
    // The zones give way to the view on the minimap.
    EXPECT_EQ(mini->GetLayerFlags() & kMiniMapLayerZones, 0u);

    // The ground overlay went to the renderer and holds the cells that have a colour.
    ASSERT_EQ(scene.hooks.size(), 1u);
    EXPECT_EQ(scene.hooks[0].phase, 5u);
    EXPECT_EQ(scene.hooks[0].order, 1000u);
    ASSERT_NE(view->GetGroundOverlay(), nullptr);
    EXPECT_EQ(view->GetGroundOverlay()->GetColours().size(), 3u);
    // A repaint lays the cells again with their own colours, none left over.
    land.grid->SetCellValue(31, 31, 0);
    view->RedrawMap();
    EXPECT_EQ(view->GetGroundOverlay()->GetColours().size(), 2u);

    // No view: the overlay goes, the zones come back.
    map->RemoveView(2);
    EXPECT_EQ(mini->GetOverlayImage(), nullptr);
    EXPECT_NE(mini->GetLayerFlags() & kMiniMapLayerZones, 0u);
    view->Shutdown();
    EXPECT_TRUE(scene.hooks.empty()) << "the overlay leaves the renderer at shutdown";
}

TEST_F(DataMapWindow, AnEmptyOrMissingGridPaintsNothingButAnEmptyImage)
{
    Ready();
    // Police has no simulator here; the land value grid of a city with no cells is empty.
    map->PushView(3);
    ASSERT_NE(mini->GetOverlayImage(), nullptr);
    EXPECT_EQ(OverlayPixel(0, 0), 0u);
    map->RemoveView(3);
    land.grid.Reset();
    land.grid = new cVYRZurGridUint8();
    land.grid->Init();
    map->PushView(2);
    ASSERT_NE(mini->GetOverlayImage(), nullptr);
    EXPECT_EQ(OverlayPixel(5, 5), 0u);
}

TEST_F(DataMapWindow, SixteenBitCellsMapOntoThePaletteByTheRange)
{
    struct sSigned
    {
        Sint16 value;
        Uint32 range;
        Uint8 index;
    } signedCases[] = {
        {0, 256, 128},   {32767, 256, 255}, {-32768, 256, 0}, {100, 100, 255},
        {200, 100, 255}, {-200, 100, 0},    {50, 100, 191},   {-1, 256, 127},
    };
    for (const sSigned& c : signedCases)
    {
        const Sint64 scale = c.range > 1 ? 0x7FFF00 / Sint64(c.range) : 256;
        EXPECT_EQ(cVYRWinMapView::IndexOfSint16(c.value, scale), c.index) << c.value;
    }
    // The scale of a range of 1000 is 0xFFFF00 / 1000 = 16776; without a range it is 256.
    struct sUnsigned
    {
        Uint16 value;
        Uint64 scale;
        Uint8 index;
    } unsignedCases[] = {{1000, 16776, 255}, {2000, 16776, 255}, {500, 16776, 127},
                         {65535, 256, 255},  {256, 256, 1},      {0, 16776, 0}};
    for (const sUnsigned& c : unsignedCases)
        EXPECT_EQ(cVYRWinMapView::IndexOfUint16(c.value, c.scale), c.index) << c.value;
    const std::pair<Float32, Uint8> floats[] = {{3.9f, 3},  {255.0f, 255},      {256.0f, 0},
                                                {-0.5f, 0}, {std::nanf(""), 0}, {1e20f, 0}};
    for (const auto& [value, index] : floats)
        EXPECT_EQ(cVYRWinMapView::IndexOfFloat32(value), index) << value;

    // Through the window: the air pollution grid with its range of 100.
    pollution.air->SetCellValue(1, 1, 100);
    pollution.air->SetCellValue(2, 1, -100);
    Ready();
    map->PushView(8);
    const auto& premultiplied = view->GetPremultipliedPalette();
    EXPECT_EQ(OverlayPixel(1, 1), premultiplied[255]);
    EXPECT_EQ(OverlayPixel(2, 1), premultiplied[0]);
    EXPECT_EQ(OverlayPixel(3, 1), premultiplied[128]);
}

TEST_F(DataMapWindow, DefinitionsTakeTheirDefaultsAndKeepWhatTheyLeaveOut)
{
    Ready();
    struct sCase
    {
        const char* what;
        std::map<Uint32, std::vector<Uint32>> properties;
        Uint32 range;
        Uint64 scaleU16;
        Sint64 scaleS16;
        Uint32 palette128;
        size_t trafficTypes;
        bool smoothing;
    } cases[] = {
        {"a range of 1 keeps the scales", {{0x4a0b47ec, {1}}}, 1, 256, 256, 0x80008000, 0, false},
        {"a range of 1000", {{0x4a0b47ec, {1000}}}, 1000, 16776, 8388, 0x80008000, 0, false},
        {"a range of 2^24 keeps the scales",
         {{0x4a0b47ec, {0x1000000}}},
         0x1000000,
         256,
         256,
         0x80008000,
         0,
         false},
        {"a range of 0 divides by nothing", {{0x4a0b47ec, {0}}}, 0, 256, 256, 0x80008000, 0, false},
        {"a range near 2^32",
         {{0x4a0b47ec, {0xffffffff}}},
         0xffffffff,
         256,
         256,
         0x80008000,
         0,
         false},
        // A stray index after the last pair is left out; without one whole pair the palette
        // stays.
        {"a stray ramp index",
         {{0x4a0b47e4, {7, 0xffffffff, 9}}},
         256,
         256,
         256,
         0xffffffff,
         0,
         false},
        {"half a pair", {{0x4a0b47e4, {7}}}, 256, 256, 256, 0x80008000, 0, false},
        {"ten traffic types",
         {{0x6b7c5cdd, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x10a}}},
         256,
         256,
         256,
         0x80008000,
         8,
         false},
        // Absent traffic types keep the last view's.
        {"a footprint mask smooths", {{0x4a0b47e8, {6}}}, 256, 256, 256, 0x80008000, 8, true},
    };
    for (const sCase& c : cases)
    {
        // Start from the land value view each time, so that what a case leaves out is kept.
        map->SetBaseView(0);
        view->Show();
        map->SetBaseView(2);
        Define(9, c.properties);
        map->SetBaseView(9);
        EXPECT_EQ(view->GetSelectedView(), kVYRDataViewInstanceBase + 9) << c.what;
        EXPECT_EQ(view->GetValueRange(), c.range) << c.what;
        EXPECT_EQ(view->GetScaleU16(), c.scaleU16) << c.what;
        EXPECT_EQ(view->GetScaleS16(), c.scaleS16) << c.what;
        EXPECT_EQ(view->GetPalette()[128], c.palette128) << c.what;
        EXPECT_EQ(view->GetTrafficTypes().size(), c.trafficTypes) << c.what;
        EXPECT_EQ(view->IsSmoothing(), c.smoothing) << c.what;
        EXPECT_EQ(view->GetMapKind(), 0u) << c.what << ": no kind is kind 0";
        map->SetBaseView(0);
    }
}

TEST_F(DataMapWindow, AViewThatDoesNotLoadKeepsTheFieldsAndHearsNoMapMessages)
{
    Ready();
    map->PushView(2);
    ASSERT_FALSE(view->GetRegisteredMessages().empty());
    EXPECT_TRUE(view->SelectView(2)) << "the same view again changes nothing";
    EXPECT_FALSE(view->SelectView(55));
    EXPECT_EQ(view->GetSelectedView(), kVYRDataViewInstanceBase + 2);
    EXPECT_EQ(view->GetMapKind(), 2u);
    EXPECT_TRUE(view->GetRegisteredMessages().empty());
    Deliver(kMessageTypeLandValueMapChanged);
    EXPECT_FALSE(view->IsDirty());
}

TEST_F(DataMapWindow, ThePanelsButtonsChooseViewsAndFillTheLegend)
{
    Ready();
    cKWRefPtr<KWWinGen> panel = Child<KWWinGen>(kVYRMapPanelID, {0, 0, 440, 150}, false);
    cKWRefPtr<KWWinGen> collapsed = Child<KWWinGen>(kVYRMapPanelCollapsedID, {0, 0, 9, 9}, false);
    cKWRefPtr<KWWinGen> frame = Child<KWWinGen>(kVYRMapLegendFrameID, {0, 0, 440, 150});
    cKWRefPtr<KWWinGen> legend = Child<KWWinGen>(kVYRMapLegendID, {0, 0, 440, 150});
    cKWRefPtr<KWWinGen> police = Child<KWWinGen>(kVYRMapPoliceExtraID, {0, 0, 9, 9}, false);
    cKWRefPtr<KWWinText> title = Child<KWWinText>(kVYRMapLegendTitleID, {0, 0, 100, 16});
    std::vector<cKWRefPtr<KWWinText>> labels;
    std::vector<cKWRefPtr<KWWinFlatRect>> swatches;
    for (Uint32 i = 0; i < kVYRMapLegendRows; ++i)
    {
        labels.push_back(Child<KWWinText>(kVYRMapLegendLabelBase + i, {0, 0, 80, 16}));
        swatches.push_back(Child<KWWinFlatRect>(kVYRMapLegendSwatchBase + i, {0, 0, 20, 14}));
    }
    std::map<Uint32, cKWRefPtr<KWWinBtn>> buttons;
    for (const Uint32 id : {0x5001u, 0x5003u, 0x500Au, 0x500Eu})
        buttons[id] = Child<KWWinBtn>(id, {0, 0, 20, 20});

    view->Show();
    EXPECT_TRUE(view->IsVisible());
    EXPECT_TRUE(Checked(0x5001)) << "the first show picks the first view";
    EXPECT_EQ(buttons[0x500A]->GetNotifyTarget(), static_cast<cIKWWin*>(view));

    Press(0x500A);
    EXPECT_EQ(view->GetBaseView(), 2u);
    EXPECT_EQ(view->GetMainView(), 2u);
    EXPECT_EQ(view->GetSelectedView(), kVYRDataViewInstanceBase + 2);
    EXPECT_TRUE(Checked(0x500A));
    EXPECT_FALSE(Checked(0x5001));
    // Row 0 at the top; colour 0 leaves row 1 hidden though it has a label; row 2 next.
    EXPECT_TRUE(swatches[0]->GetFlag(kKWWinFlagVisible));
    EXPECT_EQ(swatches[0]->GetLeft(), 371);
    EXPECT_EQ(swatches[0]->GetTop(), 61);
    EXPECT_EQ(labels[0]->GetLeft(), 278);
    EXPECT_EQ(labels[0]->GetTop(), 24);
    EXPECT_FALSE(swatches[1]->GetFlag(kKWWinFlagVisible));
    EXPECT_FALSE(labels[1]->GetFlag(kKWWinFlagVisible));
    EXPECT_TRUE(swatches[2]->GetFlag(kKWWinFlagVisible));
    const Sint32 rowHeight = (labels[0]->GetHeight() + 17) / 18 * 18;
    EXPECT_EQ(swatches[2]->GetTop(), 61 + rowHeight);
    EXPECT_EQ(labels[2]->GetTop(), 24 + rowHeight);
    cKWRefPtr<cIKWWinFlatRect> swatch;
    ASSERT_TRUE(swatches[2]->QueryInterface(kKWWinFlatRectIID, swatch.AsPPVoid()));
    Uint8 red = 1, green = 1, blue = 0;
    swatch->GetFillColorRGB(red, green, blue);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(blue, 255);
    EXPECT_FALSE(swatches[3]->GetFlag(kKWWinFlagVisible)) << "rows past the colours stay hidden";

    // The police view shows its extra control.
    Press(0x5003);
    EXPECT_TRUE(view->IsPoliceExtra());
    EXPECT_TRUE(police->GetFlag(kKWWinFlagVisible));
    Press(0x500E);
    EXPECT_FALSE(view->IsPoliceExtra());
    EXPECT_FALSE(police->GetFlag(kKWWinFlagVisible));

    // Closing hides the panel: no view is shown.
    Press(0xea2871d9);
    EXPECT_FALSE(view->IsVisible());
    EXPECT_EQ(view->GetSelectedView(), 0u);
}

TEST_F(DataMapWindow, NoTickRegistrationOutlivesTheWindow)
{
    Ready();
    map->PushView(76);
    root->RemoveChild(view);
    view->Shutdown();
    view = nullptr;
    map.Reset();
    // A tick after the window is gone reaches no one (the sanitiser sees any stale target).
    ticks->Tick();
    Ready();
    ticks->Tick();
}

TEST_F(DataMapWindow, TheTrafficSwitchesEnableTheTrafficButtonsAndTheRestoreButtonPicksTheGroup)
{
    Define(9, {{0x4a0b47e5, {9}}});
    Ready();
    std::map<Uint32, cKWRefPtr<KWWinBtn>> buttons;
    for (const Uint32 id : {0x5001u, 0x5005u, 0x5008u, 0x8001u, 0x8002u, 0x8003u, 0x800Bu})
        buttons[id] = Child<KWWinBtn>(id, {0, 0, 20, 20});
    cKWRefPtr<KWWinGen> collapsed = Child<KWWinGen>(kVYRMapPanelCollapsedID, {0, 0, 9, 9}, false);
    cKWRefPtr<KWWinGen> groups = Child<KWWinGen>(kVYRMapGroupsID, {0, 0, 9, 9}, false);
    cKWRefPtr<KWWinGen> legend = Child<KWWinGen>(kVYRMapLegendID, {0, 0, 9, 9}, false);
    view->Show();
    // The first show switches the street map on and the trip buttons off.
    EXPECT_TRUE(Checked(0x8001));
    EXPECT_FALSE(buttons[0x800B]->GetFlag(kKWWinFlagEnabled));
    struct sStep
    {
        Uint32 button;
        Uint32 base;
        bool tripsEnabled;
        bool groupsShown;
    } steps[] = {
        {0x5008, 9, false, true},      // traffic with the street map on: view 9
        {0x8002, 76, true, true},      // trips: the traffic group's last view
        {0x800B, 84, true, true},      // commutes
        {0x5001, 0, true, false},      // a main view goes back to the legend
        {0x4a32ca92, 0, true, false},  // restore: the main view
        {0x5008, 84, true, true},      // traffic again, trips still on: the last trip view
        {0x8001, 9, false, true},      // the street map disables the trip buttons again
        {0x4a32ca92, 9, false, true},  // restore while the street map shows: the traffic group
        {0x5005, 40, false, true},     // the development group's first view
        {0x0a32cac3, 40, false, false} // collapse
    };
    for (const sStep& s : steps)
    {
        Press(s.button);
        EXPECT_EQ(view->GetBaseView(), s.base) << std::hex << s.button;
        EXPECT_EQ(buttons[0x800B]->GetFlag(kKWWinFlagEnabled), s.tripsEnabled)
            << std::hex << s.button;
        EXPECT_EQ(groups->GetFlag(kKWWinFlagVisible), s.groupsShown) << std::hex << s.button;
    }
}

TEST_F(DataMapWindow, TheZoneColoursOfTheCityViewGoToTheMinimap)
{
    mini->SetFlags(0, kMiniMapLayerZones | kMiniMapLayerOverlayOnly);
    mini->SetZoneColour(12, 0x123456);
    view->SetTargetZoneColours();
    EXPECT_EQ(mini->GetLayerFlags(), 0u);
    const Uint32 colours[] = {0,        0x00FF00, 0x44CC22, 0x1E911E, 0x5B81D0, 0x3D6EB8,
                              0x3C42AD, 0xD0D030, 0xC6B733, 0xBC9F37, 0};
    for (Uint32 i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(mini->GetZoneColour(i) & 0xffffff, colours[i]) << i;
    EXPECT_EQ(mini->GetZoneColour(12) & 0xffffff, 0u) << "the others are cleared";
}

namespace
{

// The residential simulator's quotient and age grids, made as the real one makes them.
class cMapResidential final : public cResidentialStandIn
{
public:
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override
    {
        out = 0.0f;
        return &out;
    }
    void CreateAverageEQGrid(cIVYRZurGridFloat32** out, Float32* low, Float32* high) override
    {
        // A new grid with a reference for the caller, which must release it.
        auto* grid = new cVYRZurGridFloat32();
        grid->Init();
        grid->SetCellSize(1);
        for (const auto& [cell, value] : education)
            grid->SetCellValue(cell.first, cell.second, value);
        grid->AddRef();
        made = grid;
        *out = grid;
        *low = 0.0f;
        *high = 200.0f;
    }
    cIVYRZurGridUint8* GetAgeGrid() const override { return age.get(); }
    std::map<std::pair<Sint32, Sint32>, Float32> education;
    cKWRefPtr<cVYRZurGridUint8> age;
    cVYRZurGridFloat32* made = nullptr;
};

class cMapWeather final : public cStandIn<cWeatherSimulatorDefaults>
{
public:
    Sint32 GetSeason() const override { return 0; }
    Sint32 GetMoistureLevelAt(Float32, Float32) const override { return 0; }
    const std::vector<std::vector<Uint8>>* GetMoistureMap() const override { return &moisture; }
    std::vector<std::vector<Uint8>> moisture;
};

// A growth developer's record: the grids and the growth candidates it keeps.
class cMapGrowth final : public cGrowthDeveloperStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(cIKWPropertyHolder*) override { return true; }
    bool Shutdown() override { return true; }
    std::vector<sVYRGrowthCandidate>* GetGrowthCandidates() override { return &candidates; }
    cIVYRZurGridSint16* GetDesirabilityGrid() const override { return desirability.get(); }
    cIVYRZurGridUint16* GetExistingCapacityGrid() const override { return capacity.get(); }
    cIVYRZurGridSint16* GetPopulationGrid() const override { return population.get(); }
    cKWRefPtr<cVYRZurGridSint16> desirability, population;
    cKWRefPtr<cVYRZurGridUint16> capacity;
    std::vector<sVYRGrowthCandidate> candidates;
};

class cMapDevelopment final : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    void ListPloppableBuildings(std::vector<Uint32>&) const override {}
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    void OnLotCreated(cIVYRLot*) override {}
    cIVYROccupant* GetLotBuildingOccupant(cIVYRLot*) override { return nullptr; }
    void OnPendingLotRemoved(cIVYRLot*) override {}
    bool BuildOnLot(cIVYRLot*, Uint32) override { return false; }
    const sVYRBuildingRecord* FindBuildingRecord(Uint32) const override { return nullptr; }
    void ReleaseConstructionResources(Uint16) override {}
    cIVYRGrowthDeveloper* GetDeveloper(Uint32 code) const override
    {
        const auto it = developers.find(code);
        return it == developers.end() ? nullptr : it->second;
    }
    std::map<Uint32, cIVYRGrowthDeveloper*> developers;
};

// The published turn counts of the cells, by (x, z, travel type).
class cMapTraffic final : public cStandIn<cTestTrafficSimulator>
{
public:
    const sVYRCellModeRecord& GetCellModeRecord(Sint32 x, Sint32 z, Uint32 type,
                                                bool) const override
    {
        static const sVYRCellModeRecord kNone;
        const auto it = records.find({x, z, type});
        return it == records.end() ? kNone : it->second;
    }
    Float32 GetCellTripRate(Uint32 type, Sint32 x, Sint32 z) const override
    {
        return Float32(GetCellModeRecord(x, z, type, false).publishedTotal);
    }
    // Turns from side `from` to side `to`, as many as count, in the cell.
    void Turns(Sint32 x, Sint32 z, Uint32 type, Uint32 from, Uint32 to, Uint16 count)
    {
        sVYRCellModeRecord& record = records[{x, z, type}];
        record.publishedTurns[from * 4 + to] += count;
        record.publishedTotal += count;
    }
    std::map<std::tuple<Sint32, Sint32, Uint32>, sVYRCellModeRecord> records;
};

// The lots of the city, real lots over their cells.
class cMapLots final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList& list, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        for (const auto& lot : lots)
            list.push_back(cKWRefPtr<cIVYRLot>(lot.get()));
        return Uint32(lots.size());
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override
    {
        const auto it = buildings.find(occupant);
        return it == buildings.end() ? nullptr : it->second;
    }
    std::vector<cKWRefPtr<cVYRLot>> lots;
    std::map<cIVYROccupant*, cIVYRLot*> buildings;
};

class cMapPolice final : public cPoliceStandIn
{
public:
    Uint32 GetPoliceStations(cVYROccupantRefList& out) override
    {
        out.clear();
        for (cIVYROccupant* station : stations)
            out.push_back(cKWRefPtr<cIVYROccupant>(station));
        return Uint32(out.size());
    }
    bool GetRadiusForValue(cIVYROccupant*, const Float32* share, Float32* r, Float32*) override
    {
        askedShare = *share;
        *r = radius;
        return true;
    }
    std::vector<cIVYROccupant*> stations;
    Float32 radius = 0.0f;
    Float32 askedShare = 0.0f;
};

// The data map over the other simulators' grids: residential, weather, development, traffic, the
// lots and the police stations.
class DataMapKinds : public DataMapWindow
{
protected:
    void SetUp() override
    {
        DataMapWindow::SetUp();
        residential.age = Grid<cVYRZurGridUint8>();
        for (cKWRefPtr<cVYRZurGridSint16>* grid : {&growth.desirability, &growth.population})
            *grid = Grid<cVYRZurGridSint16>();
        growth.capacity = Grid<cVYRZurGridUint16>();
        development.developers[0x1010] = &growth;
        Subsystem(kVYRSubsystemResidentialSimulator,
                  static_cast<cIVYRResidentialSimulator*>(&residential));
        Subsystem(kVYRSubsystemWeatherSimulator, static_cast<cIVYRWeatherSimulator*>(&weather));
        Subsystem(kVYRSubsystemBuildingDevelopmentSimulator,
                  static_cast<cIVYRBuildingDevelopmentSimulator*>(&development));
        Subsystem(kVYRSubsystemTrafficSimulator, static_cast<cIVYRTrafficSimulator*>(&traffic));
        Subsystem(kVYRSubsystemLotManager, static_cast<cIVYRZoneDeveloper*>(&lots));
        Subsystem(kVYRSubsystemPoliceSimulator, static_cast<cIVYRPoliceSimulator*>(&police));
    }
    void TearDown() override
    {
        DataMapWindow::TearDown();
        for (const eVYRCitySubsystem which : used)
            gVYRCachedCitySubsystems[which] = nullptr;
    }
    template <typename T>
    static cKWRefPtr<T> Grid()
    {
        cKWRefPtr<T> grid(new T());
        grid->Init();
        grid->SetCellSize(1);
        return grid;
    }
    void Subsystem(eVYRCitySubsystem which, cIVYRCitySubsystem* subsystem)
    {
        gVYRCachedCitySubsystems[which] = subsystem;
        used.push_back(which);
    }
    // The view of the kind with an opaque ramp: index i is colour 0xff0000ii.
    void DefineKind(Uint32 v, Uint32 kind, std::map<Uint32, std::vector<Uint32>> more = {})
    {
        more[0x4a0b47e5] = {kind};
        more[0x4a0b47e4] = {0, 0xff000000, 255, 0xff0000ff};
        Define(v, more);
    }
    Uint32 Colour(Uint8 index) const { return view->GetPremultipliedPalette()[index]; }

    cMapResidential residential;
    cMapWeather weather;
    cMapGrowth growth;
    cMapDevelopment development;
    cMapTraffic traffic;
    cMapLots lots;
    cMapPolice police;
    std::vector<eVYRCitySubsystem> used;
};

} // namespace

TEST_F(DataMapKinds, EachKindPaintsItsSimulatorsGridInTheViewsColours)
{
    residential.education[{2, 3}] = 200.7f;
    residential.education[{4, 3}] = -3.0f;
    residential.age->SetCellValue(5, 6, 77);
    // The weather's cells are twice a city cell: 16 by 16 over the 32-cell city.
    weather.moisture.assign(16, std::vector<Uint8>(16, 0));
    weather.moisture[3][4] = 99;
    growth.desirability->SetCellValue(1, 1, 100);
    growth.desirability->SetCellValue(2, 1, -100);
    growth.capacity->SetCellValue(3, 2, 1000);
    growth.population->SetCellValue(7, 7, 30);
    growth.capacity->SetCellValue(7, 7, 60);
    growth.population->SetCellValue(8, 7, 5);
    growth.candidates = {{9, 9, 3}, {-1, 0, 5}, {32, 4, 5}, {4, 99, 5}};
    DefineKind(27, 27);
    DefineKind(29, 29);
    DefineKind(30, 30);
    DefineKind(40, 64, {{0x4a0b47ed, {3}}, {0x4a0b47ec, {100}}});
    DefineKind(41, 64, {{0x4a0b47ed, {2}}, {0x4a0b47ec, {1000}}});
    DefineKind(42, 64, {{0x4a0b47ed, {5}}, {0x4a0b47ec, {100}}});
    DefineKind(43, 64, {{0x4a0b47ed, {6}}, {0x4a0b47ec, {36}}});
    DefineKind(44, 64, {{0x4a0b47ed, {7}}});
    Ready();
    // Index -1: nothing painted there.
    struct sPixel
    {
        Sint32 x, y;
        int index;
    };
    struct sCase
    {
        const char* what;
        Uint32 view;
        std::vector<sPixel> pixels;
    } cases[] = {
        // The float grid's value truncated; one that is not 0..255 takes its low byte.
        {"education", 27, {{2, 3, 200}, {4, 3, 0xfd}, {0, 0, 0}}},
        {"age", 30, {{5, 6, 77}, {6, 6, 0}}},
        // A weather cell covers 2 x 2 pixels.
        {"moisture", 29, {{6, 8, 99}, {7, 9, 99}, {8, 8, 0}}},
        {"desirability", 40, {{1, 1, 255}, {2, 1, 0}, {3, 1, 128}}},
        {"existing capacity", 41, {{3, 2, 255}, {4, 2, 0}}},
        // Population over capacity as a percentage, 0 where there is no capacity.
        {"occupancy", 42, {{7, 7, 191}, {8, 7, 128}}},
        // A candidate of stage 3 is 36 of the range of 36; the ones outside the grid are left.
        {"growth candidates", 43, {{9, 9, 255}, {0, 0, 128}, {31, 4, 128}}},
        {"an unknown mode", 44, {{1, 1, -1}}},
    };
    for (const sCase& c : cases)
    {
        map->PushView(c.view);
        ASSERT_EQ(view->GetSelectedView(), kVYRDataViewInstanceBase + c.view) << c.what;
        ASSERT_NE(mini->GetOverlayImage(), nullptr) << c.what;
        for (const sPixel& p : c.pixels)
        {
            const Uint32 expected = p.index < 0 ? 0u : Colour(Uint8(p.index));
            EXPECT_EQ(OverlayPixel(p.x, p.y), expected)
                << c.what << " at " << p.x << "," << p.y << " index " << p.index;
        }
        map->RemoveView(c.view);
    }
    // The quotient grid handed over with a reference is released after the paint.
    ASSERT_NE(residential.made, nullptr);
}

TEST_F(DataMapKinds, ADevelopmentKindWithoutItsRecordHandsNothingOver)
{
    DefineKind(50, 65, {{0x4a0b47ed, {3}}});
    Ready();
    map->PushView(2);
    cIKWBitmap* before = mini->GetOverlayImage();
    ASSERT_NE(before, nullptr);
    clock.AdvanceMilliseconds(5000);
    const Uint32 stamped = view->GetLastRedraw();
    map->PushView(50);
    EXPECT_EQ(view->GetMapKind(), 65u);
    EXPECT_EQ(mini->GetOverlayImage(), before) << "the last image stays";
    EXPECT_EQ(view->GetLastRedraw(), stamped);
}

TEST_F(DataMapKinds, TheTrafficFlowMapCountsTheListedTypesAndRunsDotsAlongTheFlow)
{
    // Travel types 1 and 3 (12 is no travel type) with a range of 256: cap 255, base 2.
    Define(76, {{0x4a0b47e5, {76}},
                {0x4a0b47e4, {0, 0xff000000, 255, 0xff0000ff}},
                {0x4a0b47ec, {256}},
                {0x6b7c5cdd, {1, 3, 12}}});
    // The simulator's sides: 0 towards -x, 1 towards -z, 2 towards +x, 3 towards +z. Driving
    // straight through adds twice its count to its way's flow; a turn adds one to the way it
    // came in and takes one off the way of the side it leaves by; a U-turn adds to neither.
    struct sTurns
    {
        Sint32 x, z;
        Uint32 type, from, to;
        Uint16 count;
    } turns[] = {
        {5, 4, 1, 0, 2, 20},  // east, volume 22, flow 40: a dot keyed by x
        {6, 4, 3, 0, 2, 10},  // east, volume 12, flow 20
        {7, 4, 1, 0, 2, 8},   // volume 10: never a dot
        {8, 4, 1, 0, 2, 150}, // volume 302 capped at 255, the two ways cancel
        {8, 4, 1, 2, 0, 150},
        {9, 4, 2, 0, 2, 50},  // type 2 is not listed, but its class is type 1's: the base
        {10, 4, 1, 0, 2, 28}, // volume 40, flow 56 - 20: a ratio of exactly 0.9
        {10, 4, 1, 2, 0, 10},
        {11, 4, 1, 1, 3, 20}, // south, a dot keyed by z
        {12, 4, 1, 2, 0, 20}, // west, a dot keyed by the bitwise not of x
        {13, 4, 1, 0, 2, 30}, // east and west, three to one: flow 40 over 42
        {13, 4, 1, 2, 0, 10},
        {14, 4, 1, 0, 1, 40}, // in from -x, out to -z: the flows tie, so z's way counts
        {15, 4, 1, 0, 0, 40}, // a U-turn: no flow
    };
    for (const sTurns& t : turns)
        traffic.Turns(t.x, t.z, t.type, t.from, t.to, t.count);
    Ready();
    map->PushView(76);
    const cVYRGridOverlay* ground = view->GetGroundOverlay();
    ASSERT_NE(ground, nullptr);
    // The ground holds the cells with volume in their colours, and no dots.
    ASSERT_EQ(ground->GetColours().size(), 11u);
    EXPECT_EQ(ground->GetColours()[0], view->GetPalette()[22 * 255 / 256]);
    // A whole cycle of phases: each keyed cell shows its dot once, in the phase of its key.
    std::map<Sint32, std::vector<Uint32>> dots;
    std::map<Sint32, Uint32> plain;
    for (Uint32 step = 0; step < 16; ++step)
    {
        clock.AdvanceMilliseconds(250);
        Tick();
        for (Sint32 x = 5; x <= 15; ++x)
        {
            const Uint32 pixel = OverlayPixel(x, 4);
            if (pixel == 0xffffffffu)
                dots[x].push_back(cVYRWinMapView::GetTrafficFlowPhase());
            else
                plain[x] = pixel;
        }
    }
    const std::map<Sint32, std::vector<Uint32>> expected = {
        {5, {5}}, {6, {6}}, {11, {4}}, {12, {~12u & 15}}, {13, {13}}, {14, {~4u & 15}}};
    for (Sint32 x = 5; x <= 15; ++x)
    {
        const auto it = expected.find(x);
        EXPECT_EQ(dots[x], it == expected.end() ? std::vector<Uint32>{} : it->second) << x;
    }
    // The unlisted type's cell counts none of its own turns: its volume is the base alone.
    // Outside its phase a cell shows its volume by the range's scale (65535 for 256).
    EXPECT_EQ(plain[5], Colour(22 * 65535 >> 16));
    EXPECT_EQ(plain[8], Colour(255 * 65535 >> 16));
    EXPECT_EQ(plain[9], Colour(2 * 65535 >> 16));
}

TEST_F(DataMapKinds, FootprintAveragingLaysEachMaskedLotsRoundedAverageOverItsCells)
{
    // A 2 x 2 lot of zone kind 0 over 10, 11, 12, 200 (sum 233, average 58.25 -> 58); a 3 x 1
    // lot summing to 0 (which paints 1, never 0); cells outside lots keep their value.
    lots.lots.push_back(new cVYRLot(2, 2, 2, 2, 0));
    lots.lots.push_back(new cVYRLot(6, 2, 3, 1, 0));
    const std::tuple<Sint32, Sint32, Uint8> values[] = {
        {2, 2, 10}, {3, 2, 11}, {2, 3, 12}, {3, 3, 200}, {9, 9, 40}};
    for (const auto& [x, z, v] : values)
        land.grid->SetCellValue(x, z, v);
    DefineKind(12, 2, {{0x4a0b47e8, {1}}});
    DefineKind(13, 2, {{0x4a0b47e8, {2}}});
    Ready();
    map->PushView(12);
    ASSERT_TRUE(view->IsFootprintAveraging());
    const std::tuple<Sint32, Sint32, Uint8> averaged[] = {
        {2, 2, 58}, {3, 3, 58}, {6, 2, 1}, {8, 2, 1}, {9, 2, 0}, {9, 9, 40}, {4, 2, 0}};
    for (const auto& [x, y, index] : averaged)
        EXPECT_EQ(OverlayPixel(x, y), Colour(index)) << x << "," << y;
    // The ground cells take the averaged values too.
    const auto& colours = view->GetGroundOverlay()->GetColours();
    EXPECT_NE(std::find(colours.begin(), colours.end(), view->GetPalette()[58]), colours.end());
    // A mask without the lots' kind leaves the grid as it is.
    map->PushView(13);
    EXPECT_EQ(OverlayPixel(3, 3), Colour(200));
    EXPECT_EQ(OverlayPixel(6, 2), Colour(0));
}

TEST_F(DataMapKinds, HighlightedStationsAreMarkedOnceWithTheirFootprintAndRing)
{
    // Two stations, one listed twice; the first stands on a 2 x 2 lot at cells (4, 4)..(5, 5).
    cKWRefPtr<cTestOccupant> first(new cTestOccupant(64, 64, 96, 96));
    cKWRefPtr<cTestOccupant> second(new cTestOccupant(320, 320, 336, 336));
    second->SetPosition(328.0f, 0.0f, 328.0f);
    cKWRefPtr<cVYRLot> lot(new cVYRLot(4, 4, 2, 2, 0));
    lots.buildings[first.get()] = lot.get();
    police.stations = {first.get(), second.get(), first.get()};
    // 160 world units are 10 pixels of the 32-pixel image of a 512-unit city.
    police.radius = 160.0f;
    DefineKind(3, 2, {{0x4a0b47e9, {4}}, {0x4a0b47ef, {0x80ffffff}}, {0x4a0b47ee, {0xffffff00}}});
    Ready();
    map->PushView(3);
    EXPECT_FLOAT_EQ(police.askedShare, 0.5f);
    ASSERT_EQ(view->GetHighlights().size(), 2u) << "a building listed twice is entered once";
    EXPECT_EQ(first->GetHighlight(), 1);
    EXPECT_EQ(second->GetHighlight(), 1);
    // The lot's footprint: its four pixels take half white over the empty grid colour.
    const Uint32 under = Colour(0);
    for (const auto& [x, y] : {std::make_pair(4, 4), std::make_pair(5, 5)})
        EXPECT_NE(OverlayPixel(x, y), under) << x << "," << y;
    EXPECT_EQ(OverlayPixel(6, 6), under);
    EXPECT_EQ(OverlayPixel(3, 4), under);
    // The second station's ring round (20.5, 20.5), radius 10: yellow on the circle, nothing
    // well inside it.
    // Full alpha over black rounds to 254; a pixel inside the circle takes half.
    EXPECT_EQ(OverlayPixel(31, 21), 0xfffefe00u);
    EXPECT_EQ(OverlayPixel(30, 21), 0xff7f7f00u);
    EXPECT_EQ(OverlayPixel(17, 21), under);

    // A station that stops being listed is switched off on the next tick, and the map redraws.
    police.stations = {second.get()};
    clock.AdvanceMilliseconds(2000);
    const Uint32 last = view->GetLastRedraw();
    Tick();
    EXPECT_EQ(first->GetHighlight(), 0);
    EXPECT_EQ(second->GetHighlight(), 1);
    EXPECT_NE(view->GetLastRedraw(), last);
    EXPECT_EQ(OverlayPixel(4, 4), under);
    // An unchanged set leaves the view clean.
    clock.AdvanceMilliseconds(2000);
    Tick();
    EXPECT_FALSE(view->IsDirty());
    // No view: every highlight is switched off.
    map->RemoveView(3);
    EXPECT_TRUE(view->GetHighlights().empty());
    EXPECT_EQ(second->GetHighlight(), 0);
}

namespace
{
// The city view's filter, as the data map installs it.
class cMapCityView final : public cView3DWinPlain
{
public:
    void GetViewFilter(cKWRefPtr<cIVYROccupantFilter>& out) const override { out = filter; }
    bool SetViewFilter(const cKWRefPtr<cIVYROccupantFilter>& next) override
    {
        filter = next;
        ++installs;
        return true;
    }
    cKWRefPtr<cIVYROccupantFilter> filter;
    Uint32 installs = 0;
};
} // namespace

TEST_F(DataMapKinds, AViewInstallsItsOccupantFilterInTheCityViewAndNoViewThePlainOne)
{
    cMapCityView cityView;
    VYRSetCachedView3DWin(&cityView);
    struct sForget
    {
        ~sForget() { VYRSetCachedView3DWin(nullptr); }
    } forget;
    Define(5, {{0x4a0b47e5, {2}}, {0x4a0b47e0, {0x30, 0x10}}});
    Ready();
    map->PushView(5);
    ASSERT_TRUE(cityView.filter);
    cKWRefPtr<cIKWSerializableObject> stored;
    ASSERT_TRUE(cityView.filter->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    EXPECT_EQ(stored->GetClassID(), kVYRMapViewOccupantFilterCID);
    // The listed building shows, another does not (the list is not inverted).
    cKWRefPtr<cTestOccupant> listed(new cTestOccupant()), other(new cTestOccupant());
    listed->SetType(0x10);
    other->SetType(0x20);
    EXPECT_TRUE(cityView.filter->IsOccupantIncluded(listed.get()));
    EXPECT_FALSE(cityView.filter->IsOccupantIncluded(other.get()));
    map->RemoveView(5);
    ASSERT_TRUE(cityView.filter);
    stored.Reset();
    ASSERT_TRUE(cityView.filter->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    EXPECT_EQ(stored->GetClassID(), kVYROccupantFilterCID) << "every building shows again";
    EXPECT_TRUE(cityView.filter->IsOccupantIncluded(other.get()));
}

TEST_F(DataMapKinds, TheTrafficFlowMapTakesAnyRangeWithoutWrapping)
{
    traffic.Turns(3, 3, 1, 0, 1, 40);
    // Range 0: the cap is 0, so no cell has volume; near 2^32 the base and cap are computed in
    // 64 bits and the volume is what fits 16 bits.
    struct sCase
    {
        Uint32 range;
        size_t groundCells;
    } cases[] = {{0, 0}, {0xffffffff, 1}, {1, 0}, {0x1000000, 1}};
    Ready();
    for (const sCase& c : cases)
    {
        Define(76, {{0x4a0b47e5, {76}},
                    {0x4a0b47e4, {0, 0xff000000, 255, 0xff0000ff}},
                    {0x4a0b47ec, {c.range}},
                    {0x6b7c5cdd, {1}}});
        map->PushView(76);
        ASSERT_EQ(view->GetValueRange(), c.range);
        EXPECT_EQ(view->GetGroundOverlay()->GetColours().size(), c.groundCells) << c.range;
        ASSERT_NE(mini->GetOverlayImage(), nullptr) << c.range;
        map->RemoveView(76);
    }
}

TEST_F(DataMapKinds, TheStreetTrafficMapLaysEveryBusyCellOnTheGroundAndNoQuietOne)
{
    // Index 0 is opaque and index 7 transparent: the ground goes by the traffic, not the alpha.
    class cStreets final : public cStandIn<cTestTrafficSimulator>
    {
    public:
        const cIVYRZurGridUint8* GetTrafficGrid() const override { return grid.get(); }
        cKWRefPtr<cVYRZurGridUint8> grid = Grid<cVYRZurGridUint8>();
    } streets;
    streets.grid->SetCellValue(2, 3, 7);
    streets.grid->SetCellValue(4, 3, 200);
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] =
        static_cast<cIVYRTrafficSimulator*>(&streets);
    Define(9, {{0x4a0b47e5, {9}}, {0x4a0b47e4, {0, 0xff000000, 7, 0x00000000, 255, 0xff0000ff}}});
    Ready();
    map->PushView(9);
    const cVYRGridOverlay* ground = view->GetGroundOverlay();
    ASSERT_EQ(ground->GetColours().size(), 2u);
    EXPECT_EQ(ground->GetColours()[0], view->GetPalette()[7]);
    EXPECT_EQ(ground->GetColours()[1], view->GetPalette()[200]);
    EXPECT_EQ(OverlayPixel(4, 3), Colour(200));
    map->RemoveView(9);
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] =
        static_cast<cIVYRTrafficSimulator*>(&traffic);
}

namespace
{
// An effect that counts its starts and stops and keeps where it was placed.
class cMapEffect final : public cEffectDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    void Start(Uint32) override { ++starts; }
    void Stop(Uint32) override { ++stops; }
    bool IsRunning() const override { return starts > stops; }
    void SetTransform(const cVYRModelTransform&) override {}
    void Place(const cVYRModelTransform& transform) override { x = transform.translation[0]; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    Uint32 refs = 0, starts = 0, stops = 0;
    Float32 x = 0.0f;
};

class cMapEffects final : public cStandIn<cEffectsManagerDefaults>
{
public:
    using cStandIn<cEffectsManagerDefaults>::CreateEffect;
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        asked.push_back(name);
        if (std::string(name) != "spot_marker")
        {
            *out = nullptr;
            return false;
        }
        effects.push_back(std::make_unique<cMapEffect>());
        effects.back()->AddRef();
        *out = effects.back().get();
        return true;
    }
    void Update(Float32) override {}
    std::vector<std::string> asked;
    std::vector<std::unique_ptr<cMapEffect>> effects;
};
} // namespace

TEST_F(DataMapKinds, EachNewHighlightGetsTheViewsEffectAndLosesItWhenItLeaves)
{
    cMapEffects effects;
    Subsystem(kVYRSubsystemEffectsManager, static_cast<cIVYREffectsManager*>(&effects));
    cKWRefPtr<cTestOccupant> first(new cTestOccupant()), second(new cTestOccupant());
    first->SetPosition(40.0f, 0.0f, 40.0f);
    second->SetPosition(200.0f, 0.0f, 40.0f);
    police.stations = {first.get(), second.get()};
    DefineKind(3, 2, {{0x4a0b47e9, {4}}});
    // The effect's name is a string property.
    {
        cKWRefPtr<cIKWExemplar> exemplar;
        ASSERT_TRUE(resources->GetResource(
            cKWPersistResourceKey(0x6534284a, kVYRDataViewGroup, kVYRDataViewInstanceBase + 3),
            kKWExemplarIID, exemplar.AsPPVoid(), 0, 0));
        SetPropertyString(exemplar->GetPropertySet(), 0x4a0b47ea, cPXString("spot_marker"));
    }
    Ready();
    map->PushView(3);
    ASSERT_EQ(effects.effects.size(), 2u);
    EXPECT_EQ(effects.effects[0]->starts, 1u);
    EXPECT_EQ(effects.effects[1]->starts, 1u);
    // Ticks with the same stations start nothing again.
    for (int i = 0; i < 3; ++i)
    {
        clock.AdvanceMilliseconds(300);
        Tick();
    }
    EXPECT_EQ(effects.effects.size(), 2u);
    // The station that leaves the list has its effect stopped; the other keeps its own.
    police.stations = {second.get()};
    Tick();
    const auto stopped = std::count_if(effects.effects.begin(), effects.effects.end(),
                                       [](const auto& e) { return e->stops == 1; });
    EXPECT_EQ(stopped, 1);
    map->RemoveView(3);
    for (const auto& effect : effects.effects)
        EXPECT_EQ(effect->stops, 1u);
    // An unknown name leaves the entry without an effect.
    Define(7, {{0x4a0b47e5, {2}}, {0x4a0b47e9, {4}}});
    {
        cKWRefPtr<cIKWExemplar> exemplar;
        ASSERT_TRUE(resources->GetResource(
            cKWPersistResourceKey(0x6534284a, kVYRDataViewGroup, kVYRDataViewInstanceBase + 7),
            kKWExemplarIID, exemplar.AsPPVoid(), 0, 0));
        SetPropertyString(exemplar->GetPropertySet(), 0x4a0b47ea, cPXString("no_such_effect"));
    }
    map->PushView(7);
    EXPECT_EQ(view->GetHighlights().size(), 1u);
    EXPECT_EQ(effects.effects.size(), 2u);
    EXPECT_EQ(effects.asked.back(), "no_such_effect");
    map->RemoveView(7);
}

namespace
{
class cMapCrime final : public cStandIn<cIVYRCrimeSimulator>
{
public:
    cIVYRZurGrid* GetCrimeGrid() override { return nullptr; }
    Sint32 GetAverageCrime() override { return 0; }
    Uint32 GetCrimeCount() override { return 0; }
    bool GetCrimeHotSpot(Uint8*, Sint32* x, Sint32* z) override
    {
        *x = spot.first;
        *z = spot.second;
        return hasSpot;
    }
    cIKWUnknown* FindNearestAutomaton(Float32, Float32, Float32, Float32) override
    {
        return nullptr;
    }
    cIKWUnknown* FindNearestIdleBuilding(Float32, Float32, Float32, Float32) override
    {
        return nullptr;
    }
    bool GetCrimeIncidents(std::vector<sVYRCrimeIncidentInfo>& out) override
    {
        out = incidents;
        return !out.empty();
    }
    bool SetIncidentHandled(Uint32, Uint8) override { return false; }
    Uint8 GetIncidentHandled(Uint32) override { return 0; }
    Uint32 GetCrimeMapKind() override { return 0; }
    bool hasSpot = true;
    std::pair<Sint32, Sint32> spot{10, 12};
    std::vector<sVYRCrimeIncidentInfo> incidents;
};
} // namespace

// The crime map lays each incident's icon over its cell, centred there and turned back against
// the view's turn; an incident whose icon the data set lacks shows none. The icon is three
// pixels in a row, red, green and blue, over the cleared map: each blends to 254 of its colour.
TEST_F(DataMapKinds, TheCrimeMapDrawsEachIncidentsIconTurnedAgainstTheView)
{
    cMapCrime crime;
    crime.hasSpot = false;
    Subsystem(kVYRSubsystemCrimeSimulator, static_cast<cIVYRCrimeSimulator*>(&crime));
    const cKWPersistResourceKey iconKey(kKWImageResourceType, 0x46a006b0, 0x7a700101);
    cKWRefPtr<cIKWBitmap> bitmap(static_cast<cIKWBitmap*>(cKWBitmap::Create()));
    ASSERT_TRUE(bitmap->Create(3, 1, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    for (Uint32 x = 0; x < 3; ++x)
        bitmap->SetPixel(x, 0, 0xff000000 | 0xff0000 >> (8 * x));
    cKWRefPtr<cTRHBuffer> icon(new cTRHBuffer(cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    icon->SetBitmap(bitmap.get());
    ASSERT_TRUE(resources->AddResourceWithKey(iconKey, icon));
    crime.incidents.resize(2);
    crime.incidents[0].cellX = 8;
    crime.incidents[0].cellZ = 16;
    std::copy_n(&iconKey.type, 3, crime.incidents[0].resourceKey);
    crime.incidents[1].cellX = 20;
    crime.incidents[1].cellZ = 4;
    crime.incidents[1].resourceKey[0] = kKWImageResourceType;
    DefineKind(4, 4);
    Ready();
    cVYRCameraControl camera;
    scene.camera = &camera;
    constexpr Uint32 kRed = 0xfffe0000, kGreen = 0xff00fe00, kBlue = 0xff0000fe;
    const struct
    {
        Sint32 rotation;
        std::vector<std::tuple<Sint32, Sint32, Uint32>> pixels;
    } cases[] = {
        {0, {{7, 16, kRed}, {8, 16, kGreen}, {9, 16, kBlue}, {8, 15, 0}}},
        // A quarter turn of the view turns the icon a quarter back: blue on top.
        {1, {{8, 15, kBlue}, {8, 16, kGreen}, {8, 17, kRed}, {7, 16, 0}}},
        {2, {{7, 16, kBlue}, {8, 16, kGreen}, {9, 16, kRed}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        camera.rotation = c.rotation;
        map->PushView(4);
        for (const auto& [x, y, colour] : c.pixels)
            EXPECT_EQ(OverlayPixel(x, y), colour) << x << "," << y;
        EXPECT_EQ(OverlayPixel(20, 4), 0u) << "no icon in the data set";
        map->RemoveView(4);
    }
    scene.camera = nullptr;
}

TEST_F(DataMapKinds, TheCrimeHotSpotIsOneEntryWithoutABuildingThatKeepsItsFirstPlace)
{
    cMapCrime crime;
    Subsystem(kVYRSubsystemCrimeSimulator, static_cast<cIVYRCrimeSimulator*>(&crime));
    DefineKind(4, 2, {{0x4a0b47e9, {5}}, {0x4a0b47ee, {0xffffffff}}});
    Ready();
    map->PushView(4);
    ASSERT_EQ(view->GetHighlights().size(), 1u);
    const sVYRMapHighlight& spot = view->GetHighlights().begin()->second;
    EXPECT_FALSE(spot.occupant);
    EXPECT_FLOAT_EQ(spot.radius, 100.0f);
    EXPECT_FLOAT_EQ(spot.position[0], 168.0f);
    EXPECT_FLOAT_EQ(spot.position[2], 200.0f);
    // The ring of 100 world units is 6.25 pixels round (10.5, 12.5): on it, at (17, 13).
    EXPECT_NE(OverlayPixel(17, 13), Colour(0));
    EXPECT_EQ(OverlayPixel(11, 13), Colour(0));
    // The spot moves but is still reported: the first entry stays, so nothing redraws.
    crime.spot = {20, 20};
    clock.AdvanceMilliseconds(2000);
    Tick();
    ASSERT_EQ(view->GetHighlights().size(), 1u);
    EXPECT_FLOAT_EQ(view->GetHighlights().begin()->second.position[0], 168.0f);
    EXPECT_FALSE(view->IsDirty());
    // No spot: the entry goes and the map redraws.
    crime.hasSpot = false;
    const Uint32 last = view->GetLastRedraw();
    clock.AdvanceMilliseconds(2000);
    Tick();
    EXPECT_TRUE(view->GetHighlights().empty());
    EXPECT_NE(view->GetLastRedraw(), last);
    map->RemoveView(4);
}
