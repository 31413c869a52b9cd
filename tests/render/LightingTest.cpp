/*
 * Checks the lighting manager by what it returns, what it sends and what it asks of the terrain. A
 * test usually sets tunables and heights, calls Start, then moves the hour, changes a setting or
 * delivers a message, and compares the result with values worked out by hand. The first half
 * covers colours, level messages and the shading of normals; the second covers the shadow field,
 * where the sweep count tells whether a message caused new work. With the default sun, at azimuth
 * 90 and elevation 45, shadows fall along +x and sink 16 * 0.7 = 11.2 units per vertex.
 */
#include "framework/KWMessages.h"
#include "render/lighting/cVYRColourTable.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/renderer/cVYR3DRender.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "tests/render/LightingFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

void LightExpectColour(const Float32 (&actual)[3], const Float32 (&expected)[3], const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " channel " << i;
}

// Writes the global tunables and is called before Init or Start, so the manager starts with these
// colours; TearDown puts the defaults back.
void LightSetDayAndNight(const Float32 (&day)[3], const Float32 (&night)[3])
{
    sVYRLightingTunables& t = VYRLightingTunables();
    std::copy(std::begin(day), std::end(day), t.dayColour);
    std::copy(std::begin(night), std::end(night), t.nightColour);
}

// Goes through VYRColourComponentToByte, which has its own test below, so byte comparisons here
// check the colour and its red, green, blue order.
std::vector<Uint8> LightBytesOf(const Float32 (&rgb)[3])
{
    return {VYRColourComponentToByte(rgb[0]), VYRColourComponentToByte(rgb[1]),
            VYRColourComponentToByte(rgb[2])};
}

} // namespace

TEST_F(LightingTest, InitAndShutdownHappenOnceEach)
{
    // Shutdown before Init, a second Init and a second Shutdown are each refused with false.
    EXPECT_FALSE(lighting->Shutdown());
    EXPECT_TRUE(lighting->Init());
    EXPECT_FALSE(lighting->Init());
    cIVYRLightingManager* face = nullptr;
    ASSERT_TRUE(lighting->QueryInterface(kVYRLightingManagerIID, reinterpret_cast<void**>(&face)));
    face->Release();
    cIKWMessageTarget* target = nullptr;
    ASSERT_TRUE(
        lighting->QueryInterface(kVYRLightingMessageTargetIID, reinterpret_cast<void**>(&target)));
    EXPECT_EQ(target, static_cast<cIKWMessageTarget*>(lighting.get()));
    target->Release();

    // Registered: a height change sent through the server reaches the shadow field.
    Deliver(kVYRMessagePostAppServicesInit);
    const Uint32 sweeps = lighting->GetSweepCount();
    terrain.Set(1, 1, 40.0f);
    // Word 1 packs the x range and word 2 the z range, with the first index in the high 16 bits
    // and the last in the low ones: here vertex 1 to 1 both ways.
    SendGameMessageNow(kVYRMessageTerrainHeightsChanged, (1u << 16) | 1u, (1u << 16) | 1u);
    EXPECT_EQ(lighting->GetSweepCount(), sweeps + 1);
    EXPECT_TRUE(lighting->Shutdown());
    EXPECT_FALSE(lighting->Shutdown());
    SendGameMessageNow(kVYRMessageTerrainHeightsChanged, (1u << 16) | 1u, (1u << 16) | 1u);
    EXPECT_EQ(lighting->GetSweepCount(), sweeps + 1) << "shut down";
}

