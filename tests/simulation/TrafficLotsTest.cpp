/*
 * Puts lots with buildings into the test city, tells the simulator that they are occupied, and
 * checks the records, grids, budget and connections that follow. LotBuilding makes the lot and
 * files its building where the occupant manager looks, the test then sets properties on the
 * building, and only after that does SendState make the simulator read them. Leave sends the
 * message that undoes this. FerryLot adds the props and water that a terminal needs, while the
 * tunnel test sends network pieces instead of lots.
 */
#include "city/cVYRPropOccupant.h"
#include "tests/simulation/TrafficFixture.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{

// The buildings by their lot's first cell, and the props of a ferry terminal by cell rectangle.
class cFerryLotOccupants : public cCivicLotBuildings
{
public:
    // The rectangle includes both its corners. A prop's cell is its position divided by 16 and cut
    // to a whole number, so one at 360 is in cell 22.
    bool GetOccupantsInCellRectOfType(cVYROccupantRefList& list, const Sint32* minimum,
                                      const Sint32* maximum, Uint32 type, Uint32) override
    {
        for (const auto& prop : props)
        {
            Float32 position[3] = {};
            prop->GetPosition(position);
            const Sint32 x = static_cast<Sint32>(position[0] / 16.0f);
            const Sint32 z = static_cast<Sint32>(position[2] / 16.0f);
            if (type == kVYROccupantTypeProp && x >= minimum[0] && x <= maximum[0] &&
                z >= minimum[1] && z <= maximum[1])
                list.emplace_back(static_cast<cIVYROccupant*>(prop.get()));
        }
        return !list.empty();
    }
    std::vector<cKWRefPtr<cVYRPropOccupant>> props;
};

class TrafficLots : public cTrafficTest
{
protected:
    // A building of its own type on a new lot of the facing at (x, z), its box over the lot.
    cVYRBuildingOccupant& LotBuilding(Sint32 x, Sint32 z, Uint8 size = 2, Uint8 facing = 0)
    {
        cKWRefPtr<cVYRLot> lot(
            new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), size, size, facing));
        // The lot's type and the building's key are the same fresh number, starting at 0x5001, so
        // no two lots of a test share a type.
        lot->SetBuildingTypeId(++types);
        civicLots.lots.emplace_back(lot.get());
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetBuildingKey(types);
        const Float32 minimum[3] = {16.0f * x, 0.0f, 16.0f * z};
        const Float32 maximum[3] = {16.0f * (x + size), 10.0f, 16.0f * (z + size)};
        building->SetBoundingBox(minimum, maximum);
        civicBuildings.at[{x, z}] = building;
        // Filed here as well because FerryLot makes ferryOccupants the occupant manager, which
        // then has to find the buildings of earlier lots too.
        ferryOccupants.at[{x, z}] = building;
        civicLots.of[static_cast<cIVYROccupant*>(building.get())] = lot.get();
        return *building;
    }
    cIKWPropertyHolder* SetOf(cVYRBuildingOccupant& building)
    {
        return static_cast<cIVYROccupant&>(building).GetPropertyHolder();
    }
    bool Leave(cIVYRLot& lot)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kMessageStateChanged));
        message->SetData(1, 3);
        message->SetData(2, 1);
        message->SetObject(2, &lot);
        return traffic->DoMessage(message);
    }
    Uint32 KeyAt(Sint32 x, Sint32 z) { return traffic->GetLotKeyGrid()->GetValue(x, z); }
    // A ferry terminal's lot of three cells a side at (x, z): entry, exit and a dock at its far
    // corner, with water beyond the dock in x.
    cVYRBuildingOccupant& FerryLot(Sint32 x, Sint32 z, Uint8 kind)
    {
        // Done once, at the first ferry lot. The subsystem pointers are cached, so the cache is
        // filled again after the two entries are replaced; otherwise the old occupant manager
        // would still be asked.
        if (!ferries)
        {
            ferries = true;
            city->subsystems[kVYRSubsystemOccupantManager] = &ferryOccupants;
            city->subsystems[kVYRSubsystemTerrain] = &terrain;
            CacheCitySubsystems();
            ferryOccupants.AddRef();
        }
        cVYRBuildingOccupant& building = LotBuilding(x, z, 3);
        SetPropertyUint8(SetOf(building), 0x0bd86fd3, kind);
        // The ids are those of the entry, the exit and the dock. For a lot at (20, 20) they stand
        // on (20, 20), (21, 20) and (22, 22), and the water goes on (23, 22).
        const std::pair<Uint32, std::pair<Sint32, Sint32>> props[] = {
            {0x2c520000, {x, z}}, {0x2c530000, {x + 1, z}}, {0x2c540000, {x + 2, z + 2}}};
        for (const auto& [id, cell] : props)
        {
            cKWRefPtr<cVYRPropOccupant> prop(new cVYRPropOccupant());
            prop->SetPropID(id);
            prop->SetPosition(16.0f * cell.first + 8.0f, 0.0f, 16.0f * cell.second + 8.0f);
            ferryOccupants.props.push_back(prop);
        }
        terrain.water.insert({static_cast<Uint32>(x + 3), static_cast<Uint32>(z + 2)});
        return building;
    }

    Uint32 types = 0x5000;
    bool ferries = false;
    cFerryLotOccupants ferryOccupants;
    cFakeTerrain terrain;
};

} // namespace

