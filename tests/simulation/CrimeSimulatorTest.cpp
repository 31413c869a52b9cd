/*
 * Tests the crime simulator's monthly cycle, the crime types it draws from, its searches and its
 * saved record. The fixture plugs police, residents, lots and a prop developer into the city's
 * subsystem table; a test sets their fields, sends a month message and then day messages, and
 * reads the result at the stage it cares about. Residents become criminals, criminals less those
 * in jail become crimes, and these are placed on lots and raise the crime grid. The type table and
 * the random generator are shared by the whole program, so SetUp refills and seeds them. A changed
 * subsystem slot counts after CacheCitySubsystems.
 */
#include "city/cVYRLot.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/services/cVYRCrimeSimulator.h"
#include "simulation/services/cVYRCrimeType.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/OrdinanceSimulatorDefaults.h"
#include "tests/simulation/PoliceStandIn.h"
#include "tests/simulation/PropDeveloperStandIn.h"
#include "tests/simulation/ResidentGridsStandIn.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/simulation/ServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{

class cTestPolice : public cPoliceStandIn
{
public:
    cIVYRZurGridUint8* GetCoverageGrid() override { return coverage; }
    Sint32 GetPrisonersInJails() override { return held; }
    // Empties the count as it hands it out, so released prisoners commit crimes in one cycle only
    // and a test must set the field again before the next.
    Uint32 TakeCriminalsAtLarge() override { return std::exchange(released, 0u); }
    // Counts the calls, which lets a test see that a cycle ends the police period once.
    void EndPeriod() override { ++periods; }

    cKWRefPtr<cVYRZurGrid<Uint8>> coverage;
    Sint32 held = 0;
    Uint32 released = 0;
    Uint32 periods = 0;
};

class cTestResidential : public cResidentialStandIn
{
public:
    // Leaves the caller's value as it was, so the share has no influence on these tests.
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override { return &out; }
    void GetResidentGrids(cIVYRZurGridUint16** g1, cIVYRZurGridUint16** g2,
                          cIVYRZurGridUint16** g3) override
    {
        VYRTestHandOutGrids(counts, g1, g2, g3);
    }
    void GetEQGrids(cIVYRZurGridFloat32** g1, cIVYRZurGridFloat32** g2,
                    cIVYRZurGridFloat32** g3) override
    {
        VYRTestHandOutGrids(values, g1, g2, g3);
    }
    // One grid per wealth level. A test fills the levels it needs and leaves the other pointers
    // null.
    cKWRefPtr<cVYRZurGrid<Uint16>> counts[3];
    cKWRefPtr<cVYRZurGrid<Float32>> values[3];
};

// Hands out its lots in turn as the random developed lot.
class cTurnLots : public cFakeLotMap
{
public:
    // Taking turns instead of drawing makes the lot of a crime predictable: with one lot it is
    // always that lot, and the first call gives the lot added first.
    cIVYRLot* GetRandomLot() override
    {
        return lots.empty() ? nullptr : lots[next++ % lots.size()].get();
    }
    size_t next = 0;
};

// Builds a grid with the same value in all its cells, so a test has to set just the cells that
// differ.
template <typename T>
cKWRefPtr<cVYRZurGrid<T>> Grid(Sint32 cellSize, T value)
{
    cKWRefPtr<cVYRZurGrid<T>> grid(new cVYRZurGrid<T>());
    grid->Init();
    grid->SetCellSize(cellSize);
    grid->Fill(value);
    return grid;
}

std::unique_ptr<cVYRCrimeType> Type(Uint32 id, Float32 weight, Uint8 amount = 64)
{
    auto type = std::make_unique<cVYRCrimeType>();
    // Reset comes first because it puts the type's fields back to their defaults; the weight and
    // amount given here must be written after it.
    type->Reset(id);
    type->weight = weight;
    type->amount = amount;
    return type;
}

class cCrimeSimulatorTest : public cServicesTest
{
protected:
    void SetUp() override
    {
        cServicesTest::SetUp();
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemPoliceSimulator] = &police;
        s[kVYRSubsystemResidentialSimulator] = &residential;
        s[kVYRSubsystemPropDeveloper] = &propDeveloper;
        s[kVYRSubsystemLotManager] = &lots;
        CacheCitySubsystems();
        police.coverage = new cVYRZurGrid<Uint8>();
        police.coverage->Init();
        police.coverage->SetCellSize(2);
        // No coverage means no crime is prevented, so a test that wants prevention has to fill
        // this grid itself.
        police.coverage->Fill(0);
        // The first Init of the program loads the crime types: the test's table comes after.
        simulator->Init();
        VYRGetCrimeTypes().clear();
        VYRGetCrimeTypes().push_back(Type(0x5f000001, 10.0f));
        // A fixed seed makes the draws of types and of prevented crimes the same on each run.
        cVYRCrimeSimulator::GetCrimeGenerator().Seed(1234);
    }
    void TearDown() override
    {
        simulator->Shutdown();
        VYRGetCrimeTypes().clear();
        lots.lots.clear();
        cServicesTest::TearDown();
    }
    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(simulator.get()); }
    // Runs the month's cycle from stage 6 to stage 6.
    void RunCycle()
    {
        // The month moves a finished cycle from stage 6 to 0, and six days then take one stage
        // each. If a test leaves a cycle unfinished, the month is ignored and the counts here no
        // longer fit.
        Deliver(Target(), kVYRMessageZurNewMonth);
        for (int i = 0; i < 6; ++i)
            Deliver(Target(), kVYRMessageZurNewDay);
    }
    // Coordinates are city cells. With the grid's cell size of 2, a lot of size 2 at (4, 4) covers
    // cells 4 and 5, which is the single grid cell (2, 2). The list keeps the lot alive after the
    // local pointer goes, so the returned reference stays valid until TearDown.
    cVYRLot& AddLot(Uint8 x, Uint8 z, Uint8 size = 2)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(x, z, size, size, 0));
        lots.lots.emplace_back(lot.get());
        return *lot;
    }

    cTestPolice police;
    cTestResidential residential;
    cTestPropDeveloper propDeveloper;
    cTurnLots lots;
    cKWRefPtr<cVYRCrimeSimulator> simulator{new cVYRCrimeSimulator()};
};

} // namespace

