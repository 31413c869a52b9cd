/*
 * Collects the building exemplars of the loaded resources into tables by id and answers lookups of
 * records, rewards, families and densities from them. Load fills the tables once: it registers
 * each building, announces the count, then has ComputeMaxDensities walk the lot configurations,
 * which needs the records and families to be in place. One program-wide instance holds everything,
 * and Clear empties it at application shutdown, after which Load can run again. RegisterBuilding
 * also replaces a single building that is already known.
 */
#include "simulation/development/cVYRBuildingCatalogue.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRLotConfiguration.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/development/VYRBuildingTypes.h"
#include "simulation/development/VYRDevelopmentGlobals.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kCatalogueExemplarTypeProperty = 0x10;
constexpr Uint32 kCatalogueBuildingExemplar = 2;
constexpr Uint32 kCatalogueFoundationExemplar = 0x11;
constexpr Uint32 kCatalogueType21Exemplar = 0x15;
// A building that a reward advice unlocks.
constexpr Uint32 kCatalogueRewardProperty = 0xea3209f8;
// A building may reach this far past its lot's edge and still count as on it.
constexpr Float32 kCatalogueFootprintTolerance = 0.001f;
constexpr Sint32 kCatalogueZoneTypeCount = 16;

// Load registers this function with a null argument and Clear removes the same pair, so the two
// calls must keep matching.
void _CatalogueCleanUp(void*)
{
    cVYRBuildingCatalogue::Get().Clear();
}

// Succeeds only with a non-null exemplar in hand, so callers may use the pointer without testing
// it again.
bool _CatalogueLoadExemplar(const cKWPersistResourceKey& key, cKWRefPtr<cIKWExemplar>& out)
{
    cKWPersistResourceManagerPtr resources;
    return resources && resources->GetResource(key, kKWExemplarIID, out.AsPPVoid(), 0, 0) && out;
}

// The sum of the amounts of the budget items the exemplar lists.
Sint64 _CatalogueBudgetAmount(const cIKWPropertyHolder* exemplar)
{
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    // Without a budget simulator, or when it gives no items, the building's amount is 0.
    std::vector<sVYRBudgetItem> items;
    if (!budget || !budget->GetOccupantBudgetItems(exemplar, items))
        return 0;
    Sint64 sum = 0;
    for (const sVYRBudgetItem& item : items)
        sum = VYRBudgetAdd(sum, item.cost);
    return sum;
}

// Whether a footprint of that size, centred where the lot object stands, lies on the lot.
bool _CatalogueFitsLot(const cVYRLotObject& object, Float32 width, Float32 depth, Float32 extentX,
                       Float32 extentZ)
{
    // Odd rotations lay the footprint crosswise, so its sides trade places before the test.
    if (object.rotation == 1 || object.rotation == 3)
        std::swap(width, depth);
    // The object's position is the footprint's centre. A width of 16 at x = 8 spans 0 to 16 and
    // fits an extent of 16; at x = 8.5 it ends at 16.5 and fails.
    return object.x - width * 0.5f >= -kCatalogueFootprintTolerance &&
           object.x + width * 0.5f <= extentX + kCatalogueFootprintTolerance &&
           object.z - depth * 0.5f >= -kCatalogueFootprintTolerance &&
           object.z + depth * 0.5f <= extentZ + kCatalogueFootprintTolerance;
}

} // namespace

cVYRBuildingCatalogue& cVYRBuildingCatalogue::Get()
{
    // Built on the first call and shared by all later ones.
    static cVYRBuildingCatalogue catalogue;
    return catalogue;
}

cPXRandom& cVYRBuildingCatalogue::GetRandom()
{
    // The seed is taken on the first call only; later calls continue the same sequence.
    static cPXRandom random(PXGetCurrentTime() ^ kVYRBuildingDevelopmentSeedConstant);
    return random;
}

void cVYRBuildingCatalogue::Load()
{
    if (mbLoaded)
        return;
    // Set before the work starts, so a nested call returns at once. Clear also relies on it to
    // know that a shutdown callback may need removing.
    mbLoaded = true;
    if (cIVYRApp* app = VYRGetCachedApp())
        app->AddShutdownCallback(&_CatalogueCleanUp, nullptr);
    _ReadExemplars();
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        if (cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageBuildingTypesUpdated))
        {
            message->SetData(1, 0);
            // Counts distinct ids, since an id registered twice holds one entry.
            message->SetData(2, static_cast<Uint32>(mBuildingKeys.size()));
            server->Post(message, false);
        }
    // Comes after the exemplars are read, because each density is worked out from a building's
    // record. With no configuration manager this step is skipped and adds no densities.
    if (auto* configurations = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
            kVYRSubsystemLotConfigurationManager))
        ComputeMaxDensities(*configurations);
}

