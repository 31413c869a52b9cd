/*
 * Sends an avatar on trips with a route finder whose answers are set beforehand, and checks the
 * state, path, places and notifications that follow. A test loads traffic.finder.results, where 0
 * stands for no route, 1 for a route and 2 for a search still running, then calls Tick and reads
 * back what the finder was asked. AtHomeBound first brings the dispatch into transit, since the
 * search belongs to the tick after that. The later tests add a neighbouring city reached over the
 * west edge. Clearing owner.notes before a step limits the counts to that step.
 */
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "region/cVYRRegionalCity.h"
#include "tests/advisors/MyPellTripFixture.h"
#include "tests/advisors/TutorialTestSupport.h"
#include "tests/simulation/NeighborStandIns.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A crossing of the city's west edge to the region tile (5, 7).
class cTripConnection final : public cConnectionStandIn
{
public:
    cTripConnection(Uint32 kindIn, Sint32 zIn) : kind(kindIn), z(zIn) {}
    Uint32 GetKind() const override { return kind; }
    void GetCell(Sint32& x, Sint32& zOut) const override
    {
        // Column -1 lies one cell outside the city, whose columns begin at 0. The road at row 10
        // therefore crosses at (-1, 10), which the job test expects back as (0, 10).
        x = -1;
        zOut = z;
    }
    void GetNeighborTile(Sint32& x, Sint32& zOut) const override
    {
        // These numbers must agree with the tile that SetUp fills in region.placed, or the
        // connection would lead to a tile without a city.
        x = 5;
        zOut = 7;
    }
    Uint32 kind;
    Sint32 z;
};

// The connections of each kind to the one neighbour.
class cTripNeighbors final : public cNeighborsStandIn
{
public:
    cIVYRNeighborConnection* FindConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        // Kind and cell must both match exactly, so with the road at row 10 a lookup at (-1, 11)
        // gives null.
        for (cTripConnection* connection : connections)
            if (connection->kind == kind && x == -1 && connection->z == z)
                return connection;
        return nullptr;
    }
    void GetConnectionsOfKindToCity(Uint32 kind, cIVYRRegionalCity* to,
                                    cVYRNeighborConnectionList& out) override
    {
        // The list is emptied before the city is compared, so a request for another city ends with
        // no connections and not with those of an earlier call.
        out.clear();
        for (cTripConnection* connection : connections)
            if (connection->kind == kind && to == city)
                out.emplace_back(connection);
    }
    // The pointers are not owned; they point at members of the fixture. Tests replace the list to
    // take connections away.
    std::vector<cTripConnection*> connections;
    cIVYRRegionalCity* city = nullptr;
};

class MyPellTripTest : public cPellTripFixture
{
protected:
    // The avatar at home with the work place queued.
    void AtHomeBound()
    {
        // With home given as the work place too, PutAtWork makes home the current place, and the
        // real work place is left to serve as the destination.
        dispatch->SetWork(home, false);
        dispatch->PutAtWork();
        ASSERT_TRUE(dispatch->GetCurrentPlace() == home);
        dispatch->QueueDestination(work, 0);
        // This tick takes the queued place and starts the transit without asking the finder, so a
        // test can still set the finder's answers afterwards.
        Tick();
        ASSERT_EQ(dispatch->GetState(), kTripStateInTransit);
        ASSERT_TRUE(dispatch->GetDestination() == work);
    }
    static cVYRTrafficRouteSteps Route(const std::vector<Uint8>& codes)
    {
        cVYRTrafficRouteSteps route;
        // The steps run eastwards along row 5, one for each code: {1, 1, 1, 2, 2} gives columns 5
        // to 9. The cast is needed because braces reject a narrowing conversion.
        for (size_t i = 0; i < codes.size(); ++i)
            route.push_back({static_cast<Uint8>(5 + i), 5, codes[i]});
        return route;
    }
};

