/*
 * Checks how cVYRFeatureRegistry reads feature packs, ini texts stored as resources, and reports
 * which packs are installed and which numbered features they enable. The tests put their texts
 * into the fixture's segment before a registry starts, because Init does the reading. What was
 * read is shared between registries and outlives them, so the fixture clears it before each test
 * and runs the application's shutdown callbacks afterwards.
 */
#include "app/cIVYRApp.h"
#include "framework/cKWFrameWork.h"
#include "render/features/cVYRFeatureRegistry.h"
#include "tests/city/FakeApp.h"
#include "tests/resdb/ExemplarFixture.h"
#include "util/cPXIniFile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// Takes a pack index counted from zero, while HasFeaturePack and GetHighestFeaturePack count from
// one: index 2 here is pack 3 there.
cKWPersistResourceKey FeaturePackKey(Uint32 pack)
{
    return cKWPersistResourceKey(0, kVYRFeaturePackGroup, kVYRFeaturePackFirstInstance + pack);
}

class FeatureRegistryTest : public ::testing::Test, public cExemplarServices
{
protected:
    void SetUp() override
    {
        cVYRFeatureRegistry::ClearFeatures(nullptr);
        KWSetApplication(static_cast<cIVYRApp*>(&app));
    }
    void TearDown() override
    {
        // The callbacks run while the application is still set; the pointer is dropped afterwards,
        // because app dies with the fixture.
        app.RunShutdownCallbacks();
        KWSetApplication(nullptr);
    }

    void Pack(Uint32 pack, const std::string& text)
    {
        segment->Put(FeaturePackKey(pack), TextBytes(text));
    }

    cKWRefPtr<cVYRFeatureRegistry> Started()
    {
        cKWRefPtr<cVYRFeatureRegistry> registry(new cVYRFeatureRegistry);
        EXPECT_TRUE(registry->Init());
        return registry;
    }

    cFakeAppBase app;
};

} // namespace

TEST_F(FeatureRegistryTest, WithoutPacksNothingIsInstalledOrEnabled)
{
    auto registry = Started();
    EXPECT_EQ(registry->GetHighestFeaturePack(), 0u);
    for (Uint32 n : {0u, 1u, 32u, 33u})
        EXPECT_FALSE(registry->HasFeaturePack(n));
    EXPECT_FALSE(registry->IsFeatureEnabled(0));
}

TEST_F(FeatureRegistryTest, PacksAreNumberedFromOne)
{
    // Indexes 0, 2 and 31 become packs 1, 3 and 32. An empty text still counts as installed.
    Pack(0, "[Other]\n5=on\n");
    Pack(2, "");
    Pack(31, "[Features]\n");
    auto registry = Started();
    const std::pair<Uint32, bool> cases[] = {{1, true},   {2, false}, {3, true},  {4, false},
                                             {32, true},  {31, false},
                                             // Outside 1 to 32 no bit is tested.
                                             {0, false},  {33, false}, {64, false},
                                             {0xFFFFFFFF, false}};
    for (const auto& [pack, installed] : cases)
        EXPECT_EQ(registry->HasFeaturePack(pack), installed) << pack;
    EXPECT_EQ(registry->GetHighestFeaturePack(), 32u);
    // A pack without a "Features" section enables nothing.
    EXPECT_FALSE(registry->IsFeatureEnabled(5));
}

TEST_F(FeatureRegistryTest, ALaterPackWinsAFeature)
{
    // The second pack turns 10 off and 11 on against the first, and its lower-case section name is
    // still found. Feature 12 has an empty value, which counts as on.
    Pack(0, "[Features]\n10=On\n11=off\n0x20=yes\n12=\n");
    Pack(1, "[features]\n10=OFF\n11=1\nff=on\nname=on\n");
    auto registry = Started();
    const std::pair<Uint32, bool> cases[] = {
        {10, false}, {11, true}, {0x20, true}, {12, true},
        // A key whose first non-digit is a hexadecimal letter reads in base 16.
        {0xff, true},
        // A key that is no number enables feature 0.
        {0, true},  {20, false}};
    for (const auto& [feature, enabled] : cases)
        EXPECT_EQ(registry->IsFeatureEnabled(feature), enabled) << feature;
    EXPECT_EQ(registry->GetHighestFeaturePack(), 2u);
}

TEST_F(FeatureRegistryTest, PacksAreReadOncePerRunUntilCleared)
{
    Pack(0, "[Features]\n7=on\n");
    auto registry = Started();
    ASSERT_TRUE(registry->IsFeatureEnabled(7));
    // This text must stay unseen: neither the repeated Init nor a second registry reads again
    // while the first data is held.
    Pack(0, "[Features]\n7=off\n8=on\n");
    EXPECT_TRUE(registry->Init());
    auto second = Started();
    EXPECT_TRUE(second->IsFeatureEnabled(7));
    EXPECT_FALSE(second->IsFeatureEnabled(8));

    // The clearing forgets the data; the next Init of a registry not yet loaded reads again.
    cVYRFeatureRegistry::ClearFeatures(nullptr);
    EXPECT_FALSE(registry->IsFeatureEnabled(7));
    EXPECT_FALSE(registry->HasFeaturePack(1));
    EXPECT_TRUE(registry->Init());
    EXPECT_FALSE(registry->IsFeatureEnabled(8));
    // Init on a registry that is already loaded reads nothing, even after a clearing, so Shutdown
    // has to come first.
    registry->Shutdown();
    EXPECT_TRUE(registry->Init());
    EXPECT_TRUE(registry->IsFeatureEnabled(8));
    EXPECT_FALSE(registry->IsFeatureEnabled(7));
}

TEST_F(FeatureRegistryTest, AnswersItsInterfaceAndDiesWithItsLastReference)
{
    cVYRFeatureRegistry* registry = new cVYRFeatureRegistry;
    void* out = nullptr;
    EXPECT_FALSE(registry->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(registry->QueryInterface(kVYRFeatureRegistryIID, &out));
    EXPECT_EQ(out, static_cast<cIVYRFeatureRegistry*>(registry));
    // A new registry starts at count zero and the successful QueryInterface takes the first
    // reference, so AddRef gives 2.
    EXPECT_EQ(registry->AddRef(), 2u);
    EXPECT_EQ(registry->Release(), 1u);
    EXPECT_EQ(registry->Release(), 0u);
}

TEST_F(FeatureRegistryTest, TheApplicationShutdownClearsWhatWasRead)
{
    Pack(3, "[Features]\n9=on\n");
    auto registry = Started();
    ASSERT_EQ(app.callbacks.size(), 1u);
    ASSERT_TRUE(registry->IsFeatureEnabled(9));
    app.RunShutdownCallbacks();
    EXPECT_FALSE(registry->IsFeatureEnabled(9));
    EXPECT_EQ(registry->GetHighestFeaturePack(), 0u);
    // Loading again registers the clearing again.
    registry->Shutdown();
    registry->Init();
    // One entry, not two: running the callbacks emptied the list before the reload added its own.
    EXPECT_EQ(app.callbacks.size(), 1u);
    EXPECT_EQ(registry->GetHighestFeaturePack(), 4u);
}
