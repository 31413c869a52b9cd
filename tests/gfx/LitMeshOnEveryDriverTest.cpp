// One lit, textured mesh drawn through the OpenGL, the DirectX and the software driver: a game
// that sets only the ambient light gets the same city from each, by day and at night.

#include "OpenGLTestSupport.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/directx/cKWGDriverDirectX.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "platform/PXD3DLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kLitSide = 64;

// The ambient light of a day and of a night, as the scene lighting hands them to the drivers.
struct sLitLight
{
    const char* name;
    float ambient[3];
};
constexpr sLitLight kLitLights[] = {{"by day", {0.95f, 0.9f, 0.8f}},
                                    {"at night", {0.25f, 0.27f, 0.4f}}};

// A grid of quads over the window, each vertex coloured as the scene lighting bakes it, on a
// texture of four texels modulated by it.
std::vector<sTexVertex> LitMesh()
{
    std::vector<sTexVertex> quads;
    constexpr int kCells = 4;
    const float cell = static_cast<float>(kLitSide) / kCells;
    const auto vertex = [cell](int column, int row)
    {
        const Uint32 red = 0x60 + 0x20 * static_cast<Uint32>(column);
        const Uint32 green = 0xf0 - 0x20 * static_cast<Uint32>(row);
        const Uint32 blue = 0x80 + 0x0c * static_cast<Uint32>(column + row);
        return sTexVertex{column * cell + 0.25f,
                          row * cell + 0.25f,
                          0.0f,
                          0xff000000u | red << 16 | green << 8 | blue,
                          static_cast<float>(column) / 2,
                          static_cast<float>(row) / 2};
    };
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells; ++column)
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
                quads.push_back(vertex(column + dx, row + dy));
    return quads;
}

// A mesh of 16 by 16 quads whose vertex colours run through every byte value of each channel,
// alpha included, as a large draw of the terrain brings them.
std::vector<sTexVertex> FineLitMesh()
{
    std::vector<sTexVertex> quads;
    constexpr int kCells = 16;
    const float cell = static_cast<float>(kLitSide) / kCells;
    const auto vertex = [cell](int column, int row)
    {
        const Uint32 n = static_cast<Uint32>(row * (kCells + 1) + column);
        const Uint32 colour = (n & 0xff) | ((n * 0x3b) & 0xff) << 8 | ((n * 0x65) & 0xff) << 16 |
                              ((n * 0xc7) & 0xff) << 24;
        return sTexVertex{column * cell + 0.25f,          row * cell + 0.25f,         0.0f, colour,
                          static_cast<float>(column) / 8, static_cast<float>(row) / 8};
    };
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells; ++column)
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
                quads.push_back(vertex(column + dx, row + dy));
    return quads;
}

// The mesh's pixels under each light, as the driver's screen capture gives them: drawn in one
// draw, or in draws of the given number of vertices.
std::vector<std::vector<Uint32>> DrawLitMesh(cIKWGDriver& d,
                                             const std::vector<sTexVertex>& mesh = LitMesh(),
                                             Sint32 piece = 0, bool withAlpha = false)
{
    static const float kPixels[16] = {
        2.0f / kLitSide, 0, 0, 0, 0, -2.0f / kLitSide, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    cIKWGDriverScreenCapture* capture = nullptr;
    EXPECT_TRUE(KWQuery(&d, kKWGDriverScreenCaptureIID, &capture));
    const Uint32 name = d.CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
    const Uint32 texels[4] = {0xffd0c0a0, 0xff90a0c0, 0xffa0d090, 0xffffffff};
    d.UpdateTexture(name, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, 0,
                    texels);
    std::vector<std::vector<Uint32>> out;
    const Sint32 count = static_cast<Sint32>(mesh.size());
    for (const sLitLight& light : kLitLights)
    {
        d.MatrixMode(kKWGDriverMatrix_Projection);
        d.LoadMatrixf(kPixels);
        d.MatrixMode(kKWGDriverMatrix_ModelView);
        d.LoadIdentity();
        d.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        d.Clear(kKWGDriverClearColor);
        d.BindTexture(kKWGDriverTexture2D, name);
        for (Uint32 filter : {kKWGDriverTextureParam_MinFilter, kKWGDriverTextureParam_MagFilter})
            d.TexParameteri(kKWGDriverTexture2D, filter, kKWGDriverTextureValue_Nearest);
        d.Enable(kKWGDriverCap_Texture);
        d.TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Modulate);
        // As the draw context lights the city: the vertex colour drives the material, the
        // scene's ambient colour is the light.
        d.ColorMaterial(true, true);
        d.SetMaterialAlpha(1.0f);
        d.SetAmbientColor(light.ambient[0], light.ambient[1], light.ambient[2]);
        if (withAlpha)
        {
            d.Enable(kKWGDriverCap_Blend);
            d.BlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
        }
        d.SetVertexArray(10, 0, mesh.data());
        for (Sint32 first = 0; first<count; first += piece> 0 ? piece : count)
            d.DrawArrays(kKWGDriverPrimitive_Quads, first,
                         piece > 0 ? std::min(piece, count - first) : count);
        if (withAlpha)
            d.Disable(kKWGDriverCap_Blend);
        d.SwapBuffers();
        cKWRefPtr<cIKWBitmap> image;
        image.Attach(capture ? capture->CaptureScreen(0, 0, kLitSide, kLitSide, nullptr) : nullptr);
        std::vector<Uint32>& pixels = out.emplace_back();
        for (Uint32 i = 0; image && i < kLitSide * kLitSide; ++i)
            pixels.push_back(image->GetPixel(i % kLitSide, i / kLitSide) & 0xffffff);
        d.Disable(kKWGDriverCap_Texture);
    }
    if (capture)
        capture->Release();
    return out;
}

