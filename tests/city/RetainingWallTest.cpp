/*
 * Exercises the retaining walls of levelled lots from the ground up: side signatures computed from
 * terrain and neighbour lots, the wall occupant filed in the city, its side models, and what those
 * hand to the renderer. ComputeWallSides gives the signatures, UpdateLotRetainingWall makes or
 * removes a wall, and RefreshLotRetainingWall brings an existing one in line with changed ground.
 * The cases share the fixture's lot map, terrain and occupant manager, so leftover lots and
 * heights influence the next case unless cleared. Sides are numbered 0 at -z, 1 at +x, 2 at +z and
 * 3 at -x.
 */
#include "city/cVYRLot.h"
#include "city/cVYRLotRetainingWallModel.h"
#include "city/cVYRLotRetainingWallOccupant.h"
#include "city/cVYROccupantModelManager.h"
#include "render/VYRCurrentView.h"
#include "render/context/cVYRDrawContext.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/simulation/WrappedLot.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"

#include <cmath>
#include <set>

namespace
{

// Stands in for the simulator that applies exemplars: it notes the ids it is asked for in applied
// and answers with known, so a test can make an exemplar fail.
class cFakeBuildings : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    const sVYRBuildingRecord* FindBuildingRecord(Uint32) const override { return nullptr; }
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    void ReleaseConstructionResources(Uint16) override {}
    bool SetUpFromType21Exemplar(cIKWUnknown*, Uint32 id) override
    {
        applied.push_back(id);
        return known;
    }
    std::vector<Uint32> applied;
    bool known = true;
};

// A wall of another class than the city's own, answering as the wall it wraps.
class cWrappedWall final
    : public cTestWrapper<cWrappedWall, cIVYRLotRetainingWallOccupant, cVYRLotRetainingWallOccupant>
{
public:
    using cTestWrapper::cTestWrapper;
    // Gives the inner wall's occupant, so the city files and finds the inner wall while a lot may
    // hold this wrapper.
    cIVYROccupant* GetOccupant() override { return mWrapped->GetOccupant(); }
    bool SetSize(Float32 width, Float32 height, Float32 depth) override
    {
        return mWrapped->SetSize(width, height, depth);
    }
    cIVYRLot* GetLot() const override { return mWrapped->GetLot(); }
    void SetLot(cIVYRLot* lot) override { mWrapped->SetLot(lot); }
    Uint32 GetSideMask() const override { return mWrapped->GetSideMask(); }
    void SetSideMask(Uint32 mask) override { mWrapped->SetSideMask(mask); }
    void GetSideValues(Sint32 (&values)[4]) const override { mWrapped->GetSideValues(values); }
    void SetSideValues(const Sint32 (&values)[4]) override { mWrapped->SetSideValues(values); }
    Uint32 GetExemplarID() const override { return mWrapped->GetExemplarID(); }
    void SetExemplarID(Uint32 id) override { mWrapped->SetExemplarID(id); }
};

// Puts a box into one list, minimum corner first, so it can be compared in a single check.
std::vector<Float32> WallBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3])
{
    return {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2]};
}

// The size check guards the indexing below. When it fails it leaves just this helper, and the
// calling test goes on.
void ExpectNear(const std::vector<Float32>& actual, const std::vector<Float32>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << i;
}

// Sets up a city whose building simulator is the fake below and offers helpers to place lots,
// shape ground and look walls up.
class RetainingWall : public cPropVariantTest
{
protected:
    void SetUp() override
    {
        cPropVariantTest::SetUp();
        // The base must have made the city before its table is changed, and the subsystems are
        // cached after the change so that the code under test sees the fake.
        testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        // Walls come down while the lots, the city and the fake simulator are still in place. The
        // table entry is cleared next, since the fake is a member and goes with the fixture.
        for (const cKWRefPtr<cIVYRLot>& lot : lotMap.lots)
            UpdateLotRetainingWall(lot, false);
        testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = nullptr;
        cPropVariantTest::TearDown();
    }
    // A lot known to the lot map in state 3, levelled at the elevation when it is not negative.
    cKWRefPtr<cVYRLot> Lot(Uint8 x, Uint8 z, Uint8 width, Uint8 depth, Float32 elevation,
                           Uint8 state = kVYRLotStateOccupied)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(x, z, width, depth, 0));
        lot->Init();
        lot->SetState(state, 0, 0);
        if (elevation >= 0)
        {
            // Elevation 0 counts as levelled; a negative one leaves bit 1 of the lot's flags
            // unset, which is what these tests mean by not levelled.
            lot->SetElevation(elevation);
            lot->SetFlags(lot->GetFlags() | 1);
        }
        lotMap.lots.emplace_back(lot);
        return lot;
    }
    // A lot along the side of the cell rectangle, as long as that side.
    cKWRefPtr<cVYRLot> SideLot(const KWRect& r, Uint32 side, Float32 elevation,
                               Uint8 state = kVYRLotStateOccupied)
    {
        // For cells (10, 10) to (12, 11), side 1 gives a lot at (13, 10), one wide and two deep,
        // and side 0 one at (10, 9), three wide. On side 3 a left of 0 would wrap to 255 in the
        // cast, so callers leave that side out at the city's edge.
        const auto x = static_cast<Uint8>(side == 1   ? r.right + 1
                                          : side == 3 ? r.left - 1
                                                      : r.left);
        const auto z = static_cast<Uint8>(side == 2 ? r.bottom + 1 : side == 0 ? r.top - 1 : r.top);
        if (side % 2 == 0)
            return Lot(x, z, static_cast<Uint8>(r.right - r.left + 1), 1, elevation, state);
        return Lot(x, z, 1, static_cast<Uint8>(r.bottom - r.top + 1), elevation, state);
    }
    // Along each side inside the city of 64 cells, the lot of the kind in that side's two bits
    // of kinds: none, levelled, not levelled, levelled but destroyed.
    void LotsAround(const KWRect& r, Uint32 kinds)
    {
        // Indexed by kind less one, as kind 0 places nothing. Kinds of 9, binary 1001, put a
        // levelled lot on side 0 and an unlevelled one on side 1.
        const struct
        {
            Float32 elevation;
            Uint8 state;
        } neighbours[] = {
            {5, kVYRLotStateOccupied}, {-1, kVYRLotStateOccupied}, {5, kVYRLotStateDestroyed}};
        // In the order of the sides. A side on the city's border has no cell beyond it to hold a
        // lot.
        const bool inside[4] = {r.top > 0, r.right < 63, r.bottom<63, r.left> 0};
        for (Uint32 side = 0; side < 4; ++side)
            if (const Uint32 kind = (kinds >> (2 * side)) & 3; kind != 0 && inside[side])
                SideLot(r, side, neighbours[kind - 1].elevation, neighbours[kind - 1].state);
    }
    // The cells of a lot, both corners inclusive, and the height it is levelled at; the list below
    // is shared by the tests that refresh walls.
    struct sRefreshCase
    {
        const char* name;
        KWRect cells;
        Float32 elevation;
    };
    static constexpr sRefreshCase kRefreshCases[] = {
        {"one cell", {10, 10, 10, 10}, 2},
        {"three by two", {10, 10, 12, 11}, 7},
        {"one by four", {4, 6, 4, 9}, 0},
        {"on the city's -x edge", {0, 3, 1, 3}, 3},
    };
    // The lot map emptied of its lots and their walls, then a levelled lot over the cells on it.
    cKWRefPtr<cVYRLot> LotAlone(const KWRect& r, Float32 elevation)
    {
        // The walls are reached through the lots, so they are removed before the list is cleared.
        for (const cKWRefPtr<cIVYRLot>& lot : lotMap.lots)
            UpdateLotRetainingWall(lot, false);
        lotMap.lots.clear();
        return Lot(static_cast<Uint8>(r.left), static_cast<Uint8>(r.top),
                   static_cast<Uint8>(r.right - r.left + 1),
                   static_cast<Uint8>(r.bottom - r.top + 1), elevation);
    }
    // Ground that differs at every vertex of the cells' edges, with halves that round both ways.
    void EdgeGround(const KWRect& r, Uint32 seed)
    {
        // Cells left to right have vertices left to right + 1. With seed 0, vertex (10, 10) gets
        // 0.5 + 12.5 + 7.5 = 20.5, which rounds down to 20, and (12, 10) gets 0.5 + 15 + 0 = 15.5,
        // which rounds up to 16.
        for (Sint32 vx = r.left; vx <= r.right + 1; ++vx)
            for (Sint32 vz = r.top; vz <= r.bottom + 1; ++vz)
                terrain.heights[{vx, vz}] = 0.5f + 1.25f * static_cast<Float32>(vx + seed) +
                                            0.75f * static_cast<Float32>(vz * (vx % 3));
    }
    // Looks in the city at the lot's anchor cell and ignores the wall the lot itself holds, so a
    // test can compare the two. Null when none is filed there. The cast relies on filed walls
    // being of the city's own class, which is why wrapped walls are never filed themselves.
    cKWRefPtr<cVYRLotRetainingWallOccupant> WallOf(cIVYRLot* lot)
    {
        Sint32 x, z;
        lot->GetAnchor(x, z);
        cKWRefPtr<cIVYROccupant> found;
        occupants->GetOccupantInCellOfType(found.AsOutParam(), x, z,
                                           kVYROccupantTypeLotRetainingWall);
        return cKWRefPtr<cVYRLotRetainingWallOccupant>(
            static_cast<cVYRLotRetainingWallOccupant*>(found.get()));
    }
    // Empty when the occupant has no attachment. The pointers hold no reference: after a model is
    // removed its pointer serves for comparison at most.
    static std::vector<cIKWUnknown*> Items(cIVYROccupant& occupant)
    {
        cIVYROccupantAttachment* attachment = occupant.GetAttachment();
        if (!attachment)
            return {};
        std::vector<cIKWUnknown*> items(attachment->GetItemCount());
        Sint16 count = static_cast<Sint16>(items.size());
        attachment->GetItems(items.data(), count);
        return items;
    }
    // Valid just for items that are wall side models, as the cast checks nothing.
    static cVYRLotRetainingWallModel* Model(cIKWUnknown* item)
    {
        return static_cast<cIVYRLotRetainingWallModel*>(item)->GetModel();
    }
    cFakeBuildings buildings;
};

