// Applies arbitrary text as the sound engine's configuration on the engine's own services: the
// event service, the data-source manager, the engine service and the resource manager, with the
// directors of the sound and resource modules as the object factory. The data folder does not
// exist, so the paths name no files. Every apply must end, and answer true.
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndEngineConfig.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndEventCOMDirector.h"
#include "audio/engine/cSndEventService.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
class cSoundConfigCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetSndEngineCOMDirector()->GetClassObject(classId, iid, out) ||
               GetSndEventCOMDirector()->GetClassObject(classId, iid, out) ||
               KWGetResDBCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

struct sSoundConfigStand
{
    sSoundConfigStand()
    {
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        frameWork.AddSystemService(resources.get());
        frameWork.AddSystemService(events.get());
        events->SetDataDirectory(cPXString("/nonexistent-vh-sound-config/"));
        events->Init();
        frameWork.AddSystemService(manager.get());
        manager->Init();
        frameWork.AddSystemService(engine.get());
        engine->Init();
    }
    // What one apply left behind goes before the next: segments, creators, groups.
    void Reset()
    {
        for (Uint32 index = resources->GetSegmentCount(); index-- > 0;)
            if (cIKWDBSegment* segment = resources->GetSegmentByIndex(index))
            {
                cKWRefPtr<cIKWDBSegment> held(segment);
                resources->RemoveSegment(segment);
                held->Shutdown();
            }
        engine->Shutdown();
        engine->Init();
        manager->Shutdown();
        manager->Init();
    }

    cKWFrameWork frameWork;
    cSoundConfigCOM com;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager};
    cKWRefPtr<cSndEventService> events{new cSndEventService()};
    cKWRefPtr<cSndDataSourceManager> manager{new cSndDataSourceManager()};
    cKWRefPtr<cSndEngineService> engine{new cSndEngineService()};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static sSoundConfigStand stand;
    {
        cKWRefPtr<cSndEngineConfig> config(new cSndEngineConfig());
        config->SetText(cPXString(std::string(reinterpret_cast<const char*>(data), size)));
        if (!config->Apply() || !config->ReadDatabaseSegments())
            std::abort();
    }
    stand.Reset();
    return 0;
}
