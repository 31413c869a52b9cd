#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "tests/simulation/TrafficRouteFixture.h"

#include <map>
#include <memory>
#include <vector>

namespace
{

// A neighbouring city at a region position with its values by demand id.
class cBorderCity : public cFakeRegionalCity
{
public:
    void GetLocation(Sint32& x, Sint32& z) const override
    {
        x = regionX;
        z = regionZ;
    }
    Sint32 GetSharedValue(Uint32 id) override { return figures[id]; }
    Sint32 regionX = 0;
    Sint32 regionZ = 0;
};

class cBorderConnection : public cTrafficConnection
{
public:
    cBorderConnection() : set(new cKWPropertyHolder()) {}
    cIVYRRegionalCity* GetNeighborCity() const override { return city; }
    cIKWPropertyHolder* GetPropertyHolder() override { return set.get(); }
    cIVYRRegionalCity* city = nullptr;
    cKWRefPtr<cKWPropertyHolder> set;
};

class cBorderNeighbors : public cTrafficNeighbors
{
public:
    void GetNeighborCities(cVYRRegionalCityList& out, bool) override
    {
        out.clear();
        for (cBorderCity* city : cities)
            out.emplace_back(city);
    }
    std::vector<cBorderCity*> cities;
};

class TrafficBorders : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        city->subsystems[kVYRSubsystemNeighborsSimulator] = &borders;
        city->subsystems[kVYRSubsystemDemandSimulator] = &borderDemand;
        CacheCitySubsystems();
        RouteTunables();
        cityA.regionX = 2;
        cityA.regionZ = 3;
        cityB.regionX = 4;
        cityB.regionZ = 3;
        borders.cities = {&cityA, &cityB};
    }
    // A connection of the type at the border cell to the city, announced to the simulator.
    cBorderConnection& Connect(Uint32 type, Sint32 x, Sint32 z, cBorderCity* to)
    {
        auto connection = std::make_unique<cBorderConnection>();
        connection->x = x;
        connection->z = z;
        connection->city = to;
        cBorderConnection& made = *connection;
        borders.kinds[connection.get()] = type;
        borders.connections.push_back(std::move(connection));
        EXPECT_TRUE(SendTraffic(0x8a0d15da, type, static_cast<Uint32>(x), static_cast<Uint32>(z)));
        return made;
    }
    void Disconnect(Uint32 type, Sint32 x, Sint32 z)
    {
        EXPECT_TRUE(SendTraffic(0xea0d163e, type, static_cast<Uint32>(x), static_cast<Uint32>(z)));
    }
    Uint16 KeyAt(Sint32 x, Sint32 z) { return traffic->FindBorderRecord(x, z)->holderKey; }
    Uint32 Capacity(Uint16 key, Uint32 kind)
    {
        return traffic->GetLotCapacity(traffic->NeighborHolders().at(key).get(), kind);
    }

    cBorderNeighbors borders;
    cTestDemandSimulator borderDemand;
    cBorderCity cityA;
    cBorderCity cityB;
    cBorderCity cityC;
};

} // namespace

TEST_F(TrafficBorders, ConnectionsToOneCityShareAHolderUntilNoBorderRecordRefersToIt)
{
    Traffic();
    Sint32 east = 0;
    for (; traffic->IsInsideCity(east, 0); ++east)
    {
    }
    Sint32 south = 0;
    for (; traffic->IsInsideCity(0, south); ++south)
    {
    }
    Connect(0, -1, 3, &cityA);
    Connect(1, -1, 7, &cityA);
    // The last record of the south side, which a walk one short of the end would miss.
    Connect(0, east - 1, south, &cityB);
    EXPECT_EQ(KeyAt(-1, 3), 1);
    EXPECT_EQ(KeyAt(-1, 7), 1);
    EXPECT_EQ(KeyAt(east - 1, south), 2);
    EXPECT_EQ(traffic->NeighborHolders().size(), 2u);
    // A connection announced where the neighbours simulator has none, or off the border.
    EXPECT_TRUE(SendTraffic(0x8a0d15da, 2, static_cast<Uint32>(-1), 9));
    EXPECT_EQ(traffic->FindBorderRecord(-1, 9)->borderTypeMask, 0);
    EXPECT_EQ(traffic->FindBorderRecord(-1, -1), nullptr);
    EXPECT_EQ(traffic->FindBorderRecord(-2, 4), nullptr);
    EXPECT_EQ(traffic->FindBorderRecord(3, 3), nullptr);
    EXPECT_TRUE(SendTraffic(0x8a0d15da, 0, static_cast<Uint32>(-1), static_cast<Uint32>(-1)));

    Disconnect(0, -1, 3);
    EXPECT_EQ(traffic->NeighborHolders().size(), 2u);
    Disconnect(1, -1, 7);
    EXPECT_EQ(traffic->NeighborHolders().count(1), 0u);
    EXPECT_EQ(traffic->NeighborHolders().count(2), 1u);
    // The freed key is the smallest again.
    Connect(0, -1, 5, &cityC);
    EXPECT_EQ(KeyAt(-1, 5), 1);
    // A connection without a neighbouring city has no holder.
    Connect(0, -1, 6, nullptr);
    EXPECT_EQ(KeyAt(-1, 6), 0);
    EXPECT_EQ(traffic->FindBorderRecord(-1, 6)->borderTypeMask, 1);
}

