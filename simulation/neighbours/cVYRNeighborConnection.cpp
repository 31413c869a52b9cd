/*
 * Represents one link between the city and a neighbour, placed on the cell just outside the city's
 * edge. The neighbour's tile is stored with it and worked out again on request, while the
 * neighbouring city is looked up from that tile each time. Trips are derived data: a dirty flag
 * makes RefreshTrips copy the counts from the matching connection in the neighbouring city. They
 * are not saved, so reading a connection sets the flag again.
 */
#include "simulation/neighbours/cVYRNeighborConnection.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/neighbours/VYRNeighborCells.h"

#include <algorithm>

cVYRNeighborConnection::cVYRNeighborConnection() = default;

cVYRNeighborConnection::cVYRNeighborConnection(Uint32 kind, Sint32 x, Sint32 z)
    : mKind(kind), mCellX(x), mCellZ(z)
{
}

cVYRNeighborConnection::~cVYRNeighborConnection() = default;

cIKWUnknown* cVYRNeighborConnection::Create()
{
    // Goes through the same base that QueryInterface returns for kKWUnknownIID, so both yield the
    // same pointer.
    return static_cast<cIVYRNeighborConnection*>(new cVYRNeighborConnection());
}

// An unknown id returns false without writing to out or adding a reference.
bool cVYRNeighborConnection::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRNeighborConnectionIID)
        *out = static_cast<cIVYRNeighborConnection*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRNeighborConnection::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRNeighborConnection::Release()
{
    // The last reference deletes the object instead of counting down to 0. A count still at 0 also
    // ends here, so a single Release disposes of an object that nobody has referenced.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cVYRNeighborConnection::GetCell(Sint32& x, Sint32& z) const
{
    x = mCellX;
    z = mCellZ;
}

bool cVYRNeighborConnection::GetInsideCell(Sint32& x, Sint32& z) const
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    const Sint32 cellsX = city->GetCellCountX();
    const Sint32 cellsZ = city->GetCellCountZ();
    const bool outX = mCellX < 0 || mCellX > cellsX - 1;
    const bool outZ = mCellZ < 0 || mCellZ > cellsZ - 1;
    // Exactly one coordinate may be outside. Both outside is a corner and neither is an inside
    // cell, and in either case x and z stay as they were. For 128 by 128 cells, (-1, 40) gives (0,
    // 40).
    if (outX == outZ)
        return false;
    x = std::clamp(mCellX, 0, std::max(cellsX - 1, 0));
    z = std::clamp(mCellZ, 0, std::max(cellsZ - 1, 0));
    return true;
}

void cVYRNeighborConnection::GetNeighborTile(Sint32& x, Sint32& z) const
{
    x = mTileX;
    z = mTileZ;
}

cIVYRRegionalCity* cVYRNeighborConnection::GetNeighborCity() const
{
    return VYRRegionalCityAtTile(mTileX, mTileZ);
}

void cVYRNeighborConnection::UpdateNeighborTile(cIVYRRegionalCity* city)
{
    // The stored tile changes only if the city's frame can be read; otherwise the previous one
    // stays. A null city stands for the current regional city.
    VYRNeighborTileForCell(mCellX, mCellZ, mTileX, mTileZ, city);
}

void cVYRNeighborConnection::SetClaimed(bool claimed)
{
    mFlags = claimed ? mFlags | kFlagClaimed : mFlags & ~kFlagClaimed;
}

void cVYRNeighborConnection::SetUsable(bool usable)
{
    // The bit is kept the other way round, so a connection without any flags set counts as usable.
    mFlags = usable ? mFlags & ~kFlagNotUsable : mFlags | kFlagNotUsable;
}

