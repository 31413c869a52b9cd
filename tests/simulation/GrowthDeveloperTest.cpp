#include "tests/simulation/DevelopmentFixture.h"

#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/KeptLog.h"
#include "util/cPXRectBitGrid.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Building records and the densities zones allow, by zone type.
class cDensityDevelopment : public cTestDevelopment
{
public:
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
    record.capacities[demand] = capacity;
    return record;
}

bool _NewDay(cIKWMessageTarget& target)
{
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageZurNewDay));
    return target.DoMessage(message);
}

} // namespace

class GrowthDeveloper : public cDevelopmentTest
{
protected:
    void SetUp() override
    {
        cDevelopmentTest::SetUp();
        testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        CacheCitySubsystems();
        tuning = new cKWPropertyHolder();
        SetPropertyUint32(tuning, 0x21, 0x1010);
        SetPropertyUint8(tuning, 0x87cd6300, 1);
        SetPropertyUint8(tuning, 0x87cd6330, 1);
        SetPropertyUint8(tuning, 0x87cd6332, 1);
        SetPropertyUint8(tuning, 0x87cd6310, 4);
    }
    void TearDown() override
    {
        developer.Reset();
        tuning.Reset();
        cDevelopmentTest::TearDown();
    }
    // A developer of the tuning, initialised.
    cVYRGrowthDeveloper& Developer()
    {
        if (!developer)
            developer = new cVYRGrowthDeveloper();
        EXPECT_TRUE(developer->Init(tuning));
        return *developer;
    }
    cIKWMessageTarget& Target() { return *static_cast<cIKWMessageTarget*>(developer.get()); }
    // A lot over the cells whose building is of the id.
    static cKWRefPtr<cVYRLot> Lot(const KWRect& cells, Uint32 building)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(cells.left),
                                           static_cast<Uint8>(cells.top),
                                           static_cast<Uint8>(cells.right - cells.left + 1),
                                           static_cast<Uint8>(cells.bottom - cells.top + 1), 0));
        lot->SetBuildingTypeId(building);
        return lot;
    }
    Uint16 Existing(Sint32 tx, Sint32 tz) const
    {
        return developer->GetExistingCapacityGrid()->GetCellValue(tx, tz);
    }

    cDensityDevelopment buildings;
    cKWRefPtr<cKWPropertyHolder> tuning;
    cKWRefPtr<cVYRGrowthDeveloper> developer;
};