TEST_F(LightingTest, TunablesKeepTheirDefaultsUnlessTheSetHoldsThemWhole)
{
    // Without a resource manager the exemplar is missing: every default stays.
    Start();
    Float32 sun[3];
    lighting->GetSunDirection(sun);
    // Azimuth 90 points the light along +x, and elevation 45 makes it fall as fast as it advances:
    // (0.7071, -0.7071, 0).
    EXPECT_NEAR(sun[0], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(sun[1], -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(sun[2], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(lighting->GetChangeThreshold(), 0.0001f);

    cKWPropertyHolder set;
    SetPropertyFloat32(&set, 0x29189beb, 0.25f);
    SetPropertyFloat32Array(&set, 0x29189bf0, {0.9f, 0.8f, 0.7f});
    // Present but empty, and too short: both keep the defaults.
    SetPropertyFloat32Array(&set, 0x09b6d6ae, {});
    SetPropertyFloat32Array(&set, 0x29189bf4, {0.3f});
    SetPropertyFloat32(&set, 0x085489ce, 180.0f);
    lighting->LoadTunables(&set);
    const sVYRLightingTunables& t = VYRLightingTunables();
    EXPECT_FLOAT_EQ(t.ambientScale, 0.25f);
    LightExpectColour(t.dayColour, {0.9f, 0.8f, 0.7f}, "day");
    LightExpectColour(t.nightColour, {1.0f, 1.0f, 1.0f}, "night");
    LightExpectColour(t.hazeColour, {0.0f, 0.5f, 1.0f}, "haze");
    Float32 light[3];
    lighting->GetLightColour(light);
    LightExpectColour(light, {0.9f, 0.8f, 0.7f}, "the light starts at the day colour");
    // Hour 3 lies before the second key at 24 / 7 = 3.43 hours, and both of the first two keys are
    // night, so no day colour is mixed in.
    ASSERT_TRUE(lighting->SetHour(3.0f));
    lighting->GetSunColour(light);
    LightExpectColour(light, {1.0f, 1.0f, 1.0f}, "the night keys");
}

// A plug-in's tunables may hold values that are no numbers; each keeps its default, so the view
// is not lit with them.
TEST_F(LightingTest, TunablesThatAreNoFiniteNumbersKeepTheirDefaults)
{
    Start();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    cKWPropertyHolder set;
    SetPropertyFloat32(&set, 0x29189beb, nan);
    // One NaN rejects the whole colour: 0.9 and 0.7 are not taken on their own, and the day stays
    // (1, 1, 1).
    SetPropertyFloat32Array(&set, 0x29189bf0, {0.9f, nan, 0.7f});
    SetPropertyFloat32Array(&set, 0x09b6d6ae, {0.2f, 0.3f, 0.4f});
    SetPropertyFloat32(&set, 0x085489ce, inf);
    SetPropertyFloat32(&set, 0x085489cf, -inf);
    lighting->LoadTunables(&set);
    const sVYRLightingTunables& t = VYRLightingTunables();
    EXPECT_FLOAT_EQ(t.ambientScale, 0.1f);
    LightExpectColour(t.dayColour, {1.0f, 1.0f, 1.0f}, "day");
    LightExpectColour(t.nightColour, {0.2f, 0.3f, 0.4f}, "night: every value a number");
    EXPECT_FLOAT_EQ(t.sunAzimuth, 90.0f);
    EXPECT_FLOAT_EQ(t.sunElevation, 45.0f);
    // The direction is worked out from the angles, and the sine of an infinite angle is NaN, so it
    // shows whether the bad values were kept out.
    Float32 sun[3];
    lighting->GetSunDirection(sun);
    EXPECT_NEAR(sun[1], -std::sqrt(0.5f), 1e-5f);
}

TEST_F(LightingTest, TheHourPicksTheSunColourFromTheKeys)
{
    LightSetDayAndNight({1.0f, 0.9f, 0.8f}, {0.2f, 0.3f, 0.4f});
    ASSERT_TRUE(lighting->Init());
    // Eight keys divide the day into seven steps of 24 / 7 = 3.43 hours; the first two and the
    // last are night.
    const struct
    {
        Float32 hour;
        Float32 sun[3];
    } kCases[] = {
        {12.0f, {1.0f, 0.9f, 0.8f}},
        {1.5f, {0.2f, 0.3f, 0.4f}},
        {24.0f, {0.2f, 0.3f, 0.4f}},
        // Hours outside the day stay on the first or the last key.
        {-5.0f, {0.2f, 0.3f, 0.4f}},
        {300.0f, {0.2f, 0.3f, 0.4f}},
        // Half-way between the second key (night) and the third (day).
        {1.5f * 24.0f / 7.0f, {0.6f, 0.6f, 0.6f}},
    };
    for (const auto& c : kCases)
    {
        // The result is not tested, because 24, -5 and 300 repeat the night colour of the case
        // before them, which is no change of light.
        lighting->SetHour(c.hour);
        Float32 sun[3];
        lighting->GetSunColour(sun);
        LightExpectColour(sun, c.sun, "sun");
        // The hour is stored as given, even -5 or 300; only the lookup among the keys is limited.
        EXPECT_EQ(lighting->GetHour(), c.hour);
    }
}

TEST_F(LightingTest, ANonFiniteHourIsRefusedAndTheOldHourKept)
{
    ASSERT_TRUE(lighting->Init());
    lighting->SetHour(6.0f);
    for (Float32 bad :
         {std::numeric_limits<Float32>::quiet_NaN(), std::numeric_limits<Float32>::infinity(),
          -std::numeric_limits<Float32>::infinity()})
    {
        // NaN makes each ordered comparison false, so range limits cannot be relied on to catch
        // it; it has to be refused before it spreads into the colours.
        EXPECT_FALSE(lighting->SetHour(bad));
        EXPECT_EQ(lighting->GetHour(), 6.0f);
        Float32 sun[3];
        lighting->GetSunColour(sun);
        for (Float32 c : sun)
            EXPECT_TRUE(std::isfinite(c));
    }
}

TEST_F(LightingTest, AnEarlierHourTakesTheMonthFromTheWeather)
{
    // The weather counts months from 1 and the manager from 0, so 5 becomes 4. Hours 6 and 0 lie
    // before a new manager's starting hour and take the month; 12 and 18 do not, and the month
    // stays 0.
    const struct
    {
        Sint32 weatherMonth;
        Float32 hour;
        Uint32 month;
    } kCases[] = {
        {5, 6.0f, 4},
        {5, 12.0f, 0},
        {5, 18.0f, 0},
        {12, 0.0f, 11},
        // Months outside the year stay on the table.
        {15, 6.0f, 11},
        {-3, 6.0f, 0},
    };
    for (const auto& c : kCases)
    {
        // Each case needs a new manager, since the hour and month of the last one would carry
        // over. SetHour finds the weather here without Init.
        cKWRefPtr<cVYRLightingManager> fresh{new cVYRLightingManager()};
        weather.month = c.weatherMonth;
        fresh->SetHour(c.hour);
        EXPECT_EQ(fresh->GetMonth(), c.month) << "month " << c.weatherMonth << " hour " << c.hour;
    }
}

TEST_F(LightingTest, CrossingTheNightThresholdPostsAndSendsTheLevels)
{
    // The levels turn at a brightness of 0.8. 0.9 gives a day level of (0.9 - 0.8) / (1 - 0.8) =
    // 0.5 and no night level; 0.7 gives no day level and a night level of 1 - 0.7 / 0.8 = 0.125.
    LightSetDayAndNight({0.9f, 0.9f, 0.9f}, {0.7f, 0.7f, 0.7f});
    Start();
    ASSERT_TRUE(lighting->SetHour(12.0f));
    // The level message is sent at once, but the day and night messages are posted, so the queue
    // has to run before the log is compared.
    server->ProcessQueue(100);
    EXPECT_EQ(log.types, (std::vector<Uint32>{kVYRMessageLightLevelChanged, kVYRMessageDayBegins}));
    EXPECT_NEAR(log.dayLevel, 0.5f, 1e-5f);
    EXPECT_EQ(log.nightLevel, 0.0f);
    EXPECT_FALSE(lighting->IsNight());

    log.types.clear();
    ASSERT_TRUE(lighting->SetHour(1.5f));
    server->ProcessQueue(100);
    EXPECT_EQ(log.types,
              (std::vector<Uint32>{kVYRMessageLightLevelChanged, kVYRMessageNightBegins}));
    EXPECT_EQ(log.dayLevel, 0.0f);
    EXPECT_NEAR(log.nightLevel, 1.0f - 0.7f / 0.8f, 1e-5f);
    EXPECT_TRUE(lighting->IsNight());

    // The snapshot setting keeps the day and night messages back, not the levels.
    settings.SetBool(cIVYRRenderSettings::kRenderSnapshot, true);
    log.types.clear();
    ASSERT_TRUE(lighting->SetHour(12.0f));
    server->ProcessQueue(100);
    EXPECT_EQ(log.types, std::vector<Uint32>{kVYRMessageLightLevelChanged});
}

TEST_F(LightingTest, AChangeOfExactlyTheThresholdIsNoChange)
{
    // Only red differs, by exactly 0.5, which a float holds without error, so the threshold 0.5
    // tests the equal case itself.
    LightSetDayAndNight({1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 1.0f});
    const struct
    {
        Float32 threshold;
        bool changed;
    } kCases[] = {{0.5f, false}, {0.4999f, true}, {0.6f, false}};
    for (const auto& c : kCases)
    {
        cKWRefPtr<cVYRLightingManager> fresh{new cVYRLightingManager()};
        // Start, Deliver and TearDown work on the fixture's member, so the new manager takes its
        // place. The one before it was never started or is already shut down.
        lighting = fresh;
        Start();
        ASSERT_TRUE(lighting->SetHour(12.0f));
        settings.SetFloat(cIVYRRenderSettings::kLightingUpdateDelta, c.threshold);
        Deliver(kVYRMessageRenderSettingsChanged);
        EXPECT_EQ(lighting->GetChangeThreshold(), c.threshold);
        // Start and the step to noon may have logged messages; what counts is what the step to 1.5
        // adds.
        log.types.clear();
        EXPECT_EQ(lighting->SetHour(1.5f), c.changed) << c.threshold;
        EXPECT_EQ(log.types.empty(), !c.changed);
        lighting->Shutdown();
    }
}

TEST_F(LightingTest, TheOverrideMovesTheLightTowardsItsColour)
{
    LightSetDayAndNight({1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f});
    Start();
    lighting->SetHour(12.0f);
    // Each channel goes half the way to the override: 1 towards 0 gives 0.5, 1 towards 0.5 gives
    // 0.75, and 1 towards 1 stays.
    lighting->SetLightOverride({0.0f, 0.5f, 1.0f}, 0.5f);
    Float32 light[3];
    lighting->GetLightColour(light);
    LightExpectColour(light, {0.5f, 0.75f, 1.0f}, "half-way to the override");
    Float32 sun[3];
    lighting->GetSunColour(sun);
    LightExpectColour(sun, {1.0f, 1.0f, 1.0f}, "the sun keeps its colour");
    lighting->ClearLightOverride();
    lighting->GetLightColour(light);
    LightExpectColour(light, {1.0f, 1.0f, 1.0f}, "cleared");
}

TEST_F(LightingTest, ShadingANormalWithTheFillLights)
{
    Start();
    // Up meets the two fill lights at cosines 1 / sqrt(3) = 0.577 and 0.5 / 1.5 = 0.333. With 0.05
    // of ambient the channels come to 0.627, 0.661 and 0.679, as the first light has less blue
    // (0.8) and the second adds only green (0.1) and blue (0.5).
    const Float32 r3 = 1.0f / std::sqrt(3.0f);
    const Float32 d2 = 0.5f / 1.5f;
    Float32 up[3];
    lighting->ShadeNormal(up, {0.0f, 1.0f, 0.0f});
    LightExpectColour(up, {0.05f + r3, 0.05f + r3 + 0.1f * d2, 0.05f + 0.8f * r3 + 0.5f * d2},
                      "up");
    Float32 down[3];
    lighting->ShadeNormal(down, {0.0f, -1.0f, 0.0f});
    LightExpectColour(down, {0.05f, 0.05f, 0.05f}, "away from both lights");
    Float32 bright[3];
    // The normal is about 5.2 long, which drives the sums past 1, where they are cut.
    lighting->ShadeNormal(bright, {-3.0f, 3.0f, 3.0f});
    LightExpectColour(bright, {1.0f, 1.0f, 1.0f}, "clamped at 1");
    Uint8 flat[3];
    lighting->GetFlatColourBytes(flat);
    EXPECT_EQ(std::vector<Uint8>(std::begin(flat), std::end(flat)), LightBytesOf(up));
}

TEST_F(LightingTest, ShadingANormalWithTheTestTables)
{
    VYRLightingTunables().buildTestTables = true;
    Start();
    ASSERT_NE(lighting->GetTable(0), nullptr);
    ASSERT_NE(lighting->GetTable(1), nullptr);
    EXPECT_EQ(lighting->GetTable(2), nullptr);
    // The normal's x leads to red and its z to green: (5, 0, -5) gives pure red and (-50, 0, 50)
    // pure green.
    const struct
    {
        Float32 normal[3];
        Float32 rgb[3];
    } kCases[] = {
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.9f, 0.0f, 0.9f}, {1.0f, 1.0f, 0.0f}},
        {{-1.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f}},
        // Beyond the unit circle the lookup stays on the table's edge.
        {{5.0f, 0.0f, -5.0f}, {1.0f, 0.0f, 0.0f}},
        {{-50.0f, 0.0f, 50.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const auto& c : kCases)
    {
        Float32 rgb[3];
        lighting->ShadeNormal(rgb, c.normal);
        LightExpectColour(rgb, c.rgb, "table A");
        lighting->ShadeNormalB(rgb, c.normal);
        LightExpectColour(rgb, c.rgb, "table B");
    }
}

TEST_F(LightingTest, ColourComponentsBecomeBytes)
{
    // The results match rounding to nearest on a scale of 255: 0.5 is 127.5 and becomes 128, 0.05
    // is 12.75 and becomes 13. Values outside 0 to 1 end at 0 or 255 instead of wrapping round.
    const struct
    {
        Float32 value;
        Uint8 byte;
    } kCases[] = {{1.0f, 255}, {0.5f, 128}, {0.0f, 0}, {0.05f, 13}, {1.5f, 255}, {-0.5f, 0}};
    for (const auto& c : kCases)
        EXPECT_EQ(VYRColourComponentToByte(c.value), c.byte) << c.value;
}

TEST_F(LightingTest, ModelVerticesAreLitFromTheLightCubeInBlueGreenRedOrder)
{
    Start();
    const Float32 normals[3][3] = {{0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    const struct
    {
        Float32 matrix[9];
        bool negated;
    } kCases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        // A negated matrix turns each normal around.
        {{-1, 0, 0, 0, -1, 0, 0, 0, -1}, true},
    };
    for (const auto& c : kCases)
    {
        // Colours in 24-byte vertices, as the vertex-lit copies hold them.
        Uint8 vertices[3][24] = {};
        // The strides are in bytes: 12 from one normal to the next, 24 from one vertex to the
        // next, with the colour starting at byte 12.
        lighting->ShadeModelVertices(3, &normals[0][0], 12, &vertices[0][12], 24, c.matrix);
        for (int v = 0; v < 3; ++v)
        {
            Float32 n[3] = {normals[v][0], normals[v][1], normals[v][2]};
            // The expected colour is shaded from a normal that is already turned, so the matrix
            // has to act on the normal before the light is looked up.
            if (c.negated)
                n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
            Float32 expected[3];
            lighting->ShadeNormal(expected, n);
            const std::vector<Uint8> rgb = LightBytesOf(expected);
            EXPECT_EQ(vertices[v][12], rgb[2]) << "blue first, vertex " << v;
            EXPECT_EQ(vertices[v][13], rgb[1]);
            EXPECT_EQ(vertices[v][14], rgb[0]);
            EXPECT_EQ(vertices[v][15], 255);
            EXPECT_EQ(vertices[v][11], 0) << "nothing outside the colour";
        }
    }
}

TEST_F(LightingTest, TheRenderSettingsMessageReadsTheShadowSetting)
{
    Start();
    EXPECT_TRUE(lighting->AreShadowsEnabled()) << "shadow quality 2 by default";
    const Uint32 sweeps = lighting->GetSweepCount();
    // Qualities 2 and 3 turn shadows on, 1 turns them off. Switching off sends the levels but
    // leaves the field unswept; switching back on sweeps it once.
    settings.SetInt(cIVYRRenderSettings::kShadowQuality, 1);
    Deliver(kVYRMessageRenderSettingsChanged);
    EXPECT_FALSE(lighting->AreShadowsEnabled());
    EXPECT_EQ(log.types, std::vector<Uint32>{kVYRMessageLightLevelChanged});
    EXPECT_EQ(lighting->GetSweepCount(), sweeps);
    settings.SetInt(cIVYRRenderSettings::kShadowQuality, 3);
    Deliver(kVYRMessageRenderSettingsChanged);
    EXPECT_TRUE(lighting->AreShadowsEnabled());
    EXPECT_EQ(lighting->GetSweepCount(), sweeps + 1) << "turning shadows on rebuilds the field";
    log.types.clear();
    Deliver(kVYRMessageRenderSettingsChanged);
    EXPECT_TRUE(log.types.empty()) << "nothing changed";
}

TEST(LightingColourTable, SamplingStaysInsideTheTable)
{
    cVYRColourTable table;
    // Each refused Assign leaves the table empty: no columns, no rows, or two texels where 2 x 2
    // needs four.
    EXPECT_FALSE(table.Assign({0xff000000}, 0, 1));
    EXPECT_FALSE(table.Assign({}, 1, 0));
    EXPECT_FALSE(table.Assign({0xff000000, 0xff000000}, 2, 2)) << "too few texels";
    EXPECT_TRUE(table.IsEmpty());
    // Two columns, two rows: red 0 and 255 in the first row, green in the second.
    ASSERT_TRUE(table.Assign({0xff000000, 0xffff0000, 0xff000000, 0xff00ff00}, 2, 2));
    // t runs along the columns and s down the rows. With two columns t = 0.25 is position 0.5,
    // half-way from black to red, so red is 0.5; t = 0.99 is position 1.98, already in the last
    // column.
    const struct
    {
        Float32 t;
        Float32 s;
        Float32 rgb[3];
    } kCases[] = {
        {0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
        {0.25f, 0.0f, {0.5f, 0.0f, 0.0f}},
        // The last column blends with itself, not with the next row.
        {0.99f, 0.0f, {1.0f, 0.0f, 0.0f}},
        {1.0f, 0.0f, {1.0f, 0.0f, 0.0f}},
        {0.99f, 0.75f, {0.0f, 1.0f, 0.0f}},
        {5.0f, 7.0f, {0.0f, 1.0f, 0.0f}},
        {-3.0f, -1.0f, {0.0f, 0.0f, 0.0f}},
        {std::numeric_limits<Float32>::quiet_NaN(), 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : kCases)
    {
        Float32 rgb[3];
        // Coordinates outside 0 to 1 stop at the border texels, and NaN as t reads like 0.
        table.Sample(c.t, c.s, rgb);
        LightExpectColour(rgb, c.rgb, "sample");
    }
    EXPECT_FLOAT_EQ(table.MinRed(), 0.0f);
}

// The shadow field.

TEST_F(LightingTest, ASunAlongZOrAgainstXSweepsNothing)
{
    // The sweep goes line by line along +x, so it needs light whose x part is positive and
    // outweighs z. At azimuth 30 the parts are 0.5 along x and 0.87 along z, and nothing is swept;
    // at 60 they change places and one sweep runs. At -90 x is negative.
    const struct
    {
        Float32 azimuth;
        Uint32 sweeps;
    } kCases[] = {{0.0f, 0}, {30.0f, 0}, {-90.0f, 0}, {90.0f, 1}, {60.0f, 1}};
    for (const auto& c : kCases)
    {
        VYRLightingTunables().sunAzimuth = c.azimuth;
        // The sweep count belongs to the manager, so a new one starts each case from zero and
        // Start alone accounts for the sweep.
        cKWRefPtr<cVYRLightingManager> fresh{new cVYRLightingManager()};
        lighting = fresh;
        terrain.Set(2, 2, 30.0f);
        Start();
        EXPECT_EQ(lighting->GetSweepCount(), c.sweeps) << c.azimuth;
        lighting->Shutdown();
    }
}

TEST_F(LightingTest, AFlatTerrainCastsNoShadow)
{
    terrain.heights.assign(terrain.heights.size(), 20.0f);
    // Equal day and night colours of 0.7 hold the night level at 0.125 even at noon, so the factor
    // without a shadow is 1 - 0.6 * 0.125 = 0.925.
    LightSetDayAndNight({0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f});
    Start();
    ASSERT_TRUE(lighting->SetHour(12.0f));
    const Float32 night = lighting->GetNightLevel();
    EXPECT_NEAR(night, 0.125f, 1e-5f);
    EXPECT_EQ(lighting->GetShadowHeights(), lighting->GetHeights());
    for (Sint32 z = 0; z <= 8; ++z)
        for (Sint32 x = 0; x <= 8; ++x)
        {
            const Float32 xz[2] = {x * 16.0f, z * 16.0f};
            EXPECT_FLOAT_EQ(lighting->GetShadowFactor(xz), 1.0f - 0.6f * night);
        }
}

TEST_F(LightingTest, ARaisedVertexCastsAFallingShadowLine)
{
    terrain.Set(2, 4, 100.0f);
    Start();
    // A 45 degree sun falls 16 units over a 16-unit cell, and the field uses 0.7 of that: 100,
    // 88.8, 77.6 and so on, down to 32.8 at the last line, x = 8.
    const Float32 drop = 16.0f * 0.7f;
    for (Sint32 k = 0; k <= 6; ++k)
        EXPECT_NEAR(ShadowAt(2 + k, 4), 100.0f - drop * k, 1e-3f) << k;
    EXPECT_NEAR(ShadowAt(1, 4), 0.0f, 1e-3f) << "nothing towards the sun";
    EXPECT_NEAR(ShadowAt(3, 3), 0.0f, 1e-3f) << "the sun straight along x does not drift";
    Sint32 changed[4];
    // Entries 1 and 3 are the first and last changed lines, counted along x.
    lighting->GetChangedRect(changed);
    EXPECT_EQ(changed[1], 2) << "first line with a change";
    EXPECT_EQ(changed[3], 8);

    // The factor falls from 1 to 0 over 50 units of depth below the shadow. Vertex 3 lies 88.8
    // under it and gets 0; vertex 7, five steps from the peak, lies 100 - 56 = 44 under it and
    // gets 1 - 44 / 50 = 0.12.
    const struct
    {
        Float32 x, z, factor;
    } kFactors[] = {{16, 64, 1.0f}, {48, 64, 0.0f}, {112, 64, 1.0f - (100.0f - 5 * drop) / 50.0f}};
    for (const auto& c : kFactors)
    {
        const Float32 xz[2] = {c.x, c.z};
        EXPECT_NEAR(lighting->GetShadowFactor(xz), c.factor, 1e-4f) << c.x;
    }
}

TEST_F(LightingTest, AnObliqueSunDriftsTheShadowSideways)
{
    // cot(azimuth) = 0.5: the horizon shifts half a vertex per line.
    VYRLightingTunables().sunAzimuth = std::atan2(1.0f, 0.5f) / 0.017453292f;
    terrain.Set(2, 4, 100.0f);
    Start();
    Float32 sun[3];
    lighting->GetSunDirection(sun);
    ASSERT_NEAR(-sun[2] / sun[0], 0.5f, 1e-4f);
    // The light's y part points down, so step is negative, about 16 * -1.118 * 0.7 = -12.5.
    const Float32 step = 16.0f * sun[1] / sun[0] * 0.7f;
    // A vertex takes its horizon from z + 0.5 on the line before. For z = 4 and z = 3 that is
    // half-way between 100 and 0, giving 50 - 12.5 = 37.5; for z = 5 both neighbours are 0.
    EXPECT_NEAR(ShadowAt(3, 4), 50.0f + step, 1e-2f);
    EXPECT_NEAR(ShadowAt(3, 3), 50.0f + step, 1e-2f);
    EXPECT_NEAR(ShadowAt(3, 5), 0.0f, 1e-3f);
}

TEST_F(LightingTest, ALongTerrainOperationSweepsOnceOverTheUnion)
{
    Start();
    const Uint32 sweeps = lighting->GetSweepCount();
    const auto change = [this](Uint32 x0, Uint32 z0, Uint32 x1, Uint32 z1)
    { Deliver(kVYRMessageTerrainHeightsChanged, (x0 << 16) | x1, (z0 << 16) | z1); };
    Deliver(kVYRMessageLongTerrainOperationBegin);
    terrain.Set(1, 1, 50.0f);
    change(1, 1, 1, 1);
    terrain.Set(6, 5, 30.0f);
    change(6, 5, 6, 5);
    // Inside the union but in neither rectangle.
    terrain.Set(3, 3, 10.0f);
    // Until the operation ends the changes are only collected: sweep count and height grid stand
    // still while the deferred rectangle grows from (1, 1, 1, 1) to (1, 1, 6, 5).
    EXPECT_EQ(lighting->GetSweepCount(), sweeps);
    EXPECT_EQ(lighting->GetHeights()[Element(1, 1)], 0.0f);
    Sint32 deferred[4];
    lighting->GetDeferredRect(deferred);
    EXPECT_EQ(std::vector<Sint32>(std::begin(deferred), std::end(deferred)),
              (std::vector<Sint32>{1, 1, 6, 5}));
    Deliver(kVYRMessageLongTerrainOperationEnd);
    EXPECT_EQ(lighting->GetSweepCount(), sweeps + 1);
    EXPECT_EQ(lighting->GetHeights()[Element(1, 1)], 50.0f);
    EXPECT_EQ(lighting->GetHeights()[Element(6, 5)], 30.0f);
    // This vertex was never announced, so its height shows that the whole union is read again.
    EXPECT_EQ(lighting->GetHeights()[Element(3, 3)], 10.0f);

    // Outside a long operation each change sweeps; a rectangle off the grid is cut to it.
    terrain.Set(8, 8, 5.0f);
    change(7, 7, 0xffff, 0xffff);
    EXPECT_EQ(lighting->GetSweepCount(), sweeps + 2);
    EXPECT_EQ(lighting->GetHeights()[Element(8, 8)], 5.0f);
    Deliver(kVYRMessageLongTerrainOperationEnd);
    EXPECT_EQ(lighting->GetSweepCount(), sweeps + 2) << "no operation was open";
}

// A raised vertex's new shadow line is redrawn and relit on the terrain, in world cells, for
// each view rotation: the sweep runs along the rotated grid, so the line falls another way.
TEST_F(LightingTest, AHeightChangeRedrawsTheTerrainWhereItsShadowChanged)
{
    cLightTerrainView view;
    terrain.view = static_cast<cITRNTerrainView*>(&view);
    Start();
    // From (2, 4) the line runs to the grid's border: along +x for rotation 0, +z for 1, -x for 2
    // and -z for 3.
    const struct
    {
        Sint32 rotation;
        std::array<Sint32, 4> rect;
    } kCases[] = {{0, {2, 4, 8, 4}}, {1, {2, 4, 2, 8}}, {2, {0, 4, 2, 4}}, {3, {2, 0, 2, 4}}};
    for (const auto& c : kCases)
    {
        // The last case's peak is removed before the view turns and the logs are emptied after it,
        // so they hold only the change made below.
        terrain.Set(2, 4, 0.0f);
        lighting->ApplyView(0, c.rotation);
        terrain.redrawn.clear();
        view.relit.clear();
        terrain.Set(2, 4, 100.0f);
        Deliver(kVYRMessageTerrainHeightsChanged, (2u << 16) | 2u, (4u << 16) | 4u);
        const std::vector<std::array<Sint32, 4>> once{c.rect};
        EXPECT_EQ(terrain.redrawn, once) << c.rotation;
        EXPECT_EQ(view.relit, once) << c.rotation;
        EXPECT_TRUE(terrain.updated.empty()) << "no long operation";
    }
    // The same height again changes no shadow: nothing is redrawn.
    terrain.redrawn.clear();
    Deliver(kVYRMessageTerrainHeightsChanged, (2u << 16) | 2u, (4u << 16) | 4u);
    EXPECT_TRUE(terrain.redrawn.empty());
    // The view ends with this test, while terrain and manager last into TearDown, so the pointer
    // is cleared here.
    terrain.view = nullptr;
}

// Inside a long terrain operation nothing is redrawn; at its end the union's shadow change is
// redrawn once, and then given the terrain's second update.
TEST_F(LightingTest, ALongOperationRedrawsItsShadowsOnceAtItsEnd)
{
    Start();
    Deliver(kVYRMessageLongTerrainOperationBegin);
    terrain.Set(2, 4, 100.0f);
    Deliver(kVYRMessageTerrainHeightsChanged, (2u << 16) | 2u, (4u << 16) | 4u);
    terrain.Set(1, 1, 20.0f);
    Deliver(kVYRMessageTerrainHeightsChanged, (1u << 16) | 1u, (1u << 16) | 1u);
    EXPECT_TRUE(terrain.redrawn.empty());
    Deliver(kVYRMessageLongTerrainOperationEnd);
    ASSERT_EQ(terrain.redrawn.size(), 1u);
    // The peak of 20 at (1, 1) shades up to x = 2, where 20 - 11.2 = 8.8 is left, and is below
    // ground at x = 3. The peak of 100 reaches x = 8 on z = 4. Together they span (1, 1) to (8,
    // 4).
    EXPECT_EQ(terrain.redrawn[0], (std::array<Sint32, 4>{1, 1, 8, 4}));
    EXPECT_EQ(terrain.updated, terrain.redrawn);
}

TEST_F(LightingTest, TheShadowExtentReachesAwayFromTheSun)
{
    Start();
    // A box gives its smallest x, y, z and then its largest, in world units; 64 to 96 covers
    // vertices 4 to 6. Height stretches only the right side, as the light runs along +x: 20 units
    // bring it to 7, 40 to the border at 8.
    const struct
    {
        Float32 box[6];
        Sint32 rect[4];
    } kCases[] = {
        {{64, 0, 64, 96, 0, 96}, {4, 4, 6, 6}},
        {{64, 0, 64, 96, 20, 96}, {4, 4, 7, 6}},
        {{64, 0, 64, 96, 40, 96}, {4, 4, 8, 6}},
        // Clipped to the grid and stopped at its border.
        {{-40, 0, 100, 200, 500, 300}, {0, 6, 8, 8}},
    };
    for (const auto& c : kCases)
    {
        Sint32 rect[4];
        EXPECT_TRUE(lighting->GetShadowExtent(c.box, rect));
        EXPECT_EQ(std::vector<Sint32>(std::begin(rect), std::end(rect)),
                  std::vector<Sint32>(std::begin(c.rect), std::end(c.rect)));
    }
}

TEST_F(LightingTest, ShadowAndHazeColourTheShadedSlots)
{
    terrain.Set(2, 4, 100.0f);
    Start();
    const Float32 up[3] = {0.0f, 1.0f, 0.0f};
    Uint8 plain[3];
    lighting->GetColourBytes(plain, up);
    const auto bytes = [](const Uint8(&b)[3]) { return std::vector<Uint8>(b, b + 3); };
    Uint8 shaded[3];
    // At vertex (3, 4) the shadow stands at 88.8, far above the point's height of 10. Vertex (1,
    // 4) in the next call is on the sunny side of the peak.
    lighting->GetShadedColourBytes(shaded, up, {48.0f, 10.0f, 64.0f});
    EXPECT_NE(bytes(shaded), bytes(plain)) << "in the shadow the normal bends";
    lighting->GetShadedColourBytes(shaded, up, {16.0f, 10.0f, 64.0f});
    EXPECT_EQ(bytes(shaded), bytes(plain));
    Uint8 point[3];
    lighting->GetTerrainPointColour({16.0f, 0.0f, 64.0f}, point);
    Float32 lit[3];
    lighting->ShadeNormal(lit, up);
    // The point colour is the lit one moved 0.4 of the way to white.
    const Float32 weighted[3] = {lit[0] + (1 - lit[0]) * 0.4f, lit[1] + (1 - lit[1]) * 0.4f,
                                 lit[2] + (1 - lit[2]) * 0.4f};
    EXPECT_EQ(bytes(point), LightBytesOf(weighted));

    // The haze runs from nothing at the far edge (z = 128) to 0.5 at the near one.
    Uint8 hazed[3];
    lighting->GetHazedColourBytes(hazed, up, {16.0f, 0.0f, 128.0f});
    EXPECT_EQ(bytes(hazed), bytes(plain));
    lighting->GetHazedColourBytes(hazed, up, {16.0f, 0.0f, 0.0f});
    // At the near edge 0.75 of the lit colour remains; the other 0.25 returns below as haze colour
    // in a vertex's second three bytes.
    const Float32 faded[3] = {0.75f * lit[0], 0.75f * lit[1], 0.75f * lit[2]};
    EXPECT_EQ(bytes(hazed), LightBytesOf(faded));

    // Terrain vertices: the lit colour, then haze and ambient.
    const Float32 normals[2][3] = {{0, 1, 0}, {0, 1, 0}};
    Uint8 out[2][8] = {};
    // Both vertices lie on z = 0, the hazy edge, away from the shadow line, so the near-edge
    // colours apply. Vertices are 8 bytes apart and 6 are written, which leaves byte 6 at 0.
    lighting->ShadeTerrainVertices(0, 0, 2, &normals[0][0], 12, &out[0][0], 8);
    Float32 haze[3];
    Float32 strength;
    lighting->GetHaze(haze, strength);
    const Float32 second[3] = {0.25f * haze[0] + 0.1f * lit[0], 0.25f * haze[1] + 0.1f * lit[1],
                               0.25f * haze[2] + 0.1f * lit[2]};
    EXPECT_EQ(std::vector<Uint8>(out[1], out[1] + 3), LightBytesOf(faded));
    EXPECT_EQ(std::vector<Uint8>(out[1] + 3, out[1] + 6), LightBytesOf(second));
    EXPECT_EQ(out[1][6], 0) << "six bytes a vertex";

    settings.SetInt(cIVYRRenderSettings::kShadowQuality, 0);
    Deliver(kVYRMessageRenderSettingsChanged);
    lighting->GetShadedColourBytes(shaded, up, {48.0f, 10.0f, 64.0f});
    EXPECT_EQ(bytes(shaded), bytes(plain)) << "without shadows";
    // With quality 0 the haze goes as well: the first colour is the plain one, and the second is
    // just the ambient tenth of the lit colour.
    lighting->ShadeTerrainVertices(0, 0, 1, &normals[0][0], 12, &out[0][0], 8);
    const Float32 ambient[3] = {0.1f * lit[0], 0.1f * lit[1], 0.1f * lit[2]};
    EXPECT_EQ(std::vector<Uint8>(out[0], out[0] + 3), bytes(plain));
    EXPECT_EQ(std::vector<Uint8>(out[0] + 3, out[0] + 6), LightBytesOf(ambient));
}

TEST_F(LightingTest, TheShadowProjectionMapsWorldPointsToTheirCoordinates)
{
    Start();
    // Seen along the sun, (x, y, z) lands on u = z and v = x + y.
    const Float32 points[5][3] = {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {0, 0, 8}, {3, 7, 2}};
    // The light runs along (1, -1, 0), which changes neither z nor x + y, so points on one ray
    // share a coordinate pair.
    Float32 uvs[5][2];
    for (int i = 0; i < 5; ++i)
        uvs[i][0] = points[i][2], uvs[i][1] = points[i][0] + points[i][1];
    cVYRModelTransform moved;
    moved.kind = cVYRModelTransform::kTranslationSet;
    moved.translation[0] = 10, moved.translation[2] = 5;
    for (const cVYRModelTransform& transform : {cVYRModelTransform(), moved})
    {
        Float32 m[16];
        ASSERT_TRUE(lighting->FitShadowProjection(5, &points[0][0], &uvs[0][0], transform, m));
        EXPECT_EQ(m[15], 1.0f);
        for (int i = 0; i < 5; ++i)
        {
            // The fit is given points in model space, but its matrix maps world points, so the
            // translation is added before the check.
            const Float32 w[3] = {points[i][0] + transform.translation[0],
                                  points[i][1] + transform.translation[1],
                                  points[i][2] + transform.translation[2]};
            // u uses elements 0, 4, 8 and 12, v uses 1, 5, 9 and 13; the last of each is the
            // constant part.
            EXPECT_NEAR(m[0] * w[0] + m[4] * w[1] + m[8] * w[2] + m[12], uvs[i][0], 1e-3f);
            EXPECT_NEAR(m[1] * w[0] + m[5] * w[1] + m[9] * w[2] + m[13], uvs[i][1], 1e-3f);
        }
    }
    // One point spans nothing: the matrix is left alone.
    Float32 m[16] = {7};
    // The 7 in the first element is a marker that a failed fit must not overwrite.
    EXPECT_FALSE(lighting->FitShadowProjection(1, &points[4][0], &uvs[4][0], moved, m));
    EXPECT_EQ(m[0], 7.0f);
}

TEST_F(LightingTest, AnObjectsOwnPropertiesOverrideTheProjectedTextureTunables)
{
    cKWPropertyHolder own;
    SetPropertyUint32(&own, 0x085489c8, 0x1234);
    SetPropertyFloat32Array(&own, 0x085489cb, {1.0f, 2.0f, 3.0f});
    // With null the values come from the tunables. With a set, a property it holds wins, and what
    // it lacks still comes from the tunables: a stays 0.5 and c stays 8 in both rounds.
    const cIKWPropertyHolder* const kSets[] = {nullptr, &own};
    for (const cIKWPropertyHolder* set : kSets)
    {
        Uint32 instance = 0;
        Float32 a = 0, b = 0, c = 0, d[2] = {}, e[3] = {};
        lighting->GetProjectedTextureParams(set, instance, a, b, c, d, e);
        EXPECT_EQ(instance, set ? 0x1234u : 0x0917660eu);
        EXPECT_EQ(a, 0.5f);
        EXPECT_EQ(c, 8.0f);
        EXPECT_EQ(e[2], set ? 3.0f : 0.0f);
    }
    EXPECT_EQ(VYRLightingTunables().projectedInstance, 0x0917660eu) << "the tunables stay";
}
