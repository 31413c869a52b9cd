/*
 * Checks the running traffic simulator: what Init creates and Shutdown gives up, which messages it
 * reacts to, and how tile counts and funding turn into budget costs and a transit factor. The
 * fixture's Traffic() supplies a simulator that has been through Init, so tests place tunables and
 * existing budget items before that call. Messages are then sent and the getters, departments and
 * recorded subscriptions are compared with worked numbers.
 */
#include "simulation/budget/cVYRLineItem.h"
#include "tests/simulation/TrafficFixture.h"

#include <cfloat>
#include <cmath>

namespace
{

using TrafficSimulator = cTrafficTest;

constexpr Uint32 kTrafficRoadDepartment = 0xc921ceea;
constexpr Uint32 kTrafficTransitDepartment = 0xc921ceeb;

// Network types are passed to pieces as bit masks: type 7, the subway, becomes 0x80.
Uint32 TrafficBit(Uint32 type)
{
    return 1u << type;
}

// The driver's subscriptions made by the traffic simulator, in order.
std::vector<cSubscribingSimulator::sSubscription> TrafficSubscriptions(const cDatedDriver& driver)
{
    // A copy, so a list taken before Shutdown stays as it was while the driver's own list shrinks.
    std::vector<cSubscribingSimulator::sSubscription> own;
    for (const auto& s : driver.subscriptions)
        if (s.name == "cVYRTrafficSimulator")
            own.push_back(s);
    return own;
}

} // namespace

TEST_F(TrafficSimulator, InitMakesEveryGridWithItsIdAndCellSize)
{
    cVYRTrafficSimulator& t = Traffic();
    struct sGrid
    {
        const cIVYRZurGrid* grid;
        Uint32 id;
        Sint32 cellSize;
    };
    // The mode volume grids have consecutive ids, the first one plus the mode, so modes 0 and 5
    // end in e0 and e5.
    const sGrid grids[] = {
        {t.GetTrafficVolumeByteGrid(), 0x89d5c3a2, 1}, {t.GetCoarseGridA(), 0xcabd2925, 4},
        {t.GetCommuteTimeGrid(), 0x69d5c3bf, 1},       {t.GetCongestionByteGrid(), 0x69d5c402, 1},
        {t.GetLotEntryTypeGrid(), 0x69d5c424, 1},      {t.GetLotKeyGrid(), 0x69d5c42d, 1},
        {t.GetModeVolumeGrid(0), 0x69d5c3e0, 1},       {t.GetModeVolumeGrid(5), 0x69d5c3e5, 1},
    };
    for (const sGrid& g : grids)
    {
        ASSERT_NE(g.grid, nullptr) << std::hex << g.id;
        EXPECT_EQ(g.grid->GetGridID(), g.id);
        EXPECT_EQ(g.grid->GetCellSize(), g.cellSize) << std::hex << g.id;
        // The city is 64 cells wide, so a grid with cell size 4 has 64 / 4 = 16 columns.
        EXPECT_EQ(g.grid->GetWidth(), 64 / g.cellSize);
    }
    // Every one of the 65536 cell records starts reset.
    for (Sint32 cell : {0, 0x1234, 0xFFFF})
    {
        // The high byte is x and the low byte y: 0x1234 is cell (18, 52). 0xFFFF is cell (255,
        // 255), which has a record although it lies outside a city of 64 cells.
        const sVYRTrafficCellRecord& record = t.GetCellConnection(cell >> 8, cell & 0xFF);
        EXPECT_EQ(record.turnMask[8], 0);
        EXPECT_EQ(record.typeSwitch[0], 0xFFFF);
        EXPECT_EQ(record.carEntry[3], 0xFFFF);
        EXPECT_EQ(record.flags, 0);
    }
    EXPECT_EQ(t.GetSimulatorKind(), 0x88027f0du);
    EXPECT_EQ(t.GetClassID(), 0x6990c1aau);
}

TEST_F(TrafficSimulator, SecondInitKeepsWhatTheFirstMade)
{
    cVYRTrafficSimulator& t = Traffic();
    cIVYRZurGridUint8* volume = t.GetTrafficVolumeByteGrid();
    // A marker value: the pointer comparison shows that the grid was not replaced, and the 77 that
    // it was not cleared either.
    volume->SetCellValue(3, 4, 77);
    cVYRDepartmentBudget* road = t.GetRoadDepartment();
    EXPECT_TRUE(t.Init());
    EXPECT_EQ(t.GetTrafficVolumeByteGrid(), volume);
    EXPECT_EQ(volume->GetValue(3, 4), 77);
    EXPECT_EQ(t.GetRoadDepartment(), road);
    // Still three, not six: the second Init must not subscribe again.
    EXPECT_EQ(TrafficSubscriptions(dated).size(), 3u);
}

