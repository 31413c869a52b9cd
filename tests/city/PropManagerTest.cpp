/*
 * Drives a prop manager against a small city with its own occupant manager and a handful of
 * exemplars made in memory. The fixture lists the exemplars first, then clears the shared
 * catalogues and starts the manager, because the catalogues are built from whatever is listed when
 * the first manager starts. The tests create, place, attach, find, remove and save props through
 * the manager, and check the outcome through the occupant manager or the prop itself. Positions
 * are in metres and cells are 16 metres wide, so many expected values come from dividing a
 * coordinate by 16.
 */
#include "city/cIVYRPropOccupantTerrainDecal.h"
#include "city/cIVYRPropOccupantVisualEffect.h"
#include "city/cVYRLot.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "city/cVYRTextDecalOccupant.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWResourceKeyList.h"
#include "tests/city/ListingResources.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/ZoneFixture.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "util/cPXString.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr Uint32 kBench = 0x5a0f0001;
constexpr Uint32 kLamp = 0x5a0f0002;
// This exemplar is listed with another type, and the next one with no type at all. Both exist as
// resources, yet neither may enter the prop catalogue.
constexpr Uint32 kNotAProp = 0x5a0f0003;
constexpr Uint32 kUntyped = 0x5a0f0004;
constexpr Uint32 kFamilyStreet = 0x7a0f0001;
constexpr Uint32 kFamilyPark = 0x7a0f0002;
constexpr Uint32 kPropGroup = 0x1234;

// A building that props attach to, one cell at its corner.
class cHostOccupant : public cVYROccupant
{
public:
    cHostOccupant(Float32 x, Float32 z) : mX(x), mZ(z) { mType = kVYROccupantTypeBuilding; }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        // The box is inset by a metre on each side, so a host at a cell's corner stays within that
        // cell: at 160 it spans 161 to 175, which is cell 10 alone.
        minimum[0] = mX + 1;
        minimum[1] = 0;
        minimum[2] = mZ + 1;
        maximum[0] = mX + 15;
        maximum[1] = 10;
        maximum[2] = mZ + 15;
    }
    Float32 mX, mZ;
};

// Each test starts with a bench and a lamp in the catalogue and no props in the city. Exemplars
// that a test adds later miss the catalogue, so those are created by key and not by ID.
class PropManager : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        resources = new cListingResources();
        frameWork.AddSystemService(resources);
        occupants = new cVYROccupantManager();
        // 1024 metres is 64 cells of 16, the extent the tests of the city's edge count on.
        occupants->SetSize(1024, 1024);
        occupants->Init();
        // The manager under test finds its occupant manager through the city, so this entry and
        // the caching after it must come before props->Init().
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
        AddExemplar(kBench, kVYRPropExemplarType,
                    [](cIKWPropertyHolder* set)
                    {
                        // The street family is named twice on purpose: the catalogue must list the
                        // bench once in that family.
                        SetPropertyUint32Array(set, kVYRPropFamiliesProperty,
                                               {kFamilyStreet, kFamilyStreet, kFamilyPark});
                        SetPropertyFloat32Array(set, kVYROccupantSizeProperty, {2, 3, 4});
                        SetPropertyUint32(set, 0x49a1e05a, 7);
                        SetPropertyUint8(set, 0xe9a316eb, 2);
                        // An arbitrary property that no record field takes. It serves to show that
                        // a created prop can still reach its exemplar's other properties.
                        SetPropertyUint32(set, 0x12345678, 99);
                    });
        AddExemplar(kLamp, kVYRPropExemplarType,
                    [](cIKWPropertyHolder* set)
                    {
                        SetPropertyUint32Array(set, kVYRPropFamiliesProperty, {kFamilyStreet});
                        // One axis of 0 makes the whole size invalid, although the other two are
                        // fine.
                        SetPropertyFloat32Array(set, kVYROccupantSizeProperty, {0, 1, 1});
                    });
        AddExemplar(kNotAProp, 0x15, [](cIKWPropertyHolder*) {});
        AddExemplar(kUntyped, 0, [](cIKWPropertyHolder*) {});
        // The catalogues are static and outlive any one manager. Without this call, Init would
        // find those left by an earlier test and skip the exemplars listed above.
        cVYRPropManager::ClearCatalogues();
        props = new cVYRPropManager();
        props->Init();
    }
    void TearDown() override
    {
        // The manager goes before the occupant manager and the resources it works with. All are
        // released here by hand, since the base TearDown runs before the fixture's own members are
        // destroyed.
        props.Reset();
        occupants.Reset();
        cVYRPropManager::ClearCatalogues();
        frameWork.RemoveSystemService(resources);
        resources.Reset();
        cZoneTest::TearDown();
    }
    template <typename tFill>
    void AddExemplar(Uint32 instance, Uint32 type, tFill fill)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(kKWExemplarType, kPropGroup, instance);
        exemplar->SetKey(key);
        // Type 0 writes no type property at all, which differs from writing a type of 0.
        if (type)
            SetPropertyUint32(exemplar->GetPropertySet(), 0x10, type);
        fill(exemplar->GetPropertySet());
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // go on without the exemplar.
        ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
        resources->keys.push_back(key);
    }
    // Returns a borrowed pointer: the local reference is dropped on return, so the result is good
    // only while something else keeps the occupant alive. It is null when the occupant does not
    // answer the prop interface.
    cIVYRPropOccupant* Prop(cIVYROccupant* occupant)
    {
        cKWRefPtr<cIVYRPropOccupant> prop;
        return occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) ? prop.get()
                                                                              : nullptr;
    }
    // A new bench, not yet placed, at a world point.
    cKWRefPtr<cIVYRPropOccupant> Bench(Float32 x, Float32 z)
    {
        cKWRefPtr<cIVYRPropOccupant> prop;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(props->CreatePropByID(kBench, prop.AsOutParam()));
        prop->GetOccupant()->SetPosition(x, 0, z);
        return prop;
    }
    // Sorts the pointers so that a comparison does not depend on the order in which the manager
    // returns occupants. The result holds no references.
    static std::vector<cIVYROccupant*> Pointers(const cVYROccupantRefList& list)
    {
        std::vector<cIVYROccupant*> out;
        for (const cKWRefPtr<cIVYROccupant>& occupant : list)
            out.push_back(occupant);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Every prop the occupant manager holds.
    cVYROccupantRefList AllProps()
    {
        cVYROccupantRefList list;
        // With null for both corners no box limits the search, so the type alone selects.
        occupants->GetOccupantsInBoxOfType(list, nullptr, nullptr, kVYROccupantTypeProp,
                                           0xffffffff);
        return list;
    }

    cKWRefPtr<cListingResources> resources;
    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cVYRPropManager> props;
};

