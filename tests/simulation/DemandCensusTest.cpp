#include "city/cVYRLot.h"
#include "city/cVYRLotConfiguration.h"
#include "city/cVYRZurGrid.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "tests/simulation/DemandSimulatorFixture.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/simulation/WrappedLot.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace
{

// Lots by their rectangles; asked for anchors only, a lot answers at its anchor cell alone.
// Every cell asked is counted.
class cOriginLotMap : public cFakeLotMap
{
public:
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool anchorOnly) const override
    {
        ++asked;
        cIVYRLot* lot = cFakeLotMap::GetLot(x, z, false);
        Sint32 anchorX, anchorZ;
        if (lot && anchorOnly)
        {
            lot->GetAnchor(anchorX, anchorZ);
            if (x != anchorX || z != anchorZ)
                return nullptr;
        }
        return lot;
    }
    mutable Uint32 asked = 0;
};

// One workforce share and one level value for every cell.
class cFakeCensusResidents : public cResidentialStandIn
{
public:
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override
    {
        out = share;
        return &out;
    }
    Float32 GetLevelAt(Sint32, Sint32) override { return level; }

    Float32 share = 1.0f;
    Float32 level = 0.0f;
};

class Census : public cDemandSimulatorTest
{
protected:
    void SetUp() override
    {
        cDemandSimulatorTest::SetUp();
        city->subsystems[kVYRSubsystemLotManager] = &lots;
        city->subsystems[kVYRSubsystemResidentialSimulator] = &residents;
        CacheCitySubsystems();
        mCyclesPerMillisecond = VYRGetZurCyclesPerMillisecond();
        // Slices that end only when the walk does.
        VYRSetZurCyclesPerMillisecond(1e9f);
        cVYRDemandSimulator::GetCensusTuning() = {};
    }
    void TearDown() override
    {
        VYRSetZurCyclesPerMillisecond(mCyclesPerMillisecond);
        cVYRDemandSimulator::GetCensusTuning() = {};
        lots.lots.clear();
        cDemandSimulatorTest::TearDown();
    }

