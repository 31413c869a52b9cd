/*
 * Tests network pieces that carry a ready-made model, together with their bridge and tunnel kinds:
 * surface heights, model choice, saved records, linked tunnel ends, bridge effects, ground shadows
 * and the objects handed to the renderer. Most tests walk a table of cases and make a fresh piece
 * per row with MakePreBuilt, which sets the flags and then the corners over one 16 by 16 cell. The
 * record tests pass through a scratch save file, written from a real piece or from a hand-made
 * byte layout. The shadow and model tests add fixtures with real decal lists or generated models.
 * Scenes, views and managers that live on a test's stack are installed globally, so the test takes
 * them out again before it returns.
 */
#include "effects/cIVYREffectsManager.h"
#include "networks/occupants/cVYRNetworkBridgeOccupant.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"
#include "render/cIVYRModelResource.h"
#include "render/decals/cVYRDecalShadowList.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cVYRModelInstance.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/StandIn.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerStandIn.h"
#include "tests/networks/NetworkOccupantFixture.h"
#include "tests/networks/RecordingNetworkManager.h"
#include "tests/render/DecalStandIns.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TerrainViewStandIn.h"
#include "tests/render/cTestLighting.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using PreBuiltOccupant = cNetworkOccupantTest;
using cPreBuilt = cVYRNetworkOccupantWithPreBuiltModel;

// One fixed key serves every record test here, because each save goes into a cScratchSaveFile of
// its own.
const cKWPersistResourceKey kPreBuiltRootKey(0x7e5d0901, 0x7e5d0902, 1);
// The exemplar property under which these tests store the main model's key, as an array of three
// words: type, group, instance.
constexpr Uint32 kPreBuiltModelKeys = 0x27812820;

// A pre-built piece of the kind over cell (x, z) with the corner heights c0..c3.
template <typename tPiece = cPreBuilt>
cKWRefPtr<tPiece> MakePreBuilt(const Float32 (&heights)[4], Uint32 flags = 0, Sint32 x = 2,
                               Sint32 z = 3)
{
    // The flags go on before the corners, so that a split flag is already present when
    // InitWithCorners works on the heights.
    cKWRefPtr<tPiece> piece(new tPiece());
    piece->SetFlags(flags);
    const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
    // Corners run 0 (x0, z0), 1 (x0, z0 + 16), 2 (x0 + 16, z0 + 16), 3 (x0 + 16, z0), so 0 faces 2
    // and 1 faces 3. The default cell (2, 3) spans x 32 to 48 and z 48 to 64, with its centre at
    // (40, 56); many expected values below rest on that.
    const Float32 corners[4][3] = {{x0, heights[0], z0},
                                   {x0, heights[1], z0 + 16},
                                   {x0 + 16, heights[2], z0 + 16},
                                   {x0 + 16, heights[3], z0}};
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one. A failed init is reported and the test goes on with the
    // piece.
    EXPECT_TRUE(piece->InitWithCorners(corners));
    return piece;
}

// The piece saved under the root and read back in the interface; null when refused.
template <typename tPiece>
cKWRefPtr<tPiece> SaveAndLoadPiece(cIKWUnknown* saved)
{
    // The file lives just for this call, so the piece returned must stand on its own once the file
    // is gone.
    cScratchSaveFile file;
    file.SaveRoot(kPreBuiltRootKey, {saved});
    cKWRefPtr<cIVYRNetworkOccupant> loaded;
    // LoadRoot gives back raw pointers of the interface asked for. Attach adopts the one received,
    // so no extra reference is left on the loaded piece to upset its lifetime.
    loaded.Attach(static_cast<cIVYRNetworkOccupant*>(
        file.LoadRoot(kPreBuiltRootKey, kVYRNetworkOccupantIID, 1)[0]));
    // The downcast is unchecked: the caller must name the class that was saved. A refused record
    // stays null through it, which the callers test for.
    return cKWRefPtr<tPiece>(static_cast<tPiece*>(loaded.get()));
}

// A hand-made record under the class id, read back; null when refused.
cKWRefPtr<cIVYRNetworkOccupant> LoadHandMade(Uint32 classId, cHandMadeRecord::cWriter write)
{
    // The record reports the class id given and lets the callback write its body, so reading it
    // back runs that class's own reader on bytes the test has laid out by hand.
    cKWRefPtr<cHandMadeRecord> record(new cHandMadeRecord(classId, std::move(write)));
    cScratchSaveFile file;
    file.SaveRoot(kPreBuiltRootKey, {record.get()});
    cKWRefPtr<cIVYRNetworkOccupant> loaded;
    loaded.Attach(static_cast<cIVYRNetworkOccupant*>(
        file.LoadRoot(kPreBuiltRootKey, kVYRNetworkOccupantIID, 1)[0]));
    return loaded;
}

// The current reference count of an object, read by adding a reference and taking it off again: a
// count of 2 goes to 3, and Release answers 2.
Uint32 CountOf(cIKWUnknown* object)
{
    object->AddRef();
    return object->Release();
}

} // namespace

// With the split flag the cell folds along corners 1 and 3, so triangle A holds corners 0, 1, 3
// and B holds 1, 2, 3. Without it the fold runs from 0 to 2, A holds 0, 1, 2 and B holds 0, 2, 3.
// The heights 8, 0, 8, 0 tell the two apart: with the flag A falls 8 over 16 both ways, giving
// slopes of -0.5 and -0.5; without it A rises in x and falls in z.
TEST_F(PreBuiltOccupant, SurfaceTrianglesFollowTheSplitAndMeetEveryCorner)
{
    struct sCase
    {
        Uint32 flags;
        Float32 heights[4];
        // Slopes are height per unit. On a single plane the offset is minus the height at the cell
        // centre: the heights 0, 4, 12, 8 give 8 / 16 = 0.5 in x, 4 / 16 = 0.25 in z, a centre
        // height of 6 and so an offset of -6. In the folded rows the same term is minus the mean
        // of the two corners off the fold: -8 with the flag, 0 without.
        cPreBuilt::sSurfaceTriangle a, b;
    } cases[] = {
        {kVYRNetworkFlagSplitOtherDiagonal, {0, 16, 32, 16}, {1, 1, -16}, {1, 1, -16}},
        {0, {0, 16, 32, 16}, {1, 1, -16}, {1, 1, -16}},
        {0, {0, 4, 12, 8}, {0.5f, 0.25f, -6}, {0.5f, 0.25f, -6}},
        {kVYRNetworkFlagSplitOtherDiagonal, {8, 0, 8, 0}, {-0.5f, -0.5f, -8}, {0.5f, 0.5f, -8}},
        {0, {8, 0, 8, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cPreBuilt> piece = MakePreBuilt(c.heights, c.flags);
        // Flags and first height together tell the rows apart in a failure message.
        const std::string name = std::to_string(c.flags) + " " + std::to_string(c.heights[0]);
        for (const auto& [got, want] :
             {std::pair{piece->GetTriangleA(), c.a}, std::pair{piece->GetTriangleB(), c.b}})
        {
            EXPECT_FLOAT_EQ(got.slopeX, want.slopeX) << name;
            EXPECT_FLOAT_EQ(got.slopeZ, want.slopeZ) << name;
            EXPECT_FLOAT_EQ(got.offset, want.offset) << name;
        }
        // Whichever half holds it, the surface passes through every corner.
        for (Uint32 k = 0; k < 4; ++k)
        {
            const VYRNetworkVertex& corner = piece->GetCorners()[k];
            EXPECT_NEAR(piece->GetHeightAt(corner.x, corner.z), c.heights[k], 1e-4) << name;
        }
        Float32 normal[3];
        // The point (34, 49) lies off both diagonals, so it belongs clearly to one triangle
        // whichever way the cell is split.
        piece->GetNormalAt(34, 49, normal);
        EXPECT_EQ(normal[1], 1.0f) << name << ": not normalised";
    }
    cKWRefPtr<cPreBuilt> split = MakePreBuilt({0, 16, 32, 16}, kVYRNetworkFlagSplitOtherDiagonal);
    // The cell centre lies on the fold, where both triangles must agree: corners 1 and 3 are both
    // 16 high, so the height is 16.
    EXPECT_FLOAT_EQ(split->GetHeightAt(40, 56), 16) << "the mean of corners 1 and 3";
    Float32 normal[3];
    split->GetNormalAt(40, 56, normal);
    // The normal has the form (-slopeX, 1, -slopeZ). With both slopes at 1 that is (-1, 1, -1),
    // and y stays 1 because the vector is not scaled to unit length.
    EXPECT_FLOAT_EQ(normal[0], -1);
    EXPECT_FLOAT_EQ(normal[2], -1);
}

// The model point is first turned into the cell's frame and then raised by slopeX * u + slopeZ * v
// + offset. In the first row that is 0.5 * 2 + 0.25 * 4 - 6 = -4, so a point at height 1 ends at
// -3.
TEST_F(PreBuiltOccupant, AModelPointTakesTheSurfaceHeightInThePiecesFrame)
{
    // One plane: y = 0.5 x + 0.25 z from corner 0, so either half gives the same answer.
    struct sCase
    {
        // The low bits count quarter turns and 0x80 mirrors. The mirror negates u after the turn:
        // 0x81 turns (2, 4) into (-4, 2) and then into (4, 2), which gives 2 + 0.5 - 6 = -3.5.
        Uint8 orientation;
        Uint32 customPathId;
        Float32 expected;
    } cases[] = {
        {0, 0, -4},       // (u, v) = (2, 4)
        {1, 0, -7.5f},    // (-4, 2)
        {2, 0, -8},       // (-2, -4)
        {3, 0, -4.5f},    // (4, -2)
        {0x80, 0, -6},    // mirrored: (-2, 4)
        {0x81, 0, -3.5f}, // mirrored: (4, 2)
        {0, 7, 0},        // the cell's offset in the model: (18, -12)
        {0x80, 7, -2},    // (14, -12)
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 4, 12, 8});
        piece->SetOrientation(c.orientation);
        piece->SetCustomPathIdField(c.customPathId);
        // The offset (16, -16) is set in every row but counts just where the custom path id is not
        // zero. There (2, 4) becomes (18, -12), and 9 - 3 - 6 = 0; mirrored, u is negated before
        // the offset is added, giving (14, -12) and -2.
        piece->SetCustomPathParams(16, -16);
        Float32 point[3] = {2, 1, 4};
        piece->OnModelParam(point);
        EXPECT_FLOAT_EQ(point[1], 1 + c.expected) << int(c.orientation) << " " << c.customPathId;
        // x and z come back as they went in: the turned coordinates serve to find the height and
        // are not written to the point.
        EXPECT_EQ(point[0], 2);
        EXPECT_EQ(point[2], 4);
    }
}

