#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

#include <map>
#include <vector>

constexpr Uint32 kVYRBuildingDevelopmentSimulatorIID = 0x07813eae;

// The keys of one group share one pool of space.
using cVYRCapacityGroup = std::map<Uint32, Uint16>;

// What the simulator knows of one building type.
struct sVYRBuildingRecord
{
    Uint32 familyId = 0;   // 0: no record
    Uint32 levelCount = 0; // the highest level; its low byte is the default level
    Uint16 constructionAmount = 0;
    std::vector<cVYRCapacityGroup> capacityGroups;
    Uint8 shared = 0;
};

// The building development simulator, as lots ask it about their building types.
class cIVYRBuildingDevelopmentSimulator : public cIVYRCitySubsystem
{
public:
    // Null for an unknown building type.
    virtual const sVYRBuildingRecord* FindBuildingRecord(Uint32 buildingTypeId) const = 0;
    // The capacity key of a family's level.
    virtual Uint32 GetDemandId(Uint32 familyId, Uint32 level) const = 0;
    // The threshold of the family's density descriptor; false when it has none.
    virtual bool GetDensityThreshold(Uint32 familyId, Uint32 levelCount, Uint8& out) const = 0;
    // Told the construction amount of a building whose lot leaves construction.
    virtual void ReturnConstructionResources(Uint16 amount) = 0;
};
