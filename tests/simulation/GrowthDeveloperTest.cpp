#include "tests/simulation/DevelopmentFixture.h"

#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/KeptLog.h"
#include "util/cPXRectBitGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// Building records and the densities zones allow, by zone type.
class cDensityDevelopment : public cTestDevelopment
{
public:
    // The density follows the zone type alone. A type that is not in the map allows 0, and the
    // lookup uses find because this const method cannot insert a missing entry.
    Float32 GetMaxDensity(Sint32 zone, Uint32, Uint32) const override
    {
        const auto it = densities.find(zone);
        return it == densities.end() ? 0.0f : it->second;
    }
    std::map<Sint32, Float32> densities;
};

// A record of the purpose and wealth with one capacity for the demand.
sVYRBuildingRecord _GrowthRecord(Uint32 purpose, Uint32 wealth, Uint32 demand, Uint16 capacity)
{
    sVYRBuildingRecord record;
    record.purpose = purpose;
    record.wealth = wealth;
    // Capacities are keyed by demand id. The tests pass 0x1010, the id their tuning gives the
    // developer.
    record.capacities[demand] = capacity;
    return record;
}

// Sends a new day and hands back the developer's answer, which is false when its cycle has fallen
// behind.
bool _NewDay(cIKWMessageTarget& target)
{
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageZurNewDay));
    return target.DoMessage(message);
}

} // namespace

// Keeps one developer for the whole test. It is made on the first call of Developer() and survives
// a Shutdown, so a test can change the tuning and initialise the same object again.
class GrowthDeveloper : public cDevelopmentTest
{
protected:
    void SetUp() override
    {
        cDevelopmentTest::SetUp();
        testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        // The slots are cached, so a change to them is followed by this call before a developer is
        // initialised.
        CacheCitySubsystems();
        tuning = new cKWPropertyHolder();
        // The developer's id. Its grid ids are built from it, as 0x5001010 from 0x5000000 and
        // 0x1010.
        SetPropertyUint32(tuning, 0x21, 0x1010);
        // Zone group, wealth and purpose are each 1. The tract size of 4 cells after them splits
        // the city of 64 cells into grids 16 tracts wide.
        SetPropertyUint8(tuning, 0x87cd6300, 1);
        SetPropertyUint8(tuning, 0x87cd6330, 1);
        SetPropertyUint8(tuning, 0x87cd6332, 1);
        SetPropertyUint8(tuning, 0x87cd6310, 4);
    }
    void TearDown() override
    {
        // The developer goes first, while the city and the driver that holds its subscriptions are
        // still up.
        developer.Reset();
        tuning.Reset();
        cDevelopmentTest::TearDown();
    }
    // A developer of the tuning, initialised.
    cVYRGrowthDeveloper& Developer()
    {
        // Init runs on each call, also on a developer that is already initialised, where it
        // succeeds and changes nothing. After a Shutdown the same call sets the kept object up
        // afresh from the current tuning.
        if (!developer)
            developer = new cVYRGrowthDeveloper();
        EXPECT_TRUE(developer->Init(tuning));
        return *developer;
    }
    // The driver files subscriptions under this same pointer, so it serves both to send messages
    // and to look them up.
    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(developer.get()); }
    // A lot over the cells whose building is of the id.
    static cKWRefPtr<cVYRLot> Lot(const KWRect& cells, Uint32 building)
    {
        // The far edges of the rectangle belong to the lot, hence the + 1: {3, 8, 4, 9} gives 2 by
        // 2 cells at (3, 8). Values are narrowed to a byte, so cells have to lie between 0 and
        // 255.
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(cells.left),
                                           static_cast<Uint8>(cells.top),
                                           static_cast<Uint8>(cells.right - cells.left + 1),
                                           static_cast<Uint8>(cells.bottom - cells.top + 1), 0));
        lot->SetBuildingTypeId(building);
        return lot;
    }
    // Takes tract coordinates, not cells, and needs an initialised developer, as the grid is null
    // after a Shutdown.
    Uint16 Existing(Sint32 tx, Sint32 tz) const
    {
        return developer->GetExistingCapacityGrid()->GetCellValue(tx, tz);
    }

    cDensityDevelopment buildings;
    cKWRefPtr<cKWPropertyHolder> tuning;
    // Null until a test first calls Developer().
    cKWRefPtr<cVYRGrowthDeveloper> developer;
};

// Walks one developer through Init, a second Init, two Shutdowns and another Init. Shutdown gives
// up grids, scan and subscriptions, so the last Init has to make them again.
TEST_F(GrowthDeveloper, InitTakesItsGridsAndSubscriptionsOnce)
{
    cVYRGrowthDeveloper& d = Developer();
    auto* target = static_cast<cIKWMessageTarget*>(&d);
    // An index into the map makes an empty entry if the developer has not subscribed, and the size
    // check then fails. The reference may be used only until Shutdown, which removes the entry.
    const std::vector<cFrameSimulator::sSubscription>& events = driver.subscriptions[target];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 10u);
    EXPECT_EQ(events[1].kind, 4u);
    for (const auto& event : events)
    {
        EXPECT_EQ(event.name, "cVYRGrowthDeveloper");
        EXPECT_EQ(event.modeMask, 2u);
    }
    // Each id is a prefix for the kind of grid added to the developer's id: 0x3000000 and 0x1010
    // give 0x3001010. Pointers to the common base let grids of different cell types share one
    // table.
    const std::pair<cIVYRZurGrid*, Uint32> grids[] = {
        {d.GetZonedCellsGrid(), 0x1001010},       {d.GetWorkingDesirabilityGrid(), 0x2101010},
        {d.GetDesirabilityGrid(), 0x2001010},     {d.GetPopulationGrid(), 0x3001010},
        {d.GetExistingCapacityGrid(), 0x5001010}, {d.GetMaximumCapacityGrid(), 0x6001010},
        // The land value weighs the finished desirability, never the one at work.
        {d.GetSourceGrid(), 0x2001010}};
    for (const auto& [grid, id] : grids)
    {
        ASSERT_NE(grid, nullptr) << std::hex << id;
        EXPECT_EQ(grid->GetGridID(), id);
        EXPECT_EQ(grid->GetCellSize(), 4);
        EXPECT_EQ(grid->GetWidth(), 16);
    }
    // Init leaves the tract scan with work ahead of it, not at its end.
    const VYRCellArea* scan = d.GetTractScan();
    ASSERT_NE(scan, nullptr);
    EXPECT_NE(scan->state, VYRCellArea::kFinished);

    cIVYRZurGridUint8* zoned = d.GetZonedCellsGrid();
    EXPECT_TRUE(d.Init(tuning)) << "a second Init changes nothing";
    EXPECT_EQ(d.GetZonedCellsGrid(), zoned);
    EXPECT_EQ(driver.subscriptions[target].size(), 2u);

    // Starts at an address that can be recognised, because a null pointer could not be told from
    // an output that was reset to null.
    void* out = &d;
    EXPECT_FALSE(d.QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, &d) << "left untouched";
    cKWRefPtr<cIKWSerializableObject> record;
    ASSERT_TRUE(d.QueryInterface(kKWSerializableObjectIID, record.AsPPVoid()));
    EXPECT_EQ(record->GetClassID(), 0x0990c138u);
    record.Reset();

    // The second call finds nothing left to give back and still reports success.
    EXPECT_TRUE(d.Shutdown());
    EXPECT_TRUE(d.Shutdown());
    EXPECT_FALSE(d.IsInitialised());
    EXPECT_EQ(d.GetZonedCellsGrid(), nullptr);
    EXPECT_EQ(d.GetTractScan(), nullptr);
    EXPECT_TRUE(driver.subscriptions.find(target) == driver.subscriptions.end());
    Developer();
    EXPECT_NE(d.GetZonedCellsGrid(), nullptr) << "fresh grids after a shutdown";
}

