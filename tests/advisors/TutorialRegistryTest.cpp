#include "advisors/tutorial/cVYRTutorialRegistry.h"
#include "app/VYRServiceCache.h"
#include "framework/cKWFrameWork.h"
#include "tests/advisors/TutorialTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

class TutorialRegistry : public ::testing::Test
{
protected:
    // The application must be registered before the services are cached, since the cache is filled
    // from it.
    void SetUp() override
    {
        app.state = lua.operator->();
        nation.region = &region;
        app.nation = &nation;
        region.folder = cPXString("Kelvorland");
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        // Region "b" goes in before "a" so that tests can tell name order from insertion order. Id
        // 0x10 sits in both regions to exercise duplicates.
        registry.GetRegions()[cPXString("b")] = {Made(0x30), Made(0x10)};
        registry.GetRegions()[cPXString("a")] = {Made(0x20), Made(0x10)};
    }
    void TearDown() override
    {
        registry.Clear();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
    }
    // The other fields keep their defaults, and an entry starts in progress, which is why
    // finishing a seeded one counts as a change.
    static cVYRTutorialEntry Made(Uint32 id)
    {
        cVYRTutorialEntry entry;
        entry.id = id;
        return entry;
    }
    Uint32 Entry(Uint32 index) { return app.preferences.GetTutorialId(index); }
    // Defines the table and loads it.
    bool LoadTable(const std::string& table)
    {
        // A failing chunk is reported but does not stop the test, so Load still runs and its
        // result is returned.
        EXPECT_EQ(lua->DoString(("tutorial_registry = " + table).c_str()), 0);
        return registry.Load();
    }
    // Keeps the registry's order, so comparing the result checks sorting as well as membership.
    std::vector<Uint32> Ids(const char* dir)
    {
        std::vector<cVYRTutorialEntry> entries;
        registry.GetTutorials(entries, dir);
        std::vector<Uint32> ids;
        for (const cVYRTutorialEntry& entry : entries)
            ids.push_back(entry.id);
        return ids;
    }
    // Members are destroyed in reverse order, so the registry goes first and the Lua state last.
    cLuaUniverse lua;
    cTutorialTestRegion region;
    cTutorialTestNation nation;
    cTutorialTestApp app;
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
    // The code -1 becomes 0xffffffff in the cast and, like 2, passes through unmapped.
    for (const auto& c : cases)
        EXPECT_EQ(VYRMapDefaultId(static_cast<Uint32>(c.code)), c.id) << c.code;
}

TEST_F(TutorialRegistry, ADoneTutorialTakesTheFirstFreeEntryAndFreesItWhenOpenAgain)
{
    // Entry 0 is occupied, so 0x20 has to land in entry 1.
    app.preferences.SetTutorialId(0, 0x99);
    EXPECT_TRUE(registry.SetTutorialInProgress(0x20, false));
    EXPECT_EQ(Entry(1), 0x20u);
    EXPECT_EQ(Entry(2), 0u);
    EXPECT_EQ(app.saves, 1);
    EXPECT_FALSE(registry.GetRegions()[cPXString("a")][0].inProgress);

    // The same state again changes and saves nothing.
    EXPECT_FALSE(registry.SetTutorialInProgress(0x20, false));
    EXPECT_EQ(app.saves, 1);

    EXPECT_TRUE(registry.SetTutorialInProgress(0x20, true));
    // Reopening zeroes the entry in place; 0x99 is not moved.
    EXPECT_EQ(Entry(1), 0u);
    EXPECT_EQ(Entry(0), 0x99u);
    EXPECT_EQ(app.saves, 2);

    // An id no tutorial has.
    EXPECT_FALSE(registry.SetTutorialInProgress(0x77, false));
    EXPECT_EQ(app.saves, 2);
}

TEST_F(TutorialRegistry, OnlyTheFirstTutorialOfAnIdInRegionOrderChanges)
{
    // State 0 means finished and 1 means open. Region "a" is searched first, so its second entry
    // changes and the one with the same id in "b" stays open.
    EXPECT_TRUE(VYRSetUnlockState(&registry, 0x10, 0));
    EXPECT_FALSE(registry.GetRegions()[cPXString("a")][1].inProgress);
    EXPECT_TRUE(registry.GetRegions()[cPXString("b")][1].inProgress);
    EXPECT_EQ(Entry(0), 0x10u);
    // Again, an unknown id, or no registry at all: nothing changes and the answer says so.
    EXPECT_FALSE(VYRSetUnlockState(&registry, 0x10, 0));
    EXPECT_FALSE(VYRSetUnlockState(&registry, 0x77, 1));
    EXPECT_FALSE(VYRSetUnlockState(nullptr, 0x10, 1));
    EXPECT_TRUE(VYRSetUnlockState(&registry, 0x10, 1));
}

