#include "app/VYRAppMessages.h"
#include "app/cVYRAnimationTickManager.h"
#include "automata/cIVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRCity.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRZoneManager.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/minimap/cVYRWinMiniMap.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "tests/automata/CitySituationManagerDefaults.h"
#include "tests/city/StandIn.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/util/FakeClock.h"
#include "util/cPXRectBitGrid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The land colour of every height band, and a water tint whose opacity and blue grow with the
// depth: entry d is (d, 0, 0, d) for d up to 255.
constexpr Uint32 kMiniLand = 0x00c86432;
// kMiniLand shaded by the flat ground's intensity 201.
constexpr Uint32 kMiniFlatLand = 0x009d4f27;

// A renderer whose terrain pick sees the world point (100 + 2 x, 0, 150 + 2 y) under the screen
// point (x, y).
class cMiniMapScene final : public cTestRenderScene
{
public:
    bool PickTerrainAtScreen(Sint32 x, Sint32 y, Float32 (&out)[3], bool, Sint32) override
    {
        out[0] = 100.0f + 2.0f * Float32(x);
        out[1] = 0.0f;
        out[2] = 150.0f + 2.0f * Float32(y);
        return true;
    }
};

// A situation manager whose only answer is the occupant it focuses on.
class cMiniMapSituations final : public cStandIn<cCitySituationManagerDefaults>
{
public:
    bool IsSourceKind(Uint32) const override { return false; }
    Uint32 GetOfferCount() const override { return 0; }
    bool SelectOfferedSituation(cIKWUnknown*, cIVYRCitySituationAdvice*) override { return false; }
    cIVYRCitySituationAdvice* GetCurrentMission() override { return nullptr; }
    Sint32 GetCurrentTargetIndex() override { return 0; }
    Sint32 GetTargetCount() override { return 0; }
    Sint32 GetRemainingTargetCount() override { return 0; }
    void GetCurrentTargetName(cIKWString&) override {}
    void GetSuccessAura(Float32&, Float32&) override {}
    Sint64 GetSuccessMoney() override { return 0; }
    Float32 GetTimeLimit() const override { return 0.0f; }
    Float32 GetTimeRemaining() const override { return 0.0f; }
    cIVYROccupant* GetCurrentTarget() const override { return focus; }
    cIVYROccupant* focus = nullptr;
};

// A city of 32 x 32 cells with the real terrain and water, a message server, the ramps
// exemplar and a camera behind a renderer stand-in; the minimap is a 32 x 32 window at
// (40, 10) of the 120 x 60 screen, one pixel a cell.
class MiniMapWindow : public cControlDrawWorld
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
        cKWRefPtr<cKWExemplar> ramps(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, kVYRMiniMapRampsGroup,
                                        kVYRMiniMapRampsInstance);
        ramps->SetKey(key);
        SetPropertyUint32Array(ramps->GetPropertySet(), kVYRMiniMapLandRampProperty,
                               {0, kMiniLand});
        SetPropertyUint32Array(ramps->GetPropertySet(), kVYRMiniMapWaterRampProperty,
                               {0, 0x00000000, 255, 0xff0000ff});
        ASSERT_TRUE(resources->AddResourceWithKey(key, ramps));
        city = new cVYRCity();
        city->SetCitySize(32 * 16.0f, 32 * 16.0f);
        SetVYRCity(city.get());
        terrain = new cTRNTerrain();
        water = new cTRNSurfaceWater();
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] =
            static_cast<cITRNSurfaceWater*>(water.get());
        terrain->Init();
        water->Init();
        terrain->OnPostCityInit();
        Drain();
        camera = cVYRCameraControl::New();
        scene.camera = camera.get();
        VYRSetCurrent3DRender(&scene);
    }
    void TearDown() override
    {
        if (map)
        {
            root->RemoveChild(map.get());
            map->Shutdown();
        }
        map.Reset();
        VYRSetCurrent3DRender(nullptr);
        camera.Reset();
        terrain->Shutdown();
        water->Shutdown();
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] = nullptr;
        terrain.Reset();
        water.Reset();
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
    // The minimap, initialised under the root.
    cVYRWinMiniMap& Map(Sint32 width = 32, Sint32 height = 32)
    {
        map = new cVYRWinMiniMap(&manager, nullptr);
        map->SetArea(40, 10, 40 + width, 10 + height);
        root->AddChild(map.get());
        EXPECT_TRUE(map->Init());
        return *map;
    }
    void Drain() { messages->ProcessQueue(100000); }
    // An animation tick of the milliseconds, as the tick manager hands it over.
    void Tick(Float32 ms)
    {
        const cKWRefPtr<cKWMessage> tick = KWCreateMessage(kVYRMessageAnimationTick);
        Uint32 bits = 0;
        std::memcpy(&bits, &ms, sizeof(bits));
        tick->SetData(3, bits);
        map->DoMessage(tick.get());
    }
    void Flat(Float32 altitude)
    {
        terrain->SetRectAltitude(terrain->GetWholeRect(), altitude, false, 0);
        water->ResetWater(terrain->GetWholeRect());
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cFakeClock clock;
    cKWRefPtr<cVYRAnimationTickManager> ticks{new cVYRAnimationTickManager()};
    cKWRefPtr<cKWPersistResourceManager> resources;
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cTRNTerrain> terrain;
    cKWRefPtr<cTRNSurfaceWater> water;
    cKWRefPtr<cVYRCameraControl> camera;
    cMiniMapScene scene;
    cKWRefPtr<cVYRWinMiniMap> map;
};

} // namespace

