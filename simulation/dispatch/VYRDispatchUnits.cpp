/*
 * Does the unit bookkeeping that dispatch sources share: a station owns a run of consecutive unit
 * numbers from its first number on, and a 32-bit mask whose bit i is set while unit first + i is
 * at home. Nothing is kept here between calls; block and mask are read through the source's
 * GetStationUnits, and changes go out through a store callback. Choosing or repairing a block
 * settles the numbers, after which reserving clears a bit and releasing sets it again. Counts are
 * capped at 32 before they bound a shift, since a station may claim more.
 */
#include "simulation/dispatch/VYRDispatchUnits.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "simulation/dispatch/cIVYRDispatchSource.h"
#include "simulation/frame/VYRSimulatorRecords.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

bool VYRQuerySourceParts(Uint32 iid, void** out, cIVYRDispatchSource* source,
                         cIKWMessageTarget* target, cIKWSerializableObject* serializable)
{
    cIKWUnknown* part = nullptr;
    if (iid == kVYRDispatchSourceIID)
        part = source;
    else if (iid == kKWMessageTargetIID)
        part = target;
    else if (iid == kKWSerializableObjectIID)
        part = serializable;
    // An unknown id and a part passed as null end alike: false, with the output untouched and no
    // reference added.
    if (!part)
        return false;
    *out = part;
    part->AddRef();
    return true;
}

cIVYROccupant* VYRServiceOccupant(cIKWMessage* message)
{
    auto* occupant = message->GetDataAs<cIVYROccupant>(1);
    const cIKWPropertyHolder* set = occupant ? occupant->GetPropertyHolder() : nullptr;
    // The presence of the property decides, not its value. An occupant without a property set is
    // turned away too.
    return set && !set->HasProperty(kVYRDispatchIgnoredOccupantProperty) ? occupant : nullptr;
}

void VYRReleaseStationList(cVYROccupantRefList& stations)
{
    // Without an occupant manager only the clear below runs, so the list ends empty either way.
    if (auto* occupants =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager))
        occupants->ReleaseOccupantList(stations);
    stations.clear();
}

cIVYRDispatchManager* VYRGetDispatchManager()
{
    return VYRGetCachedCitySubsystemAs<cIVYRDispatchManager>(kVYRSubsystemDispatchManager);
}

Uint32 VYRCapUnitCount(Uint32 count)
{
    return std::min(count, kVYRMaxStationUnits);
}

Uint32 VYRUnitMask(Uint32 count)
{
    // Shifting a 32-bit value by 32 is undefined, so a full count is handled apart. A count of 3
    // gives binary 111, 0 gives no bits, and 32 or more gives all ones.
    return count >= kVYRMaxStationUnits ? ~0u : (1u << count) - 1u;
}

// With next 9 and blocks 1 to 4 and 7 to 8, two units get 5, because 5 and 6 fit the gap. Three
// units do not fit there: the candidate moves from 5 past the second block to 9.
Uint32 VYRChooseFirstUnit(const std::vector<std::pair<Uint32, Uint32>>& blocks, Uint32 count,
                          Uint32 next)
{
    // Only the blocks below next are taken; walking them in order of their first number moves
    // the candidate past every block it runs into, as a number-by-number search would.
    std::vector<std::pair<Uint64, Uint64>> taken;
    for (const auto& [first, units] : blocks)
    {
        // The 64-bit sum keeps a block near the top of the number range from wrapping round.
        // Cutting at next empties a block that lies wholly above it, and the test below drops it.
        const Uint64 end = std::min<Uint64>(Uint64(first) + units, next);
        if (units > 0 && first < end)
            taken.emplace_back(first, end);
    }
    std::sort(taken.begin(), taken.end());
    Uint64 candidate = 1;
    for (const auto& [first, end] : taken)
    {
        // The blocks are sorted, so once the gap before this one holds count numbers, no later
        // block can reach into it.
        if (candidate >= next || first >= candidate + count)
            break;
        if (end > candidate)
            candidate = end;
    }
    // The result is at most next, or 1 when next is 0, so it fits 32 bits again.
    return static_cast<Uint32>(std::min<Uint64>(candidate, std::max<Uint64>(next, 1)));
}

// The properties stand in the order count, mask, first number. The count must be present even when
// the caller does not ask for it, because it trims the mask. Outputs filled before a later
// property turns out to be absent keep their new values.
bool VYRReadStationUnits(cIVYROccupant* station, const Uint32 (&properties)[3], Uint32* mask,
                         Uint32* first, Uint32* count)
{
    const cIKWPropertyHolder* set = station ? station->GetPropertyHolder() : nullptr;
    Uint32 units = 0;
    if (!set || !GetPropertyUint32(set, properties[0], units))
        return false;
    if (count)
        *count = units;
    if (mask)
    {
        Uint32 bits = 0;
        if (!GetPropertyUint32(set, properties[1], bits))
            return false;
        *mask = bits & VYRUnitMask(units);
    }
    return !first || GetPropertyUint32(set, properties[2], *first);
}

