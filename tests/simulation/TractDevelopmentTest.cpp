// Development requests of the tract developer over a small city of lots, lot configurations
// and building exemplars.
#include "city/cVYRZurGrid.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "tests/simulation/TractRequestFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// One pass is enough here: a demand of 3 allows a capacity of up to 3 x 1.5 = 4.5, truncated to 4,
// which is what the small home holds. Those 4 also cover the demand, so no second pass adds a
// result.
TEST_F(TractDevelopment, BuildsOnAnEmptyLotAndReservesItsCapacity)
{
    cAccessLot& lot = EmptyLot(1, 1);
    std::vector<Sint32> results;
    bool open = false;
    EXPECT_EQ(Develop(3.0f, results, &open), 4);
    EXPECT_EQ(results, (std::vector<Sint32>{27}));
    EXPECT_TRUE(open) << "an empty lot may grow later";
    ASSERT_EQ(builder.developed.size(), 1u);
    EXPECT_EQ(std::get<0>(builder.developed[0]), &lot);
    EXPECT_EQ(std::get<1>(builder.developed[0]), &configuration);
    // The builder keeps its arguments in the order of DevelopLot: lot, configuration, building,
    // construction flag.
    EXPECT_EQ(std::get<2>(builder.developed[0]), kRequestSmallHome);
    EXPECT_TRUE(std::get<3>(builder.developed[0])) << "with construction";
    // The pool holds 100 before the request, and the 4 of the small home stay reserved once the
    // lot developer has accepted the lot.
    EXPECT_EQ(simulator->GetAvailableConstructionResources(), 96);
    const cVYRDevelopmentStatistics& statistics = tracts->GetStatistics();
    // Statistics are indexed first by the check and then by its outcome code. 27 is the code of
    // success, the same one the results carry.
    EXPECT_EQ(statistics[kVYRCheckBuild][27], 1u);
    EXPECT_EQ(statistics[kVYRCheckBuildNew][27], 1u);
}

// With a demand of 1000 the pass limit ends the call, not the demand. The limit follows the side
// of the tract: 3 passes for one cell, 6 for two.
TEST_F(TractDevelopment, ResidentialRequestsBuildOnceAPassUpToTheirPassLimit)
{
    // A lot the stand-in builder never changes can be built on in every pass.
    const struct
    {
        Sint32 cellSize;
        size_t passes;
    } cases[] = {{1, 3}, {2, 6}};
    for (const auto& c : cases)
    {
        // The tract takes its size from the cell size of the desirability grid, so a new grid is
        // what changes the pass limit.
        growth.MakeGrid(c.cellSize);
        EmptyLot(0, 0);
        builder.developed.clear();
        std::vector<Sint32> results;
        // 3 passes of 4 make 12 and 6 passes make 24. Nothing is given back between the cases, but
        // the 36 reserved in all stay below the 100 of the pool, so resources never cut the passes
        // short.
        EXPECT_EQ(Develop(1000.0f, results), static_cast<Sint32>(4 * c.passes)) << c.cellSize;
        EXPECT_EQ(results, std::vector<Sint32>(c.passes, 27)) << c.cellSize;
        lotMap.lots.clear();
    }
}

TEST_F(TractDevelopment, ADemandBelowOneIsTakenAsOne)
{
    EmptyLot(1, 1);
    // Of the capacities 500, 4 and 2 only the last lies within 1 to 2. It stands at the end of the
    // list, so taking the first building offered would fail the test.
    configuration.building.ids = {kRequestBigHome, kRequestSmallHome, kRequestTinyHome};
    std::vector<Sint32> results;
    // Demand 1 wants at most 1 x 1.5, truncated; the wanted range is at least 1 to 2.
    EXPECT_EQ(Develop(-40.0f, results), 2);
    EXPECT_EQ(results, (std::vector<Sint32>{27}));
}

