/*
 * Keeps a location as a world position and as a city cell at once, optionally tied to an occupant
 * or to a region tile outside this city. The setters fill one form from the other, so callers
 * should go through them rather than write the fields. For a place outside the city, the
 * neighbours simulator supplies the connections to the regional city on its tile, and the cell
 * then marks where in this city the trip crosses the edge. Lot lookups prefer the occupant over
 * the cell, and the distance measure is built on the lot rectangles they give.
 */
#include "advisors/avatars/dispatch/cVYRMyPellPlace.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRRegionCellMap.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr Float32 kPlaceCellSize = 16.0f;
// The kinds of connection an avatar travels by to another city, in the order they are tried.
constexpr Uint32 kPlaceConnectionKinds[] = {
    kVYRConnectionHighway,   kVYRConnectionGroundHighway, kVYRConnectionAvenue,
    kVYRConnectionRoad,      kVYRConnectionDirtRoad,      kVYRConnectionRail,
    kVYRConnectionLightRail, kVYRConnectionMonorail,      kVYRConnectionSubway,
};

} // namespace

cIVYRLot* cVYRMyPellPlace::GetLot() const
{
    const cVYRMyPellPlace& place = *this;
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lots)
        return nullptr;
    if (place.occupant)
    {
        Float32 position[3];
        place.occupant->GetPosition(position);
        if (cIVYRLot* lot = lots->GetLotAtPosition(position))
            return lot;
    }
    // Reached without an occupant, or when no lot covers the occupant's position; the stored cell
    // then decides.
    return lots->GetLot(place.cellX, place.cellZ, false);
}

Sint32 cVYRMyPellPlace::CellOf(Float32 coordinate)
{
    // A true floor: rounding (v - 0.5) to nearest puts an odd whole cell one cell low.
    return static_cast<Sint32>(std::floor(coordinate * 0.0625f));
}

// The position becomes the cell's low corner, not its centre: cell 3 gives 48.0. The occupant is
// left alone, and GetLot still asks it first.
void cVYRMyPellPlace::SetCell(Sint32 cellXIn, Sint32 cellZIn)
{
    cellX = cellXIn;
    cellZ = cellZIn;
    x = static_cast<Float32>(cellX) * kPlaceCellSize;
    z = static_cast<Float32>(cellZ) * kPlaceCellSize;
}

// The exact position is kept and only the cell is floored: 47.9 falls in cell 2, while -0.5 falls
// in cell -1 and so stays outside the city.
void cVYRMyPellPlace::SetPosition(Float32 xIn, Float32 zIn)
{
    x = xIn;
    z = zIn;
    cellX = CellOf(x);
    cellZ = CellOf(z);
}

void cVYRMyPellPlace::SetOccupant(cIVYROccupant* occupantIn)
{
    // Holding the new occupant first keeps it alive when it is this place's own.
    cKWRefPtr<cIVYROccupant> held(occupantIn);
    // Reset also drops the stay, the leave minute, the region and the work flag, so a caller that
    // needs them must set them again afterwards. A null occupant leaves just the empty place.
    Reset();
    occupant = held;
    if (occupant)
    {
        Float32 position[3];
        occupant->GetPosition(position);
        SetPosition(position[0], position[2]);
    }
}

void cVYRMyPellPlace::Clear()
{
    seekWork = 0;
    inCity = 1;
    occupant = nullptr;
    cellX = cellZ = -1;
    // Matches cell -1 times the cell size of 16, so both forms still agree.
    x = z = -16.0f;
}

// Positions are compared by cell only: x of 33 and x of 47 both lie in cell 2 and count as equal.
// The stay and the leave minute are ignored as well.
bool cVYRMyPellPlace::operator==(const cVYRMyPellPlace& other) const
{
    return inCity == other.inCity && occupant.get() == other.occupant.get() &&
           seekWork == other.seekWork && cellX == other.cellX && cellZ == other.cellZ &&
           regionX == other.regionX && regionZ == other.regionZ;
}

bool cVYRMyPellPlace::IsValid() const
{
    if (inCity)
    {
        const cIVYRCity* city = VYRGetCity();
        return city && cellX >= 0 && cellZ >= 0 && cellX < city->GetCellCountX() &&
               cellZ < city->GetCellCountZ();
    }
    std::vector<cKWRefPtr<cIVYRNeighborConnection>> connections;
    GetConnections(connections);
    return !connections.empty();
}

cIVYRRegionalCity* cVYRMyPellPlace::RegionalCityAt(Sint32 regionXIn, Sint32 regionZIn)
{
    const cIVYRApp* app = VYRGetCachedApp();
    const cIVYRRegion* region = app ? app->GetCurrentRegion() : nullptr;
    const sVYRRegionCityHolder* holder = region ? region->GetCityAt(regionXIn, regionZIn) : nullptr;
    return holder ? holder->city.get() : nullptr;
}

cIVYRNeighborConnection* cVYRMyPellPlace::ConnectionAt(Sint32 x, Sint32 z)
{
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    if (!neighbours)
        return nullptr;
    // The first kind found wins, so where a highway and a road share the cell, the highway
    // connection is returned.
    for (const Uint32 kind : kPlaceConnectionKinds)
        if (cIVYRNeighborConnection* connection = neighbours->FindConnection(kind, x, z))
            return connection;
    return nullptr;
}