void VYRSetStationProperty(cIVYROccupant* station, Uint32 property, Uint32 value)
{
    // A null station, or one without a property set, is passed over silently.
    if (cIKWPropertyHolder* set = station ? station->GetPropertyHolder() : nullptr)
        SetPropertyUint32(set, property, value);
}

Uint32 VYRAssignUnitBlock(cIVYRDispatchSource& source, const cVYROccupantRefList& stations,
                          Uint32 count, Uint32& next)
{
    std::vector<std::pair<Uint32, Uint32>> blocks;
    for (const auto& station : stations)
    {
        Uint32 first = 0;
        Uint32 units = 0;
        // A station that cannot give its block is left out, so its numbers count as free.
        if (station && source.GetStationUnits(station.get(), nullptr, &first, &units))
            blocks.emplace_back(first, VYRCapUnitCount(units));
    }
    const Uint32 first = VYRChooseFirstUnit(blocks, count, next);
    // Filling a gap leaves next alone: with next 9, a block 5 to 6 keeps it at 9, while a block 9
    // to 11 moves it to 12.
    next = std::max(next, first + count);
    return first;
}

// Stations are taken in list order and the earlier one keeps its numbers; only the later of two
// clashing stations moves.
void VYRRenumberClashingStations(
    cIVYRDispatchSource& source, const cVYROccupantRefList& stations, Uint32& next,
    const std::function<void(cIVYROccupant* station, Uint32 first, Uint32 mask)>& store)
{
    // Holds just the stations already settled, so a moved station is never measured against its
    // own bad block.
    cVYROccupantRefList checked;
    std::vector<std::pair<Uint64, Uint64>> blocks;
    for (const auto& station : stations)
    {
        Uint32 first = 0;
        Uint32 count = 0;
        if (!station || !source.GetStationUnits(station.get(), nullptr, &first, &count))
            continue;
        count = VYRCapUnitCount(count);
        const Uint64 end = Uint64(first) + count;
        // Blocks are compared as half-open ranges, so 1 to 4 and 5 to 6, held as [1, 5) and [5,
        // 7), do not clash. A station with no units owns no numbers and cannot clash.
        const bool clashes =
            count > 0 && (first == 0 || end > std::numeric_limits<Uint32>::max() ||
                          std::any_of(blocks.begin(), blocks.end(),
                                      [first, end](const std::pair<Uint64, Uint64>& block)
                                      { return first < block.second && block.first < end; }));
        if (clashes)
        {
            // The new block may cover numbers of a station further down the list; that one then
            // clashes in its turn and is moved as well.
            first = VYRAssignUnitBlock(source, checked, count, next);
            // The store has to reach the values GetStationUnits reads, because the next clash asks
            // the settled stations again.
            store(station.get(), first, VYRUnitMask(count));
        }
        else
            next = static_cast<Uint32>(std::max<Uint64>(next, end));
        blocks.emplace_back(first, Uint64(first) + count);
        checked.push_back(station);
    }
}

Sint32 VYRCountUnits(cIVYRDispatchSource& source, const cVYROccupantRefList& stations)
{
    Sint32 total = 0;
    for (const auto& station : stations)
    {
        Uint32 count = 0;
        // A station whose count cannot be read adds nothing.
        if (station && source.GetStationUnits(station.get(), nullptr, nullptr, &count))
            total += static_cast<Sint32>(VYRCapUnitCount(count));
    }
    return total;
}

// Gives the end iterator when the occupant is not listed; the match is by identity.
cVYROccupantRefList::iterator VYRFindListedStation(cVYROccupantRefList& stations,
                                                   const cIVYROccupant* occupant)
{
    return std::find_if(stations.begin(), stations.end(),
                        [occupant](const cKWRefPtr<cIVYROccupant>& s)
                        { return s.get() == occupant; });
}

