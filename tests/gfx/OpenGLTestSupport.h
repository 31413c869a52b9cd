/*
 * Gives each OpenGL test a newly made driver over a display the test can alter, and a way to read
 * back what it drew. OpenGLDriver installs its display before making the driver and removes it
 * only after the driver has shut down. OpenGLDrawing adds a display mode and a black frame, so a
 * test can go straight from DrawQuad to Pixel, which presents the frame and reads it through
 * Capture.
 */
#pragma once

// A display source, a client window procedure and a fixture that make OpenGL drivers over a
// headless desktop, with a graphics system registered for the screen captures.

#include "GraphicSystemStandIn.h"

#include "gfx/opengl/cKWGDriverOpenGL.h"
#include "platform/PXPlatformDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

// A desktop of 1024 x 768 at 32 bits whose listed sizes a test chooses.
class cTestDisplay : public cPXDisplaySource
{
public:
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = desktop;
        return true;
    }
    bool GetSettings(std::uint32_t index, sPXDisplaySettings& out) override
    {
        if (index >= settings.size())
            return false;
        out = settings[index];
        return true;
    }
    // Counts refused requests too and leaves desktop as it was, so a test sees the attempt and not
    // an effect.
    bool ChangeResolution(std::uint32_t, std::uint32_t) override
    {
        ++changes;
        return allowChange;
    }
    void RestoreResolution() override { ++restores; }

    sPXDisplaySettings desktop{1024, 768, 32, 60};
    std::vector<sPXDisplaySettings> settings{{64, 64, 32, 60}, {1024, 768, 32, 60}};
    bool allowChange = true;
    int changes = 0;
    int restores = 0;
};

// Global because the window procedure is a plain function with no fixture to reach; SetUp zeroes
// it so that counts don't carry over between tests.
int gClientSizes = 0;

std::intptr_t _ClientProcedure(sPXWindow*, const sPXWindowMessage& message)
{
    if (message.type == kPXWindowMessageSize)
        ++gClientSizes;
    return 5;
}

cKWRefPtr<cIKWGDriver> _NewDriver()
{
    cIKWGDriver* driver = nullptr;
    cKWRefPtr<cIKWGDriver> held;
    // Attach takes over the reference that KWQuery hands out. A failed query leaves held empty,
    // which the assertion in SetUp catches.
    if (KWQuery(cKWGDriverOpenGL::Create(), kKWGDriverIID, &driver))
        held.Attach(driver);
    return held;
}

class OpenGLDriver : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        // The final 0 keeps a value already in the environment, so another video driver can be
        // chosen from outside.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gClientSizes = 0;
        PXSetDisplaySource(&display);
        driver = _NewDriver();
        ASSERT_TRUE(driver);
    }
    // Runs even when the assertion in SetUp failed, hence the null check. The driver goes before
    // the display source, because that source is a member of this fixture.
    void TearDown() override
    {
        if (driver)
            driver->Shutdown();
        driver = nullptr;
        PXSetDisplaySource(nullptr);
        cKWGDriverOpenGL::HideExtension("");
        cGraphicSystemTest::TearDown();
    }

    GDriverDisplayMode CurrentMode()
    {
        GDriverDisplayMode mode;
        driver->GetCurrentDisplayMode(&mode);
        return mode;
    }

    cTestDisplay display;
    cKWRefPtr<cIKWGDriver> driver;
};

// Vertices of the formats the drawing tests use: 1, 10 and 11.
struct sColorVertex
{
    float x, y, z;
    Uint32 color;
};
struct sTexVertex
{
    float x, y, z;
    Uint32 color;
    float u, v;
};
struct sTwoTexVertex
{
    float x, y, z;
    Uint32 color;
    float u0, v0, u1, v1;
};

// A driver in a 64 x 64 window with a pixel projection (y downwards), cleared to black.
class OpenGLDrawing : public OpenGLDriver
{
protected:
    void SetUp() override
    {
        OpenGLDriver::SetUp();
        stand = NewStandIn();
        Register(stand);
        driver->Init();
        driver->SetDisplayMode(1, _ClientProcedure, true, 0);
        ASSERT_EQ(driver->GetError(), 0u);
        driver->ClearColor(0, 0, 0, 1);
        driver->Clear(kKWGDriverClearColor);
    }

    virtual cGraphicSystemStandIn* NewStandIn() { return new cGraphicSystemStandIn; }

    // The screen's rectangle through the driver's capture interface, into the target when one
    // is given.
    cKWRefPtr<cIKWBitmap> Capture(Sint32 x = 0, Sint32 y = 0, Sint32 w = 64, Sint32 h = 64,
                                  cIKWBitmap* target = nullptr)
    {
        // Swapping first means that each capture, and so each Pixel call, presents a frame.
        driver->SwapBuffers();
        cIKWGDriverScreenCapture* capture = nullptr;
        EXPECT_TRUE(KWQuery(driver.get(), kKWGDriverScreenCaptureIID, &capture));
        cIKWBitmap* image = capture->CaptureScreen(x, y, w, h, target);
        capture->Release();
        cKWRefPtr<cIKWBitmap> held;
        // The caller already holds its target, so that bitmap gains a reference; a new image
        // arrives with one, which Attach takes over.
        if (target)
            held = image;
        else if (image)
            held.Attach(image);
        return held;
    }

    Uint32 Pixel(Uint32 x, Uint32 y)
    {
        cKWRefPtr<cIKWBitmap> image = Capture();
        return image ? image->GetPixel(x, y) : 0;
    }

    // The corners run round the rectangle from (x0, y0). They sit in a member so that the pointer
    // given to the driver outlives this call.
    void DrawQuad(float x0, float y0, float x1, float y1, float z, Uint32 color)
    {
        quad[0] = {x0, y0, z, color};
        quad[1] = {x1, y0, z, color};
        quad[2] = {x1, y1, z, color};
        quad[3] = {x0, y1, z, color};
        driver->SetVertexArray(1, 0, quad);
        driver->DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
    }

    cGraphicSystemStandIn* stand = nullptr;
    sColorVertex quad[4];
};

} // namespace
