/*
 * Tests the lot and its business unit against fake building, traffic and demand subsystems, whose
 * public fields a test fills in or reads back. The fixture puts the fakes in the test city and
 * caches them before a lot is made. Usage tests take capacities from a building record, set the
 * use on the lot, then check the shares, totals and traffic figures that follow. The last tests
 * write records to bytes, damage some and read them again.
 */
#include "tests/city/ZoneFixture.h"
#include "tests/simulation/DemandSimulatorStandIn.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include "city/cVYRBusinessUnit.h"
#include "city/cVYRLot.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"

namespace
{

constexpr Uint32 kFamily = 7;
// Neither key has the form 700 + level, so occupying a lot built with them leaves both unused.
constexpr Uint32 kKeyA = 0xa;
constexpr Uint32 kKeyB = 0xb;

// Building types by id; the capacity key of a level is family × 100 + level.
class cFakeBuildings : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
    {
        const auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    Uint32 GetDemandId(Uint32 family, Uint32 level) const override { return family * 100 + level; }
    void ReleaseConstructionResources(Uint16 amount) override { returned += amount; }
    std::map<Uint32, sVYRBuildingRecord> records;
    Uint32 returned = 0;
};

class cFakeTraffic : public cStandIn<cTestTrafficSimulator>
{
public:
    // One set of figures serves every lot, without range checks: column must be 0 or 1, the index
    // of a stored figure 0 to 2.
    Uint32 GetLotValue(cIVYRLot*, Uint32 column) const override { return values[column]; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32 index) const override { return stored[index]; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32 index, Sint32 value) override
    {
        stored[index] = value;
    }
    void GetTripClassShares(Uint32 wealthLevel, Float32 (&out)[3]) const override
    {
        askedWealth = wealthLevel;
        std::copy_n(shares, 3, out);
    }
    Float32 GetFreightRate() const override { return freightRate; }
    Uint32 values[2] = {};
    Sint32 stored[3] = {};
    Float32 shares[3] = {};
    Float32 freightRate = 0.0f;
    mutable Uint32 askedWealth = 0;
};

// Every demand goes wholly to the first wealth level.
class cFakeDemand : public cStandIn<cDemandSimulatorStandIn>
{
public:
    Uint32 GetDemandModelID() const override { return 0; }
    cIVYRDemand* GetDemand(Uint32, Uint32) override { return nullptr; }
    void UpdateBuildingContribution(Uint32, const Float32*, const Float32*) override {}
    Sint32 GetWorkforceFor(Uint32) override { return 0; }
    void GetDemandValues(std::map<Uint32, Sint32>&) override {}
    bool AddDemand(cIVYRDemand*) override { return true; }
    void GetWealthSplit(Float32 (&out)[4], Uint32 demandId, Uint32) override
    {
        asked = demandId;
        out[1] = 1.0f;
        out[2] = out[3] = 0.0f;
    }
    Uint32 asked = 0;
};

} // namespace

class Lot : public cZoneTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because testCity is needed here, and caching comes last. A
        // test that adds a subsystem later has to cache again, as the demand test does.
        cZoneTest::SetUp();
        testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        testCity->subsystems[kVYRSubsystemTrafficSimulator] = &traffic;
        CacheCitySubsystems();
    }
    // A 2 × 2 lot with building type 1: levels 1 and 2, or other keys.
    cKWRefPtr<cVYRLot> Developed(bool shared, cVYRCapacityGroup capacities = {
                                                  {kFamily * 100 + 1, 40}, {kFamily * 100 + 2, 40}})
    {
        sVYRBuildingRecord& record = buildings.records[1];
        record.purpose = kFamily;
        record.wealth = 2;
        record.ownCapacity = 30;
        record.shared = shared;
        record.capacities = std::move(capacities);
        cKWRefPtr<cVYRLot> lot(new cVYRLot(4, 4, 2, 2, 0));
        lot->Init();
        lot->SetBuildingTypeId(1);
        // The lot stops at construction; entering the occupied state is left to the test, because
        // that step fills the top level.
        lot->SetState(kVYRLotStateConstructing, 0, 0);
        return lot;
    }

    cFakeBuildings buildings;
    cFakeTraffic traffic;
};

