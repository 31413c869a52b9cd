#pragma once

#include "simulation/dispatch/cVYRFirePlaneDispatchSource.h"
#include "simulation/dispatch/cVYRPoliceHelicopterDispatchSource.h"
#include "util/PXTypes.h"

// The automata groups the stations' units go out as. A unit goes out only when an automata
// manager holds a template of its group, so the data builder holds the data set to this table.
constexpr Uint32 kVYRPoliceCarGroup = 0x4228;
// A police car sent while a disaster is in progress: it puts riot police on foot.
constexpr Uint32 kVYRRiotPoliceCarGroup = 0x4207;
constexpr Uint32 kVYRFireEngineGroup = 0x4202;
// The station properties that count their police cars and their fire engines.
constexpr Uint32 kVYRPoliceCarCountProperty = 0x48d71ed5;
constexpr Uint32 kVYRFireEngineCountProperty = 0x08f55dc5;

// The station property that counts a station's units of a kind, and the groups they go out as
// (0 for none).
struct sVYRDispatchUnitKind
{
    Uint32 countProperty;
    const char* name;
    Uint32 groups[2];
};

constexpr sVYRDispatchUnitKind kVYRDispatchUnitKinds[] = {
    {kVYRPoliceCarCountProperty, "police cars", {kVYRPoliceCarGroup, kVYRRiotPoliceCarGroup}},
    {kVYRFireEngineCountProperty, "fire engines", {kVYRFireEngineGroup, 0}},
    {cVYRFirePlaneDispatchSource::kConstants.countProperty,
     "fire planes",
     {cVYRFirePlaneDispatchSource::kConstants.group, 0}},
    {cVYRPoliceHelicopterDispatchSource::kConstants.countProperty,
     "police helicopters",
     {cVYRPoliceHelicopterDispatchSource::kConstants.group, 0}},
};
