/*
 * A feature switched on by a pack in the install shows through a second registry while the
 * application runs and is gone after Stop, so registries share the state read at start-up.
 */
#include "AppFixture.h"
#include "render/features/cVYRFeatureRegistry.h"
#include "resdb/cKWPersistResourceKey.h"

#include <gtest/gtest.h>

namespace
{

using FeatureRegistryStartUp = cAppFixture;

} // namespace

TEST_F(FeatureRegistryStartUp, TheStartUpReadsThePacksAndTheShutdownForgetsThem)
{
    // Packs count from 1 at the first instance, so the next instance is pack 2.
    const cKWPersistResourceKey pack(0, kVYRFeaturePackGroup, kVYRFeaturePackFirstInstance + 1);
    WritePackedFile("inst/one.dat", {{pack, "[Features]\n0x51=on\n"}});
    WritePackedFile("inst/two.dat", {});
    WritePackedFile("inst/three.dat", {});
    ASSERT_TRUE(Start());
    // A registry the test makes sees what the application's registry read at start-up.
    cKWRefPtr<cVYRFeatureRegistry> registry(new cVYRFeatureRegistry);
    EXPECT_TRUE(registry->IsFeatureEnabled(0x51));
    EXPECT_EQ(registry->GetHighestFeaturePack(), 2u);
    Stop();
    EXPECT_FALSE(registry->IsFeatureEnabled(0x51));
    EXPECT_EQ(registry->GetHighestFeaturePack(), 0u);
}
