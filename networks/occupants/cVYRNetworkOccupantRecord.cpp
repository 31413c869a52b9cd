/*
 * Saves a network piece to a stream and loads it back, including records of older versions. Write
 * and Read go through the fields in the same order, so a change to one needs the same change in
 * the other and a new version number. Read brings old transforms, flag layouts and path offsets
 * into today's form as it meets them, then makes the piece opaque.
 */
#include "networks/occupants/cVYRNetworkOccupant.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <cmath>

namespace
{

// Old flag bit, then its bit now; old bits not listed have none.
constexpr Uint8 kNetworkOccupantLegacyFlagBits[][2] = {
    {0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 18},  {6, 19},  {9, 23},
    {10, 24}, {11, 25}, {12, 26}, {13, 6},  {14, 5},  {15, 22}, {16, 28}, {18, 29},
    {19, 30}, {20, 7},  {21, 8},  {22, 16}, {23, 17}, {24, 20}, {26, 31}, {29, 21},
};
// This old bit has no pair in the table above; VYRConvertLegacyNetworkFlags tests it by itself.
constexpr Uint32 kNetworkOccupantLegacyQuadBit = 1u << 7;
// Bytes a stored vertex and a stored triangle take.
constexpr Uint64 kNetworkOccupantVertexBytes = 24;
// 4 bytes of texture id and three vertices of 24 make 76.
constexpr Uint64 kNetworkOccupantTriangleBytes = 4 + 3 * kNetworkOccupantVertexBytes;

// Five floats and four bytes fill the 24 bytes that the triangle count check in Read relies on.
void _NetworkOccupantWriteVertex(cIKWWriteStream& stream, const VYRNetworkVertex& vertex)
{
    for (const Float32 value : {vertex.x, vertex.y, vertex.z, vertex.u, vertex.v})
        stream.WriteFloat32(value);
    for (const Uint8 value : {vertex.red, vertex.green, vertex.blue, vertex.alpha})
        stream.WriteUint8(value);
}

void _NetworkOccupantReadVertex(cIKWReadStream& stream, VYRNetworkVertex& vertex)
{
    for (Float32* value : {&vertex.x, &vertex.y, &vertex.z, &vertex.u, &vertex.v})
        stream.ReadFloat32(value);
    for (Uint8* value : {&vertex.red, &vertex.green, &vertex.blue, &vertex.alpha})
        stream.ReadUint8(value);
}

// The cell of a world coordinate; false when the coordinate lies beyond any city.
bool _NetworkOccupantLegacyCell(Float32 coordinate, Sint32& cell)
{
    constexpr Float32 kLimit = 1 << 24;
    // Written as a negated comparison so that NaN fails too. The limit also keeps the cast in
    // range: 16777216 / 16 is 1048576.
    if (!(std::fabs(coordinate) < kLimit))
        return false;
    // Rounds down rather than towards zero: 40 lies in cell 2, and -8 in cell -1 instead of 0.
    cell = static_cast<Sint32>(std::floor(coordinate / 16));
    return true;
}

} // namespace

// Moves each listed bit to its new place and drops the rest: 0xa0 has bits 5 and 7 and becomes
// 0x00040000, bit 18 alone.
Uint32 VYRConvertLegacyNetworkFlags(Uint32 old)
{
    Uint32 flags = 0;
    for (const auto& bits : kNetworkOccupantLegacyFlagBits)
        if (old & (1u << bits[0]))
            flags |= 1u << bits[1];
    // Runs after the table so that it overrides triangle bits copied from there: without the old
    // quad bit the piece has no quad to draw.
    if (!(old & kNetworkOccupantLegacyQuadBit))
    {
        flags &= ~(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle);
        flags |= kVYRNetworkFlagRaisedBase;
    }
    return flags;
}

bool cVYRNetworkOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return false;
    VYRWriteOccupantTransform(stream, mTransform);
    for (const VYRNetworkVertex& corner : mCorners)
        _NetworkOccupantWriteVertex(stream, corner);
    stream.WriteUint32(mTextureId);
    stream.WriteUint8(mTextureVariant);
    stream.WriteUint32(mOverlayTextureId);
    stream.WriteUint8(mOrientation);
    mEdgeWords.Write(stream);
    // The count goes ahead of the triangles, so Read can hold it against the bytes left.
    stream.WriteUint32(static_cast<Uint32>(mTriangles.size()));
    for (const VYRNetworkTriangle& triangle : mTriangles)
    {
        stream.WriteUint32(triangle.textureId);
        for (const VYRNetworkVertex& vertex : triangle.vertices)
            _NetworkOccupantWriteVertex(stream, vertex);
    }
    for (Uint32 axis = 0; axis < 3; ++axis)
    {
        stream.WriteFloat32(mBoundsMin[axis]);
        stream.WriteFloat32(mBoundsMax[axis]);
    }
    // The transient flags are the running game's: a read drops them, so none is written.
    stream.WriteUint32(mNetworkFlags & ~kVYRNetworkFlagsTransient);
    stream.WriteUint32(mCustomPathId);
    VYRWriteObjectRef(stream, mpPathInfo.get());
    stream.WriteSint64(mOwnerValue);
    return !stream.IsFailed();
}

