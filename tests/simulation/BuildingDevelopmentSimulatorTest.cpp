#include "tests/simulation/DevelopmentFixture.h"

#include "city/cVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/demand/cVYRDemand.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"

#include <gtest/gtest.h>

TEST(BuildingDevelopmentSimulator, InitAndShutdownHappenOnce)
{
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> simulator(new cVYRBuildingDevelopmentSimulator());
    EXPECT_TRUE(simulator->Shutdown()) << "not initialised";
    ASSERT_TRUE(simulator->Init());
    cVYRDemand* pool = simulator->GetConstructionPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(simulator->GetConstructionCapacity(), 100);
    ASSERT_TRUE(simulator->ReserveConstructionResources(30));
    EXPECT_TRUE(simulator->Init());
    EXPECT_EQ(simulator->GetConstructionPool(), pool) << "a second Init keeps the pool";
    EXPECT_EQ(simulator->GetAvailableConstructionResources(), 70);
    EXPECT_TRUE(simulator->Shutdown());
    EXPECT_FALSE(simulator->IsInitialised());
    EXPECT_EQ(simulator->GetConstructionPool(), nullptr);
    EXPECT_TRUE(simulator->Shutdown());
    EXPECT_FALSE(simulator->ReserveConstructionResources(1));

    void* out = nullptr;
    EXPECT_FALSE(simulator->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(simulator->QueryInterface(kVYRBuildingDevelopmentSimulatorIID, &out));
    EXPECT_EQ(out, static_cast<cIVYRBuildingDevelopmentSimulator*>(simulator.get()));
    simulator->Release();
    EXPECT_EQ(simulator->GetDemandId(3, 1), 0u);
    EXPECT_EQ(simulator->GetDemandId(6, 3), 0x4200u);
    EXPECT_EQ(simulator->GetWealthOfDemandId(0x3330), 3u);
    EXPECT_FALSE(simulator->GetFlagA() || simulator->GetFlagB() || simulator->GetFlagC() ||
                 simulator->GetFlagD() || simulator->GetFlagE());
}

TEST(BuildingDevelopmentSimulator, ThePoolReservesWhatIsLeftAndReleasesBelowZero)
{
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> simulator(new cVYRBuildingDevelopmentSimulator());
    ASSERT_TRUE(simulator->Init());
    ASSERT_TRUE(simulator->ReserveConstructionResources(95));
    EXPECT_FALSE(simulator->ReserveConstructionResources(6));
    EXPECT_EQ(simulator->GetAvailableConstructionResources(), 5) << "a failed reservation";
    EXPECT_TRUE(simulator->ReserveConstructionResources(5));
    EXPECT_EQ(simulator->GetAvailableConstructionResources(), 0);
    EXPECT_FALSE(simulator->ReserveConstructionResources(1));
    // Releasing more than is in use leaves a negative demand.
    simulator->ReleaseConstructionResources(130);
    EXPECT_EQ(simulator->GetConstructionPool()->GetNeed(), -30.0f);
    EXPECT_EQ(simulator->GetAvailableConstructionResources(), 130);
    EXPECT_EQ(simulator->GetConstructionCapacity(), 100);
}

TEST(BuildingDevelopmentSimulator, TuningKeepsItsDefaultsForWhatIsMissing)
{
    using sTuning = cVYRBuildingDevelopmentSimulator::sTuning;
    const sTuning none = cVYRBuildingDevelopmentSimulator::ReadTuning(nullptr);
    EXPECT_EQ(none.minimumCapacity, 100u);
    EXPECT_EQ(none.maximumCapacity, 2000u);
    EXPECT_FLOAT_EQ(none.capacityFactor, 0.5f);
    EXPECT_EQ(none.weightBias, 10u);
    EXPECT_TRUE(none.cityFloats.empty());

    cKWRefPtr<cKWPropertyHolder> exemplar(new cKWPropertyHolder());
    SetPropertyUint32Array(exemplar, 0x47e2c380, {300});
    SetPropertyFloat32(exemplar, 0x47e2c381, 0.25f);
    SetPropertyUint32(exemplar, 0x47e2c382, 4);
    SetPropertyFloat32Array(exemplar, 0x47e2c383, {1.5f, 2.5f});
    const sTuning read = cVYRBuildingDevelopmentSimulator::ReadTuning(exemplar);
    EXPECT_EQ(read.minimumCapacity, 100u) << "one element keeps both defaults";
    EXPECT_EQ(read.maximumCapacity, 2000u);
    EXPECT_FLOAT_EQ(read.capacityFactor, 0.25f);
    EXPECT_EQ(read.weightBias, 4u);
    EXPECT_EQ(read.cityFloats, (std::vector<Float32>{1.5f, 2.5f}));
    SetPropertyUint32Array(exemplar, 0x47e2c380, {300, 900, 7});
    const sTuning both = cVYRBuildingDevelopmentSimulator::ReadTuning(exemplar);
    EXPECT_EQ(both.minimumCapacity, 300u);
    EXPECT_EQ(both.maximumCapacity, 900u);
}

TEST(BuildingDevelopmentSimulator, CityTuningFloatsOutsideTheListAreZero)
{
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> simulator(new cVYRBuildingDevelopmentSimulator());
    ASSERT_TRUE(simulator->Init());
    EXPECT_EQ(simulator->GetCityTuningFloatAt(0), 0.0f) << "no tuning exemplar";
    EXPECT_EQ(simulator->GetCityTuningFloatAt(0xffffffff), 0.0f);
}

namespace
{

// A building exemplar of a purpose and wealth in the families.
cKWRefPtr<cKWPropertyHolder> _Building(Uint8 purpose, Uint8 wealth, std::vector<Uint32> families)
{
    cKWRefPtr<cKWPropertyHolder> exemplar(new cKWPropertyHolder());
    SetPropertyUint8(exemplar, 0x27812833, purpose);
    SetPropertyUint8(exemplar, 0x27812832, wealth);
    SetPropertyUint32Array(exemplar, 0x27812870, families);
    return exemplar;
}

class BuildingRegistry : public ::testing::Test
{
protected:
    void SetUp() override { cVYRBuildingCatalogue::Get().Clear(); }
    void TearDown() override { cVYRBuildingCatalogue::Get().Clear(); }
    void Register(Uint32 id, const cKWRefPtr<cKWPropertyHolder>& exemplar)
    {
        cVYRBuildingCatalogue::Get().RegisterBuilding(id, {0x6534284a, 0x10, id}, exemplar);
    }
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> simulator{new cVYRBuildingDevelopmentSimulator()};
};

} // namespace

TEST_F(BuildingRegistry, FamiliesListEachBuildingOnce)
{
    // Listed twice in one family, and registered again into another.
    Register(0x10, _Building(1, 2, {0xf0, 0xf0, 0xf1}));
    Register(0x11, _Building(3, 1, {0xf0}));
    std::vector<Uint32> members = {7};
    EXPECT_EQ(simulator->GetFamilyMembers(members, 0xf0), 2u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x10, 0x11}));
    Register(0x10, _Building(1, 3, {0xf2}));
    EXPECT_EQ(simulator->GetFamilyMembers(members, 0xf0), 1u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x11}));
    EXPECT_FALSE(simulator->IsInFamily(0x10, 0xf1));
    EXPECT_TRUE(simulator->IsInFamily(0x10, 0xf2));
    EXPECT_TRUE(simulator->IsInFamily(0x10, 0x10));
    EXPECT_EQ(simulator->FindBuildingRecord(0x10)->wealth, 3u);
    // A building id gives itself and 0; anything else leaves the vector.
    EXPECT_EQ(simulator->GetFamilyMembers(members, 0x10), 0u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x10}));
    EXPECT_EQ(simulator->GetFamilyMembers(members, 0x99), 0u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x10}));
    EXPECT_EQ(simulator->AppendFamilyMembers(members, 0xf2), 1u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x10, 0x10}));
    EXPECT_TRUE(simulator->IsBuildingOrFamilyId(0xf1)) << "an emptied family stays";
    EXPECT_FALSE(simulator->IsBuildingId(0xf1));
}