TEST_F(GrowthDeveloper, InitTakesItsGridsAndSubscriptionsOnce)
{
    cVYRGrowthDeveloper& d = Developer();
    auto* target = static_cast<cIKWMessageTarget*>(&d);
    const std::vector<cRecordingDriver::sSubscription>& events = driver.subscriptions[target];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 10u);
    EXPECT_EQ(events[1].kind, 4u);
    for (const auto& event : events)
    {
        EXPECT_EQ(event.name, "cVYRGrowthDeveloper");
        EXPECT_EQ(event.modeMask, 2u);
    }
    const std::pair<cIVYRZurGrid*, Uint32> grids[] = {
        {d.GetZonedCellsGrid(), 0x1001010},       {d.GetWorkingDesirabilityGrid(), 0x2101010},
        {d.GetDesirabilityGrid(), 0x2001010},     {d.GetPopulationGrid(), 0x3001010},
        {d.GetExistingCapacityGrid(), 0x5001010}, {d.GetMaximumCapacityGrid(), 0x6001010}};
    for (const auto& [grid, id] : grids)
    {
        ASSERT_NE(grid, nullptr) << std::hex << id;
        EXPECT_EQ(grid->GetGridID(), id);
        EXPECT_EQ(grid->GetCellSize(), 4);
        EXPECT_EQ(grid->GetWidth(), 16);
    }
    const VYRCellArea* scan = d.GetTractScan();
    ASSERT_NE(scan, nullptr);
    EXPECT_NE(scan->state, VYRCellArea::kFinished);

    cIVYRZurGridUint8* zoned = d.GetZonedCellsGrid();
    EXPECT_TRUE(d.Init(tuning)) << "a second Init changes nothing";
    EXPECT_EQ(d.GetZonedCellsGrid(), zoned);
    EXPECT_EQ(driver.subscriptions[target].size(), 2u);

    void* out = &d;
    EXPECT_FALSE(d.QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, &d) << "left untouched";
    cKWRefPtr<cIKWSerializableObject> record;
    ASSERT_TRUE(d.QueryInterface(kKWSerializableObjectIID, record.AsPPVoid()));
    EXPECT_EQ(record->GetClassID(), 0x0990c138u);
    record.Reset();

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
    const sCase cases[] = {{1, 1, 1}, {2, 2, 4}, {2, 3, 4}, {3, 5, 7}, {3, 6, 8}, {3, 7, 8},
                           {3, 8, 8}, {3, 4, 0}, {3, 1, 0}, {0, 1, 0}, {4, 1, 0}};
    SetPropertyUint8Array(tuning, 0x87cd6333, {30, 200});
    SetPropertyUint8(tuning, 0x87cd6330, 2);
    for (const sCase& c : cases)
    {
        SetPropertyUint8(tuning, 0x87cd6300, c.group);
        SetPropertyUint8(tuning, 0x87cd6332, c.purpose);
        cKWRefPtr<cVYRGrowthDeveloper> d(new cVYRGrowthDeveloper());
        ASSERT_TRUE(d->Init(tuning));
        sVYRSiteDescription site;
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

TEST_F(GrowthDeveloper, TuningIsReadInOrderWithItsDefaults)
{
    SetPropertyUint32(tuning, 0x21, 0x1020);
    SetPropertyUint8(tuning, 0x87cd6300, 2);
    SetPropertyUint32(tuning, 0x87cd6301, 0x1020);
    SetPropertyUint8(tuning, 0x87cd6310, 8);
    SetPropertyUint8(tuning, 0x87cd6330, 2);
    SetPropertyBool(tuning, 0x87cd633f, true);
    SetPropertyFloat32Array(tuning, 0x87cd6340, {0, 0, 10, 5});
    SetPropertyFloat32Array(tuning, 0x87cd6346, {0, 1});
    SetPropertyFloat32Array(tuning, 0x87cd634d, {0, 2});
    SetPropertySint32(tuning, 0x87cd6355, 60);
    SetPropertyBool(tuning, 0x87cd6356, true);
    SetPropertyUint8(tuning, 0x87cd6360, 3);
    SetPropertyFloat32Array(tuning, 0x87cd6362, {0, 0, 10, 10});
    SetPropertyUint8(tuning, 0x87cd6373, 9);
    SetPropertyUint8(tuning, 0x87cd6371, 4);
    SetPropertyFloat32Array(tuning, 0x87cd6380, {0.5f, 0.6f});
    SetPropertyUint8(tuning, 0x87cd6381, 7);
    SetPropertyUint32Array(tuning, 0x87cd63a0, {0x1010, 50, 0x1020, 25, 0x1010, 75, 9});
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
    for (const sPair& p :
         {sPair{0, 5, 8}, sPair{2, 7, 20}, sPair{-1, 0xfffffffc, 20}, sPair{3, 0xfffffffc, 20}})
    {
        Uint32 first = 0;
        Uint32 second = 0;
        d.GetIndexedPair(p.index, &first, &second);
        EXPECT_EQ(first, p.first) << p.index;
        EXPECT_EQ(second, p.second) << p.index;
    }

    // Initialised again: the defaults come back first, the kept values stay.
    d.Shutdown();
    for (Uint32 id : {0x87cd6340u, 0x87cd6355u, 0x87cd6356u, 0x87cd6310u, 0x87cd6381u, 0x87cd63a0u,
                      0xcab1ce3au, 0x87cd6301u})
        tuning->RemoveProperty(id, false);
    SetPropertySint32(tuning, 0x87cd6354, 70);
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
    KWSetLogService(&kept);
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
    d.Shutdown();
    SetPropertyUint8(tuning, 0x87cd6310, 0);
    Developer();
    EXPECT_EQ(d.GetTractSize(), 16) << "the tuning's 0 keeps the size";
}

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
    for (const sCase& c : {sCase{5, 94, false}, sCase{6, 94, true}, sCase{0, 10, true},
                           sCase{5, 95, true}, sCase{20, 50, false}})
    {
        d.SetCycleState(c.stage, c.startDay);
        EXPECT_EQ(_NewDay(Target()), c.answer) << c.stage << " " << c.startDay;
    }
    d.SetCycleState(0, 0);
    EXPECT_TRUE(d.IsCycleIdle());
    EXPECT_TRUE(d.CanOfferSites());
    d.StartCycle();
    EXPECT_EQ(d.GetCycleStage(), 1u);
    d.SetCycleState(17, 0);
    d.StartCycle();
    EXPECT_EQ(d.GetCycleStage(), 17u);
    EXPECT_FALSE(d.CanOfferSites());
}