TEST_F(RetainingWall, SideSignaturesComeFromTheGroundAndTheNeighbourLots)
{
    // A 2 x 1 lot at (5, 7)-(6, 7); side 0 runs along vertices (5, 7) to (7, 7).
    terrain.heights[{5, 7}] = 10.4f;
    terrain.heights[{6, 7}] = 11.6f;
    terrain.heights[{7, 7}] = 12.5f;
    cKWRefPtr<cVYRLot> lot = Lot(5, 7, 2, 1, 5);
    Lot(5, 8, 2, 1, 5);  // levelled below: side 2 covered
    Lot(7, 7, 1, 1, 5);  // levelled at +x: side 1 covered
    Lot(4, 7, 1, 1, -1); // unlevelled at -x: side 3 exposed, its bit set
    Sint32 values[4];
    Float32 highest = 0;
    EXPECT_TRUE(ComputeWallSides(lot, 5, {5, 7, 6, 7}, values, highest));
    // Each vertex adds rounded height * x * z + 1: 10 * 35 + 1 = 351, 12 * 42 + 1 = 505 and, as
    // 12.5 rounds to the even 12, 12 * 49 + 1 = 589. The sum is 1445. No lot lies above, so no
    // neighbour bit is added.
    EXPECT_EQ(values[0], 1445);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[2], 0);
    // Side 3: vertices (5, 7) and (5, 8), the neighbour in the first strip cell.
    EXPECT_EQ(static_cast<Uint32>(values[3]), 0x80000000u + (10u * 5 * 7 + 1) + (0u + 1));
    // The highest ground is kept unrounded, unlike the heights inside the signatures.
    EXPECT_EQ(highest, 12.5f);

    // With the last side covered by a levelled lot nothing is exposed.
    lotMap.lots.pop_back();
    // Takes the place of the unlevelled lot just dropped from the list; the lot after it covers
    // side 0.
    Lot(4, 7, 1, 1, 5);
    Lot(5, 6, 2, 1, 5);
    EXPECT_FALSE(ComputeWallSides(lot, 5, {5, 7, 6, 7}, values, highest));
    EXPECT_EQ(std::vector<Sint32>(values, values + 4), std::vector<Sint32>(4, 0));
    // With no side exposed no ground counts, and the highest stays at its start, the elevation
    // plus 0.1.
    EXPECT_NEAR(highest, 5.1f, 1e-5);
}

