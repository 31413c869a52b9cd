/*
 * Applies recorded routes to the traffic simulator and checks what they leave behind: volumes by
 * network class, turn counts by cell, loads on traffic lots and used capacity on destination lots.
 * A route is a list of x, z and a code for the travel type, built by Record and handed to
 * ApplyTripPath with a trip count and a direction. Direction 0 is outbound, 1 the return and 2
 * both. Other tests cover free capacity, the validity of stored routes and the byte grids made
 * from volumes and congestion. Capacity lots count as offers only after a scan.
 */
#include "city/cVYRZurGrid.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/simulation/TrafficRouteFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

class TrafficTrips : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        RouteTunables();
    }
    Float32 Volume(Uint32 networkClass, Sint32 x, Sint32 z)
    {
        return traffic->GetModeVolumeGrid(networkClass)->GetValue(x, z);
    }
    // The turns form a table of four sides by four. On a road along x, side 0 faces lower x and
    // side 2 higher x, so travel towards higher x is entry 0 * 4 + 2 = 2 and the way back is entry
    // 2 * 4 + 0 = 8.
    Uint16 Turns(Sint32 x, Sint32 z, Uint32 t, bool back, Uint32 from, Uint32 to)
    {
        return traffic->GetCellModeRecord(x, z, t, back).turns[from * 4 + to];
    }
    // A lot of one cell a side at (x, z) offering capacity of the kind.
    cIVYRLot& CapacityLot(Sint32 x, Sint32 z, Uint32 kind, Uint32 capacity, Uint8 size = 1)
    {
        // The capacity is only written to the lot's properties here; its cells are not flagged and
        // the lot is not counted until ScanCapacities runs.
        cKWRefPtr<cVYRLot> lot(
            new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), size, size, 0));
        civicLots.lots.emplace_back(lot.get());
        traffic->SetLotCapacityValue(lot->GetPropertyHolder(), kind, capacity);
        return *lot;
    }
    Uint32 Used(cIVYRLot& lot, Uint32 kind)
    {
        return traffic->GetLotCapacityUsed(lot.GetPropertyHolder(), kind);
    }
    // Runs the capacity scan over the whole city.
    void ScanCapacities()
    {
        // Without the reset the scan would go on from where the cursor stands and could miss lots
        // added since.
        traffic->ResetScanCursor();
        EXPECT_TRUE(traffic->_ScanLotCapacities(1000000));
    }
};

} // namespace

TEST_F(TrafficTrips, LoadingAddsEachTypesVolumeAndCountsItsTurns)
{
    Traffic();
    RoadAlongX(10, 14, 10);
    // Two cells by car, then two on foot: code 1 loads the grid of class 1 and code 0 that of
    // class 0.
    const auto route = Record({{10, 10, 1}, {11, 10, 1}, {12, 10, 0}, {13, 10, 0}});
    const sVYRTrafficCellRect origin{9, 10, 9, 10};
    struct sCase
    {
        const char* what;
        bool ordinance;
        Uint32 count;
        Uint32 direction;
        Float32 car;
        Float32 walk;
    };
    // The ordinance cuts ten car trips to 8 and leaves walking alone, while a single car trip
    // still counts as 1 rather than vanishing.
    const sCase cases[] = {
        {"ten trips", false, 10, 0, 10, 10},
        {"ten trips under the car ordinance", true, 10, 0, 8, 10},
        {"one trip under the car ordinance", true, 1, 0, 1, 1},
        {"a round trip counts twice", false, 10, 2, 20, 20},
    };
    for (const sCase& c : cases)
    {
        // Volumes add up in the grids, so each case needs a new simulator and its own road.
        Traffic();
        RoadAlongX(10, 14, 10);
        trafficOrdinances.on.clear();
        if (c.ordinance)
            trafficOrdinances.on[0xa2bf1ddc] = std::make_unique<cTestOrdinance>();
        traffic->ApplyTripPath(route, c.count, origin, 14, 10, c.direction, 3);
        EXPECT_FLOAT_EQ(Volume(1, 10, 10), c.car) << c.what;
        EXPECT_FLOAT_EQ(Volume(1, 11, 10), c.car) << c.what;
        EXPECT_FLOAT_EQ(Volume(0, 12, 10), c.walk) << c.what;
        EXPECT_FLOAT_EQ(Volume(0, 13, 10), c.walk) << c.what;
        // A round trip puts both ways into one volume but splits its turns between the outbound
        // and the back record. Ten trips give a volume of 20 and 10 turns in each record.
        const Uint16 car = static_cast<Uint16>(c.direction == 2 ? c.car / 2 : c.car);
        const Uint16 walk = static_cast<Uint16>(c.direction == 2 ? c.walk / 2 : c.walk);
        // Entered from the origin's side; the last cell leaves towards the destination.
        EXPECT_EQ(Turns(10, 10, 1, false, 0, 2), car) << c.what;
        EXPECT_EQ(Turns(13, 10, 0, false, 0, 2), walk) << c.what;
        EXPECT_EQ(Turns(10, 10, 1, true, 2, 0), c.direction == 2 ? car : 0) << c.what;
    }
    trafficOrdinances.on.clear();
}