    // A demand whose census difference goes by its kind.
    cIKWPropertyHolder* Counted(Uint32 id, Uint8 kind = 1)
    {
        cIKWPropertyHolder* set = Definition(id);
        SetPropertyUint8(set, 0x47bb3f60, kind);
        return set;
    }
    // A building type of the purpose whose lots hold capacity of the development type.
    void Type(Uint32 buildingTypeId, Uint32 purpose, Uint32 developmentType, Uint16 capacity)
    {
        sVYRBuildingRecord& record = buildings.records[buildingTypeId];
        record.purpose = purpose;
        // No level of its own: the lot keeps the wealth it is built with.
        record.wealth = 0;
        record.capacities = {{developmentType, capacity}};
    }
    // The development type's percentage at a cell; other cells hold 0.
    void Percent(Uint32 developmentType, Sint32 x, Sint32 z, Sint16 value)
    {
        cKWRefPtr<cIVYRZurGridSint16>& grid = buildings.Developer(developmentType).desirability;
        if (!grid)
        {
            grid = new cVYRZurGridSint16();
            grid->Init();
            grid->SetCellSize(1);
            grid->Fill(0);
        }
        grid->SetCellValue(x, z, value);
    }
    // A lot of the building type at (x, z), built up to the state with the wealth.
    void Lot(Uint32 buildingTypeId, Sint32 x, Sint32 z, Uint8 wealth, Uint8 size = 1,
             bool occupied = true)
    {
        cKWRefPtr<cVYRLot> lot(
            new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), size, size, 0));
        lot->SetBuildingTypeId(buildingTypeId);
        if (occupied)
            lot->SetState(kVYRLotStateConstructing, wealth, 0);
        lots.lots.emplace_back(lot.get());
        // The lots' own messages are not what this is about.
        messages->ProcessQueue(1000000);
    }
    struct sRowLot
    {
        Uint32 buildingTypeId, purpose, developmentType;
        Uint16 capacity;
        Uint8 wealth;
        bool occupied = true;
    };
    // One-cell lots along the first row; each holds twice its capacity at 50 per cent, so it
    // counts its capacity.
    void Row(const std::vector<sRowLot>& row)
    {
        for (Sint32 x = 0; x < static_cast<Sint32>(row.size()); ++x)
        {
            const sRowLot& lot = row[x];
            Type(lot.buildingTypeId, lot.purpose, lot.developmentType,
                 static_cast<Uint16>(lot.capacity * 2));
            Percent(lot.developmentType, x, 0, 50);
            Lot(lot.buildingTypeId, x, 0, lot.wealth, 1, lot.occupied);
        }
    }
    // Starts a census at the month, walks and applies it, records it.
    void RunCensus()
    {
        Send(kVYRMessageZurNewMonth, 1);
        Send(kVYRMessageZurIdle, 1, 0, 1000);
        EXPECT_EQ(simulator->GetCensusStage(), 2u);
        Send(kVYRMessageZurIdle, 1, 0, 1000);
        EXPECT_EQ(simulator->GetCensusStage(), 3u);
    }
    // Starts a census at the month and walks it in slices that each stop at their first
    // deadline test, with the step fixed (runs of 1024 / step cells), or in one slice for a step
    // of 0.
    void WalkCensusInSlices(Uint32 step)
    {
        Send(kVYRMessageZurNewMonth, 1);
        if (!step)
        {
            Send(kVYRMessageZurIdle, 1, 0, 1000);
            return;
        }
        VYRSetZurCyclesPerMillisecond(-1e9f);
        for (Uint32 slices = 0; simulator->GetCensusStage() == 1 || slices == 0; ++slices)
        {
            ASSERT_LT(slices, 5000u) << step;
            // Slices that test rarely would make the step grow.
            cVYRDemandSimulator::GetCensusTuning() = {step, 0};
            Send(kVYRMessageZurIdle, 1, 0, 5);
        }
        VYRSetZurCyclesPerMillisecond(1e9f);
    }
    // The residents and the workforce at the lowest level of each wealth.
    void ExpectResidents(const Float32 (&residents)[3], Uint32 step)
    {
        for (Uint32 w = 1; w <= 3; ++w)
        {
            EXPECT_FLOAT_EQ(Supply(0x1001 + 16 * w), residents[w - 1]) << step << " " << w;
            EXPECT_FLOAT_EQ(Supply(0x2101 + 16 * w), residents[w - 1]) << step << " " << w;
        }
    }
    Float32 Supply(Uint32 id)
    {
        simulator->PropagateDemands();
        return Demand(id).GetSupply();
    }
    Sint32 Recorded(Uint32 historyId)
    {
        const auto it = std::find_if(history.recorded.rbegin(), history.recorded.rend(),
                                     [historyId](const auto& r) { return r.first == historyId; });
        EXPECT_NE(it, history.recorded.rend()) << std::hex << historyId;
        return it == history.recorded.rend() ? 0 : it->second;
    }

    cOriginLotMap lots;
    cFakeCensusResidents residents;
    Float32 mCyclesPerMillisecond = 1.0f;
};

constexpr Uint32 kWealth2Workforce[] = {0x2121, 0x2122, 0x2123, 0x2124};

