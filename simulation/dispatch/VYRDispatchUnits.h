#pragma once

#include "resdb/VYRStreamHelpers.h"

#include <functional>
#include <utility>
#include <vector>

class cIKWReadStream;
class cIVYRDispatchSource;
class cIVYROccupant;

class cIKWMessage;
class cIKWMessageTarget;
class cIKWSerializableObject;
class cIVYRDispatchManager;

// The dispatch-source, message-target and serialisable sub-objects of a source, with a new
// reference; false for any other id.
bool VYRQuerySourceParts(Uint32 iid, void** out, cIVYRDispatchSource* source,
                         cIKWMessageTarget* target, cIKWSerializableObject* serializable);
// The occupant of an occupant message, none when it takes no part in the services.
cIVYROccupant* VYRServiceOccupant(cIKWMessage* message);

// A reference count whose last Release shuts the object down before destroying it; references
// let go while it goes only count down.
struct sVYRShutdownRefCount
{
    Uint32 count = 0;
    bool going = false;

    // The count left; the last reference shuts the object down and destroys it.
    template <typename T>
    Uint32 ReleaseOf(T* self)
    {
        if (going)
            return count > 0 ? --count : 0;
        if (static_cast<Sint32>(count) > 1)
            return --count;
        going = true;
        self->Shutdown();
        delete self;
        return 0;
    }
};

// Hands the list to the occupant manager, which releases each station, and empties it.
void VYRReleaseStationList(cVYROccupantRefList& stations);

// The city's dispatch manager, none while it is missing.
cIVYRDispatchManager* VYRGetDispatchManager();

// A station's availability mask holds 32 units: larger counts count 32.
constexpr Uint32 kVYRMaxStationUnits = 32;

Uint32 VYRCapUnitCount(Uint32 count);
// The bits of units first .. first + count - 1, all at home.
Uint32 VYRUnitMask(Uint32 count);

// The first number of a new station's block of count units: the lowest block from 1 upward
// that misses every (first, count) block of the other stations, numbers at or above next
// counting as free.
Uint32 VYRChooseFirstUnit(const std::vector<std::pair<Uint32, Uint32>>& blocks, Uint32 count,
                          Uint32 next);

// The station's count, mask (bits at and above the count cleared) and first number from the
// three properties; null outputs are skipped, and an absent property asked for gives false.
bool VYRReadStationUnits(cIVYROccupant* station, const Uint32 (&properties)[3], Uint32* mask,
                         Uint32* first, Uint32* count);
// Writes one property of the station.
void VYRSetStationProperty(cIVYROccupant* station, Uint32 property, Uint32 value);

// The first number of a new station of count units among the stations already listed; next
// grows past the block.
Uint32 VYRAssignUnitBlock(cIVYRDispatchSource& source, const cVYROccupantRefList& stations,
                          Uint32 count, Uint32& next);
// Gives the stations whose blocks a damaged save left clashing (number 0, past the last number,
// or overlapping an earlier station's block) a free block, all units at home; next grows past
// every block.
void VYRRenumberClashingStations(
    cIVYRDispatchSource& source, const cVYROccupantRefList& stations, Uint32& next,
    const std::function<void(cIVYROccupant* station, Uint32 first, Uint32 mask)>& store);
// The units of every listed station, each counting at most 32.
Sint32 VYRCountUnits(cIVYRDispatchSource& source, const cVYROccupantRefList& stations);

cVYROccupantRefList::iterator VYRFindListedStation(cVYROccupantRefList& stations,
                                                   const cIVYROccupant* occupant);
// A saved station list whose count must fit in the bytes left; null references are dropped.
bool VYRReadStationList(cIKWReadStream& stream, cVYROccupantRefList& stations, const char* caller);

using VYRStoreUnitMask = std::function<void(cIVYROccupant* station, Uint32 mask)>;

// Number 0 takes the lowest unit at home and returns its number; another number must lie in
// the station's block.
bool VYRReserveUnit(cIVYRDispatchSource& source, cIVYROccupant* station, Uint32* number,
                    const VYRStoreUnitMask& store);
// Refused when every unit is home, the number is outside the block or the unit is home.
bool VYRReleaseUnit(cIVYRDispatchSource& source, cIVYROccupant* station, Uint32 number,
                    const VYRStoreUnitMask& store);

// The nearest station in the ground plane with a unit at home that passes the check (none
// checks nothing), the first on a tie; number is 0, then the station's reserved unit.
cIVYROccupant* VYRFindNearestStation(cIVYRDispatchSource& source,
                                     const cVYROccupantRefList& stations, Float32 x, Float32 z,
                                     Uint32* number,
                                     const std::function<bool(cIVYROccupant*)>& check = {});

// Whether a source of the type with the units can serve: false without units or without the
// dispatch manager; allBusy when the type's running dispatches use up every unit.
bool VYRCanSourceDispatch(Uint32 type, Sint64 units, bool* allBusy);
