/*
 * Exercises the manager that holds the lot configurations: loading, replacing, querying,
 * filtering, validating and saving them. A test fills the fixture's catalogue, flora or exemplars,
 * packs the exemplars where it uses them, and then calls Lots() to get an initialised manager.
 * Configurations made by _LotConfig go in through SetLotConfiguration, and _RefCount and _Ids
 * check who holds them and which ones a query found. The table of loaded configurations outlives a
 * single manager, so a test that needs it emptied has to run the application's shutdown callbacks.
 */
#include "app/VYRAppMessages.h"
#include "city/cVYRLotConfigurationFilter.h"
#include "city/cVYRLotConfigurationManager.h"
#include "city/cVYRPropManager.h"
#include "framework/cKWMessage.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/city/ScratchSaveFile.h"

namespace
{

// Counts its calls and passes the configurations of the listed ids.
class cCountingLotFilter : public cVYRLotConfigurationFilter
{
public:
    // The optional flag is written from the destructor, so the bool it points to must outlive the
    // last reference to the filter.
    explicit cCountingLotFilter(std::set<Uint32> pass, bool* destroyed = nullptr)
        : mPass(std::move(pass)), mpDestroyed(destroyed)
    {
    }
    bool IsLotConfigurationIncluded(cIVYRLotConfiguration* configuration) override
    {
        // Counted before the id is looked at, so rejected configurations count too. A filter with
        // an empty pass set still shows how many table entries it was asked about.
        ++calls;
        return mPass.count(configuration->GetID()) > 0;
    }
    Uint32 calls = 0;

private:
    // Private, so a test can neither put a filter on the stack nor delete it; it ends through
    // Release when the last reference goes.
    ~cCountingLotFilter() override
    {
        if (mpDestroyed)
            *mpDestroyed = true;
    }
    std::set<Uint32> mPass;
    bool* mpDestroyed;
};

// A configuration made in memory.
cKWRefPtr<cVYRLotConfiguration> _LotConfig(Uint32 id, Uint8 sizeX, Uint8 sizeZ,
                                           std::vector<Uint32> listed = {})
{
    // The returned pointer carries the sole reference, so _RefCount gives 1 until the
    // configuration is handed to a manager or a query set.
    cKWRefPtr<cVYRLotConfiguration> configuration(new cVYRLotConfiguration());
    configuration->SetID(id);
    configuration->SetSize(sizeX, sizeZ);
    configuration->GetListedIds() = std::move(listed);
    return configuration;
}

// Collects plain ids in sorted order, so a comparison does not depend on how the configuration set
// orders its pointers.
std::set<Uint32> _Ids(const cVYRLotConfigurationSet& set)
{
    std::set<Uint32> ids;
    for (cIVYRLotConfiguration* configuration : set)
        ids.insert(configuration->GetID());
    return ids;
}

// Reads the count from what Release returns after a matching AddRef. The caller must already hold
// a reference, because otherwise this Release would be the last one and destroy the object.
Uint32 _RefCount(cIKWUnknown* object)
{
    object->AddRef();
    return object->Release();
}

} // namespace

class LotConfigurationManager : public cLotConfigurationCityTest
{
protected:
    void TearDown() override
    {
        // The manager goes before the base fixture is torn down, so its last release still finds
        // the services the fixture set up.
        lots.Reset();
        cLotConfigurationCityTest::TearDown();
    }
    // A new manager, initialised.
    cVYRLotConfigurationManager& Lots()
    {
        // Attach adopts the pointer without counting it, so the AddRef below supplies the
        // reference that lots later gives up. A further call to Lots() points lots at another
        // manager, so don't go on using a reference from an earlier call.
        lots.Attach(static_cast<cVYRLotConfigurationManager*>(
            static_cast<cIVYRLotConfigurationManager*>(cVYRLotConfigurationManager::Create())));
        lots->AddRef();
        lots->Init();
        return *lots;
    }
    cKWRefPtr<cVYRLotConfigurationManager> lots;
};

