/*
 * Brings the props and flora of the city's lots into line when the detail preference differs from
 * the level kept in the city's record. Init compares the two: a lowered setting takes away
 * standing objects that the lot configuration does not list, a raised one places the listed
 * objects that are missing and repopulates the network lot cells. Both passes walk the lots in the
 * lot manager's order and match occupants to configuration objects by lot object id. A loaded
 * level has to be read before Init runs, or there is nothing to compare with.
 */
#include "city/cVYRCityDetailManager.h"

#include "app/VYRServiceCache.h"
#include "app/cVYRPreferences.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRFloraOccupant.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/lots/cIVYRNetworkLotManager.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"

#include <unordered_set>

namespace
{

constexpr size_t kCityDetailBuckets = 100;

using cVYRCityDetailIdSet = std::unordered_set<Uint32>;

bool _IsCityDetailObject(const cVYRLotObject& object)
{
    return object.type == kVYRLotObjectProp || object.type == kVYRLotObjectFlora;
}

// Calls visit with every lot of the lot manager that has a configuration, in its order.
template <typename tVisit>
void _ForEachCityDetailLot(tVisit&& visit)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLotListIterator* iterator = lots ? lots->NewLotIterator() : nullptr;
    if (!iterator)
        return;
    cIVYRLot* lot = nullptr;
    while (iterator->Next(lot))
        if (cIVYRLotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr)
            visit(lot, configuration);
    // The iterator is given back through its own Destroy, so visit has to return normally; an
    // exception out of it would leave the iterator behind.
    iterator->Destroy();
}

bool _ForgetCityDetailObject(cIVYROccupant* occupant, void* context)
{
    // Strikes the occupant's id from the set handed in as context, so that after the walk the set
    // holds just the ids nobody stands for. An occupant without a lot object id changes nothing.
    Uint32 id = 0;
    if (VYRGetOccupantLotObjectId(occupant, id))
        static_cast<cVYRCityDetailIdSet*>(context)->erase(id);
    return true;
}

} // namespace

cIKWUnknown* cVYRCityDetailManager::Create()
{
    return static_cast<cIVYRCityDetailManager*>(new cVYRCityDetailManager());
}

bool cVYRCityDetailManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRCityDetailManagerIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRCityDetailManager*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRCityDetailManager::Release()
{
    // Counts 0 and 1 both lead to the delete, so a manager from Create that was never referenced
    // goes with a single Release.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRCityDetailManager::Init()
{
    const cVYRPreferences* preferences = VYRGetCachedPreferences();
    // Without preferences the level counts as 3. A new manager holds kVYRNoCityDetail, so neither
    // pass runs and the setting is simply taken over. Stored 3 against a setting of 1 removes,
    // stored 1 against 3 places, and equal levels change nothing.
    const Uint32 setting = preferences ? preferences->GetCityDetail() : 3;
    if (mDetailLevel != kVYRNoCityDetail && mDetailLevel > setting)
        _RemoveUnlisted();
    else if (mDetailLevel != kVYRNoCityDetail && mDetailLevel < setting)
        _PlaceMissing();
    mDetailLevel = setting;
    return true;
}

void cVYRCityDetailManager::_RemoveUnlisted()
{
    auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    auto* flora = VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator);
    _ForEachCityDetailLot(
        [&](cIVYRLot* lot, cIVYRLotConfiguration* configuration)
        {
            cVYRCityDetailIdSet listed(kCityDetailBuckets);
            listed.reserve(configuration->GetObjectCount());
            for (const cVYRLotObject& object : configuration->GetObjects())
                if (_IsCityDetailObject(object))
                    listed.insert(object.objectId);
            // The occupants are gathered in a list of their own first, so the removals below do
            // not disturb the walk.
            cVYROccupantRefList standing;
            lot->GetOccupants(standing);
            for (cIVYROccupant* occupant : standing)
            {
                Uint32 id = 0;
                // An occupant without a lot object id cannot be matched against the configuration,
                // so it is left standing.
                if (!VYRGetOccupantLotObjectId(occupant, id) || listed.count(id))
                    continue;
                if (occupant->GetOccupantType() == kVYROccupantTypeProp && props)
                    props->RemoveProp(occupant);
                else if (occupant->GetOccupantType() == kVYROccupantTypeFlora && flora)
                    flora->RemoveFloraOccupant(occupant, 0);
            }
        });
}

