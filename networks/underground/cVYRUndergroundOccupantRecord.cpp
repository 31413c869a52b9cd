/*
 * Saves and restores a buried piece as one versioned record. Write puts the version first, then
 * the network piece, then this class's own fields, and Read takes them back in the same order, so
 * the two must change together. The tube meshes are not saved; a good read marks them stale for
 * the next draw.
 */
#include "networks/underground/cVYRUndergroundOccupant.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <iterator>

namespace
{

constexpr Uint32 kUndergroundOccupantMaxWalls = 4;

} // namespace

bool cVYRUndergroundOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    cVYRNetworkOccupant::Write(stream);
    stream.WriteUint8(mReservedBytes[0]);
    stream.WriteUint8(mReservedBytes[1]);
    stream.WriteFloat32(mReservedValue);
    stream.WriteUint32(mWallCount);
    // All four lists go out whatever mWallCount says, so the record holds six lists in a fixed
    // order.
    for (const VYRUndergroundVertexList& wall : mWalls)
        VYRWriteUndergroundVertices(stream, wall);
    VYRWriteUndergroundVertices(stream, mCap);
    VYRWriteUndergroundVertices(stream, mExtra);
    VYRWriteMatrix4(stream, mModelMatrix);
    stream.WriteSint32(mCellX);
    stream.WriteSint32(mCellZ);
    for (const Uint8 flag : mEndFlags)
        VYRWriteBool(stream, flag != 0);
    for (const Float32 height : mGroundHeights)
        stream.WriteFloat32(height);
    stream.WriteFloat32(mBaseHeight);
    stream.WriteUint32(mClassId);
    stream.WriteUint32(mReservedId);
    return !stream.IsFailed();
}

bool cVYRUndergroundOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRUndergroundOccupant::Read : Unknown record version (%08x)\n",
                   version);
        return false;
    }
    if (!cVYRNetworkOccupant::Read(stream))
        return false;
    stream.ReadUint8(&mReservedBytes[0]);
    stream.ReadUint8(&mReservedBytes[1]);
    stream.ReadFloat32(&mReservedValue);
    Uint32 walls = 0;
    if (!stream.ReadUint32(&walls))
        return false;
    // Checked before mWallCount changes, because mWalls holds four lists and GetWall does not
    // check its index: 4 passes, 5 is refused.
    if (walls > kUndergroundOccupantMaxWalls)
    {
        KWLogError("Error: cVYRUndergroundOccupant::Read : Wall count above 4 (%08x)\n", walls);
        return false;
    }
    mWallCount = walls;
    VYRUndergroundVertexList* lists[] = {&mWalls[0], &mWalls[1], &mWalls[2],
                                         &mWalls[3], &mCap,      &mExtra};
    for (Uint32 i = 0; i < std::size(lists); ++i)
        if (!VYRReadUndergroundVertices(stream, *lists[i]))
        {
            // The logged number is the place in the table: 0 to 3 a wall, 4 the cap, 5 mExtra.
            KWLogError("Error: cVYRUndergroundOccupant::Read : Vertex list beyond the record "
                       "(%08x)\n",
                       i);
            return false;
        }
    VYRReadMatrix4(stream, mModelMatrix);
    stream.ReadSint32(&mCellX);
    stream.ReadSint32(&mCellZ);
    for (Uint8& flag : mEndFlags)
    {
        bool value = false;
        VYRReadBool(stream, value);
        flag = value ? 1 : 0;
    }
    for (Float32& height : mGroundHeights)
        stream.ReadFloat32(&height);
    stream.ReadFloat32(&mBaseHeight);
    stream.ReadUint32(&mClassId);
    stream.ReadUint32(&mReservedId);
    // The single reads after the lists are not checked one by one; the stream's failure state
    // answers for them here. Fields read so far stay overwritten when this gives false.
    if (stream.IsFailed())
        return false;
    mbMeshDirty = true;
    mbMeshBuilt = false;
    return true;
}