TEST_F(PropManager, CataloguesPropExemplarsOnlyWithFamiliesWithoutDuplicates)
{
    std::vector<Uint32> ids;
    props->GetAllPropIDs(ids);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<Uint32>{kBench, kLamp}));
    EXPECT_FALSE(props->IsPropID(kNotAProp));
    EXPECT_FALSE(props->IsPropID(kUntyped));
    cKWPersistResourceKey key;
    ASSERT_TRUE(props->GetPropExemplarKey(kLamp, key));
    EXPECT_EQ(key, cKWPersistResourceKey(kKWExemplarType, kPropGroup, kLamp));
    EXPECT_FALSE(props->GetPropExemplarKey(kNotAProp, key));

    std::vector<Uint32> families;
    props->GetAllFamilyIDs(families);
    std::sort(families.begin(), families.end());
    EXPECT_EQ(families, (std::vector<Uint32>{kFamilyStreet, kFamilyPark}));

    struct sCase
    {
        Uint32 id;
        Uint32 count;
        std::vector<Uint32> out;
    };
    // A family gives its members and their count. A prop gives itself but counts 0, and an unknown
    // ID also counts 0 and leaves the output as it was. A count of 0 therefore does not mean that
    // the output is empty.
    const sCase cases[] = {{kFamilyStreet, 2, {kBench, kLamp}},
                           {kFamilyPark, 1, {kBench}},
                           {kLamp, 0, {kLamp}},
                           {kNotAProp, 0, {0xdead}}};
    for (const sCase& c : cases)
    {
        // The marker value shows whether the output was replaced or left alone: it must vanish for
        // a family or a prop and survive for an unknown ID.
        std::vector<Uint32> out{0xdead};
        EXPECT_EQ(props->ResolvePropIDs(c.id, out), c.count) << std::hex << c.id;
        std::sort(out.begin(), out.end());
        EXPECT_EQ(out, c.out) << std::hex << c.id;
    }
    EXPECT_TRUE(props->IsPropInFamily(kLamp, kFamilyStreet));
    EXPECT_FALSE(props->IsPropInFamily(kLamp, kFamilyPark));
    // Any ID counts as a member of itself, even one that is no prop, and even 0.
    for (Uint32 id : {kLamp, kNotAProp, 0u})
        EXPECT_TRUE(props->IsPropInFamily(id, id));
    EXPECT_TRUE(props->IsPropOrFamilyID(kFamilyPark));
    EXPECT_TRUE(props->IsPropOrFamilyID(kBench));
    EXPECT_FALSE(props->IsPropOrFamilyID(kNotAProp));

    const std::vector<cKWRefPtr<cIKWMessage>> updated = Posted(kVYRMessagePropExemplarDataUpdated);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0]->GetData(2), 2u);
    EXPECT_EQ(updated[0]->GetObject(1), static_cast<cIVYRPropManager*>(props));

    // Built once per process: a second manager finds the catalogues built.
    cKWRefPtr<cVYRPropManager> second(new cVYRPropManager());
    second->Init();
    // The first manager's message was already taken by the earlier Posted call, so an empty result
    // here means that the second Init announced nothing.
    EXPECT_TRUE(Posted(kVYRMessagePropExemplarDataUpdated).empty());
    second->GetAllPropIDs(ids);
    EXPECT_EQ(ids.size(), 2u);
}