TEST(CrimeTypes, MasksAndClassesFromValues)
{
    // A value v from 1 to 32 sets bit v - 1, so {1, 3} gives 0b101 and 32 the top bit. An empty
    // list or a 0 among the values means no restriction and gives all bits, while values above 32
    // add none: {33, 200} matches nothing.
    const struct
    {
        std::vector<Uint8> values;
        Uint32 mask;
    } masks[] = {
        {{1, 3}, 0b101u},    {{}, ~0u},       {{2, 0, 5}, ~0u},
        {{32}, 0x80000000u}, {{33, 200}, 0u}, {{9}, 0x100u},
    };
    for (const auto& c : masks)
        EXPECT_EQ(cVYRCrimeType::MaskFromValues(c.values), c.mask) << c.values.size();
    // A single class differs from a mask here: 0 and values above 32 both fall on the top bit,
    // which stands for no class and which 32 shares.
    const struct
    {
        Uint32 value;
        Uint32 bit;
    } classes[] = {{1, 1u}, {3, 4u}, {32, 0x80000000u}, {0, 0x80000000u}, {33, 0x80000000u}};
    for (const auto& c : classes)
        EXPECT_EQ(cVYRCrimeType::ClassFromValue(c.value), c.bit) << c.value;
}

TEST(CrimeTypes, ReadingAnExemplarResetsTheTypeButKeepsAnAbsentKey)
{
    cKWRefPtr<cKWPropertyHolder> exemplar(new cKWPropertyHolder());
    SetPropertyUint8Array(exemplar, 0xaa12fcb2, {1, 3});
    SetPropertyUint8Array(exemplar, 0xaa12fcb4, {});
    SetPropertyUint8(exemplar, 0xaa12fcb5, 20);
    SetPropertyUint8(exemplar, 0xaa12fcb6, 1);
    SetPropertyFloat32(exemplar, 0xaa12fcb8, 30.0f);
    SetPropertyUint32Array(exemplar, 0xaa12fcb1, {7, 8, 9});
    cVYRCrimeType type;
    // The type's id comes from the instance of the key, 0x55, and not from a property.
    type.ReadFrom(exemplar, cKWPersistResourceKey(0x6534284a, 0xea12f32c, 0x55));
    EXPECT_EQ(type.id, 0x55u);
    EXPECT_EQ(type.zoneMask, 0b101u);
    EXPECT_EQ(type.firstBuildingMask, ~0u) << "an empty array";
    EXPECT_EQ(type.conditionMask, ~0u) << "no property";
    EXPECT_EQ(type.amount, 20);
    EXPECT_EQ(type.arson, 1);
    EXPECT_FLOAT_EQ(type.weight, 30.0f);
    EXPECT_EQ(type.resourceKey, cKWPersistResourceKey(7, 8, 9));
    // The same object is read again on purpose. Masks, amount and weight must fall back to their
    // defaults instead of keeping the first exemplar's values, and the resource key alone
    // survives.
    cKWRefPtr<cKWPropertyHolder> bare(new cKWPropertyHolder());
    type.ReadFrom(bare, cKWPersistResourceKey(0x6534284a, 0xea12f32c, 0x55));
    EXPECT_EQ(type.resourceKey, cKWPersistResourceKey(7, 8, 9));
    EXPECT_EQ(type.zoneMask, ~0u);
    EXPECT_EQ(type.amount, 64);
    EXPECT_FLOAT_EQ(type.weight, 10.0f);
    sVYRCrimeLotClasses unzoned;
    EXPECT_TRUE(type.Matches(unzoned)) << "all bits match even the no-class bit";
    type.zoneMask = 0b101u;
    // The class is a bit and not a number: 2 is the second bit, and 0b101 & 0b010 is 0, so the
    // type is turned down.
    unzoned.zone = 2;
    EXPECT_FALSE(type.Matches(unzoned));
}

TEST_F(cCrimeSimulatorTest, StagesRunOnlyAfterTheMonthArmsThem)
{
    ASSERT_TRUE(simulator->Init());
    EXPECT_EQ(driver.subscriptions[&Target()].size(), 3u);
    // SetUp has already run Init once, so a single source here also shows that a second Init does
    // not register another.
    ASSERT_EQ(propDeveloper.sources.size(), 1u);
    EXPECT_EQ(propDeveloper.sources[0]->GetRequesterID(), 0x49a1e996u);
    // With a cell size of 2, the 64 cells along the city's side make 32 grid cells, numbered 0 to
    // 31.
    EXPECT_EQ(simulator->GetCellIterator().xMax, 31);
    for (int i = 0; i < 3; ++i)
        Deliver(Target(), kVYRMessageZurNewDay);
    EXPECT_EQ(simulator->GetStage(), 6) << "no cycle before the first month";
    Deliver(Target(), kVYRMessageZurNewMonth);
    EXPECT_EQ(simulator->GetStage(), 0);
    // Idle messages carry the cycle on as days do: one idle and one day take it from stage 0 to 2.
    Deliver(Target(), kVYRMessageZurIdle, 5);
    Deliver(Target(), kVYRMessageZurNewDay);
    EXPECT_EQ(simulator->GetStage(), 2);
    Deliver(Target(), kVYRMessageZurNewMonth);
    EXPECT_EQ(simulator->GetStage(), 2) << "a month mid-cycle does not restart it";
    // Four days finish it from stage 2. Had the second month restarted the cycle, they would have
    // ended at 4 and the police period would still be open.
    for (int i = 0; i < 4; ++i)
        Deliver(Target(), kVYRMessageZurNewDay);
    EXPECT_EQ(simulator->GetStage(), 6);
    EXPECT_EQ(police.periods, 1u);
}