TEST_F(RetainingWall, NeighbourBitsFollowTheStripAndSkipDestroyedLots)
{
    const struct
    {
        const char* name;
        Uint8 x;
        Uint8 state;
        // Cell i of the strip along a side sets bit 31 - i % 32, so cell 1 gives 0x40000000 and
        // cell 32 is back at 0x80000000.
        Uint32 bit;
    } cases[] = {
        {"first cell", 0, kVYRLotStateOccupied, 0x80000000u},
        {"second cell", 1, kVYRLotStateOccupied, 0x40000000u},
        {"the 33rd cell starts again", 32, kVYRLotStateEmpty, 0x80000000u},
        {"a destroyed lot sets no bit", 1, kVYRLotStateDestroyed, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        lotMap.lots.clear();
        // Forty cells wide, so that the strip runs beyond the 32 bits there are for neighbours.
        cKWRefPtr<cVYRLot> lot = Lot(0, 10, 40, 1, 0);
        Lot(c.x, 9, 1, 1, -1, c.state);
        Sint32 values[4];
        Float32 highest = 0;
        ComputeWallSides(lot, 0, {0, 10, 39, 10}, values, highest);
        // Flat ground at 0 adds 1 for each of the 41 vertices of the edge.
        EXPECT_EQ(static_cast<Uint32>(values[0]), c.bit + 41);
        EXPECT_EQ(values[3], 0) << "the city's -x edge is never exposed";
    }
}

TEST_F(RetainingWall, SignatureHeightsRoundToNearestWithTiesToEven)
{
    // A lot at (5, 7) with a lot of its own above it; side 0 runs along (5, 7) and (6, 7).
    cKWRefPtr<cVYRLot> lot = Lot(5, 7, 1, 1, 5);
    Lot(5, 6, 1, 1, -1);
    for (Float32 height : {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.5f, 12.49f, 3.0e9f, -3.0e9f, 1.0e18f})
    {
        SCOPED_TRACE(height);
        terrain.heights[{5, 7}] = height;
        terrain.heights[{6, 7}] = height;
        Sint32 values[4];
        Float32 highest = 0;
        ComputeWallSides(lot, 5, {5, 7, 5, 7}, values, highest);
        // With the default rounding mode lrint takes 0.5 to 0 and both 1.5 and 2.5 to 2. The cast
        // keeps the low 32 bits, so -1.5 enters the sum as 0xfffffffe and the products wrap.
        const auto rounded = static_cast<Uint32>(std::lrint(height));
        EXPECT_EQ(static_cast<Uint32>(values[0]),
                  0x80000000u + (rounded * 5 * 7 + 1) + (rounded * 6 * 7 + 1));
        // Ground below 5.1, the elevation of 5 plus 0.1, does not lower the highest.
        EXPECT_EQ(highest, std::max(height, 5.1f));
    }
}

TEST_F(RetainingWall, SidesSharingACornerSumItsGroundIntoBoth)
{
    // Ground that differs at every vertex, with halves that round both ways.
    for (Uint32 x = 0; x <= 20; ++x)
        for (Uint32 z = 0; z <= 20; ++z)
            terrain.heights[{x, z}] = 0.5f + 1.25f * static_cast<Float32>(x) +
                                      0.75f * static_cast<Float32>(z) * static_cast<Float32>(x % 3);
    // A side's signature and the highest ground, straight from its line of vertices.
    const auto expected = [&](const KWRect& r, Uint32 side, Float32& top)
    {
        // One of the two ranges is a single value on any side, so the double loop runs along a
        // line. Side 0 and side 1 both include vertex (right + 1, top), which therefore enters
        // both sums.
        const Sint32 x1 = side == 1 ? r.right + 1 : r.left;
        const Sint32 z1 = side == 2 ? r.bottom + 1 : r.top;
        const Sint32 x2 = side == 3 ? r.left : r.right + 1;
        const Sint32 z2 = side == 0 ? r.top : r.bottom + 1;
        Uint32 value = 0;
        for (Sint32 x = x1; x <= x2; ++x)
            for (Sint32 z = z1; z <= z2; ++z)
            {
                const Float32 height = terrain.GetVertexAltitude(x, z);
                top = std::max(top, height);
                // Unsigned arithmetic lets large sums wrap instead of overflowing.
                value += static_cast<Uint32>(std::lrint(height)) * x * z + 1;
            }
        return static_cast<Sint32>(value);
    };
    const struct
    {
        const char* name;
        KWRect cells;
        bool coverSides; // every mix of sides covered by levelled lots, else none
    } cases[] = {
        {"one cell", {10, 10, 10, 10}, true}, {"three by two", {10, 10, 12, 11}, true},
        {"one by four", {4, 6, 4, 9}, true},  {"on the city's -x edge", {0, 3, 1, 3}, true},
        {"no width", {5, 5, 4, 5}, false},    {"right of left", {5, 5, 3, 6}, false},
    };
    for (const auto& c : cases)
        for (Uint32 covered = 0; covered < (c.coverSides ? 16u : 1u); ++covered)
        {
            // The covered mask has a bit for each side: 5 puts levelled lots along sides 0 and 2.
            SCOPED_TRACE(testing::Message() << c.name << ", covered sides " << covered);
            lotMap.lots.clear();
            const KWRect& r = c.cells;
            const auto x = static_cast<Uint8>(r.left);
            for (Uint32 side = 0; side < 4; ++side)
                if ((covered & (1u << side)) && !(side == 3 && x == 0))
                    SideLot(r, side, 0);
            Sint32 values[4];
            Float32 highest = 0;
            // Asked without a lot, just for a rectangle, which allows ones that have no width.
            const bool any = ComputeWallSides(nullptr, 2, r, values, highest);
            // A side is exposed when its strip has cells, lies in the city and is not covered.
            Float32 top = 2 + 0.1f;
            Sint32 wanted[4] = {};
            for (Uint32 side = 0; side < 4; ++side)
            {
                // A rectangle without width still has its upright sides: for {5, 5, 4, 5} sides 1
                // and 3 both run along x = 5, while sides 0 and 2 have no cells and stay 0.
                const bool cells = side % 2 == 0 ? r.right >= r.left : r.bottom >= r.top;
                if (cells && !(covered & (1u << side)) && !(side == 3 && x == 0))
                    wanted[side] = expected(r, side, top);
            }
            EXPECT_EQ(std::vector<Sint32>(values, values + 4),
                      std::vector<Sint32>(wanted, wanted + 4));
            EXPECT_EQ(highest, top);
            EXPECT_EQ(any, wanted[0] || wanted[1] || wanted[2] || wanted[3]);
        }
}

TEST_F(RetainingWall, ALevelledLotBelowTheGroundGetsAWallFiledOverIt)
{
    terrain.altitude = 20;
    cKWRefPtr<cVYRLot> lot = Lot(2, 5, 3, 1, 10);
    // The result tells whether a wall was removed. Making one answers false, as does a removal
    // that finds nothing.
    EXPECT_FALSE(UpdateLotRetainingWall(lot, true));
    cKWRefPtr<cVYRLotRetainingWallOccupant> wall = WallOf(lot);
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->GetLot(), lot.get());
    EXPECT_EQ(wall->GetSideMask(), 0xfu);
    EXPECT_EQ(wall->GetExemplarID(), 0u);
    EXPECT_TRUE(buildings.applied.empty()) << "no exemplar without a configuration";
    // Flag bit 4 on the lot says that it has a wall.
    EXPECT_TRUE(lot->GetFlags() & 4);
    Float32 minimum[3];
    Float32 maximum[3];
    wall->GetBoundingBox(minimum, maximum);
    // A cell is 16 units wide: cells 2 to 4 in x span 32 to 80, and cell 5 in z spans 80 to 96.
    // The top of the box is the lot's elevation of 10.
    ExpectNear(WallBox(minimum, maximum), {32, 0, 80, 80, 10, 96});

    // The loader builds the side models from the wall's box.
    EXPECT_TRUE(RebuildSideModels(wall, true, false));
    const std::vector<cIKWUnknown*> items = Items(*wall);
    ASSERT_EQ(items.size(), 4u);
    // Items come in the order of the sides here. Side 0 runs along three cells and has a segment
    // for each.
    EXPECT_EQ(Model(items[0])->GetSegmentCount(), 3);
    EXPECT_EQ(Model(items[1])->GetSide(), 1);
    EXPECT_TRUE(RebuildSideModels(wall, false, false));
    EXPECT_TRUE(Items(*wall).empty());

    EXPECT_TRUE(UpdateLotRetainingWall(lot, false));
    EXPECT_FALSE(WallOf(lot));
    EXPECT_FALSE(lot->GetFlags() & 4);
    // Sets the flag with no wall behind it, to see that a removal still clears it.
    lot->SetFlags(lot->GetFlags() | 4);
    EXPECT_FALSE(UpdateLotRetainingWall(lot, false)) << "nothing to remove";
    EXPECT_FALSE(lot->GetFlags() & 4) << "the flag is cleared all the same";
}

TEST_F(RetainingWall, TheModelManagerPutsAWallsSidesInTheScene)
{
    terrain.altitude = 20;
    cKWRefPtr<cVYRLot> lot = Lot(2, 5, 3, 1, 10);
    UpdateLotRetainingWall(lot, true);
    cKWRefPtr<cVYRLotRetainingWallOccupant> wall = WallOf(lot);
    ASSERT_TRUE(wall);
    cTestRenderScene scene;
    scene.ShowCells(0, 0, 63, 63);
    // The renderer is global and the scene is local, so it is set back to null before the test
    // ends.
    VYRSetCurrent3DRender(&scene);
    cKWRefPtr<cVYROccupantModelManager> models(static_cast<cVYROccupantModelManager*>(
        static_cast<cIKWMessageTarget*>(cVYROccupantModelManager::Create())));
    EXPECT_TRUE(models->Init());
    // The manager makes models for occupants already in the city when it gets this message, so the
    // wall has to be filed before it is sent.
    cKWRefPtr<cKWMessage> start = KWCreateMessage(kVYRMessagePostCityInit);
    models->DoMessage(start);
    const std::vector<cIKWUnknown*> items = Items(*wall);
    EXPECT_EQ(items.size(), 4u) << "a model for each side";
    std::set<cIVYRModelDrawable*> sides;
    for (cIKWUnknown* item : items)
        sides.insert(Model(item));
    // Compares the drawables registered with the scene one for one with the wall's own models, so
    // a missing or a surplus one shows.
    EXPECT_EQ(scene.held, sides) << "the shown wall's attachment registers its sides";
    EXPECT_TRUE(wall->TestFlags(kVYROccupantFlagShown));
    models->RemoveModels(wall, kVYROccupantTypeLotRetainingWall);
    EXPECT_TRUE(Items(*wall).empty());
    EXPECT_TRUE(scene.held.empty());
    models->Shutdown();
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(RetainingWall, NoWallIsMadeWhereNoneIsWantedOrTheExemplarFails)
{
    const struct
    {
        const char* name;
        bool levelled;
        bool coveredAround;
        bool exemplarKnown;
        bool made;
    } cases[] = {
        {"not levelled", false, false, true, false},
        {"levelled lots all around", true, true, true, false},
        {"the picked exemplar does not apply", true, false, false, false},
        {"the picked exemplar applies", true, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        lotMap.lots.clear();
        cFakeConfiguration configuration;
        // With a single id in the list the pick can only be 0x77, whatever way it is chosen.
        configuration.GetRetainingWalls() = {0x77};
        // Both fields carry over from the case before, so they are set anew.
        buildings.known = c.exemplarKnown;
        buildings.applied.clear();
        // Elevation 0 is levelled and -1 is not.
        cKWRefPtr<cVYRLot> lot = Lot(10, 10, 1, 1, c.levelled ? 0 : -1);
        lot->SetLotConfiguration(&configuration);
        if (c.coveredAround)
            for (const auto& [x, z] : {std::pair{10, 9}, {11, 10}, {10, 11}, {9, 10}})
                Lot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0);
        UpdateLotRetainingWall(lot, true);
        cKWRefPtr<cVYRLotRetainingWallOccupant> wall = WallOf(lot);
        EXPECT_EQ(bool(wall), c.made);
        EXPECT_EQ(bool(lot->GetFlags() & 4), c.made);
        if (wall)
            EXPECT_EQ(wall->GetExemplarID(), 0x77u);
        // The wall goes before the next case clears the lot map, and the lot lets go of the
        // configuration, a local of this pass, before that ends.
        UpdateLotRetainingWall(lot, false);
        lot->SetLotConfiguration(nullptr);
    }
}

TEST_F(RetainingWall, RefreshStoresTheSignaturesThatComputeWallSidesAnswers)
{
    // A wall made on the ground as it is, then the ground along its edges and the lots around
    // it change.
    for (const sRefreshCase& c : kRefreshCases)
        for (Uint32 kinds = 0; kinds < 4 * 4 * 4 * 4; ++kinds)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", neighbour kinds " << kinds);
            const KWRect& r = c.cells;
            // The wall is made while the lot has no neighbours, so there is one to refresh
            // whatever kinds follow.
            cKWRefPtr<cVYRLot> lot = LotAlone(r, c.elevation);
            UpdateLotRetainingWall(lot, true);
            ASSERT_TRUE(WallOf(lot));
            // The kinds also seed the ground, so the heights change with every mix of neighbours.
            EdgeGround(r, kinds);
            LotsAround(r, kinds);
            RefreshLotRetainingWall(lot);
            Sint32 wanted[4];
            Float32 highest = 0;
            ComputeWallSides(lot, c.elevation, r, wanted, highest);
            Sint32 stored[4];
            // Kinds of 85 put a levelled lot on each inner side, which makes the wanted signatures
            // 0. The refreshed wall must still be filed then, as it is asked here without a check.
            WallOf(lot)->GetSideValues(stored);
            EXPECT_EQ(std::vector<Sint32>(stored, stored + 4),
                      std::vector<Sint32>(wanted, wanted + 4));
        }
}

