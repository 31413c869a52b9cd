/*
 * Checks how the ground automata manager sorts automata and kinds, and what it answers about
 * density, closed cells and network types. Several tests run a table of cases through one call and
 * print the values of a failing row. The fixture gives one map to both the city and the manager
 * and makes that city the global one, so pieces added to the map are what the manager's cell
 * queries find. TearDown takes these links apart again.
 */
#include "automata/ground/VYRGroundKinds.h"
#include "city/VYRCityGlobals.h"
#include "networks/VYRNetworkTypes.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/GroundStandIns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr Uint32 kWatercraftOccupantType = 0x897f7ec2;
constexpr Uint32 kAircraftOccupantType = 0x2a5d3c8e;

// Answers an attraction query with the number the test last wrote to value and ignores the
// occupant, which lets the density test pass a null one.
class cAttraction : public cAutomataControllersByName
{
public:
    Float32 GetTotalAttraction(cIVYROccupant*) const override { return value; }
    Float32 value = 0.0f;
};

class cKindsManager : public cVYRGroundAutomataManager
{
public:
    void UseControllers(cIVYRAutomataControllerManager* controllers)
    {
        mControllerManager = controllers;
    }
    void SetDefaultGroupForTest(Uint32 group) { mDefaultGroup = group; }
};

class cGroundKindsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With 16 units to a cell this is a city of 4 x 4 cells. The cell test relies on that size
        // when it steps off the map from (3, 3).
        city->SetCitySize(64.0f, 64.0f);
        city->map = &map;
        SetVYRCity(city);
        manager->UseTrafficMap(&map);
        // The kind table further down expects this same group for the kinds 0, 1, 7 and 11.
        manager->SetDefaultGroupForTest(0x00004002);
    }
    void TearDown() override
    {
        manager->UseControllers(nullptr);
        manager->UseTrafficMap(nullptr);
        ClearVYRCity(city);
    }

    // The map and the attraction are plain members that the manager is pointed at. Members are
    // destroyed in reverse order, so declaring them first makes them outlive the holders of the
    // city and the manager.
    cGroundMap map;
    cAttraction attraction;
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
    cKWRefPtr<cKindsManager> manager{new cKindsManager()};
};

} // namespace