void cVYRBuildingCatalogue::_ReadExemplars()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType))
        return;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWExemplar> exemplar;
        Uint32 type = 0;
        // A key whose exemplar doesn't load or has no type is passed over, and the scan goes on.
        if (!key || !_CatalogueLoadExemplar(*key, exemplar) ||
            !GetPropertyUint32(exemplar->GetPropertySet(), kCatalogueExemplarTypeProperty, type))
            continue;
        // The tables are keyed by instance alone, so of two exemplars with the same instance the
        // later one in the list wins.
        if (type == kCatalogueBuildingExemplar)
            RegisterBuilding(key->instance, *key, exemplar->GetPropertySet());
        else if (type == kCatalogueFoundationExemplar)
            mType17Keys[key->instance] = *key;
        else if (type == kCatalogueType21Exemplar)
            mType21Keys[key->instance] = *key;
    }
}

void cVYRBuildingCatalogue::Clear()
{
    if (mbLoaded)
        if (cIVYRApp* app = VYRGetCachedApp())
            app->RemoveShutdownCallback(&_CatalogueCleanUp, nullptr);
    // Lets a later Load fill the tables afresh. Record pointers handed out by FindRecord are dead
    // from here on.
    mbLoaded = false;
    mBuildingKeys.clear();
    mDisplayNames.clear();
    mExemplarNames.clear();
    mTypeInfo.clear();
    mFamilies.clear();
    mBestOccupancy.clear();
    mType17Keys.clear();
    mType21Keys.clear();
    mRewards.clear();
}

void cVYRBuildingCatalogue::RegisterBuilding(Uint32 id, const cKWPersistResourceKey& key,
                                             const cIKWPropertyHolder* exemplar)
{
    mDisplayNames.erase(id);
    mExemplarNames.erase(id);
    // Only an id that was registered before can stand in a family, so the sweep over all families
    // is spared for new ones. It keeps a building from staying in a family that its new exemplar
    // no longer lists.
    if (mTypeInfo.erase(id))
        for (auto& [family, members] : mFamilies)
            std::erase(members, id);
    mBuildingKeys[id] = key;
    cPXString& name = mExemplarNames[id];
    GetPropertyString(exemplar, kVYRExemplarNameProperty, name);
    cPXString& description = mDisplayNames[id];
    // The localized name comes first; the exemplar's custom name is read only when that can't be
    // loaded.
    if (!VYRLoadLocalizedTextFromProperty(description, exemplar, kVYRBuildingNameKeyProperty))
        GetPropertyString(exemplar, kVYRBuildingCustomNameProperty, description);
    sVYRBuildingRecord& record = mTypeInfo[id];
    VYRReadBuildingRecord(exemplar, name.ToChar(), record);
    // Must follow the read above, which resets the whole record and would wipe the amount.
    record.budgetAmount = _CatalogueBudgetAmount(exemplar);
    // Dropped before the property is checked, so a building that is no longer a reward loses its
    // entry.
    mRewards.erase(id);
    bool reward = false;
    if (GetPropertyBool(exemplar, kCatalogueRewardProperty, reward) && reward)
    {
        // Its price, and what its budget items cost a month at full funding.
        std::vector<Sint64> costs;
        GetPropertySint64Array(exemplar, kVYRBudgetItemCosts, costs);
        Sint64 monthly = 0;
        for (Sint64 cost : costs)
            monthly = VYRBudgetAdd(monthly, cost);
        // Reward entries hold 32-bit words, so amounts are clamped rather than wrapped: -50
        // becomes 0 and 5,000,000,000 becomes 4,294,967,295.
        const auto word = [](Sint64 value)
        { return static_cast<Uint32>(std::clamp<Sint64>(value, 0, 0xffffffffll)); };
        mRewards[id] = {word(record.orderValue), word(monthly), id};
    }
    std::vector<Uint32> families;
    GetPropertyUint32Array(exemplar, kVYRBuildingFamiliesProperty, families);
    for (Uint32 family : families)
    {
        std::vector<Uint32>& members = mFamilies[family];
        // An exemplar may name a family twice; the building still joins it once.
        if (std::find(members.begin(), members.end(), id) == members.end())
            members.push_back(id);
    }
}