// The model counts as fitted unless the exemplar says that it keeps its shape, and the answer is
// kept as a property on the piece.
TEST_F(PreBuiltOccupant, TheExemplarDecidesWhetherTheModelIsFitted)
{
    for (const bool keepsShape : {false, true})
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        if (keepsShape)
            SetPropertyBool(exemplar->GetPropertySet(), kVYRPropPreBuiltKeepsShape, true);
        cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 0, 0, 0});
        // 0x82 joins the mirror bit to two quarter turns. The piece must keep the byte whole and
        // not cut it down to the turn count.
        piece->SetPreBuiltModel(exemplar.get(), 0x82, {1, 2, 3});
        EXPECT_EQ(piece->GetExemplar(), exemplar.get());
        EXPECT_EQ(piece->GetOrientation(), 0x82);
        EXPECT_EQ(piece->GetModelOffset()[2], 3);
        Uint32 fitted = 0;
        // For a model that keeps its shape the property is absent, not stored as zero. The getter
        // then answers false and leaves the 0 put in beforehand.
        EXPECT_EQ(GetPropertyUint32(piece->GetPropertyHolder(), kVYRPropPreBuiltFitted, fitted),
                  !keepsShape);
        EXPECT_EQ(fitted, keepsShape ? 0u : 1u);
    }
    cKWRefPtr<cPreBuilt> bare = MakePreBuilt({0, 0, 0, 0});
    // A null exemplar is allowed. The piece still has a property holder, but nothing is marked as
    // fitted.
    bare->SetPreBuiltModel(nullptr, 1, {0, 0, 0});
    EXPECT_FALSE(bare->GetPropertyHolder()->HasProperty(kVYRPropPreBuiltFitted));
}

// Both model keys depend on the exemplar's key array. Without an exemplar, or with one that lacks
// the array, even a set extra model id of 0x55 leads to no extra key.
TEST_F(PreBuiltOccupant, CollectingChoosesTheModelKeys)
{
    struct sCase
    {
        const char* name;
        bool exemplar;
        bool keys;
        Uint32 extraModelId;
        Uint32 mainInstance, extraInstance;
    } cases[] = {
        {"no exemplar", false, true, 0x55, 0, 0},
        {"no model keys", true, false, 0x55, 0, 0},
        {"main model only", true, true, 0, 0x1234, 0},
        {"main and extra model", true, true, 0x55, 0x1234, 0x55},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        // The three words are the type, group and instance of the main model's key, in that order.
        if (c.keys)
            SetPropertyUint32Array(exemplar->GetPropertySet(), kPreBuiltModelKeys,
                                   {kVYRModelResourceType, kVYRModelResourceGroup, 0x1234});
        cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 0, 0, 0});
        piece->SetPreBuiltModel(c.exemplar ? exemplar.get() : nullptr, 0, {0, 0, 0});
        piece->SetExtraModel(c.extraModelId, 0.5f, 1, 2, 3);
        // The alternate draw flag follows the extra model id alone, so it is also set in the two
        // rows where no key can be found.
        EXPECT_EQ(piece->HasAlternateDrawFlag(), c.extraModelId != 0) << c.name;
        // Starts at a value that no row expects, so the check below proves that the call wrote the
        // count.
        Uint32 count = 7;
        // A null list with no room is a valid way to ask: nothing can be returned, yet the keys
        // are still chosen and the view index is still noted.
        piece->GetRenderObjects(1, 0, nullptr, 0, count);
        EXPECT_EQ(count, 0u) << c.name << ": the piece's own object waits for the renderer";
        EXPECT_EQ(piece->GetMainModelKey().instance, c.mainInstance) << c.name;
        EXPECT_EQ(piece->GetExtraModelKey().instance, c.extraInstance) << c.name;
        if (c.mainInstance != 0)
        {
            EXPECT_EQ(piece->GetMainModelKey(),
                      cKWPersistResourceKey(kVYRModelResourceType, kVYRModelResourceGroup,
                                            c.mainInstance))
                << c.name;
            // The first argument of GetRenderObjects is kept as the last view index.
            EXPECT_EQ(piece->GetLastViewIndex(), 1) << c.name;
        }
    }
}