TEST_F(BuildingRegistry, BuildingIdsReportTheirNumber)
{
    Register(0x20, _Building(1, 1, {}));
    Register(0x21, _Building(2, 2, {}));
    Register(0x22, _Building(3, 1, {}));
    Uint32 count = 10;
    EXPECT_EQ(simulator->GetBuildingIds(nullptr, count), 3u);
    Uint32 ids[4] = {};
    count = 2;
    EXPECT_EQ(simulator->GetBuildingIds(ids, count), 3u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[1], 0x21u);
    count = 4;
    EXPECT_EQ(simulator->GetBuildingIds(ids, count), 3u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ids[2], 0x22u);
    std::vector<Uint32> odd;
    EXPECT_EQ(simulator->ListBuildingIdsIf([](Uint32 id) { return (id & 1) != 0; }, odd), 1u);
    EXPECT_EQ(odd, (std::vector<Uint32>{0x21}));
    // Purpose 3 at wealth 1 serves no demand.
    const sVYRBuildingRecord* office = simulator->FindBuildingRecord(0x22);
    ASSERT_NE(office, nullptr);
    EXPECT_EQ(simulator->GetDemandId(office->purpose, office->wealth), 0u);
    EXPECT_EQ(office->ownCapacity, 0);
    EXPECT_EQ(simulator->GetPurposeWealthCode(0x21), 2 * 4 + 2 + 1);
    EXPECT_EQ(simulator->FindBuildingRecord(0x99), nullptr);
    EXPECT_EQ(simulator->GetBuildingRecord(0x99).purpose, 0u);
    EXPECT_NE(simulator->FindBuildingRecord(0x99), nullptr) << "made by GetBuildingRecord";
    cKWPersistResourceKey key;
    ASSERT_TRUE(simulator->GetBuildingKey(0x21, key));
    EXPECT_EQ(key, cKWPersistResourceKey(0x6534284a, 0x10, 0x21));
}

