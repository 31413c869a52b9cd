/*
 * Checks how a network piece is saved and loaded: what a full record brings back, how older
 * versions are upgraded, and which damaged records are refused. Input is either a live piece from
 * MakePiece or a sHandPiece, whose fields _WriteHandPiece turns into bytes in the order the reader
 * expects. Both kinds usually pass through _SaveAndLoadPiece and a scratch save file, though some
 * tests work on plain byte streams. The owner value, written last as -5, serves as an end mark:
 * getting it back shows that the reader kept in step with all that came before.
 */
#include "framework/cIKWSerializableObject.h"
#include "resdb/cIKWPropertyHolder.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/networks/NetworkOccupantFixture.h"
#include "tests/resdb/PersistObjects.h"

#include <functional>
#include <limits>

namespace
{

using NetworkOccupantRecord = cNetworkOccupantTest;

const cKWPersistResourceKey kPieceRootKey(0x7e5d0801, 0x7e5d0802, 1);

// What a hand-made record holds beyond its version.
struct sHandPiece
{
    Uint16 version = 8;
    Uint32 flags = 0x06000001;
    Uint32 customPathId = 0;
    Float32 offset[2] = {0, 0};
    Uint16 edgeMapVersion = 2;
    // Type byte of the second edge entry. With 1, its word 0x0200 comes back as the rail word; the
    // tests expect 12 to be read and 13 to be refused.
    Uint8 extraType = 1;
    // The count the record claims, kept apart from the number of triangles really written so that
    // a test can make the two disagree.
    Uint32 triangles = 0;
    Uint32 trianglesWritten = 0;
};

// Writes one 24-byte vertex, five floats and then four bytes with alpha last; corners and extra
// triangles share this layout.
void _WriteHandVertex(cIKWWriteStream& out, Float32 x, Float32 z, Uint8 alpha)
{
    for (Float32 value : {x, 0.0f, z, 0.0f, 0.0f})
        out.WriteFloat32(value);
    for (Uint8 value : {Uint8(9), Uint8(8), Uint8(7), alpha})
        out.WriteUint8(value);
}

// Writes the network fields one after another with nothing to name them, so a field left out or of
// the wrong width shifts all that follow. The order has to match what cVYRNetworkOccupant::Read
// takes.
void _WriteHandPiece(cIKWWriteStream& out, const sHandPiece& piece)
{
    out.WriteUint16(piece.version);
    // The base part is written by a real cVYROccupant through its own serializer, so only the
    // network part is made by hand.
    cKWRefPtr<cIKWUnknown> base(cVYROccupant::Create());
    cKWRefPtr<cIKWSerializableObject> serial;
    base->QueryInterface(kKWSerializableObjectIID, serial.AsPPVoid());
    serial->Write(out);
    // Version 4 stores a whole transform: nine floats of an identity matrix, the translation (5,
    // 6, 7), the scale 2 and a word. For later versions a single 0 byte stands in its place.
    if (piece.version == 4)
    {
        for (Float32 value : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 5.f, 6.f, 7.f, 2.f})
            out.WriteFloat32(value);
        out.WriteUint32(0x1234);
    }
    else
        out.WriteUint8(0);
    // Cell (2, 3); corner 0's alpha as a translucent piece left it.
    _WriteHandVertex(out, 32, 48, 0x80);
    _WriteHandVertex(out, 32, 64, 0x80);
    _WriteHandVertex(out, 48, 64, 0x80);
    _WriteHandVertex(out, 48, 48, 0x80);
    out.WriteUint32(0x1200);
    out.WriteUint8(0);
    out.WriteUint32(0);
    out.WriteUint8(0);
    out.WriteUint16(piece.edgeMapVersion);
    out.WriteUint8(1);
    out.WriteUint8(0);
    out.WriteUint32(0x0202);
    out.WriteUint8(piece.extraType);
    out.WriteUint32(0x0200);
    out.WriteUint32(piece.triangles);
    // Each triangle takes 76 bytes: 4 for the texture id and 24 for each of three vertices. The
    // loop runs by trianglesWritten, not by the count stored just before.
    for (Uint32 i = 0; i < piece.trianglesWritten; ++i)
    {
        out.WriteUint32(0x3300);
        for (int k = 0; k < 3; ++k)
            _WriteHandVertex(out, 40, 56, 0x10);
    }
    for (Float32 value : {32.f, 48.f, 0.f, 0.f, 48.f, 64.f})
        out.WriteFloat32(value);
    out.WriteUint32(piece.flags);
    out.WriteUint32(piece.customPathId);
    // Only versions before 7 carry the offset, and only along with a custom path. Written in
    // another case, its 8 bytes would be taken for the fields that follow.
    if (piece.customPathId != 0 && piece.version < 7)
        for (Float32 value : piece.offset)
            out.WriteFloat32(value);
    VYRWriteObjectRef(out, nullptr);
    out.WriteSint64(-5);
}

