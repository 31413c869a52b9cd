/*
 * Checks the occupant filters for networks, the highlighting of a changed selection, and
 * CheckLotsAlongPath, which tells whether a path may cross zoned lots. The path tests use a real
 * occupant manager for what stands on the cells, and cRecordingDemolition in place of the
 * demolition subsystem: it notes how it was asked and gives back the cost, occupants and answer
 * the test has set. CheckLotsAlongPath marks free zoned lot cells in a grid and hands that grid to
 * the query. Occupants in the result set carry a reference that the test has to release.
 */
#include "city/cVYROccupantTypeFilter.h"
#include "networks/occupants/VYRNetworkOccupantSelection.h"
#include "networks/occupants/cVYRNetworkFlagsFilter.h"
#include "networks/occupants/cVYRNetworkObjectFilter.h"
#include "tests/networks/NetworkTestOccupants.h"

#include <map>
#include <string>

namespace
{

TEST(NetworkFlagsFilter, AcceptsNetworkOccupantsWithAFlagOfTheMask)
{
    // answersPiece says whether the occupant hands out its network piece, and queries how often it
    // is asked for it. The building expects 0, so the type has to be tested before the piece is
    // asked for.
    struct sCase
    {
        const char* name;
        Uint32 type;
        Uint32 flags;
        bool answersPiece;
        Uint32 mask;
        bool accepted;
        int queries;
    };
    // An occupant passes when its flags and the mask share a bit: 0x1 lies in 0x1f4f, 0x10 does
    // not. With mask 0 nothing can match, though the piece is still asked for once.
    const sCase cases[] = {
        {"road under the surface mask", kVYROccupantTypeNetwork, 0x1, true, 0x1f4f, true, 1},
        {"pipe under the surface mask", kVYROccupantTypeNetwork, 0x10, true, 0x1f4f, false, 1},
        {"usable flag asked for", kVYROccupantTypeNetwork, 0x10000001, true, 0x10000000, true, 1},
        {"network type without the piece", kVYROccupantTypeNetwork, 0x1, false, 0x1fff, false, 1},
        {"building answering as a piece", kVYROccupantTypeBuilding, 0x1, true, 0x1fff, false, 0},
        {"mask not yet set", kVYROccupantTypeNetwork, 0x1fff, true, 0, false, 1},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cPieceOccupant> occupant(new cPieceOccupant(c.type, c.flags, c.answersPiece));
        cKWRefPtr<cVYRNetworkFlagsFilter> filter(new cVYRNetworkFlagsFilter());
        filter->SetMask(c.mask);
        EXPECT_EQ(filter->IsOccupantIncluded(occupant), c.accepted);
        EXPECT_EQ(occupant->pieceQueries, c.queries);
        // Any reference the filter takes on the piece must be given back, on acceptance and
        // refusal alike.
        EXPECT_EQ(occupant->piece.refs, 0u);
    }
    cKWRefPtr<cVYRNetworkFlagsFilter> filter(new cVYRNetworkFlagsFilter(0x90));
    EXPECT_EQ(filter->GetMask(), 0x90u);
    EXPECT_FALSE(filter->IsOccupantIncluded(nullptr));
}

TEST(NetworkObjectFilter, AcceptsWhatAnswersTheNetworkIdAndReleasesIt)
{
    cKWRefPtr<cVYRNetworkObjectFilter> filter(new cVYRNetworkObjectFilter());
    cKWRefPtr<cTestOccupant> network(new cTestOccupant());
    network->answers.insert(kVYRNetworkObjectIID);
    cKWRefPtr<cTestOccupant> building(new cTestOccupant());
    building->SetType(kVYROccupantTypeBuilding);
    const Uint32 before = network->Count();
    EXPECT_TRUE(filter->IsOccupantIncluded(network));
    EXPECT_EQ(network->Count(), before);
    EXPECT_FALSE(filter->IsOccupantIncluded(building));
    EXPECT_FALSE(filter->IsOccupantIncluded(nullptr));
}

TEST(UpdateHighlightedOccupants, HighlightsOnlyWhatEntersAndClearsOnlyWhatLeaves)
{
    struct sCase
    {
        const char* name;
        std::string previous;
        std::string current;
        // The highlights of a, b, c, d afterwards; each starts at 3.
        std::string expected;
    };
    // Afterwards 3 means untouched, 5 newly highlighted and 0 cleared. From "abc" to "bcd", a
    // leaves (0), b and c stay (3) and d enters (5). The start value 3 differs from both written
    // values, so a needless write to an occupant that stays would show.
    const sCase cases[] = {
        {"equal sets", "abc", "abc", "3333"}, {"empty previous", "", "abd", "5535"},
        {"empty current", "bc", "", "3003"},  {"overlap", "abc", "bcd", "0335"},
        {"disjoint", "ac", "bd", "0505"},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::map<char, cKWRefPtr<cTestOccupant>> occupants;
        for (char name : std::string("abcd"))
        {
            occupants[name] = new cTestOccupant();
            occupants[name]->SetHighlight(3, false);
        }
        const auto setOf = [&](const std::string& names)
        {
            cVYROccupantSet set;
            for (char name : names)
                set.insert(occupants[name]);
            return set;
        };
        UpdateHighlightedOccupants(setOf(c.previous), setOf(c.current));
        std::string highlights;
        for (char name : std::string("abcd"))
            highlights += static_cast<char>('0' + occupants[name]->GetHighlight());
        EXPECT_EQ(highlights, c.expected);
    }
}

// Records the area query and answers it with a cost and the occupants it was given.
class cRecordingDemolition : public cFakeDemolition
{
public:
    bool DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32 mode, Uint32 flags,
                       bool rezone, cIVYROccupantFilter* extraFilter, Sint64* totalCost,
                       cVYROccupantSet* demolished, cIVYROccupant* primary, Uint32 effectArg1,
                       Uint32 effectArg2) override
    {
        ++queries;
        executed = execute;
        queriedMode = mode;
        queriedFlags = flags;
        rezoned = rezone;
        queriedGrid = cells;
        extra = primary || effectArg1 || effectArg2;
        // The filter is tried out during the call, on one occupant that answers the network id and
        // one that does not, so no pointer to it has to be kept.
        cKWRefPtr<cTestOccupant> network(new cTestOccupant());
        network->answers.insert(kVYRNetworkObjectIID);
        cKWRefPtr<cTestOccupant> building(new cTestOccupant());
        filterTakesNetworks = extraFilter && extraFilter->IsOccupantIncluded(network) &&
                              !extraFilter->IsOccupantIncluded(building);
        costWasZeroed = totalCost && *totalCost == 0;
        if (totalCost)
            *totalCost = cost;
        // Each occupant goes out with a reference added, which the caller has to release. The set
        // ignores a duplicate but AddRef does not, so a result set used again has to be emptied
        // first.
        for (cIVYROccupant* occupant : found)
        {
            occupant->AddRef();
            demolished->insert(occupant);
        }
        return answer;
    }

