// The terrain as the game makes it: a city opened by the application gets its terrain, surface
// water and terrain view through the game's class registry, and keeps them across a save.

#include "app/VYRAppMessages.h"
#include "app/cVYRNewCitySettings.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWMessages.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "resdb/cKWPixelFormat.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "tests/app/AppFixture.h"

#include <memory>

namespace
{

// Each test starts the game application through the fixture, opens a city with NewCity or
// LoadCity, and then reads the terrain back through the application's current city. A message
// target registered before the first city opens sets the size of new cities while they start up,
// so the tests can count on a fixed grid. Height maps go in through the new-city settings, which
// must be filled before NewCity. Closing a city ends its terrain, so pointers are fetched again
// after each opening.
constexpr Uint32 kSizedMessages[] = {kVYRMessagePreCityInit};

// Sizes a new city before it starts, as the region does for its tile.
class cCitySizer : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The sizer is a member of the fixture, so references are not counted and Release never
    // deletes it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // With 256 m a side and 16 m cells the terrain has 16 x 16 cells, and so vertices 0 to 16
        // on each axis. A message whose second data word is zero leaves the size alone.
        if (message->GetType() == kVYRMessagePreCityInit && message->GetData2())
            static_cast<cIVYRCity*>(message->GetObject1())->SetCitySize(256, 256);
        return true;
    }
};

// A grey picture that rises from black at the west edge to white at the east.
std::shared_ptr<cKWMemoryPixelSurface> WestToEastRamp(Uint32 side)
{
    auto image = std::make_shared<cKWMemoryPixelSurface>();
    EXPECT_TRUE(image->Create(side, side, cKWPixelFormat(kKWPixelFormat_A8)));
    cKWPixelArea area;
    EXPECT_TRUE(image->Lock(kKWPixelLockWrite, area));
    // Every row is the same. With side 64, x = 0 gives 0, x = 32 gives 129 (8160 / 63, rounded
    // down) and x = 63 gives 255. The side must be at least 2, or this divides by zero.
    for (Uint32 z = 0; z < side; ++z)
        for (Uint32 x = 0; x < side; ++x)
            area.SetPixel(x, z, x * 255 / (side - 1));
    image->Unlock(kKWPixelLockWrite);
    return image;
}

} // namespace

class TerrainInCity : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        // The file and the folder are laid down before the application starts; the save test
        // writes its city into Regions/Oak.
        WritePackedFile("inst/one.dat", {});
        MakeFolder("Regions/Oak");
        ASSERT_TRUE(Start());
        ASSERT_TRUE(KWAddNotifications(kSizedMessages, &sizer));
    }
    void TearDown() override
    {
        // Taken off while the application still runs, before the sizer is destroyed with the
        // fixture.
        KWRemoveNotifications(kSizedMessages, &sizer);
        cAppFixture::TearDown();
    }
    cTRNTerrain* Terrain() const
    {
        cIVYRCity* city = app->GetCity();
        // Null when no city is open, and also when the city's terrain is of another class.
        return city ? dynamic_cast<cTRNTerrain*>(city->GetTerrain()) : nullptr;
    }
    std::string CityPath() const { return PathOf("Regions/Oak/City - Ash.vyr"); }

    cCitySizer sizer;
};

TEST_F(TerrainInCity, ANewCityIsFlatGroundWithItsWaterAndView)
{
    ASSERT_TRUE(app->NewCity(nullptr));
    cTRNTerrain* terrain = Terrain();
    ASSERT_NE(terrain, nullptr) << "the registry makes the terrain";
    EXPECT_NE(dynamic_cast<cTRNSurfaceWater*>(
                  VYRGetCachedCitySubsystemAs<cITRNSurfaceWater>(kVYRSubsystemSurfaceWater)),
              nullptr);
    EXPECT_EQ(terrain->GetCellCountX(), 16u);
    EXPECT_EQ(terrain->GetCellCountZ(), 16u);
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    // The tile's two far corners, and a point between vertices: 100 / 16 = 6.25 cells across, 37 /
    // 16 = 2.31 down.
    for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, {100.0f, 37.0f}, {256.0f, 256.0f}})
        EXPECT_FLOAT_EQ(terrain->GetAltitude(x, z), tunables.flatGroundAltitude) << x << "," << z;
    EXPECT_FLOAT_EQ(terrain->GetMinAltitude(), tunables.flatGroundAltitude);
    EXPECT_FLOAT_EQ(terrain->GetSeaLevel(), tunables.defaultSeaLevel);
    EXPECT_GE(terrain->GetSeaLevel(), tunables.minAltitude);
    EXPECT_FALSE(terrain->CellHasWater(3, 3)) << "flat ground above the sea is dry";
    ASSERT_NE(terrain->GetView(), nullptr);
    EXPECT_TRUE(terrain->IsViewReady());
    // The view a saved terrain reads back is one the registry makes as well.
    void* raw = nullptr;
    ASSERT_TRUE(KWGetCOM()->GetClassObject(kTRNTerrainViewCID, kTRNTerrainViewIID, &raw));
    // The class object arrives with a reference that belongs to the caller.
    static_cast<cITRNTerrainView*>(raw)->Release();
}