// The piece read back from a save file that holds the object's record; null when refused.
cKWRefPtr<cVYRNetworkOccupant> _SaveAndLoadPiece(cIKWUnknown* object)
{
    cScratchSaveFile file;
    file.SaveRoot(kPieceRootKey, {object});
    cKWRefPtr<cIVYRNetworkOccupant> loaded;
    // Attach takes over the reference that comes with the loaded object; the pointer returned
    // below adds its own before this one lets go. A null result passes through both casts as null.
    loaded.Attach(static_cast<cIVYRNetworkOccupant*>(
        file.LoadRoot(kPieceRootKey, kVYRNetworkOccupantIID, 1)[0]));
    return cKWRefPtr<cVYRNetworkOccupant>(static_cast<cVYRNetworkOccupant*>(loaded.get()));
}

// The piece read back from a save file that holds the hand-made record; null when refused.
cKWRefPtr<cVYRNetworkOccupant> _LoadHandPiece(const sHandPiece& piece)
{
    // The lambda holds piece by reference, which is enough because the record is written inside
    // _SaveAndLoadPiece, before this function returns. The class id makes the registry create a
    // network occupant to read it.
    cKWRefPtr<cHandMadeRecord> record(new cHandMadeRecord(
        kVYRNetworkOccupantCID, [&](cIKWWriteStream& out) { _WriteHandPiece(out, piece); }));
    return _SaveAndLoadPiece(record.get());
}

TEST_F(NetworkOccupantRecord, AVersion8RecordComesBackWhole)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece(2, 3, 4);
    piece->SetTexture(0x04003500, 0x81);
    piece->SetTextureVariant(3);
    piece->SetOverlayTextureId(0x5500);
    piece->SetEdgeWord(kVYRNetworkRoad, 0x00020002);
    piece->SetEdgeWord(kVYRNetworkRail, 0x02000200);
    const Float32 points[3][3] = {{32, 1, 48}, {32, 2, 64}, {48, 3, 48}};
    const Float32 uvs[3][2] = {{0, 0}, {0, 1}, {1, 0}};
    piece->AddTriangle(points, uvs, {0, 1, 2}, 0x3300);
    piece->SetFlags(kVYRNetworkFlagUsable | kVYRNetworkFlagLightingValid |
                    kVYRNetworkFlagConnectionsBuilt | kVYRNetworkFlagTranslucent | 0x41);
    piece->SetCustomPathId(0x99);
    // The owner value does not fit in 32 bits, so a narrowed field would show. The anchor cell (4,
    // 5) differs from the piece's own cell (2, 3), so getting it back proves that it was stored
    // and not worked out from the corners.
    piece->SetOwnerValue(-123456789012);
    piece->SetAnchorCell(4, 5);
    piece->SetOneWayCode(0x11);

    const cKWRefPtr<cVYRNetworkOccupant> made =
        _SaveAndLoadPiece(static_cast<cIVYRNetworkOccupant*>(piece.get()));
    ASSERT_NE(made, nullptr);
    cVYRNetworkOccupant* loaded = made.get();

    EXPECT_EQ(loaded->GetFlags(), piece->GetFlags() & 0xffff1fff) << "bits 13-15 cleared";
    EXPECT_EQ(loaded->GetTextureId(), 0x04003500u);
    EXPECT_EQ(loaded->GetOrientation(), 0x81);
    EXPECT_EQ(loaded->GetTextureVariant(), 3);
    EXPECT_EQ(loaded->GetOverlayTextureId(), 0x5500u);
    EXPECT_EQ(loaded->GetEdgeWord(kVYRNetworkRoad), 0x00020002u);
    EXPECT_EQ(loaded->GetEdgeWord(kVYRNetworkRail), 0x02000200u);
    EXPECT_EQ(loaded->GetCustomPathId(), 0x99u);
    EXPECT_EQ(loaded->GetOwnerValue(), -123456789012);
    EXPECT_FALSE(loaded->IsManagerTracked()) << "only older records are tracked";
    Uint32 x = 0, z = 0;
    EXPECT_TRUE(loaded->GetAnchorCell(x, z));
    EXPECT_EQ(x, 4u);
    EXPECT_EQ(z, 5u);
    EXPECT_EQ(loaded->GetOneWayCode(), 0x11);
    for (Uint32 k = 0; k < 4; ++k)
    {
        const VYRNetworkVertex& a = piece->GetCorners()[k];
        const VYRNetworkVertex& b = loaded->GetCorners()[k];
        EXPECT_EQ(b.x, a.x);
        EXPECT_EQ(b.y, a.y);
        EXPECT_EQ(b.z, a.z);
        EXPECT_EQ(b.u, a.u);
        EXPECT_EQ(b.v, a.v);
        EXPECT_EQ(b.alpha, 0xff) << "translucency does not survive a load";
    }
    EXPECT_EQ(loaded->GetRenderState().flags & cVYRNetworkOccupant::kRenderStateTranslucent, 0);
    EXPECT_EQ(loaded->GetRenderState().opacity, 1.0f);
    ASSERT_EQ(loaded->GetTriangles().size(), 1u);
    EXPECT_EQ(loaded->GetTriangles()[0].textureId, 0x3300u);
    EXPECT_EQ(loaded->GetTriangles()[0].vertices[1].z, 64);
    EXPECT_EQ(loaded->GetTriangles()[0].vertices[2].u, 1);
    Float32 low[3], high[3], wasLow[3], wasHigh[3];
    loaded->GetBoundingBox(low, high);
    piece->GetBoundingBox(wasLow, wasHigh);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(low[axis], wasLow[axis]);
        EXPECT_EQ(high[axis], wasHigh[axis]);
    }
}

