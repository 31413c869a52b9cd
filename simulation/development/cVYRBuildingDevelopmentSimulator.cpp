#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/demand/cVYRDemand.h"
#include "simulation/development/VYRBuildingTypes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{

constexpr Uint32 kCapacityRangeProperty = 0x47e2c380;
constexpr Uint32 kCapacityFactorProperty = 0x47e2c381;
constexpr Uint32 kWeightBiasProperty = 0x47e2c382;
constexpr Uint32 kCityFloatsProperty = 0x47e2c383;
constexpr Float32 kConstructionSupply = 100.0f;

// The building types of the loaded content, one set for the program.
struct sRegistry
{
    std::map<Uint32, cKWPersistResourceKey> keys;
    std::map<Uint32, sVYRBuildingRecord> records;
    std::map<Uint32, std::vector<Uint32>> families;
};

sRegistry& _Registry()
{
    static sRegistry registry;
    return registry;
}

} // namespace

cVYRBuildingDevelopmentSimulator::cVYRBuildingDevelopmentSimulator() = default;

cVYRBuildingDevelopmentSimulator::~cVYRBuildingDevelopmentSimulator()
{
    Shutdown();
}

cIKWUnknown* cVYRBuildingDevelopmentSimulator::Create()
{
    return static_cast<cIVYRBuildingDevelopmentSimulator*>(new cVYRBuildingDevelopmentSimulator());
}

bool cVYRBuildingDevelopmentSimulator::QueryInterface(Uint32 iid, void** out)
{
    // Waits for the message targets and the serialisable referent (0x452294aa, 0xe98b2f57,
    // 0xe4fda3d4): the messages, the events and the record are not handled yet.
    if (!out || (iid != 1 && iid != kVYRBuildingDevelopmentSimulatorIID))
        return false;
    *out = static_cast<cIVYRBuildingDevelopmentSimulator*>(this);
    AddRef();
    return true;
}

Uint32 cVYRBuildingDevelopmentSimulator::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cVYRBuildingDevelopmentSimulator::Init()
{
    if (mbInitialised)
        return true;
    mbInitialised = true;
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kKWExemplarType, kVYRBuildingDevelopmentTuningGroup,
                                    kVYRBuildingDevelopmentTuningInstance);
    const bool loaded = resources &&
                        resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
                        exemplar;
    mTuning = ReadTuning(loaded ? exemplar->GetPropertySet() : nullptr);
    if (!mpConstructionPool)
    {
        mpConstructionPool = new cVYRDemand();
        mpConstructionPool->Init();
        mpConstructionPool->SetSupply(kConstructionSupply);
        mpConstructionPool->SetNeed(0.0f);
    }
    else
        mpConstructionPool->Init();
    return true;
}

bool cVYRBuildingDevelopmentSimulator::Shutdown()
{
    if (!mbInitialised)
        return true;
    mbInitialised = false;
    if (mpConstructionPool)
    {
        mpConstructionPool->Shutdown();
        mpConstructionPool.Reset();
    }
    return true;
}

void cVYRBuildingDevelopmentSimulator::RegisterBuilding(Uint32 id, const cKWPersistResourceKey& key,
                                                        const cIKWPropertyHolder* exemplar,
                                                        const char* name)
{
    sRegistry& registry = _Registry();
    if (registry.records.erase(id))
        for (auto& [family, members] : registry.families)
            std::erase(members, id);
    registry.keys[id] = key;
    VYRReadBuildingRecord(exemplar, name, registry.records[id]);
    std::vector<Uint32> families;
    GetPropertyUint32Array(exemplar, kVYRBuildingFamiliesProperty, families);
    for (Uint32 family : families)
    {
        std::vector<Uint32>& members = registry.families[family];
        if (std::find(members.begin(), members.end(), id) == members.end())
            members.push_back(id);
    }
}

void cVYRBuildingDevelopmentSimulator::ClearRegistry()
{
    _Registry() = {};
}

void cVYRBuildingDevelopmentSimulator::ListBuildingIds(std::vector<Uint32>& out) const
{
    for (const auto& [id, key] : _Registry().keys)
        out.push_back(id);
}

Uint32 cVYRBuildingDevelopmentSimulator::GetBuildingIds(Uint32* array, Uint32& count) const
{
    const std::map<Uint32, cKWPersistResourceKey>& keys = _Registry().keys;
    const Uint32 known = static_cast<Uint32>(keys.size());
    if (array)
    {
        Uint32 i = 0;
        for (auto it = keys.begin(); it != keys.end() && i < count; ++it)
            array[i++] = it->first;
    }
    count = std::min(count, known);
    return known;
}

void cVYRBuildingDevelopmentSimulator::ListFamilyIds(std::vector<Uint32>& out) const
{
    for (const auto& [id, members] : _Registry().families)
        out.push_back(id);
}

bool cVYRBuildingDevelopmentSimulator::GetBuildingKey(Uint32 id, cKWPersistResourceKey& out) const
{
    const auto it = _Registry().keys.find(id);
    if (it == _Registry().keys.end())
        return false;
    out = it->second;
    return true;
}

bool cVYRBuildingDevelopmentSimulator::IsBuildingId(Uint32 id) const
{
    return _Registry().keys.count(id) > 0;
}