TEST_F(TrafficTrips, ABadCodeEndsTheRouteAndCountsSaturate)
{
    Traffic();
    RoadAlongX(10, 20, 10);
    const sVYRTrafficCellRect origin{9, 10, 9, 10};
    // A code that names no travel type ends the route where it stands.
    traffic->ApplyTripPath(Record({{12, 10, 1}, {13, 10, 9}, {14, 10, 9}}), 5, origin, 21, 10, 2,
                           1);
    // Five trips in both directions make 10 on the cell before the bad code, and nothing from that
    // code on.
    EXPECT_FLOAT_EQ(Volume(1, 12, 10), 10.0f);
    EXPECT_FLOAT_EQ(Volume(1, 13, 10), 0.0f);
    // Three times 30000 is 90000, more than a Uint16 holds; the count must stop at 65535 instead
    // of wrapping round to 24464.
    for (int i = 0; i < 3; ++i)
        traffic->ApplyTripPath(Record({{16, 10, 1}, {17, 10, 1}}), 30000, origin, 18, 10, 0, 1);
    EXPECT_EQ(Turns(17, 10, 1, false, 0, 2), 65535);
}

TEST_F(TrafficTrips, TrafficLotsAreLoadedOncePerPassage)
{
    Traffic();
    RoadAlongX(10, 20, 10);
    // Two cells of one traffic lot under the route, and its walkways.
    cVYRBuildingOccupant& station = CivicBuilding(12, 0x7001, 2, 10);
    SetPropertyUint8Array(static_cast<cIVYROccupant&>(station).GetPropertyHolder(), 0xe90e25a1,
                          {0x01, 0x80, 1, 6});
    traffic->SetLotCapacityValue(LotOf(station).GetPropertyHolder(), 1, 10);
    ASSERT_TRUE(SendState(*traffic, LotOf(station), 3));
    // A key of 0 means the cell has no lot record, so it is ruled out before the record is looked
    // up and dereferenced.
    const Uint32 key = traffic->GetLotKeyGrid()->GetValue(12, 10);
    ASSERT_NE(key, 0u);
    const sVYRTrafficCellRect origin{9, 10, 9, 10};
    traffic->ApplyTripPath(Record({{11, 10, 1}, {12, 10, 1}, {13, 10, 1}, {14, 10, 1}}), 7, origin,
                           15, 10, 0, 3);
    // The route crosses two cells of the lot, but the seven trips count once: 7, not 14.
    EXPECT_FLOAT_EQ(traffic->FindLotRecord(key)->load, 7.0f);
    traffic->ApplyTripPath(Record({{11, 10, 6}, {12, 10, 6}, {13, 10, 6}, {14, 10, 6}}), 5, origin,
                           15, 10, 0, 3);
    // Code 6 passes through the same cells without adding to the load, which would otherwise be
    // 12.
    EXPECT_FLOAT_EQ(traffic->FindLotRecord(key)->load, 7.0f);
}