TEST_F(Lot, GeometryFollowsTheFacing)
{
    // The cells stay 10 to 12 by 20 to 21; only the reading of them turns. Facings 1 and 3 swap
    // width and depth, and the anchor moves to another corner with each facing.
    const struct
    {
        Uint8 facing;
        Sint32 anchorX, anchorZ;
        Uint8 width, depth;
    } cases[] = {{0, 12, 20, 3, 2}, {1, 12, 21, 2, 3}, {2, 10, 21, 3, 2}, {3, 10, 20, 2, 3}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(10, 20, 3, 2, c.facing));
        Sint32 x1, z1, x2, z2, ax, az;
        lot->GetCellRect(x1, z1, x2, z2);
        EXPECT_EQ((std::vector<Sint32>{x1, z1, x2, z2}), (std::vector<Sint32>{10, 20, 12, 21}));
        lot->GetAnchor(ax, az);
        EXPECT_EQ(ax, c.anchorX) << int(c.facing);
        EXPECT_EQ(az, c.anchorZ) << int(c.facing);
        Uint8 w, d;
        lot->GetSize(w, d);
        EXPECT_EQ(w, c.width) << int(c.facing);
        EXPECT_EQ(d, c.depth) << int(c.facing);
        Float32 center[3];
        lot->GetCenter(center);
        // Cells are 16 units wide and the far cell counts in full: (10 + 13) / 2 × 16 = 184 and
        // (20 + 22) / 2 × 16 = 336.
        EXPECT_EQ(center[0], 184.0f);
        EXPECT_EQ(center[2], 336.0f);
    }
}

TEST_F(Lot, TakesTheZoneAndHeightOfItsPlace)
{
    budget.funds = 10;
    Manager();
    ASSERT_TRUE(Zone({3, 3, 3, 3}, 6));
    terrain.altitude = 12.5f;
    lotDeveloper.lotSlope = 0.25f;
    cKWRefPtr<cVYRLot> lot(new cVYRLot(2, 2, 2, 2, 1));
    EXPECT_EQ(lot->GetZoneType(), 6);
    lot->Init();
    EXPECT_EQ(lot->GetElevation(), 12.5f);
    EXPECT_EQ(lot->GetSlope(), 0.25f);
    EXPECT_EQ(lot->GetLevelledSlope(), 0.25f);
    const Uint8 drawn = lot->GetRandomByte();
    EXPECT_LT(drawn, 100);
    // A second Init keeps the height and the drawn byte.
    terrain.altitude = 99.0f;
    lot->Init();
    EXPECT_EQ(lot->GetElevation(), 12.5f);
    EXPECT_EQ(lot->GetRandomByte(), drawn);
    // Changes of at most 0.001 are not changes.
    lotDeveloper.lotSlope = 1.0f;
    // The slope staying 0.25, though the developer now answers 1, shows that a skipped change does
    // not ask for it again.
    lot->SetElevation(12.5f + 0.0009f);
    EXPECT_EQ(lot->GetElevation(), 12.5f);
    EXPECT_EQ(lot->GetSlope(), 0.25f);
    lot->SetElevation(13.0f);
    EXPECT_EQ(lot->GetSlope(), 1.0f);
}

TEST_F(Lot, LevellingRegistersItsCells)
{
    cKWRefPtr<cVYRLot> lot(new cVYRLot(0, 0, 2, 3, 0));
    // The height goes in before the flag, as levelling registers the cells at the height the lot
    // has then: 2 × 3 = 6 cells at 4.
    lot->SetElevation(4.0f);
    lot->SetFlags(0x01);
    ASSERT_EQ(terrain.levelled.size(), 6u);
    EXPECT_EQ((terrain.levelled[{1, 2}]), 4.0f);
    terrain.levelled.clear();
    // Bit 0 was already set, so nothing is registered; only its change counts. ReapplyFlags
    // registers the cells again for flags that stay the same.
    lot->SetFlags(0x11);
    EXPECT_TRUE(terrain.levelled.empty());
    lot->ReapplyFlags();
    EXPECT_EQ(terrain.levelled.size(), 6u);
    EXPECT_EQ(lot->GetFlags(), 0x11);
    lot->SetFlags(0x10);
    EXPECT_TRUE(terrain.levelled.empty());
}