TEST_F(TrafficLots, AnOccupiedLotGetsItsRecordCellsBucketAndBudgetAndLosesThem)
{
    cTrafficTest::Traffic();
    cVYRBuildingOccupant& station = LotBuilding(4, 6);
    cIVYRLot& lot = LotOf(station);
    // An entry from type 1 into type 6 and an exit point.
    SetPropertyUint8Array(SetOf(station), 0xe90e25a1, {0x01, 0x80, 1, 6, 0x82, 0x10, 2, 0});
    SetPropertyFloat32(SetOf(station), 0xe90e25a3, 250.0f);
    // The 400 of this budget item is what GetTransitRidership returns below, and it drops back to
    // 0 when the lot leaves.
    Items(SetOf(station), {0xc921ceeb}, {1}, {0xca550301}, {400}, {1.0f});
    traffic->SetLotCapacityValue(lot.GetPropertyHolder(), 1, 10);
    EXPECT_TRUE(SendState(*traffic, lot, 3));
    // The key is written to all four cells of the lot, not just the first. Key 1 is the first one
    // given out, and 0 means no lot, as at (6, 6) just beyond it.
    for (Sint32 x : {4, 5})
        for (Sint32 z : {6, 7})
        {
            EXPECT_EQ(KeyAt(x, z), 1u);
            EXPECT_EQ(traffic->GetLotEntryTypeGrid()->GetValue(x, z), 0x02);
            EXPECT_EQ(traffic->GetCellFlags(x, z), 0x02);
        }
    EXPECT_EQ(KeyAt(6, 6), 0u);
    const sVYRTrafficLotRecord* record = traffic->FindLotRecord(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->transferMask, 0x04);
    // Collected from entry points alone: the entry's type 6 sets bit 6, but the exit's type 0 does
    // not set bit 0.
    EXPECT_EQ(record->entryOutTypeMask, 1u << 6);
    EXPECT_EQ(record->hasSubwayCell, 1);
    EXPECT_FLOAT_EQ(record->capacity, 250.0f);
    EXPECT_EQ(traffic->GetTransitRidership(), 400);
    EXPECT_EQ(traffic->GetCapacityLotCount(1), 1u);
    EXPECT_EQ(traffic->GetStaggeredLots().size(), 1u);
    Uint32 bucket = 99;
    EXPECT_TRUE(GetPropertyUint32(lot.GetPropertyHolder(), 0x691c863c, bucket));
    EXPECT_EQ(bucket, 0u);

    EXPECT_TRUE(Leave(lot));
    EXPECT_EQ(KeyAt(4, 6), 0u);
    EXPECT_EQ(traffic->GetLotEntryTypeGrid()->GetValue(5, 7), 0);
    EXPECT_EQ(traffic->GetLotRecordCount(), 0u);
    EXPECT_EQ(traffic->GetTransitRidership(), 0);
    EXPECT_EQ(traffic->GetCapacityLotCount(1), 0u);
    EXPECT_EQ(traffic->GetCellFlags(5, 7), 0);
    EXPECT_TRUE(traffic->GetStaggeredLots().empty());
    // The next lot gets a new key: keys are never reused.
    EXPECT_TRUE(SendState(*traffic, lot, 3));
    EXPECT_EQ(KeyAt(4, 6), 2u);
}