TEST_F(MyPellTripTest, RouteIsCutIntoLegsByStepCode)
{
    AtHomeBound();
    traffic.finder.results = {1};
    // The five steps end at column 9, short of the destination at (20, 20). The dispatch adds that
    // cell with the last step's code 2 and then an end step, which makes seven.
    traffic.finder.route = Route({1, 1, 1, 2, 2});
    owner.notes.clear();
    Tick();
    EXPECT_TRUE(dispatch->HasFlag(kTripRouteComputed));
    EXPECT_EQ(Count(kDispatchNotifyTripStarted), 1u);
    EXPECT_EQ(traffic.finder.searchKind, 3u);
    // A place of one cell reaches the finder as a rectangle whose two corners are the same cell.
    EXPECT_EQ(traffic.finder.origin, (std::vector<Sint32>{4, 4, 4, 4}));
    EXPECT_EQ(traffic.finder.destination, (std::vector<Sint32>{20, 20, 20, 20}));
    EXPECT_EQ(traffic.finder.modes, 0x3) << "in the city: on foot and by car";

    // The single-cell destination and the end are appended.
    const cVYRTrafficRouteSteps& path = dispatch->GetPath();
    ASSERT_EQ(path.size(), 7u);
    EXPECT_EQ(path[5].x, 20);
    EXPECT_EQ(path[5].travelType, 2);
    EXPECT_EQ(path[6].travelType, cVYRMyPellDispatch::kRouteEnd);
    // The pairs are half-open ranges of path indexes. Steps 0 to 2 have code 1, steps 3 to 5 have
    // code 2 because the added cell carries on the last leg, and step 6 is the end mark.
    const std::vector<std::pair<Sint32, Sint32>> legs = {{0, 3}, {3, 6}, {6, 7}};
    for (const auto& [start, end] : legs)
    {
        EXPECT_EQ(std::make_pair(dispatch->GetLegStart(), dispatch->GetLegEnd()),
                  std::make_pair(start, end));
        dispatch->AdvanceLeg();
    }
    EXPECT_FALSE(dispatch->HasMoreLegs()) << "the end step is no leg";
}

TEST_F(MyPellTripTest, PendingSearchIsAskedAgainOnTheNextTick)
{
    AtHomeBound();
    // The first search is still running and the second has a route. In between, the trip must stay
    // in transit with no route marked as computed.
    traffic.finder.results = {2, 1};
    traffic.finder.route = Route({0, 0});
    Tick();
    EXPECT_FALSE(dispatch->HasFlag(kTripRouteComputed));
    EXPECT_EQ(dispatch->GetState(), kTripStateInTransit);
    Tick();
    EXPECT_TRUE(dispatch->HasFlag(kTripRouteComputed));
    EXPECT_EQ(traffic.finder.searches, 2);
}

TEST_F(MyPellTripTest, TripsThatCannotGoOnPutTheAvatarBackHome)
{
    struct sCase
    {
        std::vector<Uint32> results;
        std::vector<Uint8> codes;
    };
    // No route; a route whose only leg no automaton starts.
    const std::vector<sCase> cases = {{{0}, {}}, {{1}, {1, 1, 1}}};
    for (const sCase& c : cases)
    {
        AtHomeBound();
        traffic.finder.results = c.results;
        traffic.finder.route = Route(c.codes);
        owner.notes.clear();
        // The two cases may take different numbers of ticks to end. The limit of six makes a trip
        // that never ends fail the checks below instead of looping for ever.
        for (int tick = 0; tick < 6 && dispatch->GetState() != kTripStateAtLocation; ++tick)
            Tick();
        EXPECT_EQ(dispatch->GetState(), kTripStateAtLocation) << c.codes.size();
        EXPECT_TRUE(dispatch->GetCurrentPlace() == home) << c.codes.size();
        EXPECT_GE(Count(kDispatchNotifyTripEnded), 1u);
        EXPECT_EQ(dispatch->GetTravelMode(), kTravelModePlaced);
    }
}