TEST_F(LotConfigurationManager, LoadsItsGroupOnceAndAgainWhenTheDetailChanges)
{
    for (Uint32 group : {kVYRLotConfigurationGroup, 0x1234u})
        for (Uint32 instance : {1u, 2u})
        {
            // The group takes part in the instance so that the two groups get different ids:
            // 0x1234 % 16 is 4, which gives 5 and 6. Id 3 can therefore come only from the lot
            // configuration group, and a table of two shows that the other group was left out.
            cIKWPropertyHolder* set = Exemplar(LotKey(instance + group % 16, group));
            SetPropertyUint32Array(set, kTestLotObjectProperty,
                                   ObjectElements(kVYRLotObjectBuilding, 0, 8, 8, 2, 1, {7}));
            // The flags 0x10 put detail 1 in the upper four bits. This prop loads at the fixture's
            // starting detail but is dropped once the city detail is 1, while the building stays.
            SetPropertyUint32Array(set, kTestLotObjectProperty + 1,
                                   ObjectElements(kVYRLotObjectProp, 0x10, 4, 4, 1, 2, {8}));
        }
    Pack();
    cVYRLotConfigurationManager& first = Lots();
    cVYRLotConfigurationTable& table = first.GetLotConfigurationTable();
    ASSERT_EQ(table.size(), 2u);
    cIVYRLotConfiguration* loaded = first.GetLotConfiguration(3);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetObjectCount(), 2u);
    EXPECT_EQ(app.callbacks.size(), 1u);
    first.Shutdown();

    // The same table address and the same configuration pointer show that Shutdown keeps what was
    // loaded and that a second Init reuses it instead of reading again.
    EXPECT_EQ(&Lots().GetLotConfigurationTable(), &table);
    EXPECT_EQ(lots->GetLotConfiguration(3), loaded);
    lots->Shutdown();

    // The detail has to change before the next Init, which is where the difference is noticed and
    // the group read again. The object count of id 3 then falls from 2 to 1.
    ASSERT_TRUE(app.preferences.SetCityDetail(1));
    cVYRLotConfigurationManager& low = Lots();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(low.GetLotConfiguration(3)->GetObjectCount(), 1u);
    // Three managers have been initialised by now, yet one shutdown callback is registered. It
    // belongs to the shared table and not to a manager.
    EXPECT_EQ(app.callbacks.size(), 1u);

    app.RunShutdownCallbacks();
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(app.callbacks.empty());
}

TEST_F(LotConfigurationManager, ReplacingKeepsOneEntryAndListsTheNewIdsToo)
{
    cVYRLotConfigurationManager& manager = Lots();
    cKWRefPtr<cVYRLotConfiguration> old = _LotConfig(5, 1, 1, {0x501});
    cKWRefPtr<cVYRLotConfiguration> replacement = _LotConfig(5, 2, 2, {0x502});
    ASSERT_TRUE(manager.SetLotConfiguration(old, true));
    // One reference is the test's and the other the table's. After the replacement below, old
    // falls back to 1, so the table gives up its reference to the entry it drops.
    EXPECT_EQ(_RefCount(old), 2u);
    ASSERT_TRUE(manager.SetLotConfiguration(replacement, true));
    EXPECT_EQ(manager.GetLotConfigurationTable().size(), 1u);
    EXPECT_EQ(manager.GetLotConfiguration(5), replacement.get());
    EXPECT_EQ(_RefCount(old), 1u);
    EXPECT_EQ(_RefCount(replacement), 2u);
    // Listed ids are only added: 0x501 stays although its configuration was replaced, and 0x502
    // stays at the end of the test after id 5 is removed. An id in this set is no proof that a
    // configuration still lists it.
    EXPECT_TRUE(manager.GetListedIdSet().count(0x501));
    EXPECT_TRUE(manager.GetListedIdSet().count(0x502));

    EXPECT_FALSE(manager.RemoveLotConfiguration(6));
    // With false as the second argument the call still succeeds, but the configuration does not
    // enter the table, whose size stays 1.
    EXPECT_TRUE(manager.SetLotConfiguration(_LotConfig(6, 1, 1), false));
    EXPECT_EQ(manager.GetLotConfigurationTable().size(), 1u);
    EXPECT_TRUE(manager.RemoveLotConfiguration(5));
    EXPECT_EQ(_RefCount(replacement), 1u);
    EXPECT_EQ(manager.GetLotConfiguration(5), nullptr);
    EXPECT_TRUE(manager.GetListedIdSet().count(0x502));
}

