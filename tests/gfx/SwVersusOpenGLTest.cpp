#include "OpenGLTestSupport.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/software/cKWGDriverSoftware.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

using tSwVsScene = std::function<void(cIKWGDriver&)>;

void SwVsQuad(cIKWGDriver& d, float x0, float y0, float x1, float y1, float z, Uint32 color)
{
    const sColorVertex quad[4] = {
        {x0, y0, z, color}, {x1, y0, z, color}, {x1, y1, z, color}, {x0, y1, z, color}};
    d.SetVertexArray(1, 0, quad);
    d.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
}

void SwVsBegin(cIKWGDriver& d)
{
    const float pixels[16] = {2.0f / 64, 0, 0, 0, 0, -2.0f / 64, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    d.MatrixMode(kKWGDriverMatrix_Projection);
    d.LoadMatrixf(pixels);
    d.MatrixMode(kKWGDriverMatrix_ModelView);
    d.LoadIdentity();
    d.ClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    d.ClearDepth(1.0);
    d.Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
}

const std::pair<const char*, tSwVsScene> kSwVsScenes[] = {
    {"a Gouraud triangle",
     [](cIKWGDriver& d)
     {
         SwVsBegin(d);
         const sColorVertex triangle[3] = {{2.25f, 2.25f, 0, 0xffff0000},
                                           {60.75f, 8.25f, 0, 0xff00ff00},
                                           {10.25f, 58.75f, 0, 0xff0000ff}};
         d.SetVertexArray(1, 0, triangle);
         d.DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
     }},
    {"the nearer of two quads",
     [](cIKWGDriver& d)
     {
         SwVsBegin(d);
         d.Enable(kKWGDriverCap_DepthTest);
         d.DepthFunc(kKWGDriverCompare_Less);
         SwVsQuad(d, 4.25f, 4.25f, 40.25f, 40.25f, -0.5f, 0xffff0000);
         SwVsQuad(d, 20.25f, 20.25f, 60.25f, 60.25f, 0.5f, 0xff00ff00);
     }},
    {"an alpha-tested quad",
     [](cIKWGDriver& d)
     {
         SwVsBegin(d);
         d.Enable(kKWGDriverCap_AlphaTest);
         d.AlphaFunc(kKWGDriverCompare_Greater, 0.5f);
         SwVsQuad(d, 4.25f, 4.25f, 30.25f, 30.25f, 0, 0x40ff0000);
         SwVsQuad(d, 30.25f, 30.25f, 60.25f, 60.25f, 0, 0xc000ff00);
     }},
    {"a clipped triangle",
     [](cIKWGDriver& d)
     {
         SwVsBegin(d);
         // Cut by the left, right and bottom edges at whole sixteenths of a pixel, the screen
         // positions the software driver keeps.
         const sColorVertex triangle[3] = {{-20.25f, 4.25f, 0, 0xffffff00},
                                           {90.25f, 4.25f, 0, 0xffffff00},
                                           {-20.25f, 114.75f, 0, 0xffffff00}};
         d.SetVertexArray(1, 0, triangle);
         d.DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
     }},
    {"a textured quad, modulated",
     [](cIKWGDriver& d)
     {
         SwVsBegin(d);
         const Uint32 name = d.CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
         const Uint32 texels[4] = {0xff804020, 0xff204080, 0xff408020, 0xffffffff};
         d.BindTexture(kKWGDriverTexture2D, name);
         d.UpdateTexture(name, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGRA,
                         kKWGDriverType_UnsignedByte, 0, texels);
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
         d.SetVertexArray(10, 0, quad);
         d.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
         d.Disable(kKWGDriverCap_Texture);
     }},
};

class SwVersusOpenGL : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PXSetDisplaySource(&display);
        Register(new cGraphicSystemStandIn);
    }
    void TearDown() override
    {
        PXSetDisplaySource(nullptr);
        cGraphicSystemTest::TearDown();
    }

    static std::vector<std::vector<Uint32>> Capture(cIKWGDriver& driver)
    {
        cIKWGDriverScreenCapture* capture = nullptr;
        EXPECT_TRUE(KWQuery(&driver, kKWGDriverScreenCaptureIID, &capture));
        std::vector<std::vector<Uint32>> scenes;
        for (const auto& [name, scene] : kSwVsScenes)
        {
            scene(driver);
            driver.SwapBuffers();
            std::vector<Uint32>& pixels = scenes.emplace_back();
            cKWRefPtr<cIKWBitmap> image;
            image.Attach(capture ? capture->CaptureScreen(0, 0, 64, 64, nullptr) : nullptr);
            for (Uint32 y = 0; image && y < 64; ++y)
                for (Uint32 x = 0; x < 64; ++x)
                    pixels.push_back(image->GetPixel(x, y) & 0xffffff);
            driver.Disable(kKWGDriverCap_DepthTest);
            driver.Disable(kKWGDriverCap_AlphaTest);
        }
        if (capture)
            capture->Release();
        return scenes;
    }

    cTestDisplay display;
};

} // namespace

TEST_F(SwVersusOpenGL, TheSoftwareDriverDrawsTheScenesOfTheOpenGLDriver)
{
    std::vector<std::vector<Uint32>> expected;
    {
        cKWRefPtr<cIKWGDriver> gl = _NewDriver();
        ASSERT_TRUE(gl);
        gl->Init();
        gl->SetDisplayMode(1, nullptr, true, 1);
        ASSERT_EQ(gl->GetError(), 0u);
        expected = Capture(*gl);
        gl->Shutdown();
    }
    cKWGDriverSoftware software(false);
    software.AddRef();
    software.SetupMemoryFrame(64, 64);
    const std::vector<std::vector<Uint32>> actual = Capture(software);
    software.Shutdown();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t scene = 0; scene < expected.size(); ++scene)
    {
        SCOPED_TRACE(kSwVsScenes[scene].first);
        ASSERT_EQ(expected[scene].size(), 64u * 64u);
        ASSERT_EQ(actual[scene].size(), expected[scene].size());
        for (size_t i = 0; i < expected[scene].size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
            {
                const int a = static_cast<int>((actual[scene][i] >> shift) & 0xff);
                const int e = static_cast<int>((expected[scene][i] >> shift) & 0xff);
                ASSERT_LE(std::abs(a - e), 2)
                    << "pixel " << i % 64 << ", " << i / 64 << ": " << std::hex << actual[scene][i]
                    << " vs " << expected[scene][i];
            }
    }
}
