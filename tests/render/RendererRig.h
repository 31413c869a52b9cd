#pragma once

// A city renderer with its own camera, projection and settings, started over a driver with the
// camera at zoom 1 looking at the city's centre.

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewProjection.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <vector>

struct sRendererRig
{
    // Settings are set before the start; a fatal failure ends the caller's SetUp. The camera
    // looks at the point of the centre at that height.
    void Start(cIKWGDriver* driver, Uint32 width, Uint32 height, Float32 zoom = 1.0f,
               Float32 targetHeight = 0.0f)
    {
        camera->SetViewSize(width, height);
        camera->SetZoom(zoom);
        render->SetViewSize(width, height);
        render->SetDriver(driver);
        render->SetViewProjection(projection);
        render->SetCameraControl(camera);
        render->SetRenderSettings(&settings);
        ASSERT_TRUE(render->Init());
        camera->AttachView({2048, targetHeight, 2048}, projection);
        render->MakeCurrent();
        camera->UpdateView(5);
    }
    // One frame drawn and shown, whole unless kept up from the saved image as the game's frames
    // are; the window's top left pixels, row by row from the top.
    std::vector<Uint32> Frame(cIKWGDriver* driver, Uint32 width, Uint32 height, bool whole = true)
    {
        if (whole)
            render->RedrawAll();
        EXPECT_TRUE(render->Draw());
        std::vector<Uint32> pixels;
        driver->SwapBuffers();
        cIKWGDriverScreenCapture* capture = nullptr;
        EXPECT_TRUE(KWQuery(driver, kKWGDriverScreenCaptureIID, &capture));
        cKWRefPtr<cIKWBitmap> image;
        if (capture)
        {
            image.Attach(capture->CaptureScreen(0, 0, width, height, nullptr));
            capture->Release();
        }
        for (Uint32 y = 0; image && y < height; ++y)
            for (Uint32 x = 0; x < width; ++x)
                pixels.push_back(image->GetPixel(x, y) & 0xffffff);
        return pixels;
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
