#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cVYRLotObject.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/PXTypes.h"

#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class cIKWDBSegment;
class cIKWString;
class cIVYRLotConfigurationFilter;

constexpr Uint32 kVYRLotConfigurationIID = 0x68edbebc;
constexpr Uint32 kVYRLotConfigurationManagerIID = 0xc8edbec0;
constexpr Uint32 kVYRLotConfigurationManagerCID = 0x299062c0;
constexpr Uint32 kVYRLotConfigurationGroup = 0xa8fbd372;

// Four bytes of the second list of property 0x88edc797, as stored.
using cVYRLotExtraEntry = std::array<Uint8, 4>;

// One lot template: its size in cells, what it serves, its slope limits and road edges, and the
// objects placed on it.
class cIVYRLotConfiguration : public cIKWUnknown
{
public:
    virtual Uint32 GetID() const = 0;
    virtual void GetName(cIKWString& out) const = 0;
    virtual bool HasListedId(Uint32 id) const = 0;
    virtual std::vector<Uint32>& GetListedIds() = 0;
    virtual void GetSize(Uint32& sizeX, Uint32& sizeZ) const = 0;
    virtual Float32 GetMaxSlope() const = 0;
    virtual Float32 GetMinSlope() const = 0;
    virtual Float32 GetAngleLimit() const = 0;
    virtual Uint8 GetOptionByte() const = 0;
    // Valid once a city has started.
    virtual Uint16 GetMinBuildingValue() const = 0;
    virtual Uint16 GetMaxBuildingValue() const = 0;
    virtual bool GetOptionFlagA() const = 0;
    // The byte behind the flag, kept as it was read.
    virtual Uint8 GetStage() const = 0;
    // The kind's bit of its set; false outside the set.
    virtual bool HasZoneKind(Uint32 index) const = 0;
    virtual bool HasWealthKind(Uint32 index) const = 0;
    virtual bool HasPurposeKind(Uint32 index) const = 0;
    virtual bool HasOccupantGroup(Uint32 group) const = 0;
    virtual bool TestCondition(Uint32 condition) const = 0;
    virtual bool GetOptionFlagB() const = 0;
    // Four bits, one per lot edge on which a road is required; bit 3 is the south edge.
    virtual void GetRoadEdges(std::vector<bool>& out) const = 0;
    virtual Uint32 GetObjectCount() const = 0;
    virtual std::vector<cVYRLotObject>& GetObjects() = 0;
    // The first object of the type, or null.
    virtual cVYRLotObject* GetBuildingObject() = 0;
    virtual cVYRLotObject* GetLotTextureObject() = 0;
    virtual cVYRLotObject* GetFoundationObject() = 0;
    virtual bool HasObjectOfType(Uint32 type) const = 0;
    virtual std::vector<Uint32>& GetRetainingWalls() = 0;
    virtual std::vector<Uint32>& GetExtraIds() = 0;
    virtual std::vector<cVYRLotExtraEntry>& GetExtraEntries() = 0;
    // Reads the exemplar of the key, keeping the objects shown at the city detail (1 to 3).
    virtual bool Load(const cKWPersistResourceKey& key, Uint8 cityDetail) = 0;
    // Writes the configuration as the exemplar of the key into the segment.
    virtual bool Save(const cKWPersistResourceKey& key, cIKWDBSegment* segment) = 0;

    // What the lot editor changes.
    virtual void SetID(Uint32 id) = 0;
    virtual void SetName(const cIKWString& name) = 0;
    virtual void SetSize(Uint8 sizeX, Uint8 sizeZ) = 0;
    virtual void SetMaxSlope(Float32 degrees) = 0;
    virtual void SetMinSlope(Float32 degrees) = 0;
    virtual void SetAngleLimit(Float32 limit) = 0;
    virtual void SetOptionByte(Uint8 value) = 0;
    virtual void SetOptionFlagA(bool on) = 0;
    // Positions outside the set are ignored.
    virtual void SetZoneKind(Uint32 index, bool on) = 0;
    virtual void SetWealthKind(Uint32 index, bool on) = 0;
    virtual void SetPurposeKind(Uint32 index, bool on) = 0;
    // Bit i: a road is required on edge i.
    virtual void SetRoadEdges(Uint8 bits) = 0;
    // The byte the lot placement gets with the configuration.
    virtual Uint8 GetPlacementByte() const = 0;
};