namespace
{

constexpr Uint32 kCheatA = 0x491865e1;
constexpr Uint32 kCheatB = 0x08dad89a;
constexpr Uint32 kCheatE = 0x6ab6a2d7;

bool _Cheat(cIKWMessageTarget& target, Uint32 code)
{
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageCheatCode));
    message->SetData(1, code);
    return target.DoMessage(message);
}

// An occupant in the groups, carrying the ignore property when asked.
cKWRefPtr<cIVYROccupant> _Occupant(std::vector<Uint32> groups, bool ignored = false)
{
    cKWRefPtr<cIVYROccupant> occupant(static_cast<cIVYROccupant*>(cVYROccupant::Create()));
    SetPropertyUint32Array(occupant->GetPropertyHolder(), kVYROccupantGroupsProperty, groups);
    if (ignored)
        SetPropertyUint32(occupant->GetPropertyHolder(), 0x029244db, 1);
    return occupant;
}

void _SendOccupant(cIKWMessageServer& server, Uint32 type, cIVYROccupant* occupant)
{
    cKWRefPtr<cKWMessage> message(new cKWMessage(type));
    message->SetObject(2, occupant);
    server.Send(message);
}

} // namespace

class BuildingDevelopment : public cDevelopmentTest
{
};

TEST_F(BuildingDevelopment, AnswersItsFourInterfaces)
{
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    const Uint32 before = s.GetRefCount();
    void* out = nullptr;
    for (Uint32 iid : {1u, kVYRBuildingDevelopmentSimulatorIID})
    {
        ASSERT_TRUE(s.QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIVYRBuildingDevelopmentSimulator*>(&s));
        s.Release();
    }
    cKWRefPtr<cIKWMessageTarget> idle;
    ASSERT_TRUE(s.QueryInterface(0xe98b2f57, idle.AsPPVoid()));
    EXPECT_NE(idle.get(), static_cast<cIKWMessageTarget*>(&s));
    EXPECT_TRUE(_Cheat(*idle, kCheatB)) << "the second target takes every message";
    EXPECT_FALSE(s.GetFlagB()) << "and does nothing with it";
    idle.Reset();
    cKWRefPtr<cIKWMessageTarget> target;
    ASSERT_TRUE(s.QueryInterface(kKWMessageTargetIID, target.AsPPVoid()));
    EXPECT_TRUE(_Cheat(*target, 0x1234));
    target.Reset();
    cKWRefPtr<cIKWSerializableObject> record;
    ASSERT_TRUE(s.QueryInterface(kKWSerializableObjectIID, record.AsPPVoid()));
    EXPECT_EQ(record->GetClassID(), 0x8990be7au);
    record.Reset();
    out = nullptr;
    EXPECT_FALSE(s.QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(s.GetRefCount(), before);
}

TEST_F(BuildingDevelopment, RegistersOnceAndTakesEverythingBackAtShutdown)
{
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    Simulator();
    auto* target = static_cast<cIKWMessageTarget*>(&s);
    const std::vector<cRecordingDriver::sSubscription>& events = driver.subscriptions[target];
    ASSERT_EQ(events.size(), 4u) << "a second Init registers nothing more";
    const Uint32 kinds[] = {0, 4, 6, 10};
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].kind, kinds[i]);
        EXPECT_EQ(events[i].name, "cVYRBuildingDevelopmentSimulator");
        EXPECT_EQ(events[i].modeMask, 2u);
    }
    cPXString name;
    ASSERT_TRUE(commands->GetCommandName(0x0b99ae81, name));
    EXPECT_STREQ(name.ToChar(), "PlaceBuilding");
    const auto code = [](Uint32 id) { return std::to_string(id); };
    EXPECT_EQ(cheats.calls, (std::vector<std::string>{
                                "register WhatRainZ " + code(kCheatA), "target " + code(kCheatA),
                                "register SingTheRivers " + code(kCheatB), "target " + code(kCheatB),
                                "register Tavernly " + code(kCheatE), "target " + code(kCheatE)}));
    const cKWRefPtr<cIVYROccupant> tracked = _Occupant({0x150a});
    _SendOccupant(*messages, kVYRMessageInsertOccupant, tracked);
    EXPECT_EQ(s.GetTrackedOccupants()->size(), 1u) << "registered for the occupant messages";
    ASSERT_NE(s.GetBuildingGrid(), nullptr);
    EXPECT_EQ(s.GetBuildingGrid()->GetGridID(), 0x49d5b678u);
    EXPECT_EQ(s.GetBuildingGrid()->GetCellSize(), 1);
    EXPECT_EQ(s.GetBuildingGrid()->GetWidth(), 64);

    cheats.calls.clear();
    EXPECT_TRUE(s.Shutdown());
    EXPECT_TRUE(s.Shutdown());
    EXPECT_TRUE(driver.subscriptions.find(target) == driver.subscriptions.end());
    EXPECT_FALSE(commands->GetCommandName(0x0b99ae81, name));
    EXPECT_TRUE(cheats.codes.empty());
    EXPECT_EQ(cheats.calls.size(), 6u) << "one notification and one code each, once";
    EXPECT_TRUE(s.GetTrackedOccupants()->empty());
    EXPECT_EQ(s.GetBuildingGrid(), nullptr);
    _SendOccupant(*messages, kVYRMessageInsertOccupant, tracked);
    EXPECT_TRUE(s.GetTrackedOccupants()->empty());
}