TEST_F(TutorialRegistry, AFullListOrAMissingEntryChangesOnlyTheState)
{
    // Fills every entry with a nonzero id that no seeded tutorial has, leaving nothing free to
    // take and nothing to release.
    for (Uint32 i = 0; i < cVYRPreferences::kTutorialIdCount; ++i)
        app.preferences.SetTutorialId(i, 0x1000 + i);
    EXPECT_TRUE(registry.SetTutorialInProgress(0x30, false));
    EXPECT_FALSE(registry.GetRegions()[cPXString("b")][0].inProgress);
    // Open again, though no entry holds it.
    EXPECT_TRUE(registry.SetTutorialInProgress(0x30, true));
    // Both calls returned true, yet the list never changed, so nothing was saved.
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
    // Region "a" supplies indexes 0 and 1, so index 2 is the first entry of "b".
    EXPECT_EQ(cities[2].tutorialId, 0x30u);
}

TEST_F(TutorialRegistry, LoadSortsEachRegionByOrderWithTheLaterReadFirstOnATie)
{
    // Region names differing only in case fall into one region, and a missing region_dir puts the
    // entry under the empty name. The fraction in 1.9 is cut off, giving 1.
    ASSERT_TRUE(LoadTable(R"({
        tutorials = {
            [7] = { order = 2, task_first = 5, task_count = 3, region_dir = "KelvorLand" },
            [8] = { order = 1, task_first = 1.9, region_dir = "kelvorland" },
            [9] = { region_dir = "Other" },
            [10] = { order = 3 },
        },
    })"));
    EXPECT_EQ(Ids("KELVORLAND"), (std::vector<Uint32>{8, 7}));
    EXPECT_EQ(Ids("other"), (std::vector<Uint32>{9}));
    EXPECT_EQ(Ids(""), (std::vector<Uint32>{10}));
    EXPECT_TRUE(Ids("nowhere").empty());
    const cVYRTutorialEntry* seven = registry.FindTutorial(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->taskFirst, 5);
    EXPECT_EQ(seven->taskCount, 3);
    EXPECT_EQ(registry.FindTutorial(8)->taskFirst, 1);
    EXPECT_EQ(registry.FindTutorial(8)->taskCount, 0);
    EXPECT_TRUE(seven->inProgress);

    // Equal orders: each one read goes in front of those read before it (an array part is
    // traversed in index order).
    EXPECT_TRUE(LoadTable(R"({ tutorials = {
        { order = 4, region_dir = "r" }, { order = 4, region_dir = "r" },
        { order = 5, region_dir = "r" }, { order = 4, region_dir = "r" } } })"));
    // Traced by id: {1}, then {2, 1}, then {2, 1, 3} as order 5 goes last, then {4, 2, 1, 3}.
    EXPECT_EQ(Ids("r"), (std::vector<Uint32>{4, 2, 1, 3}));
}

TEST_F(TutorialRegistry, DefaultRegionsKeepKelvorlandForZeroUnlessGiven)
{
    const struct
    {
        const char* table;
        Sint32 region;
        const char* dir;
    } cases[] = {
        {"{ default_regions = {} }", 0, "kelvorland"},
        {"{ default_regions = {} }", 5, "kelvorland"},
        {"{}", -3, "kelvorland"},
        {R"({ default_regions = { [2] = { region_dir = "Second" } } })", 2, "second"},
        {R"({ default_regions = { [2] = { region_dir = "Second" } } })", 3, "kelvorland"},
        {R"({ default_regions = { [0] = { region_dir = "Home" } } })", 9, "home"},
        {R"({ default_regions = { [1] = { region_dir = 4 } } })", 1, "kelvorland"},
    };
    // One registry serves all rows, so each load must drop the defaults of the one before: the
    // last row expects "kelvorland" although the row before it set region 0 to "Home". A region
    // without a usable name gets region 0's, and names come back in lower case.
    for (const auto& c : cases)
    {
        ASSERT_TRUE(LoadTable(c.table)) << c.table;
        EXPECT_STREQ(registry.GetDefaultRegionDir(c.region).ToChar(), c.dir) << c.table;
    }
}

TEST_F(TutorialRegistry, LoadMarksFinishedIdsAndRemovesUnknownOnes)
{
    // No loaded tutorial has 0x55, so its entry is cleared, while 7 stays at index 3 rather than
    // moving up.
    app.preferences.SetTutorialId(0, 0x55);
    app.preferences.SetTutorialId(3, 7);
    ASSERT_TRUE(LoadTable("{ tutorials = { [7] = { order = 1 } } }"));
    EXPECT_FALSE(registry.FindTutorial(7)->inProgress);
    EXPECT_EQ(Entry(0), 0u);
    EXPECT_EQ(Entry(3), 7u);
}