    int queries = 0;
    // The flags executed, rezoned and extra start at the opposite of what the tests expect, so a
    // query that never came cannot pass for a correct one.
    bool executed = true;
    Uint32 queriedMode = 0;
    Uint32 queriedFlags = 0;
    bool rezoned = true;
    bool extra = true;
    const cPXRectBitGrid* queriedGrid = nullptr;
    bool filterTakesNetworks = false;
    bool costWasZeroed = false;
    Sint64 cost = 0;
    std::vector<cIVYROccupant*> found;
    bool answer = true;
};

class CheckLotsAlongPathTest : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        occupants = NewOccupantManager(64);
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        testCity->subsystems[kVYRSubsystemDemolition] = &recorder;
        CacheCitySubsystems();
        Manager();
    }
    void TearDown() override
    {
        // The references in the result go first, then the placed occupants leave the manager while
        // it still runs, and only then are the managers shut down.
        for (cIVYROccupant* occupant : result)
            occupant->Release();
        for (cTestOccupant* occupant : placed)
            occupants->RemoveOccupant(occupant, true, 0);
        placed.clear();
        manager->Shutdown();
        occupants->Shutdown();
        occupants.Reset();
        cZoneTest::TearDown();
    }
    // Adds a lot of width by depth cells from its low corner and gives each cell the zone: (10, 4,
    // 3, 2) covers x 10 to 12 and z 4 to 5.
    void AddLot(Uint8 x, Uint8 z, Uint8 width, Uint8 depth, Sint8 zone)
    {
        lotMap.lots.emplace_back(new cVYRLot(x, z, width, depth, 0));
        for (Sint32 cx = x; cx < x + width; ++cx)
            for (Sint32 cz = z; cz < z + depth; ++cz)
                manager->GetZoneGrid()->SetCellValue(cx, cz, zone);
    }
    // An occupant of the type on the cell, inserted into the city.
    void Place(Uint32 type, Sint32 x, Sint32 z)
    {
        // The box stays 2 units inside the 16-unit cell, clear of the neighbouring cells: for (11,
        // 5) it runs from 178 to 190 in x and from 82 to 94 in z.
        cKWRefPtr<cTestOccupant> occupant(
            new cTestOccupant(16.0f * x + 2, 16.0f * z + 2, 16.0f * x + 14, 16.0f * z + 14));
        occupant->SetType(type);
        occupant->SetPosition(16.0f * x + 8, 0, 16.0f * z + 8);
        occupant->Init();
        // A failed assertion leaves only this function, so an occupant that was not inserted does
        // not get into placed, and TearDown does not try to remove it.
        ASSERT_TRUE(occupants->InsertOccupant(occupant, 0));
        placed.push_back(occupant);
    }
    bool Check(const std::vector<VYRNetworkCell>& path)
    {
        return CheckLotsAlongPath(path, grid, cost, result, buildings);
    }
    // The set cells of the grid, as "x,z" in row order.
    std::string SetCells() const { return SetCells(*grid); }
    static std::string SetCells(const cPXRectBitGrid& cells)
    {
        std::string out;
        const KWRect& rect = cells.GetRect();
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            for (Sint32 x = rect.left; x <= rect.right; ++x)
                if (cells.IsSet(x, z))
                    out += std::to_string(x) + "," + std::to_string(z) + " ";
        return out;
    }

    cKWRefPtr<cVYROccupantManager> occupants;
    cRecordingDemolition recorder;
    std::vector<cKWRefPtr<cTestOccupant>> placed;
    cKWRefPtr<cVYROccupantTypeFilter> buildings{
        new cVYROccupantTypeFilter(kVYROccupantTypeBuilding)};
    std::unique_ptr<cPXRectBitGrid> grid;
    Sint64 cost = -7;
    cVYROccupantSet result;
};