TEST_F(Lot, ResolvesItsConfigurationAndBuildingType)
{
    cFakeConfiguration configuration;
    configuration.id = 77;
    configurations.byId[77] = &configuration;
    cKWRefPtr<cVYRLot> lot(new cVYRLot(0, 0, 1, 1, 0));
    lot->SetLotConfiguration(&configuration);
    // With true, the id of the configuration stands in for the building type the lot lacks; with
    // false the result is the plain 0.
    EXPECT_EQ(lot->GetBuildingTypeId(true), 77u);
    EXPECT_EQ(lot->GetBuildingTypeId(false), 0u);
    lot->SetState(kVYRLotStateDestroyed, 0, 0);
    EXPECT_EQ(lot->GetBuildingTypeId(true), 0u);
    // The snapshot of the message holds the configuration too.
    EXPECT_EQ(Posted(kMessageStateChanged).size(), 1u);
    // Init drops a configuration that was only set.
    lot->Init();
    EXPECT_EQ(lot->GetLotConfiguration(), nullptr);
    // Zero needs the snapshot gone too: the messages that Posted hands out above die with that
    // statement. The configuration lives on the stack, so no reference may outlast it.
    EXPECT_EQ(configuration.refs, 0u);
}

TEST_F(Lot, StateChangesPostSnapshotsAndFillTheTopLevel)
{
    // Days count from when the state is entered, so the day is set before Developed: 103 - 100 =
    // 3.
    simulator.day = 100;
    cKWRefPtr<cVYRLot> lot = Developed(false);
    EXPECT_EQ(lot->GetUsageGroups().size(), 1u);
    // Takes the message from construction out of the queue, so the next check sees only what the
    // repeated state posts, which is nothing.
    Posted(kMessageStateChanged);
    simulator.day = 103;
    EXPECT_EQ(lot->GetDaysInState(), 3u);
    lot->SetState(kVYRLotStateConstructing, 0, 0);
    EXPECT_TRUE(Posted(kMessageStateChanged).empty());

    lot->SetState(kVYRLotStateOccupied, 0, 0);
    // Completion gives back the 30 of ownCapacity and fills the highest level, key 702, with its
    // 40.
    EXPECT_EQ(buildings.returned, 30u);
    EXPECT_EQ(lot->GetUsedTotal(kFamily * 100 + 2), 40);
    EXPECT_EQ(lot->GetLevel(), 2);
    auto posted = Posted(kMessageStateChanged);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->GetData(1), 2u);
    EXPECT_EQ(posted[0]->GetData(2), 3u);
    EXPECT_EQ(posted[0]->GetData(3), 1u);
    cKWRefPtr<cIVYRLot> snapshot;
    ASSERT_TRUE(posted[0]->GetObject(2, kVYRLotIID, snapshot.AsPPVoid()));
    // The snapshot is a separate lot, taken after the fill, so it already shows the 40 in use.
    EXPECT_NE(snapshot.get(), lot.get());
    EXPECT_EQ(snapshot->GetState(), 3);
    EXPECT_EQ(snapshot->GetUsedTotal(kFamily * 100 + 2), 40);

    lot->SetState(kVYRLotStateVacant, 0, 9);
    EXPECT_EQ(lot->GetReason(), 9);
    EXPECT_EQ(lot->GetUsedTotal(kFamily * 100 + 2), 0);
    posted = Posted(kMessageStateChanged);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->GetData(4), 2u);

    simulator.day = 110;
    lot->SetCondition(4);
    // A new condition restarts the day count as well; otherwise this would be 110 - 103 = 7.
    EXPECT_EQ(lot->GetDaysInState(), 0u);
    posted = Posted(kMessageConditionChanged);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->GetData(2), 4u);
    EXPECT_EQ(cVYRLot().GetDaysInState(), 0u);
}