TEST_F(MiniMapWindow, TheRegistryMakesItAndItAnswersTheWindowAndTheMinimap)
{
    cKWRefPtr<cIVYRWinMiniMap> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRWinMiniMapClassID, kVYRWinMiniMapIID,
                                                   made.AsPPVoid()));
    ASSERT_TRUE(made);
    cKWRefPtr<cIKWWin> window;
    ASSERT_TRUE(made->QueryInterface(kKWWinIID, window.AsPPVoid()));
    EXPECT_EQ(window.get(), made->GetWindow());
    cKWRefPtr<cIKWMessageTarget> target;
    EXPECT_TRUE(made->QueryInterface(kKWMessageTargetIID, target.AsPPVoid()) ||
                made->QueryInterface(kKWUnknownIID, target.AsPPVoid()));
}

TEST_F(MiniMapWindow, TheImageIsThePowerOfTwoOfTheShorterSideAndTheShiftFitsTheCity)
{
    struct sCase
    {
        Sint32 width, height, cells;
        Uint32 imageSize;
        Sint32 cellShift;
    } cases[] = {
        {100, 80, 64, 64, 0},    {256, 256, 256, 256, 0}, {128, 128, 256, 128, 1},
        {128, 128, 64, 128, -1}, {128, 140, 32, 128, -2},
    };
    for (const sCase& c : cases)
    {
        city->SetCitySize(c.cells * 16.0f, c.cells * 16.0f);
        cVYRWinMiniMap& m = Map(c.width, c.height);
        EXPECT_EQ(m.GetImageSize(), c.imageSize) << c.width << "x" << c.height;
        EXPECT_EQ(m.GetCellShift(), c.cellShift) << c.cells << " cells";
        EXPECT_EQ(m.GetImageBuffer().GetWidth(), c.imageSize);
        ASSERT_NE(m.GetDisplaySurface(), nullptr);
        EXPECT_EQ(m.GetDisplaySurface()->GetWidth(), c.imageSize);
        root->RemoveChild(map.get());
        map->Shutdown();
        map.Reset();
    }
}

// A size change of an initialised minimap makes the surface and the buffer anew at the new
// side, so that the pipeline never reads past either.
TEST_F(MiniMapWindow, AResizeAfterInitRemakesBothBuffers)
{
    cVYRWinMiniMap& m = Map();
    m.SetArea(40, 10, 40 + 16, 10 + 20);
    EXPECT_EQ(m.GetImageSize(), 16u);
    ASSERT_NE(m.GetDisplaySurface(), nullptr);
    EXPECT_EQ(m.GetDisplaySurface()->GetWidth(), 16u);
    EXPECT_EQ(m.GetImageBuffer().GetWidth(), 16u);
    EXPECT_EQ(m.GetCellShift(), 1);
    Tick(1001.0f);
    Frame();
    EXPECT_EQ(Pixel(40 + 15, 10 + 15), kMiniFlatLand);
}