TEST_F(LotConfigurationManager, QueriesReferenceEachConfigurationTheyInsert)
{
    cVYRLotConfigurationManager& manager = Lots();
    std::vector<cKWRefPtr<cVYRLotConfiguration>> made = {
        _LotConfig(1, 1, 1, {0x77}), _LotConfig(2, 1, 2, {0x77, 0x78}), _LotConfig(3, 1, 1)};
    for (const auto& configuration : made)
        manager.SetLotConfiguration(configuration, true);

    cVYRLotConfigurationSet set;
    EXPECT_EQ(manager.GetLotConfigurationsBySize(set, 1, 1), 2u);
    EXPECT_EQ(_Ids(set), (std::set<Uint32>{1, 3}));
    // The result counts new insertions, not matches. Both 1 and 2 list 0x77, but 1 is already in
    // the set from the size query, so the answer is 1.
    EXPECT_EQ(manager.GetLotConfigurationsByListedId(set, 0x77), 1u);
    EXPECT_EQ(_Ids(set), (std::set<Uint32>{1, 2, 3}));
    // A null filter accepts the whole table. The set already holds the three configurations, so
    // nothing is added.
    EXPECT_EQ(manager.GetLotConfigurations(set, nullptr), 0u);
    // The three references are the vector's, the table's and one for the set. Being matched by
    // three queries adds no more than one, which is why a single release per set entry balances
    // it.
    EXPECT_EQ(_RefCount(made[0]), 3u);
    manager.ReleaseLotConfigurations(set);
    EXPECT_TRUE(set.empty());
    for (const auto& configuration : made)
        EXPECT_EQ(_RefCount(configuration), 2u);

    // Starts with an id that no configuration has, to show that the queries add to the set and
    // leave earlier entries in place.
    cVYRLotConfigurationIdSet ids{9};
    EXPECT_EQ(manager.GetLotConfigurationIdsByListedId(ids, 0x78), 1u);
    EXPECT_EQ(manager.GetLotConfigurationIdsBySize(ids, 1, 1), 2u);
    EXPECT_EQ(ids, (cVYRLotConfigurationIdSet{1, 2, 3, 9}));
    // Unlike the queries for configurations, this one returns the number of matches: 3, although
    // the ids were all present before the call.
    EXPECT_EQ(manager.GetLotConfigurationIds(ids, nullptr), 3u);
    EXPECT_EQ(manager.GetLotConfigurationIdsBySize(ids, 4, 4), 0u);
}

TEST_F(LotConfigurationManager, ARegisteredFilterIsCachedUntilTheTableChanges)
{
    cVYRLotConfigurationManager& manager = Lots();
    manager.SetLotConfiguration(_LotConfig(1, 1, 1), true);
    manager.SetLotConfiguration(_LotConfig(2, 1, 1), true);
    cKWRefPtr<cCountingLotFilter> none(new cCountingLotFilter({}));
    // Id 3 is not in the table yet. It is listed now so that adding it later changes this filter's
    // answer.
    cKWRefPtr<cCountingLotFilter> some(new cCountingLotFilter({2, 3}));
    manager.RegisterFilter(none);
    manager.RegisterFilter(some);
    cVYRLotConfigurationSet set;
    // The first pass asks both filters about the two entries, and the second is served from the
    // cache. In the second pass some returns 0 because configuration 2 is already in the set, not
    // because it stopped matching.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(manager.GetLotConfigurations(set, none), 0u);
        EXPECT_EQ(set.size(), pass == 0 ? 0u : 1u);
        EXPECT_EQ(manager.GetLotConfigurations(set, some), pass == 0 ? 1u : 0u);
    }
    EXPECT_EQ(none->calls, 2u);
    EXPECT_EQ(some->calls, 2u);
    // Changing the table drops the cached answer, so the next query asks about the three entries
    // again: 2 + 3 = 5 calls. It returns 1, since only configuration 3 is new to the set.
    manager.SetLotConfiguration(_LotConfig(3, 1, 1), true);
    EXPECT_EQ(manager.GetLotConfigurations(set, some), 1u);
    EXPECT_EQ(_Ids(set), (std::set<Uint32>{2, 3}));
    EXPECT_EQ(some->calls, 5u);
    manager.ReleaseLotConfigurations(set);

    // Unregistered: every call tests the whole table again.
    EXPECT_TRUE(manager.UnregisterFilter(some));
    EXPECT_FALSE(manager.UnregisterFilter(some));
    manager.GetLotConfigurations(set, some);
    manager.GetLotConfigurations(set, some);
    // Two uncached queries over three entries add six calls to the earlier five.
    EXPECT_EQ(some->calls, 11u);
    manager.ReleaseLotConfigurations(set);
}

