/*
 * Draws five small scenes with the OpenGL driver and again with the software driver, and compares
 * the two sets of pixels. Both drivers go through the same two helpers: one sets the state and
 * draws a scene from the table, the other captures the 64 x 64 frame after each scene as a list of
 * 24-bit colours. The OpenGL pass runs first and is shut down before the software driver is made.
 * The lists are then matched scene by scene and pixel by pixel, with a small tolerance in each
 * colour channel.
 */
#include "OpenGLTestSupport.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/software/cKWGDriverSoftware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

// One scene: a few capabilities and one draw of coloured or textured vertices, over a frame
// cleared to blue-grey with a pixel projection (y downwards).
struct SwVsScene
{
    const char* name;
    std::vector<Uint32> capabilities;
    Uint32 primitive;
    std::vector<sTexVertex> vertices;
};

// Positions are in pixels and end in .25 or .75, so the upright and level edges miss the pixel
// centres: an edge at 4.25 runs between the centres 3.5 and 4.5, and pixel 4 is the first one
// covered. Keep new vertices off the centres too, or the drivers' tie rules start to matter.
const SwVsScene kSwVsScenes[] = {
    {"a Gouraud triangle",
     {},
     kKWGDriverPrimitive_Triangles,
     {{2.25f, 2.25f, 0, 0xffff0000, 0, 0},
      {60.75f, 8.25f, 0, 0xff00ff00, 0, 0},
      {10.25f, 58.75f, 0, 0xff0000ff, 0, 0}}},
    {"the nearer of two quads",
     {kKWGDriverCap_DepthTest},
     kKWGDriverPrimitive_Quads,
     {{4.25f, 4.25f, -0.5f, 0xffff0000, 0, 0},   {40.25f, 4.25f, -0.5f, 0xffff0000, 0, 0},
      {40.25f, 40.25f, -0.5f, 0xffff0000, 0, 0}, {4.25f, 40.25f, -0.5f, 0xffff0000, 0, 0},
      {20.25f, 20.25f, 0.5f, 0xff00ff00, 0, 0},  {60.25f, 20.25f, 0.5f, 0xff00ff00, 0, 0},
      {60.25f, 60.25f, 0.5f, 0xff00ff00, 0, 0},  {20.25f, 60.25f, 0.5f, 0xff00ff00, 0, 0}}},
    {"alpha-tested quads",
     {kKWGDriverCap_AlphaTest},
     kKWGDriverPrimitive_Quads,
     {{4.25f, 4.25f, 0, 0x40ff0000, 0, 0},    {30.25f, 4.25f, 0, 0x40ff0000, 0, 0},
      {30.25f, 30.25f, 0, 0x40ff0000, 0, 0},  {4.25f, 30.25f, 0, 0x40ff0000, 0, 0},
      {30.25f, 30.25f, 0, 0xc000ff00, 0, 0},  {60.25f, 30.25f, 0, 0xc000ff00, 0, 0},
      {60.25f, 60.25f, 0, 0xc000ff00, 0, 0},  {30.25f, 60.25f, 0, 0xc000ff00, 0, 0}}},
    // Cut by the left, right and bottom edges at whole sixteenths of a pixel, the screen
    // positions the software driver keeps.
    {"a clipped triangle",
     {},
     kKWGDriverPrimitive_Triangles,
     {{-20.25f, 4.25f, 0, 0xffffff00, 0, 0},
      {90.25f, 4.25f, 0, 0xffffff00, 0, 0},
      {-20.25f, 114.75f, 0, 0xffffff00, 0, 0}}},
    {"a textured quad, modulated",
     {kKWGDriverCap_Texture},
     kKWGDriverPrimitive_Quads,
     {{4.25f, 4.25f, 0, 0xffc0c0c0, 0, 0},
      {60.25f, 4.25f, 0, 0xffc0c0c0, 1, 0},
      {60.25f, 60.25f, 0, 0xffc0c0c0, 1, 1},
      {4.25f, 60.25f, 0, 0xffc0c0c0, 0, 1}}},
};

