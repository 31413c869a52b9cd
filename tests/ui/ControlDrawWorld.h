#pragma once

// A framework with a 120 x 60 screen of 32-bit pixels drawn by the 2D service, a window builder
// and a root window over the screen under a stand-in manager, for controls drawn in pixels.
#include "tests/gfx/DrawTestSupport.h"
#include "tests/ui/LayoutControls.h"
#include "tests/ui/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A display of 32-bit pixels whose screen is a bitmap of the test's.
class cControlScreenSystem final : public cGraphicSystemStandIn
{
public:
    cIKWBitmap* GetDrawBitmap() override { return screen.get(); }
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        return (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
    }
    cKWRefPtr<cIKWBitmap> screen;
};

class cControlDrawWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        system->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        frameWork.AddSystemService(system.get());
        frameWork.AddSystemService(service.get());
        service->Init();
        frameWork.AddSystemService(builder.get());
        service->CreateContextBitmap(system->screen.AsOutParam(), 120, 60, kKWPixelFormat_X8R8G8B8);
        system->screen->Clear(0, nullptr);
        root = new cNotingWin(&manager, &log, "root");
        root->SetArea(0, 0, 120, 60);
        root->Init();
        manager.mainWindow = root.get();
    }
    void TearDown() override
    {
        root->Shutdown();
        root.Reset();
        service->Shutdown();
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(service.get());
        frameWork.RemoveSystemService(system.get());
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
    }
    // One frame as the manager draws it.
    void Frame()
    {
        manager.drawing = true;
        root->Redraw();
        manager.drawing = false;
    }
    Uint32 Pixel(Uint32 x, Uint32 y) { return system->screen->GetPixel(x, y) & 0xffffff; }

    cKWFrameWork frameWork;
    cDrawTestCOM com;
    cKWRefPtr<cControlScreenSystem> system{new cControlScreenSystem};
    cKWRefPtr<cKW2DGraphicsService> service{new cKW2DGraphicsService};
    cKWRefPtr<cTestWinBuilder> builder{new cTestWinBuilder};
    cLocalWinMgr manager;
    std::vector<std::string> log;
    cKWRefPtr<cNotingWin> root;
};