TEST_F(GrowthDeveloper, InitFailsWithoutTheSubsystemsItReads)
{
    // Takes out one subsystem at a time. The slot is put back and cached again before the next
    // turn, and the developer is new in each turn, so a failure is due to the one slot that is
    // empty and not to an earlier failed Init.
    for (Uint32 slot :
         {kVYRSubsystemBuildingDevelopmentSimulator, kVYRSubsystemOccupantManager,
          kVYRSubsystemZoneManager, kVYRSubsystemLandValueSimulator, kVYRSubsystemTrafficSimulator})
    {
        cIVYRCitySubsystem* kept = testCity->subsystems[slot];
        testCity->subsystems[slot] = nullptr;
        CacheCitySubsystems();
        cKWRefPtr<cVYRGrowthDeveloper> lacking(new cVYRGrowthDeveloper());
        EXPECT_FALSE(lacking->Init(tuning)) << slot;
        EXPECT_FALSE(lacking->IsInitialised()) << slot;
        testCity->subsystems[slot] = kept;
        CacheCitySubsystems();
    }
}

TEST_F(GrowthDeveloper, SiteDescriptionsFollowTheZoneGroup)
{
    struct sCase
    {
        Uint8 group;
        Uint8 purpose;
        Sint32 category;
    };
    // The category depends on group and purpose together: group 1 with purpose 1 gives 1, group 2
    // with purpose 2 or 3 gives 4, and group 3 gives 7 for purpose 5 and 8 for 6 to 8. The other
    // pairs tried here, such as group 3 with purpose 4, give 0.
    const sCase cases[] = {{1, 1, 1}, {2, 2, 4}, {2, 3, 4}, {3, 5, 7}, {3, 6, 8}, {3, 7, 8},
                           {3, 8, 8}, {3, 4, 0}, {3, 1, 0}, {0, 1, 0}, {4, 1, 0}};
    // The lowest and the highest land value of a site, in that order.
    SetPropertyUint8Array(tuning, 0x87cd6333, {30, 200});
    SetPropertyUint8(tuning, 0x87cd6330, 2);
    for (const sCase& c : cases)
    {
        SetPropertyUint8(tuning, 0x87cd6300, c.group);
        SetPropertyUint8(tuning, 0x87cd6332, c.purpose);
        // A new developer for each case, because one that is initialised would not read the
        // changed tuning.
        cKWRefPtr<cVYRGrowthDeveloper> d(new cVYRGrowthDeveloper());
        ASSERT_TRUE(d->Init(tuning));
        sVYRSiteDescription site;
        // Any value but 0 will do: the check for 0 below then proves that the field is written and
        // not just left alone.
        site.reserved = 5;
        EXPECT_EQ(d->GetSiteDescription(&site), &site);
        EXPECT_EQ(site.zoneCategory, c.category) << int(c.group) << " " << int(c.purpose);
        EXPECT_EQ(site.reserved, 0);
        EXPECT_EQ(site.wealth, 2);
        EXPECT_EQ(site.purpose, c.purpose);
        EXPECT_EQ(site.landValueMin, 30);
        EXPECT_EQ(site.landValueMax, 200);
    }
}

// Initialises from a wide set of properties, then again after some are removed. That separates the
// fields that Init returns to a default from those that keep their last value.
TEST_F(GrowthDeveloper, TuningIsReadInOrderWithItsDefaults)
{
    SetPropertyUint32(tuning, 0x21, 0x1020);
    SetPropertyUint8(tuning, 0x87cd6300, 2);
    // The demand id, which is looked up with 0x20000 added: 0x1020 finds the record 0x21020 that
    // is made further down, ahead of Init.
    SetPropertyUint32(tuning, 0x87cd6301, 0x1020);
    SetPropertyUint8(tuning, 0x87cd6310, 8);
    SetPropertyUint8(tuning, 0x87cd6330, 2);
    SetPropertyBool(tuning, 0x87cd633f, true);
    // Curves are lists of x and y in turn. These are the points (0, 0) and (10, 5), so the value
    // at 10 is 5.
    SetPropertyFloat32Array(tuning, 0x87cd6340, {0, 0, 10, 5});
    // A single point is enough to switch an effect on, as this curve and the next one show.
    SetPropertyFloat32Array(tuning, 0x87cd6346, {0, 1});
    SetPropertyFloat32Array(tuning, 0x87cd634d, {0, 2});
    SetPropertySint32(tuning, 0x87cd6355, 60);
    SetPropertyBool(tuning, 0x87cd6356, true);
    // Three stages, with a curve given for the second alone. The list still gets three entries,
    // and the first and third evaluate to 0.
    SetPropertyUint8(tuning, 0x87cd6360, 3);
    SetPropertyFloat32Array(tuning, 0x87cd6362, {0, 0, 10, 10});
    SetPropertyUint8(tuning, 0x87cd6373, 9);
    SetPropertyUint8(tuning, 0x87cd6371, 4);
    // The level keys run from 1 to 3, so a list of two is not taken even in part: key 1 gives the
    // default 0.2 and not 0.5.
    SetPropertyFloat32Array(tuning, 0x87cd6380, {0.5f, 0.6f});
    SetPropertyUint8(tuning, 0x87cd6381, 7);
    // Pairs of an id and a percentage. The second 0x1010 replaces the first, so 75 wins over 50
    // and is stored as 0.75, and the 9 at the end has no partner and is dropped.
    SetPropertyUint32Array(tuning, 0x87cd63a0, {0x1010, 50, 0x1020, 25, 0x1010, 75, 9});
    // The first values of the indexed pairs; the list after it holds the second ones. Their
    // lengths differ on purpose, three against one.
    SetPropertyUint32Array(tuning, 0xcab1ce3a, {5, 6, 7});
    SetPropertyUint32Array(tuning, 0xcab1ce3c, {8});
    demands.Demand(0x1020 + 0x20000);
    cVYRGrowthDeveloper& d = Developer();

    EXPECT_EQ(d.GetDeveloperId(), 0x1020u);
    EXPECT_EQ(d.GetExistingCapacityGrid()->GetGridID(), 0x5001020u) << "the id read first";
    EXPECT_EQ(d.GetZoneGroup(), 2u);
    EXPECT_EQ(d.GetDemandRecord(), &demands.demands[0x21020]);
    EXPECT_EQ(d.GetTractSize(), 8);
    EXPECT_EQ(d.GetMaximumCapacityGrid()->GetCellSize(), 8);
    EXPECT_EQ(d.GetMaximumCapacityGrid()->GetWidth(), 8);
    EXPECT_EQ(d.GetWealth(), 2u);
    EXPECT_EQ(d.GetPurpose(), 1u);
    EXPECT_TRUE(d.GetUseSecondaryLandValue());
    ASSERT_NE(d.GetEffectCurve(kVYREffectLandValue), nullptr);
    EXPECT_EQ(d.GetEffectCurve(kVYREffectLandValue)->Evaluate(10.0f), 5.0f);
    EXPECT_NE(d.GetEffectCurve(kVYREffectTraffic), nullptr);
    EXPECT_NE(d.GetEffectCurve(kVYREffectGarbagePollution), nullptr);
    EXPECT_EQ(d.GetEffectCurve(kVYREffectSlope), nullptr) << "an effect without a curve is off";
    EXPECT_EQ(d.GetBaseDesirability(), 80);
    EXPECT_EQ(d.GetGrowthThreshold(), 60);
    EXPECT_EQ(d.GetDeclineThreshold(), 60) << "the growth threshold without its own";
    EXPECT_TRUE(d.GetReportUnmetCapacity());
    ASSERT_EQ(d.GetStageCurves().size(), 3u);
    EXPECT_EQ(d.GetStageCurves()[0].Evaluate(5.0f), 0.0f);
    EXPECT_EQ(d.GetStageCurves()[1].Evaluate(5.0f), 5.0f);
    EXPECT_EQ(d.GetStageCurves()[2].Evaluate(5.0f), 0.0f);
    EXPECT_EQ(d.GetTuningByte1(), 9);
    EXPECT_EQ(d.GetTuningByte2(), 3);
    EXPECT_EQ(d.GetTuningByte3(), 4);
    EXPECT_EQ(d.GetTuningByte4(), 6);
    for (Sint32 key = 1; key <= 3; ++key)
        EXPECT_EQ(d.GetLevelFactor(key), 0.2f) << "two factors are too few";
    EXPECT_EQ(d.GetLockDownDays(), 7u);
    EXPECT_EQ(*d.GetFractionTable(), (std::map<Uint32, Float32>{{0x1010, 0.75f}, {0x1020, 0.25f}}));
    struct sPair
    {
        Sint32 index;
        Uint32 first;
        Uint32 second;
    };
    // Each half of a pair is checked against its own list. Index 2 is inside the three first
    // values but past the single second one, so it gives 7 with the fallback 20. Indexes -1 and 3
    // miss both lists and give both fallbacks.
    for (const sPair& p :
         {sPair{0, 5, 8}, sPair{2, 7, 20}, sPair{-1, 0xfffffffc, 20}, sPair{3, 0xfffffffc, 20}})
    {
        // Both start at 0, which is none of the expected values, so an output that is not written
        // shows up.
        Uint32 first = 0;
        Uint32 second = 0;
        d.GetIndexedPair(p.index, &first, &second);
        EXPECT_EQ(first, p.first) << p.index;
        EXPECT_EQ(second, p.second) << p.index;
    }

    // Initialised again: the defaults come back first, the kept values stay.
    d.Shutdown();
    // With these gone, the second Init shows what it resets: the growth threshold goes from 60 to
    // 80 and the lock-down days from 7 to 1. The tract size stays 8, and the first pair list still
    // gives 6 at index 1.
    for (Uint32 id : {0x87cd6340u, 0x87cd6355u, 0x87cd6356u, 0x87cd6310u, 0x87cd6381u, 0x87cd63a0u,
                      0xcab1ce3au, 0x87cd6301u})
        tuning->RemoveProperty(id, false);
    // A decline threshold of its own, so it no longer copies the growth threshold: 70 against 80.
    SetPropertySint32(tuning, 0x87cd6354, 70);
    // Three factors cover the keys 1 to 3 and are taken in place of the defaults.
    SetPropertyFloat32Array(tuning, 0x87cd6380, {0.1f, 0.2f, 0.3f});
    Developer();
    EXPECT_EQ(d.GetEffectCurve(kVYREffectLandValue), nullptr) << "switched off";
    EXPECT_NE(d.GetEffectCurve(kVYREffectTraffic), nullptr);
    EXPECT_EQ(d.GetGrowthThreshold(), 80);
    EXPECT_EQ(d.GetDeclineThreshold(), 70);
    EXPECT_FALSE(d.GetReportUnmetCapacity());
    EXPECT_EQ(d.GetTractSize(), 8);
    EXPECT_EQ(d.GetLockDownDays(), 1u);
    EXPECT_TRUE(d.GetFractionTable()->empty());
    EXPECT_EQ(d.GetDemandRecord(), nullptr) << "Shutdown let the record go";
    EXPECT_EQ(d.GetLevelFactor(3), 0.3f);
    Uint32 first = 0;
    Uint32 second = 0;
    d.GetIndexedPair(1, &first, &second);
    EXPECT_EQ(first, 6u) << "the vector is kept";
}

