/*
 * Checks how the terrain tunables take their values from a sectioned key text and from an
 * exemplar, and how dependent values are worked out from what was read. The fixture writes either
 * resource through its base class, and Load throws away the program-wide tunables before fetching
 * them again, so a test has to put its resources first and call Load afterwards. The last test
 * goes round the resources and reads a property holder straight into a local object, with a random
 * generator of its own.
 */
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "tests/networks/NetworkRulesFixture.h"
#include "util/cPXIniFile.h"
#include "util/cPXRandom.h"

#include <cmath>

namespace
{

constexpr Uint32 kTunablesGroup = 0x88cd66e9;

// The tunables text and exemplar in a packed file; the program-wide tunables load from it.
class cTerrainTunables : public cNetworkRulesTest
{
protected:
    void TearDown() override
    {
        // The tunables belong to the whole program, so values read from this test's resources
        // would otherwise stay for whatever runs next.
        TRNReleaseTerrainTunables();
        cNetworkRulesTest::TearDown();
    }
    void PutTunablesText(const std::string& text)
    {
        PutText({0, sTRNTerrainTunables::kTextGroup, sTRNTerrainTunables::kTextInstance}, text);
    }
    void PutTuning(const std::vector<sRuleProperty>& properties)
    {
        PutExemplar({kKWExemplarType, kTunablesGroup, 1}, properties);
    }
    const sTRNTerrainTunables& Load()
    {
        // Tunables that are already loaded would be handed back as they are, without the text or
        // exemplar a test has just put.
        TRNReleaseTerrainTunables();
        return TRNGetTerrainTunables();
    }
};

TEST_F(cTerrainTunables, WithoutResourcesEveryDefaultStands)
{
    const sTRNTerrainTunables& tunables = Load();
    EXPECT_FLOAT_EQ(tunables.erosionFactor, 0.0f);
    EXPECT_FLOAT_EQ(tunables.talusHeight, 16.0f);
    // The built-in diagonal height is 16 * 1.414 = 22.624, while one derived from a text's angle
    // uses the fuller root, 16 * 1.41421 = 22.63.
    EXPECT_FLOAT_EQ(tunables.talusHeightDiagonal, 22.624f);
    EXPECT_FLOAT_EQ(tunables.erosionRampBegin, 5.128f);
    EXPECT_FLOAT_EQ(tunables.maxAltitude, 200.0f);
    EXPECT_FLOAT_EQ(tunables.minSeaLevel, -10.1f);
    // The default sea level of 0 is raised to the floor.
    EXPECT_FLOAT_EQ(tunables.defaultSeaLevel, 5.0f);
    for (const auto& table : tunables.noiseTables)
        EXPECT_TRUE(table.empty());
}

TEST_F(cTerrainTunables, TheTextSetsKeysAndTheDerivedHeights)
{
    PutTunablesText("[WindErosion]\nTalusAngle = 45\nErosionFactor = 0.25\n"
                    "[Hydrology]\nHydrErosionRateRampBegin = 45\nMaxSedimentAlpha = 3\n"
                    "SedimentSpreadRateUnderSea = 1.5\nSedimentColorRed = 900\n"
                    "[MiscTerrainTunables]\nEnableSimulation = 0\n");
    const sTRNTerrainTunables& tunables = Load();
    // An angle in degrees becomes the rise over one 16 m cell: tan(45) * 16 = 16. The erosion
    // ramp's begin goes through the same conversion below.
    EXPECT_NEAR(tunables.talusHeight, 16.0f, 1e-3);
    EXPECT_NEAR(tunables.talusHeightDiagonal, 22.63f, 1e-2);
    EXPECT_FLOAT_EQ(tunables.erosionFactor, 0.25f);
    EXPECT_NEAR(tunables.erosionRampBegin, 16.0f, 1e-3);
    // Not in the text: still the converted default.
    EXPECT_FLOAT_EQ(tunables.erosionRampEnd, 38.14f);
    // Values out of range are pulled to the nearest limit, not refused: 3 and 1.5 become 1, and
    // 900 becomes 255.
    EXPECT_FLOAT_EQ(tunables.maxSedimentAlpha, 1.0f);
    EXPECT_FLOAT_EQ(tunables.sedimentSpreadRateUnderSea, 1.0f);
    EXPECT_EQ(tunables.sedimentColour[0], 255);
    EXPECT_FALSE(tunables.enableSimulation);
}

TEST_F(cTerrainTunables, ATextWithoutTheTalusAngleDerivesFromItsDefault)
{
    PutTunablesText("[WindErosion]\nErosionFactor = 0.1\n");
    const sTRNTerrainTunables& tunables = Load();
    // The angle's own default is 0.79 radians, slightly over 45 degrees, so having a text at all
    // moves the height from 16 to about 16.15.
    EXPECT_NEAR(tunables.talusHeight, std::tan(0.79f) * 16.0f, 1e-4);
}

TEST_F(cTerrainTunables, TextureRowsStayInsideTheTable)
{
    // Row 31 carries eighteen values for sixteen columns, and the keys 32, -1 and x name no row.
    // None of the surplus may reach the table or the set of textures in use.
    PutTunablesText("[TropicalTextureMapTable]\n"
                    "0 = 1, 2, 3\n"
                    "31 = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18\n"
                    "32 = 99\n-1 = 98\nx = 97\n"
                    "[TropicalMiscTextures]\nHighCliff = 40\nBeach = 41\n");
    const sTRNTerrainTunables& tunables = Load();
    const auto& map = tunables.textureMap[0];
    EXPECT_EQ(map[0][0], 1u);
    EXPECT_EQ(map[0][2], 3u);
    // Fewer than sixteen values leave the rest 0.
    EXPECT_EQ(map[0][3], 0u);
    EXPECT_EQ(map[0][15], 0u);
    EXPECT_EQ(map[31][15], 16u);
    EXPECT_EQ(tunables.highCliffTexture, 40u);
    EXPECT_EQ(tunables.beachTexture, 41u);
    EXPECT_EQ(tunables.lowCliffTexture, 0u);
    const auto& used = tunables.texturesInUse[0];
    EXPECT_TRUE(used.count(16));
    EXPECT_TRUE(used.count(41));
    EXPECT_FALSE(used.count(17));
    EXPECT_FALSE(used.count(99));
    EXPECT_FALSE(used.count(98));
    EXPECT_FALSE(used.count(97));
}

TEST_F(cTerrainTunables, TheExemplarRaisesToTheFloorAndScalesTheRise)
{
    PutTuning({{0x48cd7b27, "Float32", {"8.0"}},
               {0x48cd7b21, "Float32", {"2.0"}},
               {0x48cd7b2a, "Float32", {"3.0"}},
               {0x48cd7b61, "Float32", {"2.0"}},
               {0x89861864, "Uint32", {"0x64"}},
               {0x48cd7b70, "Float32", {"-4.0"}},
               {0xa9c283d0, "Uint8", {"0x07"}},
               {0x48cd7b20, "Float32", {"1.5", "2.5"}}});
    const sTRNTerrainTunables& tunables = Load();
    EXPECT_FLOAT_EQ(tunables.minAltitude, 8.0f);
    // The raised floor of 8 lifts the sea level and the flat ground with it, as the default floor
    // of 5 lifts a sea level of 0.
    EXPECT_FLOAT_EQ(tunables.defaultSeaLevel, 8.0f);
    EXPECT_FLOAT_EQ(tunables.flatGroundAltitude, 8.0f);
    EXPECT_FLOAT_EQ(tunables.outcropMinRise, 12.0f);
    EXPECT_EQ(tunables.groundMarkStep, 5u);
    EXPECT_FLOAT_EQ(tunables.minSeaLevel, -4.0f);
    EXPECT_EQ(tunables.beachWidth, 7);
    EXPECT_FLOAT_EQ(tunables.GetSizeValue(1), 2.5f);
    // A city size past the table keeps the default.
    EXPECT_FLOAT_EQ(tunables.GetSizeValue(2), 0.0f);
}

TEST_F(cTerrainTunables, NoisePeriodsOfZeroOrMissingKeepTheirTablesEmpty)
{
    PutTuning({{0x89a312c2, "Uint32", {"0x40", "0x00", "0x101"}, true}});
    const sTRNTerrainTunables& tunables = Load();
    // 257 / 64 + 1 = 5 values a side.
    EXPECT_EQ(tunables.noiseTables[0].size(), 25u);
    // A period of 0 cannot divide the 257 positions, so it leaves its table empty, as do the two
    // periods the property does not list.
    EXPECT_TRUE(tunables.noiseTables[1].empty());
    // 0x101 is 257, and 257 / 257 + 1 = 2 values a side.
    EXPECT_EQ(tunables.noiseTables[2].size(), 4u);
    EXPECT_TRUE(tunables.noiseTables[3].empty());
    EXPECT_TRUE(tunables.noiseTables[4].empty());
}

TEST_F(cTerrainTunables, NoiseTablesDrawFromTheGenerator)
{
    sTRNTerrainTunables tunables;
    // Both generators start from the same seed, so the second replays the draws that filled the
    // tables.
    cPXRandom random(7), same(7);
    cKWRefPtr<cKWPropertyHolder> properties(new cKWPropertyHolder());
    ASSERT_TRUE(SetPropertyUint32Array(properties.get(), 0x89a312c2, {257, 257, 257, 257, 257}));
    tunables.ReadExemplar(properties.get(), random);
    ASSERT_EQ(tunables.noiseTables[4].size(), 4u);
    // The tables are filled level by level in storage order with one draw per value, 5 * 4 = 20
    // here. An extra draw or another order would put the two generators out of step.
    for (Uint32 level = 0; level < 5; ++level)
        for (Uint16 value : tunables.noiseTables[level])
            EXPECT_EQ(value, static_cast<Uint16>(same.Uniform(65535)));
}

} // namespace