void cVYRNeighborConnection::RefreshTrips()
{
    if (!mbTripsDirty)
        return;
    // Cleared before the look-up, so a missing mirror is not searched for again on each call but
    // only after the flag has been set anew.
    mbTripsDirty = false;
    cIVYRNeighborConnection* mirror = VYRFindMirrorConnection(mKind, mCellX, mCellZ);
    if (!mirror)
    {
        // Without a counterpart on the other side no trips can come in, so the old ones go.
        mTrips.clear();
        return;
    }
    for (Uint32 tripClass = 0; tripClass < kTripClasses; ++tripClass)
    {
        std::vector<Uint32> targets;
        GetPropertyUint32Array(mirror->GetPropertyHolder(), kTripCountsProperty + tripClass,
                               targets);
        // Pads a short array with zeros and cuts a long one, so the loop below can index every
        // category. A category the mirror does not list gets target 0 and loses its trips.
        targets.resize(kTripCategories, 0);
        for (Uint32 category = 0; category < kTripCategories; ++category)
            _SetTrips(tripClass, category, targets[category]);
    }
}

// Brings the sum of needed over the records of one class and category to the target. A shortfall
// goes to a resizable record if there is one and otherwise to a new record; an excess is taken
// from existing ones.
void cVYRNeighborConnection::_SetTrips(Uint32 tripClass, Uint32 category, Uint32 target)
{
    const auto ofKind = [tripClass, category](const sVYRTripRequest& trip)
    { return trip.capacityKind == tripClass && trip.subKind == category; };
    // Summed in 64 bits, so that several large 32-bit amounts cannot wrap.
    Uint64 count = 0;
    for (const sVYRTripRequest& trip : mTrips)
        if (ofKind(trip))
            count += trip.needed;
    if (target > count)
    {
        const Uint16 shortfall = static_cast<Uint16>(target - count);
        const auto resizable = std::find_if(mTrips.begin(), mTrips.end(),
                                            [&ofKind](const sVYRTripRequest& trip)
                                            { return ofKind(trip) && trip.state == kResizableTrip; });
        if (resizable != mTrips.end())
        {
            resizable->needed += shortfall;
            return;
        }
        sVYRTripRequest trip;
        trip.needed = shortfall;
        trip.capacityKind = static_cast<Uint8>(tripClass);
        trip.subKind = static_cast<Uint8>(category);
        trip.flags = 4;
        mTrips.push_back(trip);
        return;
    }
    Uint64 excess = count - target;
    // The records the source may resize give first.
    for (bool resizableOnly : {true, false})
        for (auto trip = mTrips.begin(); trip != mTrips.end() && excess > 0;)
        {
            if (!ofKind(*trip) || (resizableOnly && trip->state != kResizableTrip))
            {
                ++trip;
                continue;
            }
            if (trip->needed > excess)
            {
                trip->needed -= static_cast<Uint32>(excess);
                excess = 0;
                break;
            }
            excess -= trip->needed;
            // erase returns the following record, which is why the loop header does not advance
            // the iterator itself.
            trip = mTrips.erase(trip);
        }
}

void cVYRNeighborConnection::cTripSource::GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2,
                                                      Sint32& z2) const
{
    // The source covers a single cell, the one outside the city, so both corners are the same.
    x1 = x2 = mOwner.mCellX;
    z1 = z2 = mOwner.mCellZ;
}

// The order and widths of the fields must match Read exactly, and any change to them needs a new
// kVersion. Failure is tested once, after the last write.
bool cVYRNeighborConnection::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteUint32(mKind);
    stream.WriteSint32(mCellX);
    stream.WriteSint32(mCellZ);
    stream.WriteSint32(mTileX);
    stream.WriteSint32(mTileZ);
    stream.WriteUint8(mFlags);
    mProperties.cKWPropertyHolder::Write(stream);
    return !stream.IsFailed();
}

bool cVYRNeighborConnection::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // Checked before any member is read, so a record of another version leaves the connection
    // unchanged.
    if (version != kVersion)
    {
        KWLogError("Error: cVYRNeighborConnection::Read : Unknown version (%08x)\n", version);
        return false;
    }
    stream.ReadUint32(&mKind);
    stream.ReadSint32(&mCellX);
    stream.ReadSint32(&mCellZ);
    stream.ReadSint32(&mTileX);
    stream.ReadSint32(&mTileZ);
    stream.ReadUint8(&mFlags);
    if (stream.IsFailed() || !mProperties.cKWPropertyHolder::Read(stream))
        return false;
    // The record holds no trips, so the next RefreshTrips has to fetch them from the mirror.
    mbTripsDirty = true;
    return !stream.IsFailed();
}
