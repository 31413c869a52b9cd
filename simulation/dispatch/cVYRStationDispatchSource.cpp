/*
 * Counts, finds, reserves and frees units by handing this source and its station list to shared
 * helpers. Changed masks come back through StoreUnitMask, so the derived source alone decides
 * where they are kept.
 */
#include "simulation/dispatch/cVYRStationDispatchSource.h"

#include "simulation/dispatch/VYRDispatchUnits.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"

void cVYRStationDispatchSource::LeaveDispatchManager()
{
    if (cIVYRDispatchManager* manager = VYRGetDispatchManager())
        manager->RemoveDispatchSource(this);
    // Runs after the manager has been told to remove this source, and also when there is no
    // manager.
    VYRReleaseStationList(mStations);
}

Sint32 cVYRStationDispatchSource::GetUnitCount()
{
    return VYRCountUnits(*this, mStations);
}

cIVYROccupant* cVYRStationDispatchSource::FindStation(Float32 x, Float32 z, Uint32* number)
{
    return VYRFindNearestStation(*this, mStations, x, z, number,
                                 [this](cIVYROccupant* station)
                                 { return AcceptsStation(station); });
}

bool cVYRStationDispatchSource::ReserveUnit(cIVYROccupant* station, Uint32* number)
{
    return VYRReserveUnit(*this, station, number,
                          [this](cIVYROccupant* s, Uint32 mask) { StoreUnitMask(s, mask); });
}

bool cVYRStationDispatchSource::ReleaseUnit(cIVYROccupant* station, Uint32 number)
{
    return VYRReleaseUnit(*this, station, number,
                          [this](cIVYROccupant* s, Uint32 mask) { StoreUnitMask(s, mask); });
}
