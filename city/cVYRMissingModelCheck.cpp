#include "city/cVYRMissingModelCheck.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRMissingModelFilter.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"

#include <algorithm>

cVYRMissingModelCheck::~cVYRMissingModelCheck()
{
    Shutdown();
}

bool cVYRMissingModelCheck::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWMessageTargetIID)
        return cKWRefCount::QueryInterface(iid, out);
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

bool cVYRMissingModelCheck::Init()
{
    if (mbInitialized)
        return true;
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessagePostCityInitComplete);
    mpFilter = new cVYRMissingModelFilter();
    // Waits for city/: the occupant model manager as the filter's key selector.
    mbInitialized = true;
    return true;
}

bool cVYRMissingModelCheck::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    mpFilter.Reset();
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->RemoveTarget(static_cast<cIKWMessageTarget*>(this),
                               kVYRMessagePostCityInitComplete);
    return true;
}

bool cVYRMissingModelCheck::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kVYRMessagePostCityInitComplete)
        CheckMissingModels();
    return true;
}

bool cVYRMissingModelCheck::CheckMissingModels()
{
    std::unordered_set<Uint32> ids;
    if (!CollectMissingModels(
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager), ids))
        return false;
    // Waits for ui/: when ids is not empty and pop-up modal dialogs are enabled, the
    // missing-model dialog lists them (layout 0x96a006b0, 0xea89b6c3, window 0x2a5cfb2c).
    return true;
}

bool cVYRMissingModelCheck::CollectMissingModels(cIVYROccupantManager* occupants,
                                                 std::unordered_set<Uint32>& ids)
{
    ids.clear();
    if (!occupants || !mpFilter)
        return false;
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
        mpFilter->SetZoomAndRotation(static_cast<Uint32>(std::clamp(view->zoomIndex, 0, 4)),
                                     static_cast<Uint32>(view->rotation & 3));
    cVYROccupantRefList list;
    occupants->GetOccupantsInBuckets(list, nullptr, nullptr, mpFilter, 0xFFFFFFFF);
    for (const cKWRefPtr<cIVYROccupant>& occupant : list)
    {
        Uint32 id = 0;
        if (GetPropertyUint32(occupant->GetPropertyHolder(),
                              cVYRMissingModelFilter::kModelIdProperty, id))
            ids.insert(id);
    }
    occupants->ReleaseOccupantList(list);
    return true;
}

void cVYRMissingModelCheck::SetKeySelector(cIVYRModelKeySelector* selector)
{
    if (mpFilter)
        mpFilter->SetKeySelector(selector);
}
