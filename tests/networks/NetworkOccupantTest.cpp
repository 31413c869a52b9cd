/*
 * Checks the network occupant class through its interfaces and its concrete type: creation, the
 * edge words kept per network type, flags, textures, stored properties, geometry and path
 * information. The tests change a piece, then read back its state and the messages it sent.
 * Occupant messages come from Deliver() and usable changes from PieceMessages(). Reading either
 * one empties it, so tests first drain what their setup caused and then expect exact lists. In the
 * path tests a path text is registered under a texture id before SetTexture selects it, because
 * the piece finds its lanes, connections and surface height through that texture.
 */
#include "resdb/cIKWPropertyHolder.h"
#include "tests/automata/PathResources.h"
#include "tests/networks/NetworkOccupantFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace
{

using NetworkOccupant = cNetworkOccupantTest;

// The flag word holds one bit per network type beside general flags such as usable and
// translucent, so both kinds can be combined in a single SetFlags call.
constexpr Uint32 kRoadBit = 1u << kVYRNetworkRoad;

// Covers the class as the COM director creates it, without the fixture's MakePiece, so the values
// read here are the defaults of an object that has not yet been initialised.
TEST_F(NetworkOccupant, AMadePieceAnswersItsIdsAndStartsEmpty)
{
    cKWRefPtr<cIVYRNetworkOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRNetworkOccupantCID, kVYRNetworkOccupantIID,
                                                   made.AsPPVoid()));
    // Both ids must lead to the same interface pointer. The occupant interface is a separate base,
    // so it is compared with AsOccupant() further down and not with the pointer held here.
    for (Uint32 iid : {kVYRNetworkOccupantIID, kVYRNetworkObjectIID})
    {
        cKWRefPtr<cIVYRNetworkOccupant> again;
        ASSERT_TRUE(made->QueryInterface(iid, again.AsPPVoid())) << std::hex << iid;
        EXPECT_EQ(again.get(), made.get());
    }
    cKWRefPtr<cIVYROccupant> occupant;
    ASSERT_TRUE(made->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()));
    EXPECT_EQ(occupant.get(), made->AsOccupant());
    EXPECT_EQ(occupant->GetOccupantType(), kVYROccupantTypeNetwork);
    EXPECT_EQ(made->GetFlags(), 0x06000000u);
    EXPECT_EQ(made->GetEdgeMap().firstType, 0);
    EXPECT_EQ(made->GetEdgeMap().firstValue, 0u);
    EXPECT_EQ(made->GetCustomPathId(), 0u);
    EXPECT_EQ(made->GetOwnerValue(), 0);
    EXPECT_EQ(made->GetPathInfo(), nullptr);
    EXPECT_FALSE(made->IsPreBuiltModelKind());
    EXPECT_FALSE(made->IsModelPiece());
    EXPECT_FALSE(made->HasVisualState());
    // The cast is valid because the object created under this class id is a cVYRNetworkOccupant.
    // The render mode is read before and after InitWithCorners, since initialising moves it from 2
    // to kRenderModeInitialised.
    auto* piece = static_cast<cVYRNetworkOccupant*>(made.get());
    EXPECT_EQ(piece->GetRenderMode(), 2);
    EXPECT_TRUE(made->InitWithCorners({{0, 1, 0}, {0, 2, 16}, {16, 3, 16}, {16, 4, 0}}));
    EXPECT_EQ(piece->GetRenderMode(), cVYRNetworkOccupant::kRenderModeInitialised);
    EXPECT_TRUE(occupant->IsInitialized());
    EXPECT_TRUE(made->Shutdown());
    EXPECT_FALSE(occupant->IsInitialized());
}

// The map holds one type and word inline and puts further types in an allocated array. The count
// covers that array alone, so a piece with only Road reports 0, and adding Rail and Highway makes
// it 2.
TEST_F(NetworkOccupant, TheEdgeMapKeepsTheFirstPairInline)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    const VYRNetworkEdgeMap& map = piece->GetEdgeMap();
    piece->SetEdgeWord(kVYRNetworkRoad, 0x0202);
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(map.firstValue, 0x0202u);
    piece->SetEdgeWord(kVYRNetworkRail, 0x0200);
    EXPECT_EQ(map.count, 1);
    piece->SetEdgeWord(kVYRNetworkHighway, 0x02000002);
    // Rail already has an entry, so its word is replaced and the count stays 2. The union is then
    // 0x0202 | 0x0002 | 0x02000002 = 0x02000202, in which the old Rail word 0x0200 has no part.
    piece->SetEdgeWord(kVYRNetworkRail, 0x0002);
    EXPECT_EQ(map.count, 2);
    EXPECT_EQ(piece->GetEdgeWord(kVYRNetworkRail), 0x0002u);
    EXPECT_EQ(piece->GetEdgeMap().OrAll(), 0x02000202u);
    EXPECT_EQ(piece->GetEdgeMap().OrElevated(), 0x02000002u) << "only the elevated types";
    // Writing a zero word removes an entry from the array. Once both are gone the pointer must be
    // null again, not merely the count zero.
    piece->SetEdgeWord(kVYRNetworkRail, 0);
    piece->SetEdgeWord(kVYRNetworkHighway, 0);
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(map.extra, nullptr) << "the array goes with its last entry";
    piece->SetEdgeWord(kVYRNetworkRoad, 0);
    EXPECT_EQ(map.firstType, kVYRNetworkRoad) << "a cleared inline pair keeps its type";
    EXPECT_EQ(piece->GetEdgeWord(kVYRNetworkRoad), 0u);

    // A fresh piece gives the inline pair to the first type with a word.
    cKWRefPtr<cVYRNetworkOccupant> fresh = MakePiece();
    fresh->SetEdgeWord(kVYRNetworkRail, 0x00020002);
    EXPECT_EQ(fresh->GetEdgeMap().firstType, kVYRNetworkRail);
    EXPECT_EQ(fresh->GetEdgeMap().count, 0);
    EXPECT_EQ(fresh->GetEdgeWord(kVYRNetworkRoad), 0u);

    // A type that takes the freed inline pair leaves no older word behind.
    cKWRefPtr<cVYRNetworkOccupant> moved = MakePiece();
    moved->SetEdgeWord(kVYRNetworkRoad, 0x0202);
    moved->SetEdgeWord(kVYRNetworkRail, 0x0200);
    moved->SetEdgeWord(kVYRNetworkRoad, 0);
    // Road's zero word has freed the inline pair while Rail still sits in the array as 0x0200.
    // Rail now moves inline and its array entry has to go. If it stayed, OrAll would give
    // 0x00020200 instead of 0x00020000.
    moved->SetEdgeWord(kVYRNetworkRail, 0x00020000);
    EXPECT_EQ(moved->GetEdgeMap().firstType, kVYRNetworkRail);
    EXPECT_EQ(moved->GetEdgeMap().count, 0);
    EXPECT_EQ(moved->GetEdgeMap().OrAll(), 0x00020000u);

    // A copied map owns its own entries.
    piece->SetEdgeWord(kVYRNetworkRail, 0x0200);
    fresh->SetEdgeMap(piece->GetEdgeMap());
    piece->SetEdgeWord(kVYRNetworkRail, 0);
    EXPECT_EQ(fresh->GetEdgeWord(kVYRNetworkRail), 0x0200u);
}

