// The ground's textures drawn through the OpenGL, the DirectX and the software driver as the
// terrain draws them: the same filtering, the same mipmap level and the same blending on each,
// and no seam where the squares of neighbouring lots meet.

#include "OpenGLTestSupport.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/directx/cKWGDriverDirectX.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "platform/PXD3DLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kGroundSide = 64;

// A texel of each level of an 8 x 8 texture with four levels: level 0 a pattern of strong
// neighbours that bilinear filtering mixes and point sampling keeps apart, each smaller level one
// colour of its own, so that a driver that takes another level shows it.
Uint32 GroundTexel(Uint32 level, Uint32 x, Uint32 y)
{
    static constexpr Uint32 kLevelColours[4] = {0, 0xffc02020, 0xff2020c0, 0xff20c020};
    if (level > 0)
        return kLevelColours[level];
    const Uint32 red = 0x20 + 0x1c * x;
    const Uint32 green = 0xf0 - 0x1a * y;
    const Uint32 blue = (x + y) % 2 ? 0xe0 : 0x30;
    return 0xff000000u | red << 16 | green << 8 | blue;
}

// How one case draws: a square of the window covered by the texture's [0, repeats] range.
struct sGroundQuad
{
    const char* name;
    // The square's side on screen, from the top left corner.
    float side;
    float repeats;
    // The pixels compared: the square, less a pixel at its edges.
    Uint32 compared;
    // The texture's levels: all four, or the first alone.
    Uint32 levels;
};

// The square 8 pixels a texel (magnified: level 0, filtered), a square of a quarter texel a
// pixel (minified by four: level 2 of the chain, whatever the driver's rule for choosing one),
// and the same of a texture made with its first level alone, which a mipmapped filter must
// still draw from that level rather than leave the square bare.
constexpr sGroundQuad kGroundQuads[] = {{"magnified", 64.0f, 1.0f, 63, 4},
                                        {"minified", 16.0f, 8.0f, 15, 4},
                                        {"minified, one level", 16.0f, 8.0f, 15, 1}};

// A driver's view of the draws: what each case leaves on the screen.
using tGroundPixels = std::vector<Uint32>;

// The texture the ground pass binds: made with its levels, each level uploaded.
Uint32 MakeGroundTexture(cIKWGDriver& d, Uint32 levels)
{
    const Uint32 name = d.CreateTexture(kKWGDriverInternalFormat_RGBA8, 8, 8, levels, 0);
    for (Uint32 level = 0; level < levels; ++level)
    {
        const Uint32 side = 8 >> level;
        std::vector<Uint32> texels;
        for (Uint32 y = 0; y < side; ++y)
            for (Uint32 x = 0; x < side; ++x)
                texels.push_back(GroundTexel(level, x, y));
        d.UpdateTexture(name, level, 0, 0, side, side, kKWGDriverPixelFormat_BGRA,
                        kKWGDriverType_UnsignedByte, side, texels.data());
    }
    return name;
}

void PixelProjection(cIKWGDriver& d)
{
    static const float kPixels[16] = {
        2.0f / kGroundSide, 0, 0, 0, 0, -2.0f / kGroundSide, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    d.MatrixMode(kKWGDriverMatrix_Projection);
    d.LoadMatrixf(kPixels);
    d.MatrixMode(kKWGDriverMatrix_ModelView);
    d.LoadIdentity();
}

// Binds the texture on unit 0 with the filtering and addressing the ground asks for, as the draw
// context hands them to the driver.
void BindGround(cIKWGDriver& d, Uint32 name, Uint32 wrap)
{
    d.ActiveTexture(0);
    d.BindTextureToUnit(name, 0);
    d.TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MagFilter,
                    kKWGDriverTextureValue_Linear);
    d.TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter,
                    kKWGDriverTextureValue_LinearMipmapLinear);
    d.TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_WrapS, wrap);
    d.TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_WrapT, wrap);
    d.Enable(kKWGDriverCap_Texture);
    d.TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Modulate);
}

std::vector<Uint32> CaptureGround(cIKWGDriver& d)
{
    d.SwapBuffers();
    std::vector<Uint32> pixels;
    cIKWGDriverScreenCapture* capture = nullptr;
    EXPECT_TRUE(KWQuery(&d, kKWGDriverScreenCaptureIID, &capture));
    cKWRefPtr<cIKWBitmap> image;
    image.Attach(capture ? capture->CaptureScreen(0, 0, kGroundSide, kGroundSide, nullptr)
                         : nullptr);
    for (Uint32 i = 0; image && i < kGroundSide * kGroundSide; ++i)
        pixels.push_back(image->GetPixel(i % kGroundSide, i / kGroundSide) & 0xffffff);
    if (capture)
        capture->Release();
    return pixels;
}