// A loaded box is kept as it was saved; the first triangle after the load measures the whole piece.
TEST_F(NetworkOccupantRecord, TheFirstTriangleAfterALoadMeasuresTheWholePiece)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece(2, 3, 4);
    // The box waits for the next computation, so the saved one is lower than the corners.
    piece->SetCornerHeights({4, 4, 25, 4});
    const cKWRefPtr<cVYRNetworkOccupant> made =
        _SaveAndLoadPiece(static_cast<cIVYRNetworkOccupant*>(piece.get()));
    ASSERT_NE(made, nullptr);
    cVYRNetworkOccupant* loaded = made.get();
    Float32 low[3], high[3];
    loaded->GetBoundingBox(low, high);
    EXPECT_EQ(high[1], 4) << "the saved box";
    // The triangle reaches only height 5. If AddTriangle merely widened the saved box, the top
    // would be 5; 25 shows that the corners were measured again.
    const Float32 points[3][3] = {{40, 5, 56}, {41, 5, 56}, {40, 5, 57}};
    const Float32 uvs[3][2] = {{0, 0}, {0, 1}, {1, 0}};
    loaded->AddTriangle(points, uvs, {0, 1, 2}, 0x3300);
    loaded->GetBoundingBox(low, high);
    EXPECT_EQ(high[1], 25) << "the raised corner";
}

TEST_F(NetworkOccupantRecord, OldFlagWordsTakeTodaysLayout)
{
    struct sCase
    {
        Uint32 old, now;
    };
    // In these cases 0x08000000 appears exactly where the old bit 0x80 is clear: 0x00000001
    // becomes 0x08000001, but 0x00010081 becomes 0x10000001. The last case sets several old bits
    // that all vanish.
    for (const sCase c : {sCase{0x00010081, 0x10000001}, sCase{0x00000001, 0x08000001},
                          sCase{0x00201001, 0x08000101}, sCase{0x04000080, 0x80000000},
                          sCase{0x20000880, 0x02200000}, sCase{0xda020180, 0x00000000}})
        EXPECT_EQ(VYRConvertLegacyNetworkFlags(c.old), c.now) << std::hex << c.old;

    // Versions 4 and 5 convert; 6 reads the word as it stands.
    struct sRecord
    {
        Uint16 version;
        Uint32 stored, loaded;
    };
    for (const sRecord r : {sRecord{4, 0x00010081, 0x10000001}, sRecord{5, 0x00201001, 0x08000101},
                            sRecord{6, 0x10000001, 0x10000001}})
    {
        sHandPiece hand;
        hand.version = r.version;
        hand.flags = r.stored;
        cKWRefPtr<cVYRNetworkOccupant> piece = _LoadHandPiece(hand);
        ASSERT_NE(piece, nullptr) << r.version;
        EXPECT_EQ(piece->GetFlags(), r.loaded) << r.version;
        EXPECT_EQ(piece->GetEdgeWord(kVYRNetworkRail), 0x0200u) << r.version;
        EXPECT_EQ(piece->GetOwnerValue(), -5) << r.version;
        EXPECT_EQ(piece->GetCorners()[0].alpha, 0xff) << r.version;
    }
}