TEST_F(NetworkOccupant, MasksSideCodesAndConnectionsFollowTheWords)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    piece->SetFlags(kRoadBit);
    // An edge word has one byte per side, with side 0 lowest. 0x00030100 therefore means code 0x01
    // on side 1 and 0x03 on side 2, which gives the mask 0b0110. Rail's 0x04000000 is code 0x04 on
    // side 3, mask 0b1000.
    piece->SetEdgeWord(kVYRNetworkRoad, 0x00030100);
    piece->SetEdgeWord(kVYRNetworkRail, 0x04000000);
    EXPECT_EQ(piece->GetConnectionMask(kVYRNetworkRoad), 0b0110);
    // GetEdgeMask reads the word alone, while GetConnectionMask also needs the type's bit in the
    // flags. Only the Road bit was set, so Rail has an edge on side 3 but no connection there.
    EXPECT_EQ(piece->GetEdgeMask(kVYRNetworkRail), 0b1000);
    EXPECT_EQ(piece->GetConnectionMask(kVYRNetworkRail), 0);
    EXPECT_EQ(piece->GetEdgeMaskAll(), 0b1110);
    EXPECT_EQ(piece->GetEdgeFlagMaskAll(), 0b1000);
    EXPECT_TRUE(piece->HasConnectionOnSide(2, kVYRNetworkRoad));
    EXPECT_FALSE(piece->HasConnectionOnSide(0, kVYRNetworkRoad));
    EXPECT_FALSE(piece->HasConnectionOnSide(3, kVYRNetworkRail)) << "Rail is not carried";

    // Writing one side replaces only that side's byte: 0x02 goes into bits 24 to 31 and the lower
    // three bytes keep 0x030100. Side 4 would lie beyond the 32-bit word, so the next call has to
    // be ignored.
    piece->SetSideCode(kVYRNetworkRoad, 3, 0x02);
    EXPECT_EQ(piece->GetEdgeWord(kVYRNetworkRoad), 0x02030100u);
    piece->SetSideCode(kVYRNetworkRoad, 4, 0xff);
    EXPECT_EQ(piece->GetEdgeWord(kVYRNetworkRoad), 0x02030100u) << "no side 4";

    EXPECT_TRUE(piece->CarriesNetworkType(kVYRNetworkRoad));
    EXPECT_FALSE(piece->CarriesNetworkType(kVYRNetworkRail));
    // Types outside the range must be refused before any bit test, since shifting a 32-bit value
    // by 32 or more is undefined in C++.
    for (Uint32 type : {13u, 32u, 255u})
        EXPECT_FALSE(piece->CarriesNetworkType(type)) << type;
}

TEST_F(NetworkOccupant, UsableChangesAnnounceAnInsertedPiece)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    // The expected messages carry the network occupant interface converted to the unknown base.
    // The conversion path matters because a class with several interface bases can have more than
    // one such base address. Occupant messages are compared with AsOccupant() instead.
    cIKWUnknown* self = static_cast<cIVYRNetworkOccupant*>(piece.get());
    const sNetworkPieceMessage usable{kVYRMessageNetworkOccupantUsableChange, self, 1};
    const sNetworkPieceMessage unusable{kVYRMessageNetworkOccupantUsableChange, self, 0};

    piece->SetUsable(true);
    EXPECT_TRUE(PieceMessages().empty()) << "not inserted yet";
    EXPECT_TRUE(piece->IsUsable());
    piece->ClearFlags(kVYRNetworkFlagUsable);
    EXPECT_EQ(PieceMessages(), std::vector{unusable}) << "stopping is always told";
    piece->ClearFlags(kVYRNetworkFlagUsable);
    EXPECT_TRUE(PieceMessages().empty()) << "nothing changed";

    Insert(*piece);
    EXPECT_TRUE(piece->IsInserted());
    // The usable message depends on the bit going from clear to set. Adding the Road bit in the
    // same call sends nothing extra, and the second call finds the bit already set, so one message
    // is expected for the two calls.
    piece->SetFlags(kVYRNetworkFlagUsable | kRoadBit);
    piece->SetFlags(kVYRNetworkFlagUsable);
    EXPECT_EQ(PieceMessages(), std::vector{usable}) << "once, on the change";

    // Initialising again announces the usable piece once more.
    EXPECT_TRUE(piece->AsOccupant()->Init());
    EXPECT_EQ(PieceMessages(), std::vector{usable});
    EXPECT_TRUE(piece->HasAllFlags(kVYRNetworkFlagUsable | kRoadBit));
    EXPECT_TRUE(Types(Deliver()).empty()) << "no second creation";
}