void Clear(cIKWGDriver& d)
{
    d.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    d.Clear(kKWGDriverClearColor);
}

// Each case of the textured square, then the lots: every case's screen in turn.
std::vector<tGroundPixels> DrawGround(cIKWGDriver& d)
{
    std::vector<tGroundPixels> out;
    PixelProjection(d);
    // The software driver filters only while asked to; the others always do.
    d.Enable(kKWGDriverCap_Bilinear);
    for (const sGroundQuad& quad : kGroundQuads)
    {
        const Uint32 name = MakeGroundTexture(d, quad.levels);
        Clear(d);
        BindGround(d, name, kKWGDriverTextureValue_Repeat);
        const float s = quad.side, r = quad.repeats;
        const sTexVertex square[4] = {{0, 0, 0, 0xffffffff, 0, 0},
                                      {s, 0, 0, 0xffffffff, r, 0},
                                      {s, s, 0, 0xffffffff, r, r},
                                      {0, s, 0, 0xffffffff, 0, r}};
        d.SetVertexArray(10, 0, square);
        d.DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
        out.push_back(CaptureGround(d));
        d.DeleteTextures(1, &name);
    }
    d.Disable(kKWGDriverCap_Texture);
    return out;
}

int GroundChannelGap(Uint32 a, Uint32 b)
{
    int gap = 0;
    for (int shift = 0; shift < 24; shift += 8)
        gap = std::max(gap, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return gap;
}

class GroundOnEveryDriver : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PXSetDisplaySource(&display);
        PXD3DSetTestProfile(&profile);
        Register(new cGraphicSystemStandIn);
    }
    void TearDown() override
    {
        PXD3DSetTestProfile(nullptr);
        PXSetDisplaySource(nullptr);
        cGraphicSystemTest::TearDown();
    }

    std::vector<tGroundPixels> DrawThrough(cIKWUnknown* made)
    {
        cIKWGDriver* raw = nullptr;
        EXPECT_TRUE(KWQuery(made, kKWGDriverIID, &raw));
        cKWRefPtr<cIKWGDriver> driver;
        driver.Attach(raw);
        if (!driver)
            return {};
        driver->Init();
        driver->GetDisplayModeCount();
        driver->SetDisplayMode(1, nullptr, true, 1);
        EXPECT_EQ(driver->GetError(), 0u);
        std::vector<tGroundPixels> pixels = DrawGround(*driver);
        driver->Shutdown();
        return pixels;
    }

    cTestDisplay display;
    sPXD3DTestProfile profile;
};

} // namespace

TEST_F(GroundOnEveryDriver, TheThreeDriversFilterTheGroundAlike)
{
    struct sDrawn
    {
        std::string driver;
        std::vector<tGroundPixels> pixels;
    };
    std::vector<sDrawn> drawn;
    drawn.push_back({"OpenGL", DrawThrough(cKWGDriverOpenGL::Create())});
    drawn.push_back({"DirectX", DrawThrough(cKWGDriverDirectX::Create())});
    cKWGDriverSoftware software(false);
    software.AddRef();
    software.SetupMemoryFrame(kGroundSide, kGroundSide);
    drawn.push_back({"software", DrawGround(software)});

    for (size_t c = 0; c < std::size(kGroundQuads); ++c)
    {
        const sGroundQuad& quad = kGroundQuads[c];
        SCOPED_TRACE(quad.name);
        for (const sDrawn& each : drawn)
            ASSERT_EQ(each.pixels.size(), std::size(kGroundQuads)) << each.driver;
        int worst = 0;
        std::string where;
        for (size_t other = 1; other < drawn.size(); ++other)
            for (Uint32 y = 1; y < quad.compared; ++y)
                for (Uint32 x = 1; x < quad.compared; ++x)
                {
                    const Uint32 i = y * kGroundSide + x;
                    const int gap =
                        GroundChannelGap(drawn[other].pixels[c][i], drawn[0].pixels[c][i]);
                    if (gap > worst)
                    {
                        worst = gap;
                        char text[160];
                        std::snprintf(text, sizeof text, "%s at %u, %u: %06x vs %06x",
                                      drawn[other].driver.c_str(), x, y, drawn[other].pixels[c][i],
                                      drawn[0].pixels[c][i]);
                        where = text;
                    }
                }
        EXPECT_LE(worst, 8) << where;
    }
}
