/*
 * Keeps the list of buildings that hold units of one type, with each building's free units and
 * first unit number stored as properties on the building. Init settles the unit numbers, then
 * subscribes to messages and joins the dispatch manager. From then on messages drive the state:
 * inserted and removed buildings change the list, and the end of a dispatch gives its unit back.
 * The constants passed in select the unit type and the properties, so derived sources need no
 * logic of their own.
 */
#include "simulation/dispatch/cVYRUnitDispatchSource.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWLog.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"

#include <algorithm>

namespace
{

constexpr Uint32 kUnitSourceMessages[] = {
    kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant,  kMessageTypeDispatchBegin,
    kMessageTypeDispatchEnd,   kMessageTypeDispatchActive, kMessageTypeDispatchInactive,
};

} // namespace

cVYRUnitDispatchSource::cVYRUnitDispatchSource(const sVYRUnitDispatchSourceConstants& constants)
    : mConstants(constants), mRegistrations(static_cast<cIKWMessageTarget*>(this))
{
}

cVYRUnitDispatchSource::~cVYRUnitDispatchSource()
{
    mRefs.going = true;
    mRegistrations.RemoveAll();
}

bool cVYRUnitDispatchSource::QueryInterface(Uint32 iid, void** out)
{
    return VYRQuerySourceParts(iid, out, this, this, this);
}

bool cVYRUnitDispatchSource::Init()
{
    // A repeated call does nothing, so the source is not registered or added to the manager twice.
    if (mbInitialised)
        return true;
    mbInitialised = true;
    if (!mpCity)
        mpCity = VYRGetCity();
    // Stations already listed, such as those from Read, are checked before the manager can ask for
    // units. A renumbered station gets its mask and its first number stored together, as
    // GetStationUnits reads both.
    VYRRenumberClashingStations(*this, mStations, mNextUnitNumber,
                                [this](cIVYROccupant* station, Uint32 first, Uint32 mask)
                                {
                                    StoreUnitMask(station, mask);
                                    VYRSetStationProperty(station, mConstants.firstProperty,
                                                          first);
                                });
    mRegistrations.AddMessages(kUnitSourceMessages);
    if (cIVYRDispatchManager* manager = VYRGetDispatchManager())
        manager->AddDispatchSource(this);
    return true;
}

bool cVYRUnitDispatchSource::Shutdown()
{
    // Without a preceding Init there is nothing to undo. The flag is cleared before the teardown,
    // so a nested call returns here.
    if (!mbInitialised)
        return true;
    mbInitialised = false;
    // The manager's reference may be the last but one: stay until the end.
    ++mRefs.count;
    LeaveDispatchManager();
    mRegistrations.RemoveMessages();
    mpCity.Reset();
    --mRefs.count;
    return true;
}

bool cVYRUnitDispatchSource::CanDispatchAt(Float32, Float32, bool* allBusy)
{
    // The position plays no part: the answer rests on the unit type and the number of units.
    return VYRCanSourceDispatch(mConstants.type, GetUnitCount(), allBusy);
}

bool cVYRUnitDispatchSource::GetStations(cVYROccupantRefList& out)
{
    // Appends to the caller's list without clearing it; the result tells whether this source has
    // stations, not whether the list is filled.
    for (const auto& station : mStations)
        out.push_back(station);
    return !mStations.empty();
}

bool cVYRUnitDispatchSource::GetStationUnits(cIVYROccupant* station, Uint32* mask, Uint32* first,
                                             Uint32* count)
{
    return VYRReadStationUnits(
        station, {mConstants.countProperty, mConstants.maskProperty, mConstants.firstProperty},
        mask, first, count);
}

bool cVYRUnitDispatchSource::GetDispatchParameters(cIVYROccupant*, Uint32* group,
                                                   Uint32 (&extra)[3], Uint32* flags,
                                                   Float32 (&)[3])
{
    // The group and flags are optional, the three extras are always zeroed, and the last array is
    // left as the caller passed it.
    if (group)
        *group = mConstants.group;
    std::fill(std::begin(extra), std::end(extra), 0u);
    if (flags)
        *flags = kFlags;
    return true;
}

void cVYRUnitDispatchSource::StoreUnitMask(cIVYROccupant* station, Uint32 mask)
{
    // The building's property is the only place the mask is kept, so reserving and releasing in
    // the base class both end here.
    VYRSetStationProperty(station, mConstants.maskProperty, mask);
}

