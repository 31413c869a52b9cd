#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cPXRectBitGrid;

constexpr Uint32 kVYRZoneDeveloperControlIID = 0xe818ed2b;
constexpr Uint32 kVYRZoneDeveloperCID = 0x498f9b01;
// Posted around the occupant operations of a development pass: data word 1 is 1 before them and
// 0 after, so that listeners can batch what happens in between.
constexpr Uint32 kVYRMessageDeferOccupantOperations = 0x4a5d0c4e;

// A cell of the zone developer: its planning pass may be limited to the block holding one.
struct sVYRZoneCell
{
    Sint32 x = 0;
    Sint32 z = 0;
};

// The zone developer's entry points, as the zone manager tells it of a zoning change and the zone
// tool plans a drag.
class cIVYRZoneDeveloperControl : public cIVYRCitySubsystem
{
public:
    // The planned layout only: lots and streets are recorded, not made. outArea receives the
    // part of the area that the planned layout covers, or null.
    virtual void PreviewZone(const cPXRectBitGrid&, Sint32, const sVYRZoneCell*,
                             cPXRectBitGrid** outArea) = 0;
    virtual void DevelopZone(const cPXRectBitGrid& area, Sint32 zoneType, bool removeStreets) = 0;
    // The zone tool's modifier keys.
    virtual void SetLayoutOptions(bool, bool, bool) = 0;
    // A piece of a network of the mask at the cell (a planned street counts while planning).
    virtual bool HasNetwork(Sint32, Sint32, Uint32) = 0;
    virtual bool CellHasWater(Sint32, Sint32) = 0;
    // The terrain's AnyCornerAboveZero for the cell; false without a terrain.
    virtual bool TerrainCellTest(Sint32 x, Sint32 z) = 0;
};