TEST_F(TrafficTrips, TheTripThatFillsALotTakesItOffTheOfferOnce)
{
    Traffic();
    RoadAlongX(10, 20, 10);
    // The lot covers x 21 to 22 and z 9 to 10, so the route's last cell at (20, 10) lies right
    // beside it.
    cIVYRLot& lot = CapacityLot(21, 9, 1, 10, 2);
    ScanCapacities();
    ASSERT_EQ(traffic->GetCapacityLotCount(1), 1u);
    const sVYRTrafficCellRect origin{9, 10, 9, 10};
    const auto route = Record({{18, 10, 1}, {19, 10, 1}, {20, 10, 1}});
    // A return trip takes nothing.
    traffic->ApplyTripPath(route, 6, origin, 21, 10, 1, 1);
    EXPECT_EQ(Used(lot, 1), 0u);
    traffic->ApplyTripPath(route, 6, origin, 21, 10, 0, 1);
    EXPECT_EQ(Used(lot, 1), 6u);
    // The flag 0x2 marks a cell whose lot still offers capacity. Six of ten are used, so it
    // remains.
    EXPECT_EQ(traffic->GetCellFlags(22, 10) & 0x2, 0x2);
    // A round trip takes its places once, not twice: 6 + 4 = 10. That reaches the capacity, so the
    // flag goes from all four cells and the count of offering lots drops to 0.
    traffic->ApplyTripPath(route, 4, origin, 21, 10, 2, 1);
    EXPECT_EQ(Used(lot, 1), 10u);
    for (Sint32 x : {21, 22})
        for (Sint32 z : {9, 10})
            EXPECT_EQ(traffic->GetCellFlags(x, z) & 0x2, 0) << x << "," << z;
    EXPECT_EQ(traffic->GetCapacityLotCount(1), 0u);
    // Later trips add to the use; the offer is not taken off again, so the count of the lots
    // that offer this kind stays right for the others.
    CapacityLot(40, 40, 1, 5);
    traffic->ApplyTripPath(Record({{38, 40, 1}, {39, 40, 1}}), 1, origin, 40, 40, 0, 3);
    // The new scan counts the full lot again along with the one at (40, 40), which gives 2. The
    // next trip finds the lot already full before it arrives, so it raises the use to 13 and
    // leaves the count alone.
    ScanCapacities();
    ASSERT_EQ(traffic->GetCapacityLotCount(1), 2u);
    traffic->ApplyTripPath(route, 3, origin, 21, 10, 0, 1);
    EXPECT_EQ(Used(lot, 1), 13u);
    EXPECT_EQ(traffic->GetCapacityLotCount(1), 2u);
}

TEST_F(TrafficTrips, FreeCapacityNeedsRoomForEveryTraveller)
{
    Traffic();
    cIVYRLot& lot = CapacityLot(30, 30, 2, 50);
    struct sCase
    {
        Uint32 used;
        Uint32 needed;
        Uint8 kind;
        Sint16 x;
        bool free;
    };
    // Room is the capacity less the use: with 10 of 50 taken, 40 travellers fit and 41 do not. A
    // kind the lot does not offer, or a cell without a lot, has no room even for one.
    const sCase cases[] = {
        {0, 50, 2, 30, true},
        {10, 40, 2, 30, true},
        {10, 41, 2, 30, false},
        {0, 1, 1, 30, false},
        {0, 1, 2, 31, false},
        {0, 1, 7, 30, false},
        // Used past its capacity the lot has nothing left, not a wrapped-round plenty.
        {60, 1, 2, 30, false},
    };
    for (const sCase& c : cases)
    {
        // The use of a kind is stored four places after its capacity, so index 6 sets how much of
        // kind 2 is taken.
        traffic->SetLotCapacityValue(lot.GetPropertyHolder(), 4 + 2, c.used);
        sVYRTripRequest trip;
        trip.needed = c.needed;
        trip.capacityKind = c.kind;
        trip.destX = c.x;
        trip.destZ = 30;
        EXPECT_EQ(traffic->HasFreeCapacity(trip), c.free) << c.used << " " << c.needed;
    }
}