TEST_F(cCrimeSimulatorTest, ResidentsAndJobBalanceMakeTheCriminalTotal)
{
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 10.0f);
    residential.counts[0]->SetCellValue(0, 0, 100);
    residential.counts[0]->SetCellValue(0, 1, 40);
    residential.values[0]->SetCellValue(0, 1, 250.0f);
    residential.counts[0]->SetCellValue(0, 2, 7);
    // A NaN fails every comparison and has no defined conversion to an integer, so the bucket
    // index must be settled before any cast.
    residential.values[0]->SetCellValue(0, 2, std::nanf(""));
    residential.counts[1] = Grid<Uint16>(2, 0);
    residential.values[1] = Grid<Float32>(2, -30.0f);
    residential.counts[1]->SetCellValue(3, 3, 50);
    // Level 0's demands: one with a balance of 0.5, one missing; level 1's caps are equal.
    cTestDemand& jobs = demands.Demand(0x4100);
    // The value lies midway between its caps of 0 and 1, and the expected balance is 0. Equal
    // caps, as in the demand below, leave a range of 0 that must not be divided by.
    jobs.value = 0.5f;
    jobs.upper = 1.0f;
    jobs.lower = 0.0f;
    cTestDemand& flat = demands.Demand(0x4400);
    flat.upper = flat.lower = 3.0f;
    ASSERT_TRUE(simulator->Init());
    Deliver(Target(), kVYRMessageZurNewMonth);
    // Two days are enough for the buckets and balances; the criminals follow from them on the
    // third.
    Deliver(Target(), kVYRMessageZurNewDay);
    Deliver(Target(), kVYRMessageZurNewDay);
    EXPECT_EQ(simulator->GetResidentBuckets(0)[0], 107u) << "NaN counts in bucket 0";
    EXPECT_EQ(simulator->GetResidentBuckets(0)[3], 40u) << "250 clamps to the last bucket";
    EXPECT_EQ(simulator->GetResidentBuckets(1)[0], 50u) << "a negative value in bucket 0";
    EXPECT_FLOAT_EQ(simulator->GetJobBalance(0), 0.0f);
    EXPECT_FLOAT_EQ(simulator->GetJobBalance(1), 0.0f);
    EXPECT_FLOAT_EQ(simulator->GetJobBalance(2), 0.0f);
    Deliver(Target(), kVYRMessageZurNewDay);
    // 0.1 per resident of bucket 0; the curve at 75 for bucket 3 is 0.1 x 180 / 255.
    const Uint32 expected =
        static_cast<Uint32>(0.1f * 107.0f + (0.1f - 0.1f / 255.0f * 75.0f) * 40.0f) + 5u;
    EXPECT_EQ(simulator->GetCriminalTotal(), expected);
}

// The five job demands of low wealth left at a demand's own caps sum those caps past a float's
// range: the balance stays a number, with a float's sums or with wider ones, and the low-wealth
// residents' criminals count as the curves give them.
TEST_F(cCrimeSimulatorTest, JobDemandsAtTheirDefaultCapsKeepTheBalanceANumber)
{
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 0.0f);
    residential.counts[0]->SetCellValue(0, 0, 100);
    const struct
    {
        const char* name;
        Float32 upper;
        Float32 value;
        Float32 balance;
    } cases[] = {
        {"default caps", 8.5070587e37f, 0.0f, 0.0f},
        {"default caps and jobs wanted", 8.5070587e37f, 8.5070587e36f, 0.1f},
        {"caps of their own", 1000.0f, -250.0f, -0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (Uint32 id : {0x4100u, 0x4200u, 0x4300u, 0x3110u, 0x3120u})
        {
            cTestDemand& jobs = demands.Demand(id);
            jobs.upper = c.upper;
            jobs.lower = -c.upper;
            jobs.value = c.value;
        }
        ASSERT_TRUE(simulator->Init());
        Deliver(Target(), kVYRMessageZurNewMonth);
        for (int day = 0; day < 3; ++day)
            Deliver(Target(), kVYRMessageZurNewDay);
        // A NaN is near no number, so this check fails for it as well as for a wrong value.
        EXPECT_NEAR(simulator->GetJobBalance(0), c.balance, 1e-6f);
        // The default job balance curve gives nothing below a balance of 1: 0.1 a resident.
        EXPECT_EQ(simulator->GetCriminalTotal(), 10u);
        // Runs the other three stages so that the cycle is back at 6; otherwise the next case's
        // month would be ignored.
        for (int day = 0; day < 3; ++day)
            Deliver(Target(), kVYRMessageZurNewDay);
    }
}

TEST_F(cCrimeSimulatorTest, CrimesToCommitFollowHeldAndReleasedPrisoners)
{
    const struct
    {
        Uint32 residents;
        Sint32 held;
        Uint32 released;
        Uint32 crimes;
    } cases[] = {
        // 100 criminals, 40 held: 60 at large give 3 crimes, and 2 released come on top.
        {1000, 40, 2, 5},
        {1000, 100, 7, 7},
        {1000, 200, 0, 0},
    };
    ASSERT_TRUE(simulator->Init());
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 0.0f);
    for (const auto& c : cases)
    {
        residential.counts[0]->SetCellValue(0, 0, static_cast<Uint16>(c.residents));
        police.held = c.held;
        police.released = c.released;
        Deliver(Target(), kVYRMessageZurNewMonth);
        for (int i = 0; i < 4; ++i)
            Deliver(Target(), kVYRMessageZurNewDay);
        EXPECT_EQ(simulator->GetCriminalTotal(), 100u);
        EXPECT_EQ(simulator->GetCrimesToCommit(), c.crimes) << c.held;
        EXPECT_EQ(police.released, 0u);
        // Two more days bring the stage back to 6 for the next case.
        Deliver(Target(), kVYRMessageZurNewDay);
        Deliver(Target(), kVYRMessageZurNewDay);
    }
}

