#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRLot.h"

#include <set>

class cIVYRLot;
class cIVYROccupant;
class cIVYROccupantFilter;
class cPXRectBitGrid;

constexpr Uint32 kVYRDemolitionIID = 0x26dde2ea;
constexpr Uint32 kVYRDemolitionCID = 0x0990c38a;

// Occupants ordered by address, one reference each.
using cVYROccupantSet = std::set<cIVYROccupant*>;

// Removes lots and loose occupants from the city, or with execute false only prices them and
// tells whether they could go. Costs are summed from each kind's own rule.
class cIVYRDemolition : public cIVYRCitySubsystem
{
public:
    // Does nothing; keeps the slot.
    virtual void Reserved(Uint32) = 0;
    // The set cells of the city; cells outside the city are left out.
    virtual bool DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32 mode, Uint32 flags,
                               bool rezone, cIVYROccupantFilter* extraFilter, Sint64* totalCost,
                               cVYROccupantSet* demolished, cIVYROccupant* primary,
                               Uint32 effectArg1, Uint32 effectArg2) = 0;
    // Demolishes the built lots of the list, or with execute false only prices them.
    virtual bool DemolishLots(bool execute, const cVYRLotRefList* lots, Uint32 mode, Uint32 flags,
                              bool rezone, cIVYROccupantFilter* extraFilter, Sint64* totalCost,
                              cVYROccupantSet* demolished) = 0;
    // The cost is written also when the occupant cannot go.
    virtual bool DemolishOccupant(bool execute, cIVYROccupant* occupant, Uint32 mode, Uint32 flags,
                                  Sint64* cost, bool keepNetworkBatch,
                                  std::vector<cKWRefPtr<cIVYROccupant>>* released) = 0;
    // Brings the terrain vertices of the rectangle to the height, around what blocks it; the
    // number of vertices that are or would be changed.
    virtual Uint32 LevelTerrain(bool execute, bool perVertex, Sint32 x0, Sint32 z0, Sint32 x1,
                                Sint32 z1, Float32 height, cIVYRLot* except, Uint32 terrainArg,
                                Uint32 reserved) = 0;
    virtual void PlayOccupantDemolitionEffect(cIVYROccupant* occupant, Uint32 flags, cIVYRLot* lot,
                                              bool primary, Uint32 effectArg1,
                                              Uint32 effectArg2) = 0;
    virtual void PlayAreaDemolitionEffect(Uint32 flags, Uint32 sizeValue, Uint32 count,
                                          const Sint32 (&rect)[4]) = 0;
};