TEST_F(Census, ResidentialLotAddsResidentsAndWorkforceAtItsLevel)
{
    for (Uint32 key : kWealth2Workforce)
        Counted(key);
    Counted(0x1021);
    Type(0x600, 1, 0x1020, 200);
    // A lot of 2 x 2 cells, counted once at its origin.
    Lot(0x600, 3, 4, 2, 2);
    Simulator();
    struct sCase
    {
        Sint16 percent;
        Uint16 capacity;
        Float32 share, level;
        Float32 residents;
        Uint32 workforceKey;
        Float32 workforce;
    };
    const sCase cases[] = {
        {150, 200, 0.6f, 120.0f, 200.0f, 0x2123, 120.0f},
        {50, 200, 0.5f, 0.0f, 100.0f, 0x2121, 50.0f},
        {100, 10, 1.0f, 255.0f, 10.0f, 0x2124, 10.0f},
        {100, 10, 1.0f, 50.9f, 10.0f, 0x2121, 10.0f},
        {100, 10, 1.0f, 51.0f, 10.0f, 0x2122, 10.0f},
        {-20, 200, 1.0f, 120.0f, 0.0f, 0x2123, 0.0f},
        // The percentage's whole range, bounded at both ends and just inside and past them.
        {32767, 200, 0.5f, 0.0f, 200.0f, 0x2121, 100.0f},
        {-32768, 200, 0.5f, 0.0f, 0.0f, 0x2121, 0.0f},
        {101, 200, 0.5f, 0.0f, 200.0f, 0x2121, 100.0f},
        {99, 200, 1.0f, 0.0f, 198.0f, 0x2121, 198.0f},
        {1, 200, 0.5f, 0.0f, 2.0f, 0x2121, 1.0f},
        {0, 200, 1.0f, 0.0f, 0.0f, 0x2121, 0.0f},
        {-1, 200, 1.0f, 0.0f, 0.0f, 0x2121, 0.0f},
    };
    for (const sCase& c : cases)
    {
        for (Sint32 x = 3; x <= 4; ++x)
            for (Sint32 z = 4; z <= 5; ++z)
                Percent(0x1020, x, z, c.percent);
        buildings.records[0x600].capacities = {{0x1020, c.capacity}};
        residents.share = c.share;
        residents.level = c.level;
        RunCensus();
        EXPECT_FLOAT_EQ(Supply(0x1021), c.residents) << c.percent << " " << c.level;
        for (Uint32 key : kWealth2Workforce)
            EXPECT_FLOAT_EQ(Supply(key), key == c.workforceKey ? c.workforce : 0.0f)
                << std::hex << key << std::dec << " at level value " << c.level;
    }
}

TEST_F(Census, EveryLevelValueCountsAtTheLevelItsScaleGives)
{
    const Uint32 workforce[] = {0x2111, 0x2112, 0x2113, 0x2114};
    for (Uint32 key : workforce)
        Counted(key);
    Type(0x600, 1, 0x1010, 10);
    Percent(0x1010, 0, 0, 100);
    Lot(0x600, 0, 0, 1);
    Simulator();
    for (Sint32 value = 0; value < 256; ++value)
    {
        // A fraction above the value is cut off.
        residents.level = static_cast<Float32>(value) + 0.5f;
        const Sint32 level = std::min(static_cast<Sint32>(1.0f + value * 0.019960081f), 4);
        RunCensus();
        for (Sint32 l = 1; l <= 4; ++l)
            EXPECT_EQ(Supply(workforce[l - 1]), l == level ? 10.0f : 0.0f) << value << " " << l;
    }
}

TEST_F(Census, FiguresAreTakenAtTheLotsAnchorCell)
{
    Counted(0x1021);
    Counted(0x2121);
    Type(0x600, 1, 0x1020, 200);
    Lot(0x600, 3, 4, 2, 2);
    Sint32 anchorX = -1, anchorZ = -1;
    lots.lots.back()->GetAnchor(anchorX, anchorZ);
    // The lot's other cells hold nothing.
    Percent(0x1020, anchorX, anchorZ, 100);
    residents.share = 0.5f;
    Simulator();
    RunCensus();
    EXPECT_FLOAT_EQ(Supply(0x1021), 200.0f);
    EXPECT_FLOAT_EQ(Supply(0x2121), 100.0f);
}