TEST_F(cCrimeSimulatorTest, PlacedCrimesRaiseTheLotsCellsAndDecay)
{
    AddLot(4, 4);
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 0.0f);
    // Without residents there are no criminals, so the crimes come from this count alone and their
    // number is exact.
    police.released = 5;
    ASSERT_TRUE(simulator->Init());
    // Set after Init, and the placing reads the table as it is then. Two crimes of 200 already
    // pass what a byte holds, so five must stop at 255 and not wrap.
    VYRGetCrimeTypes()[0]->amount = 200;
    RunCycle();
    EXPECT_EQ(simulator->GetCrimeCount(), 5u);
    auto* grid = static_cast<cIVYRZurGridUint8*>(simulator->GetCrimeGrid());
    EXPECT_EQ(grid->GetCellValue(2, 2), 255) << "clamped";
    EXPECT_EQ(grid->GetCellValue(3, 2), 0) << "the lot covers grid cell (2, 2) only";
    Uint8 value = 0;
    Sint32 x = 0, z = 0;
    ASSERT_TRUE(simulator->GetCrimeHotSpot(&value, &x, &z));
    EXPECT_EQ(value, 255);
    // The hot spot is told in city cells: grid cell 2 times the cell size of 2 is 4.
    EXPECT_EQ(x, 4);
    EXPECT_EQ(z, 4);
    std::vector<sVYRCrimeIncidentInfo> incidents;
    ASSERT_TRUE(simulator->GetCrimeIncidents(incidents));
    EXPECT_EQ(incidents.size(), 5u);
    EXPECT_EQ(incidents[0].typeId, 0x5f000001u);
    EXPECT_EQ(incidents[0].cellX, 5);
    // Five incidents have the indexes 0 to 4. Setting at index 5 is refused, and reading at 9
    // gives 0 instead of going past the end.
    EXPECT_FALSE(simulator->SetIncidentHandled(5, 1));
    EXPECT_TRUE(simulator->SetIncidentHandled(4, 3));
    EXPECT_EQ(simulator->GetIncidentHandled(4), 3);
    EXPECT_EQ(simulator->GetIncidentHandled(9), 0);
    // Full coverage prevents every crime; the cell decays by half.
    police.coverage->Fill(255);
    police.released = 5;
    RunCycle();
    EXPECT_EQ(simulator->GetCrimeCount(), 0u);
    // Half of 255 is 127 in whole numbers, and since nothing was placed this cycle the decay shows
    // alone.
    EXPECT_EQ(grid->GetCellValue(2, 2), 127);
    // The old incidents last one cycle. The call also empties the caller's list, which still held
    // five from before.
    EXPECT_FALSE(simulator->GetCrimeIncidents(incidents));
    EXPECT_TRUE(incidents.empty());
}

TEST_F(cCrimeSimulatorTest, TypesAreChosenByWeightAndOnlyWhereTheyMatch)
{
    AddLot(4, 4);
    VYRGetCrimeTypes().push_back(Type(0x5f000002, 30.0f));
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 0.0f);
    police.released = 4000;
    ASSERT_TRUE(simulator->Init());
    RunCycle();
    Uint32 second = 0;
    for (const auto& incident : simulator->GetIncidents())
        second += incident->typeId == 0x5f000002;
    EXPECT_EQ(simulator->GetCrimeCount(), 4000u);
    // The second type has 30 of the 40 weight, so 0.75. Over 4000 draws the usual deviation is
    // about 0.007, which leaves the margin of 0.03 wide enough for another seed.
    EXPECT_NEAR(second / 4000.0, 0.75, 0.03);
    // A lot on unzoned land with no building: a type that asks for a zone never matches.
    for (auto& type : VYRGetCrimeTypes())
        type->zoneMask = 1;
    police.released = 10;
    RunCycle();
    EXPECT_EQ(simulator->GetCrimeCount(), 0u);
}

TEST_F(cCrimeSimulatorTest, OccupantsWithACrimeEffectSpreadOnTheEffectGrid)
{
    ASSERT_TRUE(simulator->Init());
    const struct
    {
        std::vector<Uint8> effect;
        bool ignored;
        // The effect needs both values of the array. With one value or none the grid stays at 0,
        // and so it does when the occupant carries the ignoring mark.
        Uint8 centre;
    } cases[] = {{{50, 8}, false, 50}, {{50}, false, 0}, {{}, false, 0}, {{50, 8}, true, 0}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        occupant->SetPosition(40.0f, 0.0f, 40.0f);
        if (!c.effect.empty())
            SetPropertyUint8Array(occupant->GetPropertyHolder(), 0xca5b9306, c.effect);
        // Occupants marked so leave the effect grid alone.
        if (c.ignored)
            SetPropertyUint32(occupant->GetPropertyHolder(), 0x029244db, 1);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageInsertOccupant));
        message->SetObject(2, static_cast<cIVYROccupant*>(occupant.get()));
        Target().DoMessage(message);
        EXPECT_EQ(simulator->GetCrimeEffectGrid()->GetCellValue(1, 1), c.centre) << c.effect.size();
        // The removal must take away just what the insertion added. After an occupant that added
        // nothing the cell must stay at 0 and not wrap below it.
        message->SetType(kVYRMessageRemoveOccupant);
        Target().DoMessage(message);
        EXPECT_EQ(simulator->GetCrimeEffectGrid()->GetCellValue(1, 1), 0);
    }
}