TEST_F(GrowthDeveloper, ZoningRecountsTheTractsItTouches)
{
    budget.funds = 1000000;
    buildings.densities = {{1, 1.25f}, {3, 1.0f}, {4, 9.0f}};
    ASSERT_TRUE(Zone({4, 4, 5, 4}, 1));
    ASSERT_TRUE(Zone({6, 6, 6, 6}, 3));
    ASSERT_TRUE(Zone({7, 7, 7, 7}, 4));
    ASSERT_TRUE(Zone({8, 8, 9, 8}, 1));
    ASSERT_TRUE(Zone({60, 60, 63, 63}, 2));
    ASSERT_TRUE(Zone({0, 0, 0, 0}, 1));
    messages->ProcessQueue(100);
    cVYRGrowthDeveloper& d = Developer();
    cIVYRZurGridUint8* zoned = d.GetZonedCellsGrid();
    cIVYRZurGridUint16* capacity = d.GetMaximumCapacityGrid();
    zoned->Fill(99);
    capacity->Fill(99);

    cPXRectBitGrid cell({5, 5, 5, 5}, true);
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageZoningChange));
    message->SetDataPointer(2, &cell);
    EXPECT_TRUE(Target().DoMessage(message));
    EXPECT_EQ(zoned->GetCellValue(1, 1), 3) << "zones 1 and 3 take category 1, zone 4 not";
    EXPECT_EQ(capacity->GetCellValue(1, 1), 4) << "3.5 to the even 4";
    EXPECT_EQ(zoned->GetCellValue(2, 2), 99) << "only the tract of the cell";
    EXPECT_EQ(zoned->GetCellValue(0, 1), 99);

    d.RecountZoning(8, 8, 8, 8);
    EXPECT_EQ(zoned->GetCellValue(2, 2), 2);
    EXPECT_EQ(capacity->GetCellValue(2, 2), 2) << "2.5 to the even 2";
    d.RecountZoning(62, 62, 100, 200);
    EXPECT_EQ(zoned->GetCellValue(15, 15), 16);
    EXPECT_EQ(zoned->GetCellValue(14, 15), 99);
    d.RecountZoning(-10, -10, 1, 1);
    EXPECT_EQ(zoned->GetCellValue(0, 0), 1);
    EXPECT_EQ(zoned->GetCellValue(1, 0), 99);
    d.RecountZoning(-10, -10, -5, -5);
    EXPECT_EQ(zoned->GetCellValue(0, 0), 1) << "a rectangle outside counts the nearest tract";
}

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

TEST_F(GrowthDeveloper, ALotSpreadsItsCapacityOverItsTracts)
{
    buildings.records[0x600] = _GrowthRecord(1, 1, 0x1010, 10);
    buildings.records[0x601] = _GrowthRecord(1, 1, 0x1010, 7);
    buildings.records[0x602] = _GrowthRecord(2, 1, 0x1010, 5);
    buildings.records[0x603] = _GrowthRecord(1, 1, 0x1010, 65535);
    cVYRGrowthDeveloper& d = Developer();
    cIKWMessageTarget& target = Target();

    cKWRefPtr<cVYRLot> inside = Lot({4, 4, 5, 5}, 0x600);
    EXPECT_TRUE(DeliverStateChange(target, inside, kVYRLotStateEmpty, kVYRLotStateConstructing, 1));
    EXPECT_EQ(Existing(1, 1), 10);
    EXPECT_EQ(d.GetExistingCapacityTotal(), 10);

    cKWRefPtr<cVYRLot> across = Lot({3, 8, 4, 9}, 0x601);
    EXPECT_TRUE(DeliverStateChange(target, across, kVYRLotStateVacant, kVYRLotStateOccupied, 1));
    Sint32 anchorX = 0;
    Sint32 anchorZ = 0;
    across->GetAnchor(anchorX, anchorZ);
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
    d.GetZonedCellsGrid()->SetCellValue(2, 3, 7);
    d.GetDesirabilityGrid()->SetCellValue(3, 2, -40);
    d.GetPopulationGrid()->SetCellValue(1, 0, 300);
    d.GetMaximumCapacityGrid()->SetCellValue(0, 1, 900);
    d.GetWorkingDesirabilityGrid()->SetCellValue(0, 0, 55);

    cScratchSaveFile file;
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
    ASSERT_TRUE(loaded->Init(tuning));
    ASSERT_NE(loaded->GetWorkingDesirabilityGrid(), nullptr) << "made by Init";
    EXPECT_EQ(loaded->GetWorkingDesirabilityGrid()->GetCellValue(0, 0), 0);
    EXPECT_EQ(loaded->GetZonedCellsGrid()->GetCellValue(2, 3), 7) << "Init keeps what was read";
    loaded->Shutdown();

    std::vector<Uint8> other = bytes;
    other[0] = 2;
    cKWRefPtr<cVYRGrowthDeveloper> fresh(new cVYRGrowthDeveloper());
    EXPECT_FALSE(file.LoadRecord(*fresh, &other)) << "version 2";
    EXPECT_EQ(fresh->GetZonedCellsGrid(), nullptr);

    // Saved in a city of 64 cells, read in one of 128: the tract grids cover half of it.
    testCity->SetCitySize(128 * 16.0f, 128 * 16.0f);
    fresh = new cVYRGrowthDeveloper();
    cKeptLog kept;
    KWSetLogService(&kept);
    EXPECT_FALSE(file.LoadRecord(*fresh, &bytes));
    KWClearLogService(&kept);
    EXPECT_EQ(fresh->GetZonedCellsGrid(), nullptr);
    ASSERT_EQ(kept.texts.size(), 1u);
    EXPECT_NE(kept.texts[0].find("does not cover the city"), std::string::npos);
    testCity->SetCitySize(64 * 16.0f, 64 * 16.0f);
}
