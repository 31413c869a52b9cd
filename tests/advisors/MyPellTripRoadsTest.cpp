#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "tests/advisors/MyPellTripFixture.h"
#include "tests/automata/GroundStandIns.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

// The trip fixture with the city's traffic network map: road pieces on the cells the test lays.
class MyPellTripRoadsTest : public cPellTripFixture
{
protected:
    void SetUp() override
    {
        cPellTripFixture::SetUp();
        city.subsystems.push_back({kVYRSubsystemTrafficNetworkMap, &map});
    }
    void TearDown() override
    {
        city.subsystems.pop_back();
        cPellTripFixture::TearDown();
    }
    void Road(Sint32 x, Sint32 z)
    {
        pieces.push_back(std::make_unique<cGroundPiece>(x, z));
        map.Add(*pieces.back());
    }
    // At home, bound for work, with the route found: steps on cells (5 + i, 5).
    void Travel(const std::vector<Uint8>& codes)
    {
        dispatch->SetWork(home, false);
        dispatch->PutAtWork();
        dispatch->QueueDestination(work, 0);
        Tick();
        traffic.finder.results = {1};
        traffic.finder.route.clear();
        for (size_t i = 0; i < codes.size(); ++i)
            traffic.finder.route.push_back({static_cast<Uint8>(5 + i), 5, codes[i]});
        Tick();
        ASSERT_TRUE(dispatch->HasFlag(kTripRouteComputed));
    }
    std::vector<std::pair<Sint32, Sint32>> Legs()
    {
        std::vector<std::pair<Sint32, Sint32>> legs;
        for (int i = 0; i < 8 && dispatch->GetLegStart() < dispatch->GetLegEnd(); ++i)
        {
            legs.emplace_back(dispatch->GetLegStart(), dispatch->GetLegEnd());
            if (static_cast<size_t>(dispatch->GetLegEnd()) >= dispatch->GetPath().size())
                break;
            dispatch->AdvanceLeg();
        }
        return legs;
    }

    cGroundMap map;
    std::vector<std::unique_ptr<cGroundPiece>> pieces;
};

} // namespace

TEST_F(MyPellTripRoadsTest, ALegStartsAtItsFirstStepOnATransportNetwork)
{
    // Car on cells 5 to 7, reaching a road at 6; bus on 8, 9 and the destination, from 9.
    Road(6, 5);
    Road(9, 5);
    Travel({1, 1, 1, 2, 2});
    const std::vector<std::pair<Sint32, Sint32>> legs = {{1, 3}, {4, 6}, {6, 7}};
    EXPECT_EQ(Legs(), legs);
}

TEST_F(MyPellTripRoadsTest, ARunWithoutAnyNetworkIsPassedOver)
{
    Road(8, 5);
    Travel({1, 1, 2, 2, 2});
    const std::vector<std::pair<Sint32, Sint32>> legs = {{3, 6}, {6, 7}};
    EXPECT_EQ(Legs(), legs) << "the car's cells carry no network";
}