TEST_F(cCrimeSimulatorTest, TheNearestSceneIsTheNearestIdleOne)
{
    // The simulator was started without an occupant manager, so it is stopped and started again
    // once the manager is in its slot.
    simulator->Shutdown();
    cKWRefPtr<cVYROccupantManager> occupants = NewOccupantManager(64);
    testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
    CacheCitySubsystems();
    ASSERT_TRUE(simulator->Init());
    // Props at growing distances from (40, 0, 40): a busy scene, a prop that is no scene, and
    // an idle scene.
    const struct
    {
        // State 0 is idle. The search from x = 40 must pass over the busy scene 4 away and the
        // plain prop 6 away, and settle on the idle scene at 20.
        Float32 x;
        Uint8 state;
        bool scene;
    } placed[] = {{44, 1, true}, {46, 0, false}, {60, 0, true}};
    std::vector<cKWRefPtr<cVYRPropOccupant>> props;
    for (const auto& p : placed)
    {
        props.emplace_back(static_cast<cVYRPropOccupant*>(
            static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())));
        cVYRPropOccupant& prop = *props.back();
        const Float32 minimum[3] = {p.x - 1, 0, 39};
        const Float32 maximum[3] = {p.x + 1, 2, 41};
        prop.SetBoundingBox(minimum, maximum);
        prop.SetPosition(p.x, 0, 40);
        prop.SetState(p.state);
        if (p.scene)
            SetPropertyBool(prop.GetPropertyHolder(), 0x8aa864d5, true);
        ASSERT_TRUE(occupants->InsertOccupant(prop.GetOccupant(), 0));
    }
    // The answer comes without a reference of its own.
    const cIKWUnknown* idle = static_cast<cIVYRPropOccupant*>(props[2].get());
    EXPECT_EQ(simulator->FindNearestIdleBuilding(40, 0, 40, 50), idle);
    props[0]->SetState(0);
    const cIKWUnknown* nearest = static_cast<cIVYRPropOccupant*>(props[0].get());
    EXPECT_EQ(simulator->FindNearestIdleBuilding(40, 0, 40, 50), nearest) << "idle again";
    // The manager is a local, so the simulator must let it go and the slot must be emptied before
    // this test returns and TearDown runs.
    simulator->Shutdown();
    occupants->Shutdown();
    testCity->subsystems[kVYRSubsystemOccupantManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(cCrimeSimulatorTest, AnEffectAtOrAboveTheCoverageLeavesTheLotUnprotected)
{
    AddLot(4, 4);
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 0.0f);
    ASSERT_TRUE(simulator->Init());
    police.coverage->Fill(100);
    // The lot covers grid cell (2, 2) of both grids.
    const struct
    {
        Uint8 effect;
        bool allCommitted;
    } cases[] = {{100, true}, {160, true}, {0, false}};
    // The effect is taken from the coverage: 100 - 100 and 100 - 160 both leave no protection, so
    // all 50 crimes happen. In a byte the second would wrap to 196 and protect the lot well. With
    // no effect the coverage of 100 prevents some of the 50.
    for (const auto& c : cases)
    {
        simulator->GetCrimeEffectGrid()->SetCellValue(2, 2, c.effect);
        police.released = 50;
        RunCycle();
        EXPECT_EQ(simulator->GetCrimeCount() == 50u, c.allCommitted) << int(c.effect);
    }
}

TEST_F(cCrimeSimulatorTest, TheAverageCrimeCountsOnlyZonedLand)
{
    // City cells 0 to 3 by 0 to 1 are the two grid cells (0, 0) and (1, 0).
    ASSERT_TRUE(Zone({0, 0, 3, 1}, 1));
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 0.0f);
    ASSERT_TRUE(simulator->Init());
    auto* grid = static_cast<cIVYRZurGridUint8*>(simulator->GetCrimeGrid());
    grid->SetCellValue(0, 0, 100);
    grid->SetCellValue(1, 0, 51);
    grid->SetCellValue(5, 5, 200);
    RunCycle();
    // Halved first: 50 and 25 on zoned land; the 100 off it does not count.
    EXPECT_EQ(simulator->GetAverageCrime(), 37);
    testCity->subsystems[kVYRSubsystemZoneManager] = nullptr;
    CacheCitySubsystems();
    RunCycle();
    EXPECT_EQ(simulator->GetAverageCrime(), 0) << "without zones nothing is zoned";
}

// The ordinances' product for one property.
class cCrimeOrdinances : public cStandIn<cOrdinanceSimulatorDefaults>
{
public:
    Float32 MultiplyOrdinanceProperty(Uint32 propertyId, Uint32 index) override
    {
        // Answers with the factor for one property and index, and with the neutral 1 for the rest,
        // so other ordinance effects cannot blur the result.
        return propertyId == 0x28ed0380 && index == 0 ? factor : 1.0f;
    }
    Sint32 SumOrdinanceProperty(Uint32, Uint32) override { return 0; }
    Sint64 GetMonthlyIncome() const override { return 0; }
    Sint64 GetMonthlyExpenses() const override { return 0; }
    Float32 factor = 1.0f;
};