TEST_F(LotConfigurationManager, ARegisteredFilterIsHeldSoItsAddressCannotComeBackAsAnother)
{
    cVYRLotConfigurationManager& manager = Lots();
    manager.SetLotConfiguration(_LotConfig(1, 1, 1), true);
    bool destroyed = false;
    cCountingLotFilter* filter = new cCountingLotFilter({1}, &destroyed);
    // This reference is the test's own and is given up after registration, so that from then on
    // the manager alone keeps the filter alive.
    filter->AddRef();
    manager.RegisterFilter(filter);
    // Registering the same filter again takes no further reference: the single UnregisterFilter at
    // the end is enough to destroy it.
    manager.RegisterFilter(filter);
    filter->Release();
    EXPECT_FALSE(destroyed);
    cVYRLotConfigurationSet set;
    EXPECT_EQ(manager.GetLotConfigurations(set, filter), 1u);
    manager.ReleaseLotConfigurations(set);
    manager.UnregisterFilter(filter);
    EXPECT_TRUE(destroyed);
}

TEST_F(LotConfigurationManager, BuildingObjectsAreFoundByIdOrByFamily)
{
    catalogue.buildings = {{0x10, {8, 8}}, {0x11, {8, 8}}};
    catalogue.families = {{0xf0, {0x11}}};
    cVYRLotConfigurationManager& manager = Lots();
    cKWRefPtr<cVYRLotConfiguration> configuration = _LotConfig(1, 1, 1);
    configuration->GetObjects().resize(3);
    // A decoy: the prop carries both building ids, so a search that ignored the type would stop
    // here. The other two objects keep the default type, which the search takes as a building.
    configuration->GetObjects()[0].type = kVYRLotObjectProp;
    configuration->GetObjects()[0].ids = {0x10, 0x11};
    configuration->GetObjects()[1].ids = {0xf0};
    configuration->GetObjects()[2].ids = {0x10};
    // Starts at a wrong but valid object, so the checks can tell a result that was written from
    // one left alone.
    cVYRLotObject* found = &configuration->GetObjects()[0];
    EXPECT_TRUE(manager.FindBuildingObject(configuration, 0x10, found));
    EXPECT_EQ(found, &configuration->GetObjects()[2]);
    // 0x11 stands directly only in the prop, and the building objects reach it through family
    // 0xf0, which this search does not expand. A failed search also sets the pointer to null.
    EXPECT_FALSE(manager.FindBuildingObject(configuration, 0x11, found));
    EXPECT_EQ(found, nullptr);
    // Here the family is expanded: 0xf0 contains 0x11, so the object that lists 0xf0 is found.
    EXPECT_TRUE(manager.FindBuildingObjectForBuilding(configuration, 0x11, found));
    EXPECT_EQ(found, &configuration->GetObjects()[1]);
    EXPECT_FALSE(manager.FindBuildingObjectForBuilding(configuration, 0, found));
    EXPECT_FALSE(manager.FindBuildingObjectForBuilding(nullptr, 0x10, found));
}

