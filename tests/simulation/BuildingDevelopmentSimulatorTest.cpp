/*
 * Tests the building development simulator from its start and shutdown to its monthly cycle. The
 * first tests use a bare simulator; the registry tests add a catalogue filled by hand; the rest
 * use a fixture with a test city, message server and resource files. The building catalogue is
 * shared by the whole program and outlives a simulator, so the registry tests clear it before and
 * after each run. In the fixture tests exemplars are put in place first, because Simulator()
 * starts the simulator that reads them, and queued messages take effect only once ProcessQueue
 * runs.
 */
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
    // Shutdown succeeds even when there is nothing to shut down.
    EXPECT_TRUE(simulator->Shutdown()) << "not initialised";
    ASSERT_TRUE(simulator->Init());
    cVYRDemand* pool = simulator->GetConstructionPool();
    ASSERT_NE(pool, nullptr);
    // With no tuning exemplar the capacity is the default minimum.
    EXPECT_EQ(simulator->GetConstructionCapacity(), 100);
    // Marks the pool: a second Init that made a new one would show 100 available below, not 70.
    ASSERT_TRUE(simulator->ReserveConstructionResources(30));
    EXPECT_TRUE(simulator->Init());
    EXPECT_EQ(simulator->GetConstructionPool(), pool) << "a second Init keeps the pool";
    EXPECT_EQ(simulator->GetAvailableConstructionResources(), 70);
    EXPECT_TRUE(simulator->Shutdown());
    EXPECT_FALSE(simulator->IsInitialised());
    EXPECT_EQ(simulator->GetConstructionPool(), nullptr);
    EXPECT_TRUE(simulator->Shutdown());
    // Shutdown removed the pool, so a reservation is refused even though the amount is small.
    EXPECT_FALSE(simulator->ReserveConstructionResources(1));

    void* out = nullptr;
    EXPECT_FALSE(simulator->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(simulator->QueryInterface(kVYRBuildingDevelopmentSimulatorIID, &out));
    EXPECT_EQ(out, static_cast<cIVYRBuildingDevelopmentSimulator*>(simulator.get()));
    // QueryInterface added a reference through a raw pointer, which no smart pointer will give
    // back.
    simulator->Release();
    // A pair that serves no demand gives 0. The ids are not plain arithmetic on the pair: 0x3330
    // has its wealth in the third hex digit, but 0x4200 stands for wealth 3 with a 0 there.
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
    // Only 5 are left of 100. A reservation takes all it asks for or nothing, so the 5 remain for
    // the next request, which uses them up exactly.
    EXPECT_FALSE(simulator->ReserveConstructionResources(6));
    EXPECT_EQ(simulator->GetAvailableConstructionResources(), 5) << "a failed reservation";
    EXPECT_TRUE(simulator->ReserveConstructionResources(5));
    EXPECT_EQ(simulator->GetAvailableConstructionResources(), 0);
    EXPECT_FALSE(simulator->ReserveConstructionResources(1));
    // Releasing more than is in use leaves a negative demand.
    simulator->ReleaseConstructionResources(130);
    // The need goes from 100 to 100 - 130 = -30 and is not held at 0. What is available is
    // capacity less need, 100 + 30 = 130, which is more than the capacity itself.
    EXPECT_EQ(simulator->GetConstructionPool()->GetNeed(), -30.0f);
    EXPECT_EQ(simulator->GetAvailableConstructionResources(), 130);
    EXPECT_EQ(simulator->GetConstructionCapacity(), 100);
}

TEST(BuildingDevelopmentSimulator, TuningKeepsItsDefaultsForWhatIsMissing)
{
    using sTuning = cVYRBuildingDevelopmentSimulator::sTuning;
    // A null exemplar is allowed and yields the defaults.
    const sTuning none = cVYRBuildingDevelopmentSimulator::ReadTuning(nullptr);
    EXPECT_EQ(none.minimumCapacity, 100u);
    EXPECT_EQ(none.maximumCapacity, 2000u);
    EXPECT_FLOAT_EQ(none.capacityFactor, 0.5f);
    EXPECT_EQ(none.weightBias, 10u);
    EXPECT_TRUE(none.cityFloats.empty());

    cKWRefPtr<cKWPropertyHolder> exemplar(new cKWPropertyHolder());
    // The two capacities share one array property, and it counts only when both are there. The 300
    // alone is therefore not taken as the minimum.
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
    // Elements past the second are ignored, here the 7.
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
    // The largest index must be caught by the bounds check as well, without wrapping round to a
    // valid element.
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

// The simulator is never initialised in these tests: lookups of buildings and families work on the
// shared catalogue alone.
class BuildingRegistry : public ::testing::Test
{
protected:
    // Cleared on both sides, so that neither an earlier test's buildings nor this one's reach
    // another test.
    void SetUp() override { cVYRBuildingCatalogue::Get().Clear(); }
    void TearDown() override { cVYRBuildingCatalogue::Get().Clear(); }
    // The key's instance is the building id, which the check of GetBuildingKey relies on.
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
    // The 7 shows that GetFamilyMembers replaces what the vector held. AppendFamilyMembers further
    // down keeps it.
    std::vector<Uint32> members = {7};
    EXPECT_EQ(simulator->GetFamilyMembers(members, 0xf0), 2u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x10, 0x11}));
    // Registering an id again replaces its whole record: 0x10 leaves families 0xf0 and 0xf1, joins
    // 0xf2, and its wealth goes from 2 to 3.
    Register(0x10, _Building(1, 3, {0xf2}));
    EXPECT_EQ(simulator->GetFamilyMembers(members, 0xf0), 1u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x11}));
    EXPECT_FALSE(simulator->IsInFamily(0x10, 0xf1));
    EXPECT_TRUE(simulator->IsInFamily(0x10, 0xf2));
    // A building id also counts as a family holding just itself.
    EXPECT_TRUE(simulator->IsInFamily(0x10, 0x10));
    EXPECT_EQ(simulator->FindBuildingRecord(0x10)->wealth, 3u);
    // A building id gives itself and 0; anything else leaves the vector.
    EXPECT_EQ(simulator->GetFamilyMembers(members, 0x10), 0u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x10}));
    EXPECT_EQ(simulator->GetFamilyMembers(members, 0x99), 0u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x10}));
    // Appending does not look for duplicates, so 0x10 now stands in the vector twice.
    EXPECT_EQ(simulator->AppendFamilyMembers(members, 0xf2), 1u);
    EXPECT_EQ(members, (std::vector<Uint32>{0x10, 0x10}));
    EXPECT_TRUE(simulator->IsBuildingOrFamilyId(0xf1)) << "an emptied family stays";
    EXPECT_FALSE(simulator->IsBuildingId(0xf1));
}