TEST_F(MiniMapWindow, TheDefaultsAndTheZoneColourTable)
{
    cVYRWinMiniMap& m = Map();
    EXPECT_EQ(m.GetLayerFlags(), 7u);
    EXPECT_EQ(m.GetZoneColour(0), 0u);
    EXPECT_EQ(m.GetZoneColour(2), 0xff00ec00u);
    EXPECT_EQ(m.GetZoneColour(5), 0xff7979ffu);
    EXPECT_EQ(m.GetZoneColour(9), 0xffc7bc00u);
    EXPECT_EQ(m.GetZoneColour(12), 0xffe57300u);
    m.SetZoneColour(16, 0x123456);
    m.SetZoneColour(3, 0);
    EXPECT_EQ(m.GetZoneColour(3), 0u) << "colour 0 makes the type transparent";
    EXPECT_EQ(m.GetZoneColour(16), 0u);
    m.ClearZoneColours();
    EXPECT_EQ(m.GetZoneColour(12), 0u);
    // The ramps: land alpha taken away, water kept.
    EXPECT_EQ(m.GetLandRamp()[64], kMiniLand);
    EXPECT_EQ(m.GetWaterRamp()[255], 0xff0000ffu);
    EXPECT_EQ(m.SetFlags(0xffffffff, 0), 0u);
    EXPECT_EQ(m.SetFlags(1, 1), 1u);
}

// Flat dry ground is the land band shaded at 201 in every rotation; ground 30 under the sea is
// tinted by the water entry of its depth. The pixels are read off the screen the window
// manager drew.
TEST_F(MiniMapWindow, TheScreenShowsShadedLandAndTintedWater)
{
    // A sea high enough for ground 30 under it within the terrain's altitudes.
    ASSERT_TRUE(terrain->SetSeaLevel(100.0f));
    const Float32 sea = terrain->GetSeaLevel();
    Flat(sea + 10.0f);
    cVYRWinMiniMap& m = Map();
    for (Sint32 r = 0; r < 4; ++r)
    {
        camera->rotation = r;
        m.MarkAllTilesDirty();
        Tick(1001.0f);
        Frame();
        EXPECT_EQ(Pixel(40, 10), kMiniFlatLand) << "rotation " << r;
        EXPECT_EQ(Pixel(40 + 31, 10 + 31), kMiniFlatLand) << "rotation " << r;
    }
    EXPECT_NE(Pixel(40 + 32, 10 + 10), kMiniFlatLand) << "the picture ends at the window";

    camera->rotation = 0;
    Flat(sea - 30.0f);
    ASSERT_NEAR(terrain->GetVertexWaterDepth(5, 5), 30.0f, 1e-3f);
    // The terrain's own notice marks the tiles.
    const cKWRefPtr<cKWMessage> changed = KWCreateMessage(kVYRMessageTerrainHeightsChanged);
    changed->SetData(1, (0u << 16) | 31u);
    changed->SetData(2, (0u << 16) | 31u);
    m.DoMessage(changed.get());
    Tick(1001.0f);
    Frame();
    // waterRamp[30] = (30, 0, 0, 30) over the shaded land (157, 79, 39):
    // (s * 256 + (w - s) * 30 + 128) >> 8 per channel.
    EXPECT_EQ(Pixel(45, 15), 0x008b4626u) << std::hex << Pixel(45, 15);
}

// One second of ticks rebuilds the picture; less does not.
TEST_F(MiniMapWindow, TheImageIsRefreshedAfterASecondOfTicks)
{
    cVYRWinMiniMap& m = Map();
    Tick(600.0f);
    EXPECT_TRUE(m.IsContentDirty());
    Tick(400.0f);
    EXPECT_TRUE(m.IsContentDirty()) << "1000 ms is not yet over the second";
    Tick(1.0f);
    EXPECT_FALSE(m.IsContentDirty());
    Frame();
    EXPECT_EQ(Pixel(50, 20), kMiniFlatLand);
}