// The first half writes a piece with its own Write and reads it back. The second half lays out a
// version 3 record by hand, as the writer of a current piece is no source for one.
TEST_F(PreBuiltOccupant, RecordsOfVersionsThreeAndFourRead)
{
    cKWRefPtr<cPreBuilt> piece = MakePreBuilt({1, 2, 3, 4});
    piece->SetPreBuiltModel(nullptr, 3, {1.5f, 2.5f, 3.5f});
    piece->SetDecalTexture(0x0a0b0c0d, 2);
    // Every field gets a value different from its neighbours', so fields read in the wrong order
    // show up in the checks.
    piece->SetExtraModel(0x77, 0.25f, 4, 5, 6);
    // The cast goes through cIVYRNetworkOccupant so that the piece is handed over as one definite
    // interface.
    cKWRefPtr<cPreBuilt> loaded =
        SaveAndLoadPiece<cPreBuilt>(static_cast<cIVYRNetworkOccupant*>(piece.get()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassID(), kVYRNetworkPreBuiltOccupantCID);
    EXPECT_EQ(loaded->GetModelOffset()[1], 2.5f);
    EXPECT_EQ(loaded->GetDecalTextureId(), 0x0a0b0c0du);
    EXPECT_EQ(loaded->GetDecalOrientation(), 2);
    EXPECT_EQ(loaded->GetExtraModelId(), 0x77u);
    EXPECT_EQ(loaded->GetExtraModelYaw(), 0.25f);
    EXPECT_EQ(loaded->GetExtraModelOffset()[2], 6);
    EXPECT_EQ(loaded->GetCorners()[3].y, 4);

    // A version 3 record carries six words after the offset and one at the end; without an extra
    // model there are no extra fields.
    for (const Uint32 extra : {0u, 0x66u})
    {
        cKWRefPtr<cIVYRNetworkOccupant> old =
            LoadHandMade(kVYRNetworkPreBuiltOccupantCID,
                         [&](cIKWWriteStream& out)
                         {
                             // The layout is the version, the base piece's record, three floats of
                             // model offset, six words, the decal texture, one byte of decal turn,
                             // the extra model id, its yaw and offset if the id is not zero, and
                             // one closing word.
                             out.WriteUint16(3);
                             // A plain piece writes the base part. Its height of 7 is looked for
                             // in corner 0 afterwards, which shows that the base part was read
                             // whole.
                             cKWRefPtr<cVYRNetworkOccupant> base = MakePiece(5, 6, 7);
                             base->Write(out);
                             for (const Float32 value : {9.f, 8.f, 7.f})
                                 out.WriteFloat32(value);
                             // Filler values. If the reader did not step over exactly six words,
                             // one of these, or a field further on, would turn up as the decal
                             // texture in place of 0x4444.
                             for (Uint32 i = 0; i < 6; ++i)
                                 out.WriteUint32(0xdead0000 + i);
                             out.WriteUint32(0x4444);
                             out.WriteUint8(1);
                             out.WriteUint32(extra);
                             // The yaw and the three offsets are present only behind a non-zero
                             // id. A reader that took them regardless would run on past the fields
                             // of the row with extra 0.
                             if (extra != 0)
                                 for (const Float32 value : {0.5f, 1.f, 2.f, 3.f})
                                     out.WriteFloat32(value);
                             out.WriteUint32(0xbeef);
                         });
        ASSERT_NE(old, nullptr) << extra;
        auto* read = static_cast<cPreBuilt*>(old.get());
        EXPECT_EQ(read->GetModelOffset()[0], 9) << extra;
        EXPECT_EQ(read->GetDecalTextureId(), 0x4444u) << extra;
        EXPECT_EQ(read->GetDecalOrientation(), 1) << extra;
        EXPECT_EQ(read->GetExtraModelId(), extra) << extra;
        // With no extra model the yaw and offset must read as zero, not as whatever came next in
        // the stream.
        EXPECT_EQ(read->GetExtraModelYaw(), extra ? 0.5f : 0.0f) << extra;
        EXPECT_EQ(read->GetExtraModelOffset()[2], extra ? 3.0f : 0.0f) << extra;
        EXPECT_EQ(read->GetCorners()[0].y, 7) << extra;
    }
}

// Each class checks the leading version word before it goes on. The logged name shows whose check
// refused: a bridge record is turned away by the pre-built reader, while a tunnel checks a version
// of its own first.
TEST_F(PreBuiltOccupant, RecordsOfOtherVersionsAreRefusedWithALoggedError)
{
    struct sCase
    {
        Uint32 classId;
        Uint16 version;
        const char* logged;
    } cases[] = {
        {kVYRNetworkPreBuiltOccupantCID, 2, "cVYRNetworkOccupantWithPreBuiltModel::Read"},
        {kVYRNetworkPreBuiltOccupantCID, 5, "cVYRNetworkOccupantWithPreBuiltModel::Read"},
        {kVYRNetworkBridgeOccupantCID, 5, "cVYRNetworkOccupantWithPreBuiltModel::Read"},
        {kVYRNetworkTunnelOccupantCID, 1, "cVYRNetworkTunnelOccupant::Read"},
        {kVYRNetworkTunnelOccupantCID, 3, "cVYRNetworkTunnelOccupant::Read"},
    };
    for (const sCase& c : cases)
    {
        // Capture starts before the load, since the error is logged while the record is being
        // read. It is ended for each row, because only one capture of stderr may be open at a
        // time.
        testing::internal::CaptureStderr();
        cKWRefPtr<cIVYRNetworkOccupant> loaded =
            LoadHandMade(c.classId,
                         [&](cIKWWriteStream& out)
                         {
                             // The version under test comes first and a whole piece record
                             // follows, so there are bytes to read and the refusal must come from
                             // the version.
                             out.WriteUint16(c.version);
                             cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 0, 0, 0});
                             piece->Write(out);
                             out.WriteUint8(0);
                         });
        const std::string log = testing::internal::GetCapturedStderr();
        // The check is on the logged text, with the reader's name in it. What the load hands back
        // is not examined here.
        EXPECT_NE(log.find(std::string("Error: ") + c.logged + " : Unknown record version"),
                  std::string::npos)
            << log;
    }
}

// Pieces are made through the COM director, the way a class id is turned into an object, and not
// with new as elsewhere in these tests.
TEST_F(PreBuiltOccupant, TheThreeKindsAreMadeByClassIdAndAnswerTheirIds)
{
    struct sCase
    {
        Uint32 classId;
        Uint32 flags;
        bool visualState;
    } cases[] = {
        {kVYRNetworkPreBuiltOccupantCID, kVYRNetworkFlagPreBuiltModel, false},
        {kVYRNetworkTunnelOccupantCID, kVYRNetworkFlagPreBuiltModel, false},
        {kVYRNetworkBridgeOccupantCID, 0x00c00000, true},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        ASSERT_TRUE(
            VYRGetCOMDirector().GetClassObject(c.classId, kVYRNetworkOccupantIID, piece.AsPPVoid()))
            << c.classId;
        EXPECT_TRUE(piece->IsPreBuiltModelKind());
        EXPECT_TRUE(piece->IsModelPiece());
        // Of the bits under the mask 0x00c00000 the bridge must have both set from the start; the
        // other two kinds must show exactly the pre-built flag.
        EXPECT_EQ(piece->GetFlags() & 0x00c00000, c.flags);
        EXPECT_EQ(piece->HasVisualState(), c.visualState);
        // The class ids also serve as interface ids: each kind answers to its own, and the bridge
        // and the tunnel answer to the pre-built one as well.
        for (const Uint32 iid : {c.classId, kVYRNetworkPreBuiltOccupantCID, kVYRNetworkOccupantIID,
                                 kVYRNetworkObjectIID})
        {
            cKWRefPtr<cIKWUnknown> answer;
            EXPECT_TRUE(piece->QueryInterface(iid, answer.AsPPVoid())) << c.classId << " " << iid;
        }
        cKWRefPtr<cIKWUnknown> tunnel;
        // Only the tunnel may answer the tunnel interface. A false yes would let a caller treat a
        // bridge as one end of a tunnel.
        EXPECT_EQ(piece->QueryInterface(kVYRNetworkTunnelOccupantIID, tunnel.AsPPVoid()),
                  c.classId == kVYRNetworkTunnelOccupantCID);
        // No Init was called on this piece, and Shutdown must still succeed.
        EXPECT_TRUE(piece->Shutdown()) << "never initialised";
    }
}

