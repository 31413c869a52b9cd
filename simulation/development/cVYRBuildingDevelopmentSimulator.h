#pragma once

#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWPropertyHolder;
class cVYRDemand;

// The tuning exemplar of the simulator.
constexpr Uint32 kVYRBuildingDevelopmentTuningGroup = 0xe7e2c2db;
constexpr Uint32 kVYRBuildingDevelopmentTuningInstance = 0xe8da7677;

// The city subsystem that turns demand into buildings. This share holds its flags, its tuning
// and the pool of construction resources that limits how much is built at once.
class cVYRBuildingDevelopmentSimulator final : public cIVYRBuildingDevelopmentSimulator
{
public:
    cVYRBuildingDevelopmentSimulator();
    ~cVYRBuildingDevelopmentSimulator() override;
    cVYRBuildingDevelopmentSimulator(const cVYRBuildingDevelopmentSimulator&) = delete;
    cVYRBuildingDevelopmentSimulator& operator=(const cVYRBuildingDevelopmentSimulator&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool Init() override;
    bool Shutdown() override;

    void ListBuildingIds(std::vector<Uint32>& out) const override;
    Uint32 GetBuildingIds(Uint32* array, Uint32& count) const override;
    void ListFamilyIds(std::vector<Uint32>& out) const override;
    bool GetBuildingKey(Uint32 id, cKWPersistResourceKey& out) const override;
    bool IsBuildingId(Uint32 id) const override;
    bool IsBuildingOrFamilyId(Uint32 id) const override;
    Uint32 ListBuildingIdsIf(bool (*filter)(Uint32), std::vector<Uint32>& out) const override;
    Uint32 GetFamilyMembers(std::vector<Uint32>& out, Uint32 id) const override;
    Uint32 AppendFamilyMembers(std::vector<Uint32>& out, Uint32 id) const override;
    bool IsInFamily(Uint32 buildingId, Uint32 familyId) const override;
    Uint32 GetDemandId(Uint32 purpose, Uint32 wealth) const override;
    Uint32 GetWealthOfDemandId(Uint32 demandId) const override;
    const sVYRBuildingRecord& GetBuildingRecord(Uint32 id) override;
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override;
    Uint8 GetPurposeWealthCode(Uint32 id) const override;

    Sint32 GetAvailableConstructionResources() const override;
    Sint64 GetConstructionCapacity() const override;
    bool ReserveConstructionResources(Uint16 amount) override;
    void ReleaseConstructionResources(Uint16 amount) override;
    Float32 GetCityTuningFloat() const override;

    bool GetFlagA() const override { return mbFlagA; }
    bool GetFlagB() const override { return mbFlagB; }
    bool GetFlagC() const override { return mbFlagC; }
    bool GetFlagD() const override { return mbFlagD; }
    bool GetFlagE() const override { return mbFlagE; }

    // Enters a building of the program-wide registry from its exemplar, in place of an earlier
    // entry of the id (its record and its family memberships).
    static void RegisterBuilding(Uint32 id, const cKWPersistResourceKey& key,
                                 const cIKWPropertyHolder* exemplar, const char* name);
    // Empties the program-wide registry.
    static void ClearRegistry();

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
    bool IsInitialised() const { return mbInitialised; }
    cVYRDemand* GetConstructionPool() const { return mpConstructionPool; }

private:
    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    cKWRefPtr<cVYRDemand> mpConstructionPool;
    sTuning mTuning;
    bool mbFlagA = false;
    bool mbFlagB = false;
    bool mbFlagC = false;
    bool mbFlagD = false;
    bool mbFlagE = false;
};
