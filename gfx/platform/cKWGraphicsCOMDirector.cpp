/*
 * Registers the module's own classes beside the adopted platform director, and at start asks the
 * COM object for the graphics system and then the canvas, adding each to the framework as a system
 * service. A service that cannot be made is passed over, and the next is still tried.
 */
#include "gfx/platform/cKWGraphicsCOMDirector.h"

#include "framework/cIKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gfx/config/cVYRConfigRuleManager.h"
#include "gfx/effects/cKW2DBlendService.h"
#include "gfx/platform/cKWCanvasW32.h"
#include "gfx/platform/cKWGraphicSystemW32.h"
#include "gfx/platform/cKWW32COMDirector.h"

namespace
{

void _AddPlatformService(cIKWCOM* com, Uint32 classId)
{
    cIKWSystemService* service = nullptr;
    if (!com ||
        !com->GetClassObject(classId, kKWSystemServiceIID, reinterpret_cast<void**>(&service)) ||
        !service)
        return;
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->AddSystemService(service);
    // Drops the reference from GetClassObject, so the service lives on only if the framework holds
    // one of its own.
    service->Release();
}

} // namespace

cKWGraphicsCOMDirector::cKWGraphicsCOMDirector()
{
    AddDirector(KWGetW32COMDirector());
    RegisterClass(kVYRConfigRuleManagerCID, cVYRConfigRuleManager::Create);
    RegisterClass(kKW2DBlendCID, cKW2DBlendService::Create);
}

bool cKWGraphicsCOMDirector::OnStart(cIKWCOM*)
{
    cIKWCOM* com = GetCOM();
    _AddPlatformService(com, kKWCLSIDGraphicSystemW32);
    _AddPlatformService(com, kKWCLSIDCanvasW32);
    return true;
}

cKWGraphicsCOMDirector* KWGetGraphicsCOMDirector()
{
    static cKWGraphicsCOMDirector director;
    return &director;
}
