/*
 * Registers the creators of the output classes by class id and, at start, makes two of them into
 * framework services. The device goes in before the 3D system, which depends on it. The director
 * also hooks itself into the framework, which leads to the call that quiets the sound events
 * before shutdown.
 */
#include "audio/engine/directsound/cSndOutputCOMDirector.h"

#include "audio/cISnd3DSystem.h"
#include "audio/cISndEventService.h"
#include "audio/engine/directsound/cSnd3DSystem.h"
#include "audio/engine/directsound/cSndDS3DSound.h"
#include "audio/engine/directsound/cSndDSSound.h"
#include "audio/engine/directsound/cSndDevice.h"
#include "audio/engine/directsound/cSndListener.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefPtr.h"

cSndOutputCOMDirector::cSndOutputCOMDirector()
{
    RegisterClass(kSndDSSoundClassID, cSndDSSound::Create);
    RegisterClass(kSndDeviceClassID, cSndDevice::Create);
    RegisterClass(kSndDS3DSoundClassID, cSndDS3DSound::Create);
    RegisterClass(kSnd3DSystemClassID, cSnd3DSystem::Create);
    RegisterClass(kSndListenerClassID, cSndListener::Create);
}

bool cSndOutputCOMDirector::OnStart(cIKWCOM* com)
{
    cKWFrameWork* frameWork = KWFrameWork();
    // Without a COM object or a framework there is nothing to add to, and the start still counts
    // as good.
    if (!com || !frameWork)
        return true;
    frameWork->AddFrameWorkHook(this);
    cKWRefPtr<cIKWSystemService> service;
    // Both the result and the pointer are tested; a device that can't be made is skipped without
    // stopping the start.
    if (com->GetClassObject(kSndDeviceClassID, kKWSystemServiceIID, service.AsPPVoid()) &&
        service)
        frameWork->AddSystemService(service.get());
    // After the device, whose output and primary buffer its Init needs.
    service.Reset();
    if (com->GetClassObject(kSnd3DSystemClassID, kKWSystemServiceIID, service.AsPPVoid()) &&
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
