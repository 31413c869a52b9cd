/*
 * Builds small road layouts, labels their road components and reads the ids back from the class 1
 * cell nodes, which hold one id per edge. An edge that no walk reaches keeps id 0, and the ids
 * handed out start at 1. The layout tests call LabelRoadComponents directly, while the lot test
 * goes through stages 12 and 13, which produce the lists per lot and the sums per component. The
 * other checks cover the queries that collect ids under a rectangle or a bit grid.
 */
#include "city/cVYRLot.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/simulation/TrafficRouteFixture.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <vector>

namespace
{

class TrafficComponents : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        RouteTunables();
    }
    Uint16 Id(Sint32 x, Sint32 z, Uint32 edge)
    {
        const sVYRTrafficCellNode* node = traffic->FindCellClassEntry(1, x, z);
        return node ? node->componentId[edge] : 0xFFFF;
    }
    // Labels and sums through the two stages, as the cycle runs them.
    void LabelAndSum()
    {
        traffic->RebuildCellConnections(0, 0, 0, 0);
        // The cycle enters stage 12 only with a built graph, so the rebuild comes first. The large
        // budget lets each stage finish in one call.
        traffic->SetStage(12);
        EXPECT_TRUE(traffic->StepStage(1000000));
        EXPECT_EQ(traffic->GetStage(), 13u);
        EXPECT_TRUE(traffic->StepStage(1000000));
        EXPECT_EQ(traffic->GetStage(), 19u);
    }
    // The caller's reference relies on the entry in civicLots.lots to keep the lot alive once the
    // local pointer is gone.
    cIVYRLot& ComponentLot(Sint32 x, Sint32 z, Uint32 capacity)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
        civicLots.lots.emplace_back(lot.get());
        traffic->SetLotCapacityValue(lot->GetPropertyHolder(), 0, capacity);
        return *lot;
    }
};

} // namespace

TEST_F(TrafficComponents, AStraightTwoWayRoadHasOneComponentEachWay)
{
    Traffic();
    RoadAlongX(2, 6, 3);
    traffic->LabelRoadComponents();
    const Uint16 eastward = Id(2, 3, 0);
    const Uint16 westward = Id(2, 3, 2);
    EXPECT_NE(eastward, 0);
    EXPECT_NE(westward, 0);
    EXPECT_NE(eastward, westward);
    for (Sint32 x = 2; x <= 6; ++x)
    {
        EXPECT_EQ(Id(x, 3, 0), eastward) << x;
        EXPECT_EQ(Id(x, 3, 2), westward) << x;
        EXPECT_EQ(Id(x, 3, 1), 0) << x;
        EXPECT_EQ(Id(x, 3, 3), 0) << x;
    }
    EXPECT_EQ(traffic->GetNextComponentId(), 3);
    std::vector<Uint32> found;
    // Partly outside the city: the outside cells count for nothing.
    traffic->GetRoadComponentsInRect({-5, -5, 2, 3}, found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<Uint32>{std::min(eastward, westward),
                                          std::max(eastward, westward)}));
}

TEST_F(TrafficComponents, AOneWayRoadIsLabelledOnlyWhereItsTurnsLead)
{
    Traffic();
    sVYRPieceTraversal oneWay;
    oneWay.flags = 0x1;
    // Bit 4 * 0 + 2 = 2 allows the turn between edges 0 and 2 in one direction. The opposite one,
    // bit 4 * 2 + 0 = 8, stays clear, so edge 2 gets no id.
    oneWay.turns[1] = static_cast<Uint16>(1u << (4 * 0 + 2));
    for (Sint32 x = 2; x <= 5; ++x)
        traffic->AddPieceConnections(x, 3, oneWay);
    traffic->LabelRoadComponents();
    for (Sint32 x = 2; x <= 5; ++x)
    {
        EXPECT_EQ(Id(x, 3, 0), 1) << x;
        EXPECT_EQ(Id(x, 3, 2), 0) << x;
    }
    EXPECT_EQ(traffic->GetNextComponentId(), 2);
}