TEST_F(cCrimeSimulatorTest, OrdinancesScaleTheCrimesOnlyOnceTheyAreUpdated)
{
    cCrimeOrdinances ordinances;
    testCity->subsystems[kVYRSubsystemOrdinanceSimulator] = &ordinances;
    CacheCitySubsystems();
    simulator->Shutdown();
    ASSERT_TRUE(simulator->Init());
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 0.0f);
    const struct
    {
        Float32 factor;
        bool updated;
        Uint32 crimes;
    } cases[] = {
        {0.5f, false, 10}, {0.5f, true, 5}, {0.25f, true, 2}, // 2.5 rounds to even
    };
    for (const auto& c : cases)
    {
        ordinances.factor = c.factor;
        if (c.updated)
            Deliver(Target(), kVYRMessageOrdinanceUpdated);
        police.released = 10;
        RunCycle();
        EXPECT_EQ(simulator->GetCrimesToCommit(), c.crimes) << c.factor << " " << c.updated;
    }
    simulator->Shutdown();
    ASSERT_TRUE(simulator->Init());
    police.released = 10;
    RunCycle();
    EXPECT_EQ(simulator->GetCrimesToCommit(), 10u) << "a new start forgets the ordinances";
    // The ordinances are a local of this test and are gone when TearDown runs, hence the stop and
    // the emptied slot here.
    simulator->Shutdown();
    testCity->subsystems[kVYRSubsystemOrdinanceSimulator] = nullptr;
    CacheCitySubsystems();
}

TEST_F(cCrimeSimulatorTest, ChangedExemplarsReadTheirOwnTuningOrTypesAgain)
{
    cExemplarServices services(frameWork);
    const std::string head = "EQZT1###\r\nParentCohort=Key:{0,0,0}\r\n";
    // Both exemplars exist before the first message, so a change in the simulator's state comes
    // from the message and not from new data.
    services.segment->Put(
        {kKWExemplarType, 0xe7e2c2db, 0xc8e8f6c5},
        TextBytes(head + "PropCount=1\r\n0x47e2c200:{\"cell\"}=Sint32:0:{0x4}\r\n"));
    services.segment->Put({kKWExemplarType, cVYRCrimeType::kExemplarGroup, 7},
                          TextBytes(head + "PropCount=0\r\n"));
    ASSERT_EQ(simulator->GetCellSize(), 2);
    const auto changed = [this](Uint32 group, Uint32 instance)
    {
        // Slot 1 holds the group and slot 2 the instance. The message counts as handled even when
        // the exemplar is of no concern to the simulator.
        cKWRefPtr<cKWMessage> message(new cKWMessage(kKWMessageExemplarChanged));
        message->SetData(1, group);
        message->SetData(2, instance);
        EXPECT_TRUE(Target().DoMessage(message));
    };
    changed(0xe7e2c2db, 0xc8e8f6c6);
    EXPECT_EQ(simulator->GetCellSize(), 2) << "another exemplar of the group";
    EXPECT_EQ(VYRGetCrimeTypes().size(), 1u);
    EXPECT_EQ(VYRGetCrimeTypes()[0]->id, 0x5f000001u);
    changed(0xe7e2c2db, 0xc8e8f6c5);
    EXPECT_EQ(simulator->GetCellSize(), 4);
    // For the types the group alone decides: the instance sent is none of those stored, yet the
    // whole table is read again and the test's own entry gives way to the exemplar with instance
    // 7.
    changed(cVYRCrimeType::kExemplarGroup, 0x12345678);
    ASSERT_EQ(VYRGetCrimeTypes().size(), 1u);
    EXPECT_EQ(VYRGetCrimeTypes()[0]->id, 7u) << "the types come from their group again";
}

// Automata and buildings around (100, 0, 100) for the nearest searches.
class cCrimeSearchTest : public cCrimeSimulatorTest
{
protected:
    void SetUp() override
    {
        cCrimeSimulatorTest::SetUp();
        occupants = NewOccupantManager(64);
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
        // The base class has already started the simulator, so it has to start again to see the
        // manager that was just put in.
        simulator->Shutdown();
        ASSERT_TRUE(simulator->Init());
    }
    void TearDown() override
    {
        // Runs backwards through SetUp: the simulator stops searching, the occupants leave the
        // manager while they are still held, and the manager closes before the base class goes on.
        simulator->Shutdown();
        for (const auto& placed : held)
            occupants->RemoveOccupant(placed, false, 0);
        held.clear();
        occupants->Shutdown();
        occupants.Reset();
        cCrimeSimulatorTest::TearDown();
    }
    // The flags take away one condition at a time: membership of group 0x4102, or the interface
    // that marks an occupant as an automaton. Type and bounds are the same for all.
    cTestOccupant& Automaton(Float32 x, Float32 z, bool inGroup, bool answers)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(x - 1, z - 1, x + 1, z + 1));
        occupant->SetType(0x496e5783);
        occupant->SetPosition(x, 0.0f, z);
        if (inGroup)
            occupant->AddToGroup(0x4102);
        if (answers)
            occupant->answers.insert(0xa9b40f05);
        EXPECT_TRUE(occupant->Init());
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        held.emplace_back(occupant.get());
        return *occupant;
    }
    cIVYRPropOccupant& Building(Float32 x, Float32 z, bool scene, Uint8 state)
    {
        cKWRefPtr<cIVYRPropOccupant> prop;
        prop.Attach(static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create()));
        prop->AddRef();
        cIVYROccupant* occupant = prop->GetOccupant();
        const Float32 minimum[3] = {x - 1, 0, z - 1};
        const Float32 maximum[3] = {x + 1, 2, z + 1};
        prop->SetBoundingBox(minimum, maximum);
        occupant->SetPosition(x, 0.0f, z);
        if (scene)
            SetPropertyUint32(occupant->GetPropertyHolder(), 0x8aa864d5, 1);
        prop->SetState(state);
        EXPECT_TRUE(occupant->Init());
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        held.emplace_back(occupant);
        return *prop;
    }
    // Drops the interface type so that EXPECT_EQ compares plain addresses.
    static const void* Same(cIKWUnknown* found) { return found; }

    cKWRefPtr<cVYROccupantManager> occupants;
    std::vector<cKWRefPtr<cIVYROccupant>> held;
};

