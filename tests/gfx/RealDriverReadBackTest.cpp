#include "framework/cKWCOMDirector.h"
#include "gfx/directx/cKWGDriverDirectX.h"
#include "gfx/opengl/cKWGDriverOpenGL.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "platform/PXD3DLayer.h"
#include "tests/gfx/GraphicDriverStandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// The graphics system and the canvas started on a real driver in a 640 x 480 window, and the
// presented frame read back through the driver's own screen capture.
class RealDriverReadBack : public cGraphicSystemFixture
{
protected:
    void SetUp() override
    {
        cGraphicSystemFixture::SetUp();
        PXSetDisplaySource(&sizes);
        PXD3DSetTestProfile(&profile);
        drivers.RegisterClass(kKWGDriverOpenGLID, cKWGDriverOpenGL::Create);
        drivers.RegisterClass(kKWGDriverDirectXID, cKWGDriverDirectX::Create);
        drivers.RegisterClass(kKWGDriverSoftwareID, cKWGDriverSoftware::Create);
        com.other = &drivers;
    }
    void TearDown() override
    {
        StopAll();
        PXD3DSetTestProfile(nullptr);
        cGraphicSystemFixture::TearDown();
    }

    // Starts the graphics system and the canvas on the driver of the class.
    bool Start(Uint32 classId)
    {
        cKWGraphicSystem::ResetStartSettings();
        system = new cScreenGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{640, 480, 32});
        char id[16];
        std::snprintf(id, sizeof id, "%08X", classId);
        WriteConfig(std::string("[Graphics Drivers]\nOne=,") + id +
                    "\n[Current Graphics Driver]\nDriver=" + id + "\n");
        if (!StartSystem() || !system->GetDriver() ||
            system->GetDriver()->GetDriverClassID() != classId)
            return false;
        return StartCanvas();
    }

    // The presented frame's rectangle through the driver's screen capture.
    cKWRefPtr<cIKWBitmap> Capture(Sint32 x, Sint32 y, Sint32 w, Sint32 h)
    {
        cKWRefPtr<cIKWBitmap> held;
        cIKWGDriverScreenCapture* capture = nullptr;
        if (!KWQuery(system->GetDriver(), kKWGDriverScreenCaptureIID, &capture))
            return held;
        if (cIKWBitmap* image = capture->CaptureScreen(x, y, w, h, nullptr))
            held.Attach(image);
        capture->Release();
        return held;
    }

    cTwoSizeDisplay sizes;
    sPXD3DTestProfile profile;
    cKWCOMDirector drivers;
};

// A rectangle filled on the screen bitmap lands in the frame Update presents, at its place and
// in its colour, and the pixels around it keep the cleared screen.
TEST_F(RealDriverReadBack, AFilledRectangleLandsInThePresentedFrame)
{
    const struct
    {
        const char* name;
        Uint32 classId;
    } cases[] = {{"OpenGL", kKWGDriverOpenGLID},
                 {"DirectX", kKWGDriverDirectXID},
                 {"software", kKWGDriverSoftwareID}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(c.classId));
        cIKWGDriver* driver = system->GetDriver();
        driver->ClearColor(0, 0, 0, 1);
        driver->Clear(kKWGDriverClearColor);
        cIKWBitmap* screen = system->GetDrawBitmap();
        ASSERT_NE(screen, nullptr);
        const Uint32 orange = system->MakeDisplayColor(0xff, 0x80, 0x00);
        EXPECT_TRUE(screen->FillRect(orange, 100, 50, 140, 90, nullptr));
        EXPECT_TRUE(system->Update());

        // The capture reads rows from the top, as the screen bitmap counts them.
        cKWRefPtr<cIKWBitmap> frame = Capture(0, 0, 640, 480);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->GetWidth(), 640u);
        ASSERT_EQ(frame->GetHeight(), 480u);
        const struct
        {
            Uint32 x, y;
            bool inside;
        } probes[] = {{100, 50, true},  {139, 89, true},  {120, 70, true},  {99, 70, false},
                      {140, 70, false}, {120, 49, false}, {120, 90, false}, {5, 5, false}};
        for (const auto& p : probes)
        {
            const Uint32 pixel = frame->GetPixel(p.x, p.y);
            EXPECT_TRUE(ChannelsNear(pixel, p.inside ? 0xff8000u : 0x000000u, 2))
                << p.x << "," << p.y << " reads " << std::hex << pixel;
        }
        EXPECT_EQ(driver->GetError(), 0u);
        StopAll();
    }
}

