#pragma once

#include "city/cVYRLinearCurve.h"
#include "util/PXTypes.h"

#include <map>
#include <vector>

class cIKWPropertyHolder;

// The tuning exemplar's key: every automaton kind reads its limits, fades and curves from it.
constexpr Uint32 kVYRAutomataTuningGroup = 0xa998d30b;
constexpr Uint32 kVYRAutomataTuningInstance = 0x1;

// A bit list counted from 1: n sets bit n - 1, a 0 anywhere makes every bit match; numbers
// above 32 name no bit of the word.
Uint32 VYRBitListFromOne(const std::vector<Uint8>& numbers);
// The same list read from a property; an absent property matches every bit.
Uint32 VYRBitListFromOne(const cIKWPropertyHolder* set, Uint32 id);

// The process-wide tuning values; each keeps its default while its property is missing.
struct sVYRAutomataTuning
{
    Uint32 vehicleLimit = 300;
    Uint32 driveVehicleLimit = 100;
    Uint32 pedestrianLimit = 300;
    Uint32 watercraftLimit = 100;
    // Stored counting from 0.
    Uint8 vehicleMinZoom = 1;
    Uint8 pedestrianMinZoom = 2;
    Float32 fadeSeconds = 1.0f;
    // The second is the automata speed limit per hour.
    Uint32 speedLimits[2] = {100, 120};
    // The first, second and third speed factors and the drive speed factor.
    Float32 speedFactors[4] = {0.25f, 1.0f, 2.0f, 0.0f};
    bool timeOfDayOn = true;
    // By automaton kind: hour of the day -> factor.
    std::map<Uint32, cVYRPiecewiseLinearCurve> timeOfDayCurves;
    Uint8 situationQuota = 5;
    // Read by the region's edge connections: the direction of divided networks' halves.
    bool edgeDirectionFlag = true;
    // Cell masks of kind A (counted from 1) and kind B (counted from 0).
    Uint32 bitListA1 = 0xffffffff;
    Uint32 bitListA2 = 0xffffffff;
    Uint32 bitListB = 0xffffffff;

    // Reads the exemplar's properties over the current values. Repeated reads give the same
    // values: curve tables keep their entries and only refill them.
    void Read(const cIKWPropertyHolder* set);
    // The curve of the kind at the hour; 1.0 for a kind without one.
    Float32 TimeOfDayFactor(Uint32 kind, Float32 hours) const;
};

// The values the automata managers of the process loaded; the defaults while none is set up.
const sVYRAutomataTuning& VYRGetAutomataTuning();
// The speed factor the managers computed on the last tick; 1.0 while none is set up.
Float32 VYRGetAutomataSpeedFactor();
