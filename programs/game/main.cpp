#include "app/VYRShellHelpers.h"
#include "app/cVYRApp.h"
#include "city/cVYRCOMDirector.h"
#include "framework/cIKWCOMDirector.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "util/cPXCommandLine.h"
#include "util/cPXFileVersionInfo.h"

#include <memory>

extern const sPXModuleVersion gPXModuleVersion{
    {VH_GAME_VERSION_LIST}, "Varnholt 4", VH_GAME_VERSION, ""};

// Plug-ins find the program's class registry here, as they find each other's.
extern "C" __attribute__((visibility("default"))) cIKWCOMDirector* KWDllGetKWCOMDirector()
{
    return KWGetCOMDirector();
}

int main(int argc, char** argv)
{
    cPXCommandLine commandLine(argc, argv);
    cVYRApp app;
    app.SetGameClassDirector([]() -> cIKWCOMDirector* { return &VYRGetCOMDirector(); });
    auto frameWork = std::make_unique<cKWFrameWork>();
    KWSetFrameWork(frameWork.get());
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    const Sint32 result = frameWork->Run(&commandLine);
    frameWork.reset();
    if (app.IsGameDataMissing())
        VYRShowGameDataNotFound(app.GetMissingDataLanguage());
    return result;
}
