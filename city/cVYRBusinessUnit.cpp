/*
 * Groups the lots of one business and saves them as a versioned list of references. AddLot and
 * RemoveLot keep the unit's list and each lot's link back in step. As these references form a
 * circle, lots have to be unlinked before counting can free the unit.
 */
#include "city/cVYRBusinessUnit.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>

namespace
{

// The least a stored lot reference takes.
constexpr Uint64 kMinReferenceBytes = 4;

} // namespace

cIKWUnknown* cVYRBusinessUnit::Create()
{
    return static_cast<cIVYRBusinessUnit*>(new cVYRBusinessUnit());
}

bool cVYRBusinessUnit::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRBusinessUnitIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRBusinessUnit*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRBusinessUnit::Release()
{
    // Counts of 0 and 1 both end in deletion, so one Release also frees a unit fresh from Create.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cVYRBusinessUnit::AddLot(cIVYRLot* lot)
{
    if (!lot)
        return;
    // A lot already listed is not added twice, but its link is set again.
    if (std::find(mLots.begin(), mLots.end(), lot) == mLots.end())
        mLots.emplace_back(lot);
    lot->SetBusinessUnit(this);
}

void cVYRBusinessUnit::RemoveLot(cIVYRLot* lot)
{
    if (!lot)
        return;
    // The lot may hold the last reference to this unit.
    cKWRefPtr<cIVYRBusinessUnit> self(this);
    mLots.erase(std::remove(mLots.begin(), mLots.end(), lot), mLots.end());
    lot->SetBusinessUnit(nullptr);
    lot->SetOwnerLot(nullptr);
}

bool cVYRBusinessUnit::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteUint32(static_cast<Uint32>(mLots.size()));
    for (const cKWRefPtr<cIVYRLot>& lot : mLots)
        VYRWriteObjectRef(stream, lot);
    return !stream.IsFailed();
}

bool cVYRBusinessUnit::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // With 40 bytes left, a count of 11 is refused, as 11 references need at least 44. If the
    // remaining length is unknown, only the fixed limit applies.
    if (count >= kVYRMaxReferenceCount ||
        (VYRGetBytesLeft(stream, left) && count > left / kMinReferenceBytes))
    {
        KWLogError("Error: cVYRBusinessUnit::Read : Stored lot count is damaged (%08x)\n", count);
        return false;
    }
    // A reference that does not read fails the record: it may have consumed nothing.
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWRefPtr<cIVYRLot> lot;
        if (!VYRReadObjectRef(stream, kVYRLotIID, lot.AsPPVoid(), false))
        {
            // Lots read so far are released, so a failed read leaves no partial list.
            mLots.clear();
            return false;
        }
        mLots.push_back(lot);
    }
    return !stream.IsFailed();
}
