#include "city/VYRCityGlobals.h"
#include "city/cVYRLot.h"
#include "city/cVYROccupantManager.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/power/cVYRPowerPoleOccupant.h"
#include "resdb/cKWExemplar.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/terrain/TerrainShapingFixture.h"
#include "tests/terrain/cBridgeMap.h"
#include "tests/terrain/cEdgeNeighbours.h"

#include <set>

namespace
{

// A zone developer whose lot grid holds one lot over an inclusive cell rectangle.
class cOneLotZones final : public cCountedStandIn<cZoneDeveloperDefaults>
{
public:
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    // Both ends of the rectangle count. Until a test sets lot, even a cell inside yields null.
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        return x >= cells.left && x <= cells.right && z >= cells.top && z <= cells.bottom ? lot
                                                                                          : nullptr;
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    // The strip is emptied as well, so a caller that ignores the result is not left with old
    // cells.
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect& strip) const override
    {
        strip = {};
        return false;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }

    // Holds no reference: the test that sets it has to keep the lot alive.
    cIVYRLot* lot = nullptr;
    KWRect cells{};
};

class cLakes : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        StartTerrain(10);
        Flat(50.0f);
    }
    // A hollow around (5, 5): its bottom at 38, the ring around it at 40.
    void Hollow()
    {
        for (Uint32 z = 4; z <= 6; ++z)
            for (Uint32 x = 4; x <= 6; ++x)
                Height(x, z, 40.0f);
        Height(5, 5, 38.0f);
        // The heights were changed directly, so the water has to be worked out anew from the
        // ground before anything is poured.
        water->ResetWater(terrain->GetWholeRect());
    }
    // Pours at one vertex with a brush that covers all vertices but those in uncovered. Returns
    // the rectangle that changed, which is empty if nothing did.
    KWRect Fill(Uint32 ix, Uint32 iz, Float32 amount, std::set<Uint32> uncovered = {})
    {
        KWRect changed{};
        water->AddWater(
            terrain->GetVertexIndex(ix, iz), [&uncovered](Uint32 v) { return !uncovered.count(v); },
            changed, amount);
        return changed;
    }
    // Water deep enough to sail over the cells of the rectangle.
    void Pool(const KWRect& cells, Float32 depth)
    {
        // A cell has vertices on both sides, so each upper bound goes one further: the single cell
        // {1, 1, 1, 1} sets the four vertices from (1, 1) to (2, 2).
        for (Sint32 z = cells.top; z <= cells.bottom + 1; ++z)
            for (Sint32 x = cells.left; x <= cells.right + 1; ++x)
                water->GetRecord(terrain->GetVertexIndex(x, z))->depth = depth;
    }
    // A cell that belongs to no body reads 0; the numbers of bodies start at 1.
    Uint16 Body(Sint32 cx, Sint32 cz) const { return water->GetWaterBodyGrid()->GetValue(cx, cz); }
};

TEST_F(cLakes, AClickInAHollowFillsItAndASecondClickRaisesThePool)
{
    Hollow();
    const KWRect changed = Fill(4, 5, 5.0f);
    // The click runs down to the bottom: its altitude plus the amount.
    EXPECT_FLOAT_EQ(Depth(5, 5), 5.0f);
    // The surface stands at 38 + 5 = 43, which is 3 above the ring at 40 and below the plain at
    // 50.
    EXPECT_FLOAT_EQ(Depth(4, 4), 3.0f);
    EXPECT_LE(Depth(3, 5), 0.0f);
    EXPECT_EQ(changed.left, 4);
    EXPECT_EQ(changed.right, 6);
    // This click lands on the pool and lifts its surface from 43 to 48, still short of the plain.
    Fill(6, 6, 5.0f);
    EXPECT_FLOAT_EQ(Depth(5, 5), 10.0f);
    EXPECT_FLOAT_EQ(Depth(6, 4), 8.0f);
    EXPECT_LE(Depth(7, 5), 0.0f);
}