TEST_F(NetworkOccupant, TranslucencySetsTheAlphaAndTheRenderState)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    piece->SetTexture(0x04003500, 0);
    // Drains the change message that the texture caused, so that the later Deliver() shows only
    // what the translucent flag sent.
    Deliver();
    piece->SetFlags(kVYRNetworkFlagTranslucent);
    EXPECT_TRUE(piece->HasAllFlags(kVYRNetworkFlagTranslucent));
    for (const VYRNetworkVertex& corner : piece->GetCorners())
        EXPECT_EQ(corner.alpha, 0x80);
    EXPECT_EQ(piece->GetRenderState().flags & cVYRNetworkOccupant::kRenderStateTranslucent,
              cVYRNetworkOccupant::kRenderStateTranslucent);
    // The opacity is the corner alpha divided by 255, so 128 gives about 0.502 and not exactly one
    // half. Corners and render state have to agree on this value.
    EXPECT_FLOAT_EQ(piece->GetRenderState().opacity, 0x80 / 255.0f);
    EXPECT_EQ(Types(Deliver()), std::vector{kVYRMessageChangeOccupant});

    piece->ClearFlags(kVYRNetworkFlagTranslucent);
    for (const VYRNetworkVertex& corner : piece->GetCorners())
        EXPECT_EQ(corner.alpha, 0xff);
    EXPECT_EQ(piece->GetRenderState().flags, 0);
    EXPECT_FLOAT_EQ(piece->GetRenderState().opacity, 1.0f);
    EXPECT_EQ(Types(Deliver()), std::vector{kVYRMessageChangeOccupant});
}

TEST_F(NetworkOccupant, TheTranslucentFlagAloneIsSetAsSetFlagsSetsIt)
{
    // Two pieces alike, one given the translucent mark by SetFlags and one by the inline step:
    // flags, corners, render state and what they tell, filed or not, are the same.
    struct sCase
    {
        Uint32 flags;
        bool filed;
        bool textured;
    };
    // The third and fifth cases are translucent from the start, so they compare what the two ways
    // do when the flag is already set. The last case has the keep-triangles flag, which stops
    // SetTexture from showing the quad's triangles.
    const sCase cases[] = {
        {0, false, false},
        {kRoadBit, false, true},
        {kVYRNetworkFlagTranslucent, false, true},
        {kVYRNetworkFlagUsable | kRoadBit, true, true},
        {kVYRNetworkFlagUsable | kVYRNetworkFlagTranslucent, true, false},
        {kVYRNetworkFlagKeepTriangles | kVYRNetworkFlagRaised, true, true},
    };
    for (const sCase& c : cases)
    {
        // Entry 0 records the piece marked by SetFlags and entry 1 the one marked by
        // SetTranslucentFlag. Everything is stored as double, which holds 32-bit integers and
        // floats exactly, so a single vector comparison covers the flags, geometry, render state
        // and messages.
        std::vector<double> seen[2];
        for (const bool direct : {false, true})
        {
            cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
            // A new piece already has some flags set. Clearing them all makes the case's own flags
            // the starting point, apart from those that SetTexture adds below.
            piece->ClearFlags(~0u);
            piece->SetFlags(c.flags);
            if (c.textured)
                piece->SetTexture(0x04003500, 1);
            if (c.filed)
                Insert(*piece);
            // Messages from setting up the flags, texture and insertion are dropped here, so the
            // record holds only those sent by the step under comparison.
            Deliver();
            PieceMessages();
            if (direct)
                piece->SetTranslucentFlag();
            else
                piece->SetFlags(kVYRNetworkFlagTranslucent);
            std::vector<double>& out = seen[direct];
            out.push_back(piece->GetFlags());
            for (const VYRNetworkVertex& corner : piece->GetCorners())
                out.insert(out.end(), {double(corner.alpha), corner.u, corner.v});
            out.push_back(piece->GetRenderState().flags);
            out.push_back(piece->GetRenderState().opacity);
            // The two runs use different objects, so raw pointers could never match. Whether the
            // message names its own piece is recorded instead.
            for (const sOccupantMessage& m : Deliver())
                out.insert(out.end(),
                           {double(m.type),
                            double(m.occupant == static_cast<cIKWUnknown*>(piece->AsOccupant())),
                            double(m.visible), double(m.word3), double(m.word4)});
            out.push_back(double(PieceMessages().size()));
        }
        EXPECT_EQ(seen[0], seen[1]) << std::hex << c.flags << " " << c.filed;
    }
}

TEST_F(NetworkOccupant, TextureChangesAreAnnouncedOnlyWhenTheyChange)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    Deliver();
    // Two setters are each called twice with the same value, and only the first call of each pair
    // changes anything. That leaves two messages, one for the variant and one for the overlay.
    piece->SetTextureVariant(2);
    piece->SetTextureVariant(2);
    piece->SetOverlayTextureId(0x5000);
    piece->SetOverlayTextureId(0x5000);
    const std::vector<sOccupantMessage> told = Deliver();
    ASSERT_EQ(told.size(), 2u);
    for (const sOccupantMessage& message : told)
    {
        EXPECT_EQ(message.type, kVYRMessageChangeOccupant);
        EXPECT_EQ(message.occupant, piece->AsOccupant());
        EXPECT_EQ(message.visible, 1u);
        EXPECT_EQ(message.word3, kVYROccupantTypeNetwork);
    }

    // A texture makes both quad triangles visible unless the piece keeps its triangle bits.
    piece->ClearFlags(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle);
    // The second argument packs two values: 0x81 gives rotation 1 from the low bits and mirroring
    // from the top bit.
    piece->SetTexture(0x1200, 0x81);
    EXPECT_TRUE(piece->HasAllFlags(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle));
    EXPECT_EQ(piece->GetTextureId(), 0x1200u);
    EXPECT_EQ(piece->GetRotation(), 1);
    EXPECT_TRUE(piece->IsMirrored());
    // With the keep flag set, the new texture must leave the cleared second triangle cleared. This
    // is the opposite of the call above, which turned both bits back on.
    piece->SetFlags(kVYRNetworkFlagKeepTriangles);
    piece->ClearFlags(kVYRNetworkFlagSecondTriangle);
    piece->SetTexture(0x1300, 0);
    EXPECT_FALSE(piece->HasAnyFlag(kVYRNetworkFlagSecondTriangle));
}