TEST_F(Census, BuildingFiguresChangedBetweenSlicesCountForTheLotsAfter)
{
    Counted(0x1011);
    Counted(0x3111);
    buildings.types = {{{3, 1}, 0x3110}};
    // One lot of the type in the first slice's rows, one far below them.
    Type(0x600, 1, 0x1010, 200);
    Lot(0x600, 0, 0, 1);
    Lot(0x600, 5, 40, 1);
    Percent(0x1010, 0, 0, 100);
    Percent(0x1010, 5, 40, 100);
    Percent(0x3110, 5, 40, 100);
    Simulator();
    struct sCase
    {
        const char* change;
        Uint16 capacity;
        Uint32 purpose;
        Float32 residents, jobs;
    };
    const sCase cases[] = {
        {"nothing", 200, 1, 400.0f, 0.0f},
        {"capacity", 60, 1, 260.0f, 0.0f},
        {"purpose", 200, 3, 200.0f, 50.0f},
        {"nothing again", 200, 1, 400.0f, 0.0f},
    };
    for (const sCase& c : cases)
    {
        buildings.records[0x600].capacities = {{0x1010, 200}, {0x3110, 50}};
        buildings.records[0x600].purpose = 1;
        cVYRDemandSimulator::GetCensusTuning() = {1, 0};
        Send(kVYRMessageZurNewMonth, 1);
        VYRSetZurCyclesPerMillisecond(-1e9f);
        Send(kVYRMessageZurIdle, 1, 0, 5);
        ASSERT_EQ(simulator->GetCensusStage(), 1u) << c.change;
        buildings.records[0x600].capacities = {{0x1010, c.capacity}, {0x3110, 50}};
        buildings.records[0x600].purpose = c.purpose;
        VYRSetZurCyclesPerMillisecond(1e9f);
        Send(kVYRMessageZurIdle, 1, 0, 5);
        EXPECT_EQ(simulator->GetCensusStage(), 2u) << c.change;
        Send(kVYRMessageZurIdle, 1, 0, 5);
        EXPECT_FLOAT_EQ(Supply(0x1011), c.residents) << c.change;
        EXPECT_FLOAT_EQ(Supply(0x3111), c.jobs) << c.change;
    }
}

TEST_F(Census, JobLotsCountTheirTypeAndOtherLotsNothing)
{
    for (Uint32 key : {0x3111u, 0x3121u, 0x3131u, 0x4101u})
        Counted(key);
    buildings.types = {{{3, 1}, 0x3110}, {{4, 1}, 0x3120}, {{2, 1}, 0x3130}, {{5, 3}, 0x4100}};
    Row({{0x700, 3, 0x3110, 40, 1},
         {0x700, 3, 0x3110, 40, 1},
         {0x701, 4, 0x3120, 40, 1},
         {0x702, 2, 0x3130, 40, 1, false},
         {0x703, 5, 0x4100, 8, 3}});
    // Unknown to the building types, and without a building type.
    Lot(0x7ff, 5, 0, 1);
    Lot(0, 6, 0, 1);
    Simulator();
    RunCensus();
    EXPECT_FLOAT_EQ(Supply(0x3111), 80.0f);
    EXPECT_FLOAT_EQ(Supply(0x3121), 0.0f);
    EXPECT_FLOAT_EQ(Supply(0x3131), 0.0f);
    EXPECT_FLOAT_EQ(Supply(0x4101), 8.0f);
}

TEST_F(Census, LotsWhoseWealthOrJobTypeHasNoKeyAreSkipped)
{
    // The demands that such lots would reach through keys outside the census.
    for (Uint32 key : {0x1001u, 0x2101u, 0x1051u, 0x2151u, 0x4501u, 0x1011u, 0x2111u})
        Counted(key);
    buildings.types = {{{5, 1}, 0x4500}};
    Row({{0x600, 1, 0x1000, 100, 0},
         {0x601, 1, 0x1050, 100, 5},
         {0x602, 5, 0x4500, 100, 1},
         {0x603, 1, 0x1010, 100, 1}});
    Simulator();
    RunCensus();
    for (Uint32 key : {0x1001u, 0x2101u, 0x1051u, 0x2151u, 0x4501u})
        EXPECT_EQ(Supply(key), 0.0f) << std::hex << key;
    // The sound lot beside them still counts.
    EXPECT_FLOAT_EQ(Supply(0x1011), 100.0f);
    EXPECT_FLOAT_EQ(Supply(0x2111), 100.0f);
}

