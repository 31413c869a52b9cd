#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "tests/advisors/MyPellTripFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class MyPellTripTest : public cPellTripFixture
{
protected:
    // The avatar at home with the work place queued.
    void AtHomeBound()
    {
        dispatch->SetWork(home, false);
        dispatch->PutAtWork();
        ASSERT_TRUE(dispatch->GetCurrentPlace() == home);
        dispatch->QueueDestination(work, 0);
        Tick();
        ASSERT_EQ(dispatch->GetState(), kTripStateInTransit);
        ASSERT_TRUE(dispatch->GetDestination() == work);
    }
    static cVYRTrafficRouteSteps Route(const std::vector<Uint8>& codes)
    {
        cVYRTrafficRouteSteps route;
        for (size_t i = 0; i < codes.size(); ++i)
            route.push_back({static_cast<Uint8>(5 + i), 5, codes[i]});
        return route;
    }
};

TEST_F(MyPellTripTest, RouteIsCutIntoLegsByStepCode)
{
    AtHomeBound();
    traffic.finder.results = {1};
    traffic.finder.route = Route({1, 1, 1, 2, 2});
    owner.notes.clear();
    Tick();
    EXPECT_TRUE(dispatch->HasFlag(kTripRouteComputed));
    EXPECT_EQ(Count(kDispatchNotifyTripStarted), 1u);
    EXPECT_EQ(traffic.finder.searchKind, 3u);
    EXPECT_EQ(traffic.finder.origin, (std::vector<Sint32>{4, 4, 4, 4}));
    EXPECT_EQ(traffic.finder.destination, (std::vector<Sint32>{20, 20, 20, 20}));
    EXPECT_EQ(traffic.finder.modes, 0x3) << "in the city: on foot and by car";

    // The single-cell destination and the end are appended.
    const cVYRTrafficRouteSteps& path = dispatch->GetPath();
    ASSERT_EQ(path.size(), 7u);
    EXPECT_EQ(path[5].x, 20);
    EXPECT_EQ(path[5].travelType, 2);
    EXPECT_EQ(path[6].travelType, cVYRMyPellDispatch::kRouteEnd);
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
} // namespace