TEST_F(MiniMapWindow, ViewAndTerrainMessagesMarkWhatTheyChange)
{
    cVYRWinMiniMap& m = Map();
    Tick(1001.0f);
    ASSERT_EQ(m.GetDirtyTiles(0), 0u);
    VYRZoomRotation before{2, 0};
    VYRZoomRotation turned{2, 1};
    VYRZoomRotation zoomed{3, 0};
    const cKWRefPtr<cKWMessage> view = KWCreateMessage(kVYRMessageViewZRChange3);
    view->SetDataPointer(1, &before);
    view->SetDataPointer(2, &turned);
    EXPECT_TRUE(m.DoMessage(view.get()));
    EXPECT_EQ(m.GetDirtyTiles(15), 0xffffffffu) << "a rotation rebuilds every tile";
    EXPECT_FALSE(m.IsRedrawPending()) << "but waits for the timed refresh";
    Tick(1001.0f);
    view->SetDataPointer(2, &zoomed);
    EXPECT_TRUE(m.DoMessage(view.get()));
    EXPECT_TRUE(m.IsRedrawPending());
    EXPECT_EQ(m.GetDirtyTiles(0), 0u) << "a zoom rebuilds no tile";

    // Cells 17..40 by 3..3: tiles 1 and 2 of row 0, the end clamped to the grid.
    const cKWRefPtr<cKWMessage> heights = KWCreateMessage(kVYRMessageSeaLevelChanged);
    heights->SetData(1, (17u << 16) | 40u);
    heights->SetData(2, (3u << 16) | 3u);
    EXPECT_TRUE(m.DoMessage(heights.get()));
    EXPECT_EQ(m.GetDirtyTiles(0), 0x6u);
    EXPECT_EQ(m.GetDirtyTiles(1), 0u);
    m.MarkCellRectDirty(-5, 300, 400, 900);
    EXPECT_EQ(m.GetDirtyTiles(15), 0xffffu);

    const cKWRefPtr<cKWMessage> destroyed = KWCreateMessage(0x99ef1144);
    EXPECT_FALSE(m.DoMessage(destroyed.get()));
}

// A press at the window's centre looks at the city's centre in every rotation; the left edge
// is x 0 at rotation 0 and the far side at rotation 2; presses past the picture are clamped.
TEST_F(MiniMapWindow, APressMovesTheCameraThroughTheRotation)
{
    cVYRWinMiniMap& m = Map(32, 40);
    struct sCase
    {
        Sint32 rotation, x, y;
        Float32 worldX, worldZ;
    } cases[] = {
        {0, 16, 20, 256, 256}, {1, 16, 20, 256, 256}, {2, 16, 20, 256, 256}, {3, 16, 20, 256, 256},
        {0, 0, 20, 0, 256},    {2, 0, 20, 512, 256},  {0, 16, 60, 256, 512}, {0, -8, -8, 0, 0},
    };
    for (const sCase& c : cases)
    {
        camera->rotation = c.rotation;
        EXPECT_TRUE(m.OnMouseDownL(c.x, c.y, 0));
        EXPECT_TRUE(m.IsDragging());
        EXPECT_NEAR(camera->GetTarget().x, c.worldX, 1e-3f) << c.rotation << " " << c.x;
        EXPECT_NEAR(camera->GetTarget().z, c.worldZ, 1e-3f) << c.rotation << " " << c.y;
        EXPECT_TRUE(m.OnMouseUpL(c.x, c.y, 0));
        EXPECT_FALSE(m.IsDragging());
    }
    // A drag follows the pointer; leaving the window ends it.
    camera->rotation = 0;
    m.OnMouseDownL(0, 0, 0);
    m.OnMouseMove(32, 40, 0);
    EXPECT_NEAR(camera->GetTarget().x, 512.0f, 1e-3f);
    m.OnMouseLeave(nullptr);
    m.OnMouseMove(0, 0, 0);
    EXPECT_NEAR(camera->GetTarget().x, 512.0f, 1e-3f) << "no drag after leaving";
}

// The tick registration ends with the city, with Shutdown and with the window: a later tick
// never reaches a minimap that is gone.
TEST_F(MiniMapWindow, NoTickRegistrationOutlivesTheCityOrTheWindow)
{
    cVYRWinMiniMap& m = Map();
    ASSERT_TRUE(m.IsAttached());
    const cKWRefPtr<cKWMessage> shutdown = KWCreateMessage(kVYRMessagePreCityShutdown);
    m.DoMessage(shutdown.get());
    EXPECT_FALSE(m.IsAttached());
    EXPECT_EQ(m.GetImageBuffer().GetPixels(), nullptr);
    const cKWRefPtr<cKWMessage> init = KWCreateMessage(kVYRMessagePostCityInit);
    m.DoMessage(init.get());
    EXPECT_TRUE(m.IsAttached());
    EXPECT_FALSE(m.IsContentDirty()) << "the new city is drawn at once";

    // Taken down while attached.
    root->RemoveChild(map.get());
    map->Shutdown();
    EXPECT_FALSE(map->IsAttached());
    map.Reset();
    ticks->Tick();
    ticks->Tick();
}

