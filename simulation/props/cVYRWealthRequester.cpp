/*
 * Answers which wealth a cell calls for and picks a prop of that wealth at random from a list of
 * candidates. ChooseProp gets the wealth from GetWealthAt, which prefers the lot on the cell and
 * falls back to the network lots. A result of 0 from ChooseProp means that no prop fits.
 */
#include "simulation/props/cVYRWealthRequester.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRZoneManager.h"
#include "networks/lots/cIVYRNetworkLotManager.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/cPXMersenneTwister.h"

cIKWUnknown* cVYRWealthRequester::Create()
{
    // The count starts at 0, so the new object holds no reference until its receiver adds one.
    return static_cast<cIVYRWealthRequester*>(new cVYRWealthRequester());
}

bool cVYRWealthRequester::QueryInterface(Uint32 iid, void** out)
{
    // The class has two interface bases at different addresses, so each id needs its own cast.
    if (iid == kVYRWealthRequesterIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRWealthRequester*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRWealthRequester::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

Uint8 cVYRWealthRequester::GetWealthAt(Sint32 x, Sint32 z)
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (const cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr)
    {
        const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
        const Sint32 zone = zones ? zones->GetZoneType(x, z) : 0;
        // These three zone types call for wealth 2 whatever the lot's level is.
        if (zone == 11 || zone == 12 || zone == 15)
            return 2;
        return lot->GetLevel();
    }
    auto* networkLots =
        VYRGetCachedCitySubsystemAs<cIVYRNetworkLotManager>(kVYRSubsystemNetworkLotManager);
    return networkLots ? static_cast<Uint8>(networkLots->GetWealthAt(x, z)) : 0;
}

Uint32 cVYRWealthRequester::ChooseProp(const std::vector<Uint32>& candidates, Sint32 x, Sint32 z)
{
    const auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    if (!props)
        return 0;
    const Uint8 wealth = GetWealthAt(x, z);
    std::vector<Uint32> kept;
    for (Uint32 candidate : candidates)
    {
        const sVYRPropRecord* record = props->FindPropRecord(candidate);
        // Candidates without a record are skipped, as are those of another wealth.
        if (record && record->flagE9a316eb == wealth)
            kept.push_back(candidate);
    }
    if (kept.empty())
        return 0;
    // The list is not empty here, so there is at least one index to draw.
    return kept[PXGetMersenneTwister().Uniform(static_cast<Uint32>(kept.size()))];
}