TEST_F(NetworkOccupant, PropertiesAreKeptOnThePiecesOwnSet)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    const cIKWPropertyHolder* set = piece->GetPropertyHolder();
    Uint32 a = 0, b = 0;
    Float32 tag = 0;
    // Before anything is stored the getters return false. Callers have to check that result, since
    // an absent tag is different from a tag of zero.
    EXPECT_FALSE(piece->GetTagPair(a, b));
    EXPECT_FALSE(piece->GetFloatTag(tag));
    EXPECT_FALSE(piece->GetAnchorCell(a, b));
    EXPECT_FALSE(piece->IsManagerTracked());

    piece->SetTagPair(7, 9);
    piece->SetFloatTag(2.5f);
    piece->SetAnchorCell(0x12, 0x34);
    piece->SetManagerTracked(true);
    EXPECT_TRUE(piece->GetTagPair(a, b));
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 9u);
    EXPECT_TRUE(piece->GetFloatTag(tag));
    EXPECT_EQ(tag, 2.5f);
    Uint32 packed = 0;
    EXPECT_TRUE(set->GetPropertyUint32(kVYRPropNetworkAnchorCell, packed));
    // The anchor cell is one 32-bit property with the first coordinate in the low 16 bits and the
    // second in the high 16 bits: 0x34 << 16 | 0x12 = 0x00340012.
    EXPECT_EQ(packed, 0x00340012u);
    EXPECT_TRUE(piece->GetAnchorCell(a, b));
    EXPECT_EQ(a, 0x12u);
    EXPECT_EQ(b, 0x34u);
    EXPECT_TRUE(piece->IsManagerTracked());
    // Turning tracking off removes the property instead of storing false, so the presence of the
    // property is itself the mark.
    piece->SetManagerTracked(false);
    EXPECT_FALSE(set->HasProperty(kVYRPropNetworkManagerTracked));

    // SetCustomPathId keeps the field and the property together, and zero removes the property.
    // SetCustomPathIdField writes the field only, so after it the property getter still answers 0
    // while the field holds 0x78.
    piece->SetCustomPathId(0x77);
    EXPECT_EQ(piece->GetCustomPathId(), 0x77u);
    EXPECT_EQ(piece->GetCustomPathIdProperty(), 0x77u);
    piece->SetCustomPathId(0);
    EXPECT_FALSE(set->HasProperty(kVYRPropNetworkCustomPathId));
    piece->SetCustomPathIdField(0x78);
    EXPECT_EQ(piece->GetCustomPathIdProperty(), 0u) << "the field alone";

    // A zero one-way code creates nothing, but replaces a code that exists.
    piece->SetOneWayCode(0);
    EXPECT_FALSE(set->HasProperty(kVYRPropNetworkOneWayCode));
    piece->SetOneWayCode(0x11);
    EXPECT_EQ(piece->GetOneWayCode(), 0x11);
    piece->SetOneWayCode(0);
    EXPECT_TRUE(set->HasProperty(kVYRPropNetworkOneWayCode));
    EXPECT_EQ(piece->GetOneWayCode(), 0);

    // Anchor cells compare only when both pieces have one.
    cKWRefPtr<cVYRNetworkOccupant> other = MakePiece();
    // The other piece has no anchor cell yet, so the answer is false although this piece has one.
    // A missing cell must not be read as cell (0, 0).
    EXPECT_FALSE(piece->IsSameAnchorCell(other));
    other->SetAnchorCell(0x12, 0x34);
    EXPECT_TRUE(piece->IsSameAnchorCell(other));
    other->SetAnchorCell(0x12, 0x35);
    EXPECT_FALSE(piece->IsSameAnchorCell(other));
}

TEST_F(NetworkOccupant, EveryPieceReportsTheAlwaysPresentPropertyWithoutStoringIt)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    const cIKWPropertyHolder* set = piece->GetPropertyHolder();
    // The piece's property set answers this id in HasProperty without having an entry for it. A
    // true result therefore does not promise that GetProperty returns something, and callers must
    // still test the pointer.
    EXPECT_TRUE(set->HasProperty(kVYRPropNetworkAlwaysPresent));
    EXPECT_EQ(set->GetProperty(kVYRPropNetworkAlwaysPresent), nullptr);
    EXPECT_FALSE(set->HasProperty(kVYRPropNetworkAlwaysPresent + 1));
    // Stored properties still answer through the same test.
    piece->SetOneWayCode(0x11);
    EXPECT_TRUE(set->HasProperty(kVYRPropNetworkOneWayCode));

    // A plain occupant has no such answer, which shows that it comes from the network piece's own
    // property set and not from the shared base class.
    cKWRefPtr<cIKWUnknown> made(cVYROccupant::Create());
    cKWRefPtr<cIVYROccupant> plain;
    ASSERT_TRUE(made->QueryInterface(kVYROccupantIID, plain.AsPPVoid()));
    EXPECT_FALSE(plain->GetPropertyHolder()->HasProperty(kVYRPropNetworkAlwaysPresent));
}