void cVYRBuildingCatalogue::ComputeMaxDensities(cIVYRLotConfigurationManager& configurations)
{
    const cIVYRCity* city = VYRGetCity();
    // Cells count as 16 by 16 while no city is open.
    const Float32 cellX = city ? city->GetCellSizeX() : 16.0f;
    const Float32 cellZ = city ? city->GetCellSizeZ() : 16.0f;
    std::vector<Uint32> buildings;
    for (const auto& [id, configuration] : configurations.GetLotConfigurationTable())
    {
        Uint32 sizeX = 0;
        Uint32 sizeZ = 0;
        configuration->GetSize(sizeX, sizeZ);
        // A configuration of no cells would divide by zero; it holds no building anyway.
        if (sizeX == 0 || sizeZ == 0)
            continue;
        const Float32 cells = static_cast<Float32>(sizeX) * static_cast<Float32>(sizeZ);
        for (const cVYRLotObject& object : configuration->GetObjects())
        {
            if (object.type != kVYRLotObjectBuilding)
                continue;
            // One buffer serves all objects, so it is emptied for each. A building listed both by
            // itself and through a family appears twice, which does no harm because only the
            // highest density is kept.
            buildings.clear();
            for (Uint32 listed : object.ids)
                AppendMembers(buildings, listed);
            for (Uint32 building : buildings)
            {
                const sVYRBuildingRecord* record = FindRecord(building);
                cKWRefPtr<cIKWExemplar> exemplar;
                const auto key = mBuildingKeys.find(building);
                // A building too large for its place on this lot is left out. The footprint is
                // tested only when the exemplar loads; otherwise the building counts untested.
                if (key != mBuildingKeys.end() && _CatalogueLoadExemplar(key->second, exemplar) &&
                    record &&
                    !_CatalogueFitsLot(object, record->size[0], record->size[2], sizeX * cellX,
                                       sizeZ * cellZ))
                    continue;
                if (!record || record->purpose == 0)
                    continue;
                // The half makes the cut in GetMaxDensity round to nearest: capacity 100 on 2 by 3
                // cells gives 17.17, read back as 17. Any capacity above zero counts as at least
                // 1, so 1 on 4 cells gives 1 rather than 0.75, while capacity 0 stays at 0.5 and
                // reads as 0.
                Float32 density = static_cast<Float32>(record->ownCapacity) / cells + 0.5f;
                if (density < 1.0f && record->ownCapacity != 0)
                    density = 1.0f;
                const Uint8 code = VYRPurposeWealthCode(record->purpose, record->wealth);
                // The density counts for every zone type that the configuration allows, not just
                // one.
                for (Sint32 zone = 0; zone < kCatalogueZoneTypeCount; ++zone)
                    if (configuration->HasZoneKind(static_cast<Uint32>(zone)))
                        SetMaxDensity(zone, code, density);
            }
        }
    }
}

const sVYRBuildingRecord* cVYRBuildingCatalogue::FindRecord(Uint32 id) const
{
    // The pointer leads into the table: don't keep it across Clear or a new registration of the
    // same id, as both erase the entry.
    const auto it = mTypeInfo.find(id);
    return it == mTypeInfo.end() ? nullptr : &it->second;
}

bool cVYRBuildingCatalogue::FindReward(Uint32 id, Uint32 (&record)[3]) const
{
    const auto it = mRewards.find(id);
    if (it == mRewards.end())
        return false;
    // The words are the price, the monthly cost and the id. On failure the caller's array is left
    // as it was.
    std::copy(it->second.begin(), it->second.end(), record);
    return true;
}

bool cVYRBuildingCatalogue::FindRewardByGUID(Uint32 guid, Uint32 (&record)[3]) const
{
    for (const auto& [id, words] : mRewards)
        if (words[2] == guid)
            return FindReward(id, record);
    return false;
}

Float32 cVYRBuildingCatalogue::GetMaxDensity(Sint32 zoneType, Uint8 purposeWealthCode) const
{
    const auto it = mBestOccupancy.find({zoneType, purposeWealthCode});
    // 0 means that no building was recorded for the pair; the fraction is dropped only here, so
    // comparisons in SetMaxDensity use the full value.
    return it == mBestOccupancy.end() ? 0.0f : std::trunc(it->second);
}

void cVYRBuildingCatalogue::SetMaxDensity(Sint32 zoneType, Uint8 purposeWealthCode, Float32 density)
{
    // The first density for a pair is stored as it is, and later ones can only raise it.
    const auto [it, added] = mBestOccupancy.try_emplace({zoneType, purposeWealthCode}, density);
    if (!added && density > it->second)
        it->second = density;
}

Uint32 cVYRBuildingCatalogue::AppendMembers(std::vector<Uint32>& out, Uint32 id) const
{
    // Families are looked up first, so an id that is both a family and a building stands for the
    // family.
    const auto it = mFamilies.find(id);
    if (it != mFamilies.end())
    {
        out.insert(out.end(), it->second.begin(), it->second.end());
        return static_cast<Uint32>(it->second.size());
    }
    if (mBuildingKeys.count(id))
        out.push_back(id);
    // The result counts family members only: a single building is appended and still answers 0, as
    // does an unknown id, which appends nothing.
    return 0;
}
