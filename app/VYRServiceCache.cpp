/*
 * Holds process-wide pointers so that the getters answer with one atomic load. CacheAppServices
 * takes the application from the framework and derives the other pointers from it,
 * CacheSystemServices copies what the framework has cached, and VYRClearServiceCache empties the
 * lot. As no references are held, the clear has to come before the objects are destroyed, or the
 * getters would hand out dangling pointers.
 */
#include "app/VYRServiceCache.h"

#include "app/cIVYRApp.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWFrameWork.h"
#include "gameui/cIVYRCheatCodeManager.h"

#include <atomic>

namespace
{

// Each pointer is atomic by itself, but the group is not: during a fill another thread can see the
// application while the preferences are still null.
std::atomic<cIVYRApp*> gApp{nullptr};
std::atomic<cVYRPreferences*> gPreferences{nullptr};
std::atomic<cIKWMessageServer*> gMessageServer{nullptr};
std::atomic<cIKWCommandServer*> gCommandServer{nullptr};
std::atomic<cISndEventService*> gSoundSystem{nullptr};
std::atomic<cVYRRenderSettings*> gRenderSettings{nullptr};

} // namespace

cIVYRApp* VYRGetCachedApp()
{
    return gApp.load();
}

cVYRPreferences* VYRGetCachedPreferences()
{
    return gPreferences.load();
}

cVYRRenderSettings* VYRGetCachedRenderSettings()
{
    return gRenderSettings.load();
}

cIKWMessageServer* VYRGetCachedMessageServer()
{
    return gMessageServer.load();
}

cIKWCommandServer* VYRGetCachedCommandServer()
{
    return gCommandServer.load();
}

cISndEventService* VYRGetCachedSoundSystem()
{
    return gSoundSystem.load();
}

void CacheAppServices()
{
    cIKWUnknown* application = KWGetApplication();
    void* raw = nullptr;
    // Leaves before the first store, so a failed lookup keeps the earlier contents.
    if (!application || !application->QueryInterface(kVYRAppIID, &raw))
        return;
    // The main routine owns the application: the cache holds no reference.
    auto* app = static_cast<cIVYRApp*>(raw);
    // Gives back the reference that QueryInterface added; app stays usable below because its owner
    // still holds it.
    app->Release();
    gApp.store(app);
    gPreferences.store(app->GetPreferences());
    gRenderSettings.store(app->GetRenderSettings());
    // An application without one leaves a manager set beside it in place.
    if (cIVYRCheatCodeManager* cheats = app->GetCheatCodeManager())
        VYRSetCachedCheatCodeManager(cheats);
}

// Copies the pointers as they are at this moment, null included, so a service that appears later
// is missed until this runs again.
void CacheSystemServices()
{
    gMessageServer.store(KWGetCachedMessageServer());
    gCommandServer.store(KWGetCachedCommandServer());
    gSoundSystem.store(KWGetCachedService23CECBA0());
}

void VYRClearServiceCache()
{
    gApp.store(nullptr);
    gPreferences.store(nullptr);
    gRenderSettings.store(nullptr);
    gMessageServer.store(nullptr);
    gCommandServer.store(nullptr);
    gSoundSystem.store(nullptr);
    // The cheat code manager sits in a cache of its own and has to be cleared separately.
    VYRSetCachedCheatCodeManager(nullptr);
}

void VYRGetProgramFolder(cIKWString& out)
{
    if (cIVYRApp* app = gApp.load())
        app->GetProgramFolder(out);
}

void VYRGetDataFolder(cIKWString& out)
{
    if (cIVYRApp* app = gApp.load())
        app->GetDataFolder(out, 0);
}

void VYRGetAppDataFolder(cIKWString& out)
{
    if (cIVYRApp* app = gApp.load())
        app->GetDataFolder(out, kVYRNoLanguage);
}