TEST_F(cLakes, ARidgeOutsideTheBrushKeepsTheLevel)
{
    Hollow();
    // East of the ring a one-vertex ridge with lower ground behind it.
    Height(7, 5, 45.0f);
    Height(8, 5, 30.0f);
    water->ResetWater(terrain->GetWholeRect());
    Fill(5, 5, 2.0f);
    ASSERT_FLOAT_EQ(Depth(5, 5), 2.0f);
    const Uint32 ridge = terrain->GetVertexIndex(7, 5);
    // The surface would rise from 40 to 50 and run over the ridge at 45, which the brush does not
    // cover, so nothing is filled at all. With the ridge covered, the same amount goes through
    // below.
    const KWRect kept = Fill(5, 5, 10.0f, {ridge});
    EXPECT_TRUE(TRNIsEmptyRect(kept));
    EXPECT_FLOAT_EQ(Depth(5, 5), 2.0f);
    Fill(5, 5, 10.0f);
    EXPECT_FLOAT_EQ(Depth(5, 5), 12.0f);
}

TEST_F(cLakes, ASinkOutsideTheBrushChangesNothing)
{
    Hollow();
    // The click at (4, 4) runs down to (5, 5), the one vertex this brush leaves out.
    const KWRect changed = Fill(4, 4, 5.0f, {terrain->GetVertexIndex(5, 5)});
    EXPECT_TRUE(TRNIsEmptyRect(changed));
    EXPECT_LE(Depth(5, 5), 0.0f);
}

TEST_F(cLakes, TheAddWaterBrushFillsUnderItsShape)
{
    Hollow();
    AddBrush(0x66, kTRNBrushAddWater, 64.0f, 3.0f);
    sTRNBrushOperation record = At(5, 4);
    ASSERT_TRUE(terrain->ApplyBrush(0x66, record));
    // The brush is centred on the ring, yet the amount counts from the bottom: 38 + 3 = 41, which
    // also puts 1 m over the ring.
    EXPECT_FLOAT_EQ(Depth(5, 5), 3.0f);
    EXPECT_EQ(record.changed.left, 4);
    Drain();
    EXPECT_FALSE(recorder.Of(kVYRMessageWaterHeightsChanged).empty());
}

TEST_F(cLakes, SeparatePoolsBecomeSeparateBodies)
{
    Pool({1, 1, 1, 1}, 6.0f);
    Pool({5, 2, 7, 2}, 6.0f);
    // Too shallow to sail.
    Pool({1, 7, 2, 7}, 4.0f);
    water->LabelWaterBodies();
    // One element per cell.
    ASSERT_EQ(water->GetWaterBodyGrid()->GetWidth(), 10);
    ASSERT_EQ(water->GetWaterBodyGrid()->GetHeight(), 10);
    EXPECT_EQ(Body(1, 1), 1);
    EXPECT_EQ(Body(5, 2), 2);
    EXPECT_EQ(Body(7, 2), 2);
    EXPECT_EQ(Body(1, 7), 0);
    EXPECT_EQ(Body(0, 0), 0);
    EXPECT_TRUE(water->IsCellNavigable(6, 2, 0, nullptr));
    // Radius 1 takes in the dry cells in the rows beside this one-row pool.
    EXPECT_FALSE(water->IsCellNavigable(6, 2, 1, nullptr));
    EXPECT_FALSE(water->IsCellNavigable(-1, 2, 0, nullptr));
}

TEST_F(cLakes, ABridgeDecidesByItsHeightOverTheWater)
{
    // 6 m of water over ground at 50: the surface stands at 56.
    Pool({2, 2, 6, 6}, 6.0f);
    cKWRefPtr<cVYRNetworkOccupant> bridge(new cVYRNetworkOccupant());
    static_cast<cIVYRNetworkOccupant*>(bridge.get())->SetFlags(0x40000);
    cBridgeMap map;
    map.piece = bridge.get();
    // At the pool's east side: the cells east of it are dry.
    map.cellX = 6;
    map.cellZ = 4;
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficNetworkMap] = &map;
    struct
    {
        const char* name;
        bool hasHeight;
        Float32 height;
        Sint32 radius;
        bool navigable;
    } const cases[] = {
        {"24 m above the surface", true, 56.0f + 24.0f, 0, true},
        {"19.9 m above the surface", true, 56.0f + 19.9f, 0, false},
        {"no height", false, 0.0f, 0, false},
        // The spiral starts at the bridge, before the dry cells beyond the pool.
        {"radius 1 around the bridge", true, 56.0f + 24.0f, 1, true},
    };
    for (const auto& test : cases)
    {
        // Earlier cases leave their height on the bridge, so the case without one has to remove
        // it.
        if (test.hasHeight)
            bridge->SetFloatTag(test.height);
        else
            bridge->GetPropertyHolder()->RemoveProperty(kVYRPropNetworkFloatTag, false);
        EXPECT_EQ(water->IsCellNavigable(6, 4, test.radius, nullptr), test.navigable) << test.name;
    }
    map.piece = nullptr;
    EXPECT_TRUE(water->IsCellNavigable(6, 4, 0, nullptr));
    // The same query passed with the bridge in place; without it the dry cells at x = 7 decide.
    EXPECT_FALSE(water->IsCellNavigable(6, 4, 1, nullptr));
    // The map is a local, so the slot must not keep its address.
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficNetworkMap] = nullptr;
}

} // namespace