TEST_F(RetainingWall, LotsAndWallsOfOtherClassesRefreshAsTheCitysOwn)
{
    // The same lots and walls refreshed as the city's own classes and wrapped in others: the lot
    // refreshed, its neighbours on the lot map and the wall the lot keeps.
    struct sRefreshed
    {
        std::vector<Sint32> stored;
        Uint32 mask = 0;
        size_t models = 0;
    };
    for (const sRefreshCase& c : kRefreshCases)
        for (Uint32 kinds = 0; kinds < 4 * 4 * 4 * 4; kinds += 3)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", neighbour kinds " << kinds);
            const KWRect& r = c.cells;
            sRefreshed own;
            // Bit 0 wraps the lots and bit 1 the wall. The plain run comes first because it fills
            // own, against which the other three are held.
            for (const Uint32 wrapped : {0u, 1u, 2u, 3u})
            {
                SCOPED_TRACE(testing::Message() << "wrapped lots " << (wrapped & 1)
                                                << ", wrapped wall " << (wrapped >> 1));
                const cKWRefPtr<cVYRLot> plain = LotAlone(r, c.elevation);
                LotsAround(r, kinds);
                if (wrapped & 1)
                    for (cKWRefPtr<cIVYRLot>& lot : lotMap.lots)
                        lot = new cWrappedLot(static_cast<cVYRLot*>(lot.get()));
                // The lot over the cells was put on the map first, so it is at the front, now
                // possibly as a wrapper around the plain lot.
                cIVYRLot* const lot = lotMap.lots.front();
                // The last pass left its edge heights behind; the wall is made on flat ground at
                // 20.
                terrain.heights.clear();
                terrain.altitude = 20;
                UpdateLotRetainingWall(lot, true);
                // Levelled lots all around leave no side for a wall.
                const cKWRefPtr<cVYRLotRetainingWallOccupant> wall = WallOf(lot);
                // Happens on the city's -x edge with kinds of 21: levelled lots cover sides 0 to
                // 2, and side 3 is never exposed there.
                if (!wall)
                    continue;
                // Built beforehand, so that the count of models after the refresh shows which of
                // them the refresh took away.
                RebuildSideModels(wall, true, false);
                cKWRefPtr<cWrappedWall> wrapper;
                if (wrapped & 2)
                {
                    wrapper = new cWrappedWall(wall);
                    // Replaces the lot's hold alone. The wall filed in the city stays the inner
                    // one, and the refresh has to see that the two are the same occupant.
                    lot->SetRetainingWall(wrapper);
                }
                EdgeGround(r, kinds);
                RefreshLotRetainingWall(lot);
                EXPECT_EQ(lot->GetRetainingWall(),
                          wrapper ? static_cast<cIVYRLotRetainingWallOccupant*>(wrapper.get())
                                  : wall.get());
                sRefreshed now;
                Sint32 stored[4];
                wall->GetSideValues(stored);
                now.stored.assign(stored, stored + 4);
                now.mask = wall->GetSideMask();
                now.models = Items(*wall).size();
                Sint32 wanted[4];
                Float32 highest = 0;
                ComputeWallSides(lot, c.elevation, r, wanted, highest);
                EXPECT_EQ(now.stored, std::vector<Sint32>(wanted, wanted + 4));
                if (wrapped == 0)
                    own = now;
                else
                {
                    EXPECT_EQ(now.stored, own.stored);
                    EXPECT_EQ(now.mask, own.mask);
                    EXPECT_EQ(now.models, own.models);
                }
                // The wrapper lives just for this pass, so the lot's hold is cleared after the
                // wall has been removed.
                UpdateLotRetainingWall(lot, false);
                lot->SetRetainingWall(nullptr);
            }
        }
    terrain.altitude = 0;
    terrain.heights.clear();
}

