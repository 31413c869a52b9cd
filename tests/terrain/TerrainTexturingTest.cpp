#include "render/cIVYRTextureManager.h"
#include "terrain/view/TRNViewData.h"
#include "tests/terrain/TerrainShapingFixture.h"

#include <cmath>

namespace
{

constexpr Uint16 kGroundTexture = 7;
constexpr Uint16 kBeachTexture = 41;

class cTerrainTexturing : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        // Large enough that a whole-tile change rebuilds the shore distances at once.
        StartTerrain(16);
        Flat(50.0f);
    }
    void Changed(const KWRect& rect) { terrain->NotifyChanged(true, true, &rect, 0); }
    // A texture that lays weight 1 on its own vertex only.
    static void Splat(Uint32 index, Float32 weight)
    {
        sTRNTextureSplat splat;
        splat.weight = weight;
        for (Uint32 level = 0; level < kTRNSplatZoomLevels; ++level)
        {
            splat.falloff[level].SetPoints({{0.0f, 1.0f}, {8.0f, 1.0f}});
            splat.reach[level] = 8.0f;
            splat.radius[level] = 1;
        }
        TRNGetTextureSplats().Add(index, splat);
    }
    const auto& Layers(Uint32 ix, Uint32 iz) const
    {
        return terrain->GetVertices()[terrain->GetVertexIndex(ix, iz)].textureLayers;
    }
};

TEST_F(cTerrainTexturing, FlatDryGroundPointsUpWithoutCliffs)
{
    Changed(terrain->GetWholeRect());
    for (Uint32 i = 0; i < terrain->GetVertexCount(); ++i)
    {
        Uint32 ix = 0, iz = 0;
        terrain->GetVertexXZ(i, ix, iz);
        Float32 normal[3];
        terrain->GetVertexNormal(ix, iz, normal);
        EXPECT_FLOAT_EQ(normal[1], 1.0f);
        EXPECT_FLOAT_EQ(normal[0], 0.0f);
        EXPECT_EQ(terrain->GetVertexFlags(i) & (kTRNVertexCliff | kTRNVertexCliffSplit), 0);
    }
    // No water anywhere: every vertex is past the beaches.
    EXPECT_EQ(terrain->GetShoreDistance(3, 3), Tunables().beachWidth + 2);
    EXPECT_EQ(terrain->GetWetVertexCount(), 0u);
}

TEST_F(cTerrainTexturing, ACliffCellTakesTheGentlerDiagonalUntilItIsFlattened)
{
    // The corner (3, 3) of cell (2, 2) stands 100 m up: both triangles of the usual split are
    // cliffs, while the other diagonal leaves one flat triangle.
    Height(3, 3, 150.0f);
    Changed({2, 2, 3, 3});
    const Uint32 corner = terrain->GetVertexIndex(2, 2);
    EXPECT_TRUE(terrain->GetVertexFlags(corner) & kTRNVertexCliffSplit);
    EXPECT_TRUE(terrain->IsCellSplit(2, 2));
    EXPECT_TRUE(terrain->GetVertexFlags(terrain->GetVertexIndex(3, 3)) & kTRNVertexCliff);
    Height(3, 3, 50.0f);
    Changed({2, 2, 3, 3});
    EXPECT_FALSE(terrain->GetVertexFlags(corner) & kTRNVertexCliffSplit);
    EXPECT_FALSE(terrain->IsCellSplit(2, 2));
    EXPECT_FALSE(terrain->GetVertexFlags(terrain->GetVertexIndex(3, 3)) & kTRNVertexCliff);
}

TEST_F(cTerrainTexturing, AFourthTextureReplacesTheWeakerOfTheFirstTwoOnlyWhenStronger)
{
    const Uint32 v = terrain->GetVertexIndex(1, 1);
    terrain->ClearTextureLayers(terrain->GetWholeRect());
    terrain->AddTextureWeight(v, 1, 100.0f / 255.0f);
    terrain->AddTextureWeight(v, 2, 60.0f / 255.0f);
    terrain->AddTextureWeight(v, 3, 90.0f / 255.0f);
    // The same id keeps the larger weight.
    terrain->AddTextureWeight(v, 1, 10.0f / 255.0f);
    terrain->AddTextureWeight(v, 4, 50.0f / 255.0f);
    EXPECT_EQ(Layers(1, 1)[1].textureId, 2);
    terrain->AddTextureWeight(v, 4, 70.0f / 255.0f);
    EXPECT_EQ(Layers(1, 1)[0].textureId, 1);
    EXPECT_EQ(Layers(1, 1)[0].weight, 101);
    EXPECT_EQ(Layers(1, 1)[1].textureId, 4);
    EXPECT_EQ(Layers(1, 1)[1].weight, 71);
    EXPECT_EQ(Layers(1, 1)[2].textureId, 3);
}

