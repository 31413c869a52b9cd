#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "resdb/VYRStreamHelpers.h"

class cIVYROccupant;
class cVYRDepartmentBudget;

constexpr Uint32 kVYRFireProtectionSimulatorCID = 0x2990c05a;
constexpr Uint32 kVYRFireProtectionSimulatorIID = 0x88f54c7b;

// Posted by the fire protection simulator.
constexpr Uint32 kMessageTypeStrikeBegin = 0x68f54ce1;
constexpr Uint32 kMessageTypeStrikeEnd = 0x68f54ce2;
constexpr Uint32 kMessageTypeZurCycleComplete = 0x68f54ce0;

// The city's fire coverage: how well the fire stations and the trucks working at a fire protect
// each cell, the fire department's budget and its strikes.
class cIVYRFireProtectionSimulator : public cIVYRCitySubsystem
{
public:
    virtual cIVYRZurGridUint8* GetCoverageGrid() = 0;
    virtual cVYRDepartmentBudget* GetDepartmentBudget() = 0;
    virtual bool IsFireStation(cIVYROccupant* occupant) = 0;
    virtual bool GetStationBudget(cIVYROccupant* station, Uint32* cost, Uint32* lineItem) = 0;
    virtual bool SetStationFunding(cIVYROccupant* station, const Float32* funding) = 0;
    virtual void GetStationEffectiveness(Float32* effectiveness, cIVYROccupant* station) = 0;
    virtual bool IsStriking() = 0;
    virtual void GetStrikeChance(Float32* chance) = 0;
    virtual bool StrikeBegin(cIVYROccupant* station) = 0;
    virtual bool StrikeEnd() = 0;
    virtual Uint32 GetStrikeStartDay() = 0;
    // -1 while no strike has begun.
    virtual Sint32 GetStrikeDays() = 0;
    virtual Sint32 GetStrikingStations(cVYROccupantRefList& out) = 0;
    virtual bool IsStationStriking(cIVYROccupant* station) = 0;
    virtual Float32 GetAverageCoverage() = 0;
    virtual const Float32* GetCoveredFraction() = 0;
    // The distance from the station at which its coverage falls to the fraction of its centre.
    virtual bool GetCoverageDistance(cIVYROccupant* station, const Float32* fraction,
                                     Float32* distance, Float32* radius) = 0;
    virtual Sint32 GetStationCount() = 0;
    virtual Float32 GetTruckRadius(cIVYROccupant* station) = 0;
    // Appends the fire stations, each with a reference.
    virtual void GetFireStations(cVYROccupantRefList& out) = 0;
    // The station's two budget values, its item's cost and its own funding fraction (0 and 1.0
    // without an item); false for an occupant that is no station. Null outputs are skipped.
    virtual bool GetStationFunding(cIVYROccupant* station, Float32* cost, Float32* funding) = 0;
};