TEST_F(RetainingWall, SignaturesSumTheGroundAlongEachExposedSideInOrder)
{
    cFakeTerrain ground;
    // The local terrain takes the fixture's place for this test. The cached subsystem pointers
    // have to be renewed here and again at the end, before it goes.
    testCity->subsystems[kVYRSubsystemTerrain] = &ground;
    CacheCitySubsystems();
    // Ground that differs at every vertex, with halves that round both ways and zeros of both
    // signs, around the lot's cells, on a grid that may end before the city does.
    const auto groundOf = [&](Uint32 cells, Uint32 seed, const KWRect& r)
    {
        ground.cellsX = cells;
        ground.heights.clear();
        // One vertex beyond the rectangle on every side. The minimum and maximum cover rectangles
        // whose right lies left of their left.
        for (Sint32 x = std::min(r.left, r.right) - 1; x <= std::max(r.left, r.right) + 2; ++x)
            for (Sint32 z = r.top - 1; z <= r.bottom + 2; ++z)
            {
                // A grid of n cells has vertices 0 to n, so the bound itself is still inside.
                if (x < 0 || z < 0 || x > Sint32(cells) || z > Sint32(cells))
                    continue;
                // Every fifth diagonal is zero, with the sign following the parity of x + seed.
                // Vertex (10, 10) with seed 0 is +0, and (11, 9) is -0.
                const Float32 height = (x + z + seed) % 5 == 0
                                           ? ((x + seed) % 2 ? -0.0f : 0.0f)
                                           : 0.5f + 1.25f * static_cast<Float32>(x + seed) -
                                                 0.75f * static_cast<Float32>(z * (x % 3));
                ground.heights[{x, z}] = height;
            }
    };
    const struct
    {
        const char* name;
        KWRect cells;
        Uint32 gridCells; // of the terrain, in a city of 64
        Float32 elevation;
    } cases[] = {
        {"one cell", {10, 10, 10, 10}, 64, 2},
        {"three by two", {10, 10, 12, 11}, 64, 7},
        {"one by four", {4, 6, 4, 9}, 64, 0},
        {"on the city's -x and -z edges", {0, 0, 1, 2}, 64, 3},
        {"on the city's +x and +z edges", {61, 62, 63, 63}, 64, 1},
        {"below ground of both zeros", {5, 3, 7, 4}, 64, -2},
        {"across the grid's end", {9, 4, 10, 5}, 10, 2},
        {"the last cells of the grid", {8, 8, 9, 9}, 10, 2},
        {"off the grid", {20, 20, 21, 21}, 10, 2},
        {"no width", {5, 5, 4, 5}, 64, 2},
        {"right of left", {5, 5, 3, 6}, 64, 2},
    };
    for (const auto& c : cases)
        for (Uint32 kinds = 0; kinds < 4 * 4 * 4 * 4; kinds += 5)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", neighbour kinds " << kinds);
            for (const cKWRefPtr<cIVYRLot>& lot : lotMap.lots)
                UpdateLotRetainingWall(lot, false);
            lotMap.lots.clear();
            const KWRect& r = c.cells;
            // Without extent there is no lot to stand on the cells and no neighbours are placed.
            const bool extent = r.right >= r.left && r.bottom >= r.top;
            groundOf(c.gridCells, kinds, r);
            if (extent)
                LotsAround(r, kinds);
            // Each exposed side's neighbour bits are what flat ground at 0, where every vertex
            // adds 1, leaves after its vertices; ground far below leaves the highest's start.
            const auto flat = [&](Float32 altitude)
            {
                ground.heights.clear();
                ground.altitude = altitude;
            };
            // On flat ground at 0 a signature is the neighbour bits plus 1 for each vertex, so
            // taking the vertex count off later leaves the bits.
            Sint32 neighbourBits[4];
            Float32 start = 0;
            flat(0);
            const bool askedAny = ComputeWallSides(nullptr, c.elevation, r, neighbourBits, start);
            // Ground this low never raises the highest, so start comes back as the value the
            // search begins with.
            flat(-1000);
            Sint32 unused[4];
            ComputeWallSides(nullptr, c.elevation, r, unused, start);
            ground.altitude = 0;
            groundOf(c.gridCells, kinds, r);
            // Read vertex by vertex: sides 0 to 3, each from its first corner in rising x or z,
            // the highest ground raised in that order.
            const struct
            {
                Sint32 x, z;
                bool alongX;
                Sint64 cells;
            } lines[] = {{r.left, r.top, true, Sint64(r.right) + 1 - r.left},
                         {r.right + 1, r.top, false, Sint64(r.bottom) + 1 - r.top},
                         {r.left, r.bottom + 1, true, Sint64(r.right) + 1 - r.left},
                         {r.left, r.top, false, Sint64(r.bottom) + 1 - r.top}};
            Sint32 asked[4] = {};
            Float32 askedHighest = start;
            for (Uint32 side = 0; side < 4; ++side)
            {
                // An exposed side has at least its vertex count here, so 0 means the side is
                // covered, off the city or without cells.
                if (neighbourBits[side] == 0)
                    continue;
                const auto& l = lines[side];
                // A side of three cells has four vertices, so 4 is taken off. A negative length,
                // as {5, 5, 3, 6} has in x, counts as no vertices.
                Uint32 sum = static_cast<Uint32>(neighbourBits[side]) -
                             static_cast<Uint32>(std::max<Sint64>(l.cells + 1, 0));
                for (Sint64 i = 0; i <= l.cells; ++i)
                {
                    const auto x = static_cast<Uint32>(l.x + (l.alongX ? i : 0));
                    const auto z = static_cast<Uint32>(l.z + (l.alongX ? 0 : i));
                    const Float32 height = ground.GetVertexAltitude(x, z);
                    // On equal values std::max keeps its first argument, so of two zeros with
                    // different signs the one met first stays. That makes the order of the sides
                    // and vertices matter.
                    askedHighest = std::max(askedHighest, height);
                    sum += static_cast<Uint32>(std::lrint(height)) * x * z + 1;
                }
                asked[side] = static_cast<Sint32>(sum);
            }
            Sint32 read[4];
            Float32 readHighest = 0;
            EXPECT_EQ(ComputeWallSides(nullptr, c.elevation, r, read, readHighest), askedAny);
            EXPECT_EQ(std::vector<Sint32>(read, read + 4), std::vector<Sint32>(asked, asked + 4));
            EXPECT_EQ(readHighest, askedHighest);
            // Equality does not tell -0 from +0, so the sign is compared on its own.
            EXPECT_EQ(std::signbit(readHighest), std::signbit(askedHighest));
            // A negative elevation gives an unlevelled lot, which gets no wall.
            if (!extent || c.elevation < 0)
                continue;
            // A wall made on other ground, refreshed over this ground.
            cKWRefPtr<cVYRLot> lot = Lot(static_cast<Uint8>(r.left), static_cast<Uint8>(r.top),
                                         static_cast<Uint8>(r.right - r.left + 1),
                                         static_cast<Uint8>(r.bottom - r.top + 1), c.elevation);
            // The wall is made on ground with another seed, so its first signatures can't pass for
            // refreshed ones.
            groundOf(c.gridCells, kinds + 1, r);
            UpdateLotRetainingWall(lot, true);
            groundOf(c.gridCells, kinds, r);
            RefreshLotRetainingWall(lot);
            if (cKWRefPtr<cVYRLotRetainingWallOccupant> wall = WallOf(lot))
            {
                Sint32 stored[4];
                wall->GetSideValues(stored);
                EXPECT_EQ(std::vector<Sint32>(stored, stored + 4),
                          std::vector<Sint32>(asked, asked + 4));
            }
            else
                EXPECT_FALSE(askedAny);
        }
    // The local terrain is about to go, so the fixture's own is put back before TearDown uses the
    // city.
    testCity->subsystems[kVYRSubsystemTerrain] = &terrain;
    CacheCitySubsystems();
}

TEST_F(RetainingWall, RefreshTouchesOnlyTheSidesThatChanged)
{
    terrain.altitude = 20;
    cKWRefPtr<cVYRLot> lot = Lot(2, 5, 3, 1, 10);
    RefreshLotRetainingWall(lot);
    cKWRefPtr<cVYRLotRetainingWallOccupant> wall = WallOf(lot);
    ASSERT_TRUE(wall) << "a refresh makes a missing wall";
    // Neither making nor refreshing has built the models yet; the refreshes below are judged by
    // which of them they replace.
    RebuildSideModels(wall, true, false);
    const std::vector<cIKWUnknown*> before = Items(*wall);
    ASSERT_EQ(before.size(), 4u);
    Sint32 values[4];
    wall->GetSideValues(values);

    RefreshLotRetainingWall(lot);
    EXPECT_EQ(Items(*wall), before) << "unchanged ground touches no model";

    // Ground along side 0 only changes from one signature to another. Holding the old model
    // keeps its address from being taken again.
    const cKWRefPtr<cIKWUnknown> oldModel(before[0]);
    // Vertex (3, 5) lies inside side 0, which runs from (2, 5) to (5, 5), and on no other side.
    // Raising it from 20 to 25 adds 5 * 3 * 5 = 75 to that signature alone. A corner would change
    // two sides.
    terrain.heights[{3, 5}] = 25;
    RefreshLotRetainingWall(lot);
    const std::vector<cIKWUnknown*> after = Items(*wall);
    ASSERT_EQ(after.size(), 4u);
    // The models of sides 1 to 3 stay; side 0 has a new one.
    const std::set<cIKWUnknown*> kept(before.begin() + 1, before.end());
    cIKWUnknown* added = nullptr;
    for (cIKWUnknown* item : after)
        if (!kept.count(item))
            added = item;
    // Four different models: the new one is there and none appears twice.
    EXPECT_EQ(std::set<cIKWUnknown*>(after.begin(), after.end()).size(), 4u);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, before[0]);
    EXPECT_EQ(Model(added)->GetSide(), 0);
    Sint32 now[4];
    wall->GetSideValues(now);
    EXPECT_NE(now[0], values[0]);
    EXPECT_EQ(std::vector<Sint32>(now + 1, now + 4), std::vector<Sint32>(values + 1, values + 4));

    // A levelled neighbour covering side 2 takes that model away; the mask keeps its bit.
    Lot(2, 6, 3, 1, 10);
    RefreshLotRetainingWall(lot);
    EXPECT_EQ(Items(*wall).size(), 3u);
    wall->GetSideValues(now);
    EXPECT_EQ(now[2], 0);
    EXPECT_TRUE(wall->GetSideMask() & 4);

    // Refreshing the neighbours of the new lot reaches this one.
    terrain.heights[{2, 5}] = 30;
    RefreshNeighbourRetainingWalls(lotMap.lots.back());
    // The array now still holds the signatures from before the neighbour refresh, and values is
    // read afresh for the comparison.
    wall->GetSideValues(values);
    EXPECT_NE(values[0], now[0]);
}

