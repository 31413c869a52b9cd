#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <map>
#include <string>
#include <vector>

class cIKWString;
class cIVYRBuildingOccupant;
class cIVYRGrowthDeveloper;
class cIVYRLotDeveloper;
class cIVYRLot;
class cIVYROccupant;
class cIVYRTractDeveloper;

constexpr Uint32 kVYRBuildingDevelopmentSimulatorCID = 0x8990be7a;
constexpr Uint32 kVYRBuildingDevelopmentSimulatorIID = 0x07813eae;

// Demand id to capacity; the keys share one pool of space.
using cVYRCapacityGroup = std::map<Uint32, Uint16>;

// What the simulator knows of one building type.
struct sVYRBuildingRecord
{
    // 1 residence; 2, 3 and 5 to 8 jobs; 0 and 4 neither. 0 also for no record.
    Uint32 purpose = 0;
    // 1 to 3; 0 for none.
    Uint32 wealth = 0;
    // The capacity for the building's own demand id.
    Uint16 ownCapacity = 0;
    // The days a construction site takes; 0 when unset.
    Uint8 constructionDays = 0;
    cVYRCapacityGroup capacities;
    bool shared = false;
    // Bit i: the building is in the occupant group of the registry's group table at i.
    Uint32 groupMask = 0;
    Float32 size[3] = {};
    Sint64 orderValue = 0;
    Sint64 budgetAmount = 0;
};

// A cell where a developer asks to build, and what the building there needs.
struct sVYRDevelopmentSiteRequest
{
    Sint32 zoneType = 0;
    Uint32 wealth = 0;
    // Both 0: the wealth at the cell is checked instead.
    Uint8 landValueMin = 0;
    Uint8 landValueMax = 0;
    Uint32 buildingId = 0;
    Uint32 orientation = 0;
    Sint32 x = 0;
    Sint32 z = 0;
};

// Why a site check failed.
enum eVYRSiteCheckReason : Uint32
{
    kVYRSiteWrongZone = 0,
    kVYRSiteLandValueOutOfRange = 1,
    kVYRSiteWrongWealth = 2,
    kVYRSiteNoLot = 3,
    kVYRSiteLotNotReady = 4,
    kVYRSiteNoPower = 5,
};

// The growth developers by demand id, ascending.
using cVYRGrowthDeveloperRegistry = std::map<Uint32, cKWRefPtr<cIVYRGrowthDeveloper>>;