// A hidden minimap keeps no picture; drawn again it rebuilds it from the city.
TEST_F(MiniMapWindow, HidingFreesTheImageAndTheNextDrawRebuildsIt)
{
    cVYRWinMiniMap& m = Map();
    Tick(1001.0f);
    m.Hide();
    Tick(5.0f);
    EXPECT_EQ(m.GetImageBuffer().GetPixels(), nullptr);
    m.Show();
    system->screen->Clear(0, nullptr);
    Frame();
    EXPECT_NE(m.GetImageBuffer().GetPixels(), nullptr);
    EXPECT_EQ(Pixel(50, 20), kMiniFlatLand);
}

// Zoned cells take their zone's colour over the terrain while the zone layer is on; a type
// without a colour and an unknown value leave the shaded ground.
TEST_F(MiniMapWindow, ZonesArePaintedInTheirColoursWhileTheLayerIsOn)
{
    const cKWRefPtr<cVYRZoneManager> zones(new cVYRZoneManager());
    gVYRCachedCitySubsystems[kVYRSubsystemZoneManager] =
        static_cast<cIVYRZoneManager*>(zones.get());
    ASSERT_TRUE(zones->Init());
    cIVYRZurGridSint8* grid = zones->GetZoneGrid();
    ASSERT_NE(grid, nullptr);
    grid->SetCellValue(3, 4, 2);
    grid->SetCellValue(20, 30, 5);
    grid->SetCellValue(21, 30, 11);
    grid->SetCellValue(22, 30, 40);
    cVYRWinMiniMap& m = Map();
    m.SetZoneColour(11, 0);
    Tick(1001.0f);
    Frame();
    const struct
    {
        Uint32 x, z, shown;
    } cells[] = {{3, 4, 0x00ec00},
                 {20, 30, 0x7979ff},
                 {21, 30, kMiniFlatLand},
                 {22, 30, kMiniFlatLand},
                 {4, 4, kMiniFlatLand}};
    for (const auto& c : cells)
        EXPECT_EQ(Pixel(40 + c.x, 10 + c.z), c.shown) << c.x << "," << c.z;
    m.SetFlags(kMiniMapLayerZones, 0);
    Tick(1001.0f);
    Frame();
    EXPECT_EQ(Pixel(40 + 3, 10 + 4), kMiniFlatLand) << "zones hidden";
    // A zoning change marks the tiles of its cells.
    m.SetFlags(kMiniMapLayerZones, kMiniMapLayerZones);
    Tick(1001.0f);
    cPXRectBitGrid changed(KWRect{17, 2, 18, 3}, true);
    const cKWRefPtr<cKWMessage> zoning = KWCreateMessage(kVYRMessageZoningChange);
    zoning->SetDataPointer(2, &changed);
    EXPECT_TRUE(m.DoMessage(zoning.get()));
    EXPECT_EQ(m.GetDirtyTiles(0), 0x2u);
    root->RemoveChild(map.get());
    map->Shutdown();
    map.Reset();
    zones->Shutdown();
    gVYRCachedCitySubsystems[kVYRSubsystemZoneManager] = nullptr;
}

// A terrain wider than the dirty grid's 256 cells builds only the grid's tiles, and a scale
// past the scalers draws no terrain: nothing is written outside the picture.
TEST_F(MiniMapWindow, ALargeCityBuildsOnlyTheTilesOfTheGrid)
{
    struct sCase
    {
        Sint32 cells, side;
        Sint32 cellShift;
        bool drawn;
    } cases[] = {{512, 128, 2, true}, {512, 16, 5, false}, {16, 64, -2, true}};
    for (const sCase& c : cases)
    {
        terrain->Shutdown();
        water->Shutdown();
        city->SetCitySize(c.cells * 16.0f, c.cells * 16.0f);
        terrain->Init();
        water->Init();
        terrain->OnPostCityInit();
        cVYRWinMiniMap& m = Map(c.side, c.side);
        ASSERT_EQ(m.GetCellShift(), c.cellShift) << c.cells;
        system->screen->Clear(0, nullptr);
        Tick(1001.0f);
        Frame();
        EXPECT_EQ(m.GetDirtyTiles(15), 0u);
        // The picture's corner is land only where a scaler drew the terrain.
        EXPECT_EQ(Pixel(40, 10) == kMiniFlatLand, c.drawn) << c.cells;
        root->RemoveChild(map.get());
        map->Shutdown();
        map.Reset();
    }
}

