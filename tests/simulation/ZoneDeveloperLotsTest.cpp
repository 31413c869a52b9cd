/*
 * Checks the zone developer's lot queries, lot placing and fit tests against a small city of 64 x
 * 64 cells. A test first arranges the city with painted zones, water, slopes, network pieces and
 * lots, then sets the pass state, which tells the developer the zone and whether lots are planned
 * or really made. Results are read from return codes, from the lots themselves or from the planned
 * and freed cells. Many tests run a table of cases, and those that place a piece per case take it
 * out again before the next one.
 */
#include "city/cVYRLotObject.h"
#include "tests/simulation/ZoneDeveloperFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <memory>
#include <vector>

namespace
{

// The bit number is the network type, so type 3 in a lot's network object matches kZoneDevStreet.
constexpr Uint32 kZoneDevRoad = 1u << 0;
constexpr Uint32 kZoneDevStreet = 1u << 3;
constexpr Uint32 kZoneDevAvenue = 1u << 6;

class ZoneDeveloperLots : public cZoneDeveloperTest
{
protected:
    // Plans on a block of the rectangle, every cell set.
    void PlanOn(KWRect rect, Sint32 zone = 1)
    {
        block = std::make_unique<cPXRectBitGrid>(rect, true);
        // The final false makes this a planning pass: placed lots are recorded as planned cells
        // and no lot object is made.
        developer->SetPassState(zone, block.get(), false);
    }
    void TearDown() override
    {
        // The developer holds a plain pointer to the block, which is destroyed before the base
        // fixture's members, so it is taken back first.
        developer->SetPassState(0, nullptr, true);
        cZoneDeveloperTest::TearDown();
    }
    cIVYRLot* NewLot(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation = 0)
    {
        cIVYRLot* lot = nullptr;
        EXPECT_TRUE(developer->CreateLot(x, z, w, d, orientation, &lot));
        // CreateLot hands out a reference, which is given back at once. The returned pointer owns
        // nothing and stays usable because the developer keeps the lot. After a failed creation it
        // is null.
        if (lot)
            lot->Release();
        return lot;
    }
    // Planned lots by their first cell: {x, z} -> orientation.
    std::map<std::pair<Sint32, Sint32>, Sint32> PlannedAnchors() const
    {
        // The cells of one lot write the same key with the same orientation, so a lot of several
        // cells ends up as one entry.
        std::map<std::pair<Sint32, Sint32>, Sint32> out;
        for (const auto& [cell, planned] : developer->GetPlannedCells())
            out[{planned.anchorX, planned.anchorZ}] = planned.orientation;
        return out;
    }
    std::unique_ptr<cPXRectBitGrid> block;
};

// Stands on slopes up to 5.
class cZoneDevFitConfiguration : public cFakeConfiguration
{
public:
    // The slope of 10 used by the fit test below exceeds this limit, which is what leads to code 4
    // there.
    Float32 GetMaxSlope() const override { return 5.0f; }
};

// An object over the lot-local rectangle, in metres, standing at its centre.
cVYRLotObject ZoneDevFootprint(Uint8 type, Float32 x1, Float32 z1, Float32 x2, Float32 z2)
{
    cVYRLotObject object;
    object.type = type;
    // Position and bounds must agree. For a footprint from (0, 0) to (32, 16) the centre is (16,
    // 8), and it covers two cells of 16 metres along x.
    object.x = (x1 + x2) * 0.5f;
    object.z = (z1 + z2) * 0.5f;
    object.minX = x1;
    object.minZ = z1;
    object.maxX = x2;
    object.maxZ = z2;
    return object;
}

// A network object of the type on the lot-local cell, with its two connection masks; turned
// twice, so that on a lot of orientation 2 its masks keep their sides.
cVYRLotObject ZoneDevNode(Uint32 type, Sint32 cx, Sint32 cz, Uint32 required, Uint32 allowed)
{
    cVYRLotObject object =
        ZoneDevFootprint(kVYRLotObjectNetworkNode, 16.0f * cx, 16.0f * cz, 16.0f * cx + 16.0f,
                         16.0f * cz + 16.0f);
    // The order matters: network type first, then the required mask, then the allowed one. A water
    // object uses the first entry for docking instead.
    object.ids = {type, required, allowed};
    // Object rotation and lot orientation add up modulo 4, so 2 + 2 leaves the masks unturned.
    object.rotation = 2;
    return object;
}

} // namespace