TEST_F(BuildingDevelopment, CheatCodesSetTwoFlagsAndToggleTheThird)
{
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    for (int round = 1; round <= 3; ++round)
    {
        for (Uint32 code : {kCheatA, kCheatB, kCheatE})
            EXPECT_TRUE(_Cheat(s, code));
        EXPECT_TRUE(s.GetFlagA());
        EXPECT_TRUE(s.GetFlagB());
        EXPECT_EQ(s.GetFlagE(), round % 2 == 1) << round;
    }
    EXPECT_FALSE(s.GetFlagC() || s.GetFlagD());
}

TEST_F(BuildingDevelopment, TracksTheOccupantsOfTwoGroups)
{
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    const cKWRefPtr<cIVYROccupant> first = _Occupant({0x1000, 0x150a});
    const cKWRefPtr<cIVYROccupant> second = _Occupant({0x150b});
    const cKWRefPtr<cIVYROccupant> ignored = _Occupant({0x150b}, true);
    const cKWRefPtr<cIVYROccupant> other = _Occupant({0x1509});
    for (cIVYROccupant* occupant : {first.get(), second.get(), ignored.get(), other.get()})
        _SendOccupant(*messages, kVYRMessageInsertOccupant, occupant);
    ASSERT_EQ(s.GetTrackedOccupants()->size(), 2u);
    EXPECT_EQ((*s.GetTrackedOccupants())[0], first);
    EXPECT_EQ((*s.GetTrackedOccupants())[1], second);
    _SendOccupant(*messages, kVYRMessageRemoveOccupant, other);
    _SendOccupant(*messages, kVYRMessageRemoveOccupant, ignored);
    EXPECT_EQ(s.GetTrackedOccupants()->size(), 2u) << "never tracked";
    _SendOccupant(*messages, kVYRMessageRemoveOccupant, first);
    ASSERT_EQ(s.GetTrackedOccupants()->size(), 1u);
    EXPECT_EQ((*s.GetTrackedOccupants())[0], second);
}

