#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRZurGrid.h"
#include "util/KWRect.h"

#include <cfloat>

class cIVYRLotConfiguration;

constexpr Uint32 kVYRZoneDeveloperIID = 0x681905bd;
// The grid of zone status the zone developer keeps for the data maps, at 4 cells a grid cell.
constexpr Uint32 kVYRZoneStatusGridID = 0x69d5c456;

// Cell status codes of GetAreaStatus and CheckLotConfigurationFit: smaller is worse.
enum eVYRZoneCellStatus : Sint32
{
    kVYRZoneCellOutside = 0,
    kVYRZoneCellWater = 1,
    kVYRZoneCellWrongZone = 2,
    kVYRZoneCellNetwork = 3,
    kVYRZoneCellTooSteep = 4,
    kVYRZoneCellWaterObjectDry = 5,
    kVYRZoneCellLandObjectWet = 6,
    kVYRZoneCellTaken = 7,
    kVYRZoneCellFree = 8,
};

// Walks the lot manager's lots in their list order; a lot removed meanwhile is stepped over.
class cIVYRLotListIterator
{
public:
    // The current lot, no reference added, and a step on; false at the end.
    virtual bool Next(cIVYRLot*& out) = 0;
    // Back to the first lot of the list.
    virtual void Rewind() = 0;
    // Unregisters the iterator from its list and frees it.
    virtual void Destroy() = 0;

protected:
    virtual ~cIVYRLotListIterator() = default;
};

// The zone developer's lot grid, as zones and the traffic network map ask it. Returned lots
// carry no reference; lots appended to a list do. Side bits: 1 the row z1 - 1, 2 the column
// x2 + 1, 4 the row z2 + 1, 8 the column x1 - 1.
class cIVYRZoneDeveloper : public cIVYRCitySubsystem
{
public:
    // The lot under a world position; null outside the city.
    virtual cIVYRLot* GetLotAtPosition(const Float32 (&)[3]) const = 0;
    // Null outside the city; with anchorOnly only a lot anchored at the cell.
    virtual cIVYRLot* GetLot(Sint32 x, Sint32 z, bool anchorOnly) const = 0;
    // Appends each lot of the rectangle once; answers the count appended.
    virtual Uint32 GetLotsInRect(cVYRLotRefList& list, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                 bool anchorsOnly) const = 0;
    virtual Uint32 GetNeighbourLotsOfCell(Sint32, Sint32, Uint32, cVYRLotRefList&) const = 0;
    // Appends each lot around the lot's rectangle once, on the sides of the mask.
    virtual Uint32 GetNeighbourLots(cIVYRLot* lot, Uint32 sides, cVYRLotRefList& list) const = 0;
    virtual Uint32 GetLotsAroundRect(const KWRect&, Uint32, cVYRLotRefList&) const = 0;
    // The terrain vertices of one edge of an inclusive cell rectangle.
    virtual void GetRectEdge(const KWRect& cells, Uint32 side, KWRect& vertices) const = 0;
    // The strip of cells just outside one side of an inclusive cell rectangle; false, with the
    // strip {0, 0, -1, -1}, when it would leave the city.
    virtual bool GetRectNeighbourStrip(const KWRect& cells, Uint32 side, KWRect& strip) const = 0;
    // A lot found at a random cell within 999 tries, no reference added; null when none.
    virtual cIVYRLot* GetRandomLot() = 0;
    // The lot an occupant stands on, no reference added; null when none.
    virtual cIVYRLot* GetLotAtOccupant(cIVYROccupant*) const = 0;
    // Null when the lots cannot be walked; the caller destroys the iterator.
    virtual cIVYRLotListIterator* NewLotIterator() = 0;
    // How many lots the list holds.
    virtual Uint32 GetLotCount() const = 0;
    // Altitudes where a levelled lot overrides the terrain; onLot tells which applied.
    virtual Float32 GetVertexAltitude(Sint32, Sint32, const cIVYRLot*, bool* onLot) const = 0;
    virtual Float32 GetAltitude(Float32, Float32, bool* onLot) const = 0;
    virtual Float32 GetCellAltitude(Sint32, Sint32, bool* onLot) const = 0;
    // (x, z, width, depth, ignore zone, ignore water, configuration): the worst cell status.
    virtual Sint32 GetAreaStatus(Sint32, Sint32, Sint32, Sint32, bool, bool,
                                 cIVYRLotConfiguration*) = 0;
    // (x1, z1, x2, z2, orientation, configuration): the worst cell status for the configuration.
    virtual Sint32 CheckLotConfigurationFit(Sint32, Sint32, Sint32, Sint32, Sint32,
                                            cIVYRLotConfiguration*) = 0;
    // (x, z, width, depth, orientation, out lot, ignore zone, ignore water): a new lot when
    // every cell is free; the out lot gets a reference, or null.
    virtual bool PlaceLot(Sint32, Sint32, Sint32, Sint32, Sint32, cIVYRLot** outLot, bool,
                          bool) = 0;
    virtual bool CreateLot(Sint32, Sint32, Sint32, Sint32, Sint32, cIVYRLot** outLot) = 0;
    virtual void RemoveLot(cIVYRLot*) = 0;
    virtual void RemoveLotsInRect(Sint32, Sint32, Sint32, Sint32) = 0;
    // How far a terrain vertex next to built lots may move up and down.
    virtual void GetVertexChangeLimits(Sint32, Sint32, Float32* up, Float32* down) const = 0;
    // No reference added; null before Init.
    virtual cIVYRZurGridUint16* GetZoneStatusGrid() const = 0;
};