// An empty holder is enough for Init. The tract size of 64 makes the whole city one tract, hence
// the width of 1, and level key 7, outside 1 to 3, has the factor 0.
TEST_F(GrowthDeveloper, BareTuningKeepsTheConstructedValues)
{
    cKWRefPtr<cKWPropertyHolder> bare(new cKWPropertyHolder());
    cKWRefPtr<cVYRGrowthDeveloper> d(new cVYRGrowthDeveloper());
    ASSERT_TRUE(d->Init(bare));
    EXPECT_EQ(d->GetTractSize(), 64);
    EXPECT_EQ(d->GetMaximumCapacityGrid()->GetWidth(), 1);
    EXPECT_EQ(d->GetLevelFactor(7), 0.0f);
    EXPECT_EQ(d->GetTuningByte2(), 3);
    EXPECT_EQ(d->GetLockDownDays(), 1u);
    EXPECT_EQ(d->GetDemandRecord(), nullptr);
    EXPECT_TRUE(d->GetStageCurves().empty());
    EXPECT_FALSE(d->GetReportUnmetCapacity());
}

TEST_F(GrowthDeveloper, TractSizesThatAreNoPowerOfTwoAreRefused)
{
    cVYRGrowthDeveloper& d = Developer();
    cKeptLog kept;
    // The log service gets the address of a local, so it is cleared again before the test ends.
    KWSetLogService(&kept);
    // A refused size leaves both the size and the grids at 4 and writes one log line, which makes
    // four lines for the four sizes. The 16 further down is taken at once and gives grids 64 / 16
    // = 4 tracts wide.
    for (Uint8 size : {0, 12, 3, 255})
    {
        d.SetTractSize(size);
        EXPECT_EQ(d.GetTractSize(), 4) << int(size);
        EXPECT_EQ(d.GetZonedCellsGrid()->GetCellSize(), 4) << int(size);
    }
    KWClearLogService(&kept);
    ASSERT_EQ(kept.texts.size(), 4u);
    EXPECT_NE(kept.texts[0].find("Refused tract size"), std::string::npos);
    d.SetTractSize(16);
    EXPECT_EQ(d.GetZonedCellsGrid()->GetWidth(), 4);
    EXPECT_EQ(d.GetTractScan()->state == VYRCellArea::kFinished, false);
    // Without the Shutdown the next Init would change nothing, and the 0 in the tuning would not
    // be read.
    d.Shutdown();
    SetPropertyUint8(tuning, 0x87cd6310, 0);
    Developer();
    EXPECT_EQ(d.GetTractSize(), 16) << "the tuning's 0 keeps the size";
}

// A cycle is late when more days have passed since its start than the stage it has reached. On day
// 100, stage 4 begun on day 94 moves to 5 against 6 days and is late; begun on day 95 it is 5
// against 5 and is not. An idle cycle is not late however old its start day, and running stage 20
// ends the cycle, so its 50 days do not count.
TEST_F(GrowthDeveloper, ALateCycleHoldsTheNextDayBack)
{
    cVYRGrowthDeveloper& d = Developer();
    driver.day = 100;
    struct sCase
    {
        Uint32 stage;
        Uint32 startDay;
        bool answer;
    };
    // The day runs a stage first, so the stage compared is one further; above 20 none runs.
    for (const sCase& c : {sCase{4, 94, false}, sCase{5, 94, true}, sCase{0, 10, true},
                           sCase{4, 95, true}, sCase{25, 50, false}, sCase{20, 50, true}})
    {
        d.SetCycleState(c.stage, c.startDay);
        EXPECT_EQ(_NewDay(Target()), c.answer) << c.stage << " " << c.startDay;
    }
    // Stage 0 is the idle state, in which sites may be offered.
    d.SetCycleState(0, 0);
    EXPECT_TRUE(d.IsCycleIdle());
    EXPECT_TRUE(d.CanOfferSites());
    d.StartCycle();
    EXPECT_EQ(d.GetCycleStage(), 1u);
    // A start leads to stage 1 from idle only. In a running cycle it changes nothing, so the stage
    // stays 17.
    d.SetCycleState(17, 0);
    d.StartCycle();
    EXPECT_EQ(d.GetCycleStage(), 17u);
    EXPECT_FALSE(d.CanOfferSites());
}