TEST_F(LotConfigurationManager, FootprintsAndObjectIdsExpandFamilies)
{
    catalogue.buildings = {{0x10, {3, 20}}, {0x11, {12, 6}}, {0x12, {2, 2}}};
    catalogue.families = {{0xf0, {0x10, 0x11}}};
    flora.radii = {{0x20, 1.5f}, {0x21, 0.5f}};
    flora.families = {{0xf1, {0x21, 0x20}}};
    cVYRLotConfigurationManager& manager = Lots();
    Float32 out[4] = {9, 9, 9, 9};
    // The family gives the largest extent on each axis separately: width 12 from 0x11 and depth 20
    // from 0x10. No single member has to be that size.
    manager.GetBuildingFootprint({0xf0}, out);
    EXPECT_EQ(std::vector<Float32>(out, out + 4), (std::vector<Float32>{12, 20, 0, 0}));
    // The unknown id 0x99 adds nothing, and the 2 by 2 building is raised to the minimum of 4 on
    // each side.
    manager.GetBuildingFootprint({0x12, 0x99}, out);
    EXPECT_EQ(std::vector<Float32>(out, out + 4), (std::vector<Float32>{4, 4, 0, 0}));
    // Flora is described by radius, so the largest one, 1.5, makes a footprint 3 wide.
    manager.GetFloraFootprint({0xf1}, out);
    EXPECT_EQ(std::vector<Float32>(out, out + 2), (std::vector<Float32>{3, 3}));
    manager.GetPropFootprint({0x30}, out);
    EXPECT_EQ(std::vector<Float32>(out, out + 4), (std::vector<Float32>{2, 2, 0, 0}));

    cVYRLotObject object;
    object.ids = {0xf0, 0x12, 0x99};
    std::vector<Uint32> ids{5};
    // The output is replaced, so the 5 is gone. The family expands in place, 0x12 follows it, and
    // the unknown 0x99 is left out.
    manager.GetObjectOccupantIds(&object, ids);
    EXPECT_EQ(ids, (std::vector<Uint32>{0x10, 0x11, 0x12}));
    object.type = kVYRLotObjectFlora;
    object.ids = {0x20, 0xf1};
    manager.GetObjectOccupantIds(&object, ids);
    // Duplicates are kept: 0x20 appears once for itself and once as a member of 0xf1.
    EXPECT_EQ(ids, (std::vector<Uint32>{0x20, 0x21, 0x20}));
    // The object still has its ids, but a texture stands for no occupant, so the list comes back
    // empty.
    object.type = kVYRLotObjectLotTexture;
    manager.GetObjectOccupantIds(&object, ids);
    EXPECT_TRUE(ids.empty());
    manager.GetObjectOccupantIds(nullptr, ids);
    EXPECT_TRUE(ids.empty());
}

TEST_F(LotConfigurationManager, ALoneBuildingGetsALotOfWholeCells)
{
    struct sCase
    {
        Float32 width;
        Uint32 cells;
    };
    // A cell is 16 wide and the count is the whole number of cells in the width plus one. So 15.9
    // gives 1, exactly 16 gives 2, 32 gives 3 and 40, with 2.5 cells, also gives 3.
    const sCase cases[] = {{15.9f, 1}, {16.0f, 2}, {3.0f, 1}, {32.0f, 3}, {40.0f, 3}};
    cVYRLotConfigurationManager& manager = Lots();
    for (const sCase& c : cases)
    {
        catalogue.buildings = {{0x10, {c.width, 8}}};
        cIVYRLotConfiguration* made = nullptr;
        ASSERT_TRUE(manager.CreateLotConfigurationForBuilding(made, 0x10));
        cKWRefPtr<cIVYRLotConfiguration> held;
        // The call hands over one reference, which Attach adopts without adding another. That is
        // why the count is 1 further down.
        held.Attach(made);
        Uint32 x = 0, z = 0;
        made->GetSize(x, z);
        EXPECT_EQ(x, c.cells) << c.width;
        EXPECT_EQ(z, 1u);
        EXPECT_EQ(made->GetAngleLimit(), 5.0f);
        EXPECT_EQ(_RefCount(made), 1u);
        ASSERT_EQ(made->GetObjectCount(), 1u);
        const cVYRLotObject& building = made->GetObjects()[0];
        const Float32 width = std::max(c.width, 4.0f);
        // The building is centred: half of a 16 unit cell is 8, so three cells put x at 24.
        EXPECT_EQ(building.x, c.cells * 8.0f);
        EXPECT_EQ(building.z, 8.0f);
        EXPECT_FLOAT_EQ(building.maxX - building.minX, width);
        // With a depth of 8 around a centre of 8, the near side lies at 8 - 4 = 4.
        EXPECT_FLOAT_EQ(building.minZ, 4.0f);
        EXPECT_EQ(building.ids, std::vector<Uint32>{0x10});
        // The new configuration is not entered in the table; a caller who wants it there has to
        // add it.
        EXPECT_EQ(manager.GetLotConfiguration(made->GetID()) == made, false);
    }
    // A pointer that is neither null nor usable, and is never followed. It shows that a failed
    // call overwrites the output with null.
    cIVYRLotConfiguration* none = reinterpret_cast<cIVYRLotConfiguration*>(1);
    EXPECT_FALSE(manager.CreateLotConfigurationForBuilding(none, 0x99));
    EXPECT_EQ(none, nullptr);
}