TEST(GroundKinds, OnlyRoadVehiclesAndPedestriansAreGroundAutomata)
{
    const struct
    {
        Uint32 type;
        bool ground;
    } cases[] = {
        {kVYRVehicleOccupantType, true},
        {kVYRPedestrianOccupantType, true},
        {kWatercraftOccupantType, false},
        {kAircraftOccupantType, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cGroundKind> automaton{new cGroundKind()};
        automaton->SetOccupantType(c.type);
        EXPECT_EQ(IsGroundAutomaton(automaton.get()), c.ground) << std::hex << c.type;
    }
    // Null is a permitted argument and counts as no ground automaton.
    EXPECT_FALSE(IsGroundAutomaton(nullptr));
}

// Light rail and monorail groups are track groups too, and no row is in both families. The groups
// do not form one range: 0x4231 is no track although 0x4230 and 0x4233 are, and 0x4200 is none
// although 0x4201 is. A test by bounds alone would fail here.
TEST(GroundKinds, TrackGroupsByFamily)
{
    const struct
    {
        Uint32 group;
        bool track, lightRail, monorail;
    } cases[] = {
        {0x00004005, true, false, false},  {0x00004201, true, false, false},
        {0x00004203, true, false, false},  {0x00004215, true, false, false},
        {0x00004216, true, false, false},  {0x00004230, true, false, false},
        {0x00004233, true, false, false},  {0x00004208, true, false, false},
        {0x00004217, true, false, false},  {0x0000422c, true, true, false},
        {0x0000422d, true, true, false},   {0x0000422e, true, false, true},
        {0x0000422f, true, false, true},   {0x00004002, false, false, false},
        {0x00004200, false, false, false}, {0x00004231, false, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsTrackGroup(c.group), c.track) << std::hex << c.group;
        EXPECT_EQ(IsLightRailGroup(c.group), c.lightRail) << std::hex << c.group;
        EXPECT_EQ(IsMonorailGroup(c.group), c.monorail) << std::hex << c.group;
    }
}

// The rail flag decides first: without it a monorail group still gives category 1. On rails,
// monorail (7) beats light rail (6), then 0x4217 gives 4, and anything else, even no group, gives
// 3. The second row holds a light rail and a monorail group and must give 7.
TEST_F(cGroundKindsTest, CategoryOfAnAutomatonByRailsAndGroups)
{
    const struct
    {
        bool rail;
        std::vector<Uint32> groups;
        Uint32 category;
    } cases[] = {
        {false, {0x0000422f}, 1},
        {true, {0x0000422c, 0x0000422f}, 7},
        {true, {0x0000422e}, 7},
        {true, {0x0000422d}, 6},
        {true, {0x00004208, 0x0000422c}, 6},
        {true, {0x00004217}, 4},
        {true, {0x00004005}, 3},
        {true, {}, 3},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cGroundKind> automaton{new cGroundKind()};
        automaton->rail = c.rail;
        for (const Uint32 group : c.groups)
            automaton->AddToGroup(group);
        EXPECT_EQ(manager->GetCategory(automaton.get()), c.category)
            << c.rail << " " << c.groups.size();
    }
    // No row above expects 9, so the answer for a null automaton can have come from the default
    // alone.
    manager->SetDefaultCategory(9);
    EXPECT_EQ(manager->GetCategory(nullptr), 9u);
}

// Where a kind's group also occurs in the category test, the two agree: kind 6 has group 0x4217
// and category 4, kind 9 has 0x422c and 6, kind 10 has 0x422e and 7. Change one table and the
// other has to follow.
TEST_F(cGroundKindsTest, KindsToCategoriesAndGroups)
{
    const struct
    {
        Uint32 kind, category, group;
    } cases[] = {
        {0, 1, 0x00004002}, {1, 1, 0x00004002}, {2, 1, 0x00004200},  {3, 1, 0x00004204},
        {4, 3, 0x00004215}, {5, 3, 0x00004216}, {6, 4, 0x00004217},  {7, 1, 0x00004002},
        {8, 1, 0x00004102}, {9, 6, 0x0000422c}, {10, 7, 0x0000422e}, {11, 1, 0x00004002},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(manager->KindToCategory(c.kind), c.category) << c.kind;
        EXPECT_EQ(manager->KindToGroup(c.kind), c.group) << c.kind;
    }
}

// The rows fit 1 - attraction / 100 held between 0 and 0.5: 60 gives 0.4, 30 gives 0.7 and is cut
// to 0.5, 150 gives -0.5 and is raised to 0. Until the switch is on the factor is 1, twice the
// highest value it can reach in the table.
TEST_F(cGroundKindsTest, DensityFactorFallsWithAttraction)
{
    manager->UseControllers(&attraction);
    EXPECT_EQ(manager->GetDensityFactor(nullptr, 1), 1.0f) << "switch off";
    manager->SetAttractionOn(true);
    const struct
    {
        Float32 attraction, factor;
    } cases[] = {
        {0.0f, 0.5f},   {30.0f, 0.5f}, {60.0f, 0.4f},    {150.0f, 0.0f},
        {-20.0f, 0.5f}, {NAN, 0.0f},   {INFINITY, 0.0f},
    };
    for (const auto& c : cases)
    {
        attraction.value = c.attraction;
        // A NaN result would fail this comparison too, so the NaN row proves that the factor is
        // turned into a plain 0.
        EXPECT_NEAR(manager->GetDensityFactor(nullptr, 3), c.factor, 1e-6f) << c.attraction;
    }
}

TEST_F(cGroundKindsTest, DensityMatrixScalesAndTransposesForANegativeScale)
{
    cVYRTrafficMapPiece record;
    // Each element spells its own row and column, 13 for [1][3] and 31 for [3][1], so a swapped
    // index shows in the result.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            record.turnTable[i][j] = static_cast<Uint16>(10 * i + j);
    Float32 out[4][4];
    manager->GetDensityMatrix(nullptr, record, 2.0f, out);
    EXPECT_EQ(out[1][3], 26.0f);
    EXPECT_EQ(out[3][1], 62.0f);
    // The sign only asks for the transposed table, the size of the scale still multiplies: [1][3]
    // becomes 31 * 0.5 = 15.5 and no result is negative.
    manager->GetDensityMatrix(nullptr, record, -0.5f, out);
    EXPECT_EQ(out[1][3], 15.5f);
    EXPECT_EQ(out[3][1], 6.5f);
}

TEST_F(cGroundKindsTest, MayEnterOnlyCellsWithoutAClosedRecord)
{
    // Cells 0..3 square; (1, 1) a plain piece, (2, 1) one that lets automata off the network.
    cGroundPiece closed{1, 1};
    cGroundPiece open{2, 1, 1 | 0x200000};
    map.Add(closed);
    map.Add(open);
    // Direction 0 steps toward -x, 1 toward -z, 2 toward +x and 3 toward +z, so the first four
    // rows reach the closed piece from its four sides. Any step that leaves the map is allowed, as
    // from (0, 0) toward 0.
    const struct
    {
        Sint32 x, z;
        Uint32 direction;
        bool may;
    } cases[] = {
        {2, 1, 0, false}, // steps onto the closed piece
        {1, 2, 1, false}, {1, 0, 3, false}, {0, 1, 2, false},
        {1, 1, 9, false},                                    // no step: the cell itself
        {1, 1, 2, true},                                     // onto the open piece
        {3, 3, 3, true},                                     // off the edge of the map
        {0, 0, 0, true},  {3, 3, 2, true},  {3, 1, 1, true}, // an empty cell
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager->MayEnterCell(nullptr, c.x, c.z, c.direction), c.may)
            << c.x << "," << c.z << " " << c.direction;
}

TEST_F(cGroundKindsTest, NetworkTypeOfAKindInTheRecordsPiece)
{
    const auto bit = [](Uint32 type) { return VYRNetworkTypeBit(type); };
    // For the kinds 1 and 2 a highway or an avenue is preferred to a road, and a road to a street.
    // A one-way road does not count for kind 1. Kind 3 finds rail and kind 4 the subway; without a
    // match the answer is -1.
    const struct
    {
        Uint32 flags, kind;
        Sint32 type;
    } cases[] = {
        {bit(kVYRNetworkRoad) | bit(kVYRNetworkHighway), 1, kVYRNetworkHighway},
        {bit(kVYRNetworkRoad) | bit(kVYRNetworkAvenue), 2, kVYRNetworkAvenue},
        {bit(kVYRNetworkStreet) | bit(kVYRNetworkRoad), 1, kVYRNetworkRoad},
        {bit(kVYRNetworkStreet), 2, kVYRNetworkStreet},
        {bit(kVYRNetworkOneWayRoad), 1, -1},
        {bit(kVYRNetworkRoad), 3, -1},
        {bit(kVYRNetworkRail) | bit(kVYRNetworkRoad), 3, kVYRNetworkRail},
        {bit(kVYRNetworkSubway), 4, kVYRNetworkSubway},
        {bit(kVYRNetworkRail), 4, -1},
        {bit(kVYRNetworkRoad), 5, -1},
        {bit(kVYRNetworkRoad), 0, -1},
    };
    for (const auto& c : cases)
    {
        cGroundPiece piece{0, 0, c.flags};
        cVYRTrafficMapPiece record;
        record.occupant = &piece;
        EXPECT_EQ(manager->FindNetworkType(record, c.kind), c.type)
            << std::hex << c.flags << " kind " << c.kind;
    }
    // A record whose occupant was not set has no flags to look at and gives -1.
    EXPECT_EQ(manager->FindNetworkType(cVYRTrafficMapPiece{}, 1), -1);
}

TEST_F(cGroundKindsTest, RemovingAnAutomatonHandsItsFollowersOn)
{
    cKWRefPtr<cGroundKind> leader{new cGroundKind()};
    cKWRefPtr<cGroundKind> follower{new cGroundKind()};
    leader->manager = follower->manager = manager.get();
    leader->SetOccupantType(kVYRVehicleOccupantType);
    follower->SetOccupantType(kVYRVehicleOccupantType);
    ASSERT_TRUE(manager->AddAutomaton(leader.get()));
    ASSERT_TRUE(manager->AddAutomaton(follower.get()));
    follower->SetAheadForTest(leader.get());
    manager->RemoveAutomaton(leader.get(), true);
    // The leader had nobody ahead of it, so the follower is left with null and not with a pointer
    // to the removed leader.
    EXPECT_EQ(follower->GetAutomatonAhead(), nullptr);
    manager->RemoveAutomaton(follower.get(), true);
}