TEST_F(GrowthDeveloper, ZoningRecountsTheTractsItTouches)
{
    budget.funds = 1000000;
    // Tract (1, 1) gets two cells of zone 1 and one of zone 3, so 2 * 1.25 + 1 * 1.0 = 3.5. The 9
    // of zone 4 is large enough to stand out if that cell were counted.
    buildings.densities = {{1, 1.25f}, {3, 1.0f}, {4, 9.0f}};
    ASSERT_TRUE(Zone({4, 4, 5, 4}, 1));
    ASSERT_TRUE(Zone({6, 6, 6, 6}, 3));
    ASSERT_TRUE(Zone({7, 7, 7, 7}, 4));
    ASSERT_TRUE(Zone({8, 8, 9, 8}, 1));
    ASSERT_TRUE(Zone({60, 60, 63, 63}, 2));
    ASSERT_TRUE(Zone({0, 0, 0, 0}, 1));
    // The queue is worked off before the developer exists, so what it counts below comes from the
    // test's own message and calls.
    messages->ProcessQueue(100);
    cVYRGrowthDeveloper& d = Developer();
    cIVYRZurGridUint8* zoned = d.GetZonedCellsGrid();
    cIVYRZurGridUint16* capacity = d.GetMaximumCapacityGrid();
    // 99 marks a tract as not recounted, since none of the expected counts comes near it.
    zoned->Fill(99);
    capacity->Fill(99);

    cPXRectBitGrid cell({5, 5, 5, 5}, true);
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageZoningChange));
    // The message carries a plain pointer to the changed cells, so the bit grid has to outlive
    // DoMessage.
    message->SetDataPointer(2, &cell);
    EXPECT_TRUE(Target().DoMessage(message));
    EXPECT_EQ(zoned->GetCellValue(1, 1), 3) << "zones 1 and 3 take category 1, zone 4 not";
    EXPECT_EQ(capacity->GetCellValue(1, 1), 4) << "3.5 to the even 4";
    EXPECT_EQ(zoned->GetCellValue(2, 2), 99) << "only the tract of the cell";
    EXPECT_EQ(zoned->GetCellValue(0, 1), 99);

    d.RecountZoning(8, 8, 8, 8);
    EXPECT_EQ(zoned->GetCellValue(2, 2), 2);
    EXPECT_EQ(capacity->GetCellValue(2, 2), 2) << "2.5 to the even 2";
    // The far edges are cut to the city and the rectangle is widened to whole tracts. Cell 62 lies
    // in tract 62 / 4 = 15, and all 16 cells of that tract are counted, not just the four from 62
    // on.
    d.RecountZoning(62, 62, 100, 200);
    EXPECT_EQ(zoned->GetCellValue(15, 15), 16);
    EXPECT_EQ(zoned->GetCellValue(14, 15), 99);
    // What is left of this rectangle lies in tract (0, 0), where one cell is zoned.
    d.RecountZoning(-10, -10, 1, 1);
    EXPECT_EQ(zoned->GetCellValue(0, 0), 1);
    EXPECT_EQ(zoned->GetCellValue(1, 0), 99);
    d.RecountZoning(-10, -10, -5, -5);
    EXPECT_EQ(zoned->GetCellValue(0, 0), 1) << "a rectangle outside counts the nearest tract";
}

// One tract of 64 cells covers the whole city, so both results outgrow their cell types. 64 * 64 =
// 4096 would wrap to 0 in a byte, and 4096 * 20 = 81920 would wrap to 16384 in 16 bits. Both are
// held at the top of the type instead.
TEST_F(GrowthDeveloper, AFullyZonedLargeTractSaturates)
{
    budget.funds = 100000000;
    buildings.densities = {{1, 20.0f}};
    ASSERT_TRUE(Zone({0, 0, 63, 63}, 1));
    messages->ProcessQueue(100);
    SetPropertyUint8(tuning, 0x87cd6310, 64);
    cVYRGrowthDeveloper& d = Developer();
    d.RecountZoning(0, 0, 63, 63);
    EXPECT_EQ(d.GetZonedCellsGrid()->GetCellValue(0, 0), 255) << "4096 cells, not 0";
    EXPECT_EQ(d.GetMaximumCapacityGrid()->GetCellValue(0, 0), 65535) << "81920 held at the top";
}

// Capacity is added when a lot goes from an inactive state to an active one and taken away on the
// way back. Constructing and occupied count as active here; empty, created and vacant do not. The
// last argument of a state change is the wealth, which has to match the developer's just as the
// building's purpose does.
TEST_F(GrowthDeveloper, ALotSpreadsItsCapacityOverItsTracts)
{
    buildings.records[0x600] = _GrowthRecord(1, 1, 0x1010, 10);
    buildings.records[0x601] = _GrowthRecord(1, 1, 0x1010, 7);
    buildings.records[0x602] = _GrowthRecord(2, 1, 0x1010, 5);
    // The largest value a 16-bit cell holds, so adding it a second time has to run into the limit.
    buildings.records[0x603] = _GrowthRecord(1, 1, 0x1010, 65535);
    cVYRGrowthDeveloper& d = Developer();
    cIKWMessageTarget& target = Target();

    cKWRefPtr<cVYRLot> inside = Lot({4, 4, 5, 5}, 0x600);
    EXPECT_TRUE(DeliverStateChange(target, inside, kVYRLotStateEmpty, kVYRLotStateConstructing, 1));
    EXPECT_EQ(Existing(1, 1), 10);
    EXPECT_EQ(d.GetExistingCapacityTotal(), 10);

    // These four cells straddle two tracts, x 3 in tract 0 and x 4 in tract 1. 7 / 4 leaves 1 for
    // each cell and a rest of 3, which goes to the anchor's tract: 2 + 3 = 5 there and 2 in the
    // other.
    cKWRefPtr<cVYRLot> across = Lot({3, 8, 4, 9}, 0x601);
    EXPECT_TRUE(DeliverStateChange(target, across, kVYRLotStateVacant, kVYRLotStateOccupied, 1));
    Sint32 anchorX = 0;
    Sint32 anchorZ = 0;
    across->GetAnchor(anchorX, anchorZ);
    // The shift by 2 divides by the tract size of 4. The test asks the lot for its anchor instead
    // of assuming a corner, and 1 - anchorTract is then the other tract.
    const Sint32 anchorTract = anchorX >> 2;
    EXPECT_EQ(Existing(anchorTract, 2), 5) << "1 a cell and the rest of 3";
    EXPECT_EQ(Existing(1 - anchorTract, 2), 2);
    EXPECT_EQ(d.GetExistingCapacityTotal(), 17);

    // No change: another purpose, another wealth, active to active, inactive to inactive.
    cKWRefPtr<cVYRLot> shop = Lot({12, 12, 12, 12}, 0x602);
    EXPECT_TRUE(DeliverStateChange(target, shop, kVYRLotStateEmpty, kVYRLotStateOccupied, 1));
    EXPECT_TRUE(DeliverStateChange(target, inside, kVYRLotStateEmpty, kVYRLotStateOccupied, 2));
    EXPECT_TRUE(
        DeliverStateChange(target, inside, kVYRLotStateConstructing, kVYRLotStateOccupied, 1));
    EXPECT_TRUE(DeliverStateChange(target, inside, kVYRLotStateCreated, kVYRLotStateVacant, 1));
    EXPECT_EQ(Existing(3, 3), 0);
    EXPECT_EQ(Existing(1, 1), 10);
    EXPECT_EQ(d.GetExistingCapacityTotal(), 17);

    // Taken away twice: the tract stops at 0, the total does not.
    EXPECT_TRUE(DeliverStateChange(target, inside, kVYRLotStateOccupied, kVYRLotStateVacant, 1));
    EXPECT_EQ(Existing(1, 1), 0);
    EXPECT_TRUE(DeliverStateChange(target, inside, kVYRLotStateOccupied, kVYRLotStateVacant, 1));
    EXPECT_EQ(Existing(1, 1), 0);
    // 17 - 10 - 10. The total is signed and takes the full amount both times, so it can drift from
    // the sum of the tracts once a tract is held at 0.
    EXPECT_EQ(d.GetExistingCapacityTotal(), -3);

    // Two full lots on one tract keep its largest value.
    cKWRefPtr<cVYRLot> big = Lot({20, 20, 20, 20}, 0x603);
    EXPECT_TRUE(DeliverStateChange(target, big, kVYRLotStateEmpty, kVYRLotStateOccupied, 1));
    EXPECT_TRUE(DeliverStateChange(target, big, kVYRLotStateEmpty, kVYRLotStateOccupied, 1));
    EXPECT_EQ(Existing(5, 5), 65535);
}