TEST_F(NetworkOccupant, HeightsNormalsAndBoundsFollowTheCorners)
{
    cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
    // Corners 0-3 at heights 1, 2, 3, 4 over cell (2, 3).
    ASSERT_TRUE(piece->InitWithCorners({{32, 1, 48}, {32, 2, 64}, {48, 3, 64}, {48, 4, 48}}));
    struct sCase
    {
        Float32 x, z, height;
    };
    // The quad is split along the diagonal from corner 0 to corner 2. Its centre (40, 56) lies on
    // that line and gives (1 + 3) / 2 = 2, where the mean of all four corners would be 2.5. At
    // (44, 52), in the half with corner 3, the height is 1 + 0.75 * 3 - 0.25 * 1 = 3.
    for (const sCase c : {sCase{32, 48, 1}, sCase{32, 64, 2}, sCase{48, 64, 3}, sCase{48, 48, 4},
                          sCase{40, 56, 2}, sCase{44, 52, 3}, sCase{36, 60, 2}})
        EXPECT_FLOAT_EQ(piece->GetHeightAt(c.x, c.z), c.height) << c.x << ", " << c.z;

    Float32 normal[3];
    // The normal is not of unit length: y is the cell size 16, and x and z are height differences
    // within the triangle that holds the point. (34, 60) lies in the half with corner 1, and (46,
    // 50) in the half with corner 3.
    piece->GetNormalAt(34, 60, normal);
    EXPECT_EQ(normal[0], -1) << "h1 - h2";
    EXPECT_EQ(normal[1], 16);
    EXPECT_EQ(normal[2], -1) << "h0 - h1";
    piece->GetNormalAt(46, 50, normal);
    EXPECT_EQ(normal[0], -3) << "h0 - h3";
    EXPECT_EQ(normal[2], 1) << "h3 - h2";

    Float32 center[3];
    piece->GetCenter(center);
    EXPECT_EQ(center[0], 40);
    EXPECT_EQ(center[1], 4) << "the highest corner";
    EXPECT_EQ(center[2], 56);
    Sint32 x = 0, z = 0;
    piece->GetCell(x, z);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(z, 3);
    Float32 heights[4];
    piece->GetCornerHeights(heights);
    EXPECT_EQ(heights[2], 3);
    EXPECT_EQ(piece->GetCornerHeight(3), 4);
    EXPECT_EQ(piece->GetCornerHeight(4), 0) << "no corner 4";

    Float32 low[3], high[3];
    piece->GetBoundingBox(low, high);
    EXPECT_EQ(low[0], 32);
    EXPECT_EQ(low[1], 1);
    EXPECT_EQ(high[1], 4);
    EXPECT_EQ(high[2], 64);
    const Float32 points[3][3] = {{40, 9, 56}, {30, 0, 56}, {40, 0, 70}};
    const Float32 uvs[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    // The index list chooses which point goes to which vertex. With {2, 0, 1}, vertex 0 takes
    // point 2 (z 70), vertex 1 takes point 0 (y 9) and vertex 2 takes point 1 (u 1). The texture
    // coordinates must follow the same order as the points.
    piece->AddTriangle(points, uvs, {2, 0, 1}, 0x99);
    ASSERT_EQ(piece->GetTriangles().size(), 1u);
    const VYRNetworkTriangle& triangle = piece->GetTriangles()[0];
    EXPECT_EQ(triangle.textureId, 0x99u);
    EXPECT_EQ(triangle.vertices[0].z, 70);
    EXPECT_EQ(triangle.vertices[1].y, 9);
    EXPECT_EQ(triangle.vertices[2].u, 1);
    EXPECT_EQ(triangle.vertices[0].alpha, 0xff);
    EXPECT_FALSE(piece->HasAnyFlag(kVYRNetworkFlagLightingValid));
    // The triangle reaches outside the quad, so the box grows to x 30 from the second point, y 9
    // from the first and z 70 from the third.
    piece->GetBoundingBox(low, high);
    EXPECT_EQ(low[0], 30);
    EXPECT_EQ(high[1], 9);
    EXPECT_EQ(high[2], 70);

    // The corner heights alone change; the box waits for the next computation.
    piece->SetCornerHeights({0, 0, 0, 0});
    EXPECT_EQ(piece->GetCornerHeight(3), 0);
    // The normal is worked out from the current corner heights, so a level quad gives (0, 16, 0)
    // at once.
    piece->GetNormalAt(40, 56, normal);
    EXPECT_EQ(normal[0], 0);
    EXPECT_EQ(normal[1], 16);
    EXPECT_EQ(normal[2], 0);
    piece->GetBoundingBox(low, high);
    EXPECT_EQ(high[0], 48);
    EXPECT_EQ(high[1], 9);
}

// The kept box after each added triangle is the box worked out over the whole piece, also when
// corner heights changed before the triangle came.
TEST_F(NetworkOccupant, ThePieceStandsOnTheCellNearestItsFirstCorner)
{
    // Halves round away from zero; beyond the floats that hold halves, and for what is no
    // number, the cell is what the library's rounding gives.
    const Float32 cases[] = {0.0f,
                             -0.0f,
                             7.99f,
                             8.0f,
                             8.0001f,
                             -7.99f,
                             -8.0f,
                             -8.0001f,
                             24.0f,
                             -24.0f,
                             40.0f,
                             -40.0f,
                             std::nextafter(8.0f, 0.0f),
                             std::nextafter(-8.0f, 0.0f),
                             std::nextafter(8.0f, 16.0f),
                             std::nextafter(24.0f, 0.0f),
                             std::nextafter(-24.0f, 0.0f),
                             67108872.0f,
                             -67108872.0f,
                             134217704.0f,
                             -134217704.0f,
                             134217712.0f,
                             1e-40f,
                             -1e-40f,
                             std::numeric_limits<Float32>::denorm_min(),
                             134217720.0f,
                             -134217720.0f,
                             134217728.0f,
                             -134217728.0f,
                             1e9f,
                             -1e9f,
                             std::numeric_limits<Float32>::infinity(),
                             std::numeric_limits<Float32>::quiet_NaN()};
    // A cell is 16 units wide, so 8 is the half that rounds up to cell 1 and 24 gives 1.5, which
    // rounds to 2. The float just below 8 must stay in cell 0, yet adding 0.5 and truncating could
    // carry it to 1. At 134217728 the quotient reaches 2^23, from where floats no longer hold
    // halves.
    for (const Float32 x : cases)
    {
        // This gives z another magnitude and the opposite sign, so one piece tests two different
        // roundings. For x = 24, z is -8, which is again a half and rounds to cell -1.
        const Float32 z = -x / 3;
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        ASSERT_TRUE(piece->InitWithCorners(
            {{x, 0, z}, {x, 0, z + 16}, {x + 16, 0, z + 16}, {x + 16, 0, z}}));
        Sint32 cellX = 0, cellZ = 0;
        piece->GetCell(cellX, cellZ);
        EXPECT_EQ(cellX, static_cast<Sint32>(std::lround(x / 16))) << x;
        EXPECT_EQ(cellZ, static_cast<Sint32>(std::lround(z / 16))) << z;
        // The walks that know the class read the same cell without the call.
        Sint32 cornerX = 1, cornerZ = 1;
        // The outputs start at 1 and those of GetCell at 0, so two calls that wrote nothing would
        // not pass as equal.
        piece->GetCornerCell(cornerX, cornerZ);
        EXPECT_EQ(cornerX, cellX) << x;
        EXPECT_EQ(cornerZ, cellZ) << z;
    }
}

TEST_F(NetworkOccupant, EachTriangleLeavesTheBoxOfTheWholePiece)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece(2, 3, 1);
    // Compares the box the piece keeps with one that ComputeBounds works out afresh. The two must
    // be exactly equal, since both are minima and maxima of the same stored coordinates.
    const auto expectWholeBox = [&](const char* step)
    {
        Float32 low[3], high[3], wholeLow[3], wholeHigh[3];
        piece->GetBoundingBox(low, high);
        piece->ComputeBounds(wholeLow, wholeHigh);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(low[axis], wholeLow[axis]) << step << ", axis " << axis;
            EXPECT_EQ(high[axis], wholeHigh[axis]) << step << ", axis " << axis;
        }
    };
    // The steps build up on one piece, so each expected top depends on the steps before it. The
    // heights are used only when newHeights is set.
    struct sStep
    {
        const char* what;
        Float32 points[3][3];
        bool newHeights;
        Float32 heights[4];
        Float32 highY;
    };
    const sStep steps[] = {
        {"west and up", {{20, 1, 50}, {32, 7, 50}, {32, 1, 60}}, false, {}, 7},
        {"inside", {{40, 2, 56}, {41, 2, 56}, {40, 2, 57}}, false, {}, 7},
        {"below and south", {{40, -5, 80}, {41, 0, 56}, {40, 0, 57}}, false, {}, 7},
        {"after a raised corner", {{40, 2, 56}, {41, 2, 56}, {40, 2, 57}}, true, {1, 1, 30, 1}, 30},
        {"east after a lowered corner",
         {{60, 2, 56}, {41, 2, 56}, {40, 2, 57}},
         true,
         {1, -20, 1, 1},
         7},
    };
    const Float32 uvs[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (const sStep& step : steps)
    {
        // New heights do not update the kept box by themselves; the next AddTriangle has to take
        // them in. The box may also shrink. The raised corner lifts the top to 30, and the last
        // step brings it back to 7, the top of the first triangle, so merely extending the old box
        // would be wrong.
        if (step.newHeights)
            piece->SetCornerHeights(step.heights);
        piece->AddTriangle(step.points, uvs, {0, 1, 2}, 0x99);
        expectWholeBox(step.what);
        Float32 low[3], high[3];
        piece->GetBoundingBox(low, high);
        EXPECT_EQ(high[1], step.highY) << step.what;
    }
    Float32 low[3], high[3];
    piece->GetBoundingBox(low, high);
    // The limits come from different steps: x 20 from the first triangle, z 80 from the third, x
    // 60 from the last one and y -20 from the lowered corner, which lies below the third
    // triangle's -5.
    EXPECT_EQ(low[0], 20);
    EXPECT_EQ(low[1], -20) << "the lowered corner";
    EXPECT_EQ(high[0], 60);
    EXPECT_EQ(high[2], 80);
}