bool VYRReadStationList(cIKWReadStream& stream, cVYROccupantRefList& stations, const char* caller)
{
    // An object reference takes at least its four-byte index.
    constexpr Uint32 kReferenceBytes = 4;
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kReferenceBytes, caller))
        return false;
    // A bad count leaves the old list alone, but a failure from here on leaves a partly filled
    // one.
    stations.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        void* raw = nullptr;
        // A reference that does not read may have consumed nothing: it fails the list.
        if (!VYRReadObjectRef(stream, kVYROccupantIID, &raw, false))
            return false;
        cKWRefPtr<cIVYROccupant> station;
        station.Attach(static_cast<cIVYROccupant*>(raw));
        // The list can therefore be shorter than the saved count.
        if (station)
            stations.push_back(station);
    }
    return !stream.IsFailed();
}

namespace
{

// One reading of a station's mask, first number and capped count.
struct sDispatchUnitsStation
{
    Uint32 mask = 0;
    Uint32 first = 0;
    Uint32 count = 0;
};

bool _DispatchUnitsRead(cIVYRDispatchSource& source, cIVYROccupant* station,
                        sDispatchUnitsStation& out)
{
    if (!station || !source.GetStationUnits(station, &out.mask, &out.first, &out.count))
        return false;
    // The callers shift by indexes below this count, so it must not pass 32.
    out.count = VYRCapUnitCount(out.count);
    return true;
}

} // namespace

bool VYRReserveUnit(cIVYRDispatchSource& source, cIVYROccupant* station, Uint32* number,
                    const VYRStoreUnitMask& store)
{
    sDispatchUnitsStation units;
    if (!number || !_DispatchUnitsRead(source, station, units))
        return false;
    Uint32 bit = 0;
    if (*number != 0)
    {
        // The subtraction is unsigned, so a number below the block wraps to a huge index and fails
        // the same test. With first 9 and count 4, number 11 gives index 2 and number 7 gives
        // 4294967294.
        const Uint32 index = *number - units.first;
        if (index >= units.count)
            return false;
        bit = 1u << index;
    }
    else
    {
        // Stray mask bits above the count must not be handed out as units.
        const Uint32 home = units.mask & VYRUnitMask(units.count);
        if (home == 0)
            return false;
        // The lowest set bit is the lowest unit at home: binary 1100 gives index 2, so the number
        // is first + 2.
        const Uint32 index = static_cast<Uint32>(std::countr_zero(home));
        bit = 1u << index;
        *number = units.first + index;
    }
    store(station, units.mask & ~bit);
    return true;
}

bool VYRReleaseUnit(cIVYRDispatchSource& source, cIVYROccupant* station, Uint32 number,
                    const VYRStoreUnitMask& store)
{
    sDispatchUnitsStation units;
    if (!_DispatchUnitsRead(source, station, units))
        return false;
    // A station with count 0 is refused here too.
    if (static_cast<Uint32>(std::popcount(units.mask)) >= units.count)
        return false;
    // A number outside the block names no unit of the station.
    const Uint32 index = number - units.first;
    if (number < units.first || index >= units.count)
        return false;
    const Uint32 bit = 1u << index;
    // A second release of the same unit ends here, before the store is called.
    if (units.mask & bit)
        return false;
    store(station, units.mask | bit);
    return true;
}

cIVYROccupant* VYRFindNearestStation(cIVYRDispatchSource& source,
                                     const cVYROccupantRefList& stations, Float32 x, Float32 z,
                                     Uint32* number,
                                     const std::function<bool(cIVYROccupant*)>& check)
{
    cIVYROccupant* best = nullptr;
    Float32 bestDistance = std::numeric_limits<Float32>::max();
    for (const auto& station : stations)
    {
        Uint32 mask = 0;
        // The mask is tested before the caller's check, so the check runs only for stations that
        // have a unit to send.
        if (!station || !source.GetStationUnits(station.get(), &mask, nullptr, nullptr) ||
            mask == 0 || (check && !check(station.get())))
            continue;
        Float32 position[3] = {};
        station->GetPosition(position);
        // Height, position[1], plays no part in the distance.
        const Float32 distance = std::hypot(position[0] - x, position[2] - z);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = station.get();
        }
    }
    // The source needs a place for the number even when the caller wants none. The 0 written there
    // asks it for the lowest free unit.
    Uint32 ignored = 0;
    Uint32* out = number ? number : &ignored;
    *out = 0;
    if (best)
        source.ReserveUnit(best, out);
    return best;
}

// Having every unit out does not make the result false; it shows only in allBusy, which stays
// untouched when the result is false. With 6 units, the sixth running dispatch sets it.
bool VYRCanSourceDispatch(Uint32 type, Sint64 units, bool* allBusy)
{
    if (units <= 0)
        return false;
    cIVYRDispatchManager* manager = VYRGetDispatchManager();
    if (!manager)
        return false;
    if (allBusy)
        *allBusy = static_cast<Sint64>(manager->CountDispatches(type)) >= units;
    return true;
}
