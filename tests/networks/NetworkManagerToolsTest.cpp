// The network manager's services that build through its placement tools, over the small city of
// the placement build tests with real pieces and a Road tool that builds.

#include "app/VYRAppMessages.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "framework/cKWMessage.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"
#include "resdb/cIKWExemplar.h"
#include "tests/networks/PlacementBuildFixture.h"

#include <gtest/gtest.h>

namespace
{

// Flag bits checked on a placed single piece: the first and the last must be set, the two between
// must be clear.
constexpr Uint32 kSinglePiece = 0x00200000;
constexpr Uint32 kTextured = 0x02000000;
constexpr Uint32 kTextureOriented = 0x04000000;
constexpr Uint32 kFixedTexture = 0x08000000;

// A manager whose Road tool is the build tests' tool.
class cBuildingNetworkManager : public cVYRNetworkManager
{
protected:
    // Only the Road type gets the test tool, which is what makes the static_cast in RoadTool
    // valid; other types still come from the base manager.
    cIVYRNetworkPlacementTool* _MakeTool(Uint32 type) override
    {
        if (type == kVYRNetworkRoad)
            return new cBuildTool(type);
        return cVYRNetworkManager::_MakeTool(type);
    }
};

// Puts a real network manager into the test city of the base fixture. Occupants that the tests
// place go into filed, which keeps a reference to them until TearDown has taken them out of the
// city.
class NetworkManagerTools : public cPlacementBuildTest
{
protected:
    void SetUp() override
    {
        cPlacementBuildTest::SetUp();
        networks = new cBuildingNetworkManager();
        // The slot is filled first, then the cached subsystem pointers are refreshed, and Init
        // comes last, so anything it reaches through the cache already finds this manager.
        testCity->subsystems[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(networks.get());
        CacheCitySubsystems();
        networks->Init();
    }
    void TearDown() override
    {
        // Occupants leave the city while the manager is still running. The demolition test keeps
        // its demolished piece in the list too, so this call is also made for an occupant that is
        // no longer filed.
        for (const cKWRefPtr<cIVYROccupant>& occupant : filed)
            occupants->RemoveOccupant(occupant, true, 0);
        filed.clear();
        networks->Shutdown();
        // The slot is emptied and the cache refreshed before the reference is dropped, otherwise a
        // cached pointer could outlive the manager it points to.
        testCity->subsystems[kVYRSubsystemNetworkManager] = nullptr;
        CacheCitySubsystems();
        networks.Reset();
        cPlacementBuildTest::TearDown();
    }
    cBuildTool& RoadTool()
    {
        return *static_cast<cBuildTool*>(networks->GetPlacementTool(kVYRNetworkRoad, false));
    }
    // The manager's single piece on the cell; null when it lays none.
    cKWRefPtr<cIVYROccupant> Single(Sint32 x, Sint32 z, Uint32 tagA = 0, Uint32 tagB = 0,
                                    Uint32 customPathId = 0, Uint8 orientation = 0)
    {
        cIVYROccupant* out = nullptr;
        const Sint32 cell[2] = {x, z};
        cKWRefPtr<cIVYROccupant> piece;
        if (networks->PlaceSinglePiece(&out, kVYRNetworkRoad, cell, tagA, tagB, customPathId,
                                       orientation))
            piece.Attach(out);
        if (piece)
            filed.push_back(piece);
        return piece;
    }
    // A pre-built piece of a group anchored at the cell, tracked by the manager before it starts.
    cKWRefPtr<cVYRNetworkOccupantWithPreBuiltModel> GroupModelPiece(Sint32 x, Sint32 z,
                                                                    Uint32 anchorX, Uint32 anchorZ)
    {
        cKWRefPtr<cVYRNetworkOccupantWithPreBuiltModel> piece(
            new cVYRNetworkOccupantWithPreBuiltModel());
        // Tracking and anchor are set before InitWithCorners. The group test counts on each piece
        // made here being in the conversion queue afterwards, while an untracked one stays out of
        // it.
        piece->SetManagerTracked(true);
        piece->SetAnchorCell(anchorX, anchorZ);
        // A cell is 16 units wide, so cell 10 spans 160 to 176. The corners run north-west,
        // south-west, south-east, north-east, at the ground height of 3.
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
        const Float32 corners[4][3] = {
            {x0, 3, z0}, {x0, 3, z0 + 16}, {x0 + 16, 3, z0 + 16}, {x0 + 16, 3, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags((1u << kVYRNetworkRoad) |
                                                            cVYRNetworkManager::kFlagGroupPiece);
        EXPECT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
        filed.emplace_back(piece->AsOccupant());
        return piece;
    }

    cKWRefPtr<cVYRNetworkManager> networks;
    std::vector<cKWRefPtr<cIVYROccupant>> filed;
};

} // namespace

TEST_F(NetworkManagerTools, ASinglePieceIsLaidMarkedAndTaggedForItsCaller)
{
    struct sCase
    {
        Sint32 x, z;
        Uint32 customPathId;
        Uint8 orientation;
    };
    // Without a custom path the piece keeps the tool's turn.
    const sCase cases[] = {{4, 6, 0, 1}, {6, 6, 0x5a10, 3}};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIVYROccupant> out =
            Single(c.x, c.z, 11, 0x00020002, c.customPathId, c.orientation);
        ASSERT_TRUE(out) << c.x;
        cKWRefPtr<cVYRNetworkOccupant> piece = FiledAt(c.x, c.z);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->AsOccupant(), out.get());
        EXPECT_TRUE(piece->HasAllFlags(kSinglePiece | kFixedTexture));
        EXPECT_FALSE(piece->HasAnyFlag(kTextured | kTextureOriented));
        EXPECT_FALSE(piece->IsUsable());
        Uint32 tags[2] = {};
        EXPECT_TRUE(piece->GetTagPair(tags[0], tags[1]));
        EXPECT_EQ(tags[0], 11u);
        EXPECT_EQ(tags[1], 0x00020002u);
        EXPECT_EQ(piece->GetTextureId(), kStraight);
        // The first case asks for orientation 1 without a path and ends with 2, the tool's turn;
        // the second passes path 0x5a10, so its 3 is kept.
        EXPECT_EQ(piece->GetOrientation(), c.customPathId ? c.orientation : 2);
        EXPECT_EQ(piece->GetCustomPathIdProperty(), c.customPathId);
        EXPECT_FLOAT_EQ(piece->GetCornerHeight(0), 3.0f);
    }
}

TEST_F(NetworkManagerTools, ASinglePieceOnALotWithABuildingTakesTheBuildingsHeight)
{
    // The lot covers cells 8 to 9 by 6 to 7, and cell (9, 7) is its far corner. The building's box
    // matches it: 8 * 16 = 128 to 10 * 16 = 160 in x, and 6 * 16 = 96 to 8 * 16 = 128 in z.
    cKWRefPtr<cVYRLot> lot(new cVYRLot(8, 6, 2, 2, 0));
    lot->SetBuildingTypeId(1);
    lotMap.lots.emplace_back(lot.get());
    // A lot without a building leaves the piece on the ground.
    cKWRefPtr<cVYRLot> empty(new cVYRLot(12, 6, 1, 1, 0));
    lotMap.lots.emplace_back(empty.get());
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    building->Init();
    building->SetPosition(144.0f, 7.5f, 112.0f);
    building->SetBoundingBox({128.0f, 7.5f, 96.0f}, {160.0f, 20.0f, 128.0f});
    ASSERT_TRUE(occupants->InsertOccupant(building->GetOccupant(), 0));
    filed.emplace_back(building->GetOccupant());

    // The building stands on the cell as well.
    cKWRefPtr<cIVYROccupant> out = Single(9, 7);
    auto* piece = dynamic_cast<cVYRNetworkOccupant*>(out.get());
    ASSERT_NE(piece, nullptr);
    Float32 heights[4] = {};
    piece->GetCornerHeights(heights);
    for (const Float32 height : heights)
        EXPECT_FLOAT_EQ(height, 7.5f);
    ASSERT_TRUE(Single(12, 6));
    EXPECT_FLOAT_EQ(FiledAt(12, 6)->GetCornerHeight(0), 3.0f);
}

TEST_F(NetworkManagerTools, NoSinglePieceOffTheCityOrOfATypePastTheLast)
{
    // The address of the variable itself serves as a non-null marker that is never dereferenced.
    // Finding it unchanged at the end shows that a refused call does not write to the out
    // parameter, not even null.
    cIVYROccupant* out = reinterpret_cast<cIVYROccupant*>(&out);
    const Sint32 outside[2] = {-1, 6};
    EXPECT_FALSE(networks->PlaceSinglePiece(&out, kVYRNetworkRoad, outside, 0, 0, 0, 0));
    const Sint32 inside[2] = {4, 6};
    EXPECT_FALSE(networks->PlaceSinglePiece(&out, kVYRNetworkTypeCount, inside, 0, 0, 0, 0));
    EXPECT_EQ(out, reinterpret_cast<cIVYROccupant*>(&out));
    EXPECT_FALSE(FiledAt(4, 6));
}

TEST_F(NetworkManagerTools, ADemolishedGroupPieceIsBuiltAgainFromTheRecordOfItsCell)
{
    cKWRefPtr<cIVYROccupant> out = Single(4, 6);
    ASSERT_TRUE(out);
    cKWRefPtr<cVYRNetworkOccupant> piece = FiledAt(4, 6);
    // The word and the group flag are put on the placed piece by hand, before the tool is
    // initialised. The same word is expected on the replacement below.
    piece->SetEdgeWord(kVYRNetworkRoad, 0x00020002);
    static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags(cVYRNetworkManager::kFlagGroupPiece);
    cBuildTool& tool = RoadTool();
    tool.Init();
    bool used = false;
    EXPECT_TRUE(networks->DemolishOccupant(&tool, out, &used));
    EXPECT_TRUE(used);
    EXPECT_FALSE(out->TestFlags(kVYROccupantFlagFiled));
    cKWRefPtr<cVYRNetworkOccupant> again = FiledAt(4, 6);
    ASSERT_TRUE(again);
    // The old piece is still referenced here, so its address cannot have been reused and different
    // pointers really mean a new object.
    EXPECT_NE(again.get(), piece.get());
    EXPECT_TRUE(again->HasAllFlags(1u << kVYRNetworkRoad));
    EXPECT_EQ(again->GetEdgeWord(kVYRNetworkRoad), 0x00020002u);
    EXPECT_FALSE(again->HasAnyFlag(kVYRNetworkFlagPreview));
    filed.emplace_back(again->AsOccupant());
    tool.Shutdown();
}

TEST_F(NetworkManagerTools, ATrackedGroupOfModelPiecesTakesTheModelOfEachOfItsCells)
{
    constexpr Uint32 kModelGroup = 0xa8434037;
    // The instance ids follow from this base: east takes 0x0c002000, the anchor 16 more,
    // 0x0c002010, and south 272 more, 0x0c002110. Only the first two have records.
    constexpr Uint32 kBase = 0x0c002000;
    // Turned once: the cell east of the anchor comes first, the anchor second; the cell south of
    // it has no model to take and keeps its own.
    services->segment->Put(ExemplarKey(kBase, kModelGroup),
                           BinaryRecord("EQZB1###", {0, 0, 0}, 0, {}));
    services->segment->Put(ExemplarKey(kBase + 16, kModelGroup),
                           BinaryRecord("EQZB1###", {0, 0, 0}, 0, {}));
    cKWRefPtr<cVYRNetworkOccupantWithPreBuiltModel> anchor = GroupModelPiece(10, 10, 10, 10);
    cKWRefPtr<cVYRNetworkOccupantWithPreBuiltModel> east = GroupModelPiece(11, 10, 10, 10);
    cKWRefPtr<cVYRNetworkOccupantWithPreBuiltModel> south = GroupModelPiece(10, 11, 10, 10);
    EXPECT_EQ(networks->GetConversionQueueSize(), 3u);
    // Only the anchor gets a path id and orientation 1. The other two are expected to end with
    // orientation 1 as well, so the conversion has to carry it over from the anchor.
    anchor->SetCustomPathIdField(0x02010200);
    anchor->SetTexture(0, 1);
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessagePostCityInit));
    // The queue is worked off by this message, not when the pieces are inserted: it holds three
    // before and none after.
    networks->DoMessage(message);
    EXPECT_EQ(networks->GetConversionQueueSize(), 0u);

    const std::pair<cVYRNetworkOccupantWithPreBuiltModel*, Uint32> expected[] = {
        {anchor.get(), kBase + 16}, {east.get(), kBase}, {south.get(), kBase + 272}};
    for (const auto& [piece, instance] : expected)
    {
        EXPECT_EQ(piece->GetTextureId(), instance);
        EXPECT_EQ(piece->GetOrientation(), 1);
        EXPECT_FALSE(piece->IsManagerTracked());
        cKWPersistResourceKey key;
        const cIKWExemplar* model = piece->GetExemplar();
        // Without a record the piece still gets its texture id and orientation and stops being
        // tracked; only the exemplar stays null.
        if (instance == kBase + 272)
        {
            EXPECT_EQ(model, nullptr);
            continue;
        }
        ASSERT_NE(model, nullptr) << instance;
        ASSERT_TRUE(model->GetResourceKey(key));
        EXPECT_EQ(key, ExemplarKey(instance, kModelGroup));
    }
    // An untracked piece does not queue itself.
    cKWRefPtr<cVYRNetworkOccupantWithPreBuiltModel> loose(
        new cVYRNetworkOccupantWithPreBuiltModel());
    loose->Init();
    EXPECT_EQ(networks->GetConversionQueueSize(), 0u);
}