using cVYRLotConfigurationSet = std::unordered_set<cIVYRLotConfiguration*>;
using cVYRLotConfigurationIdSet = std::unordered_set<Uint32>;
// Holds one reference on each configuration.
using cVYRLotConfigurationTable = std::unordered_map<Uint32, cIVYRLotConfiguration*>;

// Every lot template of the game, by id. The object queries add one reference per configuration
// they insert into the caller's set; ReleaseLotConfigurations gives them back.
class cIVYRLotConfigurationManager : public cIVYRCitySubsystem
{
public:
    virtual bool LoadLotConfiguration(const cKWPersistResourceKey& key) = 0;
    // present: adds the configuration or replaces the one of its id; else removes that one.
    virtual bool SetLotConfiguration(cIVYRLotConfiguration* configuration, bool present) = 0;
    virtual bool RemoveLotConfiguration(Uint32 id) = 0;
    // No reference added; null when absent.
    virtual cIVYRLotConfiguration* GetLotConfiguration(Uint32 id) const = 0;
    // All when the filter is null.
    virtual Uint32 GetLotConfigurations(cVYRLotConfigurationSet& out,
                                        cIVYRLotConfigurationFilter* filter) = 0;
    virtual Uint32 GetLotConfigurationsByListedId(cVYRLotConfigurationSet& out, Uint32 id) = 0;
    virtual Uint32 GetLotConfigurationsBySize(cVYRLotConfigurationSet& out, Uint32 sizeX,
                                              Uint32 sizeZ) = 0;
    virtual void ReleaseLotConfigurations(cVYRLotConfigurationSet& set) = 0;
    virtual Uint32 GetLotConfigurationIds(cVYRLotConfigurationIdSet& out,
                                          cIVYRLotConfigurationFilter* filter) = 0;
    virtual Uint32 GetLotConfigurationIdsByListedId(cVYRLotConfigurationIdSet& out, Uint32 id) = 0;
    virtual Uint32 GetLotConfigurationIdsBySize(cVYRLotConfigurationIdSet& out, Uint32 sizeX,
                                                Uint32 sizeZ) = 0;
    // The first building object that lists the building itself.
    virtual bool FindBuildingObject(cIVYRLotConfiguration* configuration, Uint32 buildingId,
                                    cVYRLotObject*& out) = 0;
    // Also an object that lists a family holding the building.
    virtual bool FindBuildingObjectForBuilding(cIVYRLotConfiguration* configuration,
                                               Uint32 buildingId, cVYRLotObject*& out) = 0;
    // A registered filter's passing configurations are kept until the table changes. The
    // manager holds a reference on the filter while it is registered.
    virtual bool RegisterFilter(cIVYRLotConfigurationFilter* filter) = 0;
    virtual bool UnregisterFilter(cIVYRLotConfigurationFilter* filter) = 0;
    virtual cVYRLotConfigurationTable& GetLotConfigurationTable() = 0;
    // Every id any configuration has listed since the process started.
    virtual cVYRLotConfigurationIdSet& GetListedIdSet() = 0;
    // An ad-hoc configuration holding the one building, not in the table; out gets a reference.
    virtual bool CreateLotConfigurationForBuilding(cIVYRLotConfiguration*& out,
                                                   Uint32 buildingId) = 0;
    // Repairs the configuration against the catalogues: the first problem found, 0 for none.
    virtual Uint32 ValidateLotConfiguration(cIVYRLotConfiguration* configuration) = 0;
    // A new configuration, not in the table, read from the exemplar of the key at the city's
    // detail; out gets one reference. False, with no object, when the read fails.
    virtual bool LoadLotConfigurationCopy(const cKWPersistResourceKey& key,
                                          cIVYRLotConfiguration*& out) = 0;
    // A new configuration with the defaults of a fresh object; out gets one reference.
    virtual bool CreateLotConfiguration(cIVYRLotConfiguration*& out) = 0;
    // {width X, depth Z, 0, 0} in metres.
    virtual void GetBuildingFootprint(const std::vector<Uint32>& ids, Float32 out[4]) = 0;
    virtual void GetFloraFootprint(const std::vector<Uint32>& ids, Float32 out[4]) = 0;
    virtual void GetPropFootprint(const std::vector<Uint32>& ids, Float32 out[4]) = 0;
    // The concrete building, prop or flora ids that the object's ids stand for.
    virtual void GetObjectOccupantIds(const cVYRLotObject* object, std::vector<Uint32>& out) = 0;
};