TEST_F(TrafficSimulator, InitSubscribesToTheDriverAndShutdownTakesItBack)
{
    Traffic();
    const auto own = TrafficSubscriptions(dated);
    ASSERT_EQ(own.size(), 3u);
    // The comparison goes by position, so the order in which Init subscribes is part of what is
    // checked.
    const Uint32 kinds[] = {kVYRZurBegin, kVYRZurNewMonth, kVYRZurNewDay};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(own[i].kind, kinds[i]);
        EXPECT_EQ(own[i].target, static_cast<cIKWMessageTarget*>(traffic.get()));
        EXPECT_EQ(own[i].mode, kVYRZurModeEstablished);
    }
    // The message server holds the simulator while it is registered; Shutdown lets go of it.
    EXPECT_TRUE(traffic->Shutdown());
    EXPECT_TRUE(TrafficSubscriptions(dated).empty());
    // Only the test's own pointer is left, so no subscription or registration still holds a
    // reference.
    EXPECT_EQ(traffic->GetRefCount(), 1u);
    EXPECT_EQ(traffic->GetTrafficVolumeByteGrid(), nullptr);
    // A second Shutdown finds nothing left to release and still succeeds.
    EXPECT_TRUE(traffic->Shutdown());
}

TEST_F(TrafficSimulator, AnswersItsThreeInterfaces)
{
    cVYRTrafficSimulator& t = Traffic();
    struct sAsked
    {
        Uint32 iid;
        bool answered;
    };
    for (const sAsked& asked : {sAsked{1, true}, sAsked{0x68027f37, true}, sAsked{0x452294a9, true},
                                sAsked{0xe4fda3d4, true}, sAsked{0x12345678, false}})
    {
        // Declared inside the loop so that a reference handed out for one id is released before
        // the next is asked.
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_EQ(t.QueryInterface(asked.iid, out.AsPPVoid()), asked.answered)
            << std::hex << asked.iid;
    }
}

TEST_F(TrafficSimulator, InitNamesBothDepartmentsAndTheirLineItems)
{
    cVYRTrafficSimulator& t = Traffic();
    ASSERT_NE(t.GetRoadDepartment(), nullptr);
    ASSERT_NE(t.GetTransitDepartment(), nullptr);
    EXPECT_EQ(t.GetRoadDepartment()->GetID(), kTrafficRoadDepartment);
    EXPECT_EQ(t.GetTransitDepartment()->GetID(), kTrafficTransitDepartment);
    // The trips, road item 5 and transit item 2, are the departments' income items.
    for (Uint32 item = 1; item <= 6; ++item)
    {
        const cVYRLineItem* road = t.GetRoadDepartment()->GetLineItem(item);
        const cVYRLineItem* transit = t.GetTransitDepartment()->GetLineItem(item);
        ASSERT_NE(road, nullptr) << item;
        ASSERT_NE(transit, nullptr) << item;
        EXPECT_EQ(road->GetFundingMode(), item == 5 ? 1u : 0u) << item;
        EXPECT_EQ(transit->GetFundingMode(), item == 2 ? 1u : 0u) << item;
    }
}

TEST_F(TrafficSimulator, ALoadedCityKeepsItsLineItems)
{
    // The department and its item must exist before Traffic() runs Init, as they would in a loaded
    // city. Init then has to find item 4 and leave its cost alone instead of making a new one.
    cVYRDepartmentBudget* transit =
        budget->GetOrCreateDepartmentBudget(kTrafficTransitDepartment, 0xaa369059);
    cVYRLineItem* kept = transit->CreateLineItem(4, false);
    kept->SetIdealCost(123);
    cVYRTrafficSimulator& t = Traffic();
    EXPECT_EQ(t.GetTransitDepartment()->GetLineItem(4), kept);
    EXPECT_EQ(kept->GetIdealCost(), 123);
}

TEST_F(TrafficSimulator, TheDefaultBorderHolderOffersOnlyUnlimitedKindThree)
{
    cVYRTrafficSimulator& t = Traffic();
    cIKWPropertyHolder* holder = t.GetDefaultBorderHolder();
    ASSERT_NE(holder, nullptr);
    // 0xFFFFFFFF stands for unlimited; the other kinds have no capacity at all.
    EXPECT_EQ(t.GetLotCapacity(holder, 3), 0xFFFFFFFFu);
    for (Uint32 kind = 0; kind < 3; ++kind)
        EXPECT_EQ(t.GetLotCapacity(holder, kind), 0u);
}