TEST_F(LotConfigurationManager, ValidationRepairsAndReportsTheFirstProblem)
{
    catalogue.buildings = {{0x10, {8, 4}}};
    catalogue.walls = {0x61};
    flora.radii = {{0x20, 1.0f}};
    // Takes the centre and the full width and depth, and derives the bounds from them, so x and z
    // start out consistent with the bounds.
    const auto object = [](Uint8 type, Float32 x, Float32 z, Float32 w, Float32 d,
                           std::vector<Uint32> ids, Uint8 rotation = 0)
    {
        cVYRLotObject o;
        o.type = type;
        o.rotation = rotation;
        o.x = x;
        o.z = z;
        o.minX = x - w / 2;
        o.maxX = x + w / 2;
        o.minZ = z - d / 2;
        o.maxZ = z + d / 2;
        o.ids = std::move(ids);
        return o;
    };
    // Shifts x but leaves the bounds where they were, which produces an object whose centre
    // disagrees with its bounds.
    const auto moved = [](cVYRLotObject o, Float32 x)
    {
        o.x = x;
        return o;
    };
    struct sCase
    {
        const char* name;
        std::vector<cVYRLotObject> objects;
        std::vector<Uint32> walls;
        Uint32 code;
        size_t objectsLeft;
    };
    // The lot is one cell, 16 by 16, and the building 8 by 4. An odd rotation swaps width and
    // depth, so 4 by 8 is right for rotation 3 and 8 by 4 is wrong for rotation 1. The "outside"
    // building spans 0 to 8, so even touching the lot's edge is reported. An object goes only when
    // none of its ids is known, and a texture is accepted even at 40, 40.
    const sCase cases[] = {
        {"sound", {object(0, 8, 8, 8, 4, {0x10}), object(4, 4, 4, 2, 2, {0x20})}, {0x61}, 0, 2},
        {"only unknown ids", {object(0, 8, 8, 8, 4, {0x98, 0x99})}, {}, 1, 0},
        {"one unknown id", {object(4, 4, 4, 2, 2, {0x20, 0x99})}, {}, 1, 1},
        {"footprint", {object(0, 8, 8, 6, 4, {0x10})}, {}, 3, 1},
        {"rotated", {object(0, 8, 8, 4, 8, {0x10}, 3)}, {}, 0, 1},
        {"rotated wrongly", {object(0, 8, 8, 8, 4, {0x10}, 1)}, {}, 3, 1},
        {"outside", {object(0, 4, 8, 8, 4, {0x10})}, {}, 4, 1},
        {"off centre", {moved(object(4, 4, 4, 2, 2, {0x20}), 10.0f)}, {}, 5, 1},
        {"walls", {object(0, 8, 8, 8, 4, {0x10})}, {0x61, 0x62, 0x63}, 6, 1},
        {"textures stay", {object(2, 40, 40, 1, 1, {})}, {}, 0, 1},
    };
    cVYRLotConfigurationManager& manager = Lots();
    for (const sCase& c : cases)
    {
        // Validation changes the configuration it checks, so each case starts from a fresh one.
        cKWRefPtr<cVYRLotConfiguration> configuration = _LotConfig(1, 1, 1);
        configuration->GetObjects() = c.objects;
        configuration->GetRetainingWalls() = c.walls;
        EXPECT_EQ(manager.ValidateLotConfiguration(configuration), c.code) << c.name;
        EXPECT_EQ(configuration->GetObjectCount(), c.objectsLeft) << c.name;
        // Unknown ids, wrong footprints and wrong centres are repaired by the first run, so the
        // second returns 0. Codes 4 and 6 come back.
        EXPECT_EQ(manager.ValidateLotConfiguration(configuration),
                  c.code == 4 ? 4u : (c.code == 6 ? 6u : 0u))
            << c.name;
    }
    cKWRefPtr<cVYRLotConfiguration> resized = _LotConfig(1, 1, 1);
    // Both the width and the centre are wrong here. The repair trusts x and the catalogue: 3 - 4 =
    // -1 and 3 + 4 = 7, even though that reaches past the lot's edge.
    resized->GetObjects() = {moved(object(0, 8, 8, 6, 4, {0x10}), 3.0f)};
    manager.ValidateLotConfiguration(resized);
    const cVYRLotObject& rebuilt = resized->GetObjects()[0];
    EXPECT_EQ(rebuilt.minX, -1.0f);
    EXPECT_EQ(rebuilt.maxX, 7.0f);
    EXPECT_EQ(rebuilt.x, 3.0f);
}