TEST_F(PropManager, RecordsTakeTheExemplarOrTheDefaults)
{
    const sVYRPropRecord* bench = props->FindPropRecord(kBench);
    ASSERT_NE(bench, nullptr);
    // The bench's exemplar names no class, so this is the default one.
    EXPECT_EQ(bench->classID, kVYRPropOccupantCID);
    EXPECT_EQ(bench->size[0], 2);
    EXPECT_EQ(bench->size[2], 4);
    EXPECT_EQ(bench->value49a1e05a, 7u);
    // The wealth is a value, not a flag: wealth 2 stays 2.
    EXPECT_EQ(bench->flagE9a316eb, 2u);
    // A size that is not above 0 is logged and kept as none.
    const sVYRPropRecord* lamp = props->FindPropRecord(kLamp);
    ASSERT_NE(lamp, nullptr);
    // The exemplar gives 1 for this axis. It reads 0 because the bad first axis discards the whole
    // size, not just itself.
    EXPECT_EQ(lamp->size[1], 0);
    EXPECT_EQ(props->FindPropRecord(kNotAProp), nullptr);
    // Asking for a record this way adds a default one when there is none, which is why the Find on
    // the next line succeeds. FindPropRecord itself adds nothing, as the line before shows.
    EXPECT_EQ(props->GetPropRecord(0x42).classID, 0u);
    EXPECT_NE(props->FindPropRecord(0x42), nullptr);
    EXPECT_TRUE(props->GetPropName(kBench).empty());
    // The name comes back by reference, so assigning to it changes what the manager stores.
    props->GetPropName(kBench) = "bench";
    EXPECT_EQ(props->GetPropName(kBench), "bench");
}

TEST_F(PropManager, CreatesPropsByIDAndByKeyOverTheirExemplar)
{
    cKWRefPtr<cIVYRPropOccupant> prop;
    // This exemplar exists but is not in the catalogue, so the lookup by ID fails. The key in the
    // next call has no exemplar behind it at all.
    EXPECT_FALSE(props->CreatePropByID(kNotAProp, prop.AsOutParam()));
    EXPECT_FALSE(props->CreateProp(cKWPersistResourceKey(kKWExemplarType, kPropGroup, 0x99),
                                   prop.AsOutParam()));

    struct sCase
    {
        Uint32 instance;
        bool byID;
        Float32 size[3];
        Uint32 propID;
    };
    // The lamp's size is nonsense: its box takes the default unit cube.
    const sCase cases[] = {{kBench, true, {2, 3, 4}, kBench},
                           {kLamp, true, {1, 1, 1}, kLamp},
                           {kBench, false, {2, 3, 4}, 0}};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIVYRPropOccupant> made;
        const cKWPersistResourceKey key(kKWExemplarType, kPropGroup, c.instance);
        ASSERT_TRUE(c.byID ? props->CreatePropByID(c.instance, made.AsOutParam())
                           : props->CreateProp(key, made.AsOutParam()));
        EXPECT_EQ(made->GetPropID(), c.propID);
        Float32 minimum[3], maximum[3];
        made->GetOccupant()->GetBoundingBox(minimum, maximum);
        for (int i = 0; i < 3; ++i)
        {
            // The prop has not been placed yet, so its box starts at the origin and its upper
            // corner equals its size.
            EXPECT_EQ(minimum[i], 0);
            EXPECT_EQ(maximum[i], c.size[i]) << std::hex << c.instance << " " << i;
        }
        Uint32 value = 0;
        // The getter reports whether the property exists. Only the bench's exemplar has it, so the
        // lamp must answer false.
        EXPECT_EQ(GetPropertyUint32(made->GetOccupant()->GetPropertyHolder(), 0x12345678, value),
                  c.instance == kBench);
    }
}