TEST_F(NetworkOccupant, ConnectionsAreCountedByRowSideAndBit)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    EXPECT_EQ(piece->CountConnections(0, 0xff, 0xff), 0) << "no path information: all zero";
    EXPECT_FALSE(piece->HasAnyFlag(kVYRNetworkFlagConnectionsBuilt));
    // Side 0xff names no single side here, so nothing is recorded, but the call still builds the
    // table. Counting alone, as above, does not set the built flag.
    piece->AddConnection(2, 0xff, 1);
    EXPECT_TRUE(piece->HasAnyFlag(kVYRNetworkFlagConnectionsBuilt)) << "built, though unchanged";
    EXPECT_EQ(piece->CountConnections(2, 0xff, 0xff), 0);
    piece->AddConnection(2, 0, 1);
    piece->AddConnection(2, 3, 1);
    piece->AddConnection(3, 3, 0);
    // Rows, sides and bits outside the table change nothing.
    piece->AddConnection(8, 1, 1);
    piece->AddConnection(2, 4, 1);
    piece->AddConnection(2, 1, 4);
    // When counting, row 0 stands for all rows, and 0xff for any side or any bit. The recorded
    // entries are (2, 0, 1), (2, 3, 1) and (3, 3, 0), so side 3 over all rows counts 2, and with
    // bit 0 only 1. Values outside the table count as 0.
    struct sCase
    {
        Uint32 row;
        Uint8 side, bit, count;
    };
    for (const sCase c :
         {sCase{0, 0xff, 0xff, 3}, sCase{2, 0xff, 0xff, 2}, sCase{0, 0xff, 1, 2},
          sCase{0, 3, 0xff, 2}, sCase{0, 3, 0, 1}, sCase{2, 3, 0, 0}, sCase{3, 3, 0, 1},
          sCase{8, 0xff, 0xff, 0}, sCase{0, 4, 0xff, 0}, sCase{0, 0xff, 4, 0}})
        EXPECT_EQ(piece->CountConnections(c.row, c.side, c.bit), c.count)
            << c.row << " " << int(c.side) << " " << int(c.bit);
}