TEST_F(BuildingRegistry, OnlyBuildingsWithoutAPurposeArePlacedByHand)
{
    Register(0x31, _Building(0, 0, {}));
    Register(0x30, _Building(1, 1, {}));
    Register(0x32, _Building(7, 2, {}));
    Register(0x33, _Building(0, 2, {0xf3}));
    // The 9 must be gone afterwards. Purpose 0 alone decides: 0x33 is listed although it has a
    // wealth and a family.
    std::vector<Uint32> ploppable = {9};
    simulator->ListPloppableBuildings(ploppable);
    EXPECT_EQ(ploppable, (std::vector<Uint32>{0x31, 0x33}));
}

TEST_F(BuildingRegistry, BuildingIdsReportTheirNumber)
{
    Register(0x20, _Building(1, 1, {}));
    Register(0x21, _Building(2, 2, {}));
    Register(0x22, _Building(3, 1, {}));
    // With a null array the call only reports the total, whatever room is claimed.
    Uint32 count = 10;
    EXPECT_EQ(simulator->GetBuildingIds(nullptr, count), 3u);
    Uint32 ids[4] = {};
    // The array has four places but only two are offered. Two ids are written and the count stays
    // 2, while the result still gives the total of 3, which tells the caller that ids were left
    // out.
    count = 2;
    EXPECT_EQ(simulator->GetBuildingIds(ids, count), 3u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[1], 0x21u);
    // With more room than ids the count comes down to the 3 written.
    count = 4;
    EXPECT_EQ(simulator->GetBuildingIds(ids, count), 3u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ids[2], 0x22u);
    std::vector<Uint32> odd;
    // The lambda captures nothing, so it converts to the plain function pointer that the call
    // takes.
    EXPECT_EQ(simulator->ListBuildingIdsIf([](Uint32 id) { return (id & 1) != 0; }, odd), 1u);
    EXPECT_EQ(odd, (std::vector<Uint32>{0x21}));
    // Purpose 3 at wealth 1 serves no demand.
    const sVYRBuildingRecord* office = simulator->FindBuildingRecord(0x22);
    ASSERT_NE(office, nullptr);
    EXPECT_EQ(simulator->GetDemandId(office->purpose, office->wealth), 0u);
    EXPECT_EQ(office->ownCapacity, 0);
    EXPECT_EQ(simulator->GetPurposeWealthCode(0x21), 2 * 4 + 2 + 1);
    // The order of these three checks matters. Find leaves an unknown id unknown, but
    // GetBuildingRecord adds a blank record for it, and from then on Find returns one.
    EXPECT_EQ(simulator->FindBuildingRecord(0x99), nullptr);
    EXPECT_EQ(simulator->GetBuildingRecord(0x99).purpose, 0u);
    EXPECT_NE(simulator->FindBuildingRecord(0x99), nullptr) << "made by GetBuildingRecord";
    cKWPersistResourceKey key;
    ASSERT_TRUE(simulator->GetBuildingKey(0x21, key));
    EXPECT_EQ(key, cKWPersistResourceKey(0x6534284a, 0x10, 0x21));
}

namespace
{

// The first two codes raise flags A and B for good, while the third flips flag E each time. Flag B
// also makes site checks ignore missing power.
constexpr Uint32 kCheatA = 0x491865e1;
constexpr Uint32 kCheatB = 0x08dad89a;
constexpr Uint32 kCheatE = 0x6ab6a2d7;

// The code travels in data word 1. The result says only that the message was taken: an unknown
// code gives true as well.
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

// Goes through the message server and not straight to the simulator, so it also shows whether the
// simulator is registered for the type. Send delivers at once; no ProcessQueue is needed before
// looking at the result.
void _SendOccupant(cIKWMessageServer& server, Uint32 type, cIVYROccupant* occupant)
{
    cKWRefPtr<cKWMessage> message(new cKWMessage(type));
    message->SetObject(2, occupant);
    server.Send(message);
}

} // namespace

// Adds nothing to the common fixture but a name for this group of tests and a base for
// BuildingStates.
class BuildingDevelopment : public cDevelopmentTest
{
};