bool cVYRBuildingDevelopmentSimulator::IsBuildingOrFamilyId(Uint32 id) const
{
    return IsBuildingId(id) || _Registry().families.count(id) > 0;
}

Uint32 cVYRBuildingDevelopmentSimulator::ListBuildingIdsIf(bool (*filter)(Uint32),
                                                           std::vector<Uint32>& out) const
{
    Uint32 appended = 0;
    for (const auto& [id, key] : _Registry().keys)
        if (!filter || filter(id))
        {
            out.push_back(id);
            ++appended;
        }
    return appended;
}

Uint32 cVYRBuildingDevelopmentSimulator::GetFamilyMembers(std::vector<Uint32>& out, Uint32 id) const
{
    if (!IsBuildingOrFamilyId(id))
        return 0;
    out.clear();
    return AppendFamilyMembers(out, id);
}

Uint32 cVYRBuildingDevelopmentSimulator::AppendFamilyMembers(std::vector<Uint32>& out,
                                                             Uint32 id) const
{
    const auto it = _Registry().families.find(id);
    if (it != _Registry().families.end())
    {
        out.insert(out.end(), it->second.begin(), it->second.end());
        return static_cast<Uint32>(it->second.size());
    }
    if (IsBuildingId(id))
        out.push_back(id);
    return 0;
}

bool cVYRBuildingDevelopmentSimulator::IsInFamily(Uint32 buildingId, Uint32 familyId) const
{
    if (buildingId == familyId)
        return true;
    const auto it = _Registry().families.find(familyId);
    return it != _Registry().families.end() &&
           std::find(it->second.begin(), it->second.end(), buildingId) != it->second.end();
}

const sVYRBuildingRecord& cVYRBuildingDevelopmentSimulator::GetBuildingRecord(Uint32 id)
{
    return _Registry().records[id];
}

const sVYRBuildingRecord* cVYRBuildingDevelopmentSimulator::FindBuildingRecord(Uint32 id) const
{
    const auto it = _Registry().records.find(id);
    return it == _Registry().records.end() ? nullptr : &it->second;
}

Uint8 cVYRBuildingDevelopmentSimulator::GetPurposeWealthCode(Uint32 id) const
{
    const sVYRBuildingRecord* record = FindBuildingRecord(id);
    return record ? VYRPurposeWealthCode(record->purpose, record->wealth)
                  : VYRPurposeWealthCode(0, 0);
}

Uint32 cVYRBuildingDevelopmentSimulator::GetDemandId(Uint32 purpose, Uint32 wealth) const
{
    return VYRDemandIdOf(purpose, wealth);
}

Uint32 cVYRBuildingDevelopmentSimulator::GetWealthOfDemandId(Uint32 demandId) const
{
    return VYRWealthOfDemandId(demandId);
}

Sint32 cVYRBuildingDevelopmentSimulator::GetAvailableConstructionResources() const
{
    if (!mpConstructionPool)
        return 0;
    const Float32 left =
        std::trunc(mpConstructionPool->GetSupply() - mpConstructionPool->GetNeed());
    return left > 0.0f ? static_cast<Sint32>(left) : 0;
}

Sint64 cVYRBuildingDevelopmentSimulator::GetConstructionCapacity() const
{
    return mpConstructionPool ? static_cast<Sint64>(mpConstructionPool->GetSupply()) : 0;
}

bool cVYRBuildingDevelopmentSimulator::ReserveConstructionResources(Uint16 amount)
{
    if (!mpConstructionPool ||
        mpConstructionPool->GetNeed() + amount > mpConstructionPool->GetSupply())
        return false;
    mpConstructionPool->AddToNeed(amount);
    mpConstructionPool->CommitPending();
    return true;
}

void cVYRBuildingDevelopmentSimulator::ReleaseConstructionResources(Uint16 amount)
{
    if (!mpConstructionPool)
        return;
    mpConstructionPool->AddToNeed(-static_cast<Float32>(amount));
    mpConstructionPool->CommitPending();
}

Float32 cVYRBuildingDevelopmentSimulator::GetCityTuningFloat() const
{
    // Waits for city/: the city's index setting picks the float (GetCityTuningFloatAt).
    return 0.0f;
}

Float32 cVYRBuildingDevelopmentSimulator::GetCityTuningFloatAt(Uint32 index) const
{
    // The list is content: an index past it answers 0.
    return index < mTuning.cityFloats.size() ? mTuning.cityFloats[index] : 0.0f;
}

cVYRBuildingDevelopmentSimulator::sTuning
cVYRBuildingDevelopmentSimulator::ReadTuning(const cIKWPropertyHolder* exemplar)
{
    sTuning tuning;
    if (!exemplar)
        return tuning;
    std::vector<Uint32> range;
    // A shorter list keeps both defaults.
    if (GetPropertyUint32Array(exemplar, kCapacityRangeProperty, range) && range.size() >= 2)
    {
        tuning.minimumCapacity = range[0];
        tuning.maximumCapacity = range[1];
    }
    GetPropertyFloat32(exemplar, kCapacityFactorProperty, tuning.capacityFactor);
    GetPropertyUint32(exemplar, kWeightBiasProperty, tuning.weightBias);
    GetPropertyFloat32Array(exemplar, kCityFloatsProperty, tuning.cityFloats);
    return tuning;
}