// The two ends sit at cells (2, 3) and (9, 9), so the x of the cell shows which end a link leads
// to after loading.
TEST_F(PreBuiltOccupant, BothEndsOfATunnelAreLinkedAndSaved)
{
    cKWRefPtr<cVYRNetworkTunnelOccupant> a = MakePreBuilt<cVYRNetworkTunnelOccupant>({0, 0, 0, 0});
    cKWRefPtr<cVYRNetworkTunnelOccupant> b =
        MakePreBuilt<cVYRNetworkTunnelOccupant>({0, 0, 0, 0}, 0, 9, 9);
    // SetOtherEnd links one way, so each end has to be told of the other.
    a->SetOtherEnd(b.get());
    b->SetOtherEnd(a.get());
    EXPECT_EQ(a->GetOtherEnd(), b.get());
    cKWRefPtr<cIVYRNetworkTunnelOccupant> link;
    ASSERT_TRUE(a->QueryInterface(kVYRNetworkTunnelOccupantIID, link.AsPPVoid()));
    EXPECT_EQ(link->GetOtherEnd(), static_cast<cIVYRNetworkOccupant*>(b.get()));
    // Drops the extra reference on a, so that it does not blur the counts taken below.
    link = nullptr;

    cScratchSaveFile file;
    // Both ends go under one root, so each link can be restored to the other loaded piece.
    file.SaveRoot(kPreBuiltRootKey, {static_cast<cIVYRNetworkOccupant*>(a.get()),
                                     static_cast<cIVYRNetworkOccupant*>(b.get())});
    std::vector<void*> loaded = file.LoadRoot(kPreBuiltRootKey, kVYRNetworkTunnelOccupantIID, 2);
    cKWRefPtr<cIVYRNetworkTunnelOccupant> ends[2];
    ends[0].Attach(static_cast<cIVYRNetworkTunnelOccupant*>(loaded[0]));
    ends[1].Attach(static_cast<cIVYRNetworkTunnelOccupant*>(loaded[1]));
    ASSERT_NE(ends[0], nullptr);
    ASSERT_NE(ends[1], nullptr);
    Sint32 x = 0, z = 0;
    ASSERT_NE(ends[0]->GetOtherEnd(), nullptr);
    // Read through the link, the first end leads to the piece at x = 9 and the second to the one
    // at x = 2: the links are crossed as they were when saved.
    ends[0]->GetOtherEnd()->GetCell(x, z);
    EXPECT_EQ(x, 9);
    ASSERT_NE(ends[1]->GetOtherEnd(), nullptr);
    ends[1]->GetOtherEnd()->GetCell(x, z);
    EXPECT_EQ(x, 2);
    cKWRefPtr<cIVYRNetworkTunnelOccupant> back;
    ASSERT_TRUE(
        ends[0]->GetOtherEnd()->QueryInterface(kVYRNetworkTunnelOccupantIID, back.AsPPVoid()));
    // The link must lead to the very object loaded as the second end, not to another copy of it.
    EXPECT_EQ(back.get(), ends[1].get());
    back = nullptr;
    for (auto& end : ends)
        end->GetOtherEnd()->Shutdown();

    // One end shut down lets go of the other only.
    Deliver();
    // Linked ends hold counted references to each other, a cycle that keeps both alive until one
    // lets go. Shutting a down drops its hold on b, so b's count falls by one; a's count stays,
    // because b still points to it.
    const Uint32 countA = CountOf(static_cast<cIVYRNetworkOccupant*>(a.get()));
    const Uint32 countB = CountOf(static_cast<cIVYRNetworkOccupant*>(b.get()));
    EXPECT_TRUE(a->Shutdown());
    Deliver();
    EXPECT_EQ(a->GetOtherEnd(), nullptr);
    EXPECT_EQ(b->GetOtherEnd(), a.get());
    EXPECT_EQ(CountOf(static_cast<cIVYRNetworkOccupant*>(b.get())), countB - 1);
    EXPECT_EQ(CountOf(static_cast<cIVYRNetworkOccupant*>(a.get())), countA);
    // The second end lets go too, which drops the last link of the pair.
    b->Shutdown();
}

// An end without a partner must load with a null link and not be refused.
TEST_F(PreBuiltOccupant, ATunnelEndNeverLinkedSavesNoOtherEnd)
{
    cKWRefPtr<cVYRNetworkTunnelOccupant> lone =
        MakePreBuilt<cVYRNetworkTunnelOccupant>({0, 0, 0, 0});
    // Set after the piece was initialised, so the flag goes into the saved record. The Init of the
    // loaded piece must then take it off.
    lone->SetFlags(kVYRNetworkFlagTranslucent);
    cKWRefPtr<cVYRNetworkTunnelOccupant> loaded =
        SaveAndLoadPiece<cVYRNetworkTunnelOccupant>(static_cast<cIVYRNetworkOccupant*>(lone.get()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetOtherEnd(), nullptr);
    EXPECT_TRUE(loaded->Init());
    EXPECT_FALSE(loaded->HasAnyFlag(kVYRNetworkFlagTranslucent)) << "a portal is never translucent";
}

namespace
{

// Pre-built pieces in a city with a terrain and a network manager.
class cBridgeFxEffect final : public cEffectDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    void Start(Uint32) override { running = true; }
    void Stop(Uint32) override { running = false; }
    bool IsRunning() const override { return running; }
    // Keeps the last transform, so that a test can see where the effect was put.
    void SetTransform(const cVYRModelTransform& t) override { placed = t; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    void Place(const cVYRModelTransform&) override {}
    Uint32 refs = 0;
    bool running = false;
    cVYRModelTransform placed;
};

// Notes the name of every effect asked for and keeps the effects made, in the same order, until
// the manager itself goes.
class cBridgeFxEffects final : public cEffectsManagerStandIn
{
public:
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        names.emplace_back(name);
        // Each effect has an allocation of its own, so pointers handed out stay valid while the
        // vector grows.
        made.push_back(std::make_unique<cBridgeFxEffect>());
        // The caller receives the effect with one reference already counted for it, so a count of
        // zero later means that it was given back.
        made.back()->AddRef();
        *out = made.back().get();
        return true;
    }
    using cIVYREffectsManager::CreateEffect;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<cBridgeFxEffect>> made;
};

// A bridge model with a spray point two units above its origin.
class cBridgeFxModel final : public cTestModelInstance
{
public:
    cBridgeFxModel() : cTestModelInstance(1, {-8, 0, -8, 8, 4, 8})
    {
        // The member model is built before the constructor's body runs, so its animation info can
        // be filled here. The point lies at y = 2, and the region name fx_spray leads to an effect
        // asked for as spray, without the prefix.
        cVYRModelRegionPoint point;
        point.values[1] = 2.0f;
        model->GetAnimInfo()->regions["fx_spray"].push_back(point);
    }
    cIVYRModelResource* GetSourceModel() const override { return model.get(); }
    cKWRefPtr<cTestModelResource> model{new cTestModelResource({-8, 0, -8, 8, 4, 8})};
};

class PreBuiltOccupantCity : public cRecordingNetworkManagerTest
{
protected:
    void TearDown() override
    {
        // What is still queued is delivered while the city and the statics exist; the base class
        // takes its part down last.
        messages->ProcessQueue(1000);
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        cRecordingNetworkManagerTest::TearDown();
    }
};

} // namespace

// GetDecal tells what decal the piece wants, GetDecalHandle what became of it in a layer. A decal
// is wanted when the piece is visible and the detail level is at least 3; level 2 gives none.
TEST_F(PreBuiltOccupantCity, TheDecalFollowsVisibilityDetailAndOrientation)
{
    struct sCase
    {
        const char* name;
        Uint8 occupantFlags;
        Sint8 detail;
        Uint32 decalTexture;
        Uint8 orientation;
        bool water;
        bool built;
        Uint32 texture;
        // The decal turns against the piece: orientation 1 asks for 3 quarter turns, and 2 for 2.
        // A mirrored piece starts half a turn on, so 0x80 asks for 2.
        Uint8 quarterTurns;
        Uint32 layer;
    } cases[] = {
        {"hidden", kVYROccupantFlagFiled, 3, 0, 0, false, false, 0, 0, 0},
        {"low detail", kVYROccupantFlagFiled | kVYROccupantFlagVisible, 2, 0, 0, false, false, 0, 0,
         0},
        {"the piece's texture", kVYROccupantFlagFiled | kVYROccupantFlagVisible, 3, 0, 1, false,
         true, 0x5100, 3, 0},
        {"mirrored", kVYROccupantFlagFiled | kVYROccupantFlagVisible, 3, 0, 0x80, false, true,
         0x5100, 2, 0},
        {"its own decal over water", kVYROccupantFlagFiled | kVYROccupantFlagVisible, 3, 0x6200, 2,
         true, true, 0x6200, 2, 1},
    };
    for (const sCase& c : cases)
    {
        // The terrain is shared by all rows, so the water of the row before must go first. Water
        // under the cell moves the decal from layer 0 to layer 1.
        terrain.water.clear();
        if (c.water)
            terrain.water.insert({2, 3});
        cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 0, 0, 0});
        piece->SetTexture(0x5100, c.orientation);
        // A decal texture of its own goes before the piece's texture, so this row expects 0x6200
        // although 0x5100 is set too.
        if (c.decalTexture)
            piece->SetDecalTexture(c.decalTexture, c.orientation);
        piece->SetFlagByte(c.occupantFlags);
        // The detail level is set last, because that call builds the decal from the textures and
        // flags already on the piece.
        piece->OnDrawDetailLevel(c.detail);
        cPreBuilt::sDecal decal;
        EXPECT_EQ(piece->GetDecal(decal), c.built) << c.name;
        // Two values must be kept apart: the first says that a decal was asked for but this layer
        // holds none, the second that none is wanted.
        EXPECT_EQ(piece->GetDecalHandle(0),
                  c.built ? kVYRPreBuiltDecalMissing : kVYRPreBuiltNoDecal)
            << c.name << ": this terrain has no decal layers";
        if (!c.built)
            continue;
        EXPECT_EQ(decal.textureId, c.texture) << c.name;
        EXPECT_EQ(decal.quarterTurns, c.quarterTurns) << c.name;
        EXPECT_EQ(decal.layer, c.layer) << c.name;
        EXPECT_EQ(decal.centerX, 40) << c.name;
        EXPECT_EQ(decal.centerZ, 56) << c.name;
        EXPECT_EQ(decal.size, 16) << c.name;

        // Hidden again, the decal goes.
        piece->SetFlagByte(kVYROccupantFlagFiled);
        EXPECT_FALSE(piece->GetDecal(decal)) << c.name;
        EXPECT_EQ(piece->GetDecalHandle(1), kVYRPreBuiltNoDecal) << c.name;
    }
}