void SwVsDraw(cIKWGDriver& d, const SwVsScene& scene)
{
    // Stored column by column. It takes x to x * 2 / 64 - 1 and y to 1 - y * 2 / 64, so pixel (16,
    // 16) lands at (-0.5, 0.5). z changes sign, which makes the green quad at 0.5 nearer than the
    // red one at -0.5.
    static const float kPixels[16] = {2.0f / 64, 0, 0, 0, 0, -2.0f / 64, 0, 0,
                                      0,         0, -1, 0, -1, 1,         0, 1};
    d.MatrixMode(kKWGDriverMatrix_Projection);
    d.LoadMatrixf(kPixels);
    d.MatrixMode(kKWGDriverMatrix_ModelView);
    d.LoadIdentity();
    d.ClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    d.ClearDepth(1.0);
    d.Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    d.DepthFunc(kKWGDriverCompare_Less);
    // An alpha of 0x40 is about 0.25 and is rejected, 0xc0 is about 0.75 and passes, so the
    // alpha-tested scene shows its green quad alone.
    d.AlphaFunc(kKWGDriverCompare_Greater, 0.5f);
    d.TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Modulate);
    const bool textured = std::count(scene.capabilities.begin(), scene.capabilities.end(),
                                     Uint32(kKWGDriverCap_Texture)) != 0;
    if (textured)
    {
        const Uint32 name = d.CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
        // As little-endian words these lie in memory as blue, green, red, alpha, the byte order
        // the BGRA upload reads.
        const Uint32 texels[4] = {0xff804020, 0xff204080, 0xff408020, 0xffffffff};
        d.BindTexture(kKWGDriverTexture2D, name);
        d.UpdateTexture(name, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGRA,
                        kKWGDriverType_UnsignedByte, 0, texels);
        // With nearest filtering a texel fills a flat square of 28 pixels on the 56-pixel quad, so
        // no filter weights enter the comparison.
        for (Uint32 filter : {kKWGDriverTextureParam_MinFilter, kKWGDriverTextureParam_MagFilter})
            d.TexParameteri(kKWGDriverTexture2D, filter, kKWGDriverTextureValue_Nearest);
    }
    for (Uint32 cap : scene.capabilities)
        d.Enable(cap);
    d.SetVertexArray(10, 0, scene.vertices.data());
    d.DrawArrays(scene.primitive, 0, static_cast<Sint32>(scene.vertices.size()));
    d.SwapBuffers();
    // The scenes run one after another on the same driver, so what this one enabled must not reach
    // the next.
    for (Uint32 cap : scene.capabilities)
        d.Disable(cap);
}

// The scenes' pixels (colour bytes) as the driver's screen capture gives them.
std::vector<std::vector<Uint32>> SwVsCaptureScenes(cIKWGDriver& d)
{
    cIKWGDriverScreenCapture* capture = nullptr;
    // An ASSERT cannot be used in a function that returns a value. Without the interface the pixel
    // lists stay empty, and the size check in the test stops there with the scene's name.
    EXPECT_TRUE(KWQuery(&d, kKWGDriverScreenCaptureIID, &capture));
    std::vector<std::vector<Uint32>> out;
    for (const SwVsScene& scene : kSwVsScenes)
    {
        SwVsDraw(d, scene);
        cKWRefPtr<cIKWBitmap> image;
        image.Attach(capture ? capture->CaptureScreen(0, 0, 64, 64, nullptr) : nullptr);
        std::vector<Uint32>& pixels = out.emplace_back();
        // Row by row: i = 130 is x 2, y 2. The mask drops the alpha byte, which is not compared.
        for (Uint32 i = 0; image && i < 64 * 64; ++i)
            pixels.push_back(image->GetPixel(i % 64, i / 64) & 0xffffff);
    }
    if (capture)
        capture->Release();
    return out;
}

// The bytes become int before the subtraction, since an unsigned difference would wrap. For
// 0x804020 and 0x82401f the channel gaps are 2, 0 and 1, and the result is 2.
int SwVsLargestChannelGap(Uint32 a, Uint32 b)
{
    int gap = 0;
    for (int shift = 0; shift < 24; shift += 8)
        gap = std::max(gap, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return gap;
}

class SwVersusOpenGL : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        // The last argument 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PXSetDisplaySource(&display);
        Register(new cGraphicSystemStandIn);
    }
    void TearDown() override
    {
        // The display is a member of this fixture, so the pointer to it is withdrawn before the
        // fixture goes away.
        PXSetDisplaySource(nullptr);
        cGraphicSystemTest::TearDown();
    }

    cTestDisplay display;
};

} // namespace

TEST_F(SwVersusOpenGL, TheSoftwareDriverDrawsTheScenesOfTheOpenGLDriver)
{
    std::vector<std::vector<Uint32>> byOpenGL;
    {
        cKWRefPtr<cIKWGDriver> gl = _NewDriver();
        ASSERT_TRUE(gl);
        gl->Init();
        gl->SetDisplayMode(1, nullptr, true, 1);
        ASSERT_EQ(gl->GetError(), 0u);
        byOpenGL = SwVsCaptureScenes(*gl);
        gl->Shutdown();
    }
    cKWGDriverSoftware software(false);
    // The object lives on the stack. This reference is held so that the Release of the capture
    // interface in SwVsCaptureScenes is not the last one.
    software.AddRef();
    software.SetupMemoryFrame(64, 64);
    const std::vector<std::vector<Uint32>> bySoftware = SwVsCaptureScenes(software);
    ASSERT_EQ(bySoftware.size(), byOpenGL.size());
    for (std::size_t s = 0; s < byOpenGL.size(); ++s)
    {
        ASSERT_EQ(byOpenGL[s].size(), 64u * 64u) << kSwVsScenes[s].name;
        ASSERT_EQ(bySoftware[s].size(), byOpenGL[s].size()) << kSwVsScenes[s].name;
        // ASSERT ends the test at the first pixel that is more than 2 steps off, instead of
        // reporting up to 4096 of them.
        for (std::size_t i = 0; i < byOpenGL[s].size(); ++i)
            ASSERT_LE(SwVsLargestChannelGap(bySoftware[s][i], byOpenGL[s][i]), 2)
                << kSwVsScenes[s].name << ", pixel " << i % 64 << ", " << i / 64 << ": "
                << std::hex << bySoftware[s][i] << " vs " << byOpenGL[s][i];
    }
}
