/*
 * Draws a table of small scenes through the OpenGL driver, then through the DirectX driver, and
 * compares the captured pixels channel by channel, with the OpenGL result as the reference. Draw
 * takes one driver from Init to Shutdown and returns one pixel list per scene, so the first driver
 * is shut down before the second is created. The scenes see just the common driver interface and
 * start from the same projection and clear. The fixture installs a test display and a device
 * profile before either driver is made and removes them afterwards.
 */
#include "OpenGLTestSupport.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/directx/cKWGDriverDirectX.h"
#include "platform/PXD3DLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

// Small scenes drawn alike through both hardware drivers into a 64 x 64 window.
using tVersusScene = std::function<void(cIKWGDriver&)>;

void _VersusQuad(cIKWGDriver& d, float x0, float y0, float x1, float y1, float z, Uint32 color)
{
    // The driver gets a pointer to this stack array, so the draw has to read the vertices before
    // the function returns.
    const sColorVertex quad[4] = {
        {x0, y0, z, color}, {x1, y0, z, color}, {x1, y1, z, color}, {x0, y1, z, color}};
    d.SetVertexArray(1, 0, quad);
    d.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
}

void _VersusBegin(cIKWGDriver& d)
{
    // Column by column, this maps window pixels to clip space with y pointing down: x 0 goes to -1
    // and 64 to 1, y 0 goes to 1 and 64 to -1. The -1 in the third column flips z, so a larger z
    // is nearer.
    const float pixels[16] = {2.0f / 64, 0, 0, 0, 0, -2.0f / 64, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    d.MatrixMode(kKWGDriverMatrix_Projection);
    d.LoadMatrixf(pixels);
    d.MatrixMode(kKWGDriverMatrix_ModelView);
    d.LoadIdentity();
    d.ClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    d.ClearDepth(1.0);
    d.Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
}

// Draw resets just the depth test, blending and texturing between scenes, so a scene that enables
// anything else must undo it itself or it leaks into the next one.
const std::pair<const char*, tVersusScene> kVersusScenes[] = {
    {"a clear and a triangle",
     [](cIKWGDriver& d)
     {
         _VersusBegin(d);
         // The quarter fractions keep corners off whole and half positions, where a pixel centre
         // could lie exactly on an edge and the tie rule would decide coverage.
         const sColorVertex triangle[3] = {{2.25f, 2.25f, 0, 0xffff0000},
                                           {60.75f, 8.25f, 0, 0xff00ff00},
                                           {10.25f, 58.75f, 0, 0xff0000ff}};
         d.SetVertexArray(1, 0, triangle);
         d.DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
     }},
    {"the nearer of two quads",
     [](cIKWGDriver& d)
     {
         _VersusBegin(d);
         d.Enable(kKWGDriverCap_DepthTest);
         d.DepthFunc(kKWGDriverCompare_Less);
         _VersusQuad(d, 4.25f, 4.25f, 40.25f, 40.25f, -0.5f, 0xffff0000);
         // The flipped z puts this quad at -0.5 and the first one at 0.5, so it passes the Less
         // test and covers the overlap from 20.25 to 40.25.
         _VersusQuad(d, 20.25f, 20.25f, 60.25f, 60.25f, 0.5f, 0xff00ff00);
     }},
    {"a blended quad",
     [](cIKWGDriver& d)
     {
         _VersusBegin(d);
         d.Enable(kKWGDriverCap_Blend);
         d.BlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
         // Alpha 0x80 is about 0.5: green 255 over the cleared 102 gives 128 + 51, about 179.
         _VersusQuad(d, 8.25f, 8.25f, 56.25f, 40.25f, 0, 0x80ffff00);
     }},
    {"a textured quad",
     [](cIKWGDriver& d)
     {
         _VersusBegin(d);
         const Uint32 name = d.CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
         const Uint32 texels[4] = {0xff804020, 0xff204080, 0xff408020, 0xffffffff};
         d.BindTexture(kKWGDriverTexture2D, name);
         d.UpdateTexture(name, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGRA,
                         kKWGDriverType_UnsignedByte, 0, texels);
         // Nearest filtering turns each texel into a flat block of 28 x 28 pixels, so no
         // interpolation weights enter the comparison.
         d.TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter,
                         kKWGDriverTextureValue_Nearest);
         d.TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MagFilter,
                         kKWGDriverTextureValue_Nearest);
         d.Enable(kKWGDriverCap_Texture);
         d.TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Modulate);
         const sTexVertex quad[4] = {{4.25f, 4.25f, 0, 0xffc0c0c0, 0, 0},
                                     {60.25f, 4.25f, 0, 0xffc0c0c0, 1, 0},
                                     {60.25f, 60.25f, 0, 0xffc0c0c0, 1, 1},
                                     {4.25f, 60.25f, 0, 0xffc0c0c0, 0, 1}};
         // Format 10 adds one coordinate pair to the position and colour of format 1. Modulate
         // scales the texel by 0xc0 / 255, so the white texel comes out as 192.
         d.SetVertexArray(10, 0, quad);
         d.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
     }},
};

