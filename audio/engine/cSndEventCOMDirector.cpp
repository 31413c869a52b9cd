/*
 * Maps the class ids of the sound module to factory functions, then uses that registry while the
 * framework starts. The constructor only records factories; the objects are made in OnStart, by
 * class id through COM. OnStart also registers the director as a framework hook for the later
 * start-up and shutdown steps, which reach the event service through its cached pointer.
 */
#include "audio/engine/cSndEventCOMDirector.h"

#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEventHandler.h"
#include "audio/cISndEventService.h"
#include "audio/cISndRegisterSetManager.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEventService.h"
#include "audio/engine/cSndGroupTable.h"
#include "audio/engine/cSndRegisterSetManager.h"
#include "audio/engine/cSndResourceDataSourceCreator.h"
#include "audio/engine/cSndStandardEventHandler.h"
#include "audio/engine/cSndWaveFileDataSource.h"
#include "audio/engine/cSndXAFileDataSource.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefPtr.h"

namespace
{
// The service has several interface bases, so the cast picks the path to cIKWUnknown;
// QueryInterface answers kKWUnknownIID with the same face.
cIKWUnknown* SndCreateEventService()
{
    return static_cast<cISndEventService*>(new cSndEventService());
}

// A class that cannot be made is passed over without a report.
void SndAddService(cIKWCOM* com, cKWFrameWork* frameWork, Uint32 classId)
{
    cKWRefPtr<cIKWSystemService> service;
    if (com->GetClassObject(classId, kKWSystemServiceIID, service.AsPPVoid()))
        frameWork->AddSystemService(service.get());
}
} // namespace

cSndEventCOMDirector::cSndEventCOMDirector()
{
    RegisterClass(kSndEventServiceClassID, SndCreateEventService);
    RegisterClass(kSndDataSourceManagerClassID, cSndDataSourceManager::Create);
    RegisterClass(kSndResourceDataSourceCreatorClassID, cSndResourceDataSourceCreator::Create);
    RegisterClass(kSndWaveFileDataSourceClassID, cSndWaveFileDataSource::Create);
    RegisterClass(kSndXAFileDataSourceClassID, cSndXAFileDataSource::Create);
    RegisterClass(kSndRegisterSetManagerClassID, cSndRegisterSetManager::Create);
    RegisterClass(kSndGroupTableClassID, cSndGroupTable::Create);
    RegisterClass(kSndStandardEventHandlerClassID, cSndStandardEventHandler::Create);
}

bool cSndEventCOMDirector::OnStart(cIKWCOM* com)
{
    cKWFrameWork* frameWork = KWFrameWork();
    if (!com || !frameWork)
        return true;
    frameWork->AddFrameWorkHook(this);
    // The event service has to be added first, since the handler lookup below finds it through
    // KWGetSystemService.
    SndAddService(com, frameWork, kSndEventServiceClassID);
    SndAddService(com, frameWork, kSndDataSourceManagerClassID);
    cKWRefPtr<cISndEventHandler> handler;
    if (com->GetClassObject(kSndStandardEventHandlerClassID, kSndEventHandlerIID,
                            handler.AsPPVoid()))
    {
        cKWRefPtr<cISndEventService> events;
        if (KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events))
            events->AddEventHandler(handler.get());
    }
    return true;
}

bool cSndEventCOMDirector::PostFrameWorkInit()
{
    cISndEventService* events = KWGetCachedService23CECBA0();
    if (!events)
        return false;
    // The manager is null until the service's Init has made it; the load is then skipped and the
    // step still succeeds.
    if (cISndRegisterSetManager* registers = events->GetRegisterSetManagerRaw())
        registers->LoadRegisterSet(kSndGlobalRegisterSetInstance);
    return true;
}

bool cSndEventCOMDirector::PreFrameWorkShutdown()
{
    // This stops the client walks only; Update goes on draining queued events.
    if (cISndEventService* events = KWGetCachedService23CECBA0())
        events->ClearActive();
    return true;
}

cSndEventCOMDirector* GetSndEventCOMDirector()
{
    static cSndEventCOMDirector director;
    return &director;
}