void cVYRUnitDispatchSource::OnInsertOccupant(cIVYROccupant* occupant)
{
    cIKWPropertyHolder* set = occupant ? occupant->GetPropertyHolder() : nullptr;
    Sint32 signedCount = 0;
    // The count is tested while still signed: -1 cast to Uint32 would become 4294967295 units.
    if (!set || occupant->GetOccupantType() != kVYROccupantTypeBuilding ||
        !GetPropertySint32(set, mConstants.countProperty, signedCount) || signedCount <= 0)
        return;
    // A building inserted twice must stop here, or it would be listed twice, get a second block of
    // numbers and have its mask rewritten while units may be out.
    if (VYRFindListedStation(mStations, occupant) != mStations.end())
        return;
    // The capped count feeds both the number block and the mask, so the two describe the same
    // units.
    const Uint32 count = VYRCapUnitCount(static_cast<Uint32>(signedCount));
    // Numbers are assigned before the building joins the list, so the helper sees just the other
    // stations.
    const Uint32 first = VYRAssignUnitBlock(*this, mStations, count, mNextUnitNumber);
    mStations.push_back(cKWRefPtr<cIVYROccupant>(occupant));
    StoreUnitMask(occupant, VYRUnitMask(count));
    VYRSetStationProperty(occupant, mConstants.firstProperty, first);
}

void cVYRUnitDispatchSource::OnRemoveOccupant(cIVYROccupant* occupant)
{
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeBuilding)
        return;
    // Only the list entry goes; the unit properties stay on the building. A building that was
    // never listed is ignored.
    const auto it = VYRFindListedStation(mStations, occupant);
    if (it != mStations.end())
        mStations.erase(it);
}

void cVYRUnitDispatchSource::OnDispatchActive(Uint32 id, bool)
{
    cVYRDispatchRecord record;
    if (cIVYRDispatchManager* manager = VYRGetDispatchManager())
        manager->GetDispatchInfo(id, record);
}

void cVYRUnitDispatchSource::OnDispatchEnd(Uint32 id)
{
    cVYRDispatchRecord record;
    cIVYRDispatchManager* manager = VYRGetDispatchManager();
    // The station and unit number are known only from the manager's record, so it must still exist
    // when the end message arrives; without it no unit is released.
    if (manager && manager->GetDispatchInfo(id, record))
        ReleaseUnit(record.station.get(), record.unitNumber);
}

bool cVYRUnitDispatchSource::DoMessage(cIKWMessage* message)
{
    const Uint32 type = message->GetType();
    switch (type)
    {
        case kMessageTypeDispatchBegin:
        case kMessageTypeDispatchEnd:
        case kMessageTypeDispatchActive:
        case kMessageTypeDispatchInactive:
        {
            // Data1 holds the unit type and Data2 the dispatch id. Messages for other types count
            // as handled but change nothing, so one source never frees another's unit.
            if (message->GetData1() != mConstants.type)
                return true;
            const Uint32 id = message->GetData2();
            if (type == kMessageTypeDispatchBegin)
                OnDispatchBegin(id);
            else if (type == kMessageTypeDispatchEnd)
                OnDispatchEnd(id);
            else
                OnDispatchActive(id, type == kMessageTypeDispatchActive);
            return true;
        }
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cIVYROccupant* occupant = VYRServiceOccupant(message);
            if (!occupant)
                return true;
            if (type == kVYRMessageInsertOccupant)
                OnInsertOccupant(occupant);
            else
                OnRemoveOccupant(occupant);
            return true;
        }
        default:
            return false;
    }
}

bool cVYRUnitDispatchSource::Write(cIKWWriteStream& stream)
{
    // Read expects this same order: version, stations, next unit number. Masks and first numbers
    // are not written here, since they belong to the buildings.
    stream.WriteUint16(kVersion);
    VYRWriteList(stream, mStations);
    stream.WriteUint32(mNextUnitNumber);
    return !stream.IsFailed();
}

bool cVYRUnitDispatchSource::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // The version is checked first, so a refused stream leaves the station list and the next
    // number untouched.
    if (!stream.ReadUint16(&version) || version < mConstants.oldestVersion || version > kVersion)
        return false;
    if (!VYRReadStationList(stream, mStations, "cVYRUnitDispatchSource::Read"))
        return false;
    // The result is not tested here because a failed read shows in IsFailed below.
    stream.ReadUint32(&mNextUnitNumber);
    return !stream.IsFailed();
}