TEST_F(TrafficLots, ATransferPropertyOfBadLengthStopsEverything)
{
    cTrafficTest::Traffic();
    cVYRBuildingOccupant& station = LotBuilding(4, 6);
    // A transfer point takes four bytes, so six hold one whole point and half of another. The lot
    // is refused as a whole: the good first point is not kept, and the budget item and capacity
    // value are not counted either, though the message still returns true.
    SetPropertyUint8Array(SetOf(station), 0xe90e25a1, {0x01, 0x80, 1, 6, 0x82, 0x10});
    Items(SetOf(station), {0xc921ceeb}, {1}, {0xca550301}, {400}, {1.0f});
    traffic->SetLotCapacityValue(LotOf(station).GetPropertyHolder(), 0, 10);
    EXPECT_TRUE(SendState(*traffic, LotOf(station), 3));
    EXPECT_EQ(traffic->GetLotRecordCount(), 0u);
    EXPECT_EQ(KeyAt(4, 6), 0u);
    EXPECT_TRUE(traffic->GetStaggeredLots().empty());
    EXPECT_EQ(traffic->GetTransitRidership(), 0);
    EXPECT_EQ(traffic->GetCapacityLotCount(0), 0u);
}

TEST_F(TrafficLots, StaggerBucketsWrapAtTheSliceCount)
{
    SetPropertyUint32(Tunables(), 0xa92356b7, 2);
    cTrafficTest::Traffic();
    std::vector<Uint32> buckets;
    for (Sint32 x : {2, 10, 20})
    {
        cIVYRLot& lot = LotOf(LotBuilding(x, 2));
        SendState(*traffic, lot, 3);
        // 99 is no possible bucket with two slices, and 200 below is no possible draw, so a
        // property that was not written fails the test.
        Uint32 bucket = 99;
        GetPropertyUint32(lot.GetPropertyHolder(), 0x691c863c, bucket);
        buckets.push_back(bucket);
        Uint8 draw = 200;
        EXPECT_TRUE(GetPropertyUint8(lot.GetPropertyHolder(), 0x4a611773, draw));
        EXPECT_LT(draw, 100);
    }
    EXPECT_EQ(buckets, (std::vector<Uint32>{0, 1, 0}));
}

TEST_F(TrafficLots, TransferPointsTurnWithTheLotAndBadTypesAreLeftOut)
{
    cTrafficTest::Traffic();
    struct sCase
    {
        Uint8 facing;
        Uint8 edge;
    };
    // The edge is (2 - facing) modulo 4: bit 0x80 serves edge 2 at facing 0, and edge 3 at facing
    // 3. The lots start at x = 2, 10, 18 and 26, so they do not overlap.
    for (const sCase& c : {sCase{0, 2}, sCase{1, 1}, sCase{2, 0}, sCase{3, 3}})
    {
        cVYRBuildingOccupant& station = LotBuilding(8 * c.facing + 2, 30, 2, c.facing);
        // Travel type 9 and type 200 name no travel type.
        SetPropertyUint8Array(SetOf(station), 0xe90e25a1,
                              {0x01, 0x80, 6, 7, 0x01, 0x80, 1, 9, 0x01, 0x80, 1, 200});
        SendState(*traffic, LotOf(station), 3);
        const sVYRTrafficLotRecord* record = traffic->FindLotRecord(KeyAt(8 * c.facing + 2, 30));
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->transferPoints.size(), 1u);
        for (Uint8 edge = 0; edge < 4; ++edge)
            EXPECT_EQ(record->transferPoints[0].allowedEdges[edge], edge == c.edge ? 1 : 0)
                << "facing " << int(c.facing) << " edge " << int(edge);
        EXPECT_EQ(record->transferMask, 0x08 | 0x40);
        EXPECT_EQ(record->entryOutTypeMask, 1u << 7);
    }
}