TEST_F(TerrainInCity, APendingHeightMapBecomesTheGroundOfTheNextNewCityOnly)
{
    cVYRNewCitySettings* settings = app->GetNewCitySettings();
    ASSERT_NE(settings, nullptr);
    settings->SetPendingTerrain(WestToEastRamp(64));
    ASSERT_TRUE(app->NewCity(nullptr));
    cTRNTerrain* terrain = Terrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_TRUE(terrain->IsHeightmapImported());
    // Erosion wears the ramp but keeps it rising to the east.
    const Float32 west = terrain->GetVertexAltitude(1, 8);
    // Vertex 8 is the middle of 0 to 16; 1 and 15 lie one vertex in from the edges.
    const Float32 middle = terrain->GetVertexAltitude(8, 8);
    const Float32 east = terrain->GetVertexAltitude(15, 8);
    EXPECT_LT(west, middle);
    EXPECT_LT(middle, east);
    EXPECT_GT(east - west, 100.0f);
    ASSERT_TRUE(app->CloseCity());

    // The settings outlive the city, so the picture is removed here before the second one opens.
    settings->ClearPendingTerrain();
    ASSERT_TRUE(app->NewCity(nullptr));
    ASSERT_NE(Terrain(), nullptr);
    EXPECT_FALSE(Terrain()->IsHeightmapImported());
    EXPECT_FLOAT_EQ(Terrain()->GetMaxAltitude(), TRNGetTerrainTunables().flatGroundAltitude);
}

TEST_F(TerrainInCity, AHeightMapWithoutPixelsGivesGroundAtTheFloor)
{
    // A surface that was never created, so it has no pixels to read.
    app->GetNewCitySettings()->SetPendingTerrain(std::make_shared<cKWMemoryPixelSurface>());
    ASSERT_TRUE(app->NewCity(nullptr));
    ASSERT_NE(Terrain(), nullptr);
    EXPECT_TRUE(!Terrain()->IsHeightmapImported());
    // Raised to the floor, then worn a little by the erosion that all heightmap ground gets.
    const Float32 floor = TRNGetTerrainTunables().minAltitude;
    EXPECT_LE(Terrain()->GetMaxAltitude(), floor);
    EXPECT_GT(Terrain()->GetMinAltitude(), floor - 2.0f);
}

TEST_F(TerrainInCity, ASavedCityComesBackWithItsGroundAndView)
{
    ASSERT_TRUE(app->NewCity(nullptr));
    ASSERT_NE(Terrain(), nullptr);
    // Both corners of the rectangle are included: vertices 2 to 5 across and 3 to 4 down.
    Terrain()->SetRectAltitude({2, 3, 5, 4}, 120.0f, true, 0);
    Terrain()->SetVertexAltitude(9, 9, 30.0f);
    const KWRect whole = Terrain()->GetWholeRect();
    Terrain()->NotifyChanged(true, true, &whole, 0);
    // Kept to compare with the loaded city, so the test needs no fixed sea level.
    const Float32 depth = Terrain()->GetVertexWaterDepth(9, 9);
    // The city view saves its record with the city: a tag in use comes back.
    ASSERT_NE(VYRGetCachedView3DWin(), nullptr);
    VYRGetCachedView3DWin()->AddViewTag(0x5eed0001);
    ASSERT_TRUE(app->SaveCity(cPXString(CityPath()), false));
    ASSERT_TRUE(app->CloseCity());
    // Messages still queued from the closed city are worked off before the next one loads.
    app->DrainMessageQueue(100, 500, 5000);

    ASSERT_TRUE(app->LoadCity(cPXString(CityPath()), nullptr));
    cTRNTerrain* terrain = Terrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(2, 3), 120.0f);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(5, 4), 120.0f);
    // One vertex beyond the raised rectangle, still at the flat altitude.
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(6, 4), TRNGetTerrainTunables().flatGroundAltitude);
    EXPECT_FLOAT_EQ(terrain->GetVertexAltitude(9, 9), 30.0f);
    EXPECT_FLOAT_EQ(terrain->GetVertexWaterDepth(9, 9), depth);
    ASSERT_NE(terrain->GetView(), nullptr);
    EXPECT_TRUE(terrain->IsViewReady());
    ASSERT_NE(VYRGetCachedView3DWin(), nullptr);
    EXPECT_TRUE(VYRGetCachedView3DWin()->HasViewTag(0x5eed0001));
}
