#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cPXRectBitGrid;
class cVYRLandfillZone;

constexpr Uint32 kVYRLandfillDeveloperIID = 0x8a09d502;
constexpr Uint32 kVYRLandfillDeveloperCID = 0xea09d4ae;

// The landfill developer: the city's landfill zones, what they take in and what they cost.
class cIVYRLandfillDeveloper : public cIVYRCitySubsystem
{
public:
    // Funded over the monthly cost; 1 while nothing costs.
    virtual void GetFundingRatio(Float32& out) = 0;
    virtual Uint32 GetDeveloperTypeID() = 0;
    virtual Sint64 GetMonthlyCost() = 0;
    // What the budget funds of the landfill line this month.
    virtual Sint64 GetFunding() = 0;
    // The extra cost of turning the region's cells into landfill.
    virtual Sint64 EstimateLevellingCost(const cPXRectBitGrid& region) = 0;
    // The garbage the connected zones hold, never above their capacity, and the capacity.
    virtual void GetFill(Uint32& filled, Uint32& capacity) = 0;
    virtual Uint32 GetLandfillCellCount() = 0;
    // The city's occupants of the landfill's occupant groups (0x1402 and 0x1406), which the
    // automata managers ask of it rather than count themselves.
    virtual Uint32 GetOccupantGroupCount(Uint32 group) = 0;
    // The first zone whose rectangle holds the cell, the last row and column left out; no
    // reference added.
    virtual cVYRLandfillZone* GetZoneAt(Sint32, Sint32) = 0;

    // The names the neighbour deals and the pollution use for GetFill and
    // GetLandfillCellCount.
    virtual void GetLandfillCapacity(Uint32& used, Uint32& total) = 0;
    virtual Sint32 GetLandfillSize() = 0;
};