// Each case builds nothing in two passes, and the call stops there although the demand is far from
// met. Every pass appends its own code, which is why each code appears twice.
TEST_F(TractDevelopment, FailingPassesEndTheCallAfterTheLenientOne)
{
    const struct
    {
        const char* what;
        std::vector<bool> edges;
        std::vector<Uint32> buildings;
        bool builds;
        std::vector<Sint32> results;
        // Calls that reach the lot developer. The first three cases fail before that point, while
        // in the last one each pass asks once and is refused.
        size_t attempts;
    } cases[] = {
        {"front road missing", {false, false, false, true}, {kRequestSmallHome}, true, {21, 21}, 0},
        {"too big for the pool",
         {false, false, false, false},
         {kRequestBigHome},
         true,
         {20, 20},
         0},
        {"no building of the request",
         {false, false, false, false},
         {kRequestRichHome},
         true,
         {8, 8},
         0},
        // A lot that is not built on gives its reservation back.
        {"the lot developer refuses",
         {false, false, false, false},
         {kRequestSmallHome},
         false,
         {0, 0},
         2},
    };
    for (const auto& c : cases)
    {
        configuration.edges = c.edges;
        configuration.building.ids = c.buildings;
        builder.builds = c.builds;
        builder.developed.clear();
        EmptyLot(1, 1);
        std::vector<Sint32> results;
        // A demand of 1000 keeps the big home's 500 within the wanted range, so that case fails on
        // the 100 available in the pool and not on the demand.
        EXPECT_EQ(Develop(1000.0f, results), 0) << c.what;
        EXPECT_EQ(results, c.results) << c.what;
        EXPECT_EQ(simulator->GetAvailableConstructionResources(), 100) << c.what;
        EXPECT_EQ(builder.developed.size(), c.attempts) << c.what;
        lotMap.lots.clear();
    }
}

// With no ids the configuration answers null for its building object and so offers nothing to try.
// The two passes still run, but only the statistics show them.
TEST_F(TractDevelopment, WithoutAConfigurationNoPassAppendsAResult)
{
    EmptyLot(1, 1);
    configuration.building.ids.clear();
    std::vector<Sint32> results;
    EXPECT_EQ(Develop(10.0f, results), 0);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(tracts->GetStatistics()[kVYRCheckConfiguration][0], 2u) << "once a pass";
}

// Each lot gives one reason: a farm building (15), residents of wealth 2 where the developer grows
// wealth 1 (16), or an occupation only 20 days old (19). The first two are 400 days old, so that
// age is not what they report.
TEST_F(TractDevelopment, LotsThatMayNotBeReplacedGiveTheirReason)
{
    const struct
    {
        Uint32 building;
        Uint8 wealth;
        Uint32 daysAgo;
        Sint32 code;
    } cases[] = {
        {kRequestFarm, 1, 400, 15},
        {kRequestRichHome, 2, 400, 16},
        {kRequestSmallHome, 1, 20, 19},
    };
    for (const auto& c : cases)
    {
        cAccessLot& lot = AddLot(1, 1, 1, 1, 0, 1);
        lot.SetBuildingTypeId(c.building);
        // The day has to be set back before the state changes, because they are what dates the
        // lot. For the last case that is day 980, seen from day 1000 below.
        driver.day = 1000 - c.daysAgo;
        lot.SetState(kVYRLotStateConstructing, 0, 0);
        lot.SetState(kVYRLotStateOccupied, c.wealth, 0);
        driver.day = 1000;
        standing.push_back(Stand(lot, c.building));
        std::vector<Sint32> results;
        EXPECT_EQ(Develop(10.0f, results), 0) << c.building;
        EXPECT_EQ(results, (std::vector<Sint32>{c.code, c.code})) << c.building;
        lotMap.lots.clear();
    }
}

// A lot is cut only where the configuration's width divides its own: 4 by 2 gives two pieces,
// while 4 by 3 leaves the lot whole and both passes find no configuration (5).
TEST_F(TractDevelopment, ALotIsCutIntoPiecesOfTheConfigurationsWidthOnly)
{
    const struct
    {
        Uint8 width;
        Uint32 pieceWidth;
        Float32 demand;
        size_t built;
        size_t lotsAfter;
        // One entry a pass, not one a piece: two homes built from the same lot give a single 27.
        std::vector<Sint32> results;
    } cases[] = {
        {4, 2, 8.0f, 2, 2, {27}},
        // Demand 6 allows 9: the third piece would pass it and stays an empty lot.
        {6, 2, 6.0f, 2, 3, {27}},
        {4, 3, 8.0f, 0, 1, {5, 5}},
    };
    for (const auto& c : cases)
    {
        configuration.sizeX = c.pieceWidth;
        configuration.sizeZ = 2;
        cAccessLot& lot = AddLot(0, 0, c.width, 2, 0, 1);
        lot.SetState(kVYRLotStateEmpty, 0, 0);
        builder.developed.clear();
        std::vector<Sint32> results;
        Develop(c.demand, results);
        EXPECT_EQ(results, c.results) << int(c.width) << " by " << c.pieceWidth;
        EXPECT_EQ(builder.developed.size(), c.built) << int(c.width) << " by " << c.pieceWidth;
        EXPECT_EQ(lotMap.lots.size(), c.lotsAfter) << int(c.width) << " by " << c.pieceWidth;
        for (const auto& [piece, chosen, building, construct] : builder.developed)
        {
            Uint8 w = 0;
            Uint8 d = 0;
            piece->GetSize(w, d);
            EXPECT_EQ(w, c.pieceWidth);
            EXPECT_EQ(building, kRequestSmallHome);
        }
        lotMap.lots.clear();
    }
}