TEST_F(LotConfigurationManager, CityStartDerivesTheBuildingValues)
{
    catalogue.buildings = {{0x10, {8, 8}}, {0x11, {8, 8}}};
    catalogue.families = {{0xf0, {0x10, 0x11}}};
    catalogue.values = {{0x10, 40}, {0x11, 25}};
    cIKWPropertyHolder* building = Exemplar({kKWExemplarType, 0x1001, 0x10}, 0);
    SetPropertyUint32Array(building, 0xaa1dd396, {0x1500, 0x1300});
    SetPropertyBool(building, 0x2781283f, true);
    cIKWPropertyHolder* other = Exemplar({kKWExemplarType, 0x1001, 0x11}, 0);
    SetPropertyUint32Array(other, 0xaa1dd396, {0x1400});
    Pack();
    cVYRLotConfigurationManager& manager = Lots();
    cKWRefPtr<cVYRLotConfiguration> family = _LotConfig(1, 1, 1);
    family->GetObjects().resize(1);
    family->GetObjects()[0].ids = {0xf0};
    cKWRefPtr<cVYRLotConfiguration> single = _LotConfig(2, 1, 1);
    single->GetObjects().resize(1);
    single->GetObjects()[0].ids = {0x10};
    cKWRefPtr<cVYRLotConfiguration> empty = _LotConfig(3, 1, 1);
    for (const auto& configuration : {family, single, empty})
        manager.SetLotConfiguration(configuration, true);
    // The derived values are filled in by this message, so the configurations have to be in the
    // table before it is sent.
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessagePostCityInit));
    EXPECT_TRUE(manager.DoMessage(message));

    // A family covers the range of its members, 25 from 0x11 and 40 from 0x10, and collects the
    // occupant groups of both.
    EXPECT_EQ(family->GetMinBuildingValue(), 25);
    EXPECT_EQ(family->GetMaxBuildingValue(), 40);
    EXPECT_TRUE(family->HasOccupantGroup(0x1400));
    EXPECT_TRUE(family->HasOccupantGroup(0x1500));
    EXPECT_TRUE(family->GetGroupFlag());
    EXPECT_EQ(single->GetMinBuildingValue(), 40);
    EXPECT_TRUE(single->HasOccupantGroup(0x1300));
    EXPECT_FALSE(single->HasOccupantGroup(0x1400));
    // Building 0x10 carries the bool property, and the family containing it has the flag, yet the
    // configuration with 0x10 alone does not. The flag is therefore not a plain copy of that
    // property.
    EXPECT_FALSE(single->GetGroupFlag());
    // Without a building object both values end at 0, not at the 0xffff minimum that a freshly
    // loaded configuration starts with.
    EXPECT_EQ(empty->GetMinBuildingValue(), 0);
    EXPECT_EQ(empty->GetMaxBuildingValue(), 0);
}

TEST_F(LotConfigurationManager, RecordKeepsItsVersionAndRefusesAnother)
{
    cVYRLotConfigurationManager& manager = Lots();
    cScratchSaveFile file;
    std::vector<Uint8> written;
    cKWRefPtr<cVYRLotConfigurationManager> loaded = file.RoundTrip(manager, &written);
    ASSERT_TRUE(loaded);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], 1) << "the version, least significant byte first";
    EXPECT_EQ(written[1], 0);
    // Saving the loaded manager gives the same bytes, so nothing in the record is lost or
    // reordered on the way through.
    EXPECT_EQ(file.SaveRecord(*loaded), written);
    std::vector<Uint8> other = written;
    // Only the version byte differs from a record that loads, so the refusal can be put down to
    // the version.
    other[0] = 2;
    EXPECT_FALSE(file.LoadRecord(manager, &other));
    EXPECT_EQ(manager.GetClassID(), 0x299062c0u);
    void* out = nullptr;
    EXPECT_TRUE(manager.QueryInterface(kKWSerializableObjectIID, &out));
    // A successful query adds a reference, which has to be given back here or the manager would
    // outlive lots.
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_FALSE(manager.QueryInterface(0x12345, &out));
}