TEST_F(TrafficBorders, CapacitiesAreTheCitysShareOfTheRegionAndNeedAWayIn)
{
    Traffic();
    borderDemand.Demand(0x12010).value = 100.9f;
    borderDemand.Demand(0x12020).value = 50.0f;
    cityA.figures[0x2010] = 10;
    cityB.figures[0x2010] = 20;
    cityA.figures[0x2030] = 5;
    // Only the cell at z = 3 leads in from the west border.
    Road(0, 3, {0, 2});
    Connect(0, -1, 3, &cityA);
    Connect(0, -1, 7, &cityA);
    Connect(0, -1, 4, &cityB);
    Road(0, 4, {0, 2});
    EXPECT_TRUE(traffic->StartTrafficCycle(0));
    EXPECT_EQ(traffic->GetCycleCounter(), 1u);
    // A third of the region's value gives a third of the demand, truncated.
    EXPECT_EQ(Capacity(1, 0), 33u);
    EXPECT_EQ(Capacity(2, 0), 66u);
    // No city has any of the value: nothing.
    EXPECT_EQ(Capacity(1, 1), 0u);
    EXPECT_EQ(Capacity(1, 2), 0u);
    EXPECT_EQ(Capacity(1, 3), 0xFFFFFFFFu);
    EXPECT_EQ(traffic->GetCellFlags(-1, 3), 0x09);
    EXPECT_EQ(traffic->GetCellFlags(-1, 7), 0);
    EXPECT_EQ(traffic->GetCapacityLotCount(0), 2u);
    EXPECT_EQ(traffic->GetCapacityLotCount(3), 2u);

    // A stale key falls back to the default holder, whose only capacity is of kind 3.
    traffic->FindBorderRecord(-1, 4)->holderKey = 9;
    traffic->RefreshBorderCapacities();
    EXPECT_EQ(KeyAt(-1, 4), 0);
    EXPECT_EQ(traffic->GetCellFlags(-1, 4), 0x08 | 0x01);
    // Removing the connection takes back the flags it counted.
    Disconnect(0, -1, 4);
    EXPECT_EQ(traffic->GetCellFlags(-1, 4), 0);
}

TEST_F(TrafficBorders, RollingMovesThisCyclesCountsIntoTheLastOnes)
{
    Traffic();
    cBorderConnection& connection = Connect(0, -1, 3, &cityA);
    cIKWPropertyHolder* set = connection.GetPropertyHolder();
    SetPropertyUint32Array(set, 0xaa9ea81a, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    traffic->SetLotCapacityValue(set, 4, 12);
    traffic->SetLotCapacityValue(set, 7, 3);
    EXPECT_TRUE(traffic->RollBorderTripCounts(0));
    std::vector<Uint32> values;
    ASSERT_TRUE(GetPropertyUint32Array(set, 0xaa9ea81d, values));
    EXPECT_EQ(values, (std::vector<Uint32>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(GetPropertyUint32Array(set, 0xaa9ea81a, values));
    EXPECT_EQ(values, std::vector<Uint32>(9, 0));
    EXPECT_FALSE(GetPropertyUint32Array(set, 0xaa9ea81e, values));
    ASSERT_TRUE(GetPropertyUint32Array(set, 0xaa9ea81b, values));
    EXPECT_EQ(values, std::vector<Uint32>(9, 0));
    EXPECT_EQ(traffic->GetLotCapacityLastUsed(set, 0), 12u);
    EXPECT_EQ(traffic->GetLotCapacityLastUsed(set, 3), 3u);
    EXPECT_EQ(traffic->GetLotCapacityUsed(set, 0), 0u);
}

TEST_F(TrafficBorders, TheStartUpPassClearsRingCellsThatCannotBeEntered)
{
    Traffic();
    borderDemand.Demand(0x12010).value = 30.0f;
    cityA.figures[0x2010] = 10;
    Road(0, 3, {0, 2});
    Road(0, 5, {0, 2});
    Connect(0, -1, 3, &cityA);
    Connect(0, -1, 5, &cityA);
    traffic->RefreshBorderCapacities();
    ASSERT_EQ(traffic->GetCellFlags(-1, 3), 0x09);
    ASSERT_EQ(traffic->GetCellFlags(-1, 5), 0x09);
    // The pass lays the graph again from the city's pieces, and this city has none, so no
    // ring cell can be entered any more; the connections stay registered.
    EXPECT_TRUE(SendTraffic(0x26d31ec1));
    EXPECT_EQ(traffic->GetCellFlags(-1, 3), 0);
    EXPECT_EQ(traffic->GetCellFlags(-1, 5), 0);
    EXPECT_EQ(traffic->FindBorderRecord(-1, 5)->holderKey, 1);
}