TEST_F(CheckLotsAlongPathTest, AnEmptyPathPassesWithoutAQuery)
{
    EXPECT_TRUE(Check({}));
    EXPECT_EQ(grid, nullptr);
    EXPECT_EQ(cost, -7);
    EXPECT_EQ(recorder.queries, 0);
}

TEST_F(CheckLotsAlongPathTest, CellsWithoutLotsGiveTheQueryAnswerForAnEmptyGrid)
{
    cKWRefPtr<cTestOccupant> standing(new cTestOccupant());
    recorder.found.push_back(standing);
    recorder.cost = 120;
    for (bool answer : {true, false})
    {
        SCOPED_TRACE(answer);
        recorder.answer = answer;
        // The round before left a reference on standing. It is released before the set is cleared,
        // since clearing drops just the pointers.
        for (cIVYROccupant* occupant : result)
            occupant->Release();
        result.clear();
        EXPECT_EQ(Check({{4, 7}, {5, 7}, {6, 8}}), answer);
        ASSERT_NE(grid, nullptr);
        // With no lot crossed, the grid is just the box of the path with no cell set. The query is
        // made all the same, and its answer is passed on.
        EXPECT_TRUE(KWRectEquals(grid->GetRect(), {4, 7, 6, 8}));
        EXPECT_EQ(SetCells(), "");
        EXPECT_EQ(recorder.queriedGrid, grid.get());
        EXPECT_FALSE(recorder.executed);
        EXPECT_EQ(recorder.queriedMode, 1u);
        EXPECT_EQ(recorder.queriedFlags, 0x2001u);
        EXPECT_FALSE(recorder.rezoned);
        EXPECT_FALSE(recorder.extra);
        EXPECT_TRUE(recorder.filterTakesNetworks);
        // The cost goes in as -7 in the first round and 120 in the second, so the zero comes from
        // the check itself.
        EXPECT_TRUE(recorder.costWasZeroed);
        EXPECT_EQ(cost, 120);
        EXPECT_EQ(result, cVYROccupantSet{standing.get()});
    }
}

TEST_F(CheckLotsAlongPathTest, MarksTheFreeZonedCellsOfTheLotsItCrosses)
{
    // A 3 x 2 residential lot whose cell (11, 5) holds a building, a prop on (12, 5), and a
    // lot that the path misses.
    AddLot(10, 4, 3, 2, kVYRZoneLowResidential);
    manager->GetZoneGrid()->SetCellValue(10, 4, 0);
    Place(kVYROccupantTypeBuilding, 11, 5);
    Place(kVYROccupantTypeProp, 12, 5);
    AddLot(20, 20, 2, 2, kVYRZoneHighCommercial);
    // The path meets the lot at (10, 5) and (11, 5), but the whole lot counts: its six cells less
    // (10, 4), which has no zone, and (11, 5), which holds the building. The prop leaves (12, 5)
    // free because the filter takes only buildings. The path's box, x 8 to 11 at z 5, grows to
    // take in the lot.
    EXPECT_TRUE(Check({{8, 5}, {9, 5}, {10, 5}, {11, 5}}));
    EXPECT_TRUE(KWRectEquals(grid->GetRect(), {8, 4, 12, 5}));
    EXPECT_EQ(SetCells(), "11,4 12,4 10,5 12,5 ");
    EXPECT_EQ(recorder.queries, 1);
}