TEST_F(LotConfigurationManager, PropObjectsTakeThePropManagersRecordsAndFamilies)
{
    const auto prop = [this](Uint32 instance, std::vector<Float32> size)
    {
        cIKWPropertyHolder* set = Exemplar(LotKey(instance, 0x5a10), 0);
        SetPropertyUint32(set, 0x10, kVYRPropExemplarType);
        SetPropertyUint32Array(set, kVYRPropFamiliesProperty, {0xf2});
        SetPropertyFloat32Array(set, kVYROccupantSizeProperty, size);
    };
    prop(0x30, {3, 1, 5});
    prop(0x31, {6, 1, 2});
    Pack();
    // The prop catalogues are shared between prop managers, so leftovers from an earlier one are
    // cleared before Init reads this test's exemplars.
    cVYRPropManager::ClearCatalogues();
    cKWRefPtr<cVYRPropManager> props(new cVYRPropManager());
    ASSERT_TRUE(props->Init());
    EXPECT_EQ(app.callbacks.size(), 1u) << "the prop catalogues go with the application";
    city->subsystems[kVYRSubsystemPropManager] = props;
    // The subsystem pointers are cached, so a changed entry takes effect only after this call. It
    // comes before Lots() so that the manager works with the new prop manager.
    CacheCitySubsystems();
    cVYRLotConfigurationManager& manager = Lots();

    Float32 out[4] = {9, 9, 9, 9};
    // The size property holds three numbers, and the footprint uses the first and third: {3, 1, 5}
    // gives 3 by 5. The family below combines the largest width, 6, with the largest depth, 5.
    manager.GetPropFootprint({0x30}, out);
    EXPECT_EQ(std::vector<Float32>(out, out + 4), (std::vector<Float32>{3, 5, 0, 0}));
    manager.GetPropFootprint({0xf2, 0x99}, out);
    EXPECT_EQ(std::vector<Float32>(out, out + 2), (std::vector<Float32>{6, 5}));

    cVYRLotObject object;
    object.type = kVYRLotObjectProp;
    object.ids = {0x31, 0xf2, 0x99};
    std::vector<Uint32> ids;
    manager.GetObjectOccupantIds(&object, ids);
    // The first id was named directly and has a fixed place. The members of the family may come in
    // either order, so only they are sorted.
    std::sort(ids.begin() + 1, ids.end());
    EXPECT_EQ(ids, (std::vector<Uint32>{0x31, 0x30, 0x31}));

    // Validation drops the prop id the prop manager does not know and keeps the sound footprint.
    cKWRefPtr<cVYRLotConfiguration> configuration = _LotConfig(1, 1, 1);
    object.ids = {0x30, 0x99};
    object.x = object.z = 8;
    // These bounds are the 3 by 5 footprint around the centre 8, so the unknown id is the one
    // thing left to report, and the second validation returns 0.
    object.minX = 6.5f;
    object.maxX = 9.5f;
    object.minZ = 5.5f;
    object.maxZ = 10.5f;
    configuration->GetObjects() = {object};
    EXPECT_EQ(manager.ValidateLotConfiguration(configuration), 1u);
    EXPECT_EQ(configuration->GetObjects()[0].ids, (std::vector<Uint32>{0x30}));
    EXPECT_EQ(manager.ValidateLotConfiguration(configuration), 0u);

    // The manager is dropped first, while the prop manager still exists. The subsystem entry is
    // then cleared and cached again, so that no pointer to props remains when it goes out of
    // scope.
    lots.Reset();
    props->Shutdown();
    city->subsystems[kVYRSubsystemPropManager] = nullptr;
    CacheCitySubsystems();
    app.RunShutdownCallbacks();
    // Shutdown leaves the catalogues to the application's callbacks; once these have run, even an
    // existing prop manager no longer knows the id.
    EXPECT_FALSE(props->IsPropID(0x30));
    EXPECT_TRUE(app.callbacks.empty());
}
