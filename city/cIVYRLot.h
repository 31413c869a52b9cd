#pragma once

#include "resdb/VYRStreamHelpers.h"
#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <vector>

class cIKWPropertyHolder;
class cIVYRBuildingOccupant;
class cIVYRBusinessUnit;
class cIVYRLotConfiguration;
class cIVYRLotTripSource;
class cIVYROccupant;
class cIVYRLotRetainingWallOccupant;
struct cVYRLotObject;

constexpr Uint32 kVYRLotCID = 0xc9bd5d4a;
constexpr Uint32 kVYRLotIID = 0xe818fced;

// Posted with a snapshot of the lot in object 2: the old and new value in data words 1 and 2,
// the building type id in word 3, and for a state the level reported in word 4.
constexpr Uint32 kMessageStateChanged = 0xe8bda2e7;
constexpr Uint32 kMessageConditionChanged = 0xe99b3d4d;

enum eVYRLotState : Uint8
{
    kVYRLotStateCreated,
    kVYRLotStateEmpty,
    kVYRLotStateConstructing,
    kVYRLotStateOccupied,
    kVYRLotStateVacant,
    kVYRLotStateDestructing,
    kVYRLotStateDestroyed,
};
constexpr Uint8 kVYRLotStateCount = 7;
constexpr Uint8 kVYRLotConditionCount = 7;

// Per capacity group of the building type, the amount of each capacity key in use.
using cVYRUsageGroup = std::map<Uint32, Uint16>;
using cVYRUsageGroups = std::vector<cVYRUsageGroup>;

class cIVYRLot;
using cVYRLotRefList = std::vector<cKWRefPtr<cIVYRLot>>;

// The rectangle of city cells on which one development stands, with what it knows of the
// building on it. Lots handed out carry no reference unless stated.
class cIVYRLot : public cIKWUnknown
{
public:
    // The embedded property set, no reference added.
    virtual cIKWPropertyHolder* GetPropertyHolder() = 0;
    // No reference added.
    virtual cIVYRLotTripSource* GetTripSource() = 0;
    virtual bool Init() = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool Shutdown() = 0;
    // Stores the flags anew, so that the levelling of bit 0 is redone.
    virtual void ReapplyFlags() = 0;
    virtual cIVYRLotConfiguration* GetLotConfiguration() const = 0;
    virtual void SetLotConfiguration(cIVYRLotConfiguration* configuration) = 0;
    virtual Uint8 GetFlags() const = 0;
    // A change of bit 0 registers the cells in the terrain's levelling map, or removes them.
    virtual void SetFlags(Uint8 flags) = 0;
    virtual void GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2, Sint32& z2) const = 0;
    virtual void GetCenter(Float32 (&center)[3]) const = 0;
    virtual Float32 GetElevation() const = 0;
    // Changes above 0.001 only; they measure both slopes again.
    virtual void SetElevation(Float32 elevation) = 0;
    virtual Float32 GetSlope() const = 0;
    virtual Float32 GetLevelledSlope() const = 0;
    virtual void RefreshSlope() = 0;
    virtual void GetAnchor(Sint32& x, Sint32& z) const = 0;
    // Width and depth along the facing.
    virtual void GetSize(Uint8& width, Uint8& depth) const = 0;
    // 0 north, 1 east, 2 south, 3 west.
    virtual Uint8 GetFacing() const = 0;
    virtual void SetFacing(Uint8 facing) = 0;
    virtual cIVYRBusinessUnit* GetBusinessUnit() const = 0;
    virtual void SetBusinessUnit(cIVYRBusinessUnit* unit) = 0;
    virtual bool HasTrafficValue() = 0;
    virtual bool HasRoadAccess() = 0;
    // A road beside the lot, or for a family other than 0 a neighbour of that family with
    // access. Answers are kept until RefreshAccess.
    virtual bool HasAccess(Sint32 family) = 0;
    virtual void RefreshAccess() = 0;
    virtual Uint8 GetZoneType() const = 0;
    // The zone manager's zone at the anchor.
    virtual void RefreshZoneType() = 0;

    virtual Uint8 GetState() const = 0;
    virtual void SetState(Uint8 state, Uint8 level, Uint8 reason) = 0;
    virtual Uint8 GetCondition() const = 0;
    virtual void SetCondition(Uint8 condition) = 0;
    virtual bool IsOccupied() const = 0;
    virtual bool IsDeveloped() const = 0;
    virtual bool HasBuilding() const = 0;
    virtual Uint32 GetDaysInState() const = 0;
    virtual Uint8 GetLevel() const = 0;
    virtual Uint64 GetLandValueTotal() const = 0;
    virtual bool GetFlag5() const = 0;
    virtual void SetFlag5(bool on) = 0;
    virtual Uint8 GetReason() const = 0;
    // With useConfiguration, a lot without a stored type answers its configuration's id.
    virtual Uint32 GetBuildingTypeId(bool useConfiguration) const = 0;
    virtual void SetBuildingTypeId(Uint32 id) = 0;
    // The building standing on the lot, no reference added; null without a building type.
    virtual cIVYRBuildingOccupant* GetBuilding() const = 0;
    // Appends every occupant on the lot's cells.
    virtual void GetOccupants(cVYROccupantRefList& list) = 0;
    // The lot's own retaining wall, held without a reference: the wall clears it when it goes.
    virtual cIVYRLotRetainingWallOccupant* GetRetainingWall() const = 0;
    virtual void SetRetainingWall(cIVYRLotRetainingWallOccupant* wall) = 0;
    // The configuration's first object entry whose place on this lot, as the lot developer
    // puts it, lies within 0.1 of the occupant's position on x and z; null when none does.
    virtual cVYRLotObject* FindConfigurationObject(cIVYROccupant* occupant) = 0;

    virtual Uint16 GetTypeCapacity(Uint32 key, bool anyState) const = 0;
    virtual Uint16 GetTypeCapacityForLevel(Uint8 level) const = 0;
    virtual Uint16 GetAvailableCapacity(Uint32 key, bool includeVacant) const = 0;
    virtual Uint16 GetUsedTotal(Uint32 key) const = 0;
    virtual cVYRUsageGroups& GetUsageGroups() = 0;
    virtual bool SetUsage(Uint32 key, Uint16 value) = 0;
    virtual Uint16 GetTotal(Uint32 key) const = 0;
    virtual void ClearTotals() = 0;
    virtual void AddTotalsFrom(cIVYRLot* lot) = 0;
    virtual cIVYRLot* GetOwnerLot() const = 0;
    // The base lot whose trips stand for this lot's: the owner lot of its business unit.
    cIVYRLot* GetBaseLot() const { return GetOwnerLot(); }
    virtual void SetOwnerLot(cIVYRLot* lot) = 0;
    // The lot where this lot's workers have their jobs; null for none. No reference added.
    virtual cIVYRLot* GetJobDestinationLot() const = 0;
    virtual void GetOccupancyRatio(Float32& out) = 0;
    virtual void GetKeyShares(std::map<Uint32, Float32>& out) = 0;
    // Wealth levels 1 to 3; 0.0 for any other index.
    virtual Float32 GetTrafficFigure(Uint32 index) const = 0;
    // Fills record[1..3] with the figures of wealth levels 1 to 3; record[0] stays.
    virtual void GetWealthTotals(Float32 (&record)[4]) const = 0;
    virtual bool GetFlag3() const = 0;
    virtual bool GetFlag4() const = 0;
    virtual void SetFlag4(bool on) = 0;
    virtual bool GetFlag6() const = 0;
    virtual void SetFlag6(bool on) = 0;
};