class LitMeshOnEveryDriver : public cGraphicSystemTest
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

    // The mesh through a hardware driver in its window of the mesh's size.
    std::vector<std::vector<Uint32>> DrawThrough(cIKWUnknown* made,
                                                 const std::vector<sTexVertex>& mesh = LitMesh(),
                                                 Sint32 piece = 0, bool withAlpha = false)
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
        std::vector<std::vector<Uint32>> pixels = DrawLitMesh(*driver, mesh, piece, withAlpha);
        driver->Shutdown();
        return pixels;
    }

    cTestDisplay display;
    sPXD3DTestProfile profile;
};

int LitChannelGap(Uint32 a, Uint32 b)
{
    int gap = 0;
    for (int shift = 0; shift < 24; shift += 8)
        gap = std::max(gap, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return gap;
}

} // namespace

// Each pixel of the mesh is the texel times the vertex colour times the ambient light on every
// driver, within the few levels their byte arithmetic differs by: no driver adds a light of its
// own above the ambient.
TEST_F(LitMeshOnEveryDriver, TheThreeDriversDrawTheSameLitMeshByDayAndAtNight)
{
    struct sDrawn
    {
        std::string driver;
        std::vector<std::vector<Uint32>> pixels;
    };
    std::vector<sDrawn> drawn;
    drawn.push_back({"OpenGL", DrawThrough(cKWGDriverOpenGL::Create())});
    drawn.push_back({"DirectX", DrawThrough(cKWGDriverDirectX::Create())});
    cKWGDriverSoftware software(false);
    software.AddRef();
    software.SetupMemoryFrame(kLitSide, kLitSide);
    drawn.push_back({"software", DrawLitMesh(software)});

    const std::vector<sTexVertex> mesh = LitMesh();
    for (size_t l = 0; l < std::size(kLitLights); ++l)
    {
        const sLitLight& light = kLitLights[l];
        SCOPED_TRACE(light.name);
        // The lit colour at the first pixel, where the mesh's colour and texel are those of its
        // first vertex: the ambient light alone.
        Uint32 expected = 0;
        const Uint32 colour = mesh[0].color;
        const Uint32 texel = 0xd0c0a0;
        for (int c = 0; c < 3; ++c)
        {
            const int shift = 16 - 8 * c;
            const float value = ((colour >> shift) & 0xff) / 255.0f *
                                (((texel >> shift) & 0xff) / 255.0f) * light.ambient[c];
            expected |= static_cast<Uint32>(value * 255.0f + 0.5f) << shift;
        }
        for (const sDrawn& each : drawn)
        {
            SCOPED_TRACE(each.driver);
            ASSERT_EQ(each.pixels.size(), std::size(kLitLights));
            ASSERT_EQ(each.pixels[l].size(), kLitSide * kLitSide);
            EXPECT_LE(LitChannelGap(each.pixels[l][0], expected), 3)
                << std::hex << each.pixels[l][0] << " vs " << expected;
        }
        for (size_t other = 1; other < drawn.size(); ++other)
            for (size_t i = 0; i < kLitSide * kLitSide; ++i)
                ASSERT_LE(LitChannelGap(drawn[other].pixels[l][i], drawn[0].pixels[l][i]), 3)
                    << drawn[other].driver << " against " << drawn[0].driver << ", pixel "
                    << i % kLitSide << ", " << i / kLitSide << ": " << std::hex
                    << drawn[other].pixels[l][i] << " vs " << drawn[0].pixels[l][i];
    }
}

// However many vertices a draw brings, the DirectX layer lights each of them alike: the mesh in
// one draw gives the very pixels of the same mesh drawn a quad at a time, with and without the
// vertices' alpha blended in.
TEST_F(LitMeshOnEveryDriver, TheDirectXLayerLightsALargeDrawAsItLightsSmallOnes)
{
    const std::vector<sTexVertex> mesh = FineLitMesh();
    for (const bool withAlpha : {false, true})
    {
        SCOPED_TRACE(withAlpha ? "blended" : "opaque");
        const std::vector<std::vector<Uint32>> whole =
            DrawThrough(cKWGDriverDirectX::Create(), mesh, 0, withAlpha);
        const std::vector<std::vector<Uint32>> quads =
            DrawThrough(cKWGDriverDirectX::Create(), mesh, 4, withAlpha);
        ASSERT_EQ(whole.size(), std::size(kLitLights));
        ASSERT_EQ(quads.size(), whole.size());
        for (size_t l = 0; l < whole.size(); ++l)
        {
            SCOPED_TRACE(kLitLights[l].name);
            ASSERT_EQ(whole[l].size(), kLitSide * kLitSide);
            // The mesh is lit at all: not every pixel is the black it was cleared to.
            EXPECT_NE(std::count(whole[l].begin(), whole[l].end(), 0u),
                      static_cast<std::ptrdiff_t>(whole[l].size()));
            EXPECT_EQ(whole[l], quads[l]);
        }
    }
}
