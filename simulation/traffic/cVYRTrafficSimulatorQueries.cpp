// What the developers, the ports, the landfills and the automata ask of traffic, read from the
// travel graph, the trip records of the lots and the road components.

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotTripSource.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>

namespace
{

// A trip of the record whose search found a route, now or in an earlier pass.
constexpr Uint8 kQueryTripRouted = 3;
constexpr Uint8 kQueryTripKeptRoute = 0x08;

} // namespace

Uint8 cVYRTrafficSimulator::GetRoadAccessAt(Sint32 x, Sint32 z) const
{
    if (!IsInsideCity(x, z) || mCellClassEntries.empty())
        return 0;
    // A cell reaches a road when a car node lies within the trip start radius of it, or of the
    // lot that covers it, as the path finder starts its trips there.
    Sint32 x0 = x, z0 = z, x1 = x, z1 = z;
    if (const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager))
        if (cIVYRLot* lot = lots->GetLot(x, z, false))
            lot->GetCellRect(x0, z0, x1, z1);
    const Sint32 r = static_cast<Sint32>(std::max<Uint32>(mStartRadius, 1));
    for (Sint32 cx = std::max(std::min(x0, x1) - r, 0);
         cx <= std::min(std::max(x0, x1) + r, mMaxCellX); ++cx)
        for (Sint32 cz = std::max(std::min(z0, z1) - r, 0);
             cz <= std::min(std::max(z0, z1) + r, mMaxCellZ); ++cz)
            if (FindCellClassEntry(1, cx, cz))
                return 1;
    return 0;
}

bool cVYRTrafficSimulator::HasLotTrip(cIVYRLot* lot, Uint32 kind) const
{
    cIVYRLotTripSource* source = lot ? lot->GetTripSource() : nullptr;
    if (!source)
        return false;
    for (const sVYRTripRequest& trip : source->GetTripRecords())
        if (trip.capacityKind == kind &&
            (trip.state == kQueryTripRouted || (trip.flags & kQueryTripKeptRoute)))
            return true;
    return false;
}

void cVYRTrafficSimulator::GetZoneTrips(Uint32 type, std::vector<Uint32>& trips) const
{
    // A traffic zone is a road component; its trips of a type are what its lots' usage
    // groups count under that type in the last finished pass.
    GetComponentGroupTotals(type, trips);
}

Uint32 cVYRTrafficSimulator::GetZoneTripCount(Uint32 zone, Uint32 type) const
{
    if (zone == 0 || zone >= mComponentRecords.size())
        return 0;
    const auto& groups = mComponentRecords[zone].groups;
    const auto it = groups.find(type);
    return it == groups.end() ? 0 : it->second;
}

void cVYRTrafficSimulator::GetLotZones(cIVYRLot* lot, std::vector<Uint32>& zones) const
{
    GetLotComponents(lot ? lot->GetPropertyHolder() : nullptr, zones);
}

void cVYRTrafficSimulator::GetRegionZones(const cPXRectBitGrid& region,
                                          std::vector<Uint32>& zones) const
{
    GetRoadComponentsInShape(region, zones);
    std::sort(zones.begin(), zones.end());
}

Uint32 cVYRTrafficSimulator::GetComponentValue(const cIKWPropertyHolder* holder, Uint32 key) const
{
    std::vector<Uint32> ids;
    GetLotComponents(holder, ids);
    Uint32 best = 0;
    for (const Uint32 id : ids)
        if (id < mComponentRecords.size())
        {
            const auto& groups = mComponentRecords[id].groups;
            if (const auto it = groups.find(key); it != groups.end())
                best = std::max(best, it->second);
        }
    return best;
}

Uint32 cVYRTrafficSimulator::GetComponentCapacity(const cIKWPropertyHolder* holder,
                                                  Uint32 kind) const
{
    if (kind > 3)
        return 0;
    std::vector<Uint32> ids;
    GetLotComponents(holder, ids);
    Uint32 best = 0;
    for (const Uint32 id : ids)
        if (id < mComponentRecords.size())
            best = std::max(best, mComponentRecords[id].capacity[kind]);
    return best;
}

Float32 cVYRTrafficSimulator::GetCellTripRate(Uint32 kind, Sint32 x, Sint32 z) const
{
    if (kind >= kVYRTravelTypeCount || !IsInsideCity(x, z))
        return 0.0f;
    // The rate of a trip kind (a travel type) at a cell is the trips of that type the last
    // published pass sent through the cell, both ways.
    return static_cast<Float32>(GetCellModeRecord(x, z, kind, false).publishedTotal +
                                GetCellModeRecord(x, z, kind, true).publishedTotal);
}
