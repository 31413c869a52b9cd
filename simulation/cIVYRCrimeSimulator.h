#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"

#include <vector>

constexpr Uint32 kVYRCrimeSimulatorCID = 0x8990c09a;
constexpr Uint32 kVYRCrimeSimulatorIID = 0x67659555;
constexpr Uint32 kVYRCrimeMapKind = 0x27567222;

// What callers learn of one crime of the last month.
struct sVYRCrimeIncidentInfo
{
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    Uint32 typeId = 0;
    Uint8 handled = 0;
    Uint32 resourceKey[3] = {};
};

// The city's crime map and the crimes of the month.
class cIVYRCrimeSimulator : public cIVYRCitySubsystem
{
public:
    // No reference added.
    virtual cIVYRZurGrid* GetCrimeGrid() = 0;
    virtual Sint32 GetAverageCrime() = 0;
    virtual Uint32 GetCrimeCount() = 0;
    // False when no cell holds crime; else the value and the city cell. Null outs are skipped.
    virtual bool GetCrimeHotSpot(Uint8* value, Sint32* x, Sint32* z) = 0;
    // The nearest within the radius, no reference added; null when none.
    virtual cIKWUnknown* FindNearestAutomaton(Float32 x, Float32 y, Float32 z, Float32 radius) = 0;
    virtual cIKWUnknown* FindNearestIdleBuilding(Float32 x, Float32 y, Float32 z,
                                                 Float32 radius) = 0;
    // False, with out empty, when there is none.
    virtual bool GetCrimeIncidents(std::vector<sVYRCrimeIncidentInfo>& out) = 0;
    virtual bool SetIncidentHandled(Uint32 index, Uint8 value) = 0;
    virtual Uint8 GetIncidentHandled(Uint32 index) = 0;
    virtual Uint32 GetCrimeMapKind() = 0;
};