// The developer id has to be 0x1020, which is 4128, as the rich home's exemplar lists its capacity
// of 10 under that id. The call returns those 10 and stops, with 990 of the demand still open.
TEST_F(TractDevelopment, ABuildingIsRefurbishedForTheWealthierAfterItsResidentsAreKickedOut)
{
    growth.id = 0x1020;
    growth.wealth = 2;
    cAccessLot& lot = AddLot(1, 1, 1, 1, 0, 1);
    lot.SetBuildingTypeId(kRequestRichHome);
    // Residents of wealth 1 in a building made for wealth 2.
    lot.SetState(kVYRLotStateOccupied, 1, 0);
    standing.push_back(Stand(lot, kRequestRichHome));
    std::vector<Sint32> results;
    EXPECT_EQ(Develop(1000.0f, results), 10);
    EXPECT_EQ(results, (std::vector<Sint32>{27})) << "one pass, whatever is still missing";
    // The order matters: abandoning makes the lot vacant, and only then is it occupied again for
    // developer 4128. DevelopLot is not called, since the building stays.
    EXPECT_EQ(builder.calls, (std::vector<std::string>{"abandon 5", "reoccupy 4128"}));
    EXPECT_TRUE(builder.developed.empty());
}

// A vacant home is reoccupied as it stands, whatever the stage of its building against the
// stages the tract may grow to; replacing it still needs a bigger building.
TEST_F(TractDevelopment, AVacantBuildingOfTheTractsHighestStageIsReoccupied)
{
    // Stages below, at and above the 3 that Develop puts into its request. All give the same
    // result: capacity 4, and one pass although the demand is 10.
    for (const Uint8 stage : {1, 3, 4})
    {
        configuration.option = stage;
        cAccessLot& lot = AddLot(1, 1, 1, 1, 0, 1);
        lot.SetBuildingTypeId(kRequestSmallHome);
        lot.SetLotConfiguration(&configuration);
        lot.SetState(kVYRLotStateVacant, 1, 0);
        standing.push_back(Stand(lot, kRequestSmallHome));
        builder.calls.clear();
        std::vector<Sint32> results;
        EXPECT_EQ(Develop(10.0f, results), 4) << int(stage);
        EXPECT_EQ(results, (std::vector<Sint32>{27})) << int(stage);
        EXPECT_EQ(builder.calls, (std::vector<std::string>{"reoccupy 4112"})) << int(stage);
        lot.SetLotConfiguration(nullptr);
        lotMap.lots.clear();
    }
}