// The rows fit this reading: a run piece gets no decal while its lowest corner is at most 8 and
// its corners differ by less than 6. Heights 2 and 7.5 differ by 5.5 and give none, 2 and 8 differ
// by 6 and give one, and a lowest corner of 8.5 is high enough by itself. Highways and pieces not
// of the run kind are exempt.
TEST_F(PreBuiltOccupantCity, ARaisedPieceNearTheGroundGetsNoDecal)
{
    struct sCase
    {
        Uint32 flags;
        Float32 heights[4];
        bool built;
    } cases[] = {
        {kVYRNetworkFlagRunKind, {8, 8, 8, 8}, false},
        {kVYRNetworkFlagRunKind, {2, 7.5f, 2, 2}, false},
        {kVYRNetworkFlagRunKind, {2, 8, 2, 2}, true},
        {kVYRNetworkFlagRunKind, {8.5f, 9, 9, 9}, true},
        {kVYRNetworkFlagRunKind | (1u << kVYRNetworkHighway), {2, 2, 2, 2}, true},
        {0, {2, 2, 2, 2}, true},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cPreBuilt> piece = MakePreBuilt(c.heights, c.flags);
        piece->SetTexture(0x5100, 0);
        piece->SetFlagByte(kVYROccupantFlagFiled | kVYROccupantFlagVisible);
        // As before, this is the call that builds the decal, so it follows the heights, texture
        // and flags.
        piece->OnDrawDetailLevel(3);
        cPreBuilt::sDecal decal;
        EXPECT_EQ(piece->GetDecal(decal), c.built) << c.flags << " " << c.heights[0];
    }
}

// The limit is strict: at a depth of 12 nothing plays, at 12.01 the effects do. A bridge without a
// model plays none, however deep the water.
TEST_F(PreBuiltOccupantCity, BridgeEffectsPlayOnlyOverWaterDeeperThanTwelve)
{
    struct sCase
    {
        Float32 depth;
        bool model;
        bool playing;
    } cases[] = {
        {12.0f, true, false},
        {12.01f, true, true},
        {0.0f, true, false},
        {30.0f, false, false},
    };
    for (const sCase& c : cases)
    {
        terrain.waterDepths.clear();
        // The cell centre (40, 56) is nearest vertex (3, 4).
        terrain.waterDepths[4 * (terrain.cellsX + 1) + 3] = c.depth;
        cKWRefPtr<cVYRNetworkBridgeOccupant> bridge =
            MakePreBuilt<cVYRNetworkBridgeOccupant>({0, 0, 0, 0});
        cKWRefPtr<cKWExemplar> model(new cKWExemplar());
        // What counts here is whether the object is null: even an exemplar, which is no drawable,
        // is taken as a model.
        bridge->OnModelCreated(c.model ? static_cast<cIKWExemplar*>(model.get()) : nullptr);
        EXPECT_EQ(bridge->AreEffectsPlaying(), c.playing) << c.depth;
        EXPECT_TRUE(bridge->Shutdown());
        EXPECT_FALSE(bridge->AreEffectsPlaying());
    }
}

// The effect is created at both depths but started at 30 only. It belongs to the model that asked
// for it, and a new model or a shutdown gives it back.
TEST_F(PreBuiltOccupantCity, BridgeEffectsComeFromTheModelAndStartOnlyOverDeepWater)
{
    cBridgeFxEffects effects;
    // The city keeps a bare pointer to this local object, so it is taken out at the end of the
    // test.
    testCity->subsystems[kVYRSubsystemEffectsManager] = &effects;
    for (const Float32 depth : {30.0f, 5.0f})
    {
        terrain.waterDepths.clear();
        terrain.waterDepths[4 * (terrain.cellsX + 1) + 3] = depth;
        cKWRefPtr<cVYRNetworkBridgeOccupant> bridge =
            MakePreBuilt<cVYRNetworkBridgeOccupant>({0, 0, 0, 0});
        cKWRefPtr<cBridgeFxModel> model(new cBridgeFxModel());
        model->transform.translation[1] = 10.0f;
        // The kind says that the translation is set; the height of 10 given above goes with it.
        model->transform.kind = cVYRModelTransform::kTranslationSet;
        bridge->OnModelCreated(static_cast<cIVYRModelDrawable*>(model.get()));
        ASSERT_EQ(bridge->GetEffects().GetOwner(), model.get());
        // A plain pointer, good until the test ends, because the manager and not the bridge owns
        // the effect.
        cBridgeFxEffect* spray = effects.made.back().get();
        EXPECT_EQ(effects.names.back(), "spray");
        EXPECT_EQ(spray->running, depth > 12.0f) << depth;
        // The model stands at 10 and its spray point 2 above the origin, so the effect must be
        // placed at 12.
        if (spray->running)
            EXPECT_FLOAT_EQ(spray->placed.translation[1], 12.0f);

        // The next model takes the place of the first.
        cKWRefPtr<cBridgeFxModel> next(new cBridgeFxModel());
        bridge->OnModelCreated(static_cast<cIVYRModelDrawable*>(next.get()));
        // The bridge has given the first model's effect back, and has stopped it as well, in the
        // row where it was running.
        EXPECT_EQ(spray->refs, 0u);
        EXPECT_FALSE(spray->running);
        EXPECT_EQ(bridge->GetEffects().GetOwner(), next.get());
        EXPECT_TRUE(bridge->Shutdown());
        EXPECT_EQ(bridge->GetEffects().GetEntryCount(), 0u);
        EXPECT_EQ(bridge->GetEffects().GetOwner(), nullptr);
    }
    testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
}

// Only the kind with a visual state reacts: a plain pre-built piece takes the call but does not
// set the flag.
TEST_F(PreBuiltOccupantCity, ABridgeSwitchesItsVisualState)
{
    cKWRefPtr<cVYRNetworkBridgeOccupant> bridge =
        MakePreBuilt<cVYRNetworkBridgeOccupant>({0, 0, 0, 0});
    EXPECT_FALSE(bridge->GetVisualState());
    bridge->SetVisualState(true);
    EXPECT_TRUE(bridge->HasAllFlags(kVYRNetworkFlagVisualState));
    cKWRefPtr<cPreBuilt> plain = MakePreBuilt({0, 0, 0, 0});
    plain->SetVisualState(true);
    EXPECT_FALSE(plain->HasAnyFlag(kVYRNetworkFlagVisualState));
}