TEST_F(Census, LotsOfAnotherClassCountAsTheCityOwnLotsDo)
{
    const Uint32 keys[] = {0x1011, 0x1021, 0x1031, 0x2111, 0x2112, 0x2113, 0x2114, 0x2121,
                           0x2122, 0x2123, 0x2124, 0x2131, 0x2132, 0x2133, 0x2134, 0x3111,
                           0x3121, 0x3131, 0x3321, 0x3331, 0x4101, 0x4201, 0x4301, 0x4401};
    for (Uint32 key : keys)
        Counted(key);
    buildings.types = {{{3, 1}, 0x3110}};
    // Every kind of lot the census tells apart: each wealth, a wealth without keys, jobs, one
    // not built, a purpose that counts nothing, and one whose type is its configuration's.
    Row({{0x600, 1, 0x1010, 30, 1},
         {0x601, 1, 0x1020, 45, 2},
         {0x602, 1, 0x1030, 17, 3},
         {0x603, 1, 0x1050, 100, 5},
         {0x700, 3, 0x3110, 40, 1},
         {0x700, 3, 0x3110, 40, 1, false},
         {0x702, 9, 0x9010, 50, 1},
         {0x601, 1, 0x1020, 45, 2}});
    cKWRefPtr<cVYRLotConfiguration> configuration(new cVYRLotConfiguration());
    configuration->SetID(0x600);
    Lot(0, 8, 0, 1);
    static_cast<cVYRLot*>(lots.lots.back().get())->SetLotConfiguration(configuration);
    Percent(0x1010, 8, 0, 50);
    residents.share = 0.5f;
    residents.level = 60.0f;
    Simulator();
    RunCensus();
    std::map<Uint32, Float32> own;
    for (Uint32 key : keys)
        own[key] = Supply(key);
    EXPECT_FLOAT_EQ(own[0x1011], 60.0f);
    EXPECT_FLOAT_EQ(own[0x2122], 45.0f);
    EXPECT_FLOAT_EQ(own[0x3111], 40.0f);
    // The same lots behind another class, all of them and then every other one, so that
    // neighbours of one building type are met through both.
    const cVYRLotRefList owned = lots.lots;
    for (const size_t every : {1u, 2u})
    {
        lots.lots.clear();
        for (size_t i = 0; i < owned.size(); ++i)
            lots.lots.emplace_back(i % every == 0
                                       ? new cWrappedLot(static_cast<cVYRLot*>(owned[i].get()))
                                       : owned[i].get());
        RunCensus();
        for (Uint32 key : keys)
            EXPECT_EQ(Supply(key), own[key]) << std::hex << key << std::dec << " " << every;
    }
}

TEST_F(Census, DifferencesGoBySupplyOrNeedAndOnlyOnce)
{
    Counted(0x1021, 2);
    Counted(0x2123, 0);
    Counted(0x2121);
    Type(0x600, 1, 0x1020, 200);
    Percent(0x1020, 3, 4, 100);
    Lot(0x600, 3, 4, 2);
    residents.share = 0.5f;
    residents.level = 120.0f;
    Simulator();
    RunCensus();
    simulator->PropagateDemands();
    EXPECT_FLOAT_EQ(Demand(0x1021).GetNeed(), 200.0f);
    EXPECT_EQ(Demand(0x1021).GetSupply(), 0.0f);
    EXPECT_EQ(Demand(0x2123).GetSupply(), 0.0f);
    EXPECT_EQ(Demand(0x2123).GetNeed(), 0.0f);
    // Unchanged lots leave nothing pending.
    RunCensus();
    EXPECT_EQ(Demand(0x1021).GetPendingNeed(), 0.0f);
    EXPECT_EQ(Demand(0x2121).GetPendingSupply(), 0.0f);
    // The lot moves a level: the level it left loses what the new one gains.
    residents.level = 0.0f;
    RunCensus();
    EXPECT_FLOAT_EQ(Supply(0x2121), 100.0f);
    EXPECT_FLOAT_EQ(Demand(0x1021).GetNeed(), 200.0f);
}