TEST_F(GrowthDeveloper, TheRecordKeepsFiveGridsAndTwoTotals)
{
    buildings.records[0x600] = _GrowthRecord(1, 1, 0x1010, 10);
    cVYRGrowthDeveloper& d = Developer();
    DeliverStateChange(Target(), Lot({4, 4, 5, 5}, 0x600), kVYRLotStateEmpty, kVYRLotStateOccupied,
                       1);
    // Each grid gets a value of its own at a place of its own, so grids swapped in the record or
    // axes swapped in a grid would show.
    d.GetZonedCellsGrid()->SetCellValue(2, 3, 7);
    d.GetDesirabilityGrid()->SetCellValue(3, 2, -40);
    d.GetPopulationGrid()->SetCellValue(1, 0, 300);
    d.GetMaximumCapacityGrid()->SetCellValue(0, 1, 900);
    // The working grid is not part of the record. This 55 is lost, and Init later fills a new grid
    // from the saved desirability.
    d.GetWorkingDesirabilityGrid()->SetCellValue(0, 0, 55);
    // The lists of the last cycle, that the daily passes take sites from until the next.
    *d.GetGrowthCandidates() = {{1, 2, 3}, {2, 3, 1}};
    *d.GetDeclineCandidates() = {{3, 2, 1}};

    cScratchSaveFile file;
    // The raw bytes are kept so the same record can be read again, once altered and once in a
    // larger city.
    std::vector<Uint8> bytes;
    cKWRefPtr<cVYRGrowthDeveloper> loaded = file.RoundTrip(d, &bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetExistingCapacityTotal(), 10);
    EXPECT_EQ(loaded->GetReportedUnmetCapacity(), 0);
    ASSERT_NE(loaded->GetZonedCellsGrid(), nullptr);
    EXPECT_EQ(loaded->GetZonedCellsGrid()->GetCellValue(2, 3), 7);
    EXPECT_EQ(loaded->GetDesirabilityGrid()->GetCellValue(3, 2), -40);
    EXPECT_EQ(loaded->GetPopulationGrid()->GetCellValue(1, 0), 300);
    EXPECT_EQ(loaded->GetExistingCapacityGrid()->GetCellValue(1, 1), 10);
    EXPECT_EQ(loaded->GetMaximumCapacityGrid()->GetCellValue(0, 1), 900);
    EXPECT_EQ(loaded->GetWorkingDesirabilityGrid(), nullptr);
    // Turns candidates into tuples, which compare field by field and in list order.
    const auto cells = [](const std::vector<sVYRGrowthCandidate>& list)
    {
        std::vector<std::tuple<Sint32, Sint32, Sint32>> out;
        for (const sVYRGrowthCandidate& c : list)
            out.emplace_back(c.x, c.z, c.stage);
        return out;
    };
    using tCells = std::vector<std::tuple<Sint32, Sint32, Sint32>>;
    EXPECT_EQ(cells(*loaded->GetGrowthCandidates()), (tCells{{1, 2, 3}, {2, 3, 1}}));
    EXPECT_EQ(cells(*loaded->GetDeclineCandidates()), (tCells{{3, 2, 1}}));
    // Init after a load adds what the record lacks and keeps what was read, the two candidate
    // lists included.
    ASSERT_TRUE(loaded->Init(tuning));
    ASSERT_NE(loaded->GetWorkingDesirabilityGrid(), nullptr) << "made by Init";
    // The working grid is the desirability the saved lists were drawn from.
    for (const auto& [x, z] : {std::pair{0, 0}, std::pair{3, 2}})
        EXPECT_EQ(loaded->GetWorkingDesirabilityGrid()->GetCellValue(x, z),
                  loaded->GetDesirabilityGrid()->GetCellValue(x, z));
    EXPECT_EQ(cells(*loaded->GetGrowthCandidates()), (tCells{{1, 2, 3}, {2, 3, 1}}));
    EXPECT_EQ(loaded->GetZonedCellsGrid()->GetCellValue(2, 3), 7) << "Init keeps what was read";
    loaded->Shutdown();

    std::vector<Uint8> other = bytes;
    // The record begins with its version. Changing that byte alone makes the load fail, and the
    // developer is left without grids.
    other[0] = 3;
    cKWRefPtr<cVYRGrowthDeveloper> fresh(new cVYRGrowthDeveloper());
    EXPECT_FALSE(file.LoadRecord(*fresh, &other)) << "version 3";
    EXPECT_EQ(fresh->GetZonedCellsGrid(), nullptr);

    // Saved in a city of 64 cells, opened in one of 128: the tract grids would cover half of
    // it, and Init, which comes once the grids are read too, starts them afresh.
    testCity->SetCitySize(128 * 16.0f, 128 * 16.0f);
    fresh = new cVYRGrowthDeveloper();
    // The load itself succeeds, since the size of the city is compared only in Init.
    ASSERT_TRUE(file.LoadRecord(*fresh, &bytes));
    cKeptLog kept;
    KWSetLogService(&kept);
    ASSERT_TRUE(fresh->Init(tuning));
    KWClearLogService(&kept);
    const cIVYRZurGrid* zoned = fresh->GetZonedCellsGrid();
    ASSERT_NE(zoned, nullptr);
    // The width in tracts shifted back to cells: 32 tracts of 4 cells give 32 << 2 = 128.
    EXPECT_EQ(zoned->GetWidth() << zoned->GetCellSizeShift(), 128);
    EXPECT_EQ(fresh->GetZonedCellsGrid()->GetCellValue(2, 3), 0);
    ASSERT_EQ(kept.texts.size(), 1u);
    EXPECT_NE(kept.texts[0].find("does not cover the city"), std::string::npos);
    EXPECT_TRUE(fresh->GetGrowthCandidates()->empty()) << "drawn from a desirability gone";
    EXPECT_TRUE(fresh->GetDeclineCandidates()->empty());
    fresh->Shutdown();
    // Gives the city back its first size, after the developer that was initialised for the larger
    // one has shut down.
    testCity->SetCitySize(64 * 16.0f, 64 * 16.0f);
}

// A saved developer's desirability lies between its base with every effect at its lowest and at
// its highest, and a tract's population is never below none: cells beyond, as a damaged save
// holds them, load reset to the base and to none, logged. A population above the capacity that
// stands now, as a building burnt down since the last cycle leaves it, loads as it was saved.
TEST_F(GrowthDeveloper, SavedTractCellsBeyondWhatTheTuningGivesLoadResetAndLogged)
{
    // A base of 100 with one curve that adds up to 40 and one that takes off up to 120 allows
    // desirabilities from -20 to 140.
    SetPropertySint32(tuning, 0x87cd6357, 100);
    SetPropertyFloat32Array(tuning, 0x87cd6341, {0, 0, 100, 40});
    SetPropertyFloat32Array(tuning, 0x87cd634a, {0, 0, 255, -120});
    buildings.records[0x600] = _GrowthRecord(1, 1, 0x1010, 10);
    cVYRGrowthDeveloper& d = Developer();
    DeliverStateChange(Target(), Lot({4, 4, 5, 5}, 0x600), kVYRLotStateEmpty, kVYRLotStateOccupied,
                       1);
    // The limits 140 and -20 load as saved. One step beyond them, 141 and -21, and both ends of
    // the 16-bit range go back to the base of 100. Among the populations -3 becomes 0. Four resets
    // there and one here make the 5 in the log line.
    const struct
    {
        Sint32 x, z;
        Sint16 saved, loaded;
    } desirabilities[] = {{0, 0, 140, 140}, {1, 0, -20, -20},    {2, 0, 141, 100},
                          {3, 0, -21, 100}, {0, 2, -32768, 100}, {1, 2, 32767, 100}},
      populations[] = {{1, 1, 10, 10}, {1, 2, -3, 0}, {2, 1, 50, 50}};
    for (const auto& c : desirabilities)
        d.GetDesirabilityGrid()->SetCellValue(c.x, c.z, c.saved);
    for (const auto& c : populations)
        d.GetPopulationGrid()->SetCellValue(c.x, c.z, c.saved);
    // Leaves tract (2, 1) with no capacity under a population of 50, the case that has to load
    // unchanged.
    d.GetExistingCapacityGrid()->SetCellValue(2, 1, 0);

    cScratchSaveFile file;
    cKWRefPtr<cVYRGrowthDeveloper> loaded = file.RoundTrip(d);
    ASSERT_TRUE(loaded);
    cKeptLog kept;
    KWSetLogService(&kept);
    // The cells are checked here and not while the record is read, because the limits come from
    // the tuning. The log is hooked up around Init alone, so the line that is counted comes from
    // it.
    ASSERT_TRUE(loaded->Init(tuning));
    KWClearLogService(&kept);
    for (const auto& c : desirabilities)
        EXPECT_EQ(loaded->GetDesirabilityGrid()->GetCellValue(c.x, c.z), c.loaded)
            << c.x << "," << c.z;
    for (const auto& c : populations)
        EXPECT_EQ(loaded->GetPopulationGrid()->GetCellValue(c.x, c.z), c.loaded)
            << c.x << "," << c.z;
    ASSERT_EQ(kept.texts.size(), 1u);
    EXPECT_NE(kept.texts[0].find("Reset 5 saved tract cells"), std::string::npos) << kept.texts[0];
    EXPECT_NE(kept.texts[0].find("00001010"), std::string::npos) << kept.texts[0];
    loaded->Shutdown();
}