TEST_F(Lot, KeysOfAGroupShareItsSpace)
{
    for (bool shared : {true, false})
    {
        cKWRefPtr<cVYRLot> lot = Developed(shared, {{kKeyA, 100}, {kKeyB, 50}});
        lot->SetState(kVYRLotStateOccupied, 0, 0);
        EXPECT_EQ(lot->GetAvailableCapacity(kKeyA, false), 100);
        // 25 of 50 takes half the group, so a shared group leaves half of 100 for the other key.
        // Unshared, the first key in use shuts the other out.
        ASSERT_TRUE(lot->SetUsage(kKeyB, 25));
        EXPECT_EQ(lot->GetAvailableCapacity(kKeyA, false), shared ? 50 : 0) << shared;
        EXPECT_EQ(lot->GetAvailableCapacity(kKeyA, true), shared ? 50 : 0) << shared;
        EXPECT_FALSE(lot->SetUsage(0x999, 1));
        // Use is capped at what is available.
        ASSERT_TRUE(lot->SetUsage(kKeyA, 90));
        EXPECT_EQ(lot->GetUsedTotal(kKeyA), shared ? 50 : 0);
    }
}

TEST_F(Lot, TheHigherOfEqualLevelsWins)
{
    cKWRefPtr<cVYRLot> lot = Developed(true);
    lot->SetState(kVYRLotStateOccupied, 0, 0);
    // The top level came in full; half of it makes room for half of the first.
    ASSERT_TRUE(lot->SetUsage(kFamily * 100 + 2, 20));
    ASSERT_TRUE(lot->SetUsage(kFamily * 100 + 1, 30));
    // 30 asked, but only half of 40 is free, so both levels stand at 20 and the tie goes to level
    // 2.
    EXPECT_EQ(lot->GetUsedTotal(kFamily * 100 + 1), 20);
    EXPECT_EQ(lot->GetLevel(), 2);
    std::map<Uint32, Float32> shares;
    lot->GetKeyShares(shares);
    // The one group weighs the whole.
    EXPECT_FLOAT_EQ(shares[kFamily * 100 + 1], 0.5f);
    EXPECT_FLOAT_EQ(shares[kFamily * 100 + 2], 0.5f);
    Float32 ratio = 0;
    lot->GetOccupancyRatio(ratio);
    EXPECT_FLOAT_EQ(ratio, 1.0f);
}

TEST_F(Lot, EmptyGroupsAndZeroCapacitiesHoldNoShare)
{
    sVYRBuildingRecord& record = buildings.records[2];
    record.purpose = kFamily;
    record.wealth = 1;
    record.shared = true;
    record.capacities = {{kKeyA, 0}, {kKeyB, 10}};
    cKWRefPtr<cVYRLot> lot(new cVYRLot(0, 0, 1, 1, 0));
    lot->SetBuildingTypeId(2);
    lot->SetState(kVYRLotStateConstructing, 0, 0);
    lot->SetState(kVYRLotStateOccupied, 0, 0);
    // Writes past the cap of SetUsage, so that a use of 5 meets a capacity of 0. The share must
    // come out as 0, and kKeyB must keep all its room.
    lot->GetUsageGroups()[0][kKeyA] = 5;
    std::map<Uint32, Float32> shares;
    lot->GetKeyShares(shares);
    EXPECT_EQ(shares[kKeyA], 0.0f);
    Float32 ratio = -1;
    lot->GetOccupancyRatio(ratio);
    EXPECT_EQ(ratio, 0.0f);
    EXPECT_EQ(lot->GetAvailableCapacity(kKeyB, false), 10);
}

