#pragma once

// The city renderer's pixel tests draw into an offscreen window through OpenGL, on OpenGL's own
// driver or on the DirectX driver over the layer that stands in for it (the game's default), with
// the texture services started and the texture manager among the system services.

#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/RendererRig.h"
#include "tests/render/TextureTestSupport.h"

#include "gfx/directx/cKWGDriverDirectX.h"
#include "platform/PXD3DLayer.h"

#include <gtest/gtest.h>

class RendererPixels : public OpenGLDriver
{
protected:
    // Enters the first windowed mode with both buffers cleared to black (a view within the city
    // keeps what the buffers held, and earlier windows' memory must not show), then starts the
    // services. A fatal failure ends the caller's SetUp.
    void StartDriver(bool overDirectX)
    {
        OpenGLDriver::SetUp();
        if (HasFatalFailure())
            return;
        if (overDirectX)
        {
            PXD3DSetTestProfile(&profile);
            cIKWGDriver* made = nullptr;
            driver.Reset();
            if (KWQuery(cKWGDriverDirectX::Create(), kKWGDriverIID, &made))
                driver.Attach(made);
            ASSERT_TRUE(driver);
        }
        graphics = new cTextureGraphicSystem;
        graphics->current = driver;
        Register(graphics);
        driver->Init();
        // The layer's driver lists its modes before it enters one: 1 is the first in a window.
        if (overDirectX)
        {
            driver->GetDisplayModeCount();
            driver->SetDisplayMode(1, _ClientProcedure, false, 1);
        }
        else
            driver->SetDisplayMode(1, _ClientProcedure, true, 0);
        ASSERT_EQ(driver->GetError(), 0u);
        driver->ClearColor(0, 0, 0, 1);
        for (int buffer = 0; buffer < 2; ++buffer)
        {
            driver->Clear(kKWGDriverClearColor);
            driver->SwapBuffers();
        }
        services.Start(frameWork);
        ASSERT_TRUE(frameWork.AddSystemService(services.manager));
    }
    // After the test has stopped the rig and what it added.
    void TearDown() override
    {
        if (services.manager)
            frameWork.RemoveSystemService(services.manager);
        services.Stop(frameWork);
        OpenGLDriver::TearDown();
        PXD3DSetTestProfile(nullptr);
    }

    sPXD3DTestProfile profile;
    cTextureGraphicSystem* graphics = nullptr;
    sTextureServices services;
    sRendererRig rig;
};