namespace
{

constexpr Uint32 kDesirabilityTestDemand = 0x1010;
// Two lists on an occupant that belong together: the ids of the developers it affects, and three
// values for each id in the same order.
constexpr Uint32 kDesirabilityTestRadiantIds = 0x4a5f7c4b;
constexpr Uint32 kDesirabilityTestRadiantValues = 0x4a5f7315;

// Tracked occupants and a city tuning float for the developer to read.
class cDesirabilityDevelopment : public cTestDevelopment
{
public:
    const std::vector<cKWRefPtr<cIVYROccupant>>* GetTrackedOccupants() const override
    {
        return &tracked;
    }
    Float32 GetCityTuningFloat() const override { return tuningFloat; }
    std::vector<cKWRefPtr<cIVYROccupant>> tracked;
    // The growth rate is multiplied by this, so 1 leaves it at the supply.
    Float32 tuningFloat = 1.0f;
};

// Hands out the grids the test sets; the rest answers nothing.
class cDesirabilityAura : public cStandIn<cIVYRAuraSimulator>
{
public:
    Sint8 GetAuraAtCell(Sint32, Sint32) override { return 0; }
    void AddTransientEffectOfKind(Float32, Float32, Uint32) override {}
    void AddTransientEffect(Float32, Float32, Float32, Float32) override {}
    Sint8 GetCityAura() override { return 0; }
    Sint8 GetHighestAura(Sint32*, Sint32*) override { return 0; }
    Sint8 GetLowestAura(Sint32*, Sint32*) override { return 0; }
    void EndStrike(Uint32) override {}
    cIVYRZurGridSint8* GetAuraGrid() override { return nullptr; }
    cIVYRZurGridSint8* GetTransientGrid() override { return transient; }
    cIVYRZurGridSint16* GetParkEffectGrid() override { return nullptr; }
    cIVYRZurGridSint16* GetServiceEffectGrid() override { return nullptr; }
    // Borrowed: the test holds the reference, and has to hold it as long as a developer may read
    // the grid.
    cIVYRZurGridSint8* transient = nullptr;
};

// Serves the land value and slope grids a test points it at, both null until then. The pointers
// are borrowed, so the test's own references have to last through the cycle.
class cDesirabilityLandValue : public cTestLandValue
{
public:
    cIVYRZurGridUint8* GetLandValueGrid() const override { return landValues; }
    cIVYRZurGridFloat32* GetSlopeGrid() const override { return slopes; }
    cIVYRZurGridUint8* landValues = nullptr;
    cIVYRZurGridFloat32* slopes = nullptr;
};

template <typename T>
cKWRefPtr<cVYRZurGrid<T>> _DesirabilityGrid(Sint32 cellSize)
{
    cKWRefPtr<cVYRZurGrid<T>> grid(new cVYRZurGrid<T>());
    grid->Init();
    // The size comes before the fill, because it decides how many cells there are to fill.
    grid->SetCellSize(cellSize);
    grid->Fill(T{});
    return grid;
}

} // namespace

class GrowthDesirability : public cDevelopmentTest
{
protected:
    void SetUp() override
    {
        cDevelopmentTest::SetUp();
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        s[kVYRSubsystemLandValueSimulator] = &values;
        s[kVYRSubsystemAuraSimulator] = &aura;
        CacheCitySubsystems();
        tuning = new cKWPropertyHolder();
        SetPropertyUint32(tuning, 0x21, kDesirabilityTestDemand);
        SetPropertyUint8(tuning, 0x87cd6300, 1);
        SetPropertyUint8(tuning, 0x87cd6330, 1);
        SetPropertyUint8(tuning, 0x87cd6332, 1);
        SetPropertyUint8(tuning, 0x87cd6310, 4);
        // Slices that do not run out while a test steps.
        cyclesPerMillisecond = VYRGetZurCyclesPerMillisecond();
        VYRSetZurCyclesPerMillisecond(1e9f);
    }
    void TearDown() override
    {
        // The rate is shared by the whole process, so the value found in SetUp goes back for the
        // tests that follow.
        VYRSetZurCyclesPerMillisecond(cyclesPerMillisecond);
        developer.Reset();
        tuning.Reset();
        buildings.tracked.clear();
        cDevelopmentTest::TearDown();
    }
    cVYRGrowthDeveloper& Developer()
    {
        // Replaces the developer of an earlier call, so a reference from that call must not be
        // used any more.
        developer = new cVYRGrowthDeveloper();
        EXPECT_TRUE(developer->Init(tuning));
        return *developer;
    }
    // The curve y = x over the values the tests use.
    void Identity(Uint32 property)
    {
        // A straight line through (-1000, -1000) and (1000, 1000), so an effect adds its source
        // value unchanged and the expected sums can be read off.
        SetPropertyFloat32Array(tuning, property, {-1000.0f, -1000.0f, 1000.0f, 1000.0f});
    }
    // Steps from a start until the cycle is idle again.
    static void RunCycle(cVYRGrowthDeveloper& d)
    {
        d.StartCycle();
        // The limit on the steps turns a cycle that does not end into a failed check instead of a
        // hang.
        for (int i = 0; i < 1000 && !d.IsCycleIdle(); ++i)
            d.Step(1000);
        EXPECT_TRUE(d.IsCycleIdle());
    }
    // Keeps the order of the list and drops the stage, for tests about which tracts are listed and
    // in what order.
    static std::vector<std::pair<Sint32, Sint32>> Tracts(
        const std::vector<sVYRGrowthCandidate>& candidates)
    {
        std::vector<std::pair<Sint32, Sint32>> out;
        for (const sVYRGrowthCandidate& c : candidates)
            out.push_back({c.x, c.z});
        return out;
    }

    cDesirabilityDevelopment buildings;
    cDesirabilityLandValue values;
    cDesirabilityAura aura;
    Float32 cyclesPerMillisecond = 1.0f;
    cKWRefPtr<cKWPropertyHolder> tuning;
    cKWRefPtr<cVYRGrowthDeveloper> developer;
};

TEST_F(GrowthDesirability, WithoutCurvesEveryTractHasTheBase)
{
    cVYRGrowthDeveloper& d = Developer();
    // Only zoned tracts can become candidates. These two are zoned, and the desirability is the
    // same all over the city.
    d.GetZonedCellsGrid()->SetCellValue(2, 3, 5);
    d.GetZonedCellsGrid()->SetCellValue(1, 0, 16);
    d.GetExistingCapacityGrid()->SetCellValue(1, 0, 100);
    driver.day = 40;
    d.StartCycle();
    // Collects the stages in which no sites are offered, despite its name. The question is put
    // before each step, so a stage is noted while its work is still to come.
    std::set<Uint32> offeringStages;
    for (int i = 0; i < 1000 && !d.IsCycleIdle(); ++i)
    {
        if (!d.CanOfferSites())
            offeringStages.insert(d.GetCycleStage());
        d.Step(1000);
    }
    EXPECT_EQ(offeringStages, (std::set<Uint32>{17, 18, 19, 20}));
    const cIVYRZurGridSint16& desirability = *d.GetDesirabilityGrid();
    for (Sint32 x = 0; x < desirability.GetWidth(); ++x)
        for (Sint32 z = 0; z < desirability.GetHeight(); ++z)
            ASSERT_EQ(desirability.GetCellValue(x, z), 80) << x << " " << z;
    // Listed with x outer, z inner; equal desirability keeps that order.
    EXPECT_EQ(Tracts(*d.GetGrowthCandidates()),
              (std::vector<std::pair<Sint32, Sint32>>{{1, 0}, {2, 3}}));
    // 80 is the base and, with no tuning for them, the growth and the decline threshold too. A
    // tract that just reaches it is listed for growth and not for decline.
    EXPECT_TRUE(d.GetDeclineCandidates()->empty());
    // 80 percent of the capacity of 100.
    EXPECT_EQ(d.GetPopulationGrid()->GetCellValue(1, 0), 80);
    // The point evaluation takes cells, so (5, 9) lies in tract (1, 2).
    EXPECT_EQ(d.GetDesirabilityAt(5, 9), 80);
}