namespace
{

// Textures of 64 x 64 pixels, which a decal list needs to place a shadow.
class cPreBuiltDecalTextures : public cModelTestTextures
{
public:
    // The size is the same whatever texture is passed, so the decal lists get usable dimensions
    // without real images.
    void GetTextureInfo(cVYRTexture*, cVYRTextureInfo* out) override
    {
        out->width = out->height = 64;
        out->levels = 1;
    }
};

// A scene lighting that is night until told otherwise.
class cPreBuiltNightLighting : public cTestLighting
{
public:
    bool IsNight() const override { return night; }
    bool night = true;
};

// Pre-built pieces in a city whose terrain lays their decals in real decal lists, with the
// textures 0x5100 and 0x6200.
class PreBuiltOccupantDecals : public PreBuiltOccupantCity
{
protected:
    void SetUp() override
    {
        PreBuiltOccupantCity::SetUp();
        // Each key maps to a texture name of the same number, so TextureOf can be compared
        // directly with the key a piece was given.
        textures->byKey = {{0x5100, 0x5100}, {0x6200, 0x6200}};
        ASSERT_TRUE(frameWork.AddSystemService(textures));
        for (auto& layer : view.layers)
        {
            layer = new cVYRDecalShadowList();
            layer->Init(&owner, &terrain, false, false);
        }
        // The view is joined to the terrain last, once both layers have been set up and can take
        // decals.
        terrain.view = &view;
    }
    void TearDown() override
    {
        // The view is cut off from the terrain before its layers shut down, so nothing can reach
        // them through the terrain afterwards. The textures follow, and the city goes last.
        terrain.view = nullptr;
        for (auto& layer : view.layers)
            layer->Shutdown();
        frameWork.RemoveSystemService(textures);
        PreBuiltOccupantCity::TearDown();
    }
    // The piece over cell (2, 3) shown at a detail that wants its decal.
    static cKWRefPtr<cPreBuilt> ShownPiece(Uint8 orientation)
    {
        cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 0, 0, 0});
        piece->SetTexture(0x5100, orientation);
        piece->SetFlagByte(kVYROccupantFlagFiled | kVYROccupantFlagVisible);
        // This call lays the decal, so the texture and the visible flag have to be in place before
        // it.
        piece->OnDrawDetailLevel(3);
        return piece;
    }
    // The records the layer would draw.
    std::vector<Uint32> Records(Uint32 layer)
    {
        std::vector<Uint32> out;
        view.layers[layer]->CollectVisible(out);
        return out;
    }
    // The one record of the layer; null unless there is exactly one.
    const cVYRDecalRecord* OnlyRecord(Uint32 layer)
    {
        const std::vector<Uint32> records = Records(layer);
        // Null for several records as well as for none, so a shadow laid twice fails the test as
        // surely as one left out.
        return records.size() == 1 ? view.layers[layer]->GetRecord(Sint32(records[0])) : nullptr;
    }
    static Uint32 TextureOf(const cVYRDecalRecord& record)
    {
        return record.texture && record.texture->names ? record.texture->names[0] : 0;
    }
    // The texture coordinates (u, v) of a point on the ground.
    static std::pair<Float32, Float32> TextureAt(const cVYRDecalRecord& record, Float32 x,
                                                 Float32 z)
    {
        // Entries 0, 8 and 12 give u, and 1, 9 and 13 give v. The height terms are left out, which
        // is right for these flat cells at height 0.
        const Float32* m = record.textureMatrix;
        return {x * m[0] + z * m[8] + m[12], x * m[1] + z * m[9] + m[13]};
    }
    static bool IsPlaced(Sint32 handle)
    {
        // A handle is a real place in a layer if it is neither the value for no decal wanted nor
        // the value for wanted but absent from this layer.
        return handle != kVYRPreBuiltNoDecal && handle != kVYRPreBuiltDecalMissing;
    }

    cKWRefPtr<cPreBuiltDecalTextures> textures{new cPreBuiltDecalTextures()};
    cFlatGroundDecalOwner owner;
    cLayeredTerrainView view;
};

} // namespace

// Rotation is given in whole turns: orientation 1 gives 0.75, that is three quarter turns the
// other way. A mirrored piece counts up from a half, so 0x80 gives 0.5 and 0x81 gives 0.75.
TEST_F(PreBuiltOccupantDecals, AShownPieceLaysItsShadowInTheLayerOfItsCell)
{
    struct sCase
    {
        const char* name;
        Uint8 orientation;
        bool water;
        Uint32 layer;
        Float32 turns;
    } cases[] = {
        {"straight", 0, false, 0, 0.0f},
        {"a quarter turn", 1, false, 0, 0.75f},
        {"over water", 2, true, 1, 0.5f},
        {"mirrored", 0x80, false, 0, 0.5f},
        {"mirrored over water", 0x81, true, 1, 0.75f},
    };
    for (const sCase& c : cases)
    {
        terrain.water.clear();
        if (c.water)
            terrain.water.insert({2, 3});
        cKWRefPtr<cPreBuilt> piece = ShownPiece(c.orientation);
        const Sint32 handle = piece->GetDecalHandle(c.layer);
        ASSERT_TRUE(IsPlaced(handle)) << c.name << ": " << handle;
        // There are two layers, so 1 - c.layer is the other one. It must report the decal as
        // absent there, not as unwanted.
        EXPECT_EQ(piece->GetDecalHandle(1 - c.layer), kVYRPreBuiltDecalMissing) << c.name;
        cIVYRDecalShadowList* layer = view.layers[c.layer].get();
        cVYRDecalPlacement placement;
        layer->GetPlacement(handle, placement);
        EXPECT_EQ(placement.centreX, 40.0f) << c.name;
        EXPECT_EQ(placement.centreZ, 56.0f) << c.name;
        EXPECT_EQ(placement.width, 16.0f) << c.name;
        EXPECT_EQ(placement.rotation, c.turns) << c.name;
        const cVYRDecalRecord* record = OnlyRecord(c.layer);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->flags, cVYRDecalRecord::kEnabled | cVYRDecalRecord::kShadow) << c.name;
        EXPECT_EQ(TextureOf(*record), 0x5100u) << c.name;
        // The cell rectangle excludes its upper ends, so cell (2, 3) is covered when x0 <= 2 < x1
        // and z0 <= 3 < z1.
        EXPECT_TRUE(record->cellRect.x0 <= 2 && 2 < record->cellRect.x1 &&
                    record->cellRect.z0 <= 3 && 3 < record->cellRect.z1)
            << c.name;
        EXPECT_TRUE(Records(1 - c.layer).empty()) << c.name;
        // Takes the shadow out of the layer, so that OnlyRecord finds a single one in the next
        // row.
        EXPECT_TRUE(piece->Shutdown());
    }
}

// A mirrored piece's shadow is the half-turned one read from the other side: u as it is, v flipped.
TEST_F(PreBuiltOccupantDecals, AMirroredPiecesShadowIsFlipped)
{
    // Orientation 2 and the mirrored 0x80 both lay their shadow half a turn round, so any
    // difference between the two records comes from the mirroring.
    cKWRefPtr<cPreBuilt> turned = ShownPiece(2);
    const cVYRDecalRecord* half = OnlyRecord(0);
    ASSERT_NE(half, nullptr);
    // Copied by value, because the record belongs to the layer and is not to be relied on once the
    // piece has shut down.
    const cVYRDecalRecord halfTurned = *half;
    EXPECT_TRUE(turned->Shutdown());
    cKWRefPtr<cPreBuilt> mirrored = ShownPiece(0x80);
    const cVYRDecalRecord* flipped = OnlyRecord(0);
    ASSERT_NE(flipped, nullptr);
    // The mapping is a plane one, so three points that are not in a line settle it for the whole
    // cell.
    for (const auto& [x, z] : {std::pair{33.0f, 50.0f}, {46.0f, 51.0f}, {40.0f, 63.0f}})
    {
        const auto [u, v] = TextureAt(halfTurned, x, z);
        const auto [mu, mv] = TextureAt(*flipped, x, z);
        EXPECT_NEAR(mu, u, 1e-5f) << x << " " << z;
        // Flipping v about the middle of the texture sends 0.25 to 0.75, hence 1 - v.
        EXPECT_NEAR(mv, 1.0f - v, 1e-5f) << x << " " << z;
    }
    EXPECT_TRUE(mirrored->Shutdown());
}