namespace
{

bool _RefreshCityDetailNetworkLot(Uint32 x, Uint32 z, cVYRNetworkLot* lot, void* context)
{
    static_cast<cIVYRNetworkLotManager*>(context)->RepopulateCell(x, z, lot);
    return true;
}

} // namespace

void cVYRCityDetailManager::_PlaceMissing()
{
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    auto* developer = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    auto* configurations = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    auto* flora = VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator);
    // These three are needed for every placement. Props and flora are tested one by one further
    // down, so a missing manager costs its own kind of object alone.
    if (!occupants || !developer || !configurations)
        return;
    _ForEachCityDetailLot(
        [&](cIVYRLot* lot, cIVYRLotConfiguration* configuration)
        {
            // Starts with the ids of the listed objects that are not optional, then drops those an
            // occupant in the lot's cells already carries. Listed ids 1, 2 and 3 with occupants
            // for 1 and 3 leave 2 to be placed.
            cVYRCityDetailIdSet missing(kCityDetailBuckets);
            for (const cVYRLotObject& object : configuration->GetObjects())
                if (_IsCityDetailObject(object) && !object.IsOptional())
                    missing.insert(object.objectId);
            Sint32 minimum[2];
            Sint32 maximum[2];
            lot->GetCellRect(minimum[0], minimum[1], maximum[0], maximum[1]);
            occupants->ForEachOccupantInCellRectOfType(_ForgetCityDetailObject, &missing, minimum,
                                                       maximum, 0);
            std::vector<Uint32> candidates;
            for (const cVYRLotObject& object : configuration->GetObjects())
            {
                if (!_IsCityDetailObject(object) || !missing.count(object.objectId))
                    continue;
                Float32 position[3] = {};
                Sint32 orientation = 0;
                developer->GetLotObjectPosition(lot, configuration, object, position, orientation);
                configurations->GetObjectOccupantIds(&object, candidates);
                // One of the object's possible occupants is drawn at random; no candidates, or a
                // drawn id of 0, skip the object.
                const Uint32 id =
                    candidates.empty()
                        ? 0
                        : candidates[mRandom.Uniform(static_cast<Uint32>(candidates.size()))];
                if (id == 0)
                    continue;
                cIVYROccupant* placed = nullptr;
                if (object.type == kVYRLotObjectProp && props)
                    placed = props->PlaceLotProp(id, position, orientation);
                else if (object.type == kVYRLotObjectFlora && flora)
                    placed = flora->PlaceFlora(id, position, false);
                // The new occupant takes over the object's id. Without it the next pass would
                // count the object as missing and place it a second time.
                if (placed)
                    VYRSetOccupantLotObjectId(placed, object.objectId);
            }
        });
    // Network lots are not part of the lot walk above. The manager passes itself as the context,
    // so the callback can repopulate each cell through it.
    if (auto* networkLots =
            VYRGetCachedCitySubsystemAs<cIVYRNetworkLotManager>(kVYRSubsystemNetworkLotManager))
        networkLots->ForEachNetworkLot(&_RefreshCityDetailNetworkLot, networkLots);
}

bool cVYRCityDetailManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint32(kVersion);
    stream.WriteUint32(mDetailLevel);
    return stream.IsOK();
}

bool cVYRCityDetailManager::Read(cIKWReadStream& stream)
{
    Uint32 version = 0;
    if (!stream.ReadUint32(&version) || version != kVersion)
        return false;
    return stream.ReadUint32(&mDetailLevel);
}