void cVYRMyPellPlace::GetConnections(std::vector<cKWRefPtr<cIVYRNeighborConnection>>& out) const
{
    // Emptied before the early return below, so a reused vector never keeps connections from an
    // earlier call.
    out.clear();
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    cIVYRRegionalCity* city = inCity ? nullptr : RegionalCityAt(regionX, regionZ);
    if (!neighbours || !city)
        return;
    // Results are grouped by kind in table order. MoveToConnection counts through this list, so
    // reordering the table changes which connection a number means.
    for (const Uint32 kind : kPlaceConnectionKinds)
    {
        cVYRNeighborConnectionList found;
        neighbours->GetConnectionsOfKindToCity(kind, city, found);
        out.insert(out.end(), found.begin(), found.end());
    }
}

bool cVYRMyPellPlace::MoveToConnection(Sint32 n)
{
    std::vector<cKWRefPtr<cIVYRNeighborConnection>> connections;
    GetConnections(connections);
    // The lower bound is tested before the cast, since a negative number would turn into a huge
    // size_t.
    if (n < 1 || static_cast<size_t>(n) > connections.size())
        return false;
    _SetCityCellOf(*connections[static_cast<size_t>(n - 1)]);
    return true;
}

void cVYRMyPellPlace::SetConnection(cIVYRNeighborConnection& connection)
{
    // Reset would wipe the stay, so it is carried across. Reset also sets the place back to this
    // city, which is why the flag and the region tile are filled in after it.
    const Sint32 keptStay = stay;
    Reset();
    stay = keptStay;
    inCity = 0;
    connection.GetNeighborTile(regionX, regionZ);
    _SetCityCellOf(connection);
}

// In a city 64 cells wide, a connection at x = 64 moves to 63 and one at x = -1 moves to 0. The
// inner max keeps the upper bound from dropping below 0, which std::clamp does not allow.
void cVYRMyPellPlace::_SetCityCellOf(const cIVYRNeighborConnection& connection)
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    connection.GetCell(x, z);
    // The connection's cell lies just beyond the edge: its city cell is the nearest inside.
    SetCell(std::clamp(x, 0, std::max(city->GetCellCountX() - 1, 0)),
            std::clamp(z, 0, std::max(city->GetCellCountZ() - 1, 0)));
}

cVYRMyPellPlace::sRect cVYRMyPellPlace::GetLotRect() const
{
    // Starts as the single cell, which is the answer when no lot is found.
    sRect rect{cellX, cellZ, cellX, cellZ};
    if (const cIVYRLot* lot = GetLot())
        lot->GetCellRect(rect.x1, rect.z1, rect.x2, rect.z2);
    return rect;
}

Sint64 cVYRMyPellPlace::SquaredDistance(const cVYRMyPellPlace& a, const cVYRMyPellPlace& b)
{
    const sRect ra = a.GetLotRect();
    const sRect rb = b.GetLotRect();
    const Sint64 ax[2] = {ra.x1, ra.x2};
    const Sint64 az[2] = {ra.z1, ra.z2};
    const Sint64 bx[2] = {rb.x1, rb.x2};
    const Sint64 bz[2] = {rb.z1, rb.z2};
    Sint64 best = INT64_MAX;
    // Each corner of one rectangle against the opposite corner of the other, so that touching
    // lots are near however large they are.
    for (int i = 0; i < 4; ++i)
    {
        // Bit 0 of i picks the x side and bit 1 the z side of a, and b takes the opposite side
        // each time. Lots spanning x 0..1 and x 2..3, both with z 0..1, give 2 at i = 1 from dx =
        // -1 and dz = -1. A 2 by 2 lot measured against itself also gives 2, not 0.
        const Sint64 dx = ax[i & 1] - bx[1 - (i & 1)];
        const Sint64 dz = az[i >> 1] - bz[1 - (i >> 1)];
        best = std::min(best, dx * dx + dz * dz);
    }
    return best;
}

// The field order and widths are the stored format; Read must take them in the same sequence.
bool cVYRMyPellPlace::Write(cIKWWriteStream& stream) const
{
    VYRWriteObjectRef(stream, occupant.get());
    stream.WriteFloat32(x);
    stream.WriteFloat32(z);
    stream.WriteSint32(cellX);
    stream.WriteSint32(cellZ);
    stream.WriteSint32(regionX);
    stream.WriteSint32(regionZ);
    stream.WriteUint8(inCity);
    stream.WriteUint8(seekWork);
    stream.WriteSint32(stay);
    stream.WriteSint32(leaveMinute);
    return stream.IsOK();
}

bool cVYRMyPellPlace::Read(cIKWReadStream& stream)
{
    // Filled on the side and copied over only once every field has been read, so a failed read
    // leaves this place unchanged.
    cVYRMyPellPlace place;
    if (!VYRReadObjectRef(stream, kVYROccupantIID, place.occupant.AsPPVoid(), false) ||
        !stream.ReadFloat32(&place.x) || !stream.ReadFloat32(&place.z) ||
        !stream.ReadSint32(&place.cellX) || !stream.ReadSint32(&place.cellZ) ||
        !stream.ReadSint32(&place.regionX) || !stream.ReadSint32(&place.regionZ) ||
        !stream.ReadUint8(&place.inCity) || !stream.ReadUint8(&place.seekWork) ||
        !stream.ReadSint32(&place.stay) || !stream.ReadSint32(&place.leaveMinute) || !stream.IsOK())
        return false;
    *this = place;
    return true;
}