TEST_F(PreBuiltOccupantDecals, TheShadowGoesWhenNoLongerWantedOrWhenThePieceGoes)
{
    struct sCase
    {
        const char* name;
        // A plain function pointer is enough, since none of these lambdas captures anything.
        void (*drop)(cPreBuilt& piece, cVYROccupantManager& occupants);
    } cases[] = {
        {"hidden",
         [](cPreBuilt& piece, cVYROccupantManager&) { piece.ClearFlags(kVYROccupantFlagVisible); }},
        {"low detail", [](cPreBuilt& piece, cVYROccupantManager&) { piece.OnDrawDetailLevel(2); }},
        {"taken out of the city", [](cPreBuilt& piece, cVYROccupantManager& occupants)
         { occupants.RemoveOccupant(&piece, false, 0); }},
        {"taken out and shut down", [](cPreBuilt& piece, cVYROccupantManager& occupants)
         { occupants.RemoveOccupant(&piece, true, 0); }},
        {"shut down in the city", [](cPreBuilt& piece, cVYROccupantManager&) { piece.Shutdown(); }},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 0, 0, 0});
        piece->SetTexture(0x5100, 0);
        // The visible flag goes on before the insertion, so the detail level set afterwards lays a
        // decal for a piece already in the city.
        piece->SetFlags(kVYROccupantFlagVisible);
        ASSERT_TRUE(occupants->InsertOccupant(piece.get(), 0)) << c.name;
        piece->OnDrawDetailLevel(3);
        ASSERT_TRUE(IsPlaced(piece->GetDecalHandle(0))) << c.name;
        ASSERT_EQ(Records(0).size(), 1u) << c.name;

        c.drop(*piece, *occupants);
        // Both handles return to the value for no decal wanted. Had they kept the other one, the
        // piece would seem to have asked already and would not ask again by itself.
        EXPECT_EQ(piece->GetDecalHandle(0), kVYRPreBuiltNoDecal) << c.name;
        EXPECT_EQ(piece->GetDecalHandle(1), kVYRPreBuiltNoDecal) << c.name;
        EXPECT_TRUE(Records(0).empty()) << c.name;
        // Clears up after the rows that left the piece in the city. For those that took it out,
        // this call comes a second time.
        occupants->RemoveOccupant(piece.get(), true, 0);
    }
}

TEST_F(PreBuiltOccupantDecals, AskedToRebuildThePieceReplacesItsShadowAndOtherwiseKeepsIt)
{
    cTestLighting lighting;
    struct sCase
    {
        const char* name;
        // Held in std::function because the lighting row captures a local object.
        std::function<void(cPreBuilt&)> rebuild;
    } cases[] = {
        {"a new detail level", [](cPreBuilt& piece) { piece.OnDrawDetailLevel(4); }},
        {"new lighting", [&](cPreBuilt& piece) { piece.ApplyLighting(lighting); }},
        {"a visual state", [](cPreBuilt& piece) { piece.SetVisualState(true); }},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cPreBuilt> piece = ShownPiece(0);
        // A new decal texture does not touch the shadow already laid; the record still shows
        // 0x5100 until something forces a rebuild.
        piece->SetDecalTexture(0x6200, 0);
        // A held decal stays as it is through flag changes.
        piece->SetFlags(kVYROccupantFlagShown);
        const cVYRDecalRecord* record = OnlyRecord(0);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(TextureOf(*record), 0x5100u) << c.name;

        // All three calls force a rebuild. SetVisualState does so even on a plain piece, which
        // does not take the visual state flag itself.
        c.rebuild(*piece);
        // Fetched anew, because the pointer from before the rebuild belongs to the shadow that was
        // replaced. That one record is found also proves that the old shadow went.
        record = OnlyRecord(0);
        ASSERT_NE(record, nullptr) << c.name << ": the old one goes";
        EXPECT_EQ(TextureOf(*record), 0x6200u) << c.name;
        EXPECT_TRUE(IsPlaced(piece->GetDecalHandle(0))) << c.name;
        EXPECT_TRUE(piece->Shutdown());
        EXPECT_TRUE(Records(0).empty()) << c.name;
    }
}

// A texture the terrain's textures lack leaves no decal, yet the piece remembers it asked.
TEST_F(PreBuiltOccupantDecals, AShadowWithoutItsTextureIsAskedForOnlyWhenForced)
{
    // The texture 0x7700 is not among the two that SetUp provides, so the layer cannot lay this
    // decal.
    cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 0, 0, 0});
    piece->SetTexture(0x7700, 0);
    piece->SetFlagByte(kVYROccupantFlagFiled | kVYROccupantFlagVisible);
    piece->OnDrawDetailLevel(3);
    // The layer of the cell was asked and returned its own value for failure, while the other
    // layer was not asked and reads as absent.
    EXPECT_EQ(piece->GetDecalHandle(0), kVYRNoDecal);
    EXPECT_EQ(piece->GetDecalHandle(1), kVYRPreBuiltDecalMissing);
    EXPECT_TRUE(Records(0).empty());
    // Now the texture exists, but a flag change does not make the piece ask again. A new detail
    // level does, and the shadow appears.
    textures->byKey[0x7700] = 0x7700;
    piece->SetFlags(kVYROccupantFlagShown);
    EXPECT_TRUE(Records(0).empty()) << "asked once, not again unforced";
    piece->OnDrawDetailLevel(4);
    EXPECT_EQ(Records(0).size(), 1u);
    EXPECT_TRUE(piece->Shutdown());
}

// At night the piece wants no decal at all, so both handles read as none wanted although it is
// visible and detailed enough.
TEST_F(PreBuiltOccupantDecals, NoShadowIsLaidAtNight)
{
    cTestRenderScene scene;
    cPreBuiltNightLighting lighting;
    scene.lighting = &lighting;
    // The scene is installed before any piece is made, because a piece looks at its lighting both
    // when it starts and when its detail level is set.
    VYRSetCurrent3DRender(&scene);
    cKWRefPtr<cPreBuilt> piece = ShownPiece(0);
    cPreBuilt::sDecal decal;
    EXPECT_FALSE(piece->GetDecal(decal));
    EXPECT_EQ(piece->GetDecalHandle(0), kVYRPreBuiltNoDecal);
    EXPECT_EQ(piece->GetDecalHandle(1), kVYRPreBuiltNoDecal);
    EXPECT_TRUE(Records(0).empty());

    // Daylight lays it; the next night takes it away.
    lighting.night = false;
    // Changing the lighting object does nothing by itself; the piece looks at it again when the
    // lighting is applied.
    piece->ApplyLighting(lighting);
    EXPECT_EQ(Records(0).size(), 1u);
    lighting.night = true;
    piece->ApplyLighting(lighting);
    EXPECT_TRUE(Records(0).empty());
    EXPECT_EQ(piece->GetDecalHandle(0), kVYRPreBuiltNoDecal);

    // A piece with a visual state starts in the night's.
    cKWRefPtr<cVYRNetworkBridgeOccupant> bridge =
        MakePreBuilt<cVYRNetworkBridgeOccupant>({0, 0, 0, 0});
    // The visual state is chosen when the piece is initialised: a bridge made at night starts with
    // it on, one made by day with it off.
    EXPECT_TRUE(bridge->GetVisualState());
    lighting.night = false;
    cKWRefPtr<cVYRNetworkBridgeOccupant> dayBridge =
        MakePreBuilt<cVYRNetworkBridgeOccupant>({0, 0, 0, 0});
    EXPECT_FALSE(dayBridge->GetVisualState());
    EXPECT_TRUE(piece->Shutdown());
    EXPECT_TRUE(bridge->Shutdown());
    EXPECT_TRUE(dayBridge->Shutdown());
    // The scene is a local object, so the global pointer is cleared after the pieces have shut
    // down.
    VYRSetCurrent3DRender(nullptr);
}

namespace
{

// Pieces whose main model 0x1234 and extra model 0x55 are generated models found by the
// resource manager.
class PreBuiltOccupantModels : public cNetworkOccupantTest
{
protected:
    void SetUp() override
    {
        cNetworkOccupantTest::SetUp();
        rig = std::make_unique<cModelReadRig>();
        bool read = false;
        model = rig->Read(TestSquareModel(), read);
        // Set again once the rig has been made and used, so that this fixture's framework is the
        // current one. This stands before the check of the read, because a failed assertion leaves
        // SetUp at once.
        KWSetFrameWork(&frameWork);
        ASSERT_TRUE(read);
        ASSERT_TRUE(frameWork.AddSystemService(resources));
        // One model is filed under both instances; the tests tell main and extra apart by key and
        // by the objects made from them.
        for (Uint32 instance : {0x1234u, 0x55u})
            ASSERT_TRUE(resources->AddResourceWithKey(
                {kVYRModelResourceType, kVYRModelResourceGroup, instance},
                static_cast<cIKWPersistResource*>(model.get())));
    }
    void TearDown() override
    {
        // The manager leaves the framework and is released before the model, and the model before
        // the rig that read it. The framework is then made current again for the base class.
        frameWork.RemoveSystemService(resources);
        resources.Reset();
        model.Reset();
        rig.reset();
        KWSetFrameWork(&frameWork);
        cNetworkOccupantTest::TearDown();
    }
    static cVYRModelTransform Placement(const cVYRModelInstance& instance)
    {
        cVYRModelTransform transform;
        instance.GetTransform(transform);
        return transform;
    }