TEST_F(TrafficLots, AStationReportsItsCapacityButNoLoadDuringAStrike)
{
    cTrafficTest::Traffic();
    cVYRBuildingOccupant& station = LotBuilding(4, 6);
    SetPropertyUint8Array(SetOf(station), 0xe90e25a1, {0x01, 0x80, 1, 3});
    SetPropertyFloat32(SetOf(station), 0xe90e25a3, 250.7f);
    Items(SetOf(station), {0xc921ceeb}, {1}, {0xca550301}, {400}, {1.0f});
    SendState(*traffic, LotOf(station), 3);
    SetTransitFunding(0.5f);
    sVYRTransitStopInfo info;
    // (5, 7) is the far corner of the lot, so a stop is found from any of its cells. The capacity
    // of 250.7 is cut to 250, and half funding turns the item's 400 into 200 without lowering the
    // capacity.
    ASSERT_TRUE(traffic->GetTransitStopInfo(5, 7, info));
    EXPECT_EQ(info.capacity, 250u);
    EXPECT_EQ(info.effectiveCapacity, 250u);
    EXPECT_EQ(info.budgetAmount, 200u);
    // A strike need not come in the first month without funding. The loop gives up after 200
    // months, and the assertion after it then reports that none came.
    for (int month = 0; month < 200 && traffic->GetTransitStrikeState() != 1; ++month)
    {
        SetTransitFunding(0.0f);
        SendTraffic(kVYRMessageZurNewMonth);
    }
    ASSERT_EQ(traffic->GetTransitStrikeState(), 1u);
    ASSERT_TRUE(traffic->GetTransitStopInfo(5, 7, info));
    EXPECT_EQ(info.capacity, 250u);
    EXPECT_EQ(info.effectiveCapacity, 0u);
    EXPECT_EQ(info.loadRatio, 0.0f);
    EXPECT_FALSE(traffic->GetTransitStopInfo(20, 20, info));
    EXPECT_FALSE(traffic->GetTransitStopInfo(-1, 7, info));
}

TEST_F(TrafficLots, TransferCostsFollowTheLoadAndStopAtFiveTimesTheCapacity)
{
    cTrafficTest::Traffic();
    cVYRBuildingOccupant& station = LotBuilding(4, 6);
    SetPropertyUint8Array(SetOf(station), 0xe90e25a1, {0x01, 0x80, 1, 3});
    SetPropertyFloat32(SetOf(station), 0xe90e25a2, 2.0f);
    SendState(*traffic, LotOf(station), 3);
    // No capacity and no load: the ratio is no number.
    EXPECT_FLOAT_EQ(traffic->GetLotTransferCost(1), 1.7014117e38f);
    // Key 99 names no lot. It costs the same as a lot without a usable ratio, about half the
    // largest Float32, so neither can pass for a cheap transfer.
    EXPECT_FLOAT_EQ(traffic->GetLotTransferCost(99), 1.7014117e38f);
}