TEST_F(PropManager, NonsensicalSizesGiveTheUnitBox)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    struct sCase
    {
        std::vector<Float32> size;
        bool present;
        Float32 box[3];
    };
    // One value that is not above 0 spoils all three axes, so {-1, 2, 2} gives the unit cube and
    // not {1, 2, 2}. NaN counts as not above 0. A short list is accepted, and its missing axis
    // becomes 0: {5, 6} gives {5, 6, 0}. A missing or empty property gives the unit cube.
    const sCase cases[] = {{{5, 6, 7}, true, {5, 6, 7}},  {{5, 6}, true, {5, 6, 0}},
                           {{}, false, {1, 1, 1}},        {{}, true, {1, 1, 1}},
                           {{-1, 2, 2}, true, {1, 1, 1}}, {{2, 0, 2}, true, {1, 1, 1}},
                           {{nan, 2, 2}, true, {1, 1, 1}}};
    Uint32 instance = 0x5a0f0100;
    for (const sCase& c : cases)
    {
        // Each case needs a fresh instance, because the exemplar is listed under its key and stays
        // there for the rest of the test.
        AddExemplar(++instance, kVYRPropExemplarType,
                    [&c](cIKWPropertyHolder* set)
                    {
                        if (c.present)
                            SetPropertyFloat32Array(set, kVYROccupantSizeProperty, c.size);
                    });
        cKWRefPtr<cIVYRPropOccupant> prop;
        ASSERT_TRUE(props->CreateProp(cKWPersistResourceKey(kKWExemplarType, kPropGroup, instance),
                                      prop.AsOutParam()));
        Float32 minimum[3], maximum[3];
        prop->GetOccupant()->GetBoundingBox(minimum, maximum);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(maximum[i], c.box[i]) << c.size.size() << " values, axis " << i;
    }
}