TEST_F(BuildingDevelopment, AnswersItsFourInterfaces)
{
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    // Each interface handed out carries a reference. All of them are given back before the end, so
    // the count must return to this value.
    const Uint32 before = s.GetRefCount();
    void* out = nullptr;
    for (Uint32 iid : {1u, kVYRBuildingDevelopmentSimulatorIID})
    {
        ASSERT_TRUE(s.QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIVYRBuildingDevelopmentSimulator*>(&s));
        // Gives back the reference held by the raw pointer.
        s.Release();
    }
    // This id leads to a separate message target with its own address. It accepts a cheat code but
    // leaves the simulator's flags alone.
    cKWRefPtr<cIKWMessageTarget> idle;
    ASSERT_TRUE(s.QueryInterface(0xe98b2f57, idle.AsPPVoid()));
    EXPECT_NE(idle.get(), static_cast<cIKWMessageTarget*>(&s));
    EXPECT_TRUE(_Cheat(*idle, kCheatB)) << "the second target takes every message";
    EXPECT_FALSE(s.GetFlagB()) << "and does nothing with it";
    // Reset drops the reference now, since the pointer would otherwise still hold it at the final
    // count.
    idle.Reset();
    cKWRefPtr<cIKWMessageTarget> target;
    ASSERT_TRUE(s.QueryInterface(kKWMessageTargetIID, target.AsPPVoid()));
    // A code that is none of the three is still reported as handled.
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
    // Starts the simulator a second time, which must not add subscriptions, cheats or commands.
    Simulator();
    // Subscriptions are keyed by the address of the message target base, which can differ from the
    // address of the simulator itself.
    auto* target = static_cast<cIKWMessageTarget*>(&s);
    const std::vector<cFrameSimulator::sSubscription>& events = driver.subscriptions[target];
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
    // Each cheat takes two calls, first its name and then its target, which makes six for the
    // three codes.
    EXPECT_EQ(cheats.calls,
              (std::vector<std::string>{
                  "register WhatRainZ " + code(kCheatA), "target " + code(kCheatA),
                  "register SingTheRivers " + code(kCheatB), "target " + code(kCheatB),
                  "register Tavernly " + code(kCheatE), "target " + code(kCheatE)}));
    const cKWRefPtr<cIVYROccupant> tracked = _Occupant({0x150a});
    // No direct call is made, so the occupant can only be tracked if Init registered the simulator
    // with the server.
    _SendOccupant(*messages, kVYRMessageInsertOccupant, tracked);
    EXPECT_EQ(s.GetTrackedOccupants()->size(), 1u) << "registered for the occupant messages";
    ASSERT_NE(s.GetBuildingGrid(), nullptr);
    EXPECT_EQ(s.GetBuildingGrid()->GetGridID(), 0x49d5b678u);
    EXPECT_EQ(s.GetBuildingGrid()->GetCellSize(), 1);
    EXPECT_EQ(s.GetBuildingGrid()->GetWidth(), 64);

    // Drops the six calls made at the start, so that only those of the shutdown are counted.
    cheats.calls.clear();
    EXPECT_TRUE(s.Shutdown());
    // The second Shutdown must do nothing more; the count of calls stays at six.
    EXPECT_TRUE(s.Shutdown());
    EXPECT_TRUE(driver.subscriptions.find(target) == driver.subscriptions.end());
    EXPECT_FALSE(commands->GetCommandName(0x0b99ae81, name));
    EXPECT_TRUE(cheats.codes.empty());
    EXPECT_EQ(cheats.calls.size(), 6u) << "one notification and one code each, once";
    EXPECT_TRUE(s.GetTrackedOccupants()->empty());
    EXPECT_EQ(s.GetBuildingGrid(), nullptr);
    // After the shutdown the server no longer passes occupant messages on, so the list stays
    // empty.
    _SendOccupant(*messages, kVYRMessageInsertOccupant, tracked);
    EXPECT_TRUE(s.GetTrackedOccupants()->empty());
}

