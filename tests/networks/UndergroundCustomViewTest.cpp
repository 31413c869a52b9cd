/*
 * Checks the underground map views for pipes and subways: their creation by class id, and how they
 * dim surface pieces while shown. Each test files pieces in the fixture's city, makes a view
 * through the COM director and runs Init, which lists and dims the surface pieces it finds. Pieces
 * filed later reach the view as messages, so a test must run the queue before it looks at them.
 * Shutdown empties the list and gives built pieces their full alpha back.
 */
#include "city/cVYRCOMDirector.h"
#include "framework/cKWMessage.h"
#include "networks/underground/cVYRPipeCustomView.h"
#include "networks/underground/cVYRSubwayCustomView.h"
#include "networks/underground/cVYRSubwayOccupant.h"
#include "tests/networks/UndergroundFixture.h"

#include <gtest/gtest.h>

namespace
{

class UndergroundCustomView : public cUndergroundTest
{
protected:
    // A surface piece of the types on the cell, filed in the city.
    cKWRefPtr<cVYRNetworkOccupant> MakeSurface(Sint32 x, Sint32 z, Uint32 flags)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(static_cast<cVYRNetworkOccupant*>(
            static_cast<cIVYRNetworkOccupant*>(cVYRNetworkOccupant::Create())));
        // Cells are 16 units wide, so cell (3, 3) spans 48 to 64 on both axes. The piece lies flat
        // at height 0 and does not follow the terrain.
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        piece->InitWithCorners(corners);
        piece->SetFlags(flags);
        // Insert also keeps a reference in the fixture's list, from which TearDown takes the piece
        // out of the city.
        Insert(piece->AsOccupant());
        return piece;
    }
    static Uint8 Alpha(const cVYRNetworkOccupant& piece) { return piece.GetCorners()[0].alpha; }
    // The view of the class made by class id, with one reference.
    static cKWRefPtr<cVYRUndergroundCustomView> MakeView(Uint32 classId)
    {
        cKWRefPtr<cIVYRCustomView> view;
        // EXPECT, because gtest's ASSERT macros return no value and cannot be used in a function
        // with a result.
        EXPECT_TRUE(
            VYRGetCOMDirector().GetClassObject(classId, kVYRCustomViewIID, view.AsPPVoid()));
        // The downcast is unchecked, so the class id must name a class derived from
        // cVYRUndergroundCustomView.
        return cKWRefPtr<cVYRUndergroundCustomView>(
            static_cast<cVYRUndergroundCustomView*>(view.get()));
    }
};

constexpr Uint32 kViewRoad = 1u << kVYRNetworkRoad;
// Without this flag a surface piece stands for a preview in these tests.
constexpr Uint32 kViewBuilt = kVYRNetworkFlagUsable;

} // namespace

TEST_F(UndergroundCustomView, BothMapsMakeTheirViewByClassIdAndAnswerTheirInterfaces)
{
    const struct
    {
        Uint32 classId;
        Uint32 pieceClassId;
    } views[] = {{kVYRPipeCustomViewCID, kVYRPipeOccupantCID},
                 {kVYRSubwayCustomViewCID, kVYRSubwayOccupantCID}};
    for (const auto& c : views)
    {
        cKWRefPtr<cVYRUndergroundCustomView> view = MakeView(c.classId);
        ASSERT_TRUE(view) << std::hex << c.classId;
        EXPECT_EQ(view->GetPieceClassID(), c.pieceClassId);
        cKWRefPtr<cIKWUnknown> answer;
        for (Uint32 iid : {kKWUnknownIID, kVYRCustomViewIID})
        {
            ASSERT_TRUE(view->QueryInterface(iid, answer.AsPPVoid()));
            EXPECT_EQ(answer.get(), static_cast<cIVYRCustomView*>(view.get()));
        }
        // The message target is a separate base whose address may differ, so the answer is
        // compared through that base.
        ASSERT_TRUE(view->QueryInterface(kKWMessageTargetIID, answer.AsPPVoid()));
        EXPECT_EQ(answer.get(), static_cast<cIKWMessageTarget*>(view.get()));
        EXPECT_FALSE(view->QueryInterface(kVYRNetworkOccupantIID, answer.AsPPVoid()));
    }
}