TEST_F(PropManager, PlacesPropsByKindAndFindsEachKindApart)
{
    cIVYROccupant* free = nullptr;
    {
        // This call returns only success or failure, so the prop is fetched from the occupant
        // manager, where it is the only one so far. The raw pointer outlives the list because the
        // manager still holds the occupant.
        ASSERT_TRUE(props->PlacePropByID(kBench, {100, 0, 100}, 2));
        cVYROccupantRefList list = AllProps();
        ASSERT_EQ(list.size(), 1u);
        free = list.front();
    }
    EXPECT_EQ(Prop(free)->GetPlacementKind(), kVYRPropPlacementFree);
    EXPECT_EQ(Prop(free)->GetOrientation(), 2);
    // The three props stand at 100, 104 and 108, all in cell 6 (96 to 112). What tells them apart
    // in the queries below is their kind, not their place.
    cIVYROccupant* lot = props->PlaceLotProp(kBench, {104, 0, 104}, 0);
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(Prop(lot)->GetPlacementKind(), kVYRPropPlacementLot);
    cIVYROccupant* cell = props->PlaceCellProp(kBench, {108, 0, 108}, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(Prop(cell)->GetPlacementKind(), kVYRPropPlacementCell);
    EXPECT_EQ(props->PlaceLotProp(kNotAProp, {1, 0, 1}, 0), nullptr);

    cVYROccupantRefList list;
    // This rectangle is in metres and covers all three props, but only the free one is returned.
    // The next query asks the same in cells, 5 to 7.
    ASSERT_TRUE(props->GetPropsInRect(list, {90, 90, 120, 120}));
    EXPECT_EQ(Pointers(list), std::vector<cIVYROccupant*>{free});
    list.clear();
    ASSERT_TRUE(props->GetPropsInCellRect(list, {5, 5, 7, 7}));
    EXPECT_EQ(Pointers(list), std::vector<cIVYROccupant*>{free});
    list.clear();
    ASSERT_TRUE(props->GetCellProps(list, {0, 0, 10, 10}));
    EXPECT_EQ(Pointers(list), std::vector<cIVYROccupant*>{cell});
    list.clear();
    ASSERT_TRUE(props->GetCellPropsAt(list, 6, 6));
    EXPECT_EQ(Pointers(list), std::vector<cIVYROccupant*>{cell});
    list.clear();
    ASSERT_TRUE(props->GetCellPropsAt(list, 7, 7));
    EXPECT_TRUE(list.empty()) << "only a prop whose position lies in that very cell";

    // Inserting again changes nothing, not even the kind.
    EXPECT_TRUE(props->InsertProp(lot));
    EXPECT_EQ(Prop(lot)->GetPlacementKind(), kVYRPropPlacementLot);

    // Removal drops the occupant manager's reference, so this one keeps the prop alive for the
    // check that follows.
    cKWRefPtr<cIVYROccupant> held(free);
    EXPECT_TRUE(props->RemovePropsInRect({90, 90, 120, 120}));
    EXPECT_FALSE(held->IsInitialized());
    // The lot and cell props stand in the same rectangle and must survive. The next removal then
    // takes only the cell prop and leaves the lot prop.
    EXPECT_EQ(AllProps().size(), 2u);
    props->RemoveCellPropsAt(6, 6);
    EXPECT_EQ(AllProps().size(), 1u);
}

TEST_F(PropManager, LotPropsAreThoseOfTheLotsCells)
{
    // The lot covers cells 4 and 5 on both axes, which is 64 to 96 metres. 72 lies inside in cell
    // 4, while 120 falls in cell 7, outside.
    cKWRefPtr<cVYRLot> lot(new cVYRLot(4, 4, 2, 2, 0));
    lotMap.lots.push_back(lot.get());
    cKWRefPtr<cIVYRPropOccupant> inside = Bench(72, 72);
    cKWRefPtr<cIVYRPropOccupant> outside = Bench(120, 72);
    // This prop stands on the lot too, but is inserted as a free one, so the lot's query must pass
    // over it.
    cKWRefPtr<cIVYRPropOccupant> free = Bench(74, 74);
    // The lot argument may be null: the prop is later matched to its lot by position and kind.
    ASSERT_TRUE(props->InsertLotProp(nullptr, inside->GetOccupant()));
    ASSERT_TRUE(props->InsertLotProp(nullptr, outside->GetOccupant()));
    ASSERT_TRUE(props->InsertProp(free->GetOccupant()));

    cVYROccupantRefList list;
    // Asked at cell 5, 5 while the prop is in cell 4, 4: any cell of the lot stands for the whole
    // lot.
    ASSERT_TRUE(props->GetPropsOfHostAt(list, 5, 5));
    EXPECT_EQ(Pointers(list), std::vector<cIVYROccupant*>{inside->GetOccupant()});
    list.clear();
    EXPECT_FALSE(props->GetPropsOfHostAt(list, 30, 30)) << "no lot there";
    EXPECT_TRUE(props->RemovePropsOfHostAt(4, 4));
    EXPECT_FALSE(inside->GetOccupant()->IsInitialized());
    EXPECT_TRUE(outside->GetOccupant()->IsInitialized());
    EXPECT_FALSE(props->RemoveLotProps(nullptr));
}

TEST_F(PropManager, AttachedPropsLiveInTheHostsList)
{
    cKWRefPtr<cHostOccupant> host(new cHostOccupant(160, 160));
    ASSERT_TRUE(occupants->InsertOccupant(host, 0));
    cKWRefPtr<cIVYRPropOccupant> first = Bench(165, 165);
    cKWRefPtr<cIVYRPropOccupant> second = Bench(170, 170);
    // Far from the host on purpose. Attaching does not depend on distance.
    cKWRefPtr<cIVYRPropOccupant> other = Bench(300, 300);
    ASSERT_TRUE(props->AttachProp(host, first->GetOccupant()));
    // Attaching the same prop again succeeds without adding a second entry, which the count of 2
    // below confirms.
    ASSERT_TRUE(props->AttachProp(host, first->GetOccupant()));
    ASSERT_TRUE(props->AttachProp(host, second->GetOccupant()));
    EXPECT_EQ(first->GetPlacementKind(), kVYRPropPlacementAttached);
    EXPECT_TRUE(first->GetOccupant()->TestFlags(kVYROccupantFlagFiled));
    EXPECT_TRUE(host->GetPropertyHolder()->HasProperty(kVYRAttachedPropsProperty));

    cVYROccupantRefList list;
    ASSERT_TRUE(props->GetAttachedPropsAt(list, 10, 10));
    EXPECT_EQ(list.size(), 2u) << "attached once each";
    list.clear();
    EXPECT_FALSE(props->GetAttachedProps(nullptr, list));
    EXPECT_FALSE(props->GetAttachedPropsAt(list, 30, 30));

    // This prop was never attached, so detaching it fails and the list is unchanged.
    EXPECT_FALSE(props->DetachProp(other->GetOccupant(), host));
    EXPECT_TRUE(props->DetachProp(first->GetOccupant(), host));
    EXPECT_FALSE(first->GetOccupant()->IsInitialized());
    EXPECT_TRUE(host->GetPropertyHolder()->HasProperty(kVYRAttachedPropsProperty));
    EXPECT_TRUE(props->DetachProp(second->GetOccupant(), host));
    EXPECT_FALSE(host->GetPropertyHolder()->HasProperty(kVYRAttachedPropsProperty))
        << "the last prop takes the list with it";
    EXPECT_FALSE(props->DetachProp(second->GetOccupant(), host));

    ASSERT_TRUE(props->AttachProp(host, other->GetOccupant()));
    // The cell is the host's, not the prop's: the prop at 300, 300 is in cell 18 and is still
    // removed, because it is reached through the host's list.
    EXPECT_TRUE(props->RemoveAttachedPropsAt(10, 10));
    EXPECT_FALSE(other->GetOccupant()->IsInitialized());
    EXPECT_FALSE(host->GetPropertyHolder()->HasProperty(kVYRAttachedPropsProperty));
    EXPECT_FALSE(props->RemoveAttachedProps(host));
    occupants->RemoveOccupant(host, true, 0);
}

TEST_F(PropManager, TextDecalCommandLaysTextAtTheTerrainHeight)
{
    terrain.altitude = 7.5f;
    commands->ExecuteCommandLine("TextDecal hello", -1, nullptr);
    EXPECT_TRUE(AllProps().empty()) << "fewer than three arguments";

    struct sCase
    {
        const char* line;
        const char* text;
        Float32 x, z, scale, colour[3], alpha;
    };
    // The arguments are text, x and z, then an optional scale. In the long form the colour and
    // alpha follow a fourth value, and there the 9 is not used as the scale, which stays 1. Colour
    // defaults to 255 on each channel and alpha to 1.
    const sCase cases[] = {
        {"TextDecal hello 100 200", "hello", 100, 200, 1.0f, {255, 255, 255}, 1.0f},
        {"TextDecal \"two words\" 10 20 2.5", "two words", 10, 20, 2.5f, {255, 255, 255}, 1.0f},
        {"TextDecal hi 30 40 9 10 20 30 0.5", "hi", 30, 40, 1.0f, {10, 20, 30}, 0.5f},
    };
    for (const sCase& c : cases)
    {
        commands->ExecuteCommandLine(c.line, -1, nullptr);
        cVYROccupantRefList list = AllProps();
        ASSERT_EQ(list.size(), 1u) << c.line;
        cKWRefPtr<cIVYRTextDecalOccupant> decal;
        ASSERT_TRUE(list.front()->QueryInterface(kVYRTextDecalOccupantIID, decal.AsPPVoid()));
        auto* concrete = static_cast<cVYRTextDecalOccupant*>(decal.get());
        cPXString text;
        decal->GetText(text);
        EXPECT_STREQ(text.ToChar(), c.text);
        EXPECT_FLOAT_EQ(concrete->GetScale(), c.scale) << c.line;
        Float32 r, g, b;
        concrete->GetColour(r, g, b);
        EXPECT_EQ(r, c.colour[0]);
        EXPECT_EQ(g, c.colour[1]);
        EXPECT_EQ(b, c.colour[2]);
        EXPECT_EQ(concrete->GetAlpha(), c.alpha);
        Float32 position[3];
        decal->GetOccupant()->GetPosition(position);
        EXPECT_FLOAT_EQ(position[0], c.x);
        EXPECT_FLOAT_EQ(position[1], 7.5f);
        EXPECT_FLOAT_EQ(position[2], c.z);
        EXPECT_EQ(concrete->GetPropID(), cVYRTextDecalOccupant::kPropID);
        EXPECT_EQ(concrete->GetPlacementKind(), kVYRPropPlacementFree);
        // Clears the city so that the next line again finds exactly one prop.
        occupants->RemoveOccupant(list.front(), true, 0);
    }
}

// A prop goes into the city only where the city is: a place off it, infinite or not a number,
// whether the prop is placed, inserted or laid as a decal by the command, is refused and leaves
// no prop behind. The city is 64 cells of 16 metres.
TEST_F(PropManager, PropsAndDecalsOffTheCityAreRefused)
{
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // The city is half open: 1023.5 is the last place tried inside, and 1024 is already off it.
    // The case of -0.5 matters because rounding -0.5 / 16 toward zero would give cell 0. Height
    // has no edge, but it must still be finite.
    const struct
    {
        Float32 x, y, z;
        bool placed;
    } cases[] = {
        {100, 0, 100, true},
        {0, 0, 0, true},
        {1023.5f, 0, 1023.5f, true},
        {-0.5f, 0, 100, false},
        {100, 0, 1024, false},
        {1024, 0, 100, false},
        {-2147483649.0f, 0, 100, false},
        {100, 0, inf, false},
        {-inf, 0, 100, false},
        {nan, 0, 100, false},
        {100, nan, 100, false},
        {100, inf, 100, false},
    };
    for (const auto& c : cases)
    {
        const Float32 position[3] = {c.x, c.y, c.z};
        EXPECT_EQ(props->PlacePropByID(kBench, position, 0), c.placed) << c.x << " " << c.z;
        EXPECT_EQ(props->PlaceLotProp(kBench, position, 0) != nullptr, c.placed) << c.x;
        cKWRefPtr<cIVYRPropOccupant> made;
        // Creating a prop and moving it off the city both succeed. It is the insertion that
        // refuses.
        ASSERT_TRUE(props->CreatePropByID(kBench, made.AsOutParam()));
        made->GetOccupant()->SetPosition(c.x, c.y, c.z);
        EXPECT_EQ(props->InsertProp(made->GetOccupant()), c.placed) << c.x << " " << c.z;
        // An accepted place gains three props, one from each way of placing. A refused one must
        // gain none.
        EXPECT_EQ(AllProps().size(), c.placed ? 3u : 0u) << c.x << " " << c.z;
        // The loop walks a separate list with its own references, so removing props from the
        // manager does not disturb it.
        for (const cKWRefPtr<cIVYROccupant>& prop : AllProps())
            occupants->RemoveOccupant(prop, true, 0);
    }
    // 1e308 and 1e39 are beyond the largest Float32, about 3.4e38. The last line uses ordinary
    // numbers, but its x of 2000 is past the edge at 1024.
    const char* lines[] = {"TextDecal far -1 -2147483649 1e308", "TextDecal far 100 1e39",
                           "TextDecal far 2000 100 2"};
    for (const char* line : lines)
    {
        commands->ExecuteCommandLine(line, -1, nullptr);
        EXPECT_TRUE(AllProps().empty()) << line;
    }
}

TEST_F(PropManager, ViewFilterChangeBringsANewLotMap)
{
    cKWRefPtr<cVYRLot> lot(new cVYRLot(20, 20, 1, 1, 0));
    cFakeLotMap other;
    other.lots.push_back(lot.get());
    // 328 / 16 is 20.5, the middle of the lot's only cell. The lot is in the other map and not in
    // the fixture's, so the first query finds none.
    cKWRefPtr<cIVYRPropOccupant> prop = Bench(328, 328);
    ASSERT_TRUE(props->InsertLotProp(nullptr, prop->GetOccupant()));
    cVYROccupantRefList list;
    EXPECT_FALSE(props->GetPropsOfHostAt(list, 20, 20));

    // An object that is no lot map leaves the old one.
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostViewFilterChange);
    message->SetObject1(prop);
    props->DoMessage(message);
    EXPECT_FALSE(props->GetPropsOfHostAt(list, 20, 20));

    // The stand-in answers no interface query, so it comes wrapped as the zone developer.
    class cAnsweringLotMap : public cFakeLotMap
    {
    public:
        bool QueryInterface(Uint32 iid, void** out) override
        {
            if (iid != kVYRZoneDeveloperIID)
                return false;
            *out = static_cast<cIVYRZoneDeveloper*>(this);
            // The caller receives a counted reference, as with any interface query.
            AddRef();
            return true;
        }
    };
    cAnsweringLotMap answering;
    answering.lots = other.lots;
    message->SetObject1(static_cast<cIVYRZoneDeveloper*>(&answering));
    props->DoMessage(message);
    EXPECT_TRUE(props->GetPropsOfHostAt(list, 20, 20));
    EXPECT_EQ(list.size(), 1u);
    // Both the message and the manager must let go of the lot map here. It is a local declared
    // after the message, so it is destroyed first, and the manager lives on until TearDown.
    message->SetObject1(nullptr);
    props->Shutdown();
}