namespace
{

// Keeps data word 2 of every message it gets.
class cCountTarget : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        counts.push_back(message->GetData(2));
        return true;
    }
    std::vector<Uint32> counts;
};

} // namespace

TEST_F(BuildingDevelopment, ReadsItsCatalogueOnceAndAgainAfterTheCleanUp)
{
    PutBuilding(0x100, 1, 1,
                {ExemplarLine(0x27812870, "Uint32", 3, "0xf0,0xf0,0xf1"),
                 ExemplarLine(0x899afbad, "String", 0, "\"Shown\""),
                 ExemplarLine(0x099afacd, "Sint64", 0, "77")});
    PutBuilding(0x101, 2, 3, {ExemplarLine(0x27812870, "Uint32", 1, "0xf0")});
    PutExemplar({kKWExemplarType, 0x2222, 0x200}, {ExemplarLine(0x10, "Uint32", 0, "0x11")});
    PutExemplar({kKWExemplarType, 0x2222, 0x201}, {ExemplarLine(0x10, "Uint32", 0, "0x15")});
    PutExemplar({kKWExemplarType, 0x2222, 0x202}, {ExemplarLine(0x10, "Uint32", 0, "7")});
    cCountTarget updates;
    messages->AddTarget(&updates, kVYRMessageBuildingTypesUpdated);
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    messages->ProcessQueue(100);
    EXPECT_EQ(updates.counts, std::vector<Uint32>{2});

    std::vector<Uint32> ids;
    s.ListBuildingIds(ids);
    EXPECT_EQ(ids, (std::vector<Uint32>{0x100, 0x101}));
    EXPECT_STREQ(s.GetBuildingName(0x100).ToChar(), "b256");
    EXPECT_STREQ(s.GetBuildingDescription(0x100).ToChar(), "Shown");
    EXPECT_STREQ(s.GetBuildingDescription(0x101).ToChar(), "");
    EXPECT_STREQ(s.GetBuildingName(0x999).ToChar(), "") << "an unknown id gets an empty name";
    std::vector<Uint32> members;
    EXPECT_EQ(s.GetFamilyMembers(members, 0xf0), 2u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x100, 0x101}));
    EXPECT_EQ(s.FindBuildingRecord(0x101)->wealth, 3u);
    std::vector<Uint32> foundations;
    EXPECT_EQ(s.ListFoundationExemplarIds(foundations), 1u);
    EXPECT_EQ(foundations, std::vector<Uint32>{0x200});
    cKWPersistResourceKey key;
    EXPECT_TRUE(s.GetFoundationExemplarKey(0x200, key));
    EXPECT_EQ(key, cKWPersistResourceKey(kKWExemplarType, 0x2222, 0x200));
    EXPECT_FALSE(s.GetType21ExemplarKey(0x200, key));
    ASSERT_TRUE(s.GetType21ExemplarKey(0x201, key));
    EXPECT_EQ(key.instance, 0x201u);
    std::vector<Uint32> type21;
    EXPECT_EQ(s.ListType21ExemplarIds(type21), 1u);
    EXPECT_FALSE(s.IsBuildingOrFamilyId(0x202)) << "another exemplar type";

    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    building->SetBuildingKey(0x100);
    SetPropertySint64(building->GetPropertyHolder(), 0x099afacd, -12);
    EXPECT_EQ(s.GetBuildingInt64Property(building.get()), -12);
    EXPECT_STREQ(building->GetBuildingExemplarName().ToChar(), "b256");
    EXPECT_STREQ(building->GetBuildingDisplayName().ToChar(), "Shown");
    EXPECT_EQ(building->GetBuildingRecord().purpose, 1u);

    // Loaded once for the program: a second start does not read it again.
    PutBuilding(0x102, 1, 2);
    s.Shutdown();
    Simulator();
    EXPECT_FALSE(s.IsBuildingId(0x102));
    cVYRBuildingCatalogue::Get().Clear();
    EXPECT_FALSE(s.IsBuildingId(0x100));
    s.Shutdown();
    Simulator();
    EXPECT_TRUE(s.IsBuildingId(0x102));
    messages->RemoveTarget(&updates, kVYRMessageBuildingTypesUpdated);
}