TEST_F(cTerrainTexturing, WeightsAboveTheLimitNormalise)
{
    const Uint32 v = terrain->GetVertexIndex(2, 1);
    terrain->ClearTextureLayers(terrain->GetWholeRect());
    terrain->AddTextureWeight(v, 1, 199.0f / 255.0f);
    terrain->AddTextureWeight(v, 2, 99.0f / 255.0f);
    terrain->AddTextureWeight(v, 3, 49.0f / 255.0f);
    terrain->NormaliseTextureWeights({2, 1, 2, 1});
    EXPECT_EQ(Layers(2, 1)[0].weight, 142);
    EXPECT_EQ(Layers(2, 1)[1].weight, 71);
    EXPECT_EQ(Layers(2, 1)[2].weight, 35);
}

TEST_F(cTerrainTexturing, BeachesLieBesideTheWaterAndTheMapTexturesTheRest)
{
    sTRNTerrainTunables& tunables = Tunables();
    tunables.beachTexture = kBeachTexture;
    tunables.beachWidth = 2;
    tunables.beachHeight = 7.0f;
    tunables.textureMap[0][31][0] = kGroundTexture;
    tunables.textureMap[0][0][0] = kGroundTexture + 1;
    Splat(kGroundTexture, 0.5f);
    Splat(kGroundTexture + 1, 0.5f);
    // A pool at x = 0 and low ground beside it, a high plateau from x = 12.
    ASSERT_TRUE(terrain->SetSeaLevel(10.0f));
    Flat(15.0f);
    for (Uint32 z = 0; z <= 16; ++z)
    {
        Height(0, z, 6.0f);
        for (Uint32 x = 12; x <= 16; ++x)
            Height(x, z, 190.0f);
    }
    water->ResetWater(terrain->GetWholeRect());
    Changed(terrain->GetWholeRect());
    EXPECT_EQ(terrain->GetShoreDistance(0, 4), 0);
    EXPECT_EQ(terrain->GetShoreDistance(2, 4), 2);
    EXPECT_EQ(terrain->GetShoreDistance(5, 4), 4);
    EXPECT_EQ(terrain->GetWetVertexCount(), 17u);
    // Within two vertices of the water and 7 m of the sea: beach, full weight.
    EXPECT_EQ(Layers(2, 4)[0].textureId, kBeachTexture);
    EXPECT_EQ(Layers(2, 4)[0].weight, 250);
    // Further on, low ground takes the lowest band; the plateau a band the scale puts at 0.
    EXPECT_EQ(Layers(4, 4)[0].textureId, kGroundTexture);
    EXPECT_EQ(Layers(4, 4)[0].weight, 128);
    EXPECT_EQ(Layers(16, 4)[0].textureId, kGroundTexture + 1);
    // The shallow pool has no splat of its own.
    EXPECT_EQ(Layers(0, 4)[0].textureId, 0);
}

TEST_F(cTerrainTexturing, GroundMarksFadeAndGoWhenTheyExpire)
{
    Tunables().groundMarkDuration = 1000;
    Tunables().groundMarkStep = 100;
    Splat(224, 1.0f);
    AddBrush(0x55, kTRNBrushGroundMark, 20.0f, 1.0f);
    sTRNBrushOperation record = At(4, 4);
    ASSERT_TRUE(terrain->ApplyBrush(0x55, record));
    const Uint32 centre = terrain->GetVertexIndex(4, 4);
    EXPECT_TRUE(terrain->GetVertexFlags(centre) & kTRNVertexGroundMark);
    ASSERT_EQ(terrain->GetGroundMarkCount(), 1u);
    EXPECT_EQ(Layers(4, 4)[0].textureId, 224);
    EXPECT_EQ(Layers(4, 4)[0].weight, 250);
    // A second stroke over the first unites them.
    terrain->ApplyBrush(0x55, record);
    EXPECT_EQ(terrain->GetGroundMarkCount(), 1u);
    Tick(500);
    EXPECT_EQ(Layers(4, 4)[0].textureId, 224);
    EXPECT_EQ(Layers(4, 4)[0].weight, 128);
    Tick(501);
    EXPECT_EQ(terrain->GetGroundMarkCount(), 0u);
    EXPECT_FALSE(terrain->GetVertexFlags(centre) & kTRNVertexGroundMark);
    EXPECT_EQ(Layers(4, 4)[0].textureId, 0);
}