// The props may ask the city view while the manager runs, so it keeps the view alive until its
// shutdown, and only then.
TEST_F(PropManager, HoldsTheCityViewFromInitToShutdown)
{
    // Counts references without ever deleting itself, since it lives on the stack.
    class cCountedView final : public cView3DWinPlain
    {
    public:
        Uint32 AddRef() override { return ++refs; }
        Uint32 Release() override { return --refs; }
        Uint32 refs = 0;
    };
    cCountedView view;
    // SetUp has already started the manager, so it is stopped first to let the next Init pick up
    // this view.
    props->Shutdown();
    VYRSetCachedView3DWin(&view);
    ASSERT_TRUE(props->Init());
    EXPECT_EQ(view.refs, 1u);
    ASSERT_TRUE(props->Init());
    EXPECT_EQ(view.refs, 1u) << "a second Init takes no second hold";
    props->Shutdown();
    EXPECT_EQ(view.refs, 0u);
    props->Shutdown();
    // The count is unsigned, so one release too many would wrap round to 4294967295 rather than
    // pass unnoticed.
    EXPECT_EQ(view.refs, 0u);
    // The cached pointer is shared beyond this test and must not outlive the local view.
    VYRSetCachedView3DWin(nullptr);
}

TEST_F(PropManager, RecordRefusesAnotherVersion)
{
    for (Uint16 version : {Uint16{0}, Uint16{2}})
    {
        cBytesWriteStream out;
        out.WriteUint16(version);
        // The two further words give the reader data after the version, so that a refusal comes
        // from the version and not from a stream that ends early.
        out.WriteUint32(0);
        out.WriteUint32(0);
        cBytesReadStream in(out.bytes);
        EXPECT_FALSE(props->Read(in)) << version;
    }
    cVYROccupantRefList list;
    // True means that the query could run, not that it found a prop. The refused record has left
    // the occupant manager and filter in place.
    EXPECT_TRUE(props->GetPropsInRect(list, {0, 0, 10, 10})) << "the fields stay";
}

