/*
 * Keeps one plant's own state, such as its position, type id, growth and days, and takes its size
 * and inherited properties from a type record shared with other plants. SetTypeRecord joins the
 * two by making the record's exemplar the parent of the plant's properties. Only the type id is
 * saved, so after a load GetBoundingBox looks the record up through the flora simulator.
 */
#include "city/cVYRFloraOccupant.h"

#include "city/VYRCityGlobals.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "simulation/cIVYRFloraSimulator.h"

#include <algorithm>

cVYRFloraOccupant::cVYRFloraOccupant()
{
    mType = kVYROccupantTypeFlora;
    // The plant flag is added to the flags the base has already set, not put in their place.
    SetFlagByte(GetFlags() | kPlantFlag);
}

cVYRFloraOccupant::~cVYRFloraOccupant() = default;

cIKWUnknown* cVYRFloraOccupant::Create()
{
    return static_cast<cIVYRFloraOccupant*>(new cVYRFloraOccupant());
}

bool cVYRFloraOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRFloraOccupantIID && iid != kVYRFloraOccupantCID)
        return cVYROccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRFloraOccupant*>(this);
    AddRef();
    return true;
}

// A null record detaches the parent as well, so the plant falls back to its own properties and the
// default size. A property holder without the inheriting interface gets no parent, though the
// record is still held for the size.
void cVYRFloraOccupant::SetTypeRecord(cVYRFloraType* record)
{
    if (record == mpTypeRecord)
        return;
    mpTypeRecord = record;
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    if (GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID, holder.AsPPVoid()))
        holder->SetParent(record ? record->exemplar.get() : nullptr);
}

void cVYRFloraOccupant::GetPosition(Float32 (&position)[3]) const
{
    std::copy_n(mPosition, 3, position);
}

void cVYRFloraOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    mPosition[0] = x;
    mPosition[1] = y;
    mPosition[2] = z;
}

void cVYRFloraOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    // Without a simulator or a matching type the record stays null, the default size applies and
    // the next call tries again.
    if (!mpTypeRecord)
        if (const auto* flora =
                VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator))
            if (cVYRFloraType* record = flora->GetFloraType(mTypeId))
                // A loaded plant finds its record on first use; the record is no saved state.
                const_cast<cVYRFloraOccupant*>(this)->SetTypeRecord(record);
    const Float32 halfWidth = mpTypeRecord ? mpTypeRecord->halfWidth : kDefaultExtent;
    const Float32 height = mpTypeRecord ? mpTypeRecord->height : kDefaultExtent;
    // The position is the centre of the base. At (10, 5, 20) with half width 1 and height 3 the
    // box runs from (9, 5, 19) to (11, 8, 21).
    minimum[0] = mPosition[0] - halfWidth;
    minimum[1] = mPosition[1];
    minimum[2] = mPosition[2] - halfWidth;
    maximum[0] = mPosition[0] + halfWidth;
    maximum[1] = mPosition[1] + height;
    maximum[2] = mPosition[2] + halfWidth;
}

bool cVYRFloraOccupant::GetAuxiliaryID(Uint32& id) const
{
    // The caller's id is left untouched when the plant has none.
    if (mAuxiliaryId == kNoAuxiliaryID)
        return false;
    id = mAuxiliaryId;
    return true;
}

bool cVYRFloraOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return !stream.IsFailed();
    stream.WriteUint32(mTypeId);
    for (Float32 value : mPosition)
        stream.WriteFloat32(value);
    stream.WriteUint32(mPlantedDay);
    stream.WriteUint32(mLastSeedDay);
    stream.WriteSint8(mGrowthStage);
    stream.WriteUint8(mOrientation);
    // The value for no id is written like any other, so its absence survives a save and load.
    stream.WriteUint32(mAuxiliaryId);
    return !stream.IsFailed();
}

bool cVYRFloraOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRFloraOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return !stream.IsFailed();
    // These reads follow the order in Write, and the one check at the end covers them all.
    stream.ReadUint32(&mTypeId);
    for (Float32& value : mPosition)
        stream.ReadFloat32(&value);
    stream.ReadUint32(&mPlantedDay);
    stream.ReadUint32(&mLastSeedDay);
    stream.ReadSint8(&mGrowthStage);
    stream.ReadUint8(&mOrientation);
    stream.ReadUint32(&mAuxiliaryId);
    return !stream.IsFailed();
}
