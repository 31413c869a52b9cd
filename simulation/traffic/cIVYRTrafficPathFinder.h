#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"

#include <deque>
#include <vector>

constexpr Uint32 kVYRTrafficPathFinderIID = 0xaa0db766;

// One cell of a found route with its travel type.
struct sVYRTrafficRouteStep
{
    Uint8 x = 0;
    Uint8 z = 0;
    Uint8 travelType = 0;
};
using cVYRTrafficRouteSteps = std::deque<sVYRTrafficRouteStep>;

// Flags of a search.
constexpr Uint32 kVYRPathIgnoreLimits = 0x01;
constexpr Uint32 kVYRPathClosestOnFailure = 0x02;
constexpr Uint32 kVYRPathKeepSearch = 0x04;
constexpr Uint32 kVYRPathKeepParking = 0x08;
constexpr Uint32 kVYRPathNoFerries = 0x10;

// Routes one group of trips over the traffic simulator's travel graph. The operations keep the
// order of the path finder's table.
class cIVYRTrafficPathFinder : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void SetFlags(Uint32 mask) = 0;
    virtual void ClearFlags(Uint32 mask) = 0;
    virtual void ClearAllFlags() = 0;
    virtual void SetStepsOut(cVYRTrafficRouteSteps* steps) = 0;
    // 0 a lot of a wanted category, 2 an occupant the filter accepts, 3 the destination
    // rectangle; 1 and 4 never arrive.
    virtual void SetSearchKind(Uint32 kind) = 0;
    virtual void AddCategories(Uint8 mask) = 0;
    virtual void RemoveCategories(Uint8 mask) = 0;
    virtual void ClearCategories() = 0;
    virtual void AllowTravelTypes(Uint16 mask, bool alsoAtStart) = 0;
    virtual void DisallowTravelTypes(Uint16 mask) = 0;
    virtual void ClearTravelTypes() = 0;
    // Nine start costs, kept by pointer; null takes the simulator's own.
    virtual void SetStartCostTable(const Float32* table) = 0;
    virtual void SetCost(Float32 allowance) = 0;
    virtual void SetTripCount(Uint32 count) = 0;
    virtual void SetOrigin(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) = 0;
    virtual void SetDestination(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) = 0;
    virtual void SetTimeBudget(Uint32 milliseconds) = 0;
    virtual void CancelResume() = 0;
    // 0 no route, 1 found, 2 stopped for time (call again to continue).
    virtual Uint32 FindPath() = 0;
    virtual Uint32 GetAssignedTrips() const = 0;
    virtual Float32 GetCost() const = 0;
    virtual Float32 GetScaledCost() const = 0;
    virtual void GetResultCell(Uint32& x, Uint32& z) const = 0;
    virtual Uint32 GetResultTravelType() const = 0;
    virtual void ApplyTripsToTraffic(Uint32 kind) = 0;
    virtual bool IsRouteStillValid() = 0;
    virtual void Reset() = 0;
    virtual void BuildPathRecord(std::vector<Uint8>& record, Uint32& typesUsed) = 0;
};
