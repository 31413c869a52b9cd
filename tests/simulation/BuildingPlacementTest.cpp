// Placing buildings and foundations on the real terrain, and what a change of the terrain does
// to the lots standing on it.
#include "city/cIVYRFoundationOccupant.h"
#include "tests/simulation/LotDeveloperFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Places buildings and foundations through the simulator, by direct calls and by the console
// command, and reads back their heights, boxes and orientation. It also moves the terrain under
// developed lots and checks which are handed to demolition and who pays. Ground heights are set at
// cell vertices 16 m apart, so a position of 160 lies on vertex 10, and a height of -1 asks the
// simulator to find the ground itself. Buildings placed here are recorded so that they can be
// removed while the simulator still exists.
constexpr Uint32 kWide = 0x500;
constexpr Uint32 kFoundationExemplar = 0x600;

// Counts its demolitions.
class cCountingDemolition : public cFakeDemolition
{
public:
    // Counts calls, not lots, so a test can tell one call for three lots from three calls. The
    // fake base still records the lots and the cost.
    bool DemolishLots(bool execute, const cVYRLotRefList* lots, Uint32 first, Uint32 flags,
                      bool player, cIVYROccupantFilter* filter, Sint64* totalCost,
                      cVYROccupantSet* set) override
    {
        ++calls;
        return cFakeDemolition::DemolishLots(execute, lots, first, flags, player, filter,
                                             totalCost, set);
    }
    Uint32 calls = 0;
};

class cBuildingPlacement : public cLotDeveloperTest
{
protected:
    void SetUp() override
    {
        cLotDeveloperTest::SetUp();
        PutBuilding(kWide, 1, 1, {ExemplarLine(0x27812810, "Float32", 3, "32,10,16")});
        PutExemplar({kKWExemplarType, 0x2222, kFoundationExemplar},
                    {ExemplarLine(0x10, "Uint32", 0, "0x11"),
                     ExemplarLine(0x88fcc3e3, "Float32", 0, "2.5")});
        // Each needs the other: the simulator takes the developer, which then starts.
        developer = new cVYRLotDeveloper();
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemLotDeveloper] = static_cast<cIVYRLotDeveloper*>(developer.get());
        // Replaces the fixture's demolition, so it has to be set before the subsystems are cached.
        s[kVYRSubsystemDemolition] = &counting;
        s[kVYRSubsystemBudgetSimulator] = &budget;
        CacheCitySubsystems();
        Simulator();
        Developer();
    }
    // Buildings go first, while the base fixture's simulator is still there to remove them.
    void TearDown() override
    {
        for (cIVYRBuildingOccupant* building : placed)
            simulator->RemoveBuilding(building);
        placed.clear();
        cLotDeveloperTest::TearDown();
    }
    // Only a successful placement is recorded for TearDown, so refused calls can be tested without
    // any clean-up.
    cIVYRBuildingOccupant* Place(Uint32 id, Float32 x, Float32 y, Float32 z, Sint32 orientation)
    {
        const Float32 position[3] = {x, y, z};
        cIVYRBuildingOccupant* building = simulator->PlaceBuilding(id, position, orientation);
        if (building)
            placed.push_back(building);
        return building;
    }
    static Float32 Altitude(cIVYRBuildingOccupant* building)
    {
        Float32 at[3];
        building->GetOccupant()->GetPosition(at);
        return at[1];
    }
    // A terrain change over the whole city from the source.
    void Change(Uint32 source)
    {
        cKWRefPtr<cKWMessage> change(new cKWMessage(kVYRMessageTerrainHeightsChanged));
        change->SetData(1, (1u << 16) | 63u);
        change->SetData(2, (1u << 16) | 63u);
        change->SetData(4, source);
        simulator->DoMessage(change);
    }

    cCountingDemolition counting;
    // Plain pointers that hold no reference. A test that removes a building itself must also erase
    // it here, or TearDown would remove it again.
    std::vector<cIVYRBuildingOccupant*> placed;
};