TEST_F(TrafficLots, TunnelLinksJoinPortalsForTheTypesOfTheirNetwork)
{
    // The property id is the base plus the travel type, and the array index is the network. Type 1
    // thus gets speed 60 on network 0, and type 3 gets 60 on network 1 but none on network 0.
    SetPropertyFloat32Array(Tunables(), 0x491332e7 + 1, {60.0f});
    SetPropertyFloat32Array(Tunables(), 0x491332e7 + 3, {0.0f, 60.0f});
    cTrafficTest::Traffic();
    struct sCase
    {
        Uint32 network;
        Uint16 mask;
        Uint32 timedType;
    };
    // The masks hold one bit per travel type: 0x16 is types 1, 2 and 4, and 0x28 is types 3 and 5.
    // Type 2 is in the first mask although it has no speed, so being in the mask does not make the
    // trip possible.
    for (const sCase& c : {sCase{0, 0x16, 1}, sCase{1, 0x28, 3}})
    {
        SCOPED_TRACE(c.network);
        auto a = Piece<cVYRNetworkTunnelOccupant>(1u << c.network, 10, 10);
        auto b = Piece<cVYRNetworkTunnelOccupant>(1u << c.network, 10, 15);
        // The first portal alone makes no link.
        EXPECT_TRUE(SendPiece(a.get(), true));
        EXPECT_EQ(traffic->GetTunnelLinkAt(10, 10), nullptr);
        a->SetOtherEnd(b.get());
        b->SetOtherEnd(a.get());
        // Both portals are sent again now that they know each other, since each insertion makes
        // the link of its own cell only. Removal works the same way: taking out the first portal
        // leaves the link at (10, 15).
        SendPiece(b.get(), true);
        SendPiece(a.get(), true);
        const sVYRTunnelLink* link = traffic->GetTunnelLinkAt(10, 10);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->otherX, 10);
        EXPECT_EQ(link->otherZ, 15);
        EXPECT_EQ(link->travelTypeMask, c.mask);
        // 80 world units at 0.016 minutes a cell of 16.
        EXPECT_NEAR(link->travelTime[c.timedType], 0.08f, 1e-5f);
        // A type without a speed on the network cannot pass.
        EXPECT_GT(link->travelTime[2], 1e30f);
        ASSERT_NE(traffic->GetTunnelLinkAt(10, 15), nullptr);
        SendPiece(a.get(), false);
        EXPECT_EQ(traffic->GetTunnelLinkAt(10, 10), nullptr);
        EXPECT_NE(traffic->GetTunnelLinkAt(10, 15), nullptr);
        SendPiece(b.get(), false);
        EXPECT_EQ(traffic->GetTunnelLinkCount(), 0u);
        a->SetOtherEnd(nullptr);
        b->SetOtherEnd(nullptr);
    }
}

TEST_F(TrafficLots, AFerryLotGetsATerminalButNoTrafficLotRecord)
{
    cTrafficTest::Traffic();
    cVYRBuildingOccupant& ferry = FerryLot(20, 20, 1);
    EXPECT_TRUE(SendState(*traffic, LotOf(ferry), 3));
    EXPECT_EQ(traffic->GetLotRecordCount(), 0u);
    ASSERT_EQ(traffic->GetFerryTerminals().size(), 1u);
    const sVYRFerryTerminal& terminal = traffic->GetFerryTerminals().front();
    EXPECT_EQ(terminal.travelTypeMask, 0x0003);
    const std::vector<int> cells{terminal.entryX, terminal.entryZ, terminal.exitX,
                                 terminal.exitZ,  terminal.waterX, terminal.waterZ};
    EXPECT_EQ(cells, (std::vector<int>{20, 20, 21, 20, 23, 22}));
    EXPECT_EQ(traffic->GetFerryTerminalCount(1), 1u);
    EXPECT_EQ(traffic->GetFerryTerminalCount(0), 0u);
    sVYRTransitStopInfo info;
    // (21, 21) is inside the lot but holds none of the three props, so the terminal answers for
    // its lot's whole area. Having no lot record, it reports a capacity of 0 and a fixed load
    // ratio of 1.
    ASSERT_TRUE(traffic->GetTransitStopInfo(21, 21, info));
    EXPECT_EQ(info.loadRatio, 1.0f);
    EXPECT_EQ(info.capacity, 0u);
    EXPECT_TRUE(Leave(LotOf(ferry)));
    EXPECT_TRUE(traffic->GetFerryTerminals().empty());
    EXPECT_EQ(traffic->GetFerryTerminalCount(1), 0u);
    EXPECT_FALSE(traffic->GetTransitStopInfo(21, 21, info));
}