TEST_F(GrowthDesirability, NewDaysAndIdleSlicesEachRunAStage)
{
    cVYRGrowthDeveloper& d = Developer();
    cIKWMessageTarget& target = *static_cast<cIKWMessageTarget*>(&d);
    // StartCycle takes its start day from the driver, so the day is set first. On day 20 that
    // makes 8 days against stage 4, which is late.
    driver.day = 12;
    d.StartCycle();
    cKWRefPtr<cKWMessage> day(new cKWMessage(kVYRMessageZurNewDay));
    EXPECT_TRUE(target.DoMessage(day));
    EXPECT_EQ(d.GetCycleStage(), 2u);
    cKWRefPtr<cKWMessage> idle(new cKWMessage(kVYRMessageZurIdle));
    idle->SetData(3, 4);
    EXPECT_TRUE(target.DoMessage(idle));
    EXPECT_EQ(d.GetCycleStage(), 3u);
    // Day 20 and stage 4 after the step: the cycle has fallen behind.
    driver.day = 20;
    EXPECT_FALSE(target.DoMessage(day));
    EXPECT_EQ(d.GetCycleStage(), 4u);
}

TEST_F(GrowthDesirability, SourcesOfOtherCellSizesAreMeanedOrSpread)
{
    Identity(0x87cd6340); // land value
    Identity(0x87cd6398); // slope
    Identity(0x87cd6397); // transient
    // With a base of 0 a tract holds just the sum of its effects.
    SetPropertySint32(tuning, 0x87cd6357, 0);
    // Two source grids are finer than the tracts of 4 cells and are averaged; the third is coarser
    // and lends one value to several tracts.
    auto land = _DesirabilityGrid<Uint8>(2);
    auto slope = _DesirabilityGrid<Float32>(8);
    auto transient = _DesirabilityGrid<Sint8>(2);
    values.landValues = land;
    values.slopes = slope;
    aura.transient = transient;
    // Tract (1, 1) covers the two-cell source cells (2..3, 2..3).
    land->SetCellValue(2, 2, 10);
    land->SetCellValue(3, 2, 20);
    land->SetCellValue(2, 3, 30);
    land->SetCellValue(3, 3, 41);
    transient->SetCellValue(2, 2, -1);
    // One eight-cell slope cell covers tracts (0..1, 0..1).
    slope->SetCellValue(0, 0, 2.7f);
    // Covers tracts (2..3, 0..1) and counts as -3: a slope loses its fraction towards zero, while
    // a mean of whole numbers rounds down.
    slope->SetCellValue(1, 0, -3.9f);
    cVYRGrowthDeveloper& d = Developer();
    RunCycle(d);
    const cIVYRZurGridSint16& desirability = *d.GetDesirabilityGrid();
    // 101 / 4 = 25, plus the slope's 2, and -1 / 4 rounds down to -1.
    EXPECT_EQ(desirability.GetCellValue(1, 1), 25 + 2 - 1);
    EXPECT_EQ(desirability.GetCellValue(0, 0), 2);
    EXPECT_EQ(desirability.GetCellValue(2, 0), -3);
    EXPECT_EQ(desirability.GetCellValue(3, 1), -3);
    EXPECT_EQ(desirability.GetCellValue(4, 4), 0);
    // The point evaluation reads the cell itself.
    EXPECT_EQ(d.GetDesirabilityAt(7, 7), 41 + 2);
    // Cell (4, 4) lies in source cell (4 / 2, 4 / 2) = (2, 2), which has the land value 10 and the
    // transient -1. In its tract that same 10 is averaged with three others.
    EXPECT_EQ(d.GetDesirabilityAt(4, 4), 10 + 2 - 1);
    EXPECT_EQ(d.GetDesirabilityAt(8, 0), -3);
}

TEST_F(GrowthDesirability, TheShortestTripOfATractCounts)
{
    Identity(0x87cd6347);
    auto trips = _DesirabilityGrid<Uint8>(1);
    traffic.tripLengths = trips;
    // This cell and the next lie in tract (1, 0), and the shorter trip, 3, counts. The zeros
    // around them stand for no trip, or the result would be 0. Tract (0, 0) has no trip at all and
    // gets 255.
    trips->SetCellValue(4, 0, 7);
    trips->SetCellValue(7, 3, 3);
    cVYRGrowthDeveloper& d = Developer();
    RunCycle(d);
    EXPECT_EQ(d.GetDesirabilityGrid()->GetCellValue(0, 0), 80 + 255);
    EXPECT_EQ(d.GetDesirabilityGrid()->GetCellValue(1, 0), 80 + 3);
    // Trips are left out of the point evaluation.
    EXPECT_EQ(d.GetDesirabilityAt(7, 3), 80);
}

TEST_F(GrowthDesirability, RadiantBuildingsSpreadOnePerStep)
{
    SetPropertySint32(tuning, 0x87cd6357, 0);
    // Puts an occupant in the middle of a cell, 16 units wide, and gives it ids and their values.
    // Each id takes three values: the radius, then two strengths, the last for the edge.
    const auto place = [this](Sint32 cx, Sint32 cz, std::vector<Uint32> ids,
                              std::vector<Float32> spread)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        occupant->SetPosition(cx * 16.0f + 8.0f, 0.0f, cz * 16.0f + 8.0f);
        SetPropertyUint32Array(occupant->GetPropertyHolder(), kDesirabilityTestRadiantIds, ids);
        SetPropertyFloat32Array(occupant->GetPropertyHolder(), kDesirabilityTestRadiantValues,
                                spread);
        buildings.tracked.push_back(cKWRefPtr<cIVYROccupant>(occupant.get()));
    };
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    // The developer's id is second in the list, so its values start at index 3: radius 4 and
    // strength 40. Reading the first three would spread nothing.
    place(2, 2, {7, kDesirabilityTestDemand}, {0, 0, 0, 4, 40, 40});
    place(10, 2, {kDesirabilityTestDemand}, {4, 40});               // too short
    place(14, 2, {7}, {4, 40, 40});                                  // another developer's
    place(18, 2, {kDesirabilityTestDemand}, {4, nan, 40});           // no number
    place(22, 2, {kDesirabilityTestDemand}, {inf, 40, 40});          // no finite radius
    place(26, 2, {kDesirabilityTestDemand}, {4, 40, -inf});          // no finite edge
    place(30, 2, {kDesirabilityTestDemand}, {4, 30, 30});
    cVYRGrowthDeveloper& d = Developer();
    // The test enters at stage 14, so no earlier stage has prepared the working grid.
    d.GetWorkingDesirabilityGrid()->Fill(0);
    d.SetCycleState(14, 0);
    // This step ends stage 14. Stage 15 then spreads one building in a call and stays at 15 while
    // more are left, so the next step handles just the first building.
    d.Step(5);
    ASSERT_EQ(d.GetCycleStage(), 15u);
    d.Step(5);
    EXPECT_EQ(d.GetCycleStage(), 15u);
    const cIVYRZurGridSint16& working = *d.GetWorkingDesirabilityGrid();
    EXPECT_EQ(working.GetCellValue(0, 0), 40);
    // The skipped ones are passed in the same call as the last one.
    d.Step(5);
    EXPECT_EQ(d.GetCycleStage(), 16u);
    EXPECT_EQ(working.GetCellValue(7, 0), 30);
    // Cells 10 to 26 of the five skipped buildings fall into these tracts, as 10 / 4 = 2 and 26 /
    // 4 = 6.
    for (Sint32 x : {2, 3, 4, 5, 6})
        EXPECT_EQ(working.GetCellValue(x, 0), 0) << x;
}

