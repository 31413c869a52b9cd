#include "audio/engine/directsound/cSndOutputCOMDirector.h"

#include "audio/cISndEventService.h"
#include "audio/engine/directsound/cSndDSSound.h"
#include "audio/engine/directsound/cSndDevice.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefPtr.h"

cSndOutputCOMDirector::cSndOutputCOMDirector()
{
    RegisterClass(kSndDSSoundClassID, cSndDSSound::Create);
    RegisterClass(kSndDeviceClassID, cSndDevice::Create);
    // The 3D sound, the 3D system and the listener join this table when they are built.
}

bool cSndOutputCOMDirector::OnStart(cIKWCOM* com)
{
    cKWFrameWork* frameWork = KWFrameWork();
    if (!com || !frameWork)
        return true;
    frameWork->AddFrameWorkHook(this);
    cKWRefPtr<cIKWSystemService> service;
    if (com->GetClassObject(kSndDeviceClassID, kKWSystemServiceIID, service.AsPPVoid()) &&
        service)
        frameWork->AddSystemService(service.get());
    return true;
}

bool cSndOutputCOMDirector::PreFrameWorkShutdown()
{
    if (cISndEventService* events = KWGetCachedService23CECBA0())
        events->ClearActive();
    return true;
}

cSndOutputCOMDirector* GetSndOutputCOMDirector()
{
    static cSndOutputCOMDirector director;
    return &director;
}