TEST_F(PropManager, RecordKeepsItsOccupantManagerAcrossASave)
{
    cScratchSaveFile file;
    const cKWPersistResourceKey root(0x7e5d0201, 0x7e5d0202, 1);
    const auto open = [&](bool write) { return file.Open(write); };
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment = open(true);
        cKWRefPtr<cIKWWriteRecord> record;
        ASSERT_TRUE(segment->OpenWriteRecord(&root, record.AsOutParam(), true));
        // The root record holds only a reference. The manager itself is written by SaveObjects,
        // which therefore comes after the record is closed and before the segment is.
        ASSERT_TRUE(VYRWriteObjectRef(*record, static_cast<cIVYRPropManager*>(props)));
        ASSERT_TRUE(segment->CloseWriteRecord(record));
        ASSERT_TRUE(segment->SaveObjects());
        ASSERT_TRUE(segment->Close());
    }
    cKWRefPtr<cIVYRPropManager> loaded;
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment = open(false);
        // The objects are loaded before the root record is read, so that the reference in it can
        // be resolved.
        segment->LoadObjects();
        cKWRefPtr<cIKWReadRecord> record;
        ASSERT_TRUE(segment->OpenReadRecord(&root, record.AsOutParam()));
        // EXPECT rather than ASSERT, so that the record and segment are still closed if the
        // reference cannot be read.
        EXPECT_TRUE(VYRReadObjectRef(*record, kVYRPropManagerIID, loaded.AsPPVoid(), false));
        segment->CloseReadRecord(record);
        segment->Close();
    }
    ASSERT_TRUE(loaded);
    cVYROccupantRefList list;
    EXPECT_FALSE(loaded->GetPropsInRect(list, {0, 0, 10, 10})) << "no filter before Init";
    // Init keeps the stored occupant manager, which nobody has initialised, over the city's.
    loaded->Init();
    EXPECT_FALSE(loaded->GetPropsInRect(list, {0, 0, 10, 10}));
    // The original manager still uses the city's own occupant manager, so the same query works
    // there.
    EXPECT_TRUE(props->GetPropsInRect(list, {0, 0, 10, 10}));
    loaded->Shutdown();
}

