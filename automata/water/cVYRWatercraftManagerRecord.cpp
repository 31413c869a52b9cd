/*
 * Saves and restores the manager's launch sites, berths and ferry terminals with their routes,
 * after the base class's own record. Write and Read must go through the same fields in the same
 * order, since nothing in the stream marks where a field begins. Boats and place holders are not
 * part of these tables' records, so restored slots and berths start empty. Counts are checked
 * against what the stream still holds before they are used, and a false return from a helper ends
 * the whole Read.
 */
#include "automata/water/cVYRWatercraftManager.h"

#include "automata/VYRAutomataRecordCounts.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <utility>

namespace
{

// Read handles exactly this version itself. Raising the number sends records of version 6 to the
// base's ReadBody as well, without their tables, unless Read learns to tell them apart.
constexpr Uint16 kRecordVersion = 6;
constexpr const char* kRecordReader = "cVYRWatercraftManager::Read";
// The least a stored item takes: an object reference is four bytes at least.
constexpr Uint32 kRecordLaunchSiteBytes = 8;
constexpr Uint32 kRecordBerthBytes = 4;
// Two references of 4 bytes and the route count of 4.
constexpr Uint32 kRecordTerminalBytes = 12;
// Two references (8), kind (4), four counts (8), the landing flag (1), connX and connZ (4) and two
// empty paths with a count of 4 each: 33.
constexpr Uint32 kRecordRouteBytes = 33;

void RecordWritePath(cIKWWriteStream& stream, const cVYRTrafficPathRecord& path)
{
    stream.WriteUint32(static_cast<Uint32>(path.size()));
    for (const Uint8 byte : path)
        stream.WriteUint8(byte);
}

// The count is tested before the resize, so a damaged one cannot ask for a huge allocation. After
// a failure the path may be partly filled.
bool RecordReadPath(cIKWReadStream& stream, cVYRTrafficPathRecord& path)
{
    Uint32 count = 0;
    if (!stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, 1, kRecordReader, "path bytes"))
        return false;
    path.resize(count);
    for (Uint8& byte : path)
        if (!stream.ReadUint8(&byte))
            return false;
    return true;
}

// A signed count that is neither negative nor more than the record still holds.
bool RecordReadCount(cIKWReadStream& stream, Uint32 size, const char* what, Uint32& out)
{
    // Read signed to match WriteSint32. Taken as unsigned, a stored -1 would be a count of
    // 4294967295.
    Sint32 count = 0;
    if (!stream.ReadSint32(&count))
        return false;
    if (count < 0)
    {
        KWLogError("Error: %s : negative count of %s (%08x)\n", kRecordReader, what,
                   static_cast<Uint32>(count));
        return false;
    }
    out = static_cast<Uint32>(count);
    return VYRAutomataCountFits(stream, out, size, kRecordReader, what);
}

// True does not mean that an object was found: a reference that does not resolve leaves out null,
// so callers test the pointer before using it.
template <typename T>
bool RecordReadRef(cIKWReadStream& stream, Uint32 iid, cKWRefPtr<T>& out)
{
    return VYRReadObjectRef(stream, iid, out.AsPPVoid(), false);
}

void RecordWriteRoute(cIKWWriteStream& stream, const sVYRFerryService& route)
{
    VYRWriteObjectRef(stream, route.originLot);
    // A landing has no target lot to restore, so null is written to keep the field in place.
    VYRWriteObjectRef(stream, route.isLanding ? nullptr : route.targetLot);
    // Kinds other than 0 and 1 share the marker -1, which RecordReadRoute turns into 0xFFFFFFFF.
    stream.WriteSint32(route.kind == 0 || route.kind == 1 ? static_cast<Sint32>(route.kind) : -1);
    // The four counts travel as 16 bits. A -1 goes out as 65535, and the Sint16 cast on reading
    // makes it -1 again.
    stream.WriteUint16(static_cast<Uint16>(route.outboundCount));
    stream.WriteUint16(static_cast<Uint16>(route.reverseOutboundCount));
    stream.WriteUint16(static_cast<Uint16>(route.returnCount));
    stream.WriteUint16(static_cast<Uint16>(route.reverseReturnCount));
    stream.WriteUint8(route.isLanding ? 1 : 0);
    stream.WriteSint16(route.connX);
    stream.WriteSint16(route.connZ);
    RecordWritePath(stream, route.route);
    RecordWritePath(stream, route.reverseRoute);
}