TEST_F(TrafficSimulator, FundingOfTheTransitDepartmentAloneSetsTheFundingFactor)
{
    // Pairs of funding percentage and factor: 0 gives 0.5 and 100 gives 1.5, with a straight line
    // between them.
    SetPropertyFloat32Array(Tunables(), 0xca5f7821, {0.0f, 0.5f, 100.0f, 1.5f});
    cVYRTrafficSimulator& t = Traffic();
    const Float32 half = 0.5f;
    t.GetRoadDepartment()->SetFundingFraction(&half, 0);
    EXPECT_TRUE(SendTraffic(kMessageTypeFundingPercentageChanged, 0, kTrafficRoadDepartment));
    EXPECT_FLOAT_EQ(t.GetTransitFundingFactor(), 1.0f);
    SetTransitFunding(0.5f);
    EXPECT_TRUE(SendTraffic(kMessageTypeFundingPercentageChanged, 0, kTrafficTransitDepartment));
    // Half funding gives 0.5 + 1.0 x 50 / 100 = 1.0, which equals the value before the message.
    // The step to full funding below, with 1.5, is the one that shows the factor move.
    EXPECT_FLOAT_EQ(t.GetTransitFundingFactor(), 1.0f);
    SetTransitFunding(1.0f);
    SendTraffic(kMessageTypeFundingPercentageChanged, 0, kTrafficTransitDepartment);
    EXPECT_FLOAT_EQ(t.GetTransitFundingFactor(), 1.5f);
}

TEST_F(TrafficSimulator, MismatchedMessagesAreIgnoredAndAnsweredTrue)
{
    SetPropertyFloat32(Tunables(), 0xa92356ba, 40.0f);
    cVYRTrafficSimulator& t = Traffic();
    EXPECT_TRUE(SendTraffic(kKWMessageExemplarChanged, 0xe7e2c2db, 0x11111111));
    EXPECT_FLOAT_EQ(t.GetMaxCommuteTime(), 40.0f);
    // An insert of an occupant of another kind, and a lot state change of no lot.
    cKWRefPtr<cVYRNetworkOccupant> subway = Piece(TrafficBit(7), 2, 2);
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageInsertOccupant);
    message->SetDataPointer(1, subway->AsOccupant());
    // The pointer is a real subway piece, but the kind sent along does not match, so the piece
    // must not be counted.
    message->SetData3(0x12345678);
    EXPECT_TRUE(t.DoMessage(message));
    EXPECT_EQ(t.NetworkTileCount(7), 0u);
    EXPECT_TRUE(SendTraffic(kMessageStateChanged, 0, 3));
}

TEST_F(TrafficSimulator, SubwayPiecesCountUnlessFlaggedAndNeverBelowZero)
{
    // Costs are indexed by network type, so 2.5 at index 7 is the monthly cost of one subway tile.
    SetPropertyFloat32Array(Tunables(), 0x6a84493e, {0, 0, 0, 0, 0, 0, 0, 2.5f, 0, 0, 0, 0, 0});
    cVYRTrafficSimulator& t = Traffic();
    cKWRefPtr<cVYRNetworkOccupant> subway = Piece(TrafficBit(7), 2, 2);
    cKWRefPtr<cVYRNetworkOccupant> flagged = Piece(TrafficBit(7) | 0x80000000u, 3, 2);
    EXPECT_TRUE(SendPiece(subway.get(), true));
    // The same piece is sent twice and counts twice: the count follows the messages and does not
    // remember pieces. Two tiles cost 2 x 2.5 = 5.
    EXPECT_TRUE(SendPiece(subway.get(), true));
    EXPECT_TRUE(SendPiece(flagged.get(), true));
    EXPECT_EQ(t.NetworkTileCount(7), 2u);
    EXPECT_EQ(t.GetTransitDepartment()->GetLineItem(4)->GetIdealCost(), 5);
    EXPECT_TRUE(t.IsNetworkChanged());
    // One removal more than there were inserts. The count is unsigned, so without a stop at zero
    // the third would wrap to 0xFFFFFFFF and the cost with it.
    for (int i = 0; i < 3; ++i)
        SendPiece(subway.get(), false);
    EXPECT_EQ(t.NetworkTileCount(7), 0u);
    EXPECT_EQ(t.GetTransitDepartment()->GetLineItem(4)->GetIdealCost(), 0);
}

TEST_F(TrafficSimulator, RoadLineItemsRoundEachProductBeforeTheSum)
{
    SetPropertyFloat32Array(Tunables(), 0x6a84493e,
                            {0.7f, 0, 0, 0.25f, 0, 0, 0, 0, 0, 0, 1.5f, 0, 0});
    cVYRTrafficSimulator& t = Traffic();
    // The counts are set directly, with no message sent, so UpdateRoadBudget has to be called by
    // hand. Type 10 then costs 10 x 1.5 = 15.
    t.NetworkTileCount(10) = 10;
    t.UpdateRoadBudget();
    EXPECT_EQ(t.GetRoadDepartment()->GetLineItem(2)->GetIdealCost(), 15);
    // 0.25 x 2 = 0.5 rounds to 0 (ties to even); 0.7 x 1 = 0.7 rounds to 1.
    t.NetworkTileCount(3) = 2;
    t.NetworkTileCount(0) = 1;
    t.UpdateRoadBudget();
    EXPECT_EQ(t.GetRoadDepartment()->GetLineItem(1)->GetIdealCost(), 0);
    // The 15 of type 10 plus the rounded 1 of type 0.
    EXPECT_EQ(t.GetRoadDepartment()->GetLineItem(2)->GetIdealCost(), 16);
}