TEST_F(cBuildingPlacement, ABuildingStandsOnTheHighestGroundOfItsTurnedFootprint)
{
    Height(10, 10, 104.0f);
    Height(11, 10, 108.0f);
    // 32 along x and 16 along z: the footprint reaches the vertex at x 11 ...
    cIVYRBuildingOccupant* along = Place(kWide, 160.0f, -1.0f, 160.0f, 0);
    ASSERT_NE(along, nullptr);
    EXPECT_FLOAT_EQ(Altitude(along), 108.0f);
    // ... and turned a quarter it does not.
    Height(10, 30, 104.0f);
    Height(11, 30, 108.0f);
    cIVYRBuildingOccupant* turned = Place(kWide, 160.0f, -1.0f, 480.0f, 1);
    ASSERT_NE(turned, nullptr);
    // Turned, the building covers x 152 to 168 and stops halfway between the vertices at 160 and
    // 176, so it meets the slope above 104 but not its top at 108.
    EXPECT_GE(Altitude(turned), 104.0f);
    EXPECT_LT(Altitude(turned), 108.0f);
    Float32 minimum[3], maximum[3];
    turned->GetOccupant()->GetBoundingBox(minimum, maximum);
    EXPECT_FLOAT_EQ(maximum[2] - minimum[2], 32.0f) << "the box turns with the building";
    EXPECT_EQ(turned->GetOrientation(), 1);

    cIVYRBuildingOccupant* given = Place(kWide, 480.0f, 0.0f, 480.0f, 0);
    ASSERT_NE(given, nullptr);
    EXPECT_FLOAT_EQ(Altitude(given), 0.0f) << "a height of 0 or more is taken as given";

    EXPECT_EQ(Place(kWide, 160.0f, -1.0f, 160.0f, 0), nullptr) << "the cell holds a building";
    EXPECT_EQ(Place(0x999, 800.0f, -1.0f, 800.0f, 0), nullptr) << "no such building";
    // Coordinates that are not a number, or lie far outside the city, must be refused before they
    // can be turned into a cell.
    EXPECT_EQ(Place(kWide, std::nanf(""), -1.0f, 800.0f, 0), nullptr);
    EXPECT_EQ(Place(kWide, 800.0f, -1.0f, 1.0e30f, 0), nullptr);

    EXPECT_TRUE(simulator->RemoveBuilding(given));
    std::erase(placed, given);
    EXPECT_TRUE(simulator->CanPlaceBuildingAt(kWide, 480, 480));
}

TEST_F(cBuildingPlacement, TheCommandPlacesOnTheGroundTurnedAndRefusesWhatItCannotRead)
{
    // In order: a missing coordinate, an id that is no number, a coordinate that is no number, a
    // negative one, and one beyond the city's 64 cells of 16 m.
    const char* refused[] = {"PlaceBuilding 0x500 100", "PlaceBuilding nothing 100 100",
                             "PlaceBuilding 0x500 100 far", "PlaceBuilding 0x500 -50 100",
                             "PlaceBuilding 0x500 100 99999"};
    const Sint32 first[2] = {0, 0};
    const Sint32 last[2] = {63, 63};
    for (const char* line : refused)
    {
        commands->ExecuteCommandLine(line, -1, nullptr);
        EXPECT_EQ(occupants->FindOccupantInCellRectOfType(first, last, kVYROccupantTypeBuilding),
                  nullptr)
            << line;
    }
    Height(6, 6, 103.0f);
    commands->ExecuteCommandLine("PlaceBuilding 0x500 100 100", -1, nullptr);
    // 100 m divided by 16 m is 6.25, so the building stands in cell 6 on both axes.
    const Sint32 cell[2] = {6, 6};
    cIVYROccupant* occupant =
        occupants->FindOccupantInCellRectOfType(cell, cell, kVYROccupantTypeBuilding);
    ASSERT_NE(occupant, nullptr);
    cKWRefPtr<cIVYRBuildingOccupant> building;
    ASSERT_TRUE(occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()));
    // The command made this building without Place(), so it has to be recorded by hand for
    // TearDown.
    placed.push_back(building.get());
    // The command takes no orientation and places the building with orientation 2.
    EXPECT_EQ(building->GetOrientation(), 2);
    EXPECT_FLOAT_EQ(Altitude(building), 103.0f);
}

TEST_F(cBuildingPlacement, AFoundationReachesFromTheHighestGroundDownToTheLowest)
{
    Height(5, 5, 97.0f);
    Height(6, 6, 104.0f);
    const Float32 position[3] = {88.0f, -1.0f, 88.0f};
    // The 16 m square around 88 runs from 80 to 96, so its corners are the vertices 5 and 6 on
    // each axis, which include both changed heights. The -1 for the top and the -1 for the base
    // both ask for the ground.
    cKWRefPtr<cIVYROccupant> occupant(
        simulator->PlaceFoundation(kFoundationExemplar, 2, position, 16.0f, 16.0f, 1, -1.0f));
    ASSERT_NE(occupant, nullptr);
    cKWRefPtr<cIVYRFoundationOccupant> foundation;
    ASSERT_TRUE(occupant->QueryInterface(kVYRFoundationOccupantIID, foundation.AsPPVoid()));
    Float32 minimum[3], maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    EXPECT_FLOAT_EQ(maximum[1], 104.0f);
    EXPECT_FLOAT_EQ(minimum[1], 97.0f);
    EXPECT_FLOAT_EQ(maximum[0] - minimum[0], 16.0f);
    EXPECT_EQ(foundation->GetVariant(), 2);
    EXPECT_EQ(foundation->GetRotation(), 1);
    EXPECT_FLOAT_EQ(foundation->GetAuxiliaryValue(), 2.5f);
    // Foundations are not in the fixture's list, so the test removes each one itself.
    occupants->RemoveOccupant(occupant, true, 0);

    // Given heights are kept, and a foundation is never thinner than half a metre.
    const Float32 level[3] = {88.0f, 100.2f, 88.0f};
    occupant = simulator->PlaceFoundation(kFoundationExemplar, 1, level, 16.0f, 16.0f, 0, 100.0f);
    ASSERT_NE(occupant, nullptr);
    occupant->GetBoundingBox(minimum, maximum);
    EXPECT_FLOAT_EQ(maximum[1], 100.2f);
    // Top 100.2 and base 100.0 would be only 0.2 m thick. The top is kept, so the bottom goes down
    // to 99.7.
    EXPECT_FLOAT_EQ(maximum[1] - minimum[1], 0.5f);
    occupants->RemoveOccupant(occupant, true, 0);
    EXPECT_EQ(simulator->PlaceFoundation(0x999, 1, level, 16.0f, 16.0f, 0, 100.0f), nullptr);
}