TEST_F(NetworkOccupant, RenderObjectsPlaceTheTransformAtThePiece)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece(2, 3, 5);
    const Uint8 before = piece->GetTransform().changeCounter;
    Uint32 count = 7;
    // Called with a null pointer and zeros, it still moves the transform to the piece's centre,
    // which for cell (2, 3) at height 5 is (40, 5, 56).
    piece->GetRenderObjects(0, 0, nullptr, 0, count);
    const cVYROccupantTransform& transform = piece->GetTransform();
    // The counter is one byte and wraps from 255 to 0. The sum is computed as int, so it is cast
    // back before the comparison.
    EXPECT_EQ(transform.changeCounter, static_cast<Uint8>(before + 1));
    EXPECT_EQ(transform.flags & cVYROccupantTransform::kTranslated,
              cVYROccupantTransform::kTranslated);
    EXPECT_EQ(transform.translation[0], 40);
    EXPECT_EQ(transform.translation[1], 5);
    EXPECT_EQ(transform.translation[2], 56);
}

TEST_F(NetworkOccupant, VisualStatesNeedAKindThatHasThem)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    // An ordinary piece ignores the request: the state stays false and no message goes out.
    piece->SetVisualState(true);
    EXPECT_FALSE(piece->GetVisualState());
    EXPECT_TRUE(PieceMessages().empty());
}

} // namespace

namespace
{

// A piece's own path set: a type 1 lane from side 0 to side 2 and one from side 1 that stops
// short of side 3, on a flat set.
const char* const kPiecePaths = "VYRPATHS\n1.0\n2\n0\n"
                                "1\n0\n0\n2\n2\n-8,0,0\n8,0,0\n"
                                "1\n0\n1\n3\n2\n0,8,0\n0,-5,0\n";

} // namespace

// Follows one path text from the resource through the piece's rotation and position into the
// connection table. The text gives the lane count and a flat or raised mark, then for each lane
// its kind, a zero, the entry and exit sides, the point count and the points.
TEST_F(NetworkOccupant, PathInformationIsPlacedOnThePieceAndFillsTheConnections)
{
    cExemplarServices services(frameWork);
    ServePathSets(services);
    // The instance id of the resource is the texture id, which is how a piece finds its paths.
    // Nothing is registered for 0x1300, so that texture gives no path set and zero counts.
    services.segment->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, 0x1200},
                          TextBytes(kPiecePaths));

    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece(2, 3, 4);
    piece->SetTexture(0x1300, 0);
    EXPECT_EQ(piece->GetPathInfo(), nullptr) << "no resource for that texture";
    EXPECT_EQ(piece->CountConnections(0, 0xff, 0xff), 0);
    piece->SetTexture(0x1200, 1);
    cIVYRPathInfo* info = piece->GetPathInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(piece->GetPathInfo(), info) << "kept for later calls";
    // Turned a quarter: from side 1 to side 3, at the cell centre, on the piece's surface.
    Float32 centre[3] = {};
    piece->GetPosition(centre);
    // Rotation adds to the side numbers modulo 4, so the file's lane from 0 to 2 becomes 1 to 3,
    // and the one from 1 to 3 becomes 2 to 0. Side 1 is the low z edge, hence the start at centre
    // z minus 8. The flat set takes its height 4 from the piece.
    const cVYRPathRecord* lane = info->FindPath(VYRMakePathKey(0, 1, 1, 3, 0), nullptr);
    ASSERT_NE(lane, nullptr);
    EXPECT_NEAR(lane->points.front().x, centre[0], 1e-4);
    EXPECT_NEAR(lane->points.front().z, centre[2] - 8, 1e-4);
    EXPECT_NEAR(lane->points.front().y, 4, 1e-4);
    EXPECT_EQ(lane->flags & kVYRPathFlagEndpointOff, 0);
    // The short lane (now from side 2 to side 0) ends 3 units off its side and is marked.
    const cVYRPathRecord* shortLane = info->FindPath(VYRMakePathKey(0, 1, 2, 0, 0), nullptr);
    ASSERT_NE(shortLane, nullptr);
    EXPECT_EQ(shortLane->flags & kVYRPathFlagEndpointOff, kVYRPathFlagEndpointOff);
    EXPECT_TRUE(piece->HasAnyFlag(kVYRNetworkFlagConnectionsBuilt));
    // A connection's row is the lane's kind, its side the entry and its bit the exit, all after
    // rotation. The short lane counts as well although its end is marked. Nothing enters from side
    // 0, so the last count is zero.
    EXPECT_EQ(piece->CountConnections(1, 1, 3), 1);
    EXPECT_EQ(piece->CountConnections(1, 2, 0), 1);
    EXPECT_EQ(piece->CountConnections(1, 0, 0xff), 0);
    // A new texture lets the set go.
    piece->SetTexture(0x1300, 0);
    EXPECT_EQ(piece->GetPathInfo(), nullptr);
}

namespace
{

// Path sets in the file's frame (x, -z, height): lanes run through the centre from side to side;
// the first number of a lane is its transport kind.
std::string LanesText(std::initializer_list<std::array<Uint32, 3>> lanes, bool is3D = false,
                      Float32 height = 0)
{
    // The points for sides 0 to 3 in the file's frame. The second coordinate is minus z, so side
    // 1, written "0,8", lies at z -8 on the piece and side 3 at z +8.
    static const char* const kSides[4] = {"-8,0", "0,8", "8,0", "0,-8"};
    std::string text =
        "VYRPATHS\n1.0\n" + std::to_string(lanes.size()) + "\n" + (is3D ? "1" : "0") + "\n";
    const std::string y = "," + std::to_string(height) + "\n";
    // A lane has three points: the middle of the entry side, the centre and the middle of the exit
    // side. {1, 0, 2} at height 0 runs through "-8,0", "0,0" and "8,0", each followed by the
    // height. Equal entry and exit make a lane that returns to its own side.
    for (const auto& [kind, entry, exit] : lanes)
        text += std::to_string(kind) + "\n0\n" + std::to_string(entry) + "\n" +
                std::to_string(exit) + "\n3\n" + kSides[entry] + y + "0,0" + y + kSides[exit] + y;
    return text;
}

} // namespace