// The city view keeps its drawn ground in a buffer region and copies it back each frame; a window
// that closed over it must not stay on the screen once the copy is back and the panels after it
// are drawn. The copy goes into the frame the driver draws through OpenGL, not only its memory.
TEST_F(RealDriverReadBack, ARestoredBufferRegionReplacesWhatWasDrawnOverIt)
{
    ASSERT_TRUE(Start(kKWGDriverDirectXID));
    cIKWGDriver* driver = system->GetDriver();
    cIKWGDriverBufferRegion* regions = nullptr;
    ASSERT_TRUE(KWQuery(driver, kKWGDriverBufferRegionIID, &regions));
    driver->ClearColor(0, 0, 0, 1);
    driver->Clear(kKWGDriverClearColor);
    cIKWBitmap* screen = system->GetDrawBitmap();
    ASSERT_NE(screen, nullptr);
    const Uint32 ground = system->MakeDisplayColor(0x30, 0x80, 0x30);
    const Uint32 dialog = system->MakeDisplayColor(0xf0, 0xf0, 0xd0);
    const Uint32 panel = system->MakeDisplayColor(0x20, 0x40, 0xa0);
    // The ground, saved whole as the view saves it.
    EXPECT_TRUE(screen->FillRect(ground, 100, 50, 300, 250, nullptr));
    const Uint32 region = regions->CreateBufferRegion(0);
    ASSERT_NE(region, 0u);
    EXPECT_TRUE(regions->SaveBufferRegion(region, 0, 0, 640, 480, 0, 0));
    EXPECT_TRUE(system->Update());
    // A dialog over the ground for a frame or two.
    for (int frame = 0; frame < 2; ++frame)
    {
        EXPECT_TRUE(regions->RestoreBufferRegion(region, 0, 0, 640, 480, 0, 0));
        EXPECT_TRUE(screen->FillRect(dialog, 150, 100, 350, 200, nullptr));
        EXPECT_TRUE(system->Update());
    }
    // It has closed: the ground comes back, and a panel is drawn after it, as every frame ends.
    EXPECT_TRUE(regions->RestoreBufferRegion(region, 0, 0, 640, 480, 0, 0));
    EXPECT_TRUE(screen->FillRect(panel, 0, 400, 200, 480, nullptr));
    EXPECT_TRUE(system->Update());

    cKWRefPtr<cIKWBitmap> frame = Capture(0, 0, 640, 480);
    ASSERT_TRUE(frame);
    const struct
    {
        Uint32 x, y, colour;
    } probes[] = {{200, 150, 0x308030}, {299, 199, 0x308030}, {320, 150, 0x000000},
                  {349, 199, 0x000000}, {100, 50, 0x308030},  {100, 450, 0x2040a0},
                  {5, 5, 0x000000}};
    for (const auto& p : probes)
    {
        const Uint32 pixel = frame->GetPixel(p.x, p.y);
        EXPECT_TRUE(ChannelsNear(pixel, p.colour, 4))
            << p.x << "," << p.y << " reads " << std::hex << pixel << " for " << p.colour;
    }
    regions->DeleteBufferRegion(region);
    regions->Release();
    EXPECT_EQ(driver->GetError(), 0u);
}

// A triangle with a colour at each corner, drawn in the graphics system's 2D state, comes back
// from the presented frame shaded between its corners, and nothing is drawn outside it.
TEST_F(RealDriverReadBack, AGradientTriangleComesBackShadedOnOpenGL)
{
    ASSERT_TRUE(Start(kKWGDriverOpenGLID));
    cIKWGDriver* driver = system->GetDriver();
    driver->ClearColor(0, 0, 0, 1);
    driver->Clear(kKWGDriverClearColor);
    system->Set2DRenderState();
    struct sVertex
    {
        float x, y, z;
        Uint32 color;
    } triangle[3] = {{0, 0, 0, 0xffff0000}, {200, 0, 0, 0xff00ff00}, {0, 200, 0, 0xff0000ff}};
    driver->ShadeModel(kKWGDriverShade_Smooth);
    driver->SetVertexArray(1, 0, triangle);
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    EXPECT_TRUE(system->Update());

    cKWRefPtr<cIKWBitmap> frame = Capture(0, 0, 640, 480);
    ASSERT_TRUE(frame);
    // Each channel follows its corner's share at the pixel's centre.
    const auto expected = [](Uint32 x, Uint32 y) -> Uint32
    {
        const float green = (static_cast<float>(x) + 0.5f) / 200.0f;
        const float blue = (static_cast<float>(y) + 0.5f) / 200.0f;
        const float red = 1.0f - green - blue;
        if (red < 0.0f)
            return 0;
        const auto byte = [](float share) { return static_cast<Uint32>(share * 255.0f + 0.5f); };
        return byte(red) << 16 | byte(green) << 8 | byte(blue);
    };
    const Uint32 probes[][2] = {{1, 1},    {10, 10},  {190, 2}, {2, 190},
                                {100, 50}, {50, 100}, {66, 66}, {150, 150}};
    for (const auto& p : probes)
    {
        const Uint32 pixel = frame->GetPixel(p[0], p[1]);
        EXPECT_TRUE(ChannelsNear(pixel, expected(p[0], p[1]), 3))
            << p[0] << "," << p[1] << " reads " << std::hex << pixel << " for "
            << expected(p[0], p[1]);
    }
    EXPECT_EQ(driver->GetError(), 0u);
}

} // namespace