namespace
{

class cEdgeWater : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        // With 64 cells an edge has 65 positions, 0 to 64.
        StartTerrain(64);
        Flat(50.0f);
        gVYRCachedCitySubsystems[kVYRSubsystemNeighborsSimulator] = &neighbours;
    }
    void TearDown() override
    {
        gVYRCachedCitySubsystems[kVYRSubsystemNeighborsSimulator] = nullptr;
        cTerrainShapingTest::TearDown();
    }
    // Water of the depth at positions first to last of the north edge and the row inside it.
    void EdgeWater(Uint32 first, Uint32 last, Float32 depth)
    {
        for (Uint32 x = first; x <= last; ++x)
            for (Uint32 z = 0; z <= 1; ++z)
                water->GetRecord(terrain->GetVertexIndex(x, z))->depth = depth;
    }
    cEdgeNeighbours neighbours;
};

TEST_F(cEdgeWater, ARunOfWaterAtTheEdgeGetsOneConnectionOutsideItsDeepestPlace)
{
    EdgeWater(10, 13, 8.0f);
    // Overwrites position 12 of the run just laid, which makes it the deepest.
    EdgeWater(12, 12, 12.0f);
    water->UpdateEdgeWaterConnections();
    // In the entry, 12 is the place along the edge and -1 the row just beyond the north edge.
    EXPECT_EQ(neighbours.connections, (std::set<cEdgeNeighbours::tConnection>{{9, 12, -1}}));
}

TEST_F(cEdgeWater, RunsTooShortOrAlreadyLinkedGetNone)
{
    // Two positions are too few for a connection; the run of four in the test above was enough.
    EdgeWater(10, 11, 8.0f);
    EdgeWater(30, 35, 8.0f);
    // Put straight into the set, so added still counts only what the water code adds.
    neighbours.connections.insert({9, 32, -1});
    water->UpdateEdgeWaterConnections();
    EXPECT_EQ(neighbours.added, 0u);
}

TEST_F(cEdgeWater, WaterAlongTheWholeEdgeIsClosedAtItsEnd)
{
    // All 65 positions are wet, so no dry one ends the run and it has to be closed where the edge
    // stops.
    EdgeWater(0, 64, 8.0f);
    water->UpdateEdgeWaterConnections();
    Uint32 north = 0;
    // The corners put water on the west and east edges too, so only connections beyond the north
    // edge are counted.
    for (const auto& [kind, x, z] : neighbours.connections)
        north += kind == 9 && z == -1 ? 1 : 0;
    EXPECT_EQ(north, 1u);
}

// The city's occupant manager with power poles put in and taken out of it.
class cLakePoles : public cLakes
{
protected:
    void SetUp() override
    {
        cLakes::SetUp();
        // The manager files occupants in sectors 64 cells wide.
        occupants->SetSize(1024.0f, 1024.0f);
        ASSERT_TRUE(occupants->Init());
        gVYRCachedCitySubsystems[kVYRSubsystemOccupantManager] = occupants.get();
        // Only an established city relabels its water.
        city->SetEstablished(true);
        Drain();
    }
    void TearDown() override
    {
        gVYRCachedCitySubsystems[kVYRSubsystemOccupantManager] = nullptr;
        occupants->Shutdown();
        cVYRPowerPoleOccupant::ReleasePoleClassData();
        cLakes::TearDown();
    }
    cIVYROccupant* PutPole(Sint32 cx, Sint32 cz)
    {
        cKWRefPtr<cVYRPowerPoleOccupant> pole(new cVYRPowerPoleOccupant());
        EXPECT_TRUE(pole->Init(exemplar.get(), 1));
        // The middle of the cell: 16 * 4 + 8 = 72 for cell 4. The height of 56 is the surface of a
        // 6 m pool over ground at 50.
        pole->SetPosition(16.0f * cx + 8.0f, 56.0f, 16.0f * cz + 8.0f);
        EXPECT_TRUE(occupants->InsertOccupant(static_cast<cIVYROccupant*>(pole.get()), 0));
        // Remains valid after the local reference goes, because the manager holds the occupant
        // until it is removed.
        return static_cast<cIVYROccupant*>(pole.get());
    }
    void NewDay()
    {
        // Handed straight to the water, so the day changes only when a test asks for it.
        cKWRefPtr<cKWMessage> day = KWCreateMessage(kVYRMessageZurNewDay);
        water->DoMessage(day.get());
    }

