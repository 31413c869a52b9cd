#include "app/VYRShellHelpers.h"
#include "app/cVYRApp.h"
#include "app/cVYRFramework.h"
#include "city/cVYRCOMDirector.h"
#include "framework/cIKWCOMDirector.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "platform/PXPlatformMessageBox.h"
#include "platform/PXPlatformQuitSignals.h"
#include "util/cPXCommandLine.h"
#include "util/cPXFileVersionInfo.h"

#include <memory>
#include <mutex>
#include <unistd.h>

extern const sPXModuleVersion gPXModuleVersion{
    {VH_GAME_VERSION_LIST}, "Varnholt 4", VH_GAME_VERSION, ""};

// Plug-ins find the program's class registry here, as they find each other's.
extern "C" __attribute__((visibility("default"))) cIKWCOMDirector* KWDllGetKWCOMDirector()
{
    return KWGetCOMDirector();
}

namespace
{

// SIGINT and SIGTERM end the run like a quit, with exit code 128 + signal; one that comes
// before the run ends it as soon as its start-up is through. A message box (the start-up's
// failure, or after the run) waits for the player whatever the run is told, and the program
// has nothing to save while it stands: the process ends at once.
std::mutex gQuitLock;
cKWFrameWork* gRunningFrameWork = nullptr;
bool gRunEnded = false;
int gQuitSignal = 0;

void _OnQuitSignal(int signal, void*)
{
    std::lock_guard lock(gQuitLock);
    gQuitSignal = signal;
    if (PXIsMessageBoxShowing())
        _exit(128 + signal);
    if (gRunningFrameWork)
        gRunningFrameWork->Quit(128 + signal);
    else if (gRunEnded)
        _exit(128 + signal);
}

} // namespace

int main(int argc, char** argv)
{
    PXPlatformCatchQuitSignals(_OnQuitSignal, nullptr);
    cPXCommandLine commandLine(argc, argv);
    cVYRApp app;
    app.SetGameClassDirector([]() -> cIKWCOMDirector* { return &VYRGetCOMDirector(); });
    std::unique_ptr<cKWFrameWork> frameWork = VYRIsGuardedFrameWork()
                                                  ? std::make_unique<cVYRFramework>()
                                                  : std::make_unique<cKWFrameWork>();
    KWSetFrameWork(frameWork.get());
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    {
        std::lock_guard lock(gQuitLock);
        gRunningFrameWork = frameWork.get();
        if (gQuitSignal)
            frameWork->Quit(128 + gQuitSignal);
    }
    const Sint32 result = frameWork->Run(&commandLine);
    {
        std::lock_guard lock(gQuitLock);
        gRunningFrameWork = nullptr;
        gRunEnded = true;
        // A signal that came while the run was failing on its own still ends it as a quit.
        if (gQuitSignal)
            return 128 + gQuitSignal;
    }
    frameWork.reset();
    // Data that is there but damaged is named, not reported as missing; so is a folder that a
    // setting names and that is not there.
    cPXString dataFolder;
    if (!app.GetUnusableUserFolder().IsEmpty())
        VYRShowUserFolderUnusable(app.GetUnusableUserFolder());
    else if (app.IsGameDataMissing() && !app.GetDamagedDataFiles().empty())
        VYRShowGameDataDamaged(app.GetDamagedDataFiles().front());
    else if (app.IsGameDataMissing() && !app.GetDataFolderNamedBy().IsEmpty() &&
             app.GetDataFolder(dataFolder, kVYRNoLanguage))
        VYRShowDataFolderNotFound(dataFolder, app.GetDataFolderNamedBy());
    else if (app.IsGameDataMissing())
        VYRShowGameDataNotFound(app.GetMissingDataLanguage());
    return result;
}
