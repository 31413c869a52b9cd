/*
 * Holds the placement of a foundation and turns it into a box, and saves and restores that state.
 * Position and size are stored as given, and the box is worked out from them at each request.
 * Write and Read handle the version, then the base occupant's part, then the fields here, and must
 * keep the same order.
 */
#include "city/cVYRFoundationOccupant.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>

cVYRFoundationOccupant::cVYRFoundationOccupant()
{
    mType = kVYROccupantTypeFoundation;
}

cVYRFoundationOccupant::~cVYRFoundationOccupant() = default;

cIKWUnknown* cVYRFoundationOccupant::Create()
{
    // The cast chooses which base supplies the cIKWUnknown that is returned.
    return static_cast<cIVYROccupant*>(new cVYRFoundationOccupant());
}

bool cVYRFoundationOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRFoundationOccupantIID)
        return cVYROccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRFoundationOccupant*>(this);
    // The caller receives a counted reference and has to release it.
    AddRef();
    return true;
}

// The middle value is vertical: it reaches down from the position, while the other two spread
// along x and z.
bool cVYRFoundationOccupant::SetSize(Float32 width, Float32 depth, Float32 length)
{
    mSize[0] = width;
    mSize[1] = depth;
    mSize[2] = length;
    return true;
}

bool cVYRFoundationOccupant::SetRotation(Sint32 rotation)
{
    // Values out of range are pulled in, not refused: 7 becomes 3 and -1 becomes 0.
    mRotation = static_cast<Sint8>(std::clamp(rotation, 0, 3));
    return true;
}

void cVYRFoundationOccupant::GetPosition(Float32 (&position)[3]) const
{
    std::copy_n(mPosition, 3, position);
}

void cVYRFoundationOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    mPosition[0] = x;
    mPosition[1] = y;
    mPosition[2] = z;
}

// Position (40, 100, 40) with size (32, 16, 48) gives a box from (24, 84, 16) to (56, 100, 64).
void cVYRFoundationOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    minimum[0] = mPosition[0] - mSize[0] / 2;
    minimum[1] = mPosition[1] - mSize[1];
    minimum[2] = mPosition[2] - mSize[2] / 2;
    maximum[0] = mPosition[0] + mSize[0] / 2;
    maximum[1] = mPosition[1];
    maximum[2] = mPosition[2] + mSize[2] / 2;
}

bool cVYRFoundationOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return !stream.IsFailed();
    stream.WriteUint32(mOwnerID);
    stream.WriteFloat32(mAuxiliaryValue);
    VYRWriteTriple(stream, mPosition);
    VYRWriteTriple(stream, mSize);
    stream.WriteSint8(mVariant);
    stream.WriteSint8(mRotation);
    return !stream.IsFailed();
}

bool cVYRFoundationOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // Checked before any field is read, so a refused record leaves the members unchanged.
    if (version != kVersion)
    {
        KWLogError("Error: cVYRFoundationOccupant::Read : Unknown record version (%08x)\n",
                   version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return !stream.IsFailed();
    // Single results are not tested; the stream's failure state is asked once at the end.
    stream.ReadUint32(&mOwnerID);
    stream.ReadFloat32(&mAuxiliaryValue);
    VYRReadTriple(stream, mPosition);
    VYRReadTriple(stream, mSize);
    stream.ReadSint8(&mVariant);
    stream.ReadSint8(&mRotation);
    return !stream.IsFailed();
}
