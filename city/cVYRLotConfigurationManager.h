#pragma once

#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYRLotConfigurationFilter.h"
#include "city/cIVYRPropManager.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <optional>
#include <vector>

// The city subsystem that knows every lot configuration of the game. The configurations live
// in one process-wide table that outlives cities: loaded at the first city start, loaded again
// when the city detail setting has changed, and let go when the application shuts down.
class cVYRLotConfigurationManager : public cIVYRLotConfigurationManager,
                                    public cIKWMessageTarget,
                                    public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 1;

    cVYRLotConfigurationManager() = default;
    cVYRLotConfigurationManager(const cVYRLotConfigurationManager&) = delete;
    cVYRLotConfigurationManager& operator=(const cVYRLotConfigurationManager&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool LoadLotConfiguration(const cKWPersistResourceKey& key) override;
    bool SetLotConfiguration(cIVYRLotConfiguration* configuration, bool present) override;
    bool RemoveLotConfiguration(Uint32 id) override;
    cIVYRLotConfiguration* GetLotConfiguration(Uint32 id) const override;
    Uint32 GetLotConfigurations(cVYRLotConfigurationSet& out,
                                cIVYRLotConfigurationFilter* filter) override;
    Uint32 GetLotConfigurationsByListedId(cVYRLotConfigurationSet& out, Uint32 id) override;
    Uint32 GetLotConfigurationsBySize(cVYRLotConfigurationSet& out, Uint32 sizeX,
                                      Uint32 sizeZ) override;
    void ReleaseLotConfigurations(cVYRLotConfigurationSet& set) override;
    Uint32 GetLotConfigurationIds(cVYRLotConfigurationIdSet& out,
                                  cIVYRLotConfigurationFilter* filter) override;
    Uint32 GetLotConfigurationIdsByListedId(cVYRLotConfigurationIdSet& out, Uint32 id) override;
    Uint32 GetLotConfigurationIdsBySize(cVYRLotConfigurationIdSet& out, Uint32 sizeX,
                                        Uint32 sizeZ) override;
    bool FindBuildingObject(cIVYRLotConfiguration* configuration, Uint32 buildingId,
                            cVYRLotObject*& out) override;
    bool FindBuildingObjectForBuilding(cIVYRLotConfiguration* configuration, Uint32 buildingId,
                                       cVYRLotObject*& out) override;
    bool RegisterFilter(cIVYRLotConfigurationFilter* filter) override;
    bool UnregisterFilter(cIVYRLotConfigurationFilter* filter) override;
    cVYRLotConfigurationTable& GetLotConfigurationTable() override;
    cVYRLotConfigurationIdSet& GetListedIdSet() override;
    bool CreateLotConfigurationForBuilding(cIVYRLotConfiguration*& out, Uint32 buildingId) override;
    Uint32 ValidateLotConfiguration(cIVYRLotConfiguration* configuration) override;
    // Keeps the objects of every detail: an editor saving the copy must not lose the ones the
    // current city detail hides.
    bool LoadLotConfigurationCopy(const cKWPersistResourceKey& key,
                                  cIVYRLotConfiguration*& out) override;
    bool CreateLotConfiguration(cIVYRLotConfiguration*& out) override;
    void GetBuildingFootprint(const std::vector<Uint32>& ids, Float32 out[4]) override;
    void GetFloraFootprint(const std::vector<Uint32>& ids, Float32 out[4]) override;
    void GetPropFootprint(const std::vector<Uint32>& ids, Float32 out[4]) override;
    void GetObjectOccupantIds(const cVYRLotObject* object, std::vector<Uint32>& out) override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses another version, leaving the references as they were.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRLotConfigurationManagerCID; }

    // Lets go of every loaded configuration; the listed-id set stays.
    static void ClearLotConfigurations();

protected:
    ~cVYRLotConfigurationManager() override;

private:
    // A registered filter, held while it is registered, and the configurations that passed it
    // once they were asked for.
    struct sCachedFilter
    {
        cKWRefPtr<cIVYRLotConfigurationFilter> filter;
        std::optional<std::vector<cIVYRLotConfiguration*>> passed;
    };

    static void _LoadLotConfigurations(cVYRLotConfigurationManager& manager);
    void _InvalidateFilterCache();
    template <typename tPredicate>
    Uint32 _Collect(cVYRLotConfigurationSet& out, tPredicate passes);
    template <typename tPredicate>
    Uint32 _CollectIds(cVYRLotConfigurationIdSet& out, tPredicate passes);
    bool _FindBuildingObject(cIVYRLotConfiguration* configuration, Uint32 buildingId, bool families,
                             cVYRLotObject*& out);
    void _FillDerivedValues(cIVYRLotConfiguration* configuration);
    // The footprint of one object's ids by its type; false for other types.
    bool _ObjectFootprint(const cVYRLotObject& object, Float32 out[4]);

    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    cKWRefPtr<cIVYRBuildingDevelopmentSimulator> mpBuildings;
    cKWRefPtr<cIVYRFloraSimulator> mpFlora;
    cKWRefPtr<cIVYRPropManager> mpProps;
    std::map<cIVYRLotConfigurationFilter*, sCachedFilter> mFilterCache;
};