TEST_F(NetworkOccupantRecord, TheOldestTransformTakesEveryPart)
{
    sHandPiece hand;
    hand.version = 4;
    cKWRefPtr<cVYRNetworkOccupant> piece = _LoadHandPiece(hand);
    ASSERT_NE(piece, nullptr);
    const cVYROccupantTransform& transform = piece->GetTransform();
    // The stored word 0x1234 leaves its low byte, 0x34, as the change counter. All three part
    // flags are set although the matrix written is the identity, so a version 4 rotation counts as
    // present whatever its values.
    EXPECT_EQ(transform.changeCounter, 0x34);
    EXPECT_EQ(transform.flags, cVYROccupantTransform::kRotated |
                                   cVYROccupantTransform::kTranslated |
                                   cVYROccupantTransform::kScaled);
    EXPECT_EQ(transform.translation[2], 7);
    EXPECT_EQ(transform.scale, 2);
}

TEST_F(NetworkOccupantRecord, CustomPathsOfOlderRecordsGainAnchorAndTracking)
{
    struct sCase
    {
        Uint16 version;
        bool anchored, tracked;
    };
    // Version 6 stores the offset and so gains an anchor. Version 7 has a custom path but no
    // offset, so it is only tracked. A hand-made version 8 record gets neither.
    for (const sCase c : {sCase{6, true, true}, sCase{7, false, true}, sCase{8, false, false}})
    {
        sHandPiece hand;
        hand.version = c.version;
        hand.customPathId = 0x4321;
        // The centre (40, 56) moved by (-9, 9): cell (1, 4).
        hand.offset[0] = -9;
        hand.offset[1] = 9;
        cKWRefPtr<cVYRNetworkOccupant> piece = _LoadHandPiece(hand);
        ASSERT_NE(piece, nullptr) << c.version;
        EXPECT_EQ(piece->GetCustomPathId(), 0x4321u);
        Uint32 x = 0, z = 0;
        EXPECT_EQ(piece->GetAnchorCell(x, z), c.anchored) << c.version;
        if (c.anchored)
        {
            // 40 - 9 = 31 and 56 + 9 = 65; with 16 units to a cell that gives 1 and 4.
            EXPECT_EQ(x, 1u);
            EXPECT_EQ(z, 4u);
        }
        EXPECT_EQ(piece->IsManagerTracked(), c.tracked) << c.version;
        EXPECT_EQ(piece->GetOwnerValue(), -5) << c.version << ": the record is read to its end";
    }
}

TEST_F(NetworkOccupantRecord, ADamagedOffsetOfAnOlderRecordGivesNoAnchor)
{
    // The centre's z of 56 plus any of these is beyond every cell index, and C++ leaves the
    // conversion of such a float to an integer undefined, so the value has to be checked first.
    // One bad axis is enough to lose the anchor: the x offset stays 0.
    for (const Float32 offset : {std::numeric_limits<Float32>::quiet_NaN(),
                                 std::numeric_limits<Float32>::infinity(), 1e30f})
    {
        sHandPiece hand;
        hand.version = 6;
        hand.customPathId = 0x4321;
        hand.offset[1] = offset;
        cKWRefPtr<cVYRNetworkOccupant> piece = _LoadHandPiece(hand);
        ASSERT_NE(piece, nullptr) << offset;
        Uint32 x = 0, z = 0;
        EXPECT_FALSE(piece->GetAnchorCell(x, z)) << offset;
        EXPECT_TRUE(piece->IsManagerTracked()) << offset;
        EXPECT_EQ(piece->GetOwnerValue(), -5) << offset;
    }
}