TEST_F(Lot, HandsOnTrafficFiguresThatMoveMoreThanATenth)
{
    cFakeDemand demand;
    testCity->subsystems[kVYRSubsystemDemandSimulator] = &demand;
    CacheCitySubsystems();
    cKWRefPtr<cVYRLot> lot(new cVYRLot(0, 0, 1, 1, 0));
    cKWRefPtr<cVYRLot> member = Developed(true);
    // Raised before the lot is occupied, to leave room for uses above the default 40.
    buildings.records[1].capacities[kFamily * 100 + 2] = 200;
    member->SetState(kVYRLotStateOccupied, 0, 0);
    // The stored figure starts at 100. 109 and 91 differ by 9 and leave it; 112 and 89 differ by
    // 12 and 11, over a tenth, and replace it.
    const struct
    {
        Uint16 used;
        Sint32 stored;
    } cases[] = {{109, 100}, {112, 112}, {91, 100}, {89, 89}};
    for (const auto& c : cases)
    {
        member->SetUsage(kFamily * 100 + 2, c.used);
        Float32 wealth[4] = {-1, 0, 0, 0};
        member->GetWealthTotals(wealth);
        EXPECT_EQ(wealth[0], -1.0f);
        EXPECT_EQ(wealth[1], c.used);
        EXPECT_EQ(demand.asked, kFamily * 100 + 2 + 1);
        // Clears the totals and puts the stored figure back to 100, so that each case starts from
        // the same base.
        lot->ClearTotals();
        traffic.stored[0] = 100;
        lot->AddTotalsFrom(member);
        EXPECT_EQ(lot->GetTotal(kFamily * 100 + 2), c.used);
        EXPECT_EQ(lot->GetTrafficFigure(1), c.used);
        EXPECT_EQ(traffic.stored[0], c.stored) << c.used;
    }
    // Traffic figures are numbered from 1 to 3; 0 and 4 lie outside and give 0.
    EXPECT_EQ(lot->GetTrafficFigure(0), 0.0f);
    EXPECT_EQ(lot->GetTrafficFigure(4), 0.0f);
    EXPECT_FALSE(lot->HasTrafficValue());
    traffic.values[1] = 3;
    EXPECT_TRUE(lot->HasTrafficValue());
}

TEST_F(Lot, LastReleaseLeavesTheBusinessUnit)
{
    cKWRefPtr<cVYRBusinessUnit> unit(new cVYRBusinessUnit());
    cVYRLot* lot = new cVYRLot(0, 0, 1, 1, 0);
    // A reference of the test's own keeps the lot readable after Shutdown has taken it out of the
    // unit.
    lot->AddRef();
    lot->Init();
    unit->AddLot(lot);
    unit->AddLot(lot);
    EXPECT_EQ(unit->GetLots().size(), 1u);
    EXPECT_EQ(lot->GetBusinessUnit(), unit.get());
    lot->Shutdown();
    EXPECT_TRUE(unit->GetLots().empty());
    EXPECT_EQ(lot->GetBusinessUnit(), nullptr);
    lot->Release();

    cKWRefPtr<cVYRLot> stranger(new cVYRLot(1, 1, 1, 1, 0));
    cKWRefPtr<cVYRLot> owner(new cVYRLot(2, 2, 1, 1, 0));
    // The link is set from the lot's side, without AddLot; RemoveLot clears it all the same, along
    // with the owner lot.
    stranger->SetBusinessUnit(unit);
    stranger->SetOwnerLot(owner);
    unit->RemoveLot(stranger);
    EXPECT_EQ(stranger->GetBusinessUnit(), nullptr);
    EXPECT_EQ(stranger->GetOwnerLot(), nullptr);
}

TEST_F(Lot, BusinessUnitRecordsRefuseOtherVersionsAndDamagedCounts)
{
    // Two bytes of version, then a four-byte count, low byte first. The last case, 0x000f4240,
    // claims 1000000 lots with no bytes behind them.
    const struct
    {
        const char* name;
        std::vector<Uint8> bytes;
        bool read;
    } cases[] = {
        {"no lots", {1, 0, 0, 0, 0, 0}, true},
        {"version 2", {2, 0, 0, 0, 0, 0}, false},
        {"endless count", {1, 0, 0xff, 0xff, 0xff, 0xff}, false},
        // A plain byte stream holds no references: the lots cannot be read.
        {"lots without references", {1, 0, 0x40, 0x42, 0x0f, 0}, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRBusinessUnit> unit(new cVYRBusinessUnit());
        cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(c.bytes));
        in->SetSwapBytes(true);
        EXPECT_EQ(unit->Read(*in), c.read) << c.name;
    }
}