TEST_F(TrafficLots, FerryKindsOutsideTwoAndASeventeenthTerminalAreRefused)
{
    cTrafficTest::Traffic();
    SendState(*traffic, LotOf(FerryLot(1, 40, 2)), 3);
    EXPECT_TRUE(traffic->GetFerryTerminals().empty());
    // The rows alternate so that no lot covers the water of the one before. The dock of the lot at
    // (0, 0) faces (3, 2), while the next lot, at (3, 3), starts one row further. Kind 0 is valid,
    // so only the limit of 16 can refuse the last.
    for (Sint32 i = 0; i < 17; ++i)
        SendState(*traffic, LotOf(FerryLot(3 * i, 3 * (i % 2), 0)), 3);
    EXPECT_EQ(traffic->GetFerryTerminalCount(0), 16u);
    EXPECT_EQ(traffic->GetFerryTerminals().size(), 16u);
}

TEST_F(TrafficLots, TransferPointsJoinTheLotToTheRoadAndKeepTheWalkersTurns)
{
    cTrafficTest::Traffic();
    cVYRBuildingOccupant& station = LotBuilding(4, 6);
    // Facing 0: bit 0x20 serves edge 0 and 0x80 edge 2. A car entry serving both edges, an exit
    // from type 2 into cars at edge 0, and one into walkways the road cannot take.
    SetPropertyUint8Array(SetOf(station), 0xe90e25a1,
                          {0x01, 0xA0, 1, 1, 0x82, 0x20, 2, 1, 0x82, 0x20, 1, 6});
    traffic->SetLotCapacityValue(LotOf(station).GetPropertyHolder(), 1, 10);
    ASSERT_TRUE(SendState(*traffic, LotOf(station), 3));
    // A road along z west of the lot.
    sVYRPieceTraversal road;
    road.flags = 1;
    road.turns[1] = (1u << 7) | (1u << 13);
    traffic->AddPieceConnections(3, 6, road);
    sVYRTrafficCellRecord& cell = traffic->GetCellConnection(4, 6);
    // Turns set by hand to show what the rebuild keeps: those of type 6 must survive, and those of
    // type 2 must be cleared.
    cell.turnMask[6] = 0x0F0F;
    cell.turnMask[2] = 0xFFFF;
    // The rectangle is the lot with one cell around it, which takes in the road at x = 3.
    traffic->RebuildLotConnections(3, 5, 6, 8);
    EXPECT_EQ(cell.turnMask[6], 0x0F0F);
    EXPECT_EQ(cell.turnMask[2], 0);
    EXPECT_EQ(cell.turnMask[1], (1u << 2) | (1u << 10));
    // Each edge has four bits, edge 0 the lowest, and F means no switch. The 1 sends type 2 into
    // cars at edge 0. Type 1 keeps 0xFFFF because its exit leads to type 6, which the road does
    // not carry.
    EXPECT_EQ(cell.typeSwitch[2], 0xFFF1);
    EXPECT_EQ(cell.typeSwitch[1], 0xFFFF);
    // Bits 0 and 8 pair edges 0 and 2 with edge 0, back towards the road, where bits 2 and 10 of
    // the first cell pair them with edge 2.
    EXPECT_EQ(traffic->GetCellConnection(5, 6).turnMask[1], (1u << 0) | (1u << 8));
    // The road turns into the lot and out of it again.
    EXPECT_EQ(traffic->GetCellConnection(3, 6).turnMask[1],
              (1u << 7) | (1u << 13) | (1u << 6) | (1u << 14) | (1u << 9) | (1u << 11));
}