// Roads, rails and the other drawn networks stamp light grey into their cell's pixel; pipes do
// not. The occupant manager's remove notice takes the stamp away at the next rebuild.
TEST_F(MiniMapWindow, NetworksAreStampedUntilTheirPieceIsRemoved)
{
    cKWRefPtr<cVYROccupantManager> occupants(static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create())));
    occupants->SetSize(32 * 16.0f, 32 * 16.0f);
    occupants->Init();
    gVYRCachedCitySubsystems[kVYRSubsystemOccupantManager] =
        static_cast<cIVYROccupantManager*>(occupants.get());
    const auto place = [&](Sint32 x, Sint32 z, Uint32 type)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z, y = terrain->GetAltitude(x0, z0);
        const Float32 corners[4][3] = {
            {x0, y, z0}, {x0, y, z0 + 16}, {x0 + 16, y, z0 + 16}, {x0 + 16, y, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags(1u << type);
        EXPECT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
        return piece;
    };
    const cKWRefPtr<cVYRNetworkOccupant> road = place(5, 6, 0);
    const cKWRefPtr<cVYRNetworkOccupant> rail = place(9, 2, 1);
    const cKWRefPtr<cVYRNetworkOccupant> pipe = place(7, 6, 4);
    cVYRWinMiniMap& m = Map();
    Tick(1001.0f);
    Frame();
    EXPECT_EQ(Pixel(40 + 5, 10 + 6), 0xcfcfc5u);
    EXPECT_EQ(Pixel(40 + 9, 10 + 2), 0xcfcfc5u);
    EXPECT_EQ(Pixel(40 + 7, 10 + 6), kMiniFlatLand) << "pipes are not drawn";

    EXPECT_TRUE(occupants->RemoveOccupant(road->AsOccupant(), false, 0));
    Drain();
    Tick(1001.0f);
    Frame();
    EXPECT_EQ(Pixel(40 + 5, 10 + 6), kMiniFlatLand) << "the removed road is gone";
    EXPECT_EQ(Pixel(40 + 9, 10 + 2), 0xcfcfc5u);

    // With the layer off nothing is stamped.
    m.SetFlags(kMiniMapLayerNetworks, 0);
    Tick(1001.0f);
    Frame();
    EXPECT_EQ(Pixel(40 + 9, 10 + 2), kMiniFlatLand);

    root->RemoveChild(map.get());
    map->Shutdown();
    map.Reset();
    occupants->RemoveOccupant(rail->AsOccupant(), false, 0);
    occupants->RemoveOccupant(pipe->AsOccupant(), false, 0);
    occupants->Shutdown();
    gVYRCachedCitySubsystems[kVYRSubsystemOccupantManager] = nullptr;
}

// A held overlay is laid over the map; with the overlay-only layer the map shows it alone.
// The ramps exemplar saved in the game is read again.
TEST_F(MiniMapWindow, TheOverlayIsLaidOverTheMapAndTheRampsAreReadAgain)
{
    cVYRWinMiniMap& m = Map();
    cKWRefPtr<cIKWBitmap> overlay;
    ASSERT_TRUE(
        service->CreateContextBitmap(overlay.AsOutParam(), 32, 32, kKWPixelFormat_A8R8G8B8));
    // Premultiplied words as the painting writes them: all clear but one opaque pixel.
    ASSERT_TRUE(overlay->Lock(kKWBitmapLockRenderTarget));
    auto* bits = static_cast<Uint8*>(overlay->GetBits());
    for (Uint32 y = 0; y < 32; ++y)
        std::memset(bits + overlay->GetPitch() * y, 0, 32 * 4);
    reinterpret_cast<Uint32*>(bits + overlay->GetPitch() * 3)[3] = 0xff102030;
    overlay->Unlock(kKWBitmapLockRenderTarget);
    m.SetOverlayImage(overlay.get());
    EXPECT_TRUE(m.IsContentDirty());
    Tick(1001.0f);
    Frame();
    // Opaque, but the map's red 157 still adds (157 + 128) >> 8 = 1.
    EXPECT_EQ(Pixel(40 + 3, 10 + 3), 0x112030u);
    EXPECT_EQ(Pixel(40 + 4, 10 + 3), kMiniFlatLand) << "a clear overlay pixel keeps the map";
    m.SetFlags(kMiniMapLayerOverlayOnly, kMiniMapLayerOverlayOnly);
    Tick(1001.0f);
    Frame();
    EXPECT_EQ(Pixel(40 + 4, 10 + 3), 0u) << "only the overlay";
    m.SetFlags(kMiniMapLayerOverlayOnly, 0);
    m.SetOverlayImage(nullptr);

    cKWRefPtr<cIKWExemplar> ramps;
    ASSERT_TRUE(resources->GetResource(
        cKWPersistResourceKey(0x6534284a, kVYRMiniMapRampsGroup, kVYRMiniMapRampsInstance),
        kKWExemplarIID, ramps.AsPPVoid(), 0, 0));
    SetPropertyUint32Array(ramps->GetPropertySet(), kVYRMiniMapLandRampProperty, {0, 0xff000000});
    const cKWRefPtr<cKWMessage> saved = KWCreateMessage(kVYRMessageExemplarChanged);
    saved->SetData(1, kVYRMiniMapRampsGroup);
    saved->SetData(2, 0x1234);
    m.DoMessage(saved.get());
    EXPECT_EQ(m.GetLandRamp()[0], kMiniLand) << "another exemplar";
    saved->SetData(2, kVYRMiniMapRampsInstance);
    m.DoMessage(saved.get());
    EXPECT_EQ(m.GetLandRamp()[0], 0u) << "black land, its alpha taken away";
    Tick(1001.0f);
    Frame();
    EXPECT_EQ(Pixel(40 + 4, 10 + 3), 0u);
}