TEST_F(CheckLotsAlongPathTest, AGridOverTheSameRectangleIsClearedAndUsedAgain)
{
    // The lot's free cells change between checks of one path (the building moves, then goes),
    // then a longer path covers another rectangle: the grid kept holds what a fresh grid would.
    AddLot(10, 4, 3, 2, kVYRZoneLowResidential);
    AddLot(40, 4, 2, 2, kVYRZoneHighCommercial);
    const std::vector<VYRNetworkCell> path = {{8, 5}, {9, 5}, {10, 5}, {11, 5}};
    const std::vector<VYRNetworkCell> longer = {{8, 5}, {9, 5}, {10, 5}, {11, 5}, {40, 5}};
    const struct
    {
        // A buildingX of -1 leaves the lots empty. The longer path also crosses the lot at (40,
        // 4), so the rectangle grows from {8, 4, 12, 5} to {8, 4, 41, 5} and the old grid no
        // longer fits.
        Sint32 buildingX, buildingZ;
        const std::vector<VYRNetworkCell>* cells;
        bool reused;
    } steps[] = {{11, 5, &path, false}, {10, 4, &path, true}, {-1, 0, &path, true},
                 {12, 4, &longer, false}, {-1, 0, &longer, true}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.buildingX);
        for (cTestOccupant* occupant : placed)
            occupants->RemoveOccupant(occupant, true, 0);
        placed.clear();
        if (step.buildingX >= 0)
            Place(kVYROccupantTypeBuilding, step.buildingX, step.buildingZ);
        const cPXRectBitGrid* kept = grid.get();
        EXPECT_TRUE(Check(*step.cells));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid.get() == kept, step.reused);
        std::unique_ptr<cPXRectBitGrid> fresh;
        Sint64 freshCost = 0;
        cVYROccupantSet freshResult;
        EXPECT_TRUE(CheckLotsAlongPath(*step.cells, fresh, freshCost, freshResult, buildings));
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(KWRectEquals(grid->GetRect(), fresh->GetRect()));
        EXPECT_EQ(SetCells(), SetCells(*fresh));
        // Two empty grids would be equal as well, so the comparison means something only when
        // cells are set.
        EXPECT_NE(SetCells(), "");
    }
}

TEST_F(CheckLotsAlongPathTest, TheGridSpansThePathsBoxAndTheLotsItCrosses)
{
    // Paths whose extremes lie anywhere along them, crossing a lot past their box or none.
    AddLot(30, 30, 3, 2, kVYRZoneLowResidential);
    // The second path has its smallest x at its second cell and its smallest z at its third, so
    // looking at the two ends is not enough. In the fourth, the lot widens the box {28, 29, 30,
    // 31} to x 32; in the fifth, {31, 31, 31, 36} becomes {30, 30, 32, 36}.
    const struct
    {
        std::vector<VYRNetworkCell> path;
        KWRect rect;
    } cases[] = {
        {{{6, 8}}, {6, 8, 6, 8}},
        {{{6, 8}, {3, 9}, {5, 2}, {4, 7}}, {3, 2, 6, 9}},
        {{{9, 9}, {8, 9}, {7, 9}, {7, 10}}, {7, 9, 9, 10}},
        {{{29, 31}, {30, 31}, {28, 29}}, {28, 29, 32, 31}},
        {{{31, 35}, {31, 31}, {31, 36}}, {30, 30, 32, 36}},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Check(c.path));
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(KWRectEquals(grid->GetRect(), c.rect))
            << c.path.front().x << "," << c.path.front().z;
    }
}

TEST_F(CheckLotsAlongPathTest, ZonesTenToFifteenRefuseBeforeAnyQuery)
{
    for (Uint32 zone = kVYRZoneHeavyIndustrial; zone <= kVYRZonePloppedBuilding; ++zone)
    {
        SCOPED_TRACE(zone);
        // The lot of the previous round goes, so each round judges a single zone; AddLot writes
        // the new zone over the same cells.
        lotMap.lots.clear();
        recorder.queries = 0;
        AddLot(30, 30, 2, 1, static_cast<Sint8>(zone));
        const bool refused = zone >= kVYRZoneMilitary;
        EXPECT_EQ(Check({{29, 30}, {30, 30}}), !refused);
        EXPECT_EQ(recorder.queries, refused ? 0 : 1);
    }
}

TEST_F(CheckLotsAlongPathTest, ARefusingZoneUnderOccupiedCellsDoesNotCount)
{
    AddLot(40, 40, 2, 1, kVYRZoneAirport);
    Place(kVYROccupantTypeBuilding, 40, 40);
    Place(kVYROccupantTypeBuilding, 41, 40);
    // Only free cells are judged by their zone. Both airport cells hold buildings, so nothing
    // refuses and nothing is marked, yet the query still runs.
    EXPECT_TRUE(Check({{40, 40}}));
    EXPECT_EQ(SetCells(), "");
    EXPECT_EQ(recorder.queries, 1);
}

} // namespace