TEST_F(ZoneDeveloperLots, GetLotAnswersNullOutsideAndOnlyAnchorsWhenAsked)
{
    // Facing west, the lot is anchored at its first cell.
    cIVYRLot* lot = NewLot(4, 4, 2, 2, 3);
    // The lot covers 4-5 on both axes. Cell (5, 5) belongs to it but is not its anchor, (6, 4) is
    // the first cell past it, and 64 is the first coordinate outside the city.
    const struct
    {
        Sint32 x, z;
        bool anchorOnly;
        cIVYRLot* expected;
    } cases[] = {{-1, 0, false, nullptr}, {64, 0, false, nullptr}, {0, 64, false, nullptr},
                 {5, 5, false, lot},      {5, 5, true, nullptr},   {4, 4, true, lot},
                 {6, 4, false, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(developer->GetLot(c.x, c.z, c.anchorOnly), c.expected) << c.x << "," << c.z;
}

TEST_F(ZoneDeveloperLots, AreaStatusIsTheWorstCellCode)
{
    PaintZone({20, 20, 30, 30}, 1);
    terrain.water.insert({22, 22});
    Piece(24, 24, kZoneDevRoad, 0x5);
    NewLot(26, 26, 1, 1);
    // Zone 1 becomes the zone that cells are compared with; no block limits the area.
    developer->SetPassState(1, nullptr, true);
    const struct
    {
        Sint32 x, z, w, d;
        bool ignoreZone, ignoreWater;
        // Codes: 0 outside the city, 1 water, 2 another zone, 3 a network piece, 7 a lot, 8 free.
        // The lowest code in the area wins. The area at (21, 22) holds a free cell with 8 and the
        // water cell (22, 22) with 1, so it gives 1, or 8 when water is ignored.
        Sint32 expected;
    } cases[] = {
        {62, 20, 3, 1, false, false, 0}, {-1, 20, 2, 1, false, false, 0},
        {21, 22, 2, 1, false, false, 1}, {21, 22, 2, 1, false, true, 8},
        {19, 20, 2, 1, false, false, 2}, {19, 20, 2, 1, true, false, 8},
        {24, 23, 1, 2, false, false, 3}, {26, 25, 1, 2, false, false, 7},
        {20, 20, 2, 2, false, false, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            developer->GetAreaStatus(c.x, c.z, c.w, c.d, c.ignoreZone, c.ignoreWater, nullptr),
            c.expected)
            << c.x << "," << c.z;
}

TEST_F(ZoneDeveloperLots, NeighbourStripsStayInsideTheCity)
{
    const struct
    {
        KWRect rect;
        // The side is a bit: 1 smaller z, 2 larger x, 4 larger z, 8 smaller x. This order differs
        // from the network masks, where bit 0 is smaller x.
        Uint32 side;
        bool inside;
        KWRect strip;
    } cases[] = {
        {{3, 0, 5, 2}, 1, false, {0, 0, -1, -1}}, {{3, 4, 5, 6}, 1, true, {3, 3, 5, 3}},
        {{3, 4, 5, 6}, 2, true, {6, 4, 6, 6}},    {{60, 4, 63, 6}, 2, false, {0, 0, -1, -1}},
        {{3, 4, 5, 6}, 4, true, {3, 7, 5, 7}},    {{0, 4, 5, 6}, 8, false, {0, 0, -1, -1}},
        {{3, 4, 5, 6}, 8, true, {2, 4, 2, 6}},
    };
    for (const auto& c : cases)
    {
        // Filled with nines so that a refusal has to show: it must overwrite the strip with the
        // empty rectangle {0, 0, -1, -1}.
        KWRect strip{9, 9, 9, 9};
        EXPECT_EQ(developer->GetRectNeighbourStrip(c.rect, c.side, strip), c.inside);
        EXPECT_EQ(strip, c.strip) << c.side;
    }
    KWRect edge;
    // The edge is measured in vertices, not cells: cells 4 to 6 along z are bounded by vertices 4
    // to 7, and the right side of cell 5 is x = 6.
    developer->GetRectEdge({3, 4, 5, 6}, 2, edge);
    EXPECT_EQ(edge, (KWRect{6, 4, 6, 7}));
}

TEST_F(ZoneDeveloperLots, RectQueriesClampAndListEachLotOnce)
{
    cIVYRLot* big = NewLot(0, 0, 3, 2);
    cIVYRLot* east = NewLot(3, 0, 1, 1);
    cIVYRLot* south = NewLot(0, 2, 1, 1);
    cVYRLotRefList list;
    // The rectangle is cut to cells 0-3 on both axes. The big lot has six cells in it but counts
    // once, which makes three lots.
    EXPECT_EQ(developer->GetLotsInRect(list, -5, -5, 3, 3, false), 3u);
    EXPECT_EQ(list.size(), 3u);
    list.clear();
    EXPECT_EQ(developer->GetLotsInRect(list, 100, 100, 120, 120, false), 0u);
    // Around the big lot: east on side 2, south on side 4; the lot itself is never listed.
    EXPECT_EQ(developer->GetNeighbourLots(big, 2, list), 1u);
    EXPECT_EQ(list.back().get(), east);
    list.clear();
    // 15 asks for all four sides; those towards smaller x and z lie outside the city and add
    // nothing. The order is checked too: south comes before east although its side bit is larger.
    EXPECT_EQ(developer->GetNeighbourLots(big, 15, list), 2u);
    EXPECT_EQ(list[0].get(), south);
    EXPECT_EQ(list[1].get(), east);
    list.clear();
    // No lot stands near cell (9, 9), so nothing is added and the count is 0.
    EXPECT_EQ(developer->GetNeighbourLotsOfCell(9, 9, 15, list), 0u);
}

TEST_F(ZoneDeveloperLots, RandomLotTriesCellsAndFindsTheOnlyLot)
{
    EXPECT_EQ(developer->GetRandomLot(), nullptr);
    // The lot covers 32 x 32 of the 64 x 64 cells, a quarter of the city, so a single evenly drawn
    // cell would miss it three times out of four.
    cIVYRLot* lot = NewLot(0, 0, 32, 32);
    EXPECT_EQ(developer->GetRandomLot(), lot);
}

TEST_F(ZoneDeveloperLots, LevelledLotsOverrideTheTerrainAltitude)
{
    terrain.altitude = 5.0f;
    cIVYRLot* level = NewLot(4, 4, 2, 2);
    NewLot(2, 4, 2, 2);
    level->SetElevation(20.0f);
    // Bit 0 marks the lot as levelled, and the elevation counts from then on. The other flags are
    // kept.
    level->SetFlags(level->GetFlags() | 1);
    bool onLot = false;
    // Vertex (4, 4) is shared by the levelled lot and the plain one.
    EXPECT_EQ(developer->GetVertexAltitude(4, 5, nullptr, &onLot), 20.0f);
    EXPECT_TRUE(onLot);
    // The lot passed in is left out of the search. What remains at the vertex is the plain lot, so
    // the terrain's 5 comes back.
    EXPECT_EQ(developer->GetVertexAltitude(4, 5, level, &onLot), 5.0f);
    EXPECT_FALSE(onLot);
    EXPECT_EQ(developer->GetCellAltitude(5, 5, &onLot), 20.0f);
    EXPECT_TRUE(onLot);
    // This call takes metres: (40, 72) is the centre of cell (2, 4). The plain lot stands there,
    // yet onLot is false, because it reports levelled lots alone.
    EXPECT_EQ(developer->GetAltitude(2 * 16.0f + 8, 4 * 16.0f + 8, &onLot), 5.0f);
    EXPECT_FALSE(onLot);
    Float32 up = 0, down = 0;
    developer->GetVertexChangeLimits(4, 4, &up, &down);
    EXPECT_EQ(up, FLT_MAX);
    // While the lot was empty the upward limit was FLT_MAX. Once it is occupied, the vertex may
    // move by 32 either way.
    level->SetState(kVYRLotStateOccupied, 0, 0);
    developer->GetVertexChangeLimits(4, 4, &up, &down);
    EXPECT_EQ(up, 32.0f);
    EXPECT_EQ(down, 32.0f);
}

TEST_F(ZoneDeveloperLots, NibbleMasksCompareOnlyTheBytesThePatternSets)
{
    const struct
    {
        // Bytes are compared by their low four bits, and a zero byte in the pattern is skipped.
        // Pattern 0x102 accepts 0xf1f2, since 1 meets f1 and 2 meets f2, but refuses 0x103, where
        // 2 meets 3. A pattern of 0 accepts every value.
        Uint32 pattern, value;
        bool match;
    } cases[] = {{0x102, 0xf1f2, true},
                 {0x102, 0x103, false},
                 {0, 0xffffffff, true},
                 {0x01000000, 0x31000000, true},
                 {0x01000000, 0x02000000, false}};
    for (const auto& c : cases)
        EXPECT_EQ(cVYRZoneDeveloper::MatchNibbleMask(c.pattern, c.value), c.match)
            << std::hex << c.pattern << " " << c.value;
}

TEST_F(ZoneDeveloperLots, PlanningRecordsCellsAndMakesNoLot)
{
    PlanOn({10, 10, 20, 20});
    // Starts as a non-null address that is never followed, so the null check below proves that
    // PlaceLot wrote to it.
    cIVYRLot* lot = reinterpret_cast<cIVYRLot*>(&lot);
    // Success without a lot: in a planning pass the answer is true while the lot pointer comes
    // back null.
    EXPECT_TRUE(developer->PlaceLot(10, 10, 2, 2, 1, &lot, false, false));
    EXPECT_EQ(lot, nullptr);
    EXPECT_EQ(developer->GetLotCount(), 0u);
    EXPECT_EQ(developer->GetPlannedCells().size(), 4u);
    EXPECT_TRUE(developer->IsCellTaken(11, 11));
    EXPECT_FALSE(developer->IsCellTaken(12, 11));
    // A planned cell refuses a second planned lot.
    EXPECT_FALSE(developer->PlaceLot(11, 11, 2, 2, 1, &lot, false, false));
}

TEST_F(ZoneDeveloperLots, RemovingWhilePlanningOnlyRecordsTheFreedCells)
{
    // Made before planning begins, so a real lot stands on cells (3, 3) and (4, 3) when the pass
    // starts.
    cIVYRLot* lot = NewLot(3, 3, 2, 1, 2);
    PlanOn({0, 0, 10, 10});
    developer->RemoveLot(lot);
    EXPECT_EQ(developer->GetLot(3, 3, false), lot);
    EXPECT_EQ(developer->GetFreedCells().size(), 2u);
    EXPECT_EQ(developer->GetFreedCells().at({4, 3}).orientation, 2);
    // The lot still stands, but its freed cells already count as open, which lets the same plan
    // use them again.
    EXPECT_FALSE(developer->IsCellTaken(4, 3));
}

TEST_F(ZoneDeveloperLots, ALotReachingOutsideTheCityIsRefused)
{
    PaintZone({60, 60, 63, 63}, 1);
    // With a null block and commit set, PlaceLot makes real lots instead of planned cells.
    developer->SetPassState(1, nullptr, true);
    cIVYRLot* lot = reinterpret_cast<cIVYRLot*>(&lot);
    // Three cells from x = 62 reach 64, one past the city's last column. Two cells end on 63 and
    // fit.
    EXPECT_FALSE(developer->PlaceLot(62, 62, 3, 2, 0, &lot, false, false));
    EXPECT_EQ(lot, nullptr);
    EXPECT_TRUE(developer->PlaceLot(62, 62, 2, 2, 0, &lot, false, false));
    ASSERT_NE(lot, nullptr);
    // Exactly one lot was reported as created, so the refused attempt left no trace.
    EXPECT_EQ(buildings.created, std::vector<cIVYRLot*>{lot});
    EXPECT_EQ(lot->GetState(), kVYRLotStateEmpty);
    // PlaceLot handed out a reference of its own, which the caller has to give back.
    lot->Release();
}

TEST_F(ZoneDeveloperLots, ALotFacesTheOnlyRoadWhateverTheRandomStart)
{
    // The road runs along x on z = 12, just beyond the rectangle's last row 11, so facing 2,
    // larger z, is the one side with a network.
    Piece(11, 12, kZoneDevRoad, 0x5);
    for (Uint32 seed = 0; seed < 8; ++seed)
    {
        PlanOn({10, 10, 12, 11});
        // The lot planned for the previous seed covers the same cells and would refuse this one.
        developer->ClearPlanning();
        // A fixed seed per round varies the random start but keeps each run repeatable.
        developer->GetRandom().Seed(seed);
        cIVYRLot* lot = nullptr;
        EXPECT_TRUE(developer->PlaceLotFacingNetwork(10, 10, 3, 2, {}, &lot));
        EXPECT_EQ(PlannedAnchors(), (std::map<std::pair<Sint32, Sint32>, Sint32>{{{10, 10}, 2}}));
    }
}

TEST_F(ZoneDeveloperLots, WithoutConfigurationsTheLotIsTwoByTwo)
{
    cZoneDevGrowth residents(1, 2, 10);
    buildings.developers[0x1020] = &residents;
    const struct
    {
        Sint32 zone;
        // Street spacing depends on the zone even when the lot size falls back to 2 x 2.
        Sint32 spacing;
    } cases[] = {{2, 5}, {5, 6}, {1, 6}, {3, 4}, {9, 5}};
    cPXRectBitGrid area(KWRect{0, 0, 9, 9}, true);
    for (const auto& c : cases)
    {
        // ChooseLotSize receives just the area; the zone reaches it through the pass state.
        developer->SetPassState(c.zone, nullptr, true);
        developer->ChooseLotSize(area);
        EXPECT_EQ(developer->GetLotWidth(), 2);
        EXPECT_EQ(developer->GetLotDepth(), 2);
        EXPECT_EQ(developer->GetMinLotDepth(), 1);
        EXPECT_EQ(developer->GetMaxLotDepth(), 3);
        EXPECT_EQ(developer->GetStreetSpacing(), c.spacing) << c.zone;
    }
}

TEST_F(ZoneDeveloperLots, TheLotSizeIsTheCandidateNearestTheDemandAndNeverOfWidthZero)
{
    cZoneDevGrowth residents(1, 2, 10);
    buildings.developers[0x1020] = &residents;
    for (const auto& [id, capacity] :
         {std::pair<Uint32, Uint16>{0x100, 10}, {0x200, 60}, {0x300, 10}})
    {
        sVYRBuildingRecord record;
        // Purpose 1 and wealth 2 are the values the residents were built with.
        record.purpose = 1;
        record.wealth = 2;
        record.ownCapacity = capacity;
        buildings.records[id] = record;
    }
    // Scores 10 / 2 = 5 and 60 / 6 = 10 against a demand of 0; the zero-width one is passed over.
    cZoneDevConfiguration narrow(1, 1, 2, {0x100});
    cZoneDevConfiguration wide(2, 2, 3, {0x200});
    // Width 0 gives an area of 0, by which a capacity cannot be divided, so this one must never
    // become a candidate.
    cZoneDevConfiguration empty(3, 0, 3, {0x300});
    // The expected winner stands last, so keeping the first offer would fail the test.
    offers.offered = {&wide, &empty, &narrow};
    developer->SetPassState(2, nullptr, true);
    developer->ChooseLotSize(cPXRectBitGrid(KWRect{0, 0, 9, 9}, true));
    // The size comes from narrow, 1 x 2: its score of 5 is nearer to 0 than the 10 of wide. The
    // depth range 1 to 3 is one cell either side of the depth 2.
    EXPECT_EQ(developer->GetLotWidth(), 1);
    EXPECT_EQ(developer->GetLotDepth(), 2);
    EXPECT_EQ(developer->GetMinLotDepth(), 1);
    EXPECT_EQ(developer->GetMaxLotDepth(), 3);
    EXPECT_EQ(developer->GetStreetSpacing(), 5);
}

TEST_F(ZoneDeveloperLots, ConfigurationFitTellsSlopeAndWaterObjects)
{
    PaintZone({10, 10, 20, 20}, 1);
    terrain.water.insert({12, 12});
    lotDeveloper.slopes[{15, 15}] = 10.0f;
    const struct
    {
        KWRect rect;
        Sint32 object;
        // Codes: 0 outside the city, 1 water, 4 too steep, 5 a water object on dry ground, 6 a
        // land object on water, 8 fits. The wet cell (12, 12) gives 1 without an object and 6
        // under a land object.
        Sint32 expected;
    } cases[] = {
        {{10, 10, 11, 11}, -1, 8},
        {{15, 15, 16, 16}, -1, 4},
        {{11, 11, 12, 12}, -1, 1},
        {{10, 10, 11, 11}, kVYRLotObjectWaterConstraint, 5},
        {{12, 12, 12, 12}, kVYRLotObjectTerrainConstraint, 6},
        {{62, 10, 64, 11}, -1, 0},
    };
    for (const auto& c : cases)
    {
        cZoneDevFitConfiguration configuration;
        const KWRect& r = c.rect;
        // -1 stands for no object. Otherwise one object covers the whole lot; the bounds are
        // inclusive, so cells 10 to 11 make 32 metres.
        if (c.object >= 0)
            configuration.GetObjects().push_back(ZoneDevFootprint(
                static_cast<Uint8>(c.object), 0, 0, 16.0f * (r.right - r.left + 1),
                16.0f * (r.bottom - r.top + 1)));
        EXPECT_EQ(developer->CheckLotConfigurationFit(r.left, r.top, r.right, r.bottom, 0,
                                                      &configuration),
                  c.expected)
            << r.left << "," << r.top;
    }
}

TEST_F(ZoneDeveloperLots, LotObjectCellsTurnWithTheLotAndTheirMasksRotateByBytes)
{
    // A one-cell object on the lot's local corner cell of a 3 x 2 lot at (10, 20).
    const KWRect lot{10, 20, 12, 21};
    cVYRLotObject object = ZoneDevNode(3, 0, 0, 0x00000102u, 0x0f0f0f0fu);
    const struct
    {
        Uint8 rotation;
        Sint32 orientation;
        Sint32 x, z;
        // The mask turns left by rotation plus orientation bytes, modulo 4: 3 + 3 = 6 leaves 2,
        // and 0x00000102 becomes 0x01020000. The cell depends on the orientation alone: local (0,
        // 0) is the lot's first cell at orientation 2 and its opposite corner (12, 21) at 0.
        Uint32 required;
    } cases[] = {
        {0, 0, 12, 21, 0x00000102u}, {0, 1, 10, 21, 0x00010200u},
        {0, 2, 10, 20, 0x01020000u}, {0, 3, 12, 20, 0x02000001u},
        {1, 2, 10, 20, 0x02000001u}, {3, 3, 12, 20, 0x01020000u},
    };
    for (const auto& c : cases)
    {
        object.rotation = c.rotation;
        const auto cell = developer->GetLotObjectCell(lot, object, c.orientation);
        EXPECT_EQ(cell.x, c.x) << int(c.rotation) << " " << c.orientation;
        EXPECT_EQ(cell.z, c.z) << int(c.rotation) << " " << c.orientation;
        EXPECT_EQ(cell.cells, (KWRect{c.x, c.z, c.x, c.z}));
        EXPECT_EQ(cell.networkType, 3u);
        EXPECT_EQ(cell.requiredMask, c.required) << int(c.rotation) << " " << c.orientation;
        // All four bytes of the allowed mask are alike, so turning leaves it unchanged.
        EXPECT_EQ(cell.allowedMask, 0x0f0f0f0fu);
    }
    // A footprint of two cells along x covers both.
    const cVYRLotObject wide = ZoneDevFootprint(kVYRLotObjectWaterConstraint, 0, 0, 32, 16);
    EXPECT_EQ(developer->GetLotObjectCell(lot, wide, 2).cells, (KWRect{10, 20, 11, 20}));
}

TEST_F(ZoneDeveloperLots, WaterAndLandObjectsAreCheckedOnTheirOwnCells)
{
    PaintZone({10, 10, 20, 20}, 1);
    // Water under the lot's local corner only: at orientation 2 that is the cell (10, 10).
    terrain.water.insert({10, 10});
    const struct
    {
        Uint8 type;
        Sint32 orientation;
        Uint32 docking;
        // The object sits on (10, 10) at orientation 2 and on (11, 11) at 0. In the third case
        // water lies on (10, 10), away from the land object, and the lot still fits: with such an
        // object present, water elsewhere on the lot does not refuse it.
        Sint32 expected;
    } cases[] = {
        {kVYRLotObjectWaterConstraint, 2, 0, 8},
        {kVYRLotObjectWaterConstraint, 0, 0, 5},
        {kVYRLotObjectTerrainConstraint, 0, 0, 8},
        {kVYRLotObjectTerrainConstraint, 2, 0, 6},
        // Docking needs open water beyond the object's edge; this city has no surface water.
        {kVYRLotObjectWaterConstraint, 2, 1, 5},
    };
    for (const auto& c : cases)
    {
        cZoneDevFitConfiguration configuration;
        cVYRLotObject object = ZoneDevFootprint(c.type, 0, 0, 16, 16);
        // For a water object the first id asks for docking when it is not 0.
        object.ids = {c.docking};
        configuration.GetObjects().push_back(object);
        EXPECT_EQ(developer->CheckLotConfigurationFit(10, 10, 11, 11, c.orientation,
                                                      &configuration),
                  c.expected)
            << int(c.type) << " " << c.orientation;
    }
    // An object reaching past the city's edge: a water object fails there, a land object far
    // larger than the city only looks at the city's cells.
    PaintZone({60, 10, 63, 11}, 1);
    terrain.water.insert({62, 10});
    terrain.water.insert({63, 10});
    cZoneDevFitConfiguration past;
    // 48 metres are three cells, 62 to 64. The first two are water, but 64 lies outside the city,
    // so the object fails with 5.
    past.GetObjects().push_back(ZoneDevFootprint(kVYRLotObjectWaterConstraint, 0, 0, 48, 16));
    EXPECT_EQ(developer->CheckLotConfigurationFit(62, 10, 63, 11, 2, &past), 5);
    cZoneDevFitConfiguration huge;
    // 30000 metres are 1875 cells each way. Cut to the city, the area still contains water cells
    // such as (10, 10), hence code 6.
    huge.GetObjects().push_back(
        ZoneDevFootprint(kVYRLotObjectTerrainConstraint, -30000, -30000, 30000, 30000));
    EXPECT_EQ(developer->CheckLotConfigurationFit(10, 10, 11, 11, 2, &huge), 6);
}

TEST_F(ZoneDeveloperLots, ANetworkObjectLetsOnlyItsOwnMatchingPieceStandOnTheLot)
{
    PaintZone({10, 10, 20, 20}, 1);
    // Local cell (0, 0) at orientation 2 is the lot's first cell (10, 10).
    const Uint32 eastWest = 0x00020002u;
    const struct
    {
        Uint32 pieceTypes;
        Uint32 pieceFlags;
        Sint32 pieceX;
        Uint32 required;
        // 8 needs a piece of exactly the object's type, on its cell, unflagged and with the
        // required connections. A road, a street that also carries a road, or a street on (11, 10)
        // is an ordinary obstacle with code 3.
        Sint32 expected;
    } cases[] = {
        {kZoneDevStreet, 0, 10, 0x00000002u, 8},
        // The object asks a connection towards +z that the piece lacks.
        {kZoneDevStreet, 0, 10, 0x02000000u, 3},
        {kZoneDevRoad, 0, 10, 0x00000002u, 3},
        {kZoneDevStreet | kZoneDevRoad, 0, 10, 0x00000002u, 3},
        {kZoneDevStreet, 0x200000u, 10, 0x00000002u, 3},
        // A piece on another cell of the lot is not the object's.
        {kZoneDevStreet, 0, 11, 0x00000002u, 3},
    };
    for (const auto& c : cases)
    {
        cVYRNetworkOccupant& piece = Piece(c.pieceX, 10, c.pieceTypes | c.pieceFlags, 0);
        // A piece may carry several types, and each needs its own edge word, or the combined case
        // would fail for want of connections.
        for (Uint8 type = 0; type < 13; ++type)
            if (c.pieceTypes & (1u << type))
                piece.SetEdgeWord(type, eastWest);
        cZoneDevFitConfiguration configuration;
        // Any side may connect as a plain street end.
        configuration.GetObjects().push_back(ZoneDevNode(3, 0, 0, c.required, 0x02020202u));
        EXPECT_EQ(developer->CheckLotConfigurationFit(10, 10, 11, 11, 2, &configuration),
                  c.expected)
            << std::hex << c.pieceTypes << " " << c.required;
        // The piece has to leave the city before placed is cleared, since clearing drops the
        // reference held here.
        occupants->RemoveOccupant(piece.AsOccupant(), false, 0);
        placed.clear();
    }
}

TEST_F(ZoneDeveloperLots, ANetworkObjectIsRefusedBesideAFlaggedPieceItMustConnectTo)
{
    PaintZone({10, 10, 20, 20}, 1);
    const struct
    {
        Uint32 neighbourFlags;
        // The lowest byte asks for a connection towards smaller x, where the neighbour stands;
        // 0x00020000 asks towards larger x, which is cell (11, 10).
        Uint32 required;
        Sint32 expected;
    } cases[] = {
        {0x400000u, 0x00000002u, 3},
        {0x200000u, 0x00000002u, 3},
        {0, 0x00000002u, 8},
        // No connection asked towards -x: the flagged neighbour does not matter.
        {0x400000u, 0x00020000u, 8},
    };
    for (const auto& c : cases)
    {
        // The object stands on (10, 10); its -x neighbour (9, 10) lies outside the lot.
        Piece(9, 10, kZoneDevStreet | c.neighbourFlags, 0);
        cZoneDevFitConfiguration configuration;
        configuration.GetObjects().push_back(ZoneDevNode(3, 0, 0, c.required, 0x0f0f0f0fu));
        EXPECT_EQ(developer->CheckLotConfigurationFit(10, 10, 11, 11, 2, &configuration),
                  c.expected)
            << std::hex << c.neighbourFlags << " " << c.required;
        occupants->RemoveOccupant(placed.back()->AsOccupant(), false, 0);
        placed.clear();
    }
}
