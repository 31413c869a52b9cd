/*
 * Ties the ring of cells just outside the city to the cities next to it. Registering a connection
 * marks its border record and points it, by a 16-bit key, at a property holder shared by the
 * records that lead to the same region place; unregistering clears the mark and drops holders that
 * no record names. Starting a traffic cycle zeroes the running totals and then divides this city's
 * demand among the holders as lot capacities. A separate step moves the trip counts and used
 * capacities of the connections to their last-period properties.
 */
#include "city/VYRCityGlobals.h"
#include "region/cIVYRRegionalCity.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <vector>

namespace
{

constexpr Uint32 kNeighborRegionX = 0x4a23576b;
constexpr Uint32 kNeighborRegionZ = 0x4a23576c;
// Both are the first of three consecutive ids, one for each k from 0 to 2. The current counts take
// 0xaa9ea81a to 0xaa9ea81c and the last ones start right after at 0xaa9ea81d, so a fourth k would
// run into the last counts.
constexpr Uint32 kNeighborTripCounts = 0xaa9ea81a;
constexpr Uint32 kNeighborLastTripCounts = 0xaa9ea81d;
constexpr Uint32 kNeighborDemandIds[3] = {0x2010, 0x2020, 0x2030};
constexpr Uint32 kNeighborDemandArgument = 0x10000;

cIVYRNeighborsSimulator* _Neighbors()
{
    return VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
}

// A holder that lacks either coordinate matches no place, not even (0, 0), although x and z start
// at zero.
bool _HolderAt(const cIKWPropertyHolder* holder, Sint32 nx, Sint32 nz)
{
    Sint32 x = 0;
    Sint32 z = 0;
    return holder && GetPropertySint32(holder, kNeighborRegionX, x) &&
           GetPropertySint32(holder, kNeighborRegionZ, z) && x == nx && z == nz;
}

} // namespace

void cVYRTrafficSimulator::_ListNeighborConnections(cVYRNeighborConnectionList& out) const
{
    out.clear();
    if (cIVYRNeighborsSimulator* neighbors = _Neighbors())
        neighbors->GetConnections(out);
}

// Sides 0 and 2 are the columns x == -1 and x == mCellCountX, indexed by z; sides 1 and 3 are the
// rows z == -1 and z == mCellCountZ, indexed by x. In a city 64 cells wide, (64, 5) gives
// mBorderRecords[2][5]. Corners such as (-1, -1) and cells inside the city give null.
sVYRBorderRecord* cVYRTrafficSimulator::FindBorderRecord(Sint32 x, Sint32 z)
{
    const bool alongZ = z >= 0 && z <= mMaxCellZ;
    const bool alongX = x >= 0 && x <= mMaxCellX;
    if (x == -1 && alongZ)
        return &mBorderRecords[0][static_cast<size_t>(z)];
    if (x == mCellCountX && alongZ)
        return &mBorderRecords[2][static_cast<size_t>(z)];
    if (z == -1 && alongX)
        return &mBorderRecords[1][static_cast<size_t>(x)];
    if (z == mCellCountZ && alongX)
        return &mBorderRecords[3][static_cast<size_t>(x)];
    return nullptr;
}

Uint16 cVYRTrafficSimulator::_FindNeighborHolderKey(Sint32 nx, Sint32 nz) const
{
    // The lowest key wins when two holders stand for one place.
    Uint16 found = 0;
    for (const auto& [key, holder] : mNeighborHolders)
        if ((found == 0 || key < found) && _HolderAt(holder.get(), nx, nz))
            found = key;
    return found;
}