TEST_F(PropManager, QueriesFailWithoutAnOccupantManager)
{
    cKWRefPtr<cVYRPropManager> bare(new cVYRPropManager());
    cVYROccupantRefList list;
    EXPECT_FALSE(bare->GetPropsInRect(list, {0, 0, 10, 10}));
    EXPECT_FALSE(bare->GetCellPropsAt(list, 1, 1));
    // Made by the fixture's working manager, so the prop itself is sound and the refusal can only
    // come from the manager that was never started.
    cKWRefPtr<cIVYRPropOccupant> prop = Bench(10, 10);
    EXPECT_FALSE(bare->InsertProp(prop->GetOccupant()));
    EXPECT_FALSE(bare->PlacePropByID(kBench, {1, 0, 1}, 0));
}

} // namespace

TEST_F(PropManager, MakesTheDecalAndEffectKindsTheirExemplarsName)
{
    const struct
    {
        Uint32 instance;
        Uint32 classID;
        Uint32 iid;
    } cases[] = {{0x5a0f0010, kVYRPropOccupantTerrainDecalCID, kVYRPropOccupantTerrainDecalIID},
                 {0x5a0f0011, kVYRPropOccupantVisualEffectCID, kVYRPropOccupantVisualEffectIID}};
    for (const auto& c : cases)
    {
        // The class ID in the exemplar chooses which kind of prop is built. The check then asks
        // the new prop for the interface of that kind, and not just for the common prop interface.
        AddExemplar(c.instance, kVYRPropExemplarType,
                    [&](cIKWPropertyHolder* set)
                    { SetPropertyUint32(set, kVYRPropClassIDProperty, c.classID); });
        cKWRefPtr<cIVYRPropOccupant> made;
        ASSERT_TRUE(props->CreateProp(
            cKWPersistResourceKey(kKWExemplarType, kPropGroup, c.instance), made.AsOutParam()));
        cKWRefPtr<cIKWUnknown> kind;
        EXPECT_TRUE(made->QueryInterface(c.iid, kind.AsPPVoid())) << std::hex << c.classID;
    }
}