TEST_F(cBuildingPlacement, ATerrainChangeDemolishesTheLotsItMovesTooFarInOneGo)
{
    struct sLot
    {
        Uint8 x;
        Float32 raise[2]; // the two vertices on the lot's east side
        bool developed;
        bool demolished;
    };
    // Lots stand four cells apart, so raising one leaves its neighbours' vertices alone. The
    // limits themselves are allowed: exactly 2 m up stays. Over a 16 m cell, 1 m at one corner is
    // about 3.6 degrees and 2 m about 7.1, on either side of the 5 degree limit. The last lot
    // rises 3 m but is undeveloped, so it is left standing.
    const sLot cases[] = {
        {4, {102.0f, 102.0f}, true, false},  // 2 m up all round
        {8, {102.5f, 102.5f}, true, true},   // more than 2 m up
        {12, {98.5f, 98.5f}, true, true},    // more than 1 m down
        {16, {101.0f, 100.0f}, true, false}, // a gentle tilt
        {20, {102.0f, 100.0f}, true, true},  // steeper by more than 5 degrees
        {24, {103.0f, 103.0f}, false, false},
    };
    std::vector<cAccessLot*> lots;
    for (const sLot& c : cases)
        lots.push_back(c.developed ? &Developed(c.x, 10, 0, true, false)
                                   : &AddLot(c.x, 10, 1, 1, 0, 7));
    for (const sLot& c : cases)
    {
        // An even raise moves all four corners, which changes height without slope. An uneven one
        // moves only the two east vertices and so tilts the lot.
        const bool evenly = c.raise[0] == c.raise[1];
        if (evenly)
            terrain->SetRectAltitude({c.x, 10, c.x + 1, 11}, c.raise[0], false, 0);
        else
        {
            Height(c.x + 1u, 10, c.raise[0]);
            Height(c.x + 1u, 11, c.raise[1]);
        }
    }
    counting.calls = 0;
    counting.costPerLot = 40;
    budget.funds = 1000;
    Change(2);
    EXPECT_EQ(counting.calls, 1u);
    std::vector<cIVYRLot*> expected;
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].demolished)
            expected.push_back(lots[i]);
    std::vector<cIVYRLot*> demolished;
    for (const cKWRefPtr<cIVYRLot>& lot : counting.demolished)
        demolished.push_back(lot);
    // Compares order as well as content: the lots must arrive in the order in which they were
    // added.
    EXPECT_EQ(demolished, expected);
    EXPECT_EQ(budget.funds, 1000 - 3 * 40) << "a command's change is paid for";

    counting.demolished.clear();
    Change(3);
    EXPECT_EQ(counting.calls, 2u);
    // The fake demolition leaves the lots standing, so the second change finds the same three
    // again.
    EXPECT_EQ(counting.demolished.size(), 3u);
    EXPECT_EQ(budget.funds, 1000 - 3 * 40) << "a tool's change costs nothing more";

    Flat(100.0f);
    Change(1);
    // With no lot to demolish, demolition is not called at all, not even with an empty list.
    EXPECT_EQ(counting.calls, 2u) << "nothing moved: nothing to demolish";
}

} // namespace

TEST_F(cBuildingPlacement, TheLotListenerFindsTheBuildingOnALotAndBuildsOnlyWhatItKnows)
{
    cIVYRBuildingOccupant* building = Place(kWide, 160.0f, -1.0f, 160.0f, 0);
    ASSERT_NE(building, nullptr);
    // Covers cells 9 to 11 on both axes, around the building placed at 160, which is cell 10.
    cAccessLot& built = AddLot(9, 9, 3, 3);
    built.SetBuildingTypeId(kWide);
    cAccessLot& bare = AddLot(30, 30, 1, 1);
    bare.SetBuildingTypeId(kWide);
    EXPECT_EQ(simulator->GetLotBuildingOccupant(&built), building->GetOccupant());
    // Both lots carry the same building type id, so the id alone is not enough: a building has to
    // stand on the lot.
    EXPECT_EQ(simulator->GetLotBuildingOccupant(&bare), nullptr);
    EXPECT_EQ(simulator->GetLotBuildingOccupant(nullptr), nullptr);
    // Neither a configuration nor a building of that id: nothing is built.
    const Uint8 state = bare.GetState();
    EXPECT_FALSE(simulator->BuildOnLot(&bare, 0x12345));
    EXPECT_EQ(bare.GetState(), state);
    EXPECT_FALSE(simulator->BuildOnLot(nullptr, kWide));
}