TEST_F(NetworkOccupantRecord, AnUpgradedRecordIsWrittenAsVersion8AndKeepsItsTracking)
{
    // A piece saved again before the manager converted it is still waiting after the next load.
    sHandPiece hand;
    hand.version = 6;
    hand.customPathId = 0x4321;
    cKWRefPtr<cVYRNetworkOccupant> piece = _LoadHandPiece(hand);
    ASSERT_NE(piece, nullptr);
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
    ASSERT_TRUE(piece->Write(*out));
    EXPECT_EQ(out->bytes[0], 8) << "written as version 8";

    const cKWRefPtr<cVYRNetworkOccupant> again =
        _SaveAndLoadPiece(static_cast<cIVYRNetworkOccupant*>(piece.get()));
    ASSERT_NE(again, nullptr);
    // The hand-made version 8 record above, with a custom path alone, is not tracked, so the
    // tracking state has to be written out with the piece. The anchor is (2, 3) because the offset
    // was 0: 40 / 16 and 56 / 16, rounded down.
    EXPECT_TRUE(again->IsManagerTracked());
    Uint32 x = 0, z = 0;
    EXPECT_TRUE(again->GetAnchorCell(x, z));
    EXPECT_EQ(x, 2u);
    EXPECT_EQ(z, 3u);
    EXPECT_EQ(again->GetCustomPathId(), 0x4321u);
}

TEST_F(NetworkOccupantRecord, BadRecordsAreRefused)
{
    struct sCase
    {
        const char* what;
        std::function<void(sHandPiece&)> change;
        bool reads;
    };
    const sCase cases[] = {
        {"version 3", [](sHandPiece& h) { h.version = 3; }, false},
        {"a newer version reads as 8", [](sHandPiece& h) { h.version = 9; }, true},
        {"edge map version 3", [](sHandPiece& h) { h.edgeMapVersion = 3; }, false},
        {"an edge entry of type 12", [](sHandPiece& h) { h.extraType = 12; }, true},
        {"an edge entry of type 13", [](sHandPiece& h) { h.extraType = 13; }, false},
        {"two triangles stored", [](sHandPiece& h) { h.triangles = h.trianglesWritten = 2; }, true},
        {"a triangle short", [](sHandPiece& h) { h.triangles = 3; }, false},
    };
    for (const sCase& c : cases)
    {
        sHandPiece hand;
        c.change(hand);
        // Read is called directly on a byte stream, so its return value can be checked; the save
        // file route gives back only an object.
        cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
        _WriteHandPiece(*out, hand);
        cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(out->bytes, true));
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        EXPECT_EQ(piece->Read(*in), c.reads) << c.what;
        if (!c.reads)
            continue;
        // Ending exactly at the last byte shows that no field was skipped or read too wide, also
        // for version 9, which is read in the layout of version 8.
        EXPECT_EQ(in->position, out->bytes.size()) << c.what;
        EXPECT_EQ(piece->GetTriangles().size(), hand.trianglesWritten) << c.what;
        for (const VYRNetworkTriangle& triangle : piece->GetTriangles())
            for (const VYRNetworkVertex& vertex : triangle.vertices)
                EXPECT_EQ(vertex.alpha, 0xff) << c.what;
        EXPECT_EQ(piece->GetOwnerValue(), -5) << c.what;
    }
}

TEST_F(NetworkOccupantRecord, ATriangleCountBeyondTheRecordIsRefusedBeforeReading)
{
    // In a save file the count is weighed against the bytes left: none of the triangles is read.
    sHandPiece hand;
    hand.triangles = 50000000;
    hand.trianglesWritten = 1;
    // The load still gives an object, but its read stopped at the count: it has no triangles, and
    // the owner value at the end of the record was not reached. At 76 bytes each, 50000000
    // triangles would need 3.8 billion bytes.
    cKWRefPtr<cVYRNetworkOccupant> piece = _LoadHandPiece(hand);
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->GetTriangles().empty());
    EXPECT_EQ(piece->GetOwnerValue(), 0);

    // The same triangle data with a matching count loads to the end, so the count alone stopped
    // the first read.
    hand.triangles = 1;
    piece = _LoadHandPiece(hand);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetTriangles().size(), 1u);
    EXPECT_EQ(piece->GetOwnerValue(), -5);
}

} // namespace