TEST_F(RetainingWall, TheLotKeepsItsWallOnlyWhileTheWallIsFiled)
{
    terrain.altitude = 20;
    cKWRefPtr<cVYRLot> lot = Lot(2, 5, 3, 1, 10);
    UpdateLotRetainingWall(lot, true);
    cKWRefPtr<cVYRLotRetainingWallOccupant> first = WallOf(lot);
    ASSERT_TRUE(first);
    EXPECT_EQ(lot->GetRetainingWall(), first.get());

    // Taken out of the city without a shutdown, the kept wall is passed over for a new one.
    occupants->RemoveOccupant(first, false, 0);
    // The test still holds the first wall, so a new one can't get its address and the comparison
    // below is sound.
    RefreshLotRetainingWall(lot);
    cKWRefPtr<cVYRLotRetainingWallOccupant> second = WallOf(lot);
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(lot->GetRetainingWall(), second.get());
    // Dropping the last hold of the test on the old wall must not clear the lot's hold, which by
    // now belongs to another wall.
    first.Reset();
    EXPECT_EQ(lot->GetRetainingWall(), second.get()) << "a stale wall leaves the new one kept";

    EXPECT_TRUE(UpdateLotRetainingWall(lot, false));
    EXPECT_EQ(lot->GetRetainingWall(), nullptr);

    // A wall filed for the lot by someone else, as a loaded one is, is found and kept, and no
    // second wall is made.
    cKWRefPtr<cVYRLotRetainingWallOccupant> filed(new cVYRLotRetainingWallOccupant());
    Sint32 values[4];
    Float32 highest = 0;
    // Computed for the ground as it is, so the refresh below finds matching signatures on the
    // filed wall.
    ComputeWallSides(lot, 10, {2, 5, 4, 5}, values, highest);
    filed->SetLot(lot);
    filed->SetSideValues(values);
    // Position is the centre in x and z and the top in y. With the size below, 56 +- 24 gives 32
    // to 80, 10 - 10 gives 0 and 88 +- 8 gives 80 to 96.
    filed->SetPosition(56, 10, 88);
    filed->SetSize(48, 10, 16);
    filed->Init();
    occupants->InsertOccupant(filed, 0);
    // Filing a wall does not make the lot hold it; the refresh that follows finds it in the city
    // and does.
    EXPECT_EQ(lot->GetRetainingWall(), nullptr);
    RefreshLotRetainingWall(lot);
    EXPECT_EQ(lot->GetRetainingWall(), filed.get());
    EXPECT_EQ(WallOf(lot).get(), filed.get());
    cVYROccupantRefList walls;
    // The box spans the whole city of 64 cells of 16 units, so a second wall would be counted
    // wherever it stood.
    const Float32 low[3] = {0, -1000, 0};
    const Float32 high[3] = {1024, 1000, 1024};
    occupants->GetOccupantsInBoxOfType(walls, low, high, kVYROccupantTypeLotRetainingWall, 10);
    EXPECT_EQ(walls.size(), 1u);

    // A wall that goes with the lot still kept clears the lot's hold.
    occupants->RemoveOccupant(filed, true, 0);
    EXPECT_EQ(lot->GetRetainingWall(), nullptr);
}

TEST_F(RetainingWall, AKeptWallOfAnotherClassIsRefreshedOnlyWhileFiled)
{
    terrain.altitude = 20;
    cKWRefPtr<cVYRLot> lot = Lot(2, 5, 3, 1, 10);
    UpdateLotRetainingWall(lot, true);
    cKWRefPtr<cVYRLotRetainingWallOccupant> first = WallOf(lot);
    ASSERT_TRUE(first);
    const cKWRefPtr<cWrappedWall> wrapper(new cWrappedWall(first));
    // From here the lot holds the wrapper while the city has the inner wall filed.
    lot->SetRetainingWall(wrapper);
    Sint32 before[4];
    first->GetSideValues(before);
    terrain.heights[{3, 5}] = 25;
    RefreshLotRetainingWall(lot);
    Sint32 after[4];
    // Read from the inner wall: the values the refresh sets on the wrapper are passed on to it.
    first->GetSideValues(after);
    EXPECT_NE(after[0], before[0]) << "the filed wall is refreshed through the lot's hold";
    EXPECT_EQ(lot->GetRetainingWall(), wrapper.get());

    // Taken out of the city without a shutdown, it is passed over for a new one.
    occupants->RemoveOccupant(first, false, 0);
    RefreshLotRetainingWall(lot);
    const cKWRefPtr<cVYRLotRetainingWallOccupant> second = WallOf(lot);
    EXPECT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(lot->GetRetainingWall(), second.get());
    // The wrapper is a local, so the lot must not be left holding it if the check above failed.
    if (lot->GetRetainingWall() == wrapper.get())
        lot->SetRetainingWall(nullptr);
    // Its side models point back at it until it is shut down.
    first->Shutdown();
}

TEST_F(RetainingWall, SideModelsTakeTheWallTexturesAndDropSidesWithoutWall)
{
    terrain.altitude = 20;
    // Puts the whole edge of side 2, vertices (2, 6) to (5, 6), below the lot's 10, while the
    // ground elsewhere stays at 20.
    terrain.heights[{2, 6}] = 0;
    terrain.heights[{3, 6}] = 0;
    terrain.heights[{4, 6}] = 0;
    terrain.heights[{5, 6}] = 0;
    cKWRefPtr<cVYRLot> lot = Lot(2, 5, 3, 1, 10);
    UpdateLotRetainingWall(lot, true);
    cKWRefPtr<cVYRLotRetainingWallOccupant> wall = WallOf(lot);
    ASSERT_TRUE(wall);
    // Set before the side models are made, as a model takes its texture ids and repeat length from
    // the wall at that point.
    SetPropertyUint32Array(wall->GetPropertyHolder(),
                           cVYRLotRetainingWallOccupant::kTextureIdsProperty, {7, 8, 9});
    SetPropertyFloat32(wall->GetPropertyHolder(),
                       cVYRLotRetainingWallOccupant::kRepeatLengthProperty, 32);
    EXPECT_TRUE(SetSideModel(wall, wall, 0, true, false));
    // Answers true although no model results: for a side without wall the work is to clear its bit
    // in the mask.
    EXPECT_TRUE(SetSideModel(wall, wall, 2, true, false)) << "the ground at +z is below the lot";
    const std::vector<cIKWUnknown*> items = Items(*wall);
    ASSERT_EQ(items.size(), 1u);
    const auto& ids = Model(items[0])->GetTextureIds();
    // Three ids fill five slots, and the rest are 0.
    EXPECT_EQ(std::vector<Uint32>(ids, ids + 5), (std::vector<Uint32>{7, 8, 9, 0, 0}));
    EXPECT_EQ(Model(items[0])->GetRepeatLength(), 32);
    EXPECT_FALSE(wall->GetSideMask() & 4);

    cKWRefPtr<cVYRLotRetainingWallModel> found;
    EXPECT_TRUE(FindSideModel(wall->GetAttachment(), 0, found.AsOutParam()));
    EXPECT_EQ(found.get(), Model(items[0]));
    // A second reference keeps the model alive and at hand, since found is reused for the next
    // search and the removal below takes the model off the wall.
    const cKWRefPtr<cVYRLotRetainingWallModel> side = found;
    EXPECT_FALSE(FindSideModel(wall->GetAttachment(), 1, found.AsOutParam()));
    // The cast goes through the occupant interface because a class with several interfaces can
    // have more than one cIKWUnknown address, and the pointers are compared as they are.
    cIKWUnknown* const owner = static_cast<cIVYROccupant*>(wall.get());
    EXPECT_EQ(side->GetAssociatedObject(), owner) << "a pick on the wall finds its occupant";
    EXPECT_TRUE(SetSideModel(wall, wall, 0, false, false));
    EXPECT_TRUE(Items(*wall).empty());
    EXPECT_EQ(side->GetAssociatedObject(), nullptr) << "a removed model lets its wall go";
    EXPECT_TRUE(wall->GetSideMask() & 1) << "removing leaves the mask";
}

