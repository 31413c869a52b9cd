#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <vector>

class cIKWString;
class cIVYRDemand;
class cIVYROccupant;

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
    Uint8 constructionDays = 0; // 0 when unset
};

// What the demand reads of a building type: its purpose (1 residential; 2, 3 and 5 to 8
// job-providing; 0 and 4 neither) and its capacity tables by development type.
struct sVYRDevelopmentRecord
{
    Uint32 purpose = 0;
    // Less the lot's wealth, the index of the budget's wealth step factor.
    Sint32 wealthStepBase = 0;
    std::vector<cVYRCapacityGroup> capacityTables;
};

// What the demand reads of a development type's entry: its third grid, a signed percentage per
// city cell; its zone purpose (1 residential, 2 commercial, 3 industrial), its development type
// and its demand.
struct sVYRDevelopmentTypeEntry
{
    cKWRefPtr<cIVYRZurGridSint16> percentages;
    Uint32 purpose = 0;
    Uint32 developmentType = 0;
    cIVYRDemand* demand = nullptr;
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

    // The building and family catalogue, as lot templates ask it. A simulator that does not
    // know an id answers no and gives nothing.
    virtual bool IsBuilding(Uint32) const { return false; }
    virtual bool IsBuildingOrFamily(Uint32) const { return false; }
    virtual bool IsBuildingInFamily(Uint32, Uint32) const { return false; }
    // Appends the members of the family with that id.
    virtual void GetBuildingsForId(Uint32, std::vector<Uint32>&) const {}
    // The building itself, or the members of the family.
    virtual void AddBuildingsForId(Uint32, std::vector<Uint32>&) const {}
    virtual bool GetBuildingKey(Uint32, cKWPersistResourceKey&) const { return false; }
    // Width and depth in metres; false without a size record.
    virtual bool GetBuildingSize(Uint32, Float32&, Float32&) const { return false; }
    // The building's 16-bit value that lot templates keep the range of.
    virtual bool GetBuildingValue(Uint32, Uint16&) const { return false; }
    virtual bool GetRetainingWallKey(Uint32, cKWPersistResourceKey&) const { return false; }
    // What demolishing the building costs.
    virtual Sint64 GetBuildingDemolitionCost(cIVYROccupant*) const { return 0; }
    // Makes the exemplar of a known id (0: the kind's own) the parent property set of the kind's
    // occupant; false for an unknown id or an exemplar that does not load.
    virtual bool ApplyExemplar(cIKWUnknown*, Uint32) { return false; }

    // The demand's questions. The building type ids: with a null buffer only their count; with
    // a buffer of count entries the first count of them. Answers the number known.
    virtual Uint32 GetBuildingTypeIDs(Uint32* buffer, Uint32& count) const
    {
        (void)buffer;
        count = 0;
        return 0;
    }
    // The key of the building type's exemplar; false for an unknown type.
    virtual bool GetBuildingTypeKey(Uint32, cKWPersistResourceKey&) const { return false; }
    // Null for an unknown building type.
    virtual const sVYRDevelopmentRecord* GetDevelopmentRecord(Uint32) const { return nullptr; }
    // The development type, 0x1010 to 0x4400, of a purpose at a wealth.
    virtual Uint32 GetDevelopmentType(Uint32, Uint32) const { return 0; }
    // Null for an unknown development type.
    virtual const sVYRDevelopmentTypeEntry* GetTypeEntry(Uint32) const { return nullptr; }
    // The display name of a building type; false for an unknown type.
    virtual bool GetBuildingTypeName(Uint32, cIKWString&) const { return false; }
    // The per-type entries in development type order.
    virtual void GetTypeEntries(std::vector<const sVYRDevelopmentTypeEntry*>& out) const
    {
        out.clear();
    }
    // The day number of the development type's last growth.
    virtual Uint32 GetLastGrowthDay(Uint32) const { return 0; }

    // The grid whose cells hold the development index of what stands on them; no reference is
    // added, null when there is none.
    virtual cIVYRZurGridUint8* GetDevelopmentGrid() const { return nullptr; }
    virtual Uint8 GetDevelopmentIndex(Uint32 purpose, Uint32 wealth) const
    {
        return static_cast<Uint8>(purpose * 4 + wealth + 1);
    }
};