// The ground the 3D view shows is outlined in white through its four corners' picks, turned
// with the view in each of its four rotations: a 100 x 100 view sees world 100..298 by
// 150..348 of the 512-unit city, where a click in the outline takes the view back.
TEST_F(MiniMapWindow, TheViewsGroundIsOutlinedInWhite)
{
    scene.view.screenWidth = 100;
    scene.view.screenHeight = 100;
    cVYRWinMiniMap& m = Map();
    Tick(1001.0f);
    const struct
    {
        Sint32 rotation;
        Uint32 left, top, right, bottom;
    } cases[] = {{0, 6, 9, 18, 21}, {1, 9, 12, 21, 24}, {2, 12, 9, 24, 21}, {3, 9, 6, 21, 18}};
    for (const auto& c : cases)
    {
        camera->rotation = c.rotation;
        system->screen->Clear(0, nullptr);
        m.Invalidate();
        Frame();
        const Uint32 midX = (c.left + c.right) / 2, midZ = (c.top + c.bottom) / 2;
        EXPECT_EQ(Pixel(40 + midX, 10 + c.top), 0xffffffu) << c.rotation;
        EXPECT_EQ(Pixel(40 + midX, 10 + c.bottom), 0xffffffu) << c.rotation;
        EXPECT_EQ(Pixel(40 + c.left, 10 + midZ), 0xffffffu) << c.rotation;
        EXPECT_EQ(Pixel(40 + c.right, 10 + midZ), 0xffffffu) << c.rotation;
        EXPECT_NE(Pixel(40 + midX, 10 + midZ), 0xffffffu) << "only the outline";
        // A click in the outline's middle centres the view on the middle of its ground, to
        // within the two pixels the picture rounds.
        m.CentreCameraAt(static_cast<Sint32>(midX), static_cast<Sint32>(midZ));
        EXPECT_NEAR(camera->GetTarget().x, 199.0f, 32.0f) << c.rotation;
        EXPECT_NEAR(camera->GetTarget().z, 249.0f, 32.0f) << c.rotation;
    }
    m.SetFlags(kMiniMapLayerViewOutline, 0);
    Tick(1001.0f);
    Frame();
    EXPECT_NE(Pixel(40 + 12, 10 + 9), 0xffffffu) << "no outline without its layer";
}