TEST_F(TractDevelopment, TheLogKeepsTheLastGrowthAndTheLastFailureOfEachTract)
{
    // The look-ups find the tract size through the simulator's developer of the type.
    PutExemplar({kKWExemplarType, 0x3333, 1},
                {ExemplarLine(0x10, "Uint32", 0, "4"), ExemplarLine(0x21, "Uint32", 0, "0x1010"),
                 ExemplarLine(0x87cd6332, "Uint8", 0, "1"),
                 ExemplarLine(0x87cd6310, "Uint8", 0, "4")});
    // Developers are set up when the simulator starts, so the exemplar just added takes effect
    // only after a restart.
    simulator->Shutdown();
    Simulator();
    ASSERT_NE(simulator->GetDeveloper(kRequestHomes), nullptr);
    std::vector<Sint32> results;
    EmptyLot(1, 1);
    Develop(3.0f, results);
    EXPECT_EQ(tracts->GetStatistics()[kVYRCheckBuild][27], 1u) << "counted with logging off";
    EXPECT_EQ(tracts->FindFailureLog(1, 1, kRequestHomes), nullptr);
    EXPECT_EQ(tracts->FindLatestGrowthLog(
                  1, 1, std::make_unique<std::vector<Uint32>>(std::vector<Uint32>{kRequestHomes})),
              nullptr);

    // This flag switches the request log on. The look-ups answer null without it, before this line
    // as well as after it is cleared at the end.
    simulator->SetFlagD(true);
    driver.day = 2000;
    // The lot is still empty, as the recording builder changes nothing, so it can grow again on
    // day 2000. Clearing the lots then makes the request of day 2001 fail.
    Develop(3.0f, results);
    lotMap.lots.clear();
    driver.day = 2001;
    Develop(3.0f, results);
    // The look-up takes any cell of a tract: with tracts of 4 by 4 cells, (2, 3) and (0, 0) both
    // lie in the one requested.
    const sVYRTractRequestLog* failure = tracts->FindFailureLog(2, 3, kRequestHomes);
    ASSERT_NE(failure, nullptr) << "the tract of cell (2, 3)";
    EXPECT_EQ(failure->date.GetDayNumber(), 2001u);
    EXPECT_EQ(failure->demand, 3);
    // The look-up takes its list of developers as a unique pointer, so each call needs a list of
    // its own.
    const auto homes = []
    { return std::make_unique<std::vector<Uint32>>(std::vector<Uint32>{kRequestHomes}); };
    // The growth outlives both the later failure and the Init that Develop runs before every
    // request.
    const sVYRTractRequestLog* growthLog = tracts->FindLatestGrowthLog(0, 0, homes());
    ASSERT_NE(growthLog, nullptr);
    EXPECT_EQ(growthLog->date.GetDayNumber(), 2000u);
    ASSERT_EQ(growthLog->attempts.size(), 1u);
    EXPECT_EQ(growthLog->attempts[0].outcome, 27);
    EXPECT_EQ(growthLog->attempts[0].chosenBuilding, kRequestSmallHome);
    // A log entry counts its own request only: this is the second growth of the test, yet the
    // count is 1.
    EXPECT_EQ(growthLog->statistics[kVYRCheckBuild][27], 1u);

    EmptyLot(2, 2);
    driver.day = 2002;
    Develop(3.0f, results);
    EXPECT_EQ(tracts->FindLatestGrowthLog(0, 0, homes())->date.GetDayNumber(), 2002u);
    EXPECT_EQ(tracts->FindFailureLog(0, 0, kRequestHomes)->date.GetDayNumber(), 2001u)
        << "a growth replaces only the last growth";
    EXPECT_EQ(tracts->FindFailureLog(0, 0, 0x1020), nullptr) << "no such developer";
    simulator->SetFlagD(false);
    EXPECT_EQ(tracts->FindFailureLog(0, 0, kRequestHomes), nullptr);
}

// Taking from an empty pool makes ten records and hands out one, which leaves 9 spare. A returned
// record is blanked and is the next to be handed out, so a caller must not keep a pointer to it.
TEST(TractCandidates, ThePoolHandsOutBlankRecordsTenAtATime)
{
    // The pool is shared by the whole program. It is cleared first so that the spare count does
    // not depend on what ran before.
    cVYRTractCandidatePool& pool = cVYRTractCandidatePool::Get();
    pool.Clear();
    sVYRTractCandidate* candidate = pool.Take();
    EXPECT_EQ(pool.GetSpareCount(), 9u);
    candidate->kind = kVYRCandidateAggregate;
    candidate->score = 4.0f;
    candidate->lots.insert(nullptr);
    std::vector<sVYRTractCandidate*> used = {candidate};
    pool.Return(used);
    EXPECT_TRUE(used.empty());
    sVYRTractCandidate* again = pool.Take();
    EXPECT_EQ(again, candidate);
    EXPECT_EQ(again->kind, kVYRCandidateBlank);
    EXPECT_EQ(again->score, -1.0f);
    EXPECT_TRUE(again->lots.empty());
    EXPECT_EQ(again->existingCapacity, -1);
    EXPECT_EQ(again->rect, (std::array<Sint32, 4>{-1, -1, -1, -1}));
    pool.Return(again);
    pool.Clear();
}

// The rectangle is x1, z1, x2, z2 with both ends included, and the candidate's cell is one of its
// corners. Orientation 0 runs 3 cells back in x, 8 to 10, and 2 on in z, 20 to 21. Orientations 1
// and 3 swap the axes, so the width of 3 lies along z, as in 18 to 20.
TEST(TractCandidates, TheRectangleFollowsTheOrientation)
{
    const struct
    {
        Sint32 orientation;
        std::array<Sint32, 4> rect;
    } cases[] = {
        {0, {8, 20, 10, 21}}, {1, {9, 18, 10, 20}}, {2, {10, 19, 12, 20}}, {3, {10, 20, 11, 22}}};
    for (const auto& c : cases)
    {
        sVYRTractCandidate candidate;
        candidate.x = 10;
        candidate.z = 20;
        candidate.width = 3;
        candidate.depth = 2;
        candidate.orientation = c.orientation;
        cVYRTractDeveloper::ComputeCandidateRect(candidate);
        EXPECT_EQ(candidate.rect, c.rect) << c.orientation;
    }
}

} // namespace
