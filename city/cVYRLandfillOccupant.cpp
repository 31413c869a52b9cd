/*
 * Keeps a fixed-size block's position, box, exemplar instance and orientation, and saves and
 * restores them. SetPosition is the one place that derives the box, so loading goes through it as
 * well. Changing the instance also changes the resource key of the parent exemplar, if there is
 * one.
 */
#include "city/cVYRLandfillOccupant.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"

#include <algorithm>

cVYRLandfillOccupant::cVYRLandfillOccupant()
{
    mType = kVYROccupantTypeLandfill;
}

// Runs the default constructor first so that the occupant type is set. The instance is only
// stored; no exemplar key is touched.
cVYRLandfillOccupant::cVYRLandfillOccupant(Uint32 instance, Sint32 orientation)
    : cVYRLandfillOccupant()
{
    mInstance = instance;
    mOrientation = orientation;
}

cVYRLandfillOccupant::~cVYRLandfillOccupant() = default;

cIKWUnknown* cVYRLandfillOccupant::Create()
{
    return static_cast<cIVYRLandfillOccupant*>(new cVYRLandfillOccupant());
}

// Each cast matters, because the bases lie at different addresses within the object. For an
// unknown id the out pointer is left as it was.
bool cVYRLandfillOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid == 1 || iid == kVYROccupantIID)
        *out = static_cast<cIVYROccupant*>(this);
    else if (iid == kVYRLandfillOccupantIID)
        *out = static_cast<cIVYRLandfillOccupant*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

// Returns the earlier instance on every path, so the result does not tell whether a key was
// changed. The new instance is kept even if no parent exemplar is found.
Uint32 cVYRLandfillOccupant::SetExemplarInstance(Uint32 instance)
{
    const Uint32 previous = mInstance;
    if (instance == previous)
        return previous;
    mInstance = instance;
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    if (!GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID, holder.AsPPVoid()))
        return previous;
    cKWRefPtr<cIKWExemplar> parent(holder->GetParent());
    cKWPersistResourceKey key;
    if (parent && parent->GetResourceKey(key))
    {
        // Only the instance part is replaced; the rest of the key comes from the parent.
        key.instance = instance;
        parent->SetResourceKey(key);
    }
    return previous;
}

bool cVYRLandfillOccupant::SetOrientation(Sint32 orientation)
{
    mOrientation = orientation;
    return true;
}

void cVYRLandfillOccupant::GetPosition(Float32 (&position)[3]) const
{
    std::copy_n(mPosition, 3, position);
}

// Position is the centre of the bottom face: (24, 50, 40) gives a box from (16, 50, 32) to (32,
// 66, 48).
void cVYRLandfillOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    mPosition[0] = x;
    mPosition[1] = y;
    mPosition[2] = z;
    mMinimum[0] = x - kHalfWidth;
    mMinimum[1] = y;
    mMinimum[2] = z - kHalfWidth;
    mMaximum[0] = x + kHalfWidth;
    mMaximum[1] = y + kHeight;
    mMaximum[2] = z + kHalfWidth;
}

void cVYRLandfillOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy_n(mMinimum, 3, minimum);
    std::copy_n(mMaximum, 3, maximum);
}

bool cVYRLandfillOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return !stream.IsFailed();
    stream.WriteUint32(mInstance);
    stream.WriteSint32(mOrientation);
    for (Float32 value : mPosition)
        stream.WriteFloat32(value);
    // Only the position and this flag follow the instance and orientation; the box is not stored.
    stream.WriteUint8(mbBaseStage ? 1 : 0);
    return !stream.IsFailed();
}

bool cVYRLandfillOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRLandfillOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return !stream.IsFailed();
    // Set directly, without the exemplar key change that SetExemplarInstance makes.
    stream.ReadUint32(&mInstance);
    stream.ReadSint32(&mOrientation);
    Float32 position[3] = {0, 0, 0};
    for (Float32& value : position)
        stream.ReadFloat32(&value);
    Uint8 baseStage = 0;
    stream.ReadUint8(&baseStage);
    // Any stored byte other than 1 reads as false.
    mbBaseStage = baseStage == 1;
    // Needed to rebuild the box, which would otherwise still belong to the old position.
    SetPosition(position[0], position[1], position[2]);
    return !stream.IsFailed();
}
