#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRResidentialSimulatorIID = 0x077ac1ee;

// The residential simulator, as lots turn their residents into trips.
class cIVYRResidentialSimulator : public cIVYRCitySubsystem
{
public:
    // The share of the cell's residents that travel to work, written to out; answers &out.
    virtual Float32* GetWorkforceShare(Float32& out, Sint32 x, Sint32 z) = 0;
    // The residential level grid's value at the cell, 0 to 255.
    virtual Float32 GetLevelAt(Sint32, Sint32) { return 0.0f; }
    // The city's residents, and the share 0.0 to 1.0 of them that the region reads.
    virtual Sint32 GetTotalPopulation() const { return 0; }
    virtual const Float32* GetResidentialRatio() const
    {
        static const Float32 half = 0.5f;
        return &half;
    }
    // The resident count and value grids of a wealth level 0 to 2, with a reference; false and
    // null when there is none.
    virtual bool GetResidentCountGrid(Uint32, cIVYRZurGridUint16** out)
    {
        *out = nullptr;
        return false;
    }
    virtual bool GetResidentValueGrid(Uint32, cIVYRZurGridFloat32** out)
    {
        *out = nullptr;
        return false;
    }
    // Its float grid of the grid id (0x69d5c324 or 0x69d5c330), no reference added; null for
    // another id.
    virtual cIVYRZurGridFloat32* GetFloatGridByID(Uint32) { return nullptr; }
    // Each ends that strike when one is in progress, posting its message with the time since it
    // began; nothing otherwise.
    virtual void HealthStrikeEnd() {}
    virtual void SchoolStrikeEnd() {}
};
