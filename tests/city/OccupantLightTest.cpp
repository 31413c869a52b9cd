/*
 * Checks the colour the lighting manager gives an occupant against the flat shade of an upward
 * normal. The tunables are one shared structure, so the test resets them before it starts and
 * again at its end, and sets the weights before the manager loads.
 */
#include "render/lighting/cVYRLightingManager.h"
#include "tests/city/OccupantFixture.h"

#include <gtest/gtest.h>

#include <vector>

// The light of an occupant's draw object weighs the flat shade by the occupant's kind.
TEST(OccupantLight, TheKindOfOccupantPicksTheShadingWeight)
{
    sVYRLightingTunables& tunables = VYRLightingTunables();
    tunables = {};
    tunables.occupantWeight = 0.6f;
    tunables.occupantWeightGroupA = 0.2f;
    tunables.occupantWeightGroupB = 0.9f;
    cKWRefPtr<cVYRLightingManager> lighting{new cVYRLightingManager()};
    lighting->LoadTunables(nullptr);
    lighting->ApplyView(0, 0);
    Float32 s[3];
    lighting->ShadeNormal(s, {0.0f, 1.0f, 0.0f});
    const struct
    {
        Uint32 type;
        Float32 weight;
    } kCases[] = {{0x12345678, 0.6f}, {0x74758926, 0.2f}, {0xc7cc75f1, 0.9f}, {0x897f7ec2, 0.9f}};
    for (const auto& c : kCases)
    {
        cKWRefPtr<cTestOccupant> occupant{new cTestOccupant()};
        occupant->SetType(c.type);
        Float32 rgb[3] = {};
        ASSERT_TRUE(
            lighting->GetOccupantLightColour(static_cast<cIVYROccupant*>(occupant.get()), rgb));
        // The weight moves the colour between white and the shade: 0 gives 1, 1 gives s. With s =
        // 0.5, a weight of 0.2 gives 0.5 + 0.5 * 0.8 = 0.9.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgb[i], s[i] + (1.0f - s[i]) * (1.0f - c.weight), 1e-5f) << c.type;
    }
    Float32 untouched[3] = {7, 7, 7};
    EXPECT_FALSE(lighting->GetOccupantLightColour(nullptr, untouched));
    EXPECT_EQ(untouched[0], 7.0f);

    // Switched on after the manager was set up, so the flag has to take effect at the call.
    tunables.randomOccupantColours = true;
    cKWRefPtr<cTestOccupant> occupant{new cTestOccupant()};
    Float32 rgb[3];
    ASSERT_TRUE(lighting->GetOccupantLightColour(static_cast<cIVYROccupant*>(occupant.get()), rgb));
    EXPECT_EQ(rgb[2], 1.0f);
    EXPECT_LT(rgb[0], 1.0f);
    tunables = {};
}