TEST_F(MyPellTripTest, SeekingWorkWithoutAJobGoesHome)
{
    // Init left the avatar at a work place still to be found.
    ASSERT_TRUE(dispatch->GetCurrentPlace().seekWork);
    // One failed answer is enough: the same tick gives up the job search and moves the avatar
    // home.
    traffic.finder.results = {0};
    owner.notes.clear();
    Tick();
    EXPECT_EQ(traffic.finder.searchKind, 0u) << "a job search";
    EXPECT_EQ(traffic.finder.categories, 1u) << "the class of a low-wealth job";
    EXPECT_EQ(traffic.finder.modes, 0x1cf);
    EXPECT_TRUE(dispatch->GetCurrentPlace() == home);
    EXPECT_EQ(Count(kDispatchNotifyTripEnded), 1u);
    EXPECT_EQ(Count(kDispatchNotifyWorkChanged), 0u);
    EXPECT_EQ(dispatch->GetState(), kTripStateAtLocation) << "at home it stays";
}
TEST_F(MyPellTripTest, GoToDuringATripSearchesFromWhereTheAvatarIs)
{
    AtHomeBound();
    // The first answer serves the trip's own route, the second the GoTo to the new place and the
    // third the GoTo back to work. GoTo asks the finder at once, so no tick stands between them.
    traffic.finder.results = {1, 1, 0};
    traffic.finder.route = Route({0, 0});
    Tick();
    ASSERT_TRUE(dispatch->HasFlag(kTripRouteComputed));
    cVYRMyPellPlace elsewhere;
    elsewhere.SetCell(30, 30);
    EXPECT_TRUE(dispatch->GoTo(elsewhere));
    EXPECT_TRUE(dispatch->GetDestination() == elsewhere);
    EXPECT_EQ(traffic.finder.destination, (std::vector<Sint32>{30, 30, 30, 30}));
    owner.notes.clear();
    EXPECT_FALSE(dispatch->GoTo(work)) << "no route from here";
    EXPECT_TRUE(dispatch->HasFlag(kTripFailed));
    EXPECT_GE(Count(kDispatchNotifyTripEnded), 1u);
}

// A place in the neighbour's city: the region tile (5, 7) beyond a road on the west edge and a
// highway further along it, the highway tried first.
class MyPellTripAbroadTest : public MyPellTripTest
{
protected:
    void SetUp() override
    {
        MyPellTripTest::SetUp();
        neighbour = new cVYRRegionalCity();
        region.placed[{5, 7}].city = neighbour.get();
        app.region = &region;
        neighbours.city = neighbour.get();
        // The road stands before the highway although the highway is to be tried first, so the
        // order of the attempts cannot come from this list.
        neighbours.connections = {&road, &highway, &power};
        // The neighbours must be in the subsystem list before CacheCitySubsystems runs, or the
        // cache would be filled without them.
        city.subsystems.push_back({kVYRSubsystemNeighborsSimulator, &neighbours});
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        // The app and the subsystem cache point at members of this fixture, so both let go of them
        // before the base class takes down the rest.
        app.region = nullptr;
        region.placed.clear();
        ClearCitySubsystemCache();
        MyPellTripTest::TearDown();
    }

    cTutorialTestRegion region;
    cKWRefPtr<cVYRRegionalCity> neighbour;
    cTripConnection road{kVYRConnectionRoad, 10};
    cTripConnection highway{kVYRConnectionHighway, 30};
    // Nobody travels by the power line.
    cTripConnection power{kVYRConnectionPowerLine, 50};
    cTripNeighbors neighbours;
};

TEST_F(MyPellTripAbroadTest, APlaceAbroadIsValidWhileTheCityConnectsToItsCity)
{
    cVYRMyPellPlace abroad;
    // With inCity at 0 the region tile says where the place is. No cell is set, and the place
    // counts as valid all the same.
    abroad.inCity = 0;
    abroad.regionX = 5;
    abroad.regionZ = 7;
    EXPECT_TRUE(abroad.IsValid());
    neighbours.connections = {&power};
    EXPECT_FALSE(abroad.IsValid()) << "no connection an avatar travels by";
    // The road is put back so that the empty tile (6, 7) is the one thing left that can make the
    // place invalid.
    neighbours.connections = {&road};
    abroad.regionX = 6;
    EXPECT_FALSE(abroad.IsValid()) << "no city on the tile";
}