TEST_F(TutorialRegistry, AMissingTableFailsAndKeepsTheMapsAndTheStack)
{
    const int top = lua->GetTop();
    // No table and no script resource to define it.
    EXPECT_FALSE(registry.Load());
    // A failed load must leave the Lua stack at the height it found.
    EXPECT_EQ(lua->GetTop(), top);
    EXPECT_EQ(Ids("a"), (std::vector<Uint32>{0x20, 0x10}));

    // No state at all.
    cVYRTutorialRegistry none;
    app.state = nullptr;
    EXPECT_FALSE(none.Load());
}

TEST_F(TutorialRegistry, ANewScriptStateReloadsAndTheSameOneDoesNot)
{
    // This state dies when the test body ends, before TearDown clears the registry again, so that
    // later clear must not need it.
    cLuaUniverse other;
    ASSERT_EQ(other->DoString("tutorial_registry = { tutorials = { [3] = {} } }"), 0);
    EXPECT_TRUE(registry.SetScriptState(other.operator->()));
    EXPECT_EQ(Ids(nullptr), (std::vector<Uint32>{3}));
    EXPECT_FALSE(registry.SetScriptState(other.operator->()));
    EXPECT_FALSE(registry.SetScriptState(nullptr));
    EXPECT_TRUE(registry.Clear());
    EXPECT_TRUE(Ids(nullptr).empty());
}

TEST_F(TutorialRegistry, OutOfRangeNumbersSaturate)
{
    // The key is the largest Uint32 and must survive intact as an id. The huge values clamp to the
    // Sint32 limits, and 0/0, which is not a number, becomes 0.
    ASSERT_TRUE(LoadTable(R"({ tutorials = {
        [4294967295] = { order = 1e300, task_first = -1e300, task_count = 0/0 } } })"));
    const cVYRTutorialEntry* entry = registry.FindTutorial(0xFFFFFFFFu);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->order, INT_MAX);
    EXPECT_EQ(entry->taskFirst, INT_MIN);
    EXPECT_EQ(entry->taskCount, 0);
}

TEST_F(TutorialRegistry, ATutorialCityIsFoundByIdOrByItsSaveFileName)
{
    region.AddCity(0x100, "");
    // The eight hex digits in the file name read as 0xabcd, so this city answers to that id as
    // well as to 0x200.
    region.AddCity(0x200, "/regions/k/Tutorial-City-0000ABCD.vyr");
    // A city carrying 0xFFFFFFFF is still not found by that id.
    region.AddCity(0xFFFFFFFF, "/regions/k/plain.vyr");
    const struct
    {
        Uint32 id;
        Sint32 city;
    } cases[] = {{0x100, 0}, {0x200, 1}, {0xabcd, 1}, {0xFFFFFFFF, -1}, {0x300, -1}};
    for (const auto& c : cases)
    {
        cIVYRRegionalCity* found = registry.FindTutorialCity(c.id);
        EXPECT_EQ(found, c.city < 0 ? nullptr : region.cities[c.city].get()) << c.id;
    }
    nation.region = nullptr;
    EXPECT_EQ(registry.FindTutorialCity(0x100), nullptr);
}

TEST_F(TutorialRegistry, NextTutorialIsTheFirstOpenOneAboveTheLastFinished)
{
    ASSERT_TRUE(LoadTable(R"({ tutorials = {
        [1] = { order = 1, region_dir = "K" }, [2] = { order = 2, region_dir = "K" },
        [3] = { order = 3, region_dir = "K" }, [4] = { order = 4, region_dir = "K" } } })"));
    // Tutorial 4 gets no city, so it is never offered: with 3 finished the answer is none, even
    // though 4 is open.
    for (Uint32 id : {1u, 2u, 3u})
    {
        region.AddCity(id, "");
        // The coordinates differ, so swapped axes would show: tutorial 2 stands at (2, 12).
        region.cities.back()->SetLocation(static_cast<Sint32>(id), 10 + static_cast<Sint32>(id),
                                          false);
    }
    const struct
    {
        Uint32 finished;
        Uint32 next;
    } cases[] = {{0, 1}, {2, 3}, {1, 2}, {3, 0}};
    for (const auto& c : cases)
    {
        // Leaves at most one of the three finished and undoes the previous row. With 2 finished, 1
        // is open but lies below it, so 3 comes next; with 0, nothing is finished and 1 is first.
        for (Uint32 id : {1u, 2u, 3u})
            registry.SetTutorialInProgress(id, id != c.finished);
        const cVYRTutorialEntry* next = registry.NextTutorial("k");
        EXPECT_EQ(next ? next->id : 0, c.next) << c.finished;
        // The region screen asks where the next one's city stands.
        Sint32 x = -1, z = -1;
        EXPECT_EQ(registry.GetNextTutorialCityLocation("K", x, z), c.next != 0) << c.finished;
        if (c.next != 0)
            EXPECT_EQ(std::make_pair(x, z), std::make_pair(Sint32(c.next), 10 + Sint32(c.next)));
    }
    EXPECT_EQ(registry.NextTutorial("missing"), nullptr);
}
