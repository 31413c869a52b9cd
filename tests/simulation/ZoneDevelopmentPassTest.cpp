/*
 * Runs whole development passes on the fixture's city and checks what they leave behind: lots,
 * planned cells, paths handed to the network tools, demolished cells and preview decals. A test
 * paints zones or places network pieces first, then calls the developer or sends it a message, and
 * reads the result from the developer and from the fixture's recording objects. Passes that change
 * or plan lots post a pair of deferral messages, which stay in the queue until Deferrals runs it.
 */
#include "city/VYRViewMessages.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "resdb/cKWPersistResourceKey.h"
#include "terrain/cITRNCellOverlay.h"
#include "tests/simulation/ZoneDeveloperFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A network's bit number is also the number of its tool in these tests: streets are bit 3 and
// Tool(3), roads bit 0 and Tool(0).
constexpr Uint32 kPassTestRoad = 1u << 0;
constexpr Uint32 kPassTestStreet = 1u << 3;
constexpr Uint32 kPassTestPipe = 1u << 4;

class ZoneDevelopmentPass : public cZoneDeveloperTest
{
protected:
    // Runs the posted messages and answers data word 1 of each deferral.
    std::vector<Uint32> Deferrals()
    {
        // The recorder listens only while the queue runs, so it gets what was posted since the
        // queue was last emptied. It is a local object and must be taken off the server before the
        // return.
        cZoneDevRecorder recorder;
        messages->AddTarget(&recorder, kVYRMessageDeferOccupantOperations);
        messages->ProcessQueue(1000);
        messages->RemoveTarget(&recorder, kVYRMessageDeferOccupantOperations);
        return recorder.words;
    }
    // Hands the message straight to the developer without using the queue, so its effects can be
    // checked as soon as this returns. Word 1 carries the piece, word 3 the occupant type and word
    // 4 the mode.
    void Insert(cVYRNetworkOccupant& piece, Uint32 mode)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageInsertOccupant));
        message->SetDataPointer(1, piece.AsOccupant());
        message->SetData(3, kVYROccupantTypeNetwork);
        message->SetData(4, mode);
        developer->DoMessage(message);
    }
};

} // namespace

TEST_F(ZoneDevelopmentPass, DevelopingAZoneMakesLotsBetweenTheTwoDeferrals)
{
    // Empties the queue, so that the {1, 0} below can only come from this test's own pass.
    Deferrals();
    developer->SetLayoutOptions(false, false, false);
    ZoneArea({10, 10, 15, 13}, 1);
    EXPECT_EQ(Deferrals(), (std::vector<Uint32>{1, 0}));
    EXPECT_GT(developer->GetLotCount(), 0u);
    // Every zoned cell has a lot of the zone.
    for (Sint32 x = 10; x <= 15; ++x)
        for (Sint32 z = 10; z <= 13; ++z)
        {
            cIVYRLot* lot = developer->GetLot(x, z, false);
            ASSERT_NE(lot, nullptr) << x << "," << z;
            EXPECT_EQ(lot->GetZoneType(), 1);
        }
    EXPECT_EQ(buildings.created.size(), developer->GetLotCount());
}

TEST_F(ZoneDevelopmentPass, PreviewPlansWithoutLotsAndReportsTheArea)
{
    developer->SetLayoutOptions(false, false, false);
    PaintZone({10, 10, 13, 13}, 0);
    cPXRectBitGrid area(KWRect{10, 10, 13, 13}, true);
    cPXRectBitGrid* out = nullptr;
    const sVYRZoneCell seed{11, 11};
    // The area, not the painted zone, decides what is planned: the cells are painted 0 and zone 2
    // is asked for, yet all 4 * 4 = 16 cells get a plan.
    developer->PreviewZone(area, 2, &seed, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetRect().left, 10);
    EXPECT_TRUE(out->IsSet(13, 13));
    // The area handed back through the out pointer belongs to the caller.
    delete out;
    EXPECT_EQ(developer->GetLotCount(), 0u);
    EXPECT_EQ(developer->GetPlannedCells().size(), 16u);
    EXPECT_EQ(Deferrals(), (std::vector<Uint32>{1, 0}));
}