TEST_F(UndergroundCustomView, SurfacePiecesAreDimmedWhileShownAndBuiltOnesRestored)
{
    cKWRefPtr<cVYRNetworkOccupant> built = MakeSurface(3, 3, kViewRoad | kViewBuilt);
    cKWRefPtr<cVYRNetworkOccupant> preview = MakeSurface(4, 3, kViewRoad);
    // Differs from the built road in one flag, which alone must keep it off the list.
    cKWRefPtr<cVYRNetworkOccupant> bare =
        MakeSurface(5, 3, kViewRoad | kViewBuilt | kVYRNetworkFlagKeepTriangles);
    // Same flags as the preview except for the network type, so the type decides here.
    cKWRefPtr<cVYRNetworkOccupant> wire = MakeSurface(6, 3, 1u << kVYRNetworkPowerLine);
    // The pipe and the subway share cells with the two dimmed roads, so a choice made by cell
    // would wrongly include them.
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(3, 3, kVYRUndergroundShapeStraight, 0);
    cKWRefPtr<cVYRSubwayOccupant> subway = MakePiece<cVYRSubwayOccupant>(
        kVYRSubwayOccupantCID, 1u << kVYRNetworkSubway, 4, 3, kVYRUndergroundShapeStraight, 0);
    // Delivers the insertion messages before the view exists, so the two entries below come from
    // Init's own listing.
    messages->ProcessQueue(1000);

    cKWRefPtr<cVYRUndergroundCustomView> view = MakeView(kVYRSubwayCustomViewCID);
    ASSERT_TRUE(view->Init());
    ASSERT_EQ(view->GetDimmedPieces().size(), 2u);
    for (cVYRNetworkOccupant* piece : {built.get(), preview.get()})
    {
        EXPECT_EQ(Alpha(*piece), cVYRUndergroundCustomView::kDimAlpha);
        EXPECT_TRUE(piece->HasAllFlags(kVYRNetworkFlagTranslucent));
    }
    for (cVYRNetworkOccupant* piece :
         {bare.get(), wire.get(), static_cast<cVYRNetworkOccupant*>(pipe.get()),
          static_cast<cVYRNetworkOccupant*>(subway.get())})
        EXPECT_FALSE(piece->HasAnyFlag(kVYRNetworkFlagTranslucent));

    // A road built while the map is shown comes in translucent, not dimmed further.
    cKWRefPtr<cVYRNetworkOccupant> late = MakeSurface(8, 8, kViewRoad | kViewBuilt);
    messages->ProcessQueue(1000);
    ASSERT_EQ(view->GetDimmedPieces().size(), 3u);
    EXPECT_EQ(Alpha(*late), cVYRNetworkOccupant::kTranslucentAlpha);

    ASSERT_TRUE(view->Shutdown());
    EXPECT_TRUE(view->GetDimmedPieces().empty());
    EXPECT_EQ(Alpha(*built), 0xff);
    EXPECT_EQ(Alpha(*late), 0xff);
    EXPECT_FALSE(built->HasAnyFlag(kVYRNetworkFlagTranslucent));
    // A preview stays translucent.
    EXPECT_EQ(Alpha(*preview), cVYRNetworkOccupant::kTranslucentAlpha);
    EXPECT_TRUE(preview->HasAllFlags(kVYRNetworkFlagTranslucent));

    // No longer listening: a later road stays as it is.
    cKWRefPtr<cVYRNetworkOccupant> after = MakeSurface(9, 9, kViewRoad | kViewBuilt);
    // Without this run the checks would pass merely because the message was still waiting.
    messages->ProcessQueue(1000);
    EXPECT_FALSE(after->HasAnyFlag(kVYRNetworkFlagTranslucent));
    EXPECT_TRUE(view->GetDimmedPieces().empty());
}

TEST_F(UndergroundCustomView, ACityWithoutSurfaceNetworksListsNothing)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(3, 3, kVYRUndergroundShapeStraight, 0);
    cKWRefPtr<cVYRUndergroundCustomView> view = MakeView(kVYRPipeCustomViewCID);
    ASSERT_TRUE(view->Init());
    EXPECT_TRUE(view->GetDimmedPieces().empty());
    // A second Init lists the dimmed pieces again; Shutdown restores each entry.
    cKWRefPtr<cVYRNetworkOccupant> road = MakeSurface(5, 5, kViewRoad | kViewBuilt);
    messages->ProcessQueue(1000);
    ASSERT_TRUE(view->Init());
    // One road, two entries: one from its insertion message, one from the second Init.
    EXPECT_EQ(view->GetDimmedPieces().size(), 2u);
    ASSERT_TRUE(view->Shutdown());
    EXPECT_EQ(Alpha(*road), 0xff);
}