TEST_F(BuildingDevelopment, CheatCodesSetTwoFlagsAndToggleTheThird)
{
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    // Three rounds tell setting from toggling: A and B stay up throughout, while E goes on, off
    // and on again.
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
    // Being in one of the two groups, 0x150a or 0x150b, is enough, whatever other groups the
    // occupant has.
    const cKWRefPtr<cIVYROccupant> first = _Occupant({0x1000, 0x150a});
    const cKWRefPtr<cIVYROccupant> second = _Occupant({0x150b});
    // It is in a tracked group, but the ignore property keeps it out.
    const cKWRefPtr<cIVYROccupant> ignored = _Occupant({0x150b}, true);
    const cKWRefPtr<cIVYROccupant> other = _Occupant({0x1509});
    for (cIVYROccupant* occupant : {first.get(), second.get(), ignored.get(), other.get()})
        _SendOccupant(*messages, kVYRMessageInsertOccupant, occupant);
    ASSERT_EQ(s.GetTrackedOccupants()->size(), 2u);
    EXPECT_EQ((*s.GetTrackedOccupants())[0], first);
    EXPECT_EQ((*s.GetTrackedOccupants())[1], second);
    // Removing an occupant that was never taken in must not drop one of the others.
    _SendOccupant(*messages, kVYRMessageRemoveOccupant, other);
    _SendOccupant(*messages, kVYRMessageRemoveOccupant, ignored);
    EXPECT_EQ(s.GetTrackedOccupants()->size(), 2u) << "never tracked";
    // The one left moves to the front of the list.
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
    // A fixed count, because the target lives on the test's stack and must not be deleted by a
    // Release.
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
    // The family 0xf0 is listed twice, yet the building must appear in it once. The 64-bit
    // property gives 77 as the exemplar's value, which a building's own value later replaces.
    PutBuilding(0x100, 1, 1,
                {ExemplarLine(0x27812870, "Uint32", 3, "0xf0,0xf0,0xf1"),
                 ExemplarLine(0x899afbad, "String", 0, "\"Shown\""),
                 ExemplarLine(0x099afacd, "Sint64", 0, "77")});
    PutBuilding(0x101, 2, 3, {ExemplarLine(0x27812870, "Uint32", 1, "0xf0")});
    // Property 0x10 gives the exemplar's type: 0x11 goes to the foundations and 0x15 to the type
    // 21 list, while 7 is taken up by neither.
    PutExemplar({kKWExemplarType, 0x2222, 0x200}, {ExemplarLine(0x10, "Uint32", 0, "0x11")});
    PutExemplar({kKWExemplarType, 0x2222, 0x201}, {ExemplarLine(0x10, "Uint32", 0, "0x15")});
    PutExemplar({kKWExemplarType, 0x2222, 0x202}, {ExemplarLine(0x10, "Uint32", 0, "7")});
    cCountTarget updates;
    // Added before Simulator(), since loading the catalogue is what queues this message.
    messages->AddTarget(&updates, kVYRMessageBuildingTypesUpdated);
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    messages->ProcessQueue(100);
    // One message came, and it counts the two buildings but not the other exemplars.
    EXPECT_EQ(updates.counts, std::vector<Uint32>{2});

    std::vector<Uint32> ids;
    s.ListBuildingIds(ids);
    EXPECT_EQ(ids, (std::vector<Uint32>{0x100, 0x101}));
    // The name carries the id in decimal: 0x100 is 256.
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
    // The two lists are separate, so a foundation's id is not found among the type 21 exemplars.
    EXPECT_FALSE(s.GetType21ExemplarKey(0x200, key));
    ASSERT_TRUE(s.GetType21ExemplarKey(0x201, key));
    EXPECT_EQ(key.instance, 0x201u);
    std::vector<Uint32> type21;
    EXPECT_EQ(s.ListType21ExemplarIds(type21), 1u);
    EXPECT_FALSE(s.IsBuildingOrFamilyId(0x202)) << "another exemplar type";

    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    building->SetBuildingKey(0x100);
    // The value on the occupant itself wins over the 77 of its exemplar.
    SetPropertySint64(building->GetPropertyHolder(), 0x099afacd, -12);
    EXPECT_EQ(s.GetBuildingInt64Property(building.get()), -12);
    EXPECT_STREQ(building->GetBuildingExemplarName().ToChar(), "b256");
    EXPECT_STREQ(building->GetBuildingDisplayName().ToChar(), "Shown");
    EXPECT_EQ(building->GetBuildingRecord().purpose, 1u);

    // Loaded once for the program: a second start does not read it again.
    PutBuilding(0x102, 1, 2);
    // The catalogue survives the shutdown, so the new start finds it loaded and passes over 0x102.
    s.Shutdown();
    Simulator();
    EXPECT_FALSE(s.IsBuildingId(0x102));
    // An empty catalogue is what makes the next start read the exemplars again, and then 0x102 is
    // found.
    cVYRBuildingCatalogue::Get().Clear();
    EXPECT_FALSE(s.IsBuildingId(0x100));
    s.Shutdown();
    Simulator();
    EXPECT_TRUE(s.IsBuildingId(0x102));
    // The target is a local variable, so the server must forget it before the test returns.
    messages->RemoveTarget(&updates, kVYRMessageBuildingTypesUpdated);
}

TEST_F(BuildingDevelopment, RegistersOneGrowthDeveloperPerDeveloperExemplar)
{
    // Builds developer exemplars like the record test does, but takes the key as text so that hex
    // ids can be used.
    const auto developer = [&](Uint32 instance, const std::string& key)
    {
        PutExemplar({kKWExemplarType, 0x3333, instance},
                    {ExemplarLine(0x10, "Uint32", 0, "4"), ExemplarLine(0x21, "Uint32", 0, key),
                     ExemplarLine(0x87cd6332, "Uint8", 0, "1")});
    };
    developer(1, "0x1010");
    developer(2, "0x1020");
    developer(3, "0");
    // Set before the start, because each developer takes the current day as its first success day.
    // An id without a developer reports 0 instead.
    driver.day = 730;
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    const cVYRGrowthDeveloperRegistry* registry = s.GetDeveloperRegistry();
    ASSERT_EQ(registry->size(), 2u) << "a key of 0 is no developer";
    cIVYRGrowthDeveloper* low = s.GetDeveloper(0x1010);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->GetDeveloperId(), 0x1010u);
    EXPECT_EQ(low->GetPurpose(), 1u);
    // Purpose 1 at wealth 2 maps to demand id 0x1020, so both lookups must reach the same
    // developer.
    EXPECT_EQ(s.GetDeveloperFor(1, 2), s.GetDeveloper(0x1020));
    EXPECT_EQ(s.GetDeveloper(0x1030), nullptr);
    // What the traffic weighs a cell's activity by: each type's own population, none without
    // a developer.
    ASSERT_NE(s.GetDevelopedAmountGrid(0x1010), nullptr);
    EXPECT_EQ(s.GetDevelopedAmountGrid(0x1010), low->GetPopulationGrid());
    // Each developer has a grid of its own; a shared one would mix the populations of two types.
    EXPECT_NE(s.GetDevelopedAmountGrid(0x1020), s.GetDevelopedAmountGrid(0x1010));
    EXPECT_EQ(s.GetDevelopedAmountGrid(0x1030), nullptr);
    EXPECT_EQ(s.GetDevelopedAmountGrid(0x4400), nullptr);
    EXPECT_EQ(s.GetLastSuccessDay(0x1010), 730u);
    EXPECT_EQ(s.GetLastSuccessDay(0x1030), 0u);
    // Every registered developer starts at level 0, so the first level above that counts as new.
    EXPECT_EQ(s.GetHighestLevels(), (std::map<Uint32, Uint8>{{0x1010, 0}, {0x1020, 0}}));
    EXPECT_TRUE(static_cast<cVYRGrowthDeveloper*>(low)->IsInitialised());
    // Shutdown empties the registry and the levels together.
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
    // The list has two values for levels 0 and 1. Level 2 lies past its end and gives 0, not the
    // last value.
    const Float32 expected[] = {1.5f, 2.5f, 0.0f};
    for (Uint32 level = 0; level < 3; ++level)
    {
        // The level changes while the simulator runs, so the value has to be looked up on each
        // call and not kept from the start.
        testCity->SetDifficultyLevel(level);
        EXPECT_EQ(s.GetCityTuningFloat(), expected[level]) << level;
    }
}

