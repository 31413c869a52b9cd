#include "advisors/cVYRTutorialRegistry.h"
#include "app/VYRServiceCache.h"
#include "framework/cKWFrameWork.h"
#include "tests/city/FakeApp.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

class cTutorialApp : public cFakeApp
{
public:
    bool SavePreferences() override
    {
        ++saves;
        return true;
    }
    int saves = 0;
};

class TutorialRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        registry.GetRegions()[cPXString("b")] = {{0x30}, {0x10}};
        registry.GetRegions()[cPXString("a")] = {{0x20}, {0x10}};
    }
    void TearDown() override
    {
        VYRClearServiceCache();
        KWSetApplication(nullptr);
    }
    Uint32 Entry(Uint32 index) { return app.preferences.GetTutorialId(index); }
    cTutorialApp app;
    cVYRTutorialRegistry registry;
};

} // namespace

TEST(TutorialIds, TheCodesZeroAndOneStandForTheTwoFixedTutorials)
{
    const struct
    {
        Sint32 code;
        Uint32 id;
    } cases[] = {{0, 0x8a5b7a6c}, {1, 0xea5d6dc8}, {2, 2}, {-1, 0xffffffffu}};
    for (const auto& c : cases)
        EXPECT_EQ(VYRMapDefaultId(static_cast<Uint32>(c.code)), c.id) << c.code;
}

TEST_F(TutorialRegistry, ADoneTutorialTakesTheFirstFreeEntryAndFreesItWhenOpenAgain)
{
    app.preferences.SetTutorialId(0, 0x99);
    EXPECT_TRUE(registry.VYRSetUnlockState(0x20, 0));
    EXPECT_EQ(Entry(1), 0x20u);
    EXPECT_EQ(Entry(2), 0u);
    EXPECT_EQ(app.saves, 1);
    EXPECT_EQ(registry.GetRegions()[cPXString("a")][0].state, 0);

    // The same state again changes and saves nothing.
    EXPECT_FALSE(registry.VYRSetUnlockState(0x20, 0));
    EXPECT_EQ(app.saves, 1);

    EXPECT_TRUE(registry.VYRSetUnlockState(0x20, 1));
    EXPECT_EQ(Entry(1), 0u);
    EXPECT_EQ(Entry(0), 0x99u);
    EXPECT_EQ(app.saves, 2);

    // An id no tutorial has.
    EXPECT_FALSE(registry.VYRSetUnlockState(0x77, 0));
    EXPECT_EQ(app.saves, 2);
}

TEST_F(TutorialRegistry, OnlyTheFirstTutorialOfAnIdInRegionOrderChanges)
{
    registry.SetUnlockState(0x10, 0);
    EXPECT_EQ(registry.GetRegions()[cPXString("a")][1].state, 0);
    EXPECT_EQ(registry.GetRegions()[cPXString("b")][1].state, 1);
    EXPECT_EQ(Entry(0), 0x10u);
}

TEST_F(TutorialRegistry, AFullListOrAMissingEntryChangesOnlyTheState)
{
    for (Uint32 i = 0; i < cVYRPreferences::kTutorialIdCount; ++i)
        app.preferences.SetTutorialId(i, 0x1000 + i);
    EXPECT_TRUE(registry.VYRSetUnlockState(0x30, 0));
    EXPECT_EQ(registry.GetRegions()[cPXString("b")][0].state, 0);
    // Open again, though no entry holds it.
    EXPECT_TRUE(registry.VYRSetUnlockState(0x30, 1));
    EXPECT_EQ(app.saves, 0);
}

TEST_F(TutorialRegistry, RegionNamesAndCitiesComeInRegionOrder)
{
    std::vector<cPXString> names;
    registry.GetTutorialRegionNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].ToChar(), "a");
    std::vector<sVYRTutorialCityRecord> cities;
    registry.GetTutorialCities(cities, nullptr);
    ASSERT_EQ(cities.size(), 4u);
    EXPECT_EQ(cities[0].tutorialId, 0x20u);
    EXPECT_EQ(cities[2].tutorialId, 0x30u);
}