TEST_F(ZoneDevelopmentPass, ASmallAreaGetsOnlyTheDeadEndExtension)
{
    developer->SetLayoutOptions(false, true, false);
    // A street dead-ending just north of the area, and one inside it pointing north.
    Piece(11, 9, kPassTestStreet, 1u << 1);
    // In a piece's sides, bit 0 is east, bit 1 north, bit 2 west and bit 3 south, and z grows
    // southward. This street is joined to the north only, so it can run on to the south.
    Piece(10, 10, kPassTestStreet, 1u << 1);
    PaintZone({10, 10, 11, 11}, 1);
    cPXRectBitGrid area(KWRect{10, 10, 11, 11}, true);
    developer->DevelopZone(area, 1, false);
    // The inside street runs on over the area's cells to the bottom edge (its own cell has left
    // the area); no street is laid along the top edge.
    EXPECT_EQ(Tool(3).paths, (std::vector<KWRect>{{10, 11, 10, 11}}));
}

TEST_F(ZoneDevelopmentPass, DezoningRemovesLotsAndOnlyStreetOnlyCells)
{
    developer->SetLayoutOptions(false, false, false);
    ZoneArea({10, 10, 13, 11}, 1);
    ASSERT_GT(developer->GetLotCount(), 0u);
    // Three cells that all hold a street. The road on the second spares it, while the pipe on the
    // third does not count, so (20, 20) and (22, 20) are demolished and (21, 20) stays.
    Piece(20, 20, kPassTestStreet, 0x5);
    Piece(21, 20, kPassTestStreet | kPassTestRoad, 0x5);
    Piece(22, 20, kPassTestStreet | kPassTestPipe, 0x5);
    // The zone manager has taken the zone away before it asks for the lots to go.
    PaintZone({10, 10, 13, 11}, 0);
    cPXRectBitGrid area(KWRect{10, 10, 22, 20}, true);
    developer->DevelopZone(area, 0, true);
    EXPECT_EQ(developer->GetLotCount(), 0u);
    EXPECT_EQ(cells.demolishedCells, (std::set<std::pair<Sint32, Sint32>>{{20, 20}, {22, 20}}));
}

TEST_F(ZoneDevelopmentPass, ANewRoadPieceRemovesTheLotUnderIt)
{
    const struct
    {
        Uint32 flags;
        bool removes;
    } cases[] = {{kPassTestRoad, true},
                 {kPassTestPipe, false},
                 {kPassTestRoad | 0x200000, false},
                 {kPassTestRoad | 0x80000000, false}};
    for (const auto& c : cases)
    {
        cIVYRLot* lot = nullptr;
        ASSERT_TRUE(developer->CreateLot(30, 30, 1, 1, 0, &lot));
        lot->Release();
        Insert(Piece(30, 30, c.flags, 0), 0);
        EXPECT_EQ(developer->GetLot(30, 30, false) == nullptr, c.removes) << std::hex << c.flags;
        // In the rows where the lot survives, it has to go before the next row can make its own
        // lot on the same cell.
        developer->RemoveLotsInRect(30, 30, 30, 30);
    }
}

TEST_F(ZoneDevelopmentPass, ARoadNextToAOneEndedStreetFacingItJoinsThem)
{
    // West of the new road a street open toward it; east one open away from it.
    Piece(19, 20, kPassTestStreet, 1u << 0);
    Piece(21, 20, kPassTestStreet, 1u << 0);
    Insert(Piece(20, 20, kPassTestRoad, 0), 1);
    EXPECT_EQ(Tool(0).paths, (std::vector<KWRect>{{20, 20, 19, 20}}));
}

