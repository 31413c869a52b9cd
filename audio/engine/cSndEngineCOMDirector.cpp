/*
 * Registers the create function of each sound-engine class and ties the module into the
 * framework's start and shutdown. OnStart makes the two services from those classes and hands them
 * to the framework. PreAppInit then connects the module to services it looks up, namely the
 * resource manager and the data-source manager. PreFrameWorkShutdown looks the two services up
 * again and stops them, engine first. A lookup that fails skips its own step, and the three hooks
 * still return true.
 */
#include "audio/engine/cSndEngineCOMDirector.h"

#include "audio/cISndCreator.h"
#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEngine.h"
#include "audio/cISndEngineConfig.h"
#include "audio/cISndXMLHandler.h"
#include "audio/cISndTrackDataService.h"
#include "audio/engine/cSndEngineConfig.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndHitList.h"
#include "audio/engine/cSndPropertyElementHandler.h"
#include "audio/engine/cSndResourceFactory.h"
#include "audio/engine/cSndXMLReader.h"
#include "audio/engine/cSndSample.h"
#include "audio/engine/cSndSampleSoundCreator.h"
#include "audio/engine/cSndTrack.h"
#include "audio/engine/cSndTrackDataService.h"
#include "audio/engine/cSndTrackSoundCreator.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cKWRefPtr.h"

namespace
{
// Makes the service from its class id and passes it on. If the class can't be made, the service is
// left out without an error; the local reference ends with the function.
void SndEngineAddService(cIKWCOM* com, cKWFrameWork* frameWork, Uint32 classId)
{
    cKWRefPtr<cIKWSystemService> service;
    if (com->GetClassObject(classId, kKWSystemServiceIID, service.AsPPVoid()))
        frameWork->AddSystemService(service.get());
}

// The resource types that PreAppInit assigns to the one factory class. kSndTrackClassID serves
// here as a resource type and in the constructor as a class id.
constexpr Uint32 kSndFactoryTypes[] = {0xdb9a4f83, kSndTrackClassID, kSndHitListType,
                                       kSndRegisterSetType};
} // namespace

cSndEngineCOMDirector::cSndEngineCOMDirector()
{
    // The registrations have to precede OnStart, which asks for two of these class ids.
    RegisterClass(kSndEngineServiceClassID, cSndEngineService::Create);
    RegisterClass(kSndSampleClassID, cSndSample::Create);
    RegisterClass(kSndSampleSoundCreatorClassID, cSndSampleSoundCreator::Create);
    RegisterClass(kSndTrackSoundCreatorClassID, cSndTrackSoundCreator::Create);
    RegisterClass(kSndEngineConfigClassID, cSndEngineConfig::Create);
    RegisterClass(kSndTrackDataServiceClassID, cSndTrackDataService::Create);
    RegisterClass(kSndResourceFactoryClassID, cSndResourceFactory::Create);
    RegisterClass(kSndHitListClassID, cSndHitList::Create);
    RegisterClass(kSndXMLReaderClassID, cSndXMLReader::Create);
    RegisterClass(kSndPropertyElementHandlerClassID, cSndPropertyElementHandler::Create);
    RegisterClass(kSndTrackClassID, cSndTrack::Create);
}

bool cSndEngineCOMDirector::OnStart(cIKWCOM* com)
{
    cKWFrameWork* frameWork = KWFrameWork();
    // Without a class registry or a framework there is nothing to add services to, and the start
    // still counts as successful.
    if (!com || !frameWork)
        return true;
    frameWork->AddFrameWorkHook(this);
    SndEngineAddService(com, frameWork, kSndEngineServiceClassID);
    SndEngineAddService(com, frameWork, kSndTrackDataServiceClassID);
    return true;
}

bool cSndEngineCOMDirector::PreAppInit()
{
    // The manager would log a failure for each type while the factory class is not here yet.
    if (mClasses.count(kSndResourceFactoryClassID) != 0)
    {
        cKWPersistResourceManagerPtr resources;
        if (resources)
            for (Uint32 type : kSndFactoryTypes)
                resources->RegisterFactory(kSndResourceFactoryClassID, type, nullptr);
    }
    // The director's own class registry comes first, the global one is the fallback.
    cIKWCOM* com = GetCOM() ? GetCOM() : KWGetCOM();
    cKWRefPtr<cIKWUnknown> creator;
    if (com &&
        com->GetClassObject(kSndSampleSoundCreatorClassID, kSndCreatorIID, creator.AsPPVoid()))
    {
        cKWRefPtr<cISndDataSourceManager> manager;
        // Without the manager the new creator is simply released at the end of the block. With it,
        // AddSoundCreator puts this creator ahead of those added before.
        if (KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, manager))
            manager->AddSoundCreator(creator.get());
    }
    return true;
}

bool cSndEngineCOMDirector::PreFrameWorkShutdown()
{
    cKWRefPtr<cISndEngine> engine;
    if (KWGetSystemService(kSndEngineServiceID, kSndEngineIID, engine))
        engine->Shutdown();
    cKWRefPtr<cISndTrackDataService> trackData;
    if (KWGetSystemService(kSndTrackDataServiceID, kSndTrackDataServiceIID, trackData))
        trackData->OnShutdown();
    return true;
}

cSndEngineCOMDirector* GetSndEngineCOMDirector()
{
    // Built on the first call, with the initialisation guarded by the language, and kept until the
    // program ends, so the pointer stays valid and must not be deleted.
    static cSndEngineCOMDirector director;
    return &director;
}
