#include "app/VYRWebServices.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefPtr.h"
#include "web/www/cKWWWWSystem.h"

bool VYRCreateWWWSystem(cKWFrameWork* frameWork, cIKWCOM* com, const cPXString& cacheFolder)
{
    cKWRefPtr<cIKWWWWSystem> www;
    if (com == nullptr || !com->GetClassObject(kKWWWWSystemCID, kKWWWWSystemIID, www.AsPPVoid()))
        www = static_cast<cIKWWWWSystem*>(new cKWWWWSystem());
    www->Init();
    cKWRefPtr<cIKWSystemService> service;
    if (frameWork == nullptr || !www->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()) ||
        !frameWork->AddSystemService(service.get()))
    {
        KWLogError("Error: VYRCreateWWWSystem : Failed to add the service %08x\n",
                   kKWWWWSystem_SystemServiceID);
        www->Shutdown();
        return false;
    }
    www->SetDirectory(cacheFolder);
    www->EnableCache(true);
    www->EnableCookies(true);
    www->Start();
    // Waits for web/: the game's link-scheme handler, added with AddProtocolHandler.
    return true;
}