TEST_F(TrafficTrips, StoredRoutesStayValidWhileTheirTurnsDo)
{
    Traffic();
    RoadAlongX(10, 20, 10);
    // A switch from cars into buses at (15, 10) eastwards.
    sVYRTrafficCellRecord& change = traffic->GetCellConnection(15, 10);
    change.typeSwitch[1] = 0xF2FF;
    const auto car = Record({{10, 10, 1}, {11, 10, 1}, {12, 10, 1}});
    const auto bus = Record({{14, 10, 1}, {15, 10, 1}, {16, 10, 2}});
    struct sCase
    {
        const char* what;
        std::vector<Uint8> route;
        bool valid;
        bool validInStrike;
    };
    // The road runs along z = 10 only, so the turn to (11, 11) fails. Code 12 ends the check
    // before its far-off cell (9, 9) matters, and the car cells ahead of it decide.
    const sCase cases[] = {
        {"a car route", car, true, true},
        {"a route that changes type", bus, true, false},
        {"an empty route", {}, false, false},
        {"a turn the road does not make", Record({{10, 10, 1}, {11, 10, 1}, {11, 11, 1}}), false,
         false},
        {"a code that is no travel type ends it", Record({{10, 10, 1}, {11, 10, 1}, {9, 9, 12}}),
         true, true},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(traffic->IsPathStillValid(c.route), c.valid) << c.what;
    SetTransitFunding(0.0f);
    traffic->SetTransitRidership(100000);
    // State 1 is a running strike. The loop stops in the month it begins, before the strike can
    // end again.
    for (int month = 0; month < 200 && traffic->GetTransitStrikeState() != 1; ++month)
        SendTraffic(kVYRMessageZurNewMonth);
    ASSERT_EQ(traffic->GetTransitStrikeState(), 1u);
    // The strike rules out the route that switches to type 2 at (15, 10); the car routes are
    // judged as before.
    for (const sCase& c : cases)
        EXPECT_EQ(traffic->IsPathStillValid(c.route), c.validInStrike) << c.what << " in a strike";
}

TEST_F(TrafficTrips, PublishingTurnsVolumesAndCongestionIntoBytes)
{
    Traffic();
    auto& volumes = static_cast<cVYRZurGrid<Float32>*>(traffic->GetTrafficVolumeGrid())->GetRows();
    auto& ratios = static_cast<cVYRZurGrid<Float32>*>(traffic->GetCongestionRatioGrid())->GetRows();
    struct sCase
    {
        const char* what;
        Float32 volume;
        Float32 ratio;
        Uint8 volumeByte;
        Uint8 congestionByte;
    };
    // The curve's multiplier runs from 1 at 0 to 4 at 100; the byte scale is 255 / 3.
    const sCase cases[] = {
        {"no volume", 0.0f, 50.0f, 0, 0},
        {"a volume of 2600", 2600.0f, 0.0f, 255, 1},
        {"25 rounds to even", 25.0f, 0.0f, 2, 1},
        {"a multiplier just above one", 10.0f, 0.001f, 1, 1},
        {"half way", 10.0f, 50.0f, 1, 128},
        {"past the curve", 10.0f, 500.0f, 1, 255},
    };
    // The inputs are written straight into the grids, one case per x at z = 0. Volumes are divided
    // by ten and capped: 25 gives 2.5, hence 2, and 2600 gives 260, hence 255. A ratio of 50 gives
    // a multiplier of 2.5, and 1.5 * 85 = 127.5 rounds to 128. A cell with volume shows a
    // congestion of at least 1, one without shows 0 whatever its ratio.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        volumes[i][0] = cases[i].volume;
        ratios[i][0] = cases[i].ratio;
    }
    messages->AddTarget(&posts, kMsgTrafficMapChanged);
    // Clears messages queued earlier, so that the single one expected below can only come from
    // this publishing run.
    Deliver();
    traffic->ResetScanCursor();
    EXPECT_TRUE(traffic->_PublishTrafficGrids(1000000));
    const auto posted = Deliver();
    messages->RemoveTarget(&posts, kMsgTrafficMapChanged);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, kMsgTrafficMapChanged);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(traffic->GetTrafficVolumeByteGrid()->GetValue(static_cast<Sint32>(i), 0),
                  cases[i].volumeByte)
            << cases[i].what;
        EXPECT_EQ(traffic->GetCongestionByteGrid()->GetValue(static_cast<Sint32>(i), 0),
                  cases[i].congestionByte)
            << cases[i].what;
    }
}