TEST_F(ZoneDevelopmentPass, AStreetIsCarriedOverAStraightRailToTheStreetBeyond)
{
    // Rail sides 0xa run north to south, across the street's way, and can be crossed; 0x5 runs
    // east to west, along it, and cannot. The second row shows that the piece beyond picks the
    // tool: the new piece is a street, but network 11 lies beyond, so tool 11 lays the path. A
    // road beyond is not joined.
    const struct
    {
        Uint32 railSides;
        Uint32 beyond;
        Uint32 tool;
        bool laid;
    } cases[] = {
        {0xa, kPassTestStreet, 3, true},
        {0xa, 1u << 11, 11, true},
        {0x5, kPassTestStreet, 3, false},
        {0xa, kPassTestRoad, 3, false},
    };
    for (const auto& c : cases)
    {
        Tool(3).paths.clear();
        Tool(11).paths.clear();
        Piece(21, 20, 1u << 1, c.railSides);
        Piece(22, 20, c.beyond, 0x1);
        Insert(Piece(20, 20, kPassTestStreet, 0), 3);
        EXPECT_EQ(Tool(c.tool).paths.size(), c.laid ? 1u : 0u) << c.railSides << " " << c.beyond;
        if (c.laid)
        {
            EXPECT_EQ(Tool(c.tool).paths.front(), (KWRect{20, 20, 22, 20}));
        }
        // The pieces must leave the occupant manager before the next row, which uses the same
        // three cells and would otherwise find the old rail and street there. The references in
        // `placed` are dropped only afterwards.
        for (cKWRefPtr<cVYRNetworkOccupant>& piece : placed)
            occupants->RemoveOccupant(piece->AsOccupant(), false, 0);
        placed.clear();
    }
}

namespace
{

// The terrain's cell overlay as the planned layout reaches it.
class cPlanOverlay : public cITRNCellOverlay
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is fixed because the overlay lives on the test's stack and must not be deleted
    // through Release.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool HidesControlOverlay() const override { return false; }
    bool SetCellDecalColour(const KWPoint& cell, const cKWPersistResourceKey& texture, Uint8,
                            bool, Uint32 rgba, Uint32 mode, bool clearFirst) override
    {
        // Only this call is recorded. Decals sent through SetCellDecal would leave the list empty
        // and fail the count in the test below.
        decals.push_back({cell.x, cell.y, texture.instance, rgba, mode, clearFirst});
        return true;
    }
    bool SetCellDecal(const KWPoint&, const cKWPersistResourceKey&, Uint8, bool, Uint32, Uint8,
                      bool) override
    {
        return true;
    }
    bool SetCellColour(const KWPoint&, Uint32, bool) override { return true; }
    bool SetRectColour(const KWRect&, Uint32, bool) override { return true; }
    bool SetCellsColour(const std::vector<KWPoint>&, Uint32, bool) override { return true; }
    void RefreshOverlayStates() override
    {
        decals.clear();
        ++clears;
    }
    bool SetHighlightFlag(bool) override { return true; }
    struct sDecal
    {
        Sint32 x, z;
        Uint32 instance, rgba, mode;
        bool clearFirst;
    };
    std::vector<sDecal> decals;
    int clears = 0;
};

} // namespace