TEST_F(TrafficComponents, AnIntersectionIsReachedButNeverStartsAWalk)
{
    Traffic();
    Road(10, 10, {0, 1, 2, 3});
    Road(9, 10, {0, 2});
    Road(11, 10, {0, 2});
    Road(10, 9, {1, 3});
    Road(10, 11, {1, 3});
    ASSERT_GT(traffic->FindCellClassEntry(1, 10, 10)->linkCount, 2);
    traffic->ClearCellNodeComponents();
    // Started on the crossing itself, the flood leaves edge 0 without an id. The labelling below
    // starts on the arms and so fills all four edges.
    traffic->FloodRoadComponent(10, 10, 1, 0);
    EXPECT_EQ(Id(10, 10, 0), 0);
    traffic->LabelRoadComponents();
    for (Uint32 edge = 0; edge < 4; ++edge)
        EXPECT_NE(Id(10, 10, edge), 0) << edge;
    // Every arm reaches every other through the crossing.
    EXPECT_EQ(Id(9, 10, 0), Id(10, 11, 1));
}

TEST_F(TrafficComponents, LotsListTheirComponentsAndAddUpTheirCapacities)
{
    Traffic();
    RoadAlongX(2, 8, 3);
    cIVYRLot& north = ComponentLot(4, 2, 10);
    cIVYRLot& south = ComponentLot(6, 4, 15);
    cIVYRLot& alone = ComponentLot(20, 20, 7);
    // A list that is out of date: the lot at (20, 20) has no road beside it, so the stages must
    // remove the property.
    SetPropertyUint32Array(alone.GetPropertyHolder(), 0x2a4f9c74, {9});
    south.GetUsageGroups().push_back({{0x1010, 4}});
    LabelAndSum();
    std::vector<Uint32> northIds;
    std::vector<Uint32> southIds;
    traffic->GetLotComponents(north.GetPropertyHolder(), northIds);
    traffic->GetLotComponents(south.GetPropertyHolder(), southIds);
    ASSERT_EQ(northIds.size(), 2u);
    EXPECT_EQ(northIds, southIds);
    EXPECT_TRUE(traffic->SharesRoadComponent(north.GetPropertyHolder(), south.GetPropertyHolder()));
    std::vector<Uint32> none;
    EXPECT_FALSE(GetPropertyUint32Array(alone.GetPropertyHolder(), 0x2a4f9c74, none));
    // Both lots lie beside the road and count in full towards each of its two components: 10 + 15
    // = 25.
    for (Uint32 id : northIds)
        EXPECT_EQ(traffic->GetComponentRecords().at(id).capacity[0], 25u) << id;
    std::vector<Uint32> totals;
    traffic->GetComponentGroupTotals(0x1010, totals);
    // The totals are indexed by component id, so ids 1 and 2 need three entries and entry 0 stays
    // at 0.
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[northIds[0]], 4u);
    EXPECT_EQ(totals[0], 0u);
}

TEST_F(TrafficComponents, AShapeListsOnlyTheComponentsUnderItsSetCells)
{
    Traffic();
    RoadAlongX(2, 6, 3);
    RoadAlongX(2, 6, 8);
    traffic->LabelRoadComponents();
    const std::vector<Uint32> row3 = {std::min(Id(2, 3, 0), Id(2, 3, 2)),
                                      std::max(Id(2, 3, 0), Id(2, 3, 2))};
    // The rectangle covers both roads; only the cells of the row at z = 3 are set.
    cPXRectBitGrid shape(KWRect{0, 0, 9, 9}, false);
    for (Sint32 x = 0; x <= 9; ++x)
        shape.Set(x, 3, true);
    std::vector<Uint32> found;
    traffic->GetRoadComponentsInShape(shape, found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, row3);
    // A rectangle reaching past the city and a cell beyond the bit grid count for nothing.
    cPXRectBitGrid edge(KWRect{-3, 7, -1, 9}, true);
    // This grid lies at x = -3 to -1, wholly outside the city, and the ids left in found by the
    // first query must be gone too.
    traffic->GetRoadComponentsInShape(edge, found);
    EXPECT_TRUE(found.empty());
}