// The building development simulator, as the other developers, lots and simulators ask it.
// Answers empty for whatever it does not know.
class cIVYRBuildingDevelopmentSimulator : public cIVYRCitySubsystem
{
public:
    virtual bool CanPlaceBuildingAt(Uint32, Sint32, Sint32) = 0;
    virtual bool PlaceBuildingAtCell(Uint32, Sint32, Sint32, Sint32) = 0;
    // The new building occupant, or null.
    virtual cIVYRBuildingOccupant* PlaceBuilding(Uint32, const Float32 (&)[3], Sint32) = 0;
    virtual bool InsertBuilding(cIVYRBuildingOccupant*) = 0;
    virtual Uint32 NoOperation(Uint32, Uint32) = 0;
    // What demolishing the building costs (its property 0x099afacd).
    virtual Sint64 GetBuildingInt64Property(cIVYROccupant*) const = 0;
    virtual void ListBuildingIds(std::vector<Uint32>&) const = 0;
    // The buildings a player places by hand, in id order.
    virtual void ListPloppableBuildings(std::vector<Uint32>& out) const = 0;
    // With a null array only the count; copies at most count ids and lowers count to the number
    // of buildings. Answers the number of buildings.
    virtual Uint32 GetBuildingIds(Uint32* array, Uint32& count) const = 0;
    virtual void ListFamilyIds(std::vector<Uint32>&) const = 0;
    virtual bool GetBuildingKey(Uint32, cKWPersistResourceKey&) const = 0;
    virtual bool IsBuildingId(Uint32) const = 0;
    virtual bool IsBuildingOrFamilyId(Uint32) const = 0;
    // Appends the buildings the filter takes (all for null); answers how many.
    virtual Uint32 ListBuildingIdsIf(bool (*)(Uint32), std::vector<Uint32>&) const = 0;
    // Replaces the vector by the family's members (answers their count) or by a building id
    // alone (answers 0); anything else answers 0 and leaves the vector.
    virtual Uint32 GetFamilyMembers(std::vector<Uint32>&, Uint32) const = 0;
    // As GetFamilyMembers, appending.
    virtual Uint32 AppendFamilyMembers(std::vector<Uint32>&, Uint32) const = 0;
    // True when equal or when the family lists the building.
    virtual bool IsInFamily(Uint32, Uint32) const = 0;
    virtual Uint32 ListFoundationExemplarIds(std::vector<Uint32>&) const = 0;
    virtual bool GetFoundationExemplarKey(Uint32, cKWPersistResourceKey&) const = 0;
    virtual cIVYROccupant* PlaceFoundation(Uint32, Uint32, const Float32 (&)[3], Float32, Float32,
                                           Uint32, Float32) = 0;
    virtual bool RemoveBuilding(cIVYRBuildingOccupant*) = 0;
    // Makes the exemplar of a known id (0: the kind's own) the parent property set of the
    // occupant; false for an unknown id or an exemplar that does not load.
    virtual bool SetUpFromFoundationExemplar(cIKWUnknown*, Uint32) = 0;
    virtual Uint32 ListType21ExemplarIds(std::vector<Uint32>&) const = 0;
    virtual bool GetType21ExemplarKey(Uint32, cKWPersistResourceKey&) const = 0;
    virtual bool SetUpFromType21Exemplar(cIKWUnknown*, Uint32) = 0;
    // 0 for a purpose and wealth that no demand serves.
    virtual Uint32 GetDemandId(Uint32 purpose, Uint32 wealth) const = 0;
    virtual Uint32 GetWealthOfDemandId(Uint32) const = 0;
    // No reference added; null for an unknown key.
    virtual cIVYRGrowthDeveloper* GetDeveloper(Uint32) const = 0;
    virtual cIVYRGrowthDeveloper* GetDeveloperFor(Uint32 purpose, Uint32 wealth) const = 0;
    // Null when there is none.
    virtual const cVYRGrowthDeveloperRegistry* GetDeveloperRegistry() const = 0;
    virtual cIVYRTractDeveloper* GetTractDeveloper() const = 0;
    virtual cIVYRLotDeveloper* GetLotDeveloper() const = 0;
    // What the zone developer tells of its lots: a new lot, the building standing on a lot (no
    // reference added), a lot with a pending building request going away, and a building of a
    // lot configuration or building type wanted on a lot.
    virtual void OnLotCreated(cIVYRLot* lot) = 0;
    virtual cIVYROccupant* GetLotBuildingOccupant(cIVYRLot* lot) = 0;
    virtual void OnPendingLotRemoved(cIVYRLot* lot) = 0;
    virtual bool BuildOnLot(cIVYRLot* lot, Uint32 id) = 0;
    // The shown name (localised or custom) and the exemplar name; an unknown id gets empty ones.
    virtual const cIKWString& GetBuildingDescription(Uint32) = 0;
    virtual const cIKWString& GetBuildingName(Uint32) = 0;
    // An unknown id gets an empty record.
    virtual const sVYRBuildingRecord& GetBuildingRecord(Uint32 id) = 0;
    // Null for an unknown id.
    virtual const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const = 0;
    // The reward record of a building key: three words, its price, its monthly cost and the
    // GUID of the advice that offers it; false when the key has none. The same record found by
    // the advice's GUID.
    virtual bool FindBuildingRewardRecord(Uint32, Uint32 (&)[3]) const = 0;
    virtual bool FindRewardRecord(Uint32 guid, Uint32 (&)[3]) const = 0;
    // Each cell holds the purpose-wealth code of the active building on it; no reference added,
    // null when there is none.
    virtual cIVYRZurGridUint8* GetBuildingGrid() const = 0;
    // The developed amount of a building type code (0x1010 to 0x4400) on each cell; no reference
    // added, null when there is none.
    virtual cIVYRZurGridSint16* GetDevelopedAmountGrid(Uint32 type) const = 0;
    virtual Uint8 MakePurposeWealthCode(Uint32 purpose, Uint32 wealth) const = 0;
    virtual Uint8 GetPurposeWealthCode(Uint32) const = 0;
    virtual const std::vector<cKWRefPtr<cIVYROccupant>>* GetTrackedOccupants() const = 0;
    virtual Float32 GetMaxDensity(Sint32, Uint32, Uint32) const = 0;
    // False with the reason set when a building may not go there.
    virtual bool CheckDevelopmentSite(const sVYRDevelopmentSiteRequest&, Uint32&) const = 0;
    virtual cIVYRBuildingOccupant* PlaceBuildingForRequest(const sVYRDevelopmentSiteRequest&) = 0;
    virtual Sint32 GetAvailableConstructionResources() const = 0;
    virtual Sint64 GetConstructionCapacity() const = 0;
    virtual bool ReserveConstructionResources(Uint16) = 0;
    // Told the own capacity of a building whose lot leaves construction.
    virtual void ReleaseConstructionResources(Uint16 amount) = 0;
    // The day the developer last registered or developed a site.
    virtual Uint32 GetLastSuccessDay(Uint32) const = 0;
    // The day (a day number) growth was locked at the developer's tract and lock slot; false
    // with the day untouched when the table holds no such lock.
    virtual bool FindGrowthLock(const cIVYRGrowthDeveloper* developer, Sint32 x, Sint32 z,
                                Uint8 slot, Uint32& day) const = 0;
    // How many days a growth lock holds.
    virtual Uint32 GetGrowthLockDays() const = 0;
    virtual Float32 GetCityTuningFloat() const = 0;
    virtual bool GetFlagA() const = 0;
    // Development ignores power.
    virtual bool GetFlagB() const = 0;
    virtual bool GetFlagC() const = 0;
    virtual bool GetFlagD() const = 0;
    virtual bool GetFlagE() const = 0;
};