namespace
{

// Lot configurations of the test only, listed by their table.
class cTableConfigurations : public cFakeConfigurations
{
public:
    cVYRLotConfigurationTable& GetLotConfigurationTable() override { return table; }
    // Holds plain pointers; the test keeps the configurations alive.
    cVYRLotConfigurationTable table;
};

// A configuration of the size in cells, allowing the zone types, with one building object at
// (x, z) in the lot listing the ids.
struct sDensityLot
{
    Uint8 sizeX;
    Uint8 sizeZ;
    std::set<Uint32> zones;
    Float32 x;
    Float32 z;
    // Counted in quarter turns: 1 swaps the building's width and depth before it is fitted to the
    // lot.
    Uint8 rotation;
    // Both building and family ids may stand here. A family offers each of its members, and an
    // unknown id such as 0x999 adds nothing.
    std::vector<Uint32> ids;
};

} // namespace

TEST_F(BuildingDevelopment, MaximumDensitiesTakeTheBestBuildingThatFitsItsLot)
{
    // The property pairs a demand id with an amount, and the building's density comes from the
    // amount for its own demand.
    const auto capacity = [](Uint32 demand, Uint32 amount)
    {
        return ExemplarLine(0x27812834, "Uint32", 2,
                            std::to_string(demand) + "," + std::to_string(amount));
    };
    const auto size = [](const char* values)
    { return ExemplarLine(0x27812810, "Float32", 3, values); };
    const auto family = ExemplarLine(0x27812870, "Uint32", 1, "0xf0");
    PutBuilding(0x300, 1, 1, {capacity(0x1010, 10), size("16,10,16"), family});
    PutBuilding(0x301, 1, 1, {capacity(0x1010, 1), size("8,10,8"), family});
    PutBuilding(0x302, 2, 1, {capacity(0x3110, 8), size("32,10,16")});
    PutBuilding(0x303, 2, 2, {capacity(0x3120, 4), size("16.0005,10,16")});
    // The fit allows a little slack: 16.0005 still passes for one cell of 16, but 16.01 does not.
    PutBuilding(0x304, 2, 3, {capacity(0x3130, 4), size("16.01,10,16")});
    PutBuilding(0x305, 0, 1, {capacity(0, 9), size("8,10,8")});
    PutBuilding(0x306, 3, 2, {size("8,10,8")});
    const sDensityLot lots[] = {
        // The family: 10 over 4 cells + 0.5 and 1 over 4 raised to 1.
        {2, 2, {1, 2}, 16, 16, 0, {0xf0}},
        {1, 1, {1}, 8, 8, 0, {0x300}},
        // 32 by 16 turned a quarter fits a lot 16 wide and 32 deep.
        {1, 2, {4}, 8, 16, 1, {0x302}},
        {1, 1, {4}, 8, 8, 0, {0x302, 0x999}},
        {1, 1, {5}, 8, 8, 0, {0x303, 0x304, 0x305, 0x306}},
        {0, 3, {6}, 0, 0, 0, {0x300}},
    };
    // Owns the configurations. The vector may move its pointers as it grows, but the objects stay
    // put, so the addresses in the table remain valid.
    std::vector<std::unique_ptr<cFakeConfiguration>> made;
    cTableConfigurations configurations;
    for (const sDensityLot& lot : lots)
    {
        auto& configuration = made.emplace_back(std::make_unique<cFakeConfiguration>());
        configuration->SetSize(lot.sizeX, lot.sizeZ);
        configuration->zones = lot.zones;
        cVYRLotObject object;
        object.x = lot.x;
        object.z = lot.z;
        object.rotation = lot.rotation;
        object.ids = lot.ids;
        configuration->GetObjects().push_back(object);
        // The size after adding serves as the id, so the lots get 1 to 6.
        configurations.table[static_cast<Uint32>(made.size())] = configuration.get();
    }
    // The test's table has to be in place before the simulator starts.
    testCity->subsystems[kVYRSubsystemLotConfigurationManager] = &configurations;
    CacheCitySubsystems();
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    struct sExpected
    {
        Sint32 zone;
        Uint32 purpose;
        Uint32 wealth;
        Float32 density;
    };
    // Density is capacity over cells plus 0.5, raised to at least 1 if there is any capacity, then
    // cut to a whole number. In zone 2 building 0x300 gives 10 / 4 + 0.5 = 3. Zone 1 also allows
    // the one-cell lot, where it gives 10.5, cut to 10, and the best lot wins. In zone 4 the
    // turned building gives 8 / 2 + 0.5 = 4.5, cut to 4.
    const sExpected expected[] = {
        {1, 1, 1, 10.0f}, {2, 1, 1, 3.0f}, {4, 2, 1, 4.0f},
        {5, 2, 2, 4.0f},  {5, 2, 3, 0.0f}, // a hundredth too wide
        {5, 0, 1, 0.0f},                   // no purpose
        {5, 3, 2, 0.0f},                   // no capacity of its own: 0.5, not raised, truncated
        {6, 1, 1, 0.0f},                   // a lot of no cells
        {3, 1, 1, 0.0f},                   // a zone no lot allows
    };
    for (const sExpected& e : expected)
        EXPECT_EQ(s.GetMaxDensity(e.zone, e.purpose, e.wealth), e.density)
            << e.zone << " " << e.purpose << " " << e.wealth;
    // The table is a local of this test, so the city must get the fixture's own back before it
    // goes. The local has the same name as the member, hence the explicit this.
    testCity->subsystems[kVYRSubsystemLotConfigurationManager] = &this->configurations;
    CacheCitySubsystems();
}