TEST_F(ZoneDevelopmentPass, APlannedLotBecomesDecalsOfItsSides)
{
    cPlanOverlay overlay;
    terrain.overlay = &overlay;
    // The zoom is set before the preview because the decal's instance depends on it: the + 2 in
    // the check below is this level.
    const Sint32 record[1] = {2};
    cKWRefPtr<cKWMessage> zoom(new cKWMessage(kVYRMessageViewZRChange3));
    zoom->SetDataPointer(2, record);
    developer->DoMessage(zoom);
    developer->SetLayoutOptions(false, false, true);
    cPXRectBitGrid area(KWRect{10, 10, 11, 10}, true);
    developer->PreviewZone(area, 1, nullptr, nullptr);
    // One lot of two cells: each cell is open on three sides, its facing side marked 2.
    ASSERT_EQ(developer->GetPreviewDecals().size(), 2u);
    // One lot has one facing side, so the orientation planned for (10, 10) serves for both cells.
    const Sint32 facing = developer->GetPlannedCells().at({10, 10}).orientation;
    for (const cVYRZoneDeveloper::sPreviewDecal& decal : developer->GetPreviewDecals())
    {
        EXPECT_EQ(decal.type, 0x7ab50e44u);
        EXPECT_EQ(decal.group, 0x0986135eu);
        const bool west = decal.x == 10;
        // One hex digit for each side, side 0 in the highest: 0 towards the lot's other cell, 2 on
        // the facing side, 1 on the other open sides. Sides here count north, east, south, west,
        // unlike the bits of a network piece. With facing 2, the west cell gives 0x1021 and the
        // east cell 0x1120.
        Uint32 code = 0;
        for (Sint32 k = 0; k < 4; ++k)
        {
            const bool inner = (west && k == 1) || (!west && k == 3);
            code |= Uint32(inner ? 0 : facing == k ? 2 : 1) << (4 * (3 - k));
        }
        EXPECT_EQ(decal.instance, developer->LookupPreviewPiece(code).piece + 2)
            << std::hex << code;
    }
    // The same decals reach the terrain's overlay, in the zone's colour, added to what it holds.
    ASSERT_EQ(overlay.decals.size(), 2u);
    // Compared index by index, so the overlay must get the decals in the order the developer keeps
    // them.
    for (size_t i = 0; i < 2; ++i)
    {
        const cVYRZoneDeveloper::sPreviewDecal& decal = developer->GetPreviewDecals()[i];
        EXPECT_EQ(std::make_pair(overlay.decals[i].x, overlay.decals[i].z),
                  std::make_pair(decal.x, decal.z));
        EXPECT_EQ(overlay.decals[i].instance, decal.instance);
        EXPECT_EQ(overlay.decals[i].rgba, decal.colour);
        EXPECT_EQ(overlay.decals[i].mode, 3u);
        EXPECT_FALSE(overlay.decals[i].clearFirst);
    }
    developer->ClearPlanning();
    EXPECT_TRUE(developer->GetPreviewDecals().empty());
    EXPECT_TRUE(overlay.decals.empty()) << "the overlay is cleared with the plan";
    // The overlay is local to this test, so the terrain must let go of it before it is destroyed.
    terrain.overlay = nullptr;
}

// A commercial zone painted over one column of a residential lot: clearing that column takes the
// lot away, and its other cells, still residential, fill again with homes' lots while the
// re-zoned column is left for its new zone.
TEST_F(ZoneDevelopmentPass, ClearingAResidentialLotPaintedCommercialInPartRefillsItsOtherCells)
{
    developer->SetLayoutOptions(false, false, false);
    PaintZone({10, 10, 12, 11}, 1);
    // Keeps the removed lot alive to the end of the test. Were it freed, a new lot could be given
    // the same address and the comparison with old.get() below would prove nothing.
    cKWRefPtr<cIVYRLot> old;
    {
        cIVYRLot* made = nullptr;
        ASSERT_TRUE(developer->CreateLot(10, 10, 3, 2, 0, &made));
        // Attach takes over the reference that CreateLot handed out, so there is no Release here
        // as in the other tests.
        old.Attach(made);
    }
    ASSERT_EQ(old->GetZoneType(), 1);
    // Only the zone under the first column changes. The lot still covers all six cells until
    // ClearArea takes it away, and the four cells at x 11 to 12 keep zone 1.
    PaintZone({10, 10, 10, 11}, 4);
    developer->ClearArea(cPXRectBitGrid(KWRect{10, 10, 10, 11}, true), false);
    // Removing the old lot and filling the rest happen within a single pair of deferrals.
    EXPECT_EQ(Deferrals(), (std::vector<Uint32>{1, 0}));
    for (Sint32 z = 10; z <= 11; ++z)
    {
        EXPECT_EQ(developer->GetLot(10, z, false), nullptr) << "10," << z;
        for (Sint32 x = 11; x <= 12; ++x)
        {
            cIVYRLot* rest = developer->GetLot(x, z, false);
            ASSERT_NE(rest, nullptr) << x << "," << z;
            EXPECT_NE(rest, old.get()) << x << "," << z;
            EXPECT_EQ(rest->GetZoneType(), 1) << x << "," << z;
        }
    }
}
