// The stored form of a pole: its connections with their wires and curves, its cell, its
// attachment points, its foundation geometry and its state.
#include "networks/power/cVYRPowerPoleOccupant.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/power/cVYRPowerLineOccupant.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/VYRStreamHelpers.h"

namespace
{

// The fewest bytes that one stored element of each kind takes.
constexpr Uint64 kPowerPoleStoredConnectionBytes = 30;
// One element's smallest size bounds the count in PowerPoleCountFits, so it must not exceed what
// the writer can put out, or good records would be refused.
constexpr Uint64 kPowerPoleStoredReferenceBytes = 4;
constexpr Uint64 kPowerPoleStoredCurveBytes = 4;
constexpr Uint64 kPowerPoleStoredPointBytes = 12;
// Five floats and four colour bytes: 20 + 4.
constexpr Uint64 kPowerPoleStoredVertexBytes = 24;

// Whether a stored count fits in what the record still holds; a count that cannot is damage.
bool PowerPoleCountFits(cIKWReadStream& stream, Uint32 count, Uint64 bytesEach, const char* what)
{
    Uint64 left = 0;
    const bool known = VYRGetBytesLeft(stream, left);
    // The product is taken in 64 bits, so a huge count cannot wrap to a small size. With 1000
    // bytes left, 100 points of 12 bytes need 1200 and are refused. When the stream cannot tell
    // its length, only the general limit applies.
    if (count < kVYRMaxVectorCount && (!known || count * bytesEach <= left))
        return true;
    KWLogError("Error: cVYRPowerPoleOccupant::Read : More %s than the record holds (%08x)\n", what,
               count);
    return false;
}

// Each level is led by its count, the form PowerPoleReadCurves expects: one curve of three points
// takes 4 + 4 + 36 = 44 bytes.
void PowerPoleWriteCurves(cIKWWriteStream& stream,
                          const std::vector<cVYRPowerPoleOccupant::sCurve>& curves)
{
    stream.WriteUint32(static_cast<Uint32>(curves.size()));
    for (const cVYRPowerPoleOccupant::sCurve& curve : curves)
    {
        stream.WriteUint32(static_cast<Uint32>(curve.size()));
        for (const sVYRPoint3& point : curve)
            for (Float32 value : {point.x, point.y, point.z})
                stream.WriteFloat32(value);
    }
}

bool PowerPoleReadCurves(cIKWReadStream& stream, std::vector<cVYRPowerPoleOccupant::sCurve>& curves)
{
    curves.clear();
    Uint32 count = 0;
    stream.ReadUint32(&count);
    if (!PowerPoleCountFits(stream, count, kPowerPoleStoredCurveBytes, "curves"))
        return false;
    // Stops at the first failed read, so a count that passed without a known length cannot keep
    // growing the list.
    for (Uint32 k = 0; k < count && !stream.IsFailed(); ++k)
    {
        Uint32 points = 0;
        stream.ReadUint32(&points);
        // Checked for each curve, since the curves before it have used up part of the record.
        if (!PowerPoleCountFits(stream, points, kPowerPoleStoredPointBytes, "points"))
            return false;
        cVYRPowerPoleOccupant::sCurve& curve = curves.emplace_back();
        for (Uint32 i = 0; i < points && !stream.IsFailed(); ++i)
        {
            sVYRPoint3& point = curve.emplace_back();
            for (Float32* value : {&point.x, &point.y, &point.z})
                stream.ReadFloat32(value);
        }
    }
    return !stream.IsFailed();
}

// Storage grows only with the vertices actually read.
bool PowerPoleReadVertices(cIKWReadStream& stream, VYRUndergroundVertexList& list)
{
    list.clear();
    Uint32 count = 0;
    stream.ReadUint32(&count);
    if (!PowerPoleCountFits(stream, count, kPowerPoleStoredVertexBytes, "vertices"))
        return false;
    for (Uint32 k = 0; k < count && !stream.IsFailed(); ++k)
    {
        VYRNetworkVertex& vertex = list.emplace_back();
        // The fields are read singly in stored order: position, texture coordinates, then the
        // colour bytes. A change here needs the same change in the vertex writer.
        for (Float32* value : {&vertex.x, &vertex.y, &vertex.z, &vertex.u, &vertex.v})
            stream.ReadFloat32(value);
        for (Uint8* value : {&vertex.red, &vertex.green, &vertex.blue, &vertex.alpha})
            stream.ReadUint8(value);
    }
    return !stream.IsFailed();
}

void PowerPoleWritePoint(cIKWWriteStream& stream, const sVYRPoint3& point)
{
    for (Float32 value : {point.x, point.y, point.z})
        stream.WriteFloat32(value);
}

} // namespace