TEST_F(BuildingDevelopment, SiteChecksStopAtTheFirstFailure)
{
    budget.funds = 1000000;
    ASSERT_TRUE(Zone({2, 2, 2, 2}, 1));
    ASSERT_TRUE(Zone({4, 4, 4, 4}, 8));
    ASSERT_TRUE(Zone({6, 6, 6, 6}, 2));
    ASSERT_TRUE(Zone({8, 8, 8, 8}, 9));
    // Cell 6 is zoned but gets no lot, which the row for a missing lot needs.
    for (Uint8 at : {2, 4, 8})
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(at, at, 1, 1, 0));
        lot->SetState(kVYRLotStateEmpty, 0, 0);
        lotMap.lots.emplace_back(lot);
    }
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    struct sCase
    {
        const char* name;
        Sint32 cell;
        Sint32 zoneType;
        Uint32 wealth;
        // Bounds on the land value, both inclusive. With 0 and 0 there are none and the wealth at
        // the cell is compared instead.
        Uint8 minimum;
        Uint8 maximum;
        bool powered;
        Sint32 wealthAtCell;
        Uint8 valueAtCell;
        Uint8 lotState;
        Uint32 reason; // 99 for a site that passes
    };
    // Some rows break several conditions at once, so the reason shows the order of the checks.
    // Cell 6 lacks a lot, power and the right wealth and reports 3, the lot. The next row has a
    // lot but lacks power and the right wealth and reports 5, the power.
    const sCase cases[] = {
        {"passes", 2, 1, 1, 0, 0, true, 1, 0, 1, 99},
        {"a commercial building on a residential zone", 2, 4, 1, 0, 0, true, 1, 0, 1, 0},
        {"no lot", 6, 2, 1, 0, 0, false, 3, 0, 1, 3},
        {"unpowered before the wealth", 2, 1, 1, 0, 0, false, 3, 0, 1, 5},
        {"wrong wealth", 2, 1, 1, 0, 0, true, 2, 0, 1, 2},
        {"industry takes any wealth", 4, 8, 1, 0, 0, true, 3, 0, 1, 99},
        // A denser zone takes the lighter buildings of its kind, never the other way round.
        {"a heavy industry on a light industrial zone", 4, 9, 1, 0, 0, true, 3, 0, 1, 0},
        {"a light industry on a heavy industrial zone", 8, 8, 1, 0, 0, true, 3, 0, 1, 99},
        {"medium homes on a low density zone", 2, 2, 1, 0, 0, true, 1, 0, 1, 0},
        {"land value below", 2, 1, 3, 10, 20, true, 1, 9, 1, 1},
        {"land value above", 2, 1, 3, 10, 20, true, 1, 21, 1, 1},
        {"land value at the bounds ignores the wealth", 2, 1, 3, 10, 20, true, 1, 20, 1, 99},
        {"land value at the lower bound", 2, 1, 3, 10, 20, true, 1, 10, 1, 99},
        {"lot not ready", 2, 1, 1, 0, 0, true, 1, 0, 3, 4},
        {"lot not yet empty", 2, 1, 1, 0, 0, true, 1, 0, 0, 4},
    };
    for (const sCase& c : cases)
    {
        cIVYRLot* lot = lotMap.GetLot(c.cell, c.cell, true);
        // There is no lot at cell 6, so its row sets no state.
        if (lot)
            static_cast<cVYRLot*>(lot)->SetState(c.lotState, 0, 0);
        // Power from the row before must not carry over.
        power.powered.clear();
        if (c.powered)
            power.powered.insert({c.cell, c.cell});
        landValue.wealth = c.wealthAtCell;
        landValue.value = c.valueAtCell;
        sVYRDevelopmentSiteRequest request;
        request.zoneType = c.zoneType;
        request.wealth = c.wealth;
        request.landValueMin = c.minimum;
        request.landValueMax = c.maximum;
        request.x = request.z = c.cell;
        // 99 is not among the reasons. A site that passes leaves the variable alone, so finding 99
        // again proves that nothing was written.
        Uint32 reason = 99;
        EXPECT_EQ(s.CheckDevelopmentSite(request, reason), c.reason == 99) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }

    // The power cheat lets an unpowered site pass.
    power.powered.clear();
    // The last row left this lot in state 0, which would refuse the site for another reason than
    // the power.
    static_cast<cVYRLot*>(lotMap.GetLot(2, 2, true))->SetState(kVYRLotStateEmpty, 0, 0);
    landValue.wealth = 1;
    sVYRDevelopmentSiteRequest request;
    request.zoneType = 1;
    request.wealth = 1;
    request.x = request.z = 2;
    Uint32 reason = 99;
    EXPECT_FALSE(s.CheckDevelopmentSite(request, reason));
    EXPECT_EQ(reason, 5u);
    // Raises flag B; the request itself stays the same, so only the flag can turn the refusal into
    // a pass.
    _Cheat(s, kCheatB);
    reason = 99;
    EXPECT_TRUE(s.CheckDevelopmentSite(request, reason));
    EXPECT_EQ(reason, 99u);
}

