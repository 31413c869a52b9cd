#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "util/PXTypes.h"

class cIVYRLot;

constexpr Uint32 kTRNSurfaceWaterIID = 0xab8da759;
constexpr Uint32 kTRNSurfaceWaterCID = 0x0b8da7db;

// The water lying on the city's terrain: a depth per terrain vertex, measured from the vertex
// altitude up to the water surface (0 or below is dry), and the numbered water bodies of the
// cells. The operations keep the interface's order.
class cITRNSurfaceWater : public cIVYRCitySubsystem
{
public:
    // No range check.
    virtual Float32 GetDepthByIndex(Uint32 index) const = 0;
    // The smallest corner depth of the cell, or 0.0 when that is not above 0. No range check.
    virtual Float32 GetCellDepth(Uint32 cx, Uint32 cz) const = 0;
    // y is not used.
    virtual bool IsNavigableAt(Float32 x, Float32 y, Float32 z, Sint32 radius, cIVYRLot* lot) = 0;
    virtual bool IsCellNavigable(Sint32 cx, Sint32 cz, Sint32 radius, cIVYRLot* lot) = 0;
    // Per cell: 0 no navigable water, else the number of its water body. No new reference.
    virtual cIVYRZurGridUint16* GetWaterBodyGrid() const = 0;
    // The highest wet water surface at the vertex and its neighbours, at least the sea level.
    virtual Float32 GetLocalSurfaceAltitude(Uint32 ix, Uint32 iz) const = 0;
    // The vertex's flow vector (three floats).
    virtual Float32* GetFlow(Uint32 ix, Uint32 iz) = 0;
    // 0 dry, 3 sea water (surface at or below the sea level), 2 inland water.
    virtual Uint32 GetWaterKind(Uint32 ix, Uint32 iz) const = 0;
    // Deeper than 5 m at every corner.
    virtual bool IsDeepWaterCell(Sint32 cx, Sint32 cz) const = 0;

protected:
    ~cITRNSurfaceWater() override = default;
};