// On a 16-bit ARGB4444 screen the picture is written through the ordered dither straight into
// the window's place: black land is 0xF000 at every position, and nothing lands outside.
TEST_F(MiniMapWindow, ASixteenBitScreenGetsTheDitheredPicture)
{
    // The 32-bit screen stays alive for the windows that drew on it until they are moved over.
    const cKWRefPtr<cIKWBitmap> wide = system->screen;
    system->screen.Reset();
    system->format = cKWPixelFormat(kKWPixelFormat_A4R4G4B4);
    ASSERT_TRUE(service->CreateContextBitmap(system->screen.AsOutParam(), 120, 60,
                                             kKWPixelFormat_A4R4G4B4));
    const Uint32 red = system->screen->MakeColor(255, 0, 0);
    system->screen->Clear(red, nullptr);
    root->UpdateDrawSurfaceTree();
    cKWRefPtr<cIKWExemplar> ramps;
    ASSERT_TRUE(resources->GetResource(
        cKWPersistResourceKey(0x6534284a, kVYRMiniMapRampsGroup, kVYRMiniMapRampsInstance),
        kKWExemplarIID, ramps.AsPPVoid(), 0, 0));
    SetPropertyUint32Array(ramps->GetPropertySet(), kVYRMiniMapLandRampProperty, {0, 0});
    cVYRWinMiniMap& m = Map();
    m.SetFlags(kMiniMapLayerViewOutline, 0);
    Tick(1001.0f);
    Frame();
    for (const auto& [x, y] : {std::pair{40u, 10u}, {41u, 10u}, {55u, 27u}, {71u, 41u}})
        EXPECT_EQ(system->screen->GetPixel(x, y), 0xf000u) << x << "," << y;
    EXPECT_EQ(system->screen->GetPixel(39, 10), red);
    EXPECT_EQ(system->screen->GetPixel(72, 41), red);
    EXPECT_EQ(system->screen->GetPixel(40, 42), red);
    root->RemoveChild(map.get());
    map->Shutdown();
    map.Reset();
    system->screen = wide;
    root->UpdateDrawSurfaceTree();
}

// With the situation layer the focus of the active situation is marked by a small square that
// changes its colour at every drawing.
TEST_F(MiniMapWindow, TheSituationMarkerBlinksAtEveryDrawing)
{
    cKWRefPtr<cVYRNetworkOccupant> focus(new cVYRNetworkOccupant());
    // Cell (5, 6): its middle is world (88, 104), pixel (5, 6) of the 32-pixel picture.
    const Float32 corners[4][3] = {{80, 0, 96}, {80, 0, 112}, {96, 0, 112}, {96, 0, 96}};
    ASSERT_TRUE(focus->InitWithCorners(corners));
    cMiniMapSituations situations;
    situations.focus = focus->AsOccupant();
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = &situations;
    cVYRWinMiniMap& m = Map();
    m.SetFlags(kMiniMapLayerViewOutline | kMiniMapLayerSituation, kMiniMapLayerSituation);
    Tick(1001.0f);
    const Uint32 colours[] = {0xc00000, 0xff4040, 0xc00000};
    for (const Uint32 colour : colours)
    {
        m.Invalidate();
        Frame();
        EXPECT_EQ(Pixel(40 + 5, 10 + 6), colour) << std::hex << colour;
        EXPECT_EQ(Pixel(40 + 4, 10 + 5), colour);
        EXPECT_EQ(Pixel(40 + 10, 10 + 6), kMiniFlatLand);
    }
    situations.focus = nullptr;
    m.Invalidate();
    Frame();
    EXPECT_EQ(Pixel(40 + 5, 10 + 6), kMiniFlatLand) << "no focus, no marker";
    root->RemoveChild(map.get());
    map->Shutdown();
    map.Reset();
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = nullptr;
}

// The terrain's own notice of an edit reaches the minimap through the message server and marks
// the tiles of the edited cells, which the next refresh draws from the new heights.
TEST_F(MiniMapWindow, ATerrainEditMarksItsTilesThroughTheMessageServer)
{
    ASSERT_TRUE(terrain->SetSeaLevel(100.0f));
    Flat(110.0f);
    cVYRWinMiniMap& m = Map();
    Tick(1001.0f);
    // The sea level's own notice covers the whole terrain's vertices, 0 to 32.
    Drain();
    EXPECT_EQ(m.GetDirtyTiles(1), 0x7u);
    Tick(1001.0f);
    ASSERT_EQ(m.GetDirtyTiles(1), 0u);
    terrain->SetRectAltitude(KWRect{18, 20, 22, 24}, 60.0f, true, 0);
    Drain();
    EXPECT_EQ(m.GetDirtyTiles(1), 0x2u) << std::hex << m.GetDirtyTiles(1);
    EXPECT_EQ(m.GetDirtyTiles(0), 0u);
    Tick(1001.0f);
    Frame();
    EXPECT_NE(Pixel(40 + 20, 10 + 22), kMiniFlatLand) << "the lowered ground is under the sea";
    EXPECT_EQ(Pixel(40 + 5, 10 + 5), kMiniFlatLand);
}