    cKWRefPtr<cVYROccupantManager> occupants{new cVYROccupantManager()};
    cKWRefPtr<cKWExemplar> exemplar{new cKWExemplar()};
};

TEST_F(cLakePoles, APowerPoleStandingInTheWaterBlocksItsOwnCellOnly)
{
    Pool({2, 2, 6, 6}, 6.0f);
    cIVYROccupant* pole = PutPole(4, 4);
    EXPECT_FALSE(water->IsCellNavigable(4, 4, 0, nullptr));
    // The pole's cell (4, 4) lies within radius 1 of (3, 4), although (3, 4) itself is open water.
    EXPECT_FALSE(water->IsCellNavigable(3, 4, 1, nullptr));
    EXPECT_TRUE(water->IsCellNavigable(3, 4, 0, nullptr));
    EXPECT_TRUE(water->IsCellNavigable(5, 5, 0, nullptr));
    occupants->RemoveOccupant(pole, true, 0);
    EXPECT_TRUE(water->IsCellNavigable(4, 4, 0, nullptr));
}

TEST_F(cLakePoles, APolePutInAChannelSplitsItsBodyOnTheNextDay)
{
    // A channel one cell wide from x = 2 to 7.
    Pool({2, 4, 7, 4}, 6.0f);
    water->LabelWaterBodies();
    ASSERT_EQ(Body(2, 4), 1);
    ASSERT_EQ(Body(7, 4), 1);
    cIVYROccupant* pole = PutPole(4, 4);
    // Delivering the news of the pole only marks the labelling as out of date; the old numbers
    // stand until the new day.
    Drain();
    EXPECT_TRUE(water->IsRelabelPending());
    EXPECT_EQ(Body(7, 4), 1);
    NewDay();
    EXPECT_EQ(Body(2, 4), 1);
    // The pole's cell drops out of the channel, which leaves x = 2 to 3 as body 1 and x = 5 to 7
    // as body 2.
    EXPECT_EQ(Body(4, 4), 0);
    EXPECT_EQ(Body(5, 4), 2);
    EXPECT_EQ(Body(7, 4), 2);
    // Taken out again: one body once more.
    occupants->RemoveOccupant(pole, true, 0);
    Drain();
    NewDay();
    EXPECT_EQ(Body(4, 4), 1);
    EXPECT_EQ(Body(7, 4), 1);
}

TEST_F(cLakes, ALotBlocksShipsOfOtherLotsButNotItsOwn)
{
    Pool({2, 2, 6, 6}, 6.0f);
    // Two cells wide and one deep from (4, 4), the same cells that zones.cells names below.
    cKWRefPtr<cVYRLot> pier(new cVYRLot(4, 4, 2, 1, 0));
    cKWRefPtr<cVYRLot> other(new cVYRLot(0, 0, 1, 1, 0));
    cOneLotZones zones;
    zones.lot = pier.get();
    zones.cells = {4, 4, 5, 4};
    gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = &zones;
    // The lot grid matters only when a lot is asking: with none, the pier's cells are open. A lot
    // passes over its own cells and is stopped by another's, while cell 3 lies outside the pier
    // and is open to both.
    struct
    {
        const char* name;
        Sint32 cx;
        cIVYRLot* asking;
        bool navigable;
    } const cases[] = {
        {"no lot asking", 4, nullptr, true},
        {"the pier's own ship", 5, pier.get(), true},
        {"another lot's ship", 5, other.get(), false},
        {"another lot's ship beside the pier", 3, other.get(), true},
    };
    for (const auto& test : cases)
        EXPECT_EQ(water->IsCellNavigable(test.cx, 4, 0, test.asking), test.navigable) << test.name;
    gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = nullptr;
}

} // namespace