namespace
{

// The advice events queued so far as {value, x, z}.
struct sAdvice
{
    // Packs the level into the top byte above the demand id: level 2 of 0x1020 is 0x02001020.
    Uint32 value;
    // Position in cells, not in world units, and it may fall between two cells.
    Float32 x;
    Float32 z;
    // Lets whole lists of advice be compared in one check.
    bool operator==(const sAdvice&) const = default;
};

} // namespace

class BuildingStates : public BuildingDevelopment
{
protected:
    // A lot over the cells holding a building of the id whose box lies in them.
    cKWRefPtr<cVYRLot> Built(Uint32 id, const KWRect& cells)
    {
        // The rectangle includes its right and bottom cells, so 4 to 5 is two cells wide; hence
        // the added 1.
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(cells.left),
                                           static_cast<Uint8>(cells.top),
                                           static_cast<Uint8>(cells.right - cells.left + 1),
                                           static_cast<Uint8>(cells.bottom - cells.top + 1), 0));
        lot->SetBuildingTypeId(id);
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetBuildingKey(id);
        // A cell is 16 units wide, so cell 4 begins at 64.
        const Float32 x0 = cells.left * 16.0f;
        const Float32 z0 = cells.top * 16.0f;
        // The box is off centre on purpose. Its middle is x0 + 16 and z0 + 4, which for cell 4 is
        // 80 and 68, or 5.0 and 4.25 in cells, a point that cannot be mistaken for the lot's
        // corner.
        building->SetBoundingBox({x0 + 2, 0, z0}, {x0 + 30, 10, z0 + 8});
        building->Init();
        EXPECT_TRUE(occupants->InsertOccupant(building, 0));
        // Keeps the building alive as long as the fixture, beyond this call.
        buildings.push_back(building);
        return lot;
    }
    // Reduces the queued events to what the tests compare, and checks on the way that each has the
    // expected id and an object attached.
    std::vector<sAdvice> Advice() const
    {
        std::vector<sAdvice> out;
        for (const auto& [id, subject] : advisors.advisor.events)
        {
            EXPECT_EQ(id, 0x4a64a9ccu);
            const auto* test = static_cast<const cTestAdviceSubject*>(subject.get());
            EXPECT_NE(test->object, nullptr);
            out.push_back({test->value1, test->x, test->z});
        }
        return out;
    }
    // Reads the purpose and wealth code of a cell; 0 means that no active building is recorded
    // there.
    Uint8 Cell(Sint32 x, Sint32 z) const
    {
        return simulator->GetBuildingGrid()->GetCellValue(x, z);
    }

    std::vector<cKWRefPtr<cVYRBuildingOccupant>> buildings;
};

TEST_F(BuildingStates, ANewHighestLevelIsAdvisedOnce)
{
    // Both buildings have purpose 1 and wealth 2 and so serve the same demand, 0x1020.
    PutBuilding(0x500, 1, 2);
    PutBuilding(0x501, 1, 2);
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    cKWRefPtr<cVYRLot> lot = Built(0x500, {4, 4, 5, 5});
    // The lot's own message: it reports its level, the wealth of its building, in word 4.
    lot->SetState(kVYRLotStateConstructing, 0, 0);
    // SetState only queues its message; the simulator hears of the change here.
    messages->ProcessQueue(100);
    // Works out to 7. The four cells of the lot must hold it and the cells next to them must not.
    const Uint8 code = 1 * 4 + 2 + 1;
    EXPECT_EQ(Cell(4, 4), code);
    EXPECT_EQ(Cell(5, 5), code);
    EXPECT_EQ(Cell(6, 5), 0);
    EXPECT_EQ(Cell(3, 4), 0);
    EXPECT_EQ(Advice(), (std::vector<sAdvice>{{2u << 24 | 0x1020, 5.0f, 4.25f}}));
    EXPECT_EQ(s.GetHighestLevels().at(0x1020), 2);

    // Constructing to occupied stays active: nothing happens.
    s.GetBuildingGrid()->SetCellValue(4, 4, 0);
    lot->SetState(kVYRLotStateOccupied, 0, 0);
    messages->ProcessQueue(100);
    EXPECT_EQ(Cell(4, 4), 0);
    // Puts the code back, so that going vacant has something to clear.
    s.GetBuildingGrid()->SetCellValue(4, 4, code);

    // A second building of that demand at that level raises no second advice.
    cKWRefPtr<cVYRLot> second = Built(0x501, {8, 8, 9, 8});
    // Delivered straight to the simulator, with the building's wealth 2 as the level. It fills the
    // second lot's cells even though it raises no advice.
    EXPECT_TRUE(DeliverStateChange(s, second, kVYRLotStateEmpty, kVYRLotStateOccupied, 2));
    EXPECT_EQ(Cell(9, 8), code);
    EXPECT_EQ(Advice().size(), 1u);

    // Going vacant empties the cells; vacant to destroyed, both inactive, leaves them.
    lot->SetState(kVYRLotStateVacant, 0, 0);
    messages->ProcessQueue(100);
    EXPECT_EQ(Cell(4, 4), 0);
    EXPECT_EQ(Cell(5, 5), 0);
    // A marker that neither a clearing nor a filling would leave: 0 would mean cleared and 7
    // filled.
    s.GetBuildingGrid()->SetCellValue(4, 4, 9);
    EXPECT_TRUE(DeliverStateChange(s, lot, kVYRLotStateVacant, kVYRLotStateDestroyed, 2));
    // Created and vacant are both inactive too, so this change must not touch the cells either.
    EXPECT_TRUE(DeliverStateChange(s, lot, kVYRLotStateCreated, kVYRLotStateVacant, 2));
    EXPECT_EQ(Cell(4, 4), 9);
    EXPECT_EQ(Advice().size(), 1u);
}

