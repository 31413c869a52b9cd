#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "util/PXTypes.h"

class cIKWPropertyHolder;
class cIVYRLot;
class cIVYRLotListIterator;

constexpr Uint32 kVYRTrafficSimulatorIID = 0x68027f37;

// The traffic simulator, as lots report their traffic.
class cIVYRTrafficSimulator : public cIVYRCitySubsystem
{
public:
    // The lot's value in column 0 or 1; 0 for none.
    virtual Uint32 GetLotValue(cIVYRLot* lot, Uint32 column) const = 0;
    // The traffic figure stored for the lot and index 0..2, and its replacement.
    virtual Sint32 GetLotTrafficFigure(cIVYRLot* lot, Uint32 index) const = 0;
    virtual void SetLotTrafficFigure(cIVYRLot* lot, Uint32 index, Sint32 value) = 0;
    // The shares of trip classes 0, 1 and 2 among the residents of a wealth level 1..3.
    virtual void GetTripClassShares(Uint32 wealthLevel, Float32 (&shares)[3]) const = 0;
    // Freight trips per job.
    virtual Float32 GetFreightRate() const = 0;
    // The traffic of a neighbour connection, by its property set, for the index.
    virtual Uint32 GetConnectionTraffic(const cIKWPropertyHolder*, Uint32) const { return 0; }
    // Its two 8-bit grids over the residential lots, no reference added: index 0, in which 0
    // means no value, and index 1; null for another index.
    virtual cIVYRZurGridUint8* GetTrafficGrid(Uint32) const { return nullptr; }
    // The road-access map's byte at a city cell; 0 means the cell reaches no road.
    virtual Uint8 GetRoadAccessAt(Sint32, Sint32) const { return 0; }
    // Whether the lot has a trip of the kind (0 to 3).
    virtual bool HasLotTrip(cIVYRLot*, Uint32) const { return false; }
    // The traffic load of each city cell, no reference added; null without one.
    virtual const cIVYRZurGridUint8* GetTrafficGrid() const { return nullptr; }
    // The zone developer's lot iterator while the lot pass walks it; null outside that pass.
    virtual cIVYRLotListIterator* GetScanLotList() const { return nullptr; }
};