TEST_F(cTerrainTexturing, ASmallShoreChangeWaitsForTheTimerAndALargeOneRebuildsAtOnce)
{
    constexpr Uint32 kRebuildMilliseconds = 10000000;
    const int far = Tunables().beachWidth + 2;
    Changed(terrain->GetWholeRect());
    ASSERT_EQ(terrain->GetShoreDistance(0, 4), far);
    // A pool along x = 0 the distances do not know of yet.
    ASSERT_TRUE(terrain->SetSeaLevel(10.0f));
    for (Uint32 z = 0; z <= 16; ++z)
        Height(0, z, 6.0f);
    water->ResetWater(terrain->GetWholeRect());
    // Ten by nine cells is small: it waits.
    terrain->UpdateShoreDistance({0, 0, 10, 9});
    EXPECT_EQ(terrain->GetShoreDistance(0, 4), far);
    Tick(kRebuildMilliseconds - 1);
    EXPECT_EQ(terrain->GetShoreDistance(0, 4), far);
    Tick(1);
    EXPECT_EQ(terrain->GetShoreDistance(0, 4), 0);
    EXPECT_EQ(terrain->GetShoreDistance(1, 4), 1);
    // Dry again; ten by ten cells rebuilds without a tick.
    for (Uint32 z = 0; z <= 16; ++z)
        Height(0, z, 50.0f);
    water->ResetWater(terrain->GetWholeRect());
    terrain->UpdateShoreDistance({0, 0, 10, 10});
    EXPECT_EQ(terrain->GetShoreDistance(0, 4), far);
}

} // namespace

// A texture with several images at the zoom gives each vertex the image its noise value picks:
// the variant is the value modulo the image count, in the id's top four bits.
TEST_F(cTerrainTexturing, TheNoisePicksEachVertexsImageOfTheTexture)
{
    sTRNTerrainTunables& tunables = Tunables();
    tunables.beachTexture = kBeachTexture;
    tunables.beachWidth = 2;
    // Period 1 at zoom 0; each vertex's noise value is its column.
    tunables.noisePeriods = {1};
    tunables.noiseTables[0].assign(258 * 258, 0);
    for (Uint32 z = 0; z < 258; ++z)
        for (Uint32 x = 0; x < 258; ++x)
            tunables.noiseTables[0][z * 258 + x] = static_cast<Uint16>(x);
    Uint32 names[3] = {1, 2, 3};
    cVYRTexture beach;
    beach.names = names;
    beach.nameCount = 3;
    beach.refCount = 100;
    sTRNViewData& data = TRNGetViewData();
    data.textureSet = terrain->GetTerrainType();
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
    {
        data.groundTextures[zoom].assign(kBeachTexture + 1, nullptr);
        data.texturesLoaded[zoom] = true;
    }
    data.groundTextures[0][kBeachTexture] = &beach;
    // A pool along x = 0 with beaches beside it.
    ASSERT_TRUE(terrain->SetSeaLevel(10.0f));
    Flat(15.0f);
    for (Uint32 z = 0; z <= 16; ++z)
        Height(0, z, 6.0f);
    water->ResetWater(terrain->GetWholeRect());
    Changed(terrain->GetWholeRect());
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
    {
        data.groundTextures[zoom].clear();
        data.texturesLoaded[zoom] = false;
    }
    for (const auto& [x, variant] : {std::pair{1u, 1u}, {2u, 2u}})
        EXPECT_EQ(Layers(x, 4)[0].textureId, variant * 4096 + kBeachTexture) << x;
}