TEST_F(cCrimeSearchTest, TheNearestAutomatonIsOfTheKindInTheGroupWithinTheBox)
{
    EXPECT_EQ(simulator->FindNearestAutomaton(100, 0, 100, 50), nullptr);
    cTestOccupant& far = Automaton(130, 100, true, true);
    Automaton(105, 100, false, true); // not of the group
    Automaton(104, 100, true, false); // not an automaton
    Automaton(100, 160, true, true);  // outside the box
    // At (90, 110) it is about 14 from the centre against 30 for the far one. The two nearer
    // occupants, 4 and 5 away, each fail one condition, so a search by distance alone would give
    // the wrong answer.
    cTestOccupant& near = Automaton(90, 110, true, true);
    EXPECT_EQ(Same(simulator->FindNearestAutomaton(100, 0, 100, 50)),
              static_cast<cIVYROccupant*>(&near));
    EXPECT_EQ(Same(simulator->FindNearestAutomaton(130, 0, 95, 10)),
              static_cast<cIVYROccupant*>(&far));
    // The automaton 5 away is of the wrong group, and the right one lies 10 off on both axes,
    // outside this small box.
    EXPECT_EQ(simulator->FindNearestAutomaton(100, 0, 100, 5), nullptr);
}

TEST_F(cCrimeSearchTest, TheNearestIdleBuildingIsAnIdleCrimeScene)
{
    // Twenty away, behind two nearer props that are busy or no scene; this also puts it outside
    // the radius of 10 below.
    cIVYRPropOccupant& idle = Building(120, 100, true, 0);
    Building(101, 100, true, 2);  // busy
    Building(102, 100, false, 0); // no crime scene
    EXPECT_EQ(Same(simulator->FindNearestIdleBuilding(100, 0, 100, 50)), &idle);
    EXPECT_EQ(simulator->FindNearestIdleBuilding(100, 0, 100, 10), nullptr)
        << "the idle one is beyond the radius";
    idle.SetState(1);
    EXPECT_EQ(simulator->FindNearestIdleBuilding(100, 0, 100, 50), nullptr);
}

TEST_F(cCrimeSimulatorTest, ChoosePropPrefersTheCrimeOfThisLot)
{
    cVYRLot& here = AddLot(4, 4);
    AddLot(20, 20);
    cVYRPropManager props;
    testCity->subsystems[kVYRSubsystemPropManager] = &props;
    CacheCitySubsystems();
    // A prop's tag names the crime type it belongs to, and 0 marks a prop for no crime. The tag
    // 0x5f000009 matches no incident of this test.
    props.GetPropRecord(0x5f100001).crimeTag = 0x5f000001;
    props.GetPropRecord(0x5f100002).crimeTag = 0x5f000009;
    props.GetPropRecord(0x5f100003).crimeTag = 0;
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 0.0f);
    police.released = 1;
    ASSERT_TRUE(simulator->Init());
    RunCycle();
    ASSERT_EQ(simulator->GetIncidents().size(), 1u);
    // The lots are handed out in turn, so the single crime falls on the first one added; the rest
    // of the test relies on that.
    ASSERT_EQ(simulator->GetIncidents()[0]->lot.get(), static_cast<cIVYRLot*>(&here));
    // The matching prop comes last, so taking the first usable candidate would return the untagged
    // one instead. Cell (5, 5) is in the lot with the crime and (21, 21) in the other.
    const std::vector<Uint32> candidates = {0x5f100002, 0x5f100003, 0x5f100001};
    EXPECT_EQ(simulator->ChooseProp(candidates, 5, 5), 0x5f100001u);
    EXPECT_EQ(simulator->ChooseProp(candidates, 21, 21), 0x5f100003u) << "the crime was elsewhere";
    // A prop tagged for a crime that did not happen here is not used even when nothing else is on
    // offer; the answer is then 0.
    EXPECT_EQ(simulator->ChooseProp({0x5f100002}, 5, 5), 0u);
    testCity->subsystems[kVYRSubsystemPropManager] = nullptr;
    CacheCitySubsystems();
}

TEST(CrimeTypes, LoadFromTheirGroupWithMasksAndWeights)
{
    cExemplarServices services;
    const std::string head = "EQZT1###\r\nParentCohort=Key:{0,0,0}\r\n";
    services.segment->Put({kKWExemplarType, cVYRCrimeType::kExemplarGroup, 1},
                          TextBytes(head + "PropCount=3\r\n"
                                           "0xaa12fcb2:{\"zones\"}=Uint8:2:{0x1,0x3}\r\n"
                                           "0xaa12fcb4:{\"first\"}=Uint8:1:{0x21}\r\n"
                                           "0xaa12fcb8:{\"weight\"}=Float32:0:{2.5}\r\n"));
    services.segment->Put({kKWExemplarType, cVYRCrimeType::kExemplarGroup, 2},
                          TextBytes(head + "PropCount=1\r\n"
                                           "0xaa12fcb3:{\"second\"}=Uint8:2:{0x2,0x0}\r\n"));
    // An exemplar of another group, which must not be loaded: the table ends with two types and
    // not three.
    services.segment->Put({kKWExemplarType, 0x12345678, 3}, TextBytes(head + "PropCount=0\r\n"));
    VYRLoadCrimeTypes();
    cVYRCrimeTypeTable& types = VYRGetCrimeTypes();
    ASSERT_EQ(types.size(), 2u);
    // Sorted by id so that the checks do not depend on the order in which the exemplars are found.
    std::sort(types.begin(), types.end(),
              [](const auto& a, const auto& b) { return a->id < b->id; });
    EXPECT_EQ(types[0]->zoneMask, 0b101u);
    EXPECT_EQ(types[0]->firstBuildingMask, 0u) << "33 sets no bit";
    EXPECT_EQ(types[0]->secondBuildingMask, ~0u);
    EXPECT_FLOAT_EQ(types[0]->weight, 2.5f);
    EXPECT_EQ(types[1]->secondBuildingMask, ~0u) << "a 0 among the values matches every class";
    EXPECT_FLOAT_EQ(types[1]->weight, 10.0f);
    // The table outlives this test, which has no fixture to clear it.
    types.clear();
}

