#pragma once

#include "app/cIVYRApp.h"
#include "framework/cKWFrameWork.h"

// The application as the game's interface, without a reference: it outlives what render/ keeps.
inline cIVYRApp* VYRRenderApp()
{
    cIKWUnknown* application = KWGetApplication();
    cIVYRApp* app = nullptr;
    if (application && application->QueryInterface(kVYRAppIID, reinterpret_cast<void**>(&app)))
        app->Release();
    return app;
}
