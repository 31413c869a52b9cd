#pragma once

#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/development/cVYRDevelopmentCycle.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <tuple>
#include <vector>

class cIKWPropertyHolder;
class cITRNTerrain;
class cIVYRCity;
class cIVYRLandValueSimulator;
class cIVYRLot;
class cIVYROccupantManager;
class cIVYRPowerSimulator;
class cIVYRZoneDeveloper;
class cIVYRZoneManager;
class cVYRDemand;

// The tuning exemplar of the simulator.
constexpr Uint32 kVYRBuildingDevelopmentTuningGroup = 0xe7e2c2db;
constexpr Uint32 kVYRBuildingDevelopmentTuningInstance = 0xe8da7677;
// Grid id of the building grid.
constexpr Uint32 kVYRBuildingGridID = 0x49d5b678;
constexpr Uint32 kCommandID_PlaceBuilding = 0x0b99ae81;
constexpr Uint16 kVYRBuildingDevelopmentSimulatorVersion = 5;
// The second message target, which takes every message and does nothing with it.
constexpr Uint32 kVYRBuildingDevelopmentIdleTargetIID = 0xe98b2f57;

// The city subsystem that turns demand into buildings: it knows every building type of the
// content (through the program's building catalogue), keeps one growth developer per developer
// exemplar, checks development sites, holds the pool of construction resources that limits how
// much is built at once, keeps the building grid and the highest level each demand has reached,
// and tracks the buildings of two occupant groups.
class cVYRBuildingDevelopmentSimulator final
    : public cVYRSimulatorFrame<cIVYRBuildingDevelopmentSimulator,
                                kVYRBuildingDevelopmentSimulatorIID>
{
public:
    cVYRBuildingDevelopmentSimulator();
    ~cVYRBuildingDevelopmentSimulator() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;

    bool CanPlaceBuildingAt(Uint32 buildingId, Sint32 x, Sint32 z) override;
    bool PlaceBuildingAtCell(Uint32 buildingId, Sint32 x, Sint32 z, Sint32 orientation) override;
    // Null for an unknown building, a cell holding a building, or an exemplar that does not load;
    // a y below 0 stands the building on the highest ground under it.
    cIVYRBuildingOccupant* PlaceBuilding(Uint32 buildingId, const Float32 (&position)[3],
                                         Sint32 orientation) override;
    bool InsertBuilding(cIVYRBuildingOccupant* building) override;
    Uint32 NoOperation(Uint32, Uint32) override { return 0; }
    // (exemplar id, kind, top centre, width, depth, rotation, base height): y and base below 0
    // are measured under the foundation's cells.
    cIVYROccupant* PlaceFoundation(Uint32 exemplarId, Uint32 kind, const Float32 (&position)[3],
                                   Float32 width, Float32 depth, Uint32 rotation,
                                   Float32 baseHeight) override;
    bool RemoveBuilding(cIVYRBuildingOccupant* building) override;
    bool SetUpFromFoundationExemplar(cIKWUnknown* kind, Uint32 id) override;
    bool SetUpFromType21Exemplar(cIKWUnknown* kind, Uint32 id) override;
    cIVYRBuildingOccupant*
    PlaceBuildingForRequest(const sVYRDevelopmentSiteRequest& request) override;
    // The building exemplar the parent of the occupant's property set, and its size the box.
    bool SetUpFromBuildingExemplar(cIVYRBuildingOccupant* building, Uint32 id);

    Sint64 GetBuildingInt64Property(cIVYROccupant* building) const override;
    void ListBuildingIds(std::vector<Uint32>& out) const override;
    void ListPloppableBuildings(std::vector<Uint32>& out) const override;
    Uint32 GetBuildingIds(Uint32* array, Uint32& count) const override;
    void ListFamilyIds(std::vector<Uint32>& out) const override;
    bool GetBuildingKey(Uint32 id, cKWPersistResourceKey& out) const override;
    bool IsBuildingId(Uint32 id) const override;
    bool IsBuildingOrFamilyId(Uint32 id) const override;
    Uint32 ListBuildingIdsIf(bool (*filter)(Uint32), std::vector<Uint32>& out) const override;
    Uint32 GetFamilyMembers(std::vector<Uint32>& out, Uint32 id) const override;
    Uint32 AppendFamilyMembers(std::vector<Uint32>& out, Uint32 id) const override;
    bool IsInFamily(Uint32 buildingId, Uint32 familyId) const override;
    Uint32 ListFoundationExemplarIds(std::vector<Uint32>& out) const override;
    bool GetFoundationExemplarKey(Uint32 id, cKWPersistResourceKey& out) const override;
    Uint32 ListType21ExemplarIds(std::vector<Uint32>& out) const override;
    bool GetType21ExemplarKey(Uint32 id, cKWPersistResourceKey& out) const override;
    Uint32 GetDemandId(Uint32 purpose, Uint32 wealth) const override;
    Uint32 GetWealthOfDemandId(Uint32 demandId) const override;
    cIVYRGrowthDeveloper* GetDeveloper(Uint32 key) const override;
    cIVYRGrowthDeveloper* GetDeveloperFor(Uint32 purpose, Uint32 wealth) const override
    {
        return GetDeveloper(GetDemandId(purpose, wealth));
    }
    Uint8 MakePurposeWealthCode(Uint32 purpose, Uint32 wealth) const override
    {
        return static_cast<Uint8>(purpose * 4 + wealth + 1);
    }
    const cVYRGrowthDeveloperRegistry* GetDeveloperRegistry() const override
    {
        return &mDevelopers;
    }
    cIVYRTractDeveloper* GetTractDeveloper() const override { return mpTractDeveloper; }
    cIVYRLotDeveloper* GetLotDeveloper() const override { return mpLotDeveloper; }
    // The lot listener.
    // Lots need nothing of this simulator when they are made: an optional hook.
    void OnLotCreated(cIVYRLot*) override {}
    cIVYROccupant* GetLotBuildingOccupant(cIVYRLot* lot) override;
    // The simulator keeps no building requests of its own to drop: an optional hook.
    void OnPendingLotRemoved(cIVYRLot*) override {}
    bool BuildOnLot(cIVYRLot* lot, Uint32 id) override;
    const cIKWString& GetBuildingDescription(Uint32 id) override;
    const cIKWString& GetBuildingName(Uint32 id) override;
    const sVYRBuildingRecord& GetBuildingRecord(Uint32 id) override;
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override;
    // No building of the data carries a reward record.
    bool FindBuildingRewardRecord(Uint32 key, Uint32 (&record)[3]) const override;
    bool FindRewardRecord(Uint32 guid, Uint32 (&record)[3]) const override;
    cIVYRZurGridUint8* GetBuildingGrid() const override { return mpBuildingGrid; }
    // A type's developed amount is the population its growth developer's tracts hold, the one
    // signed grid a developer keeps of what stands on its cells.
    cIVYRZurGridSint16* GetDevelopedAmountGrid(Uint32 type) const override;
    Uint8 GetPurposeWealthCode(Uint32 id) const override;
    const std::vector<cKWRefPtr<cIVYROccupant>>* GetTrackedOccupants() const override
    {
        return &mTrackedOccupants;
    }
    Float32 GetMaxDensity(Sint32 zoneType, Uint32 purpose, Uint32 wealth) const override;
    bool CheckDevelopmentSite(const sVYRDevelopmentSiteRequest& request,
                              Uint32& reason) const override;
    Sint32 GetAvailableConstructionResources() const override;
    Sint64 GetConstructionCapacity() const override;
    bool ReserveConstructionResources(Uint16 amount) override;
    void ReleaseConstructionResources(Uint16 amount) override;
    Uint32 GetLastSuccessDay(Uint32 developerId) const override;
    // The locks are the failed sites a saved city brought.
    bool FindGrowthLock(const cIVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Uint8 slot,
                        Uint32& day) const override;
    Uint32 GetGrowthLockDays() const override { return kGrowthLockDays; }
    Float32 GetCityTuningFloat() const override;

    bool GetFlagA() const override { return mbFlagA; }
    bool GetFlagB() const override { return mbFlagB; }
    bool GetFlagC() const override { return mbFlagC; }
    bool GetFlagD() const override { return mbFlagD; }
    bool GetFlagE() const override { return mbFlagE; }
    // Flag D turns the tract developer's log on; nothing in a running city sets it.
    void SetFlagD(bool on) { mbFlagD = on; }

    bool DoMessage(cIKWMessage* message) override;

    // Versions 4 and 5: the grid, the pool, the developers, the tracked occupants, the highest
    // levels, the tried sites, the failed sites and three flags; version 5 adds whether the
    // month's cycle had finished and its decline schedule.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRBuildingDevelopmentSimulatorCID; }

    // A site kept with a saved city and written back unchanged.
    struct sFailedSite
    {
        cKWRefPtr<cIVYRGrowthDeveloper> developer;
        Sint32 x = 0;
        Sint32 z = 0;
        Uint8 maximumStage = 0;
        bool operator<(const sFailedSite& other) const
        {
            return std::make_tuple(developer.get(), x, z, maximumStage) <
                   std::make_tuple(other.developer.get(), other.x, other.z, other.maximumStage);
        }
    };
    const std::map<sFailedSite, Uint32>& GetFailedSites() const { return mFailedSites; }

    // The tuning; defaults for what the exemplar (or a null one) lacks.
    struct sTuning
    {
        Uint32 minimumCapacity = 100;
        Uint32 maximumCapacity = 2000;
        Float32 capacityFactor = 0.5f;
        Uint32 weightBias = 10;
        std::vector<Float32> cityFloats;
    };
    static sTuning ReadTuning(const cIKWPropertyHolder* exemplar);
    const sTuning& GetTuning() const { return mTuning; }
    // The city tuning float at an index; 0 outside the list.
    Float32 GetCityTuningFloatAt(Uint32 index) const;
    cVYRDemand* GetConstructionPool() const { return mpConstructionPool; }
    // The highest level each demand id has reached.
    const std::map<Uint32, Uint8>& GetHighestLevels() const { return mHighestLevels; }
    const cVYRDevelopmentCycle& GetDevelopmentCycle() const { return mCycle; }
    bool IsLoaded() const { return mbLoaded; }

private:
    // Takes every message and does nothing with it; counts through the simulator.
    class cIdleTarget final : public cIKWMessageTarget
    {
    public:
        explicit cIdleTarget(cVYRBuildingDevelopmentSimulator& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool DoMessage(cIKWMessage*) override { return true; }

    private:
        cVYRBuildingDevelopmentSimulator& mOwner;
    };

    void _OnInit() override;
    void _OnShutdown() override;
    void _RegisterDevelopers();
    void _RegisterCommandAndCheats();
    void _UnregisterCommandAndCheats();
    void _OnCheatCode(Uint32 code);
    void _OnOccupantMessage(cIKWMessage& message);
    void _OnStateChanged(cIKWMessage& message);
    void _AdviseHighestLevel(cIVYRBuildingOccupant& building, Uint8 level, Uint32 demandId);
    void _OnPlaceBuildingCommand(cIKWMessage& message);
    void _OnTerrainHeightsChanged(cIKWMessage& message);
    cVYRDevelopmentCycle::sCity _CycleCity() const;

    // No tuning gives a lock's length: a lock holds for the day it was set, as a growth
    // developer's lock-down days do without tuning.
    static constexpr Uint32 kGrowthLockDays = 1;

    cIdleTarget mIdleTarget{*this};
    bool mbLoaded = false;
    // Whether a save of version 5 was made between the month's cycles (1) or during one (0),
    // until the city starts; -1 for none. Between cycles the developers' lists and the decline
    // schedule stand as saved, and the city does not draw them anew as it starts.
    Sint32 mSavedBetweenCycles = -1;
    bool mbCommandRegistered = false;
    bool mbCheatCodesRegistered = false;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYRZoneManager> mpZoneManager;
    cKWRefPtr<cIVYRZoneDeveloper> mpLotManager;
    cKWRefPtr<cIVYRLandValueSimulator> mpLandValue;
    cKWRefPtr<cIVYRPowerSimulator> mpPower;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cIVYRTractDeveloper> mpTractDeveloper;
    cKWRefPtr<cIVYRLotDeveloper> mpLotDeveloper;
    Uint32 mCornerCountX = 0;
    Uint32 mCellCountX = 0;
    Uint32 mCellCountZ = 0;
    cKWRefPtr<cIVYRZurGridUint8> mpBuildingGrid;
    std::vector<cKWRefPtr<cIVYROccupant>> mTrackedOccupants;
    std::map<Uint32, Uint8> mHighestLevels;
    cVYRGrowthDeveloperRegistry mDevelopers;
    std::map<Uint32, Uint32> mLastSuccessDays;
    std::map<sFailedSite, Uint32> mFailedSites;
    cKWRefPtr<cVYRDemand> mpConstructionPool;
    sTuning mTuning;
    cVYRDevelopmentCycle mCycle;
    bool mbFlagA = false;
    bool mbFlagB = false;
    bool mbFlagC = false;
    bool mbFlagD = false;
    bool mbFlagE = false;
};