void cVYRTrafficSimulator::RegisterBorderConnection(Uint32 networkType, Sint32 x, Sint32 z)
{
    cIVYRNeighborsSimulator* neighbors = _Neighbors();
    sVYRBorderRecord* record = FindBorderRecord(x, z);
    if (!neighbors || !record || networkType >= 16)
        return;
    cIVYRNeighborConnection* connection = neighbors->FindConnection(networkType, x, z);
    if (!connection)
        return;
    // The bit is set before the neighbour is looked up, so a connection that leads to no city
    // counts as well. The mask has 16 bits, hence the limit on networkType.
    record->borderTypeMask = static_cast<Uint16>(record->borderTypeMask | (1u << networkType));
    // A neighbouring city gives no trip time of its own.
    record->borderTripTime = std::max(record->borderTripTime, mMaxCommuteTime);
    cIVYRRegionalCity* city = connection->GetNeighborCity();
    if (!city)
    {
        // With key 0, RefreshBorderCapacities uses mpDefaultBorderHolder for this cell.
        record->holderKey = 0;
        return;
    }
    Sint32 nx = 0;
    Sint32 nz = 0;
    city->GetLocation(nx, nz);
    if (const Uint16 key = _FindNeighborHolderKey(nx, nz))
    {
        record->holderKey = key;
        return;
    }
    // Takes the lowest free key: with 1, 2 and 4 in use the new one is 3. Stopping at 0xFFFF keeps
    // the key from wrapping to 0, which means no holder.
    Uint16 key = 1;
    while (mNeighborHolders.count(key) && key != 0xFFFF)
        ++key;
    if (mNeighborHolders.count(key))
        return;
    cKWRefPtr<cIKWPropertyHolder> holder(new cKWPropertyHolder());
    SetPropertySint32(holder.get(), kNeighborRegionX, nx);
    SetPropertySint32(holder.get(), kNeighborRegionZ, nz);
    mNeighborHolders[key] = holder;
    record->holderKey = key;
}

void cVYRTrafficSimulator::UnregisterBorderConnection(Uint32 networkType, Sint32 x, Sint32 z)
{
    sVYRBorderRecord* record = FindBorderRecord(x, z);
    if (!record || networkType >= 16)
        return;
    // Other network types may still use the cell: mask 0x0005 without type 2 becomes 0x0001 and
    // the record stays. Only an empty mask leads on to the cleanup.
    record->borderTypeMask = static_cast<Uint16>(record->borderTypeMask & ~(1u << networkType));
    if (record->borderTypeMask)
        return;
    record->holderKey = 0;
    // Must follow the clearing of holderKey, because the pruning keeps each holder whose key a
    // record still carries.
    PruneNeighborHolders();
    Uint8& flags = mCellFlags[static_cast<size_t>(x + 1)][static_cast<size_t>(z + 1)];
    // Takes back the counts for the kinds flagged on this cell. The test for zero keeps the
    // unsigned counter from wrapping.
    for (Uint32 k = 0; k < 4; ++k)
        if ((flags & (1u << k)) && mCapacityLotCounts[k])
            --mCapacityLotCounts[k];
    flags = 0;
}

void cVYRTrafficSimulator::PruneNeighborHolders()
{
    std::set<Uint16> used;
    for (const auto& side : mBorderRecords)
        for (const sVYRBorderRecord& record : side)
            if (record.holderKey)
                used.insert(record.holderKey);
    for (auto it = mNeighborHolders.begin(); it != mNeighborHolders.end();)
        it = used.count(it->first) ? std::next(it) : mNeighborHolders.erase(it);
}

bool cVYRTrafficSimulator::StartTrafficCycle(Sint32)
{
    auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    mCycleStartDay = driver ? driver->GetDayNumber() : 0;
    mTotalStepWeight = mTotalStepCount = 0.0;
    for (Uint32 k = 0; k < 3; ++k)
        mLotCapacityTotals[k] = mTripsAttempted[k] = mTripsRouted[k] = 0;
    mTripTimeSum = 0.0;
    mTripCount = 0;
    mKind3TimeSum = 0.0;
    mKind3TripCount = 0;
    // Runs 0, 1, 2, 3 and back to 0.
    mCycleCounter = (mCycleCounter + 1) % 4;
    RefreshBorderCapacities();
    return true;
}