TEST_F(NetworkOccupant, NetworkInformationTellsPathKindsAndTheApproachesOfAJunction)
{
    cExemplarServices services(frameWork);
    ServePathSets(services);
    // In these cases two sides in use, straight or bent, make no junction, while three or four do.
    // Lanes of different kinds count together, as the level crossing shows. The last two cases
    // have the same lanes and differ only in the carried types: Road with Highway answers no
    // approach, Highway alone answers all four.
    const struct
    {
        const char* what;
        std::string paths;
        bool kinds[4]; // any, cars, walkers, trains
        // Bit n stands for side n, so 0b1101 means that sides 0, 2 and 3 answer and side 1 does
        // not.
        Uint8 approaches;
        Uint32 types = kRoadBit;
    } cases[] = {
        {"straight road", LanesText({{1, 0, 2}, {1, 2, 0}, {2, 0, 2}}), {1, 1, 1, 0}, 0},
        {"bend", LanesText({{1, 0, 1}, {1, 1, 0}}), {1, 1, 0, 0}, 0},
        {"dead end", LanesText({{1, 0, 0}}), {1, 1, 0, 0}, 0},
        {"T junction",
         LanesText({{1, 0, 2}, {1, 2, 0}, {1, 3, 0}, {1, 0, 3}}),
         {1, 1, 0, 0},
         0b1101},
        {"four-way", LanesText({{1, 0, 2}, {1, 1, 3}, {1, 2, 0}, {1, 3, 1}}), {1, 1, 0, 0}, 0b1111},
        {"level crossing",
         LanesText({{1, 0, 2}, {1, 2, 0}, {3, 1, 3}, {3, 3, 1}}),
         {1, 1, 0, 1},
         0b1111,
         kRoadBit | (1u << kVYRNetworkRail)},
        {"road under a highway",
         LanesText({{1, 0, 2}, {1, 2, 0}, {1, 1, 3}, {1, 3, 1}}),
         {1, 1, 0, 0},
         0,
         kRoadBit | (1u << kVYRNetworkHighway)},
        {"highway interchange",
         LanesText({{1, 0, 2}, {1, 2, 0}, {1, 1, 3}, {1, 3, 1}}),
         {1, 1, 0, 0},
         0b1111,
         1u << kVYRNetworkHighway},
    };
    Uint32 texture = 0x2100;
    for (const auto& c : cases)
    {
        // Each case gets its own texture id, so its lanes cannot come from a set loaded for an
        // earlier case. The id is advanced only in SetTexture below, after the resource has been
        // stored under it.
        services.segment->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, texture},
                              TextBytes(c.paths));
        cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
        piece->SetFlags(c.types);
        piece->SetTexture(texture++, 0);
        for (Uint32 kind = 0; kind < 4; ++kind)
            EXPECT_EQ(piece->HasPathsOfKind(kind), c.kinds[kind]) << c.what << " kind " << kind;
        for (Uint8 side = 0; side < 4; ++side)
            EXPECT_EQ(piece->AnswersApproach(side), (c.approaches >> side & 1) != 0)
                << c.what << " side " << int(side);
        EXPECT_FALSE(piece->AnswersApproach(4)) << c.what;
    }
    // A piece without a path set has no network information.
    cKWRefPtr<cVYRNetworkOccupant> bare = MakePiece();
    bare->SetTexture(0x2f00, 0);
    Float32 height = -1;
    EXPECT_FALSE(bare->HasPathsOfKind(0));
    EXPECT_FALSE(bare->AnswersApproach(0));
    EXPECT_FALSE(bare->GetPathSurfaceHeight(40, 56, height));
    // On failure the output keeps its earlier value, so callers have to check the result before
    // they use the height.
    EXPECT_EQ(height, -1);
}

TEST_F(NetworkOccupant, ThePathSurfaceIsTheHeightOfTheNearestLaneAtThePoint)
{
    cExemplarServices services(frameWork);
    ServePathSets(services);
    // A raised deck: lanes along x at z -4 (15.5 up) and z +4 (5 up), over a piece 1 up.
    const std::string deck = "VYRPATHS\n1.0\n2\n1\n"
                             "1\n0\n0\n2\n2\n-8,4,15.5\n8,4,15.5\n"
                             "1\n0\n2\n0\n2\n8,-4,5\n-8,-4,5\n";
    services.segment->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, 0x2200}, TextBytes(deck));
    // A flat set follows the piece's own surface.
    services.segment->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, 0x2201},
                          TextBytes(LanesText({{1, 0, 2}})));
    cKWRefPtr<cVYRNetworkOccupant> raised = MakePiece(2, 3, 1);
    raised->SetTexture(0x2200, 0);
    cKWRefPtr<cVYRNetworkOccupant> ground = MakePiece(4, 3, 7);
    ground->SetTexture(0x2201, 0);
    // Points are given as an offset from the cell's low corner. An offset of z 5 is 3 below the
    // centre, nearest to the lane at -4, so the height is 16.5; z 11 is 3 above it, nearest to the
    // lane at +4, so it is 6. The ground piece has a flat set and answers its own height 7.
    const struct
    {
        cVYRNetworkOccupant* piece;
        Float32 x, z;
        Float32 expected;
    } cases[] = {
        {raised.get(), 32 + 3, 48 + 2, 16.5f}, {raised.get(), 32 + 13, 48 + 5, 16.5f},
        {raised.get(), 32 + 6, 48 + 11, 6.0f}, {raised.get(), 32 + 8, 48 + 15.5f, 6.0f},
        {ground.get(), 64 + 5, 48 + 9, 7.0f},
    };
    for (const auto& c : cases)
    {
        Float32 height = 0;
        ASSERT_TRUE(c.piece->GetPathSurfaceHeight(c.x, c.z, height)) << c.x << " " << c.z;
        EXPECT_NEAR(height, c.expected, 1e-4) << c.x << " " << c.z;
    }
}