// Reads the transform of a version 4 record, which holds no flags; they are rebuilt from the
// values.
bool cVYRNetworkOccupant::_ReadOldTransform(cIKWReadStream& stream)
{
    VYRReadMatrix3(stream, mTransform.rotation);
    VYRReadTriple(stream, mTransform.translation);
    stream.ReadFloat32(&mTransform.scale);
    Uint32 counter = 0;
    stream.ReadUint32(&counter);
    // Stored in 32 bits but kept in 8, so 258 becomes 2.
    mTransform.changeCounter = static_cast<Uint8>(counter);
    mTransform.flags = cVYROccupantTransform::kRotated | cVYROccupantTransform::kTranslated;
    if (mTransform.scale != 1.0f)
        mTransform.flags |= cVYROccupantTransform::kScaled;
    return !stream.IsFailed();
}

// A false result can leave the piece partly filled, since fields are written as they are read.
bool cVYRNetworkOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version < kOldestVersion)
    {
        KWLogError("Error: cVYRNetworkOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (version > kVersion)
    {
        KWLogWarning("Warning: cVYRNetworkOccupant::Read : A newer record is read as version %d "
                     "(%08x)\n",
                     kVersion, version);
        // From here on the record counts as current, so none of the conversions for old versions
        // run.
        version = kVersion;
    }
    if (!cVYROccupant::Read(stream))
        return false;
    if (version == 4)
        _ReadOldTransform(stream);
    else
        VYRReadOccupantTransform(stream, mTransform);
    for (VYRNetworkVertex& corner : mCorners)
        _NetworkOccupantReadVertex(stream, corner);
    stream.ReadUint32(&mTextureId);
    stream.ReadUint8(&mTextureVariant);
    stream.ReadUint32(&mOverlayTextureId);
    stream.ReadUint8(&mOrientation);
    if (!mEdgeWords.Read(stream))
    {
        KWLogError("Error: cVYRNetworkOccupant::Read : The edge words of a version %d record do "
                   "not read (%08x)\n",
                   version, kVYRNetworkOccupantCID);
        return false;
    }
    Uint32 count = 0;
    stream.ReadUint32(&count);
    Uint64 left = 0;
    // The product is taken in 64 bits and cannot overflow: 10 triangles need 760 bytes and fail
    // with 700 left. If the stream cannot tell what is left, the loop below still stops once a
    // read fails.
    if (stream.IsFailed() ||
        (VYRGetBytesLeft(stream, left) && count * kNetworkOccupantTriangleBytes > left))
    {
        KWLogError("Error: cVYRNetworkOccupant::Read : A version %d record counts more triangles "
                   "than it holds (%08x)\n",
                   version, count);
        return false;
    }
    // Storage grows only with the triangles actually read.
    mTriangles.clear();
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        VYRNetworkTriangle& triangle = mTriangles.emplace_back();
        stream.ReadUint32(&triangle.textureId);
        for (VYRNetworkVertex& vertex : triangle.vertices)
        {
            _NetworkOccupantReadVertex(stream, vertex);
            // The stored alpha is read to keep the place in the stream, then replaced.
            vertex.alpha = 0xff;
        }
    }
    for (Uint32 axis = 0; axis < 3; ++axis)
    {
        stream.ReadFloat32(&mBoundsMin[axis]);
        stream.ReadFloat32(&mBoundsMax[axis]);
    }
    // A saved box is kept as it was written, so the next triangle measures the whole piece.
    mbBoundsCurrent = false;
    stream.ReadUint32(&mNetworkFlags);
    if (version < 6)
        mNetworkFlags = VYRConvertLegacyNetworkFlags(mNetworkFlags);
    // The mask is in today's bit layout, so old flags have to be converted before it is applied.
    mNetworkFlags &= ~kVYRNetworkFlagsTransient;
    stream.ReadUint32(&mCustomPathId);
    // Versions before 7 keep an offset from the middle of the piece here. It must be read even if
    // it names no cell, or the fields after it would shift.
    if (mCustomPathId != 0 && version < 7)
    {
        Float32 offset[2] = {0, 0};
        VYRReadFloat2(stream, offset);
        // Corners 0 and 2 lie opposite each other, so their mean is the middle: x of 32 and 48
        // give 40, and an offset of 16 leads to 56, cell 3.
        const Float32 x = (mCorners[0].x + mCorners[2].x) / 2 + offset[0];
        const Float32 z = (mCorners[0].z + mCorners[2].z) / 2 + offset[1];
        Sint32 cellX = 0, cellZ = 0;
        // A damaged position names no cell at all.
        if (_NetworkOccupantLegacyCell(x, cellX) && _NetworkOccupantLegacyCell(z, cellZ))
            SetAnchorCell(static_cast<Uint32>(cellX), static_cast<Uint32>(cellZ));
    }
    if (mCustomPathId != 0 && version < 8)
        SetManagerTracked(true);
    // Cleared first, so no path info from before the read stays behind.
    mpPathInfo = nullptr;
    VYRReadObjectRef(stream, kVYRPathInfoIID, mpPathInfo.AsPPVoid(), false);
    stream.ReadSint64(&mOwnerValue);
    // The render part draws from this state: there is no copy of it to read or write back.
    if (mCorners[0].alpha != 0xff || (mRenderState.flags & kRenderStateTranslucent))
    {
        mRenderState.flags &= ~kRenderStateTranslucent;
        for (VYRNetworkVertex& corner : mCorners)
            corner.alpha = 0xff;
        mRenderState.opacity = 1.0f;
    }
    return !stream.IsFailed();
}