    std::unique_ptr<cModelReadRig> rig;
    cKWRefPtr<cVYRModelResource> model;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
};

} // namespace

// The piece is asked for its render objects with room in the list. They come in the order own
// object, main model, extra model, so the count is 3, or 2 when the extra model 0x66 is not found.
TEST_F(PreBuiltOccupantModels, CollectingMakesTheMainAndExtraModelsAndShutdownReleasesThem)
{
    cVYRViewTransform view;
    // The view is turned by 0.3 in every row, but only an exemplar with the view yaw property
    // makes the model turn back by -0.3.
    view.yaw = 0.3f;
    VYRSetCurrentViewTransform(&view);
    struct sCase
    {
        const char* name;
        bool viewYaw;
        Uint8 orientation;
        Uint32 extraModelId;
        Float32 yaw;
    } cases[] = {
        {"own heading", false, 0, 0x55, 0.0f},
        {"against the view", true, 0, 0x55, -0.3f},
        {"mirrored against the view", true, 0x80, 0x55, -0.3f},
        {"an extra model that does not load", false, 0, 0x66, 0.0f},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        SetPropertyUint32Array(exemplar->GetPropertySet(), kPreBuiltModelKeys,
                               {kVYRModelResourceType, kVYRModelResourceGroup, 0x1234});
        if (c.viewYaw)
            SetPropertyBool(exemplar->GetPropertySet(), kVYRPropPreBuiltViewYaw, true);
        cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 0, 0, 0});
        piece->SetPreBuiltModel(exemplar.get(), c.orientation, {1, 2, 3});
        piece->SetExtraModel(c.extraModelId, 0.5f, 4, 5, 6);
        piece->SetTranslucency(true, 0x80);
        cIVYRRenderObject* list[4] = {};
        Uint32 count = 0;
        piece->GetRenderObjects(1, 0, list, 4, count);
        const bool extra = c.extraModelId == 0x55;
        ASSERT_EQ(count, extra ? 3u : 2u) << c.name;
        const cVYRModelInstance* main = piece->GetMainModel();
        ASSERT_NE(main, nullptr) << c.name;
        EXPECT_EQ(list[1], main->GetModel()) << c.name;
        // The owner is compared as the cIKWUnknown reached through cIVYROccupant: with several
        // interface bases, the address can depend on the path taken.
        EXPECT_EQ(main->GetOwner(),
                  static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(piece.get())))
            << c.name;

        // The piece over cell (2, 3) has its centre at (40, 0, 56).
        const cVYRModelTransform placed = Placement(*main);
        // The centre (40, 0, 56) plus the model offset (1, 2, 3) gives (41, 2, 59).
        EXPECT_EQ(placed.translation[0], 41.0f) << c.name;
        EXPECT_EQ(placed.translation[1], 2.0f) << c.name;
        EXPECT_EQ(placed.translation[2], 59.0f) << c.name;
        // Mirroring negates the first row of the rotation and leaves the third alone, so the
        // checks on row 0 carry the sign and the one on row 2 does not.
        const Float32 mirror = c.orientation & 0x80 ? -1.0f : 1.0f;
        EXPECT_NEAR(placed.rotation[0][0], mirror * std::cos(c.yaw), 1e-6f) << c.name;
        EXPECT_NEAR(placed.rotation[0][2], mirror * std::sin(c.yaw), 1e-6f) << c.name;
        EXPECT_NEAR(placed.rotation[2][0], -std::sin(c.yaw), 1e-6f) << c.name;
        cVYRModelDrawInfo info;
        main->GetRenderSettings(info);
        EXPECT_TRUE(info.bits & cVYRModelDrawInfo::kAlphaBlended) << c.name;
        // The translucency byte becomes a fraction of 255: 0x80 is 128, so the alpha is about
        // 0.502.
        EXPECT_NEAR(info.colour[3], 0x80 / 255.0f, 1e-6f) << c.name;

        const cVYRModelInstance* second = piece->GetExtraModel();
        EXPECT_EQ(second != nullptr, extra) << c.name;
        if (second)
        {
            EXPECT_EQ(list[2], second->GetModel()) << c.name;
            const cVYRModelTransform moved = Placement(*second);
            // The extra offset (4, 5, 6) is added to the main model's place: 41 + 4 = 45 and 59 +
            // 6 = 65.
            EXPECT_EQ(moved.translation[0], 45.0f) << c.name;
            EXPECT_EQ(moved.translation[2], 65.0f) << c.name;
            // The extra yaw of 0.5 is added to the main model's: against the view it is -0.3 + 0.5
            // = 0.2.
            EXPECT_NEAR(moved.rotation[2][2], std::cos(c.yaw + 0.5f), 1e-6f) << c.name;
        }
        // The objects in the list were handed out with a reference each, which the caller has to
        // give back.
        for (Uint32 i = 0; i < count; ++i)
            list[i]->Release();

        EXPECT_TRUE(piece->Shutdown());
        EXPECT_EQ(piece->GetMainModel(), nullptr) << c.name;
        EXPECT_EQ(piece->GetExtraModel(), nullptr) << c.name;
    }
    VYRSetCurrentViewTransform(nullptr);
}

// While the view shows a piece, the renderer holds its main and extra models for the view's zoom
// beside the piece's own render object; hidden or shut down, the piece takes them back.
TEST_F(PreBuiltOccupantModels, AShownPieceHandsItsModelsToTheRenderer)
{
    // View and scene are local objects installed globally; both are taken out at the end, after
    // the piece has shut down.
    cVYRViewTransform view;
    view.zoomIndex = 2;
    VYRSetCurrentViewTransform(&view);
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    SetPropertyUint32Array(exemplar->GetPropertySet(), kPreBuiltModelKeys,
                           {kVYRModelResourceType, kVYRModelResourceGroup, 0x1234});
    cKWRefPtr<cPreBuilt> piece = MakePreBuilt({0, 0, 0, 0});
    piece->SetPreBuiltModel(exemplar.get(), 0, {1, 2, 3});
    piece->SetExtraModel(0x55, 0.5f, 4, 5, 6);
    // Setting the models hands nothing over: the renderer receives them when the piece is marked
    // as shown.
    EXPECT_TRUE(scene.held.empty());

    piece->SetFlags(kVYROccupantFlagShown);
    ASSERT_NE(piece->GetMainModel(), nullptr);
    ASSERT_NE(piece->GetExtraModel(), nullptr);
    // Three objects are held: the piece's own, the main model and the extra model.
    EXPECT_EQ(scene.held.size(), 3u);
    EXPECT_EQ(scene.held.count(piece->GetMainModel()->GetModel()), 1u);
    EXPECT_EQ(scene.held.count(piece->GetExtraModel()->GetModel()), 1u);
    // Collected again, the new models take the old ones' places.
    Uint32 count = 0;
    // Asking again makes new models even with no list to fill. The count must stay at 3, since
    // otherwise the replaced models would remain with the renderer.
    piece->GetRenderObjects(2, 0, nullptr, 0, count);
    EXPECT_EQ(scene.held.size(), 3u);
    EXPECT_EQ(scene.held.count(piece->GetMainModel()->GetModel()), 1u);

    // Hiding takes back all three, and showing the piece again hands over three.
    piece->ClearFlags(kVYROccupantFlagShown);
    EXPECT_TRUE(scene.held.empty());
    piece->SetFlags(kVYROccupantFlagShown);
    EXPECT_EQ(scene.held.size(), 3u);
    EXPECT_TRUE(piece->Shutdown());
    // Shutdown, unlike hiding, takes back the two models alone: 3 - 2 = 1.
    EXPECT_EQ(scene.held.size(), 1u) << "only the piece's own render object";
    VYRSetCurrent3DRender(nullptr);
    VYRSetCurrentViewTransform(nullptr);
}