class VersusOpenGL : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        // The last argument of 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PXSetDisplaySource(&display);
        PXD3DSetTestProfile(&profile);
        Register(new cGraphicSystemStandIn);
    }
    void TearDown() override
    {
        // Both setters were given addresses of this fixture's members, so they are cleared before
        // those members are destroyed.
        PXD3DSetTestProfile(nullptr);
        PXSetDisplaySource(nullptr);
        cGraphicSystemTest::TearDown();
    }

    // Each scene's pixels through one driver in its 64 x 64 window.
    std::vector<std::vector<Uint32>> Draw(cIKWUnknown* made)
    {
        cIKWGDriver* raw = nullptr;
        EXPECT_TRUE(KWQuery(made, kKWGDriverIID, &raw));
        cKWRefPtr<cIKWGDriver> driver;
        driver.Attach(raw);
        driver->Init();
        driver->GetDisplayModeCount();
        driver->SetDisplayMode(1, nullptr, true, 1);
        EXPECT_EQ(driver->GetError(), 0u);
        cIKWGDriverScreenCapture* capture = nullptr;
        EXPECT_TRUE(KWQuery(driver.get(), kKWGDriverScreenCaptureIID, &capture));
        std::vector<std::vector<Uint32>> scenes;
        for (const auto& [name, scene] : kVersusScenes)
        {
            scene(*driver);
            driver->SwapBuffers();
            std::vector<Uint32>& pixels = scenes.emplace_back();
            cKWRefPtr<cIKWBitmap> image;
            image.Attach(capture->CaptureScreen(0, 0, 64, 64, nullptr));
            // A failed capture leaves this scene's list empty, which the size check in the test
            // reports. The mask drops the alpha byte, so just the colour is compared.
            for (Uint32 y = 0; image && y < 64; ++y)
                for (Uint32 x = 0; x < 64; ++x)
                    pixels.push_back(image->GetPixel(x, y) & 0xffffff);
            // The next scene starts from the driver's plain state.
            driver->Disable(kKWGDriverCap_DepthTest);
            driver->Disable(kKWGDriverCap_Blend);
            driver->Disable(kKWGDriverCap_Texture);
        }
        // The capture interface belongs to the driver, so its reference is given back before the
        // driver shuts down.
        capture->Release();
        driver->Shutdown();
        return scenes;
    }

    cTestDisplay display;
    sPXD3DTestProfile profile;
};

} // namespace

TEST_F(VersusOpenGL, BothHardwareDriversDrawTheSameScenes)
{
    const std::vector<std::vector<Uint32>> expected = Draw(cKWGDriverOpenGL::Create());
    const std::vector<std::vector<Uint32>> actual = Draw(cKWGDriverDirectX::Create());
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t scene = 0; scene < expected.size(); ++scene)
    {
        SCOPED_TRACE(kVersusScenes[scene].first);
        // Without this check two failed captures would compare as equal empty lists.
        ASSERT_EQ(expected[scene].size(), 64u * 64u);
        ASSERT_EQ(actual[scene].size(), expected[scene].size());
        for (size_t i = 0; i < expected[scene].size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
            {
                const int a = static_cast<int>((actual[scene][i] >> shift) & 0xff);
                const int e = static_cast<int>((expected[scene][i] >> shift) & 0xff);
                // Rounding may differ between the drivers, so a channel may be off by 2 of 255
                // steps: 96 against 98 passes, 96 against 99 stops the test. Pixels were stored
                // row by row, hence i % 64 for x and i / 64 for y.
                ASSERT_LE(std::abs(a - e), 2)
                    << "pixel " << i % 64 << ", " << i / 64 << ": " << std::hex << actual[scene][i]
                    << " vs " << expected[scene][i];
            }
    }
}