TEST_F(BuildingDevelopment, RegistersOneGrowthDeveloperPerDeveloperExemplar)
{
    const auto developer = [&](Uint32 instance, const std::string& key)
    {
        PutExemplar({kKWExemplarType, 0x3333, instance},
                    {ExemplarLine(0x10, "Uint32", 0, "4"), ExemplarLine(0x21, "Uint32", 0, key),
                     ExemplarLine(0x87cd6332, "Uint8", 0, "1")});
    };
    developer(1, "0x1010");
    developer(2, "0x1020");
    developer(3, "0");
    driver.day = 730;
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    const cVYRGrowthDeveloperRegistry* registry = s.GetDeveloperRegistry();
    ASSERT_EQ(registry->size(), 2u) << "a key of 0 is no developer";
    cIVYRGrowthDeveloper* low = s.GetDeveloper(0x1010);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->GetDeveloperId(), 0x1010u);
    EXPECT_EQ(low->GetPurpose(), 1u);
    EXPECT_EQ(s.GetDeveloperFor(1, 2), s.GetDeveloper(0x1020));
    EXPECT_EQ(s.GetDeveloper(0x1030), nullptr);
    EXPECT_EQ(s.GetLastSuccessDay(0x1010), 730u);
    EXPECT_EQ(s.GetLastSuccessDay(0x1030), 0u);
    EXPECT_EQ(s.GetHighestLevels(), (std::map<Uint32, Uint8>{{0x1010, 0}, {0x1020, 0}}));
    EXPECT_TRUE(static_cast<cVYRGrowthDeveloper*>(low)->IsInitialised());
    s.Shutdown();
    EXPECT_TRUE(s.GetDeveloperRegistry()->empty());
    EXPECT_TRUE(s.GetHighestLevels().empty());
}

TEST_F(BuildingDevelopment, CityTuningFloatFollowsTheDifficultyLevel)
{
    PutExemplar({kKWExemplarType, 0xe7e2c2db, 0xe8da7677},
                {ExemplarLine(0x47e2c383, "Float32", 2, "1.5,2.5"),
                 ExemplarLine(0x47e2c380, "Uint32", 2, "50,60")});
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    EXPECT_EQ(s.GetTuning().minimumCapacity, 50u);
    EXPECT_EQ(s.GetTuning().maximumCapacity, 60u);
    const Float32 expected[] = {1.5f, 2.5f, 0.0f};
    for (Uint32 level = 0; level < 3; ++level)
    {
        testCity->SetDifficultyLevel(level);
        EXPECT_EQ(s.GetCityTuningFloat(), expected[level]) << level;
    }
}