// False when the stream fails; a route whose cells lie outside the city is read and dropped.
bool RecordReadRoute(cIKWReadStream& stream, sVYRFerryRouteSlot& slot, bool& usable)
{
    // The route record only borrows its lots. These locals keep them alive until SetRoute has
    // given the slot its own holds.
    cKWRefPtr<cIVYRLot> origin;
    cKWRefPtr<cIVYRLot> destination;
    if (!RecordReadRef(stream, kVYRLotIID, origin) ||
        !RecordReadRef(stream, kVYRLotIID, destination))
        return false;
    sVYRFerryService route;
    route.originLot = origin.get();
    route.targetLot = destination.get();
    Sint32 kind = 0;
    Uint16 counts[4] = {};
    Uint8 landing = 0;
    stream.ReadSint32(&kind);
    for (Uint16& count : counts)
        stream.ReadUint16(&count);
    stream.ReadUint8(&landing);
    stream.ReadSint16(&route.connX);
    if (!stream.ReadSint16(&route.connZ) || !RecordReadPath(stream, route.route) ||
        !RecordReadPath(stream, route.reverseRoute))
        return false;
    // Anything but 0 or 1 becomes the unknown kind, so a stored 7 reads as 0xFFFFFFFF.
    route.kind = kind == 0 || kind == 1 ? static_cast<Uint32>(kind) : 0xFFFFFFFFu;
    route.outboundCount = static_cast<Sint16>(counts[0]);
    route.reverseOutboundCount = static_cast<Sint16>(counts[1]);
    route.returnCount = static_cast<Sint16>(counts[2]);
    route.reverseReturnCount = static_cast<Sint16>(counts[3]);
    route.isLanding = landing != 0 ? 1 : 0;
    // A city to test against only exists while a city loads; the cells come from the save.
    usable = true;
    // Both paths are tested for every route, the connection cell only for a landing. Without a
    // city the route is kept untested.
    if (const cIVYRCity* city = VYRGetCity())
        usable = (!route.isLanding || city->IsCellInCity(route.connX, route.connZ)) &&
                 cVYRWatercraftManager::_IsPathInCity(*city, route.route) &&
                 cVYRWatercraftManager::_IsPathInCity(*city, route.reverseRoute);
    slot.SetRoute(route);
    // The start end is not in the record. A restored route begins at its origin, whereas a slot
    // made afresh defaults to 0, the destination.
    slot.startAtOrigin = 1;
    return true;
}

} // namespace

bool cVYRWatercraftManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kRecordVersion);
    if (!cVYRAutomataManager::Write(stream))
        return !stream.IsFailed();
    stream.WriteSint32(static_cast<Sint32>(mLaunchSites.size()));
    // The map's order is unspecified, so equal tables may be written in a different order. Read
    // finds its keys in the items themselves and does not rely on it.
    for (const auto& [lot, site] : mLaunchSites)
    {
        VYRWriteObjectRef(stream, site.lot.get());
        VYRWriteObjectRef(stream, site.building.get());
    }
    stream.WriteSint32(static_cast<Sint32>(mBerths.size()));
    // Only the building is stored; the berth's boat is not.
    for (const auto& [building, berth] : mBerths)
        VYRWriteObjectRef(stream, berth.building.get());
    stream.WriteSint32(static_cast<Sint32>(mFerryTerminals.size()));
    for (const auto& [lot, terminal] : mFerryTerminals)
    {
        VYRWriteObjectRef(stream, terminal.lot.get());
        VYRWriteObjectRef(stream, terminal.building.get());
        stream.WriteSint32(static_cast<Sint32>(terminal.routes.size()));
        for (const sVYRFerryRouteSlot& slot : terminal.routes)
            RecordWriteRoute(stream, slot.route);
    }
    // Single writes go unchecked because the stream is asked once here for any failure.
    return !stream.IsFailed();
}

bool cVYRWatercraftManager::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // The version has been consumed by now, so it is passed along. The tables here keep what they
    // held.
    if (version < kRecordVersion)
        return ReadBody(stream, version);
    if (version > kRecordVersion)
        return false;
    // A base record it refused is no success, with or without a stream error.
    if (!cVYRAutomataManager::Read(stream))
        return false;
    mFreeBoats.clear();
    // Each table is emptied just before its own items are read. A failure further on therefore
    // leaves earlier tables filled and later ones with their old contents.
    mLaunchSites.clear();
    Uint32 count = 0;
    if (!RecordReadCount(stream, kRecordLaunchSiteBytes, "launch sites", count))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        sVYRLaunchSite site;
        if (!RecordReadRef(stream, kVYRLotIID, site.lot) ||
            !RecordReadRef(stream, kVYROccupantIID, site.building))
            return false;
        // A reference that did not resolve keys nothing a building could find again.
        if (cIVYRLot* key = site.lot.get(); key && !mLaunchSites.count(key))
            mLaunchSites.emplace(key, std::move(site));
    }
    mBerths.clear();
    if (!RecordReadCount(stream, kRecordBerthBytes, "berths", count))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWRefPtr<cIVYROccupant> building;
        if (!RecordReadRef(stream, kVYROccupantIID, building))
            return false;
        // A building listed twice keeps its first entry, and an unresolved one is skipped without
        // failing the record.
        if (building && !mBerths.count(building.get()))
            mBerths[building.get()].building = building;
    }
    mFerryTerminals.clear();
    if (!RecordReadCount(stream, kRecordTerminalBytes, "ferry terminals", count))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        sVYRWatercraftTerminal terminal;
        Uint32 routes = 0;
        if (!RecordReadRef(stream, kVYRLotIID, terminal.lot) ||
            !RecordReadRef(stream, kVYROccupantIID, terminal.building) ||
            !RecordReadCount(stream, kRecordRouteBytes, "ferry routes", routes))
            return false;
        for (Uint32 j = 0; j < routes; ++j)
        {
            sVYRFerryRouteSlot slot;
            bool usable = false;
            if (!RecordReadRoute(stream, slot, usable))
                return false;
            // A route outside the city is dropped only after all its bytes were read, so the
            // stream stands at the next route.
            if (usable)
                terminal.routes.push_back(std::move(slot));
        }
        // The key is copied out before the move empties terminal.lot. The moved value then holds
        // the reference that keeps the key valid.
        if (cIVYRLot* key = terminal.lot.get(); key && !mFerryTerminals.count(key))
            mFerryTerminals.emplace(key, std::move(terminal));
    }
    return !stream.IsFailed();
}
