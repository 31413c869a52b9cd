#pragma once

#include "simulation/dispatch/cIVYRDispatchSource.h"

// What every source of units kept at stations shares: the station list and the reservation of
// units in the stations' availability masks, wherever the derived source stores them.
class cVYRStationDispatchSource : public cIVYRDispatchSource
{
public:
    Sint32 GetUnitCount() override;
    cIVYROccupant* FindStation(Float32 x, Float32 z, Uint32* number) override;
    bool ReserveUnit(cIVYROccupant* station, Uint32* number) override;
    bool ReleaseUnit(cIVYROccupant* station, Uint32 number) override;

    const cVYROccupantRefList& Stations() const { return mStations; }

protected:
    // Leaves the dispatch manager and lets the stations go.
    void LeaveDispatchManager();
    virtual void StoreUnitMask(cIVYROccupant* station, Uint32 mask) = 0;
    // Whether FindStation may send from the station.
    virtual bool AcceptsStation(cIVYROccupant*) const { return true; }

    cVYROccupantRefList mStations;
};