TEST_F(GrowthDesirability, PopulationTargetsFollowTheDesirability)
{
    struct sCase
    {
        Sint16 desirability;
        Uint16 existing;
        Sint16 population;
    };
    // The population is the capacity times the desirability in percent, with the percentage held
    // between 0 and 100: 150 gives the full 100, and -20 gives 0. Halves go to the even number, so
    // 5 at 50 percent is 2 and 7 is 4.
    const sCase cases[] = {{150, 100, 100}, {-20, 100, 0}, {50, 5, 2}, {50, 7, 4}, {80, 1000, 800}};
    cVYRGrowthDeveloper& d = Developer();
    for (Sint32 i = 0; i < static_cast<Sint32>(std::size(cases)); ++i)
    {
        d.GetWorkingDesirabilityGrid()->SetCellValue(i, 1, cases[i].desirability);
        d.GetExistingCapacityGrid()->SetCellValue(i, 1, cases[i].existing);
    }
    // Two steps from here run stages 17 and 18 and stop at 19, with the populations set.
    d.SetCycleState(17, 0);
    d.Step(5);
    d.Step(1000);
    EXPECT_EQ(d.GetCycleStage(), 19u);
    for (Sint32 i = 0; i < static_cast<Sint32>(std::size(cases)); ++i)
        EXPECT_EQ(d.GetPopulationGrid()->GetCellValue(i, 1), cases[i].population)
            << cases[i].desirability << " " << cases[i].existing;
}

TEST_F(GrowthDesirability, UnmetCapacityIsReportedByItsChange)
{
    // Demand 0x3000 is looked up as 0x23000, and the property after it switches the report on.
    SetPropertyUint32(tuning, 0x87cd6301, 0x3000);
    SetPropertyBool(tuning, 0x87cd6356, true);
    cTestDemand& record = demands.demands[0x23000];
    cVYRGrowthDeveloper& d = Developer();
    ASSERT_EQ(d.GetDemandRecord(), &record);
    d.GetWorkingDesirabilityGrid()->SetCellValue(0, 0, 30);
    d.GetWorkingDesirabilityGrid()->SetCellValue(1, 0, -50);
    d.GetWorkingDesirabilityGrid()->SetCellValue(2, 0, 120);
    for (Sint32 x = 0; x < 3; ++x)
        d.GetPopulationGrid()->SetCellValue(x, 0, 200);
    *d.GetGrowthCandidates() = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    // Enters at stage 19 with grids and candidates set by hand, since the stages that would fill
    // them do not run here.
    d.SetCycleState(19, 0);
    d.Step(5);
    // The second tract, at -50, counts with its whole population of 200, and the other two bring
    // 100 together. The second half bears this out: taking 150 off that tract takes 150 off the
    // total.
    EXPECT_EQ(d.GetReportedUnmetCapacity(), 300);
    EXPECT_FLOAT_EQ(record.pendingNeed, 300.0f);
    EXPECT_EQ(d.GetCycleStage(), 20u);
    // Only the difference to what was reported goes to the record.
    d.GetPopulationGrid()->SetCellValue(1, 0, 50);
    d.SetCycleState(19, 0);
    d.Step(5);
    EXPECT_EQ(d.GetReportedUnmetCapacity(), 150);
    // 300 and the change of -150. Adding the new total instead would leave the record at 450.
    EXPECT_FLOAT_EQ(record.pendingNeed, 150.0f);
}

TEST_F(GrowthDesirability, StageCurvesShareOutTheGrowthStages)
{
    // Two stages with flat curves, 10 for the first and 30 for the second, so the argument 5 has
    // no influence. The higher stage is served first from the head of the list: 30 percent of ten
    // candidates gives three at stage 2. The rest get stage 1, though its curve says only 10.
    SetPropertyUint8(tuning, 0x87cd6360, 2);
    SetPropertyFloat32Array(tuning, 0x87cd6361, {0.0f, 10.0f, 100.0f, 10.0f});
    SetPropertyFloat32Array(tuning, 0x87cd6362, {0.0f, 30.0f, 100.0f, 30.0f});
    cVYRGrowthDeveloper& d = Developer();
    std::vector<sVYRGrowthCandidate>& candidates = *d.GetGrowthCandidates();
    for (Sint32 i = 0; i < 10; ++i)
        candidates.push_back({i, 0, 1});
    d.AssignGrowthStages(5.0f);
    std::vector<Sint32> stages;
    for (const sVYRGrowthCandidate& c : candidates)
        stages.push_back(c.stage);
    EXPECT_EQ(stages, (std::vector<Sint32>{2, 2, 2, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(GrowthDesirability, GrowthRateFollowsTheZoneGroupsSupply)
{
    // Each zone group reads the supply of a demand of its own: group 1 this one, group 2 the next
    // and group 3 the last. The rate is that supply times the city's tuning value, 7 * 2 = 14 for
    // group 1. Group 4 has no such demand and gets 0.
    demands.demands[0x1001].supply = 7.0f;
    demands.demands[0x3001].supply = 5.0f;
    demands.demands[0x24001].supply = 3.0f;
    buildings.tuningFloat = 2.0f;
    struct sCase
    {
        Uint8 group;
        Float32 rate;
    };
    for (const sCase& c : {sCase{1, 14.0f}, sCase{2, 10.0f}, sCase{3, 6.0f}, sCase{4, 0.0f}})
    {
        SetPropertyUint8(tuning, 0x87cd6300, c.group);
        EXPECT_FLOAT_EQ(Developer().GetGrowthRate(), c.rate) << int(c.group);
    }
}

TEST_F(GrowthDesirability, DeclineOrderIsAscendingOrSaltedByPurpose)
{
    Identity(0x87cd6340);
    auto land = _DesirabilityGrid<Uint8>(4);
    values.landValues = land;
    SetPropertySint32(tuning, 0x87cd6357, 0);
    // Growth starts at 50 and decline lies below 40. The eight tracts from 0 to 28 decline, the
    // one at 60 grows, and the one at 45 falls between the two and appears in neither list.
    SetPropertySint32(tuning, 0x87cd6355, 50);
    SetPropertySint32(tuning, 0x87cd6354, 40);
    const std::vector<std::pair<Sint32, Sint32>> ascending = {
        {5, 0}, {0, 1}, {4, 0}, {1, 1}, {3, 0}, {2, 1}, {2, 0}, {3, 1}};
    // Steps of 4 keep the eight values apart, so the ascending order is not left to ties. The
    // coordinates are mixed so that scan order would not pass for it.
    for (size_t i = 0; i < ascending.size(); ++i)
        land->SetCellValue(ascending[i].first, ascending[i].second, static_cast<Uint8>(i * 4));
    land->SetCellValue(6, 6, 60);
    land->SetCellValue(7, 6, 45);
    for (Uint8 purpose : {1, 6})
    {
        SetPropertyUint8(tuning, 0x87cd6332, purpose);
        cVYRGrowthDeveloper& d = Developer();
        // Tracts are zoned by hand for each new developer, because one that is not zoned would not
        // be listed.
        for (const auto& [x, z] : ascending)
            d.GetZonedCellsGrid()->SetCellValue(x, z, 1);
        d.GetZonedCellsGrid()->SetCellValue(6, 6, 1);
        d.GetZonedCellsGrid()->SetCellValue(7, 6, 1);
        // Gathers the distinct orders seen over the five cycles.
        std::set<std::vector<std::pair<Sint32, Sint32>>> orders;
        for (int cycle = 0; cycle < 5; ++cycle)
        {
            RunCycle(d);
            const auto decline = Tracts(*d.GetDeclineCandidates());
            if (purpose == 1)
                EXPECT_EQ(decline, ascending);
            // Compared as sets, because the salt may change the order but not which tracts
            // decline.
            EXPECT_EQ(std::set(decline.begin(), decline.end()),
                      std::set(ascending.begin(), ascending.end()));
            orders.insert(decline);
            EXPECT_EQ(Tracts(*d.GetGrowthCandidates()),
                      (std::vector<std::pair<Sint32, Sint32>>{{6, 6}}));
        }
        // Purpose 1 has to give one order in all five cycles. For purpose 6 it is enough that a
        // single cycle differs from the others.
        EXPECT_EQ(orders.size() > 1, purpose == 6);
    }
}