void cVYRTrafficSimulator::RefreshBorderCapacities()
{
    Sint64 demand[3] = {};
    if (auto* demands =
            VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator))
        for (Uint32 i = 0; i < 3; ++i)
            if (cIVYRDemand* d = demands->GetDemand(kNeighborDemandIds[i], kNeighborDemandArgument))
            {
                // Converting a float that is not finite or is too large for the integer type is
                // undefined, so such a demand counts as 0. Others lose their fraction: 12.9
                // becomes 12.
                const Float32 value = d->GetValue();
                demand[i] = std::isfinite(value) && std::fabs(value) < 1.0e15f
                                ? static_cast<Sint64>(std::trunc(value))
                                : 0;
            }
    cVYRRegionalCityList cities;
    cIVYRNeighborsSimulator* neighbors = _Neighbors();
    if (neighbors)
        neighbors->GetNeighborCities(cities, false);
    // The sums take in listed cities that have no holder too, so the part of the demand that falls
    // to those is given to nobody.
    Sint64 totals[3] = {};
    for (const auto& city : cities)
        if (city)
            for (Uint32 i = 0; i < 3; ++i)
                totals[i] += city->GetSharedValue(kNeighborDemandIds[i]);
    for (const auto& city : cities)
    {
        if (!city)
            continue;
        Sint32 nx = 0;
        Sint32 nz = 0;
        city->GetLocation(nx, nz);
        const auto it = mNeighborHolders.find(_FindNeighborHolderKey(nx, nz));
        if (it == mNeighborHolders.end())
            continue;
        cIKWPropertyHolder* holder = it->second.get();
        for (Uint32 k = 0; k < 3; ++k)
        {
            // A region without any of the value offers nothing.
            Uint32 capacity = 0;
            if (totals[k] != 0)
            {
                // A neighbour's part is its value over the sum of the neighbours' values, times
                // this city's demand. With values 300 and 100 and a demand of 800 the capacities
                // are 600 and 200. A negative share becomes 0 and a huge one stops at the largest
                // Uint32.
                const Float64 share = static_cast<Float64>(city->GetSharedValue(kNeighborDemandIds[k])) /
                                      static_cast<Float64>(totals[k]) *
                                      static_cast<Float64>(demand[k]);
                capacity = share > 0.0 ? static_cast<Uint32>(std::min(std::trunc(share), 4294967295.0))
                                       : 0u;
            }
            SetLotCapacityValue(holder, k, capacity);
            SetLotCapacityValue(holder, 4 + k, 0);
        }
        SetLotCapacityValue(holder, 3, 0xFFFFFFFF);
        SetLotCapacityValue(holder, 7, 0);
    }
    if (mpDefaultBorderHolder)
        SetLotCapacityValue(mpDefaultBorderHolder.get(), 7, 0);
    for (Uint32 side = 0; side < 4; ++side)
        for (size_t i = 0; i < mBorderRecords[side].size(); ++i)
        {
            sVYRBorderRecord& record = mBorderRecords[side][i];
            if (!record.borderTypeMask)
                continue;
            const Sint32 n = static_cast<Sint32>(i);
            // Turns side and index back into the coordinates FindBorderRecord takes: side 2, index
            // 5 is (mCellCountX, 5).
            const Sint32 x = side == 0 ? -1 : side == 2 ? mCellCountX : n;
            const Sint32 z = side == 1 ? -1 : side == 3 ? mCellCountZ : n;
            if (!IsBorderCellConnected(x, z))
                continue;
            cIKWPropertyHolder* holder = mpDefaultBorderHolder.get();
            if (record.holderKey)
            {
                // A key whose holder is gone is reset to 0, and the cell falls back on the default
                // holder chosen above.
                const auto it = mNeighborHolders.find(record.holderKey);
                if (it != mNeighborHolders.end())
                    holder = it->second.get();
                else
                    record.holderKey = 0;
            }
            Uint8& flags = mCellFlags[static_cast<size_t>(x + 1)][static_cast<size_t>(z + 1)];
            for (Uint32 k = 0; k < 4; ++k)
                if (holder && GetLotCapacity(holder, k) != 0)
                {
                    flags = static_cast<Uint8>(flags | (1u << k));
                    ++mCapacityLotCounts[k];
                }
        }
}

bool cVYRTrafficSimulator::RollBorderTripCounts(Sint32)
{
    cVYRNeighborConnectionList connections;
    _ListNeighborConnections(connections);
    const std::vector<Uint32> zeros(kVYRTravelTypeCount, 0);
    for (const auto& connection : connections)
    {
        cIKWPropertyHolder* set = connection ? connection->GetPropertyHolder() : nullptr;
        if (!set)
            continue;
        for (Uint32 k = 0; k < 3; ++k)
        {
            std::vector<Uint32> counts;
            // Without a current array the last one stays as it was. The zeros are written either
            // way, so the current array exists from then on.
            if (GetPropertyUint32Array(set, kNeighborTripCounts + k, counts))
                SetPropertyUint32Array(set, kNeighborLastTripCounts + k, counts);
            SetPropertyUint32Array(set, kNeighborTripCounts + k, zeros);
        }
        for (Uint32 k = 0; k < 4; ++k)
        {
            // The used capacity has to be copied to 8 + k before 4 + k is zeroed.
            SetLotCapacityValue(set, 8 + k, GetLotCapacityUsed(set, k));
            SetLotCapacityValue(set, 4 + k, 0);
        }
    }
    return true;
}