namespace
{

std::vector<Uint8> _Saved(cVYRLot& lot)
{
    cKWRefPtr<cBytesWriteStream> out(new cBytesWriteStream());
    out->SetSwapBytes(true);
    // ASSERT_TRUE cannot stand in a function that returns a value, so a failed write is only noted
    // here.
    EXPECT_TRUE(lot.Write(*out));
    return out->bytes;
}

bool _Load(cVYRLot& lot, const std::vector<Uint8>& bytes)
{
    cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(bytes));
    in->SetSwapBytes(true);
    return lot.Read(*in);
}

} // namespace

TEST_F(Lot, RecordsComeBackWithTheirTripsAndDrawnByte)
{
    cKWRefPtr<cVYRLot> lot = Developed(false);
    lot->SetUsage(kKeyA, 30);
    lot->GetTripRecords().push_back({{1, 2}, {3}, 12, 3, 2, 1, 4, -5, 6, 1.5f, 9});
    const std::vector<Uint8> bytes = _Saved(*lot);
    cKWRefPtr<cVYRLot> back(new cVYRLot());
    ASSERT_TRUE(_Load(*back, bytes));
    EXPECT_TRUE(back->IsInitialized());
    EXPECT_EQ(back->GetRandomByte(), lot->GetRandomByte());
    EXPECT_EQ(back->GetUsageGroups(), lot->GetUsageGroups());
    ASSERT_EQ(back->GetTripRecords().size(), 1u);
    EXPECT_EQ(back->GetTripRecords()[0].destX, -5);
    EXPECT_EQ(back->GetTripRecords()[0].returnRoute, std::vector<Uint8>{3});
    // Writing the copy again compares every saved field at once, including those without a check
    // above.
    EXPECT_EQ(_Saved(*back), bytes);
}

TEST_F(Lot, RefusesToWriteMoreEntriesThanItsCountsHold)
{
    cKWRefPtr<cVYRLot> lot(new cVYRLot(1, 1, 1, 1, 0));
    lot->GetUsageGroups().resize(1);
    // The entry count is one byte, in which 256 would turn into 0. The refusal comes before the
    // first byte, so no half record is left in the stream.
    for (Uint32 key = 0; key < 256; ++key)
        lot->GetUsageGroups()[0][key] = 1;
    cKWRefPtr<cBytesWriteStream> out(new cBytesWriteStream());
    EXPECT_FALSE(lot->Write(*out));
    EXPECT_TRUE(out->bytes.empty());
}

TEST_F(Lot, DamagedRecordsAreRefusedNotWrapped)
{
    cKWRefPtr<cVYRLot> lot(new cVYRLot(2, 3, 2, 2, 1));
    lot->Init();
    // Each case changes one byte in a copy of this record. The lot covers x 2 to 3, so a left edge
    // of 9 lies past its right edge.
    const std::vector<Uint8> good = _Saved(*lot);
    // Offsets in a version 8 record: flags 6, rectangle 7..10, facing 27, state 28, condition
    // 29, zone 30; the trip count comes before the last byte.
    const struct
    {
        const char* name;
        size_t at;
        Uint8 value;
    } cases[] = {
        {"inverted rectangle", 7, 9},
        {"outside the city", 9, 200},
        {"facing", 27, 4},
        {"state", 28, 7},
        {"condition", 29, 7},
        {"zone type", 30, 16},
        {"version 9", 1, 9},
    };
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = good;
        bytes[c.at] = c.value;
        cKWRefPtr<cVYRLot> back(new cVYRLot());
        EXPECT_FALSE(_Load(*back, bytes)) << c.name;
    }
    // A trip count beyond the bytes left.
    std::vector<Uint8> bytes = good;
    // The count fills the four bytes before the last one. With 0x7f in its third byte it claims
    // 0x7f0000 = 8323072 trips, while one byte is left.
    bytes[bytes.size() - 3] = 0x7f;
    cKWRefPtr<cVYRLot> back(new cVYRLot());
    EXPECT_FALSE(_Load(*back, bytes));
}
