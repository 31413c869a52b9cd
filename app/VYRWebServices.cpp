/*
 * Creates the web-related services at start-up and ends some of them at exit. The network manager
 * and the WWW system come from the class registry if it can supply them and are otherwise
 * constructed directly, while the internet service and the command generator are always
 * constructed here. The three services are handed to the framework, and a refusal or a null
 * framework is logged and answered with false. The command generator stays outside the framework:
 * the caller holds its reference and gives it back to the stop function.
 */
#include "app/VYRWebServices.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCommandLine.h"
#include "web/internet/cInternetService.h"
#include "web/net/cPXHostResolver.h"
#include "web/net/cPXNetCommandGenerator.h"
#include "web/net/cPXNetManager.h"
#include "web/links/cVYRURLSchemeHandler.h"
#include "web/www/cKWWWWSystem.h"

#include <cstdlib>

bool VYRCreateNetManager(cKWFrameWork* frameWork, cIKWCOM* com)
{
    cKWRefPtr<cIKWSystemService> service;
    void* raw = nullptr;
    if (com != nullptr && com->GetClassObject(kPXNetManagerCID, kPXNetManagerIID, &raw))
        service.Attach(static_cast<cIKWSystemService*>(raw));
    else
        service = new cPXNetManager();
    if (frameWork == nullptr || !frameWork->AddSystemService(service.get()))
    {
        KWLogError("Error: VYRCreateNetManager : Failed to add the service %08x\n",
                   kPXNetManager_SystemServiceID);
        return false;
    }
    // The service is initialised after the framework has accepted it, so false can also mean that
    // Init failed while the service is already registered.
    return service->Init();
}

cKWRefPtr<cIKWUnknown> VYRStartNetCommandGenerator(const cPXCommandLine* commandLine)
{
    cPXString value;
    if (commandLine == nullptr || !commandLine->GetOptionValue("NetCommandGenerator", value, true))
        return {};
    value.MakeLower();
    if (!value.IsEqual("on") && !value.IsEqual("enabled"))
        return {};
    const cKWRefPtr<cPXNetCommandGenerator> generator(new cPXNetCommandGenerator());
    // Another port when asked for, so that games started side by side (the play tests) do not
    // answer for each other.
    cPXString port;
    if (commandLine->GetOptionValue("NetCommandPort", port, true))
    {
        // The whole text must be a number: "80x" leaves end at the 'x' and is refused. The range
        // check makes the cast to 16 bits lossless. A bad port is logged and the generator still
        // starts, on its default port.
        char* end = nullptr;
        const unsigned long number = std::strtoul(port.c_str(), &end, 10);
        if (!port.IsEmpty() && end && *end == '\0' && number >= 1 && number <= 65535)
            generator->SetPort(static_cast<Uint16>(number));
        else
            KWLogError("Error: VYRStartNetCommandGenerator : \"%s\" is no port; the command port "
                       "stays %u\n",
                       port.c_str(), unsigned{kPXNetCommandPort});
    }
    generator->Init();
    return cKWRefPtr<cIKWUnknown>(static_cast<cIKWMessageTarget*>(generator.get()));
}

void VYRStopNetCommandGenerator(cKWRefPtr<cIKWUnknown>& generator)
{
    if (!generator)
        return;
    cKWRefPtr<cIKWMessageTarget> target;
    // Asking for the generator's own interface id confirms the type before the downcast. An object
    // that does not answer to it is released without a Shutdown.
    if (generator->QueryInterface(kPXNetCommandGeneratorIID, target.AsPPVoid()))
        static_cast<cPXNetCommandGenerator*>(target.get())->Shutdown();
    generator.Reset();
}

void VYRStopHostResolverPool()
{
    ShutdownResolverPool(0xFFFFFFFFu);
}

bool VYRCreateInternetService(cKWFrameWork* frameWork)
{
    const cKWRefPtr<cInternetService> service(new cInternetService());
    if (frameWork == nullptr ||
        !frameWork->AddSystemService(static_cast<cKWSystemService*>(service.get())))
    {
        KWLogError("Error: VYRCreateInternetService : Failed to add the service %08x\n",
                   kInternetServiceID);
        return false;
    }
    return true;
}

bool VYRCreateWWWSystem(cKWFrameWork* frameWork, cIKWCOM* com, const cPXString& cacheFolder)
{
    cKWRefPtr<cIKWWWWSystem> www;
    if (com == nullptr || !com->GetClassObject(kKWWWWSystemCID, kKWWWWSystemIID, www.AsPPVoid()))
        www = static_cast<cIKWWWWSystem*>(new cKWWWWSystem());
    // Init comes before the registration here, which is why the failure path below has to call
    // Shutdown before it gives up the object.
    www->Init();
    cKWRefPtr<cIKWSystemService> service;
    // The framework takes services through another interface than the one held here, so the object
    // is asked for it; a refusal counts as a failed registration.
    if (frameWork == nullptr || !www->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()) ||
        !frameWork->AddSystemService(service.get()))
    {
        KWLogError("Error: VYRCreateWWWSystem : Failed to add the service %08x\n",
                   kKWWWWSystem_SystemServiceID);
        www->Shutdown();
        return false;
    }
    // The folder, the cache and the cookies are set up before Start, so the system begins its work
    // with them in place.
    www->SetDirectory(cacheFolder);
    www->EnableCache(true);
    www->EnableCookies(true);
    www->Start();
    // The WWW system keeps its own reference when the handler starts.
    const cKWRefPtr<cVYRURLSchemeHandler> links(new cVYRURLSchemeHandler());
    www->AddProtocolHandler(links.get());
    return true;
}