TEST_F(RetainingWall, ARegisteredSideModelEntersTheRendererAndLeavesItWhenRemoved)
{
    terrain.altitude = 20;
    cKWRefPtr<cVYRLot> lot = Lot(2, 5, 3, 1, 10);
    UpdateLotRetainingWall(lot, true);
    cKWRefPtr<cVYRLotRetainingWallOccupant> wall = WallOf(lot);
    ASSERT_TRUE(wall);
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    // The last argument says whether the model is registered with the renderer at once. Here it is
    // not, so it sits on the wall's attachment alone.
    EXPECT_TRUE(SetSideModel(wall, wall, 0, true, false));
    EXPECT_TRUE(scene.held.empty()) << "unregistered models wait for the attachment";
    EXPECT_TRUE(SetSideModel(wall, wall, 0, false, false));

    EXPECT_TRUE(SetSideModel(wall, wall, 0, true, true));
    const std::vector<cIKWUnknown*> items = Items(*wall);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(scene.held, (std::set<cIVYRModelDrawable*>{Model(items[0])}));
    // Removal takes the model out of the scene even though it passes false for registering.
    EXPECT_TRUE(SetSideModel(wall, wall, 0, false, false));
    EXPECT_TRUE(scene.held.empty());
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(RetainingWall, RecordRestoresTheWallAndDerivesTheMask)
{
    cKWRefPtr<cVYRLotRetainingWallOccupant> wall(new cVYRLotRetainingWallOccupant());
    wall->SetExemplarID(0x55);
    // Contradicts the signatures on purpose. The wall read back has mask 4, the bit of side 2 with
    // its 9, which shows that reading derives the mask.
    wall->SetSideMask(0);
    wall->SetSideValues({0, 0, 9, 0});
    wall->SetPosition(40, 10, 24);
    wall->SetSize(32, 6, 16);
    const std::vector<Uint8> record = StoredRecord(*wall);
    EXPECT_EQ(record[1], 2);
    cKWRefPtr<cVYRLotRetainingWallOccupant> read = Restored<cVYRLotRetainingWallOccupant>(record);
    EXPECT_EQ(read->GetExemplarID(), 0x55u);
    EXPECT_EQ(read->GetSideMask(), 4u);
    Float32 minimum[3];
    Float32 maximum[3];
    read->GetBoundingBox(minimum, maximum);
    // x is 40 +- 16, z is 24 +- 8, and y reaches from the position's 10 down by the height of 6 to
    // 4.
    EXPECT_EQ(WallBox(minimum, maximum), (std::vector<Float32>{24, 4, 16, 56, 10, 32}));
    EXPECT_EQ(read->GetLot(), nullptr);
    // The second byte is the version. A lower and a higher one are both refused, and the position
    // of 2 shows that nothing after it was read.
    for (Uint8 version : {1, 3})
    {
        std::vector<Uint8> other = record;
        other[1] = version;
        cKWRefPtr<cVYRLotRetainingWallOccupant> refused(new cVYRLotRetainingWallOccupant());
        cBytesReadStream in(other);
        EXPECT_FALSE(refused->Read(in));
        EXPECT_EQ(in.position, 2u);
    }
}

TEST_F(RetainingWall, ASavedWallKeepsItsLot)
{
    cKWRefPtr<cVYRLot> lot = Lot(3, 4, 2, 1, 7);
    cKWRefPtr<cVYRLotRetainingWallOccupant> wall(new cVYRLotRetainingWallOccupant());
    wall->SetLot(lot);
    // Signatures on sides 0 and 3 give the mask 1 + 8 = 9 after loading.
    wall->SetSideValues({5, 0, 0, 6});
    const cKWPersistResourceKey root(0x12345678, 0x1, 0x3);
    cScratchSaveFile file;
    file.SaveRoot(root, {static_cast<cIVYRLotRetainingWallOccupant*>(wall.get())});
    cKWRefPtr<cIVYRLotRetainingWallOccupant> read;
    read.Attach(static_cast<cIVYRLotRetainingWallOccupant*>(
        file.LoadRoot(root, kVYRLotRetainingWallOccupantIID, 1)[0]));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetSideMask(), 9u);
    ASSERT_TRUE(read->GetLot());
    // The lot was saved along with the wall and comes back as an object of its own, with the same
    // cells and elevation.
    EXPECT_NE(read->GetLot(), lot.get());
    Sint32 x1, z1, x2, z2;
    read->GetLot()->GetCellRect(x1, z1, x2, z2);
    EXPECT_EQ(std::vector<Sint32>({x1, z1, x2, z2}), std::vector<Sint32>({3, 4, 4, 4}));
    EXPECT_EQ(read->GetLot()->GetElevation(), 7);
}