TEST_F(BuildingStates, AWealthUnlikeTheRecordsFillsTheGridWithoutAdvice)
{
    PutBuilding(0x510, 2, 1);
    PutBuilding(0x511, 0, 0);
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    cKWRefPtr<cVYRLot> lot = Built(0x510, {1, 1, 2, 2});
    // Gives the lot level 3 while its building's record says wealth 1.
    lot->SetState(kVYRLotStateOccupied, 3, 0);
    messages->ProcessQueue(100);
    ASSERT_EQ(lot->GetLevel(), 3);
    EXPECT_TRUE(DeliverStateChange(s, lot, kVYRLotStateVacant, kVYRLotStateOccupied, 3));
    // The code is 12, made from the record's purpose 2 and the message's wealth 3; the record's
    // own wealth would have given 10.
    EXPECT_EQ(Cell(1, 1), 2 * 4 + 3 + 1) << "the message's wealth";
    cKWRefPtr<cVYRLot> plain = Built(0x511, {10, 10, 10, 10});
    EXPECT_TRUE(DeliverStateChange(s, plain, kVYRLotStateEmpty, kVYRLotStateConstructing, 0));
    // Purpose 0 at wealth 0 still gives 0 * 4 + 0 + 1 = 1, so the cell differs from an empty one.
    EXPECT_EQ(Cell(10, 10), 1) << "no purpose";
    EXPECT_TRUE(Advice().empty());
    // The mismatch must not enter a level for the building's demand either, not even a 0.
    EXPECT_EQ(s.GetHighestLevels().count(0x3110), 0u);
    // A lot of no building is not one of the simulator's.
    cKWRefPtr<cVYRLot> bare(new cVYRLot(12, 12, 1, 1, 0));
    // The change is accepted without error, but with no building id there is nothing to record.
    EXPECT_TRUE(DeliverStateChange(s, bare, kVYRLotStateEmpty, kVYRLotStateConstructing, 1));
    EXPECT_EQ(Cell(12, 12), 0);
}

namespace
{

// The day goes in data word 1. The event is handed straight to the target, so its effect can be
// checked at once.
bool _ZurEvent(cIKWMessageTarget& target, Uint32 type, Uint32 day)
{
    cKWRefPtr<cKWMessage> message(new cKWMessage(type));
    message->SetData(1, day);
    return target.DoMessage(message);
}

} // namespace

TEST_F(BuildingDevelopment, SimulationEventsDriveTheMonthlyCycle)
{
    // A minimum of 300 differs from the default 100, so the capacity checked below must come from
    // this exemplar.
    PutExemplar({kKWExemplarType, 0xe7e2c2db, 0xe8da7677},
                {ExemplarLine(0x47e2c380, "Uint32", 2, "300,900")});
    PutExemplar({kKWExemplarType, 0x3333, 1},
                {ExemplarLine(0x10, "Uint32", 0, "4"), ExemplarLine(0x21, "Uint32", 0, "0x1010"),
                 ExemplarLine(0x87cd6332, "Uint8", 0, "1")});
    cVYRBuildingDevelopmentSimulator& s = Simulator();
    auto* developer = static_cast<cVYRGrowthDeveloper*>(s.GetDeveloper(0x1010));
    ASSERT_NE(developer, nullptr);
    // Begins the cycle: the capacity is set, the simulator goes to stage 1 and the developer
    // starts planning.
    EXPECT_TRUE(_ZurEvent(s, kVYRMessageZurBegin, 1));
    EXPECT_EQ(s.GetConstructionCapacity(), 300) << "no supply: the minimum";
    EXPECT_EQ(s.GetDevelopmentCycle().GetIdleStage(), 1u);
    EXPECT_EQ(developer->GetCycleStage(), 1u) << "its planning started";
    EXPECT_TRUE(_ZurEvent(s, kVYRMessageZurNewDay, 2));
    EXPECT_EQ(s.GetDevelopmentCycle().GetIdleStage(), 2u);
    // Puts the developer back to stage 0 by hand, as if its planning were over, so that the idle
    // event that follows can take the simulator from stage 2 to stage 4.
    developer->SetCycleState(0, 0);
    EXPECT_TRUE(_ZurEvent(s, kVYRMessageZurIdle, 2));
    EXPECT_EQ(s.GetDevelopmentCycle().GetIdleStage(), 4u);
    // A new month starts a cycle only when none is running, so the stage stays at 4.
    EXPECT_TRUE(_ZurEvent(s, kVYRMessageZurNewMonth, 3));
    EXPECT_EQ(s.GetDevelopmentCycle().GetIdleStage(), 4u) << "a month during the cycle is ignored";
    // The next day ends the cycle. Stage 0 means that none is running.
    EXPECT_TRUE(_ZurEvent(s, kVYRMessageZurNewDay, 3));
    EXPECT_EQ(s.GetDevelopmentCycle().GetIdleStage(), 0u);
    s.Shutdown();
    // The stage can still be read after the shutdown and shows no cycle.
    EXPECT_EQ(s.GetDevelopmentCycle().GetIdleStage(), 0u);
}