TEST_F(Census, NewCityWaitsForTheMonthThenDaysAndIdleSlicesRunTheStages)
{
    Counted(0x1021);
    Simulator();
    EXPECT_EQ(simulator->GetCensusStage(), 3u);
    Send(kVYRMessageZurIdle, 1, 0, 1000);
    EXPECT_EQ(lots.asked, 0u);
    Send(kVYRMessageZurNewMonth, 1);
    EXPECT_EQ(simulator->GetCensusStage(), 0u);
    history.recorded.clear();
    Send(kVYRMessageZurNewDay, 2);
    EXPECT_EQ(simulator->GetCensusStage(), 2u);
    EXPECT_EQ(lots.asked, 64u * 64u);
    EXPECT_TRUE(history.recorded.empty());
    Send(kVYRMessageZurNewDay, 3);
    EXPECT_EQ(simulator->GetCensusStage(), 3u);
    EXPECT_EQ(history.recorded.size(), 18u);
    // Another month while one waits starts the next; one under way is left to finish.
    Send(kVYRMessageZurNewMonth, 4);
    VYRSetZurCyclesPerMillisecond(-1e9f);
    Send(kVYRMessageZurIdle, 4, 0, 5);
    Send(kVYRMessageZurNewMonth, 5);
    EXPECT_EQ(simulator->GetCensusStage(), 1u);
}

TEST_F(Census, OneCellCityFinishesInItsFirstSlice)
{
    city->SetCitySize(16.0f, 16.0f);
    Counted(0x1011);
    Type(0x600, 1, 0x1010, 30);
    Percent(0x1010, 0, 0, 100);
    Lot(0x600, 0, 0, 1);
    Simulator();
    Send(kVYRMessageZurNewMonth, 1);
    Send(kVYRMessageZurIdle, 1, 0, 5);
    EXPECT_EQ(simulator->GetCensusStage(), 2u);
    EXPECT_EQ(lots.asked, 1u);
    EXPECT_FLOAT_EQ(Supply(0x1011), 30.0f);
}

TEST_F(Census, ExpiredSliceStopsAtItsFirstCheckAndTheWalkResumes)
{
    struct sCase
    {
        Uint32 step;
        Uint32 counted;
    };
    Simulator();
    for (const sCase c : {sCase{1024, 0}, sCase{1, 1023}, sCase{4, 255}})
    {
        lots.asked = 0;
        cVYRDemandSimulator::GetCensusTuning() = {c.step, 0};
        Send(kVYRMessageZurNewMonth, 1);
        VYRSetZurCyclesPerMillisecond(-1e9f);
        Send(kVYRMessageZurIdle, 1, 0, 5);
        EXPECT_EQ(simulator->GetCensusStage(), 1u) << c.step;
        EXPECT_EQ(lots.asked, c.counted) << c.step;
        VYRSetZurCyclesPerMillisecond(1e9f);
        Send(kVYRMessageZurIdle, 1, 0, 5);
        EXPECT_EQ(simulator->GetCensusStage(), 2u) << c.step;
        EXPECT_EQ(lots.asked, 64u * 64u) << c.step;
        Send(kVYRMessageZurIdle, 1, 0, 5);
    }
}

TEST_F(Census, SlicedWalksCountEveryCellOnceAsOneSliceDoes)
{
    // Slices that stop at each deadline test end inside rows, at row ends and rows later.
    for (Uint32 key : {0x1011u, 0x1021u, 0x1031u, 0x2111u, 0x2121u, 0x2131u})
        Counted(key);
    std::set<std::pair<Sint32, Sint32>> cells = {{0, 0},   {63, 0}, {0, 1},   {62, 15},
                                                 {63, 15}, {0, 16}, {31, 31}, {63, 63}};
    for (Sint32 k = 0; k < 60; ++k)
        cells.insert({(k * 37) % 64, (k * 11) % 64});
    Float32 residents[3] = {};
    Uint32 buildingTypeId = 0x600;
    for (const auto& [x, z] : cells)
    {
        const Uint8 wealth = static_cast<Uint8>(1 + buildingTypeId % 3);
        const Uint16 capacity = static_cast<Uint16>(buildingTypeId - 0x5f0);
        Type(buildingTypeId, 1, 0x1000 + 16u * wealth, capacity);
        Percent(0x1000 + 16u * wealth, x, z, 100);
        Lot(buildingTypeId, x, z, wealth);
        residents[wealth - 1] += capacity;
        ++buildingTypeId;
    }
    Simulator();
    for (const Uint32 step : {0u, 1u, 4u, 16u})
    {
        lots.asked = 0;
        WalkCensusInSlices(step);
        EXPECT_EQ(simulator->GetCensusStage(), 2u) << step;
        EXPECT_EQ(lots.asked, 64u * 64u) << step;
        Send(kVYRMessageZurIdle, 1, 0, 1000);
        ExpectResidents(residents, step);
    }
}