// The order of the fields is the format, as nothing in the record names them. Any change must be
// mirrored in Read and needs a new version number.
bool cVYRPowerPoleOccupant::Write(cIKWWriteStream& stream)
{
    // The current version is written whatever the pole was read from, so an older record takes the
    // newer form when saved.
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return false;
    VYRWriteOccupantTransform(stream, mTransform);
    VYRWriteTriple(stream, mPosition);
    stream.WriteUint32(static_cast<Uint32>(mConnections.size()));
    for (const sConnection& connection : mConnections)
    {
        VYRWriteObjectRef(stream, connection.pole.get());
        stream.WriteUint32(static_cast<Uint32>(connection.wires.size()));
        // Converted to the interface first, because _ReadConnection receives that interface
        // pointer and casts back from it; the two addresses may differ.
        for (const cKWRefPtr<cVYRPowerLineOccupant>& wire : connection.wires)
            VYRWriteObjectRef(stream, static_cast<cIVYRPowerLineOccupant*>(wire.get()));
        VYRWriteBool(stream, connection.inserted);
        VYRWriteBool(stream, connection.owner);
        stream.WriteSint32(connection.cellX);
        stream.WriteSint32(connection.cellZ);
        PowerPoleWriteCurves(stream, connection.wireCurves);
        PowerPoleWriteCurves(stream, connection.markerCurves);
    }
    stream.WriteUint32(mKindMask);
    for (Sint32 value : {mRotation, mZoom, mCellX, mCellZ})
        stream.WriteSint32(value);
    // A pole without a table stores four zero points in their place.
    for (Uint32 k = 0; k < kWireCount; ++k)
        PowerPoleWritePoint(stream, mbHasAttachTable ? mAttachTable[0][k] : sPoint());
    VYRWriteUndergroundVertices(stream, mBaseQuad);
    VYRWriteUndergroundVertices(stream, mSkirts[0]);
    VYRWriteUndergroundVertices(stream, mSkirts[1]);
    stream.WriteFloat32(mGroundAltitude);
    VYRWriteBool(stream, mbReserved);
    stream.WriteUint8(mHighlightFlags);
    stream.WriteUint8(mHighlightIndex);
    stream.WriteFloat32(mShade);
    stream.WriteUint8(mbZapping ? 1 : 0);
    // The single writes above are not checked one by one; a failure among them is reported here.
    return !stream.IsFailed();
}

// Fills the connection in place, in the order Write stores it. A false return leaves it partly
// filled and makes Read fail as a whole.
bool cVYRPowerPoleOccupant::_ReadConnection(cIKWReadStream& stream, sConnection& connection)
{
    VYRReadObjectRef(stream, kVYRPowerPoleOccupantCID, connection.pole.AsPPVoid(), false);
    Uint32 wires = 0;
    stream.ReadUint32(&wires);
    if (!PowerPoleCountFits(stream, wires, kPowerPoleStoredReferenceBytes, "wire occupants"))
        return false;
    for (Uint32 k = 0; k < wires && !stream.IsFailed(); ++k)
    {
        cIVYRPowerLineOccupant* wire = nullptr;
        // A reference that does not read may have consumed nothing: it fails the record.
        if (!VYRReadObjectRef(stream, kVYRPowerLineOccupantCID, reinterpret_cast<void**>(&wire),
                              false))
            return false;
        // A null reference is valid and is skipped, so the list may end up shorter than the stored
        // count.
        if (!wire)
            continue;
        connection.wires.emplace_back(static_cast<cVYRPowerLineOccupant*>(wire));
        // The list holds its own reference by now, so the one that came with the read is given
        // back.
        wire->Release();
    }
    VYRReadBool(stream, connection.inserted);
    VYRReadBool(stream, connection.owner);
    stream.ReadSint32(&connection.cellX);
    stream.ReadSint32(&connection.cellZ);
    // The marker curves are read only if the wire curves were, since after a failure the stream's
    // position means nothing.
    return PowerPoleReadCurves(stream, connection.wireCurves) &&
           PowerPoleReadCurves(stream, connection.markerCurves);
}

bool cVYRPowerPoleOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A later record's layout is unknown: reading it would misplace every field.
    if (version < kOldestVersion || version > kVersion)
    {
        KWLogError("Error: cVYRPowerPoleOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return false;
    // The oldest version stores the transform in another form; everything after it is read alike
    // for both.
    if (version == kOldestVersion)
        VYRReadOccupantTransformFull(stream, mTransform);
    else
        VYRReadOccupantTransform(stream, mTransform);
    VYRReadTriple(stream, mPosition);
    // The stored connections replace the present ones, and the bounds worked out from the old
    // wires no longer hold.
    mConnections.clear();
    mbBoundsDirty = true;
    Uint32 connections = 0;
    stream.ReadUint32(&connections);
    if (!PowerPoleCountFits(stream, connections, kPowerPoleStoredConnectionBytes, "connections"))
        return false;
    // The entry is added before it is read, so the curves and wires go straight into their final
    // place without a copy.
    for (Uint32 k = 0; k < connections && !stream.IsFailed(); ++k)
        if (!_ReadConnection(stream, mConnections.emplace_back()))
            return false;
    stream.ReadUint32(&mKindMask);
    for (Sint32* value : {&mRotation, &mZoom, &mCellX, &mCellZ})
        stream.ReadSint32(value);
    // The stored points belong to this pole alone: the shared tables stay as they are.
    ChooseAttachTable();
    // All points are read even for a pole without a table, which then discards them; skipping the
    // reads would shift the foundation vertices and everything after them.
    for (Uint32 k = 0; k < kWireCount; ++k)
    {
        sPoint point;
        for (Float32* value : {&point.x, &point.y, &point.z})
            stream.ReadFloat32(value);
        if (mbHasAttachTable)
            mAttachTable[0][k] = point;
    }
    for (VYRUndergroundVertexList* vertices : {&mBaseQuad, &mSkirts[0], &mSkirts[1]})
        if (!PowerPoleReadVertices(stream, *vertices))
            return false;
    stream.ReadFloat32(&mGroundAltitude);
    VYRReadBool(stream, mbReserved);
    stream.ReadUint8(&mHighlightFlags);
    stream.ReadUint8(&mHighlightIndex);
    stream.ReadFloat32(&mShade);
    Uint8 zapping = 0;
    stream.ReadUint8(&zapping);
    mbZapping = zapping != 0;
    // The present model was chosen for the state before the read. With none left, the next Draw
    // loads one for the zoom and rotation just read.
    _DropModel();
    return !stream.IsFailed();
}