TEST_F(MyPellTripAbroadTest, AJobFoundBeyondTheEdgeIsInTheConnectionsCity)
{
    ASSERT_TRUE(dispatch->GetCurrentPlace().seekWork);
    traffic.finder.results = {1};
    // The result column is unsigned, so the column west of the edge is stored as the wrapped value
    // of -1.
    traffic.finder.resultX = static_cast<Uint32>(-1);
    traffic.finder.resultZ = 10;
    owner.notes.clear();
    Tick();
    EXPECT_EQ(Count(kDispatchNotifyWorkChanged), 1u);
    const cVYRMyPellPlace& found = dispatch->GetWorkPlace();
    EXPECT_EQ(found.inCity, 0);
    EXPECT_EQ(found.seekWork, 0);
    EXPECT_EQ(found.occupant, nullptr);
    EXPECT_EQ(std::make_pair(found.regionX, found.regionZ), std::make_pair(5, 7));
    EXPECT_EQ(std::make_pair(found.cellX, found.cellZ), std::make_pair(0, 10))
        << "the connection's cell brought into the city";
    EXPECT_TRUE(found.IsValid());

    // A cell beyond the edge that no connection crosses is no job.
    cKWRefPtr<cVYRMyPellDispatch> other(new cVYRMyPellDispatch(&owner));
    // The first dispatch has its job by now, so a second one that still seeks work makes the
    // failing search. It reports to the same owner, whose notes are cleared before its tick.
    other->Init();
    ASSERT_TRUE(other->SetHome(home));
    traffic.finder.results = {1};
    // The column is still -1 from above. Row 11 lies one past the road and matches none of the
    // three connections.
    traffic.finder.resultZ = 11;
    owner.notes.clear();
    cKWRefPtr<cKWMessage> tick(new cKWMessage(kVYRMessageAnimationTick));
    other->DoMessage(tick.get());
    EXPECT_EQ(Count(kDispatchNotifyWorkChanged), 0u);
    other->Shutdown();
}

TEST_F(MyPellTripAbroadTest, ATripAbroadTriesEachConnectionBeforeItEnds)
{
    cVYRMyPellPlace abroad;
    abroad.inCity = 0;
    abroad.regionX = 5;
    abroad.regionZ = 7;
    abroad.SetCell(0, 10);
    abroad.stay = 30;
    dispatch->SetWork(home, false);
    dispatch->PutAtWork();
    dispatch->QueueDestination(abroad, 0);
    Tick();
    ASSERT_EQ(dispatch->GetState(), kTripStateInTransit);
    // There is one failure for each of the three ticks below: two in the loop, during which the
    // trip goes on, and one in the tick that ends it.
    traffic.finder.results = {0, 0, 0};
    owner.notes.clear();
    // The highway first, then the road; with none left the trip ends.
    const std::vector<std::vector<Sint32>> tried = {{0, 30, 0, 30}, {0, 10, 0, 10}};
    for (const std::vector<Sint32>& target : tried)
    {
        Tick();
        EXPECT_EQ(dispatch->GetState(), kTripStateInTransit);
        EXPECT_EQ(Count(kDispatchNotifyTripEnded), 0u);
        EXPECT_EQ(traffic.finder.destination, target);
        EXPECT_EQ(dispatch->GetDestination().inCity, 0) << "still the neighbour's city";
    }
    Tick();
    EXPECT_EQ(traffic.finder.searches, 3);
    EXPECT_EQ(Count(kDispatchNotifyTripEnded), 1u);
    EXPECT_NE(dispatch->GetState(), kTripStateInTransit);
}

TEST_F(MyPellTripAbroadTest, ATripHomeFromAbroadStartsFromEachConnectionInTurn)
{
    cVYRMyPellPlace abroad;
    abroad.inCity = 0;
    abroad.regionX = 5;
    abroad.regionZ = 7;
    abroad.SetCell(0, 10);
    // The avatar gets abroad by having its work place there, since PutAtWork puts it at the work
    // place.
    ASSERT_TRUE(dispatch->SetWork(abroad, false));
    dispatch->PutAtWork();
    ASSERT_EQ(dispatch->GetCurrentPlace().inCity, 0);
    dispatch->QueueDestination(home, 0);
    Tick();
    ASSERT_EQ(dispatch->GetState(), kTripStateInTransit);
    // The trip must outlast two failed searches and take the route of the third, without a note
    // that it ended.
    traffic.finder.results = {0, 0, 1};
    traffic.finder.route = Route({0, 0});
    owner.notes.clear();
    Tick();
    Tick();
    EXPECT_EQ(traffic.finder.origin, (std::vector<Sint32>{0, 10, 0, 10})) << "the road, second";
    Tick();
    EXPECT_TRUE(dispatch->HasFlag(kTripRouteComputed));
    EXPECT_EQ(traffic.finder.origin, (std::vector<Sint32>{0, 10, 0, 10}));
    EXPECT_EQ(Count(kDispatchNotifyTripEnded), 0u);
}
} // namespace