TEST_F(Census, NeighbouringLotsOfOneTypeAtOtherWealthsOrOfACollidingTypeCountEach)
{
    for (Uint32 key : {0x1011u, 0x1021u, 0x1031u, 0x2111u, 0x2121u, 0x2131u})
        Counted(key);
    // 0x640 at wealth 2 takes the same place among the known types as 0x600 at wealth 2.
    Type(0x600, 1, 0x1010, 0);
    buildings.records[0x600].capacities = {{0x1010, 10}, {0x1020, 20}, {0x1030, 30}};
    Type(0x640, 1, 0x1020, 7);
    const std::pair<Uint32, Uint8> lots[] = {
        {0x600, 1}, {0x600, 1}, {0x600, 2}, {0x600, 3}, {0x640, 2}, {0x600, 2},
        {0x640, 2}, {0x600, 2}, {0x600, 5}, {0x600, 2}, {0x640, 2}, {0x640, 2},
    };
    // The row once near the top and once in a later slice's rows.
    for (const Sint32 z : {0, 40})
        for (Sint32 x = 0; x < static_cast<Sint32>(std::size(lots)); ++x)
        {
            for (Uint32 type : {0x1010u, 0x1020u, 0x1030u})
                Percent(type, x, z, 100);
            Lot(lots[x].first, x, z, lots[x].second);
        }
    const Float32 residents[] = {2 * 20.0f, 2 * (4 * 20.0f + 4 * 7.0f), 2 * 30.0f};
    Simulator();
    // One slice, and slices of one run each, of 64 and of 4 cells.
    for (const Uint32 step : {0u, 16u, 256u})
    {
        WalkCensusInSlices(step);
        ASSERT_EQ(simulator->GetCensusStage(), 2u) << step;
        Send(kVYRMessageZurIdle, 1, 0, 1000);
        ExpectResidents(residents, step);
    }
}

TEST_F(Census, RecordsTheCountsAndTheWeightedLevel)
{
    SetPropertySint32(Counted(0x1001), 0x47bb3f20, 7);
    SetPropertySint32(Counted(0x1031), 0x47bb3f20, 12);
    SetPropertySint32(Counted(0x2000, 2), 0x47bb3f21, 50);
    Counted(0x2111);
    Counted(0x2134);
    Simulator();
    RunCensus();
    // The new month records what was taken from the neighbours first.
    const Uint32 series[] = {0xaa772f1d, 0x6a774f64, 0xca774f69, 0x2a4e2003, 0x4a5e9485, 0xea5e948a,
                             0x2a5e948e, 0x8a5e950e, 0x0a5e9515, 0x8a5e954a, 0x8a5e9552, 0xea5e9557,
                             0x0a4e2056, 0x2a5e95a1, 0x6a5e95a7, 0x0a5e95ac, 0xaa5e95b1, 0x4a4e206b,
                             0x6a931184, 0x8a931172, 0x8a63f30c};
    ASSERT_EQ(history.recorded.size(), std::size(series));
    for (size_t i = 0; i < std::size(series); ++i)
        EXPECT_EQ(history.recorded[i].first, series[i]) << i;
    EXPECT_EQ(Recorded(0x2a4e2003), 7);
    EXPECT_EQ(Recorded(0x2a5e948e), 12);
    EXPECT_EQ(Recorded(0x0a4e2056), 0);
    EXPECT_EQ(Recorded(0x6a931184), 50);
    EXPECT_EQ(Recorded(0x8a931172), 50);
    // No workforce, no level.
    EXPECT_EQ(Recorded(0x8a63f30c), 0);
    Demand(0x2111).AddToSupply(10.0f);
    Demand(0x2134).AddToSupply(30.0f);
    simulator->PropagateDemands();
    history.recorded.clear();
    RunCensus();
    EXPECT_EQ(Recorded(0x8a63f30c), 100);
}

} // namespace