TEST_F(RetainingWall, ModelSegmentsFollowTheGroundAboveTheLot)
{
    // The model finds the lot and its elevation of 10 on the lot map, so the lot has to be there
    // before a model is built.
    Lot(2, 5, 3, 1, 10);
    const struct
    {
        const char* name;
        std::vector<Float32> heights; // vertices x = 2..5 at z = 5
        bool levelledNeighbour;       // a levelled lot at (3, 4)
        Uint8 segments;
        // A quad takes six vertices and a triangle three. Ground at 20 gives three quads, 18. With
        // 5, 12, 30, 8 the first and last cells cross the lot's 10 and become triangles, so 3 + 6
        // + 3 = 12.
        size_t vertices;
        std::vector<Float32> bounds;
    } cases[] = {
        {"ground 20 everywhere",
         {20, 20, 20, 20},
         false,
         3,
         18,
         {32.001f, 10, 80.001f, 79.999f, 20, 80.002f}},
        {"a triangle, a quad and a triangle",
         {5, 12, 30, 8},
         false,
         3,
         12,
         {32.001f, 5, 80.001f, 79.999f, 30, 80.002f}},
        {"a levelled neighbour drops its segment",
         {20, 20, 20, 20},
         true,
         2,
         12,
         {32.001f, 10, 80.001f, 79.999f, 20, 80.002f}},
        {"ground below the lot", {4, 4, 4, 4}, false, 0, 0, {32, 4, 80, 33, 5, 81}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (Uint32 i = 0; i < 4; ++i)
            terrain.heights[{2 + i, 5}] = c.heights[i];
        if (c.levelledNeighbour)
            Lot(3, 4, 1, 1, 0);
        cKWRefPtr<cVYRLotRetainingWallModel> model(new cVYRLotRetainingWallModel());
        // Starts as the opposite of the expected answer, so the check fails unless the build
        // writes it.
        bool wallsExist = !c.segments;
        EXPECT_TRUE(model->BuildForSide({32, 0, 80}, {80, 10, 96}, 0, wallsExist));
        Sint32 start[2];
        Sint32 end[2];
        model->GetEndVertices(start, end);
        // The box edge from x = 32 to 80 at z = 80, divided by the cell size of 16, runs from
        // vertex (2, 5) to (5, 5).
        EXPECT_EQ(std::vector<Sint32>({start[0], start[1], end[0], end[1]}),
                  std::vector<Sint32>({2, 5, 5, 5}));
        EXPECT_EQ(wallsExist, c.segments > 0);
        EXPECT_EQ(model->GetSegmentCount(), c.segments);
        EXPECT_EQ(model->GetVertices().size(), c.vertices);
        Float32 minimum[3];
        Float32 maximum[3];
        model->GetWorldBounds(minimum, maximum);
        ExpectNear(WallBox(minimum, maximum), c.bounds);
        // The next case needs this neighbour gone; it was added last.
        if (c.levelledNeighbour)
            lotMap.lots.pop_back();
    }
    // The first triangle of the mixed ground starts below its low end; all lie at z = 80.
    for (Uint32 i = 0; i < 4; ++i)
        terrain.heights[{2 + i, 5}] = std::vector<Float32>{5, 12, 30, 8}[i];
    cKWRefPtr<cVYRLotRetainingWallModel> model(new cVYRLotRetainingWallModel());
    bool wallsExist = false;
    model->BuildForSide({32, 0, 80}, {80, 10, 96}, 0, wallsExist);
    const auto& vertices = model->GetVertices();
    // The triangle reaches 0.2 past its exact heights: 5 - 0.2 at the low ground, 10 - 0.2 at the
    // lot's level and 12 + 0.2 at the high ground.
    EXPECT_NEAR(vertices[0].y, 4.8f, 1e-5);
    EXPECT_NEAR(vertices[1].y, 9.8f, 1e-5);
    EXPECT_NEAR(vertices[2].y, 12.2f, 1e-5);
    for (const auto& vertex : vertices)
    {
        EXPECT_EQ(vertex.z, 80);
        // The texture repeats once for each cell of 16 units: u is 3 at x = 48.
        EXPECT_NEAR(vertex.u, vertex.x / 16, 1e-5);
        EXPECT_EQ(vertex.alpha, 255);
    }
    // No texture has been set, so the class id serves as the key.
    EXPECT_EQ(model->GetMaterialKey(), cVYRLotRetainingWallModel::kClassID);
}

TEST_F(RetainingWall, ModelWithoutALotBuildsNothingAndFacesTwoRotations)
{
    cKWRefPtr<cVYRLotRetainingWallModel> model(new cVYRLotRetainingWallModel());
    bool wallsExist = true;
    model->BuildForSide({32, 0, 80}, {80, 10, 96}, 1, wallsExist);
    EXPECT_TRUE(wallsExist) << "no lot leaves the flag alone";
    // The model counts as built even with nothing in it.
    EXPECT_TRUE(model->IsBuilt());
    Float32 minimum[3];
    Float32 maximum[3];
    model->GetWorldBounds(minimum, maximum);
    // A minimum above the maximum marks bounds that hold nothing.
    EXPECT_EQ(WallBox(minimum, maximum), (std::vector<Float32>{1, 1, 1, 0, 0, 0}));

    const struct
    {
        // Side s is seen from rotations s and s + 1, modulo 4, so side 3 is seen from 3 and 0. The
        // lists are in rising order, as the loop below collects them.
        Sint32 side;
        std::vector<Uint8> rotations;
    } cases[] = {{0, {0, 1}}, {1, {1, 2}}, {2, {2, 3}}, {3, {0, 3}}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRLotRetainingWallModel> wall(new cVYRLotRetainingWallModel());
        wall->BuildForSide({32, 0, 80}, {80, 10, 96}, c.side, wallsExist);
        std::vector<Uint8> seen;
        for (Uint8 rotation = 0; rotation < 4; ++rotation)
            if (wall->FacesView(rotation))
                seen.push_back(rotation);
        EXPECT_EQ(seen, c.rotations) << c.side;
    }
}

} // namespace

TEST_F(RetainingWall, AModelTakesItsLevelsTextureOrTheStandardOneInItsPlace)
{
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    constexpr Uint32 kFallback = cVYRLotRetainingWallModel::kRetainingWallFallbackTexture;
    // Maps a texture's instance id to the value the fake hands out. The standard texture exists
    // for level 2 but not for level 3, which the missing case below relies on.
    textures->byKey = {{0x1234, 0x40}, {2 + kFallback, 0x50}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cKWRefPtr<cVYRLotRetainingWallModel> model(new cVYRLotRetainingWallModel());
    // One id for each zoom level: level 2 has a texture, level 3 an id that is not in the map, and
    // level 1 has 0.
    model->SetTextures({0x1111, 0, 0x1234, 0x9999, 0}, 16.0f);
    const auto key = [](Uint32 instance)
    {
        return "key " + std::to_string(kVYRTextureResourceType) + " " +
               std::to_string(cVYRLotRetainingWallModel::kRetainingWallTextureGroup) + " " +
               std::to_string(instance);
    };

    model->SetZoom(cVYRLotRetainingWallModel::kNone, 2);
    ASSERT_NE(model->GetTexture(), nullptr);
    // The texture's value is combined with fixed bits: 0x40 | 0x2a86 is 0x2ac6.
    EXPECT_EQ(model->GetMaterialKey(), 0x40u | 0x2a86u);
    model->SetZoom(2, 2);
    EXPECT_EQ(textures->lookups, (std::vector<std::string>{key(0x1234)})) << "same level";

    // A level whose texture is missing asks for the standard one, which takes its id's place.
    model->SetZoom(2, 3);
    EXPECT_EQ(model->GetTexture(), nullptr);
    EXPECT_EQ(model->GetMaterialKey(), cVYRLotRetainingWallModel::kClassID);
    // The id is replaced although the standard texture was not found either.
    EXPECT_EQ(model->GetTextureIds()[3], 3 + kFallback);
    // A level without an id asks for nothing.
    model->SetZoom(3, 1);
    EXPECT_EQ(model->GetTexture(), nullptr);
    // The whole list of lookups: one for level 2, two for level 3, and none for the repeated level
    // or for level 1.
    EXPECT_EQ(textures->lookups, (std::vector<std::string>{key(0x1234), key(0x9999),
                                                           key(3 + kFallback)}));
    frameWork.RemoveSystemService(textures);
}

// What a wall drawn through the draw context hands the driver: its texture and one triangle list
// of all its vertices, and only where the camera sees its face.
TEST_F(RetainingWall, AWallIsDrawnAsOneTriangleListWhereTheCameraSeesIt)
{
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    textures->byKey = {{0x1234, 0x40}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    Lot(2, 5, 3, 1, 10);
    for (Uint32 i = 0; i < 4; ++i)
        terrain.heights[{2 + i, 5}] = std::vector<Float32>{5, 12, 30, 8}[i];
    cRecordingDriver driver;
    driver.mode.textureUnits = 1;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.Init();
    // Take empties the driver's record, and just the texture binds and draws are kept, so other
    // state calls don't disturb the comparison. rfind at position 0 tests for a prefix.
    const auto drawn = [&driver]
    {
        std::vector<std::string> kept;
        for (const std::string& call : driver.Take())
            if (call.rfind("BindTextureToUnit", 0) == 0 || call.rfind("DrawArrays", 0) == 0)
                kept.push_back(call);
        return kept;
    };
    // Side 0 is seen from rotations 0 and 1, which rules out 2 and 3. Pass 1 draws nothing, and
    // zoom 1 has no texture id.
    const struct
    {
        Sint32 zoom, rotation;
        Uint32 pass;
        bool drawn;
    } cases[] = {{2, 0, 0, true}, {2, 1, 0, true}, {2, 3, 0, false}, {2, 2, 0, false},
                 {2, 0, 1, false}, {1, 0, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.rotation << " " << c.pass);
        cKWRefPtr<cVYRLotRetainingWallModel> model(new cVYRLotRetainingWallModel());
        model->SetTextures({0, 0, 0x1234, 0, 0}, 16.0f);
        bool wallsExist = false;
        model->BuildForSide({32, 0, 80}, {80, 10, 96}, 0, wallsExist);
        ASSERT_TRUE(wallsExist);
        const std::string count = std::to_string(model->GetVertices().size());
        context.zoom = c.zoom;
        context.rotation = c.rotation;
        // Discards what was recorded before, so the calls compared below come from this Draw.
        driver.Take();
        cIVYRModelDrawable& drawable = *model;
        // Draw answers true whether or not it had anything to draw, so the recorded calls decide.
        EXPECT_TRUE(drawable.Draw(context, c.pass));
        // 64 is the 0x40 of the texture map, bound to unit 0. For this ground the count is 12,
        // drawn in one call.
        if (c.drawn)
            EXPECT_EQ(drawn(), (std::vector<std::string>{"BindTextureToUnit(64,0)",
                                                         "DrawArrays(0,0," + count + ")"}));
        else
            EXPECT_EQ(drawn(), std::vector<std::string>{});
    }
    frameWork.RemoveSystemService(textures);
}
