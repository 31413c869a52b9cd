#pragma once

// A city renderer with its own camera, projection and settings, started over a driver with the
// camera at zoom 1 looking at the city's centre.

#include "render/camera/cVYRCameraControl.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewProjection.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

struct sRendererRig
{
    // Settings are set before the start; a fatal failure ends the caller's SetUp.
    void Start(cIKWGDriver* driver, Uint32 width, Uint32 height)
    {
        camera->SetViewSize(width, height);
        camera->SetZoom(1.0f);
        render->SetViewSize(width, height);
        render->SetDriver(driver);
        render->SetViewProjection(projection);
        render->SetCameraControl(camera);
        render->SetRenderSettings(&settings);
        ASSERT_TRUE(render->Init());
        camera->AttachView({2048, 0, 2048}, projection);
        render->MakeCurrent();
        camera->UpdateView(5);
    }
    void Stop()
    {
        cVYR3DRender::ClearCurrent();
        camera->DetachView();
        render->Shutdown();
        SetGraphicsDriver(nullptr);
        VYRRendererCleanup();
    }

    cVYRRenderSettings settings;
    cKWRefPtr<cVYRViewProjection> projection{cVYRViewProjection::New()};
    cKWRefPtr<cVYRCameraControl> camera{cVYRCameraControl::New()};
    cKWRefPtr<cVYR3DRender> render{new cVYR3DRender()};
};