TEST_F(cCrimeSimulatorTest, TheTuningCellSizeCountsOnlyAsAPowerOfTwo)
{
    const struct
    {
        Sint32 tuned;
        Sint32 kept;
    } cases[] = {{4, 4}, {1, 1}, {3, 2}, {0, 2}, {-8, 2}, {6, 2}};
    for (const auto& c : cases)
    {
        cExemplarServices services(frameWork);
        char property[64];
        // The property is written as hexadecimal, so -8 goes out as 0xfffffff8 and has to come
        // back as a negative Sint32, which is refused.
        std::snprintf(property, sizeof property, "0x47e2c200:{\"cell\"}=Sint32:0:{0x%x}\r\n",
                      static_cast<Uint32>(c.tuned));
        services.segment->Put({kKWExemplarType, 0xe7e2c2db, 0xc8e8f6c5},
                              TextBytes(std::string("EQZT1###\r\nParentCohort=Key:{0,0,0}\r\n"
                                                    "PropCount=1\r\n") +
                                        property));
        simulator->Shutdown();
        simulator->Init();
        EXPECT_EQ(simulator->GetCellSize(), c.kept) << c.tuned;
        // A refused size must not stop Init from building its grids.
        ASSERT_NE(simulator->GetCrimeGrid(), nullptr) << c.tuned;
    }
}

TEST_F(cCrimeSimulatorTest, RecordKeepsTheMapAndTheIncidents)
{
    AddLot(4, 4);
    residential.counts[0] = Grid<Uint16>(2, 0);
    residential.values[0] = Grid<Float32>(2, 0.0f);
    police.released = 3;
    ASSERT_TRUE(simulator->Init());
    RunCycle();
    cScratchSaveFile file;
    std::vector<Uint8> out;
    cKWRefPtr<cVYRCrimeSimulator> loaded = file.RoundTrip(*simulator, &out);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetCrimeCount(), 3u);
    ASSERT_EQ(loaded->GetIncidents().size(), 3u);
    EXPECT_EQ(loaded->GetIncidents()[2]->typeId, 0x5f000001u);
    EXPECT_NE(loaded->GetIncidents()[2]->lot, nullptr) << "the incident's lot comes back";
    ASSERT_NE(loaded->GetCrimeGrid(), nullptr) << "and so does the grid";
    EXPECT_EQ(loaded->GetCrimeGrid()->GetWidth(), simulator->GetCrimeGrid()->GetWidth());
    EXPECT_EQ(loaded->GetStage(), 6);
    ASSERT_TRUE(loaded->Init());
    // The grid and incidents that came with the record are for reading before Init; a later Init
    // starts with an empty map.
    EXPECT_FALSE(loaded->GetCrimeHotSpot(nullptr, nullptr, nullptr)) << "Init clears it";
    EXPECT_EQ(propDeveloper.sources.size(), 1u) << "a loaded simulator does not register";
    loaded->Shutdown();
    // Loads into a new simulator each time, so a failed read cannot affect the next attempt.
    const auto refused = [&](const std::vector<Uint8>& bytes)
    {
        cKWRefPtr<cVYRCrimeSimulator> fresh(new cVYRCrimeSimulator());
        return !file.LoadRecord(*fresh, &bytes);
    };
    for (Uint8 version : {5, 8})
    {
        std::vector<Uint8> other = out;
        // The first byte is the version; the rest of the record is left as it was, so the version
        // alone causes the refusal.
        other[0] = version;
        EXPECT_TRUE(refused(other)) << int(version);
    }
    // A plain byte stream carries no references: the incidents' lots cannot be read, and the
    // record is refused rather than read with holes.
    cBytesWriteStream plain;
    ASSERT_TRUE(simulator->Write(plain));
    cBytesReadStream noReferences(plain.bytes);
    EXPECT_FALSE(cKWRefPtr<cVYRCrimeSimulator>(new cVYRCrimeSimulator())->Read(noReferences));
    // The incident count is the last word before the incidents, which the cycle's state
    // follows (its stage, two counts, twelve buckets and three balances): claim more incidents
    // than there are.
    cKWRefPtr<cVYRCrimeSimulator> empty(new cVYRCrimeSimulator());
    std::vector<Uint8> claim = file.SaveRecord(*empty);
    // 1 + 8 + 48 + 12 makes 69 bytes, so the four bytes of the count begin 73 before the end. If
    // the state after the incidents grows, this sum must grow with it.
    constexpr size_t kCycleBytes = 1 + 2 * 4 + 12 * 4 + 3 * 4;
    // Guards the unsigned subtractions below, which would wrap on a shorter record.
    ASSERT_GE(claim.size(), 4u + kCycleBytes);
    // Low byte first, 0xe8 and 0x03 make 0x3e8, or 1000 incidents, where the empty simulator wrote
    // 0. The reader must fail when the bytes run out.
    claim[claim.size() - kCycleBytes - 4] = 0xe8;
    claim[claim.size() - kCycleBytes - 3] = 0x03;
    EXPECT_TRUE(refused(claim));
}
