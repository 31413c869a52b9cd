// The ground as the terrain view draws it, through the OpenGL, the DirectX and the software
// driver: a magnified, mipmapped grass texture with a patch of dirt blended over it by the
// vertices' weights, and a lot of two squares laid across the cells, come out alike on all three
// within a few levels, and the lot shows no seam where its squares meet.

#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWMessageServer.h"
#include "gfx/directx/cKWGDriverDirectX.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "platform/PXD3DLayer.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/view/cVYRViewTransform.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/TRNViewData.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "tests/gfx/OpenGLTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Serves both as the window's side in pixels and as the city's side in metres, so one pixel shows
// one metre and a 16 m cell covers 16 pixels. The pixel ranges in the test below rest on this.
constexpr Uint32 kSide = 64;

enum eGroundDriver
{
    kGroundOpenGL,
    kGroundDirectX,
    kGroundSoftware
};
// Indexed by eGroundDriver, so the names have to stay in the order of the enumerators.
constexpr const char* kGroundDriverNames[] = {"OpenGL", "DirectX", "software"};

// An 8 x 8 texture with its three smaller levels, each a plain average of the level above, as
// the data set's ground textures are: level 0 a colour with strong texel-to-texel noise.
struct sGroundTexture
{
    sGroundTexture(Uint32 red, Uint32 green, Uint32 blue)
    {
        std::vector<Uint32> level;
        for (Uint32 i = 0; i < 64; ++i)
        {
            // Steps of 12 from 0 to 72: texel 1 gets 37 % 7 * 12 = 24 and texel 8 gets 307 % 7 *
            // 12 = 72. The three channels share the noise, which keeps the difference between blue
            // and red the same in each texel. The brightest channel used, 0x90, ends at 216, below
            // the limit of 255.
            const Uint32 noise = (i * 37 + (i >> 3) * 11) % 7 * 12;
            level.push_back(0xff000000u | std::min(red + noise, 255u) << 16 |
                            std::min(green + noise, 255u) << 8 | std::min(blue + noise, 255u));
        }
        levels.push_back(level);
        for (Uint32 side = 4; side >= 1; side /= 2)
        {
            const std::vector<Uint32>& above = levels.back();
            std::vector<Uint32> smaller;
            for (Uint32 y = 0; y < side; ++y)
                for (Uint32 x = 0; x < side; ++x)
                {
                    Uint32 out = 0;
                    // Each byte is averaged by itself, since a sum over whole texels would carry
                    // from one channel into the next. Alpha stays 255, as 4 * 255 / 4 loses
                    // nothing.
                    for (Uint32 shift = 0; shift < 32; shift += 8)
                    {
                        Uint32 sum = 0;
                        // The level above is 2 * side texels wide; d / 2 picks the row and d % 2
                        // the column of a 2 x 2 block. With side 4, x = 1, y = 1 and d = 3 the
                        // index is 3 * 8 + 3 = 27.
                        for (Uint32 d = 0; d < 4; ++d)
                            sum +=
                                above[(2 * y + d / 2) * 2 * side + 2 * x + d % 2] >> shift & 0xff;
                        out |= sum / 4 << shift;
                    }
                    smaller.push_back(out);
                }
            levels.push_back(smaller);
        }
    }

    Uint32 Upload(cIKWGDriver& d) const
    {
        const Uint32 name = d.CreateTexture(kKWGDriverInternalFormat_RGBA8, 8, 8, 4, 0);
        // The side 8 >> level runs through 8, 4, 2 and 1, which fills the four levels the texture
        // was created with; mipmapped filtering needs them all.
        for (Uint32 level = 0; level < levels.size(); ++level)
            d.UpdateTexture(name, static_cast<Sint32>(level), 0, 0, 8 >> level, 8 >> level,
                            kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, 8 >> level,
                            levels[level].data());
        return name;
    }

    std::vector<std::vector<Uint32>> levels;
};

// Gives the largest difference in any of the three low bytes; the top byte is left out. 0x102030
// against 0x122a30 gives 10, from the middle byte. The bytes become int first, because an unsigned
// difference would wrap.
int ChannelGap(Uint32 a, Uint32 b)
{
    int gap = 0;
    for (int shift = 0; shift < 24; shift += 8)
        gap = std::max(gap, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return gap;
}

// Holds one city with terrain, water and message servers, on which each driver in turn draws the
// same ground. The terrain outlives the drivers, so the textures DrawGround enters in the shared
// view data for one driver have to be taken out before the next.
class GroundOnEveryDriver : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        // The last argument of 0 keeps a video driver that the environment already names.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PXSetDisplaySource(&display);
        PXD3DSetTestProfile(&profile);
        Register(new cGraphicSystemStandIn);
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        messages->Init();
        commands->Init();
        city = new cVYRCity();
        city->SetCitySize(kSide, kSide);
        terrain = new cTRNTerrain();
        water = new cTRNSurfaceWater();
        // Terrain and water are both entered before terrain->Init() runs, so a lookup made from
        // there on finds either of them.
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] =
            static_cast<cITRNSurfaceWater*>(water.get());
        terrain->Init();
        terrain->OnPostCityInit();
        messages->ProcessQueue(100000);
    }
    void TearDown() override
    {
        sTRNViewData& data = TRNGetViewData();
        // The view data is shared across tests, so this one's texture pointers and tuning must not
        // stay behind.
        for (Uint32 zoom = 0; zoom < 5; ++zoom)
            data.groundTextures[zoom].clear();
        data.tuning = sTRNViewTuning();
        terrain->Shutdown();
        water->Shutdown();
        // The slots are emptied before the references are dropped, so they are not left pointing
        // at a destroyed object.
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] = nullptr;
        terrain.Reset();
        water.Reset();
        city.Reset();
        commands->Shutdown();
        messages->Shutdown();
        frameWork.RemoveSystemService(commands);
        frameWork.RemoveSystemService(messages);
        PXD3DSetTestProfile(nullptr);
        PXSetDisplaySource(nullptr);
        cGraphicSystemTest::TearDown();
    }

    cKWRefPtr<cIKWGDriver> MakeDriver(eGroundDriver kind)
    {
        cIKWUnknown* made = nullptr;
        switch (kind)
        {
            case kGroundOpenGL:
                made = cKWGDriverOpenGL::Create();
                break;
            case kGroundDirectX:
                made = cKWGDriverDirectX::Create();
                break;
            case kGroundSoftware:
            {
                auto* software = new cKWGDriverSoftware(false);
                // This driver draws into a frame in memory, so it skips the Init and the display
                // mode that the other two get below.
                software->SetupMemoryFrame(kSide, kSide);
                made = static_cast<cIKWGDriver*>(software);
                break;
            }
        }
        cIKWGDriver* raw = nullptr;
        cKWRefPtr<cIKWGDriver> driver;
        if (KWQuery(made, kKWGDriverIID, &raw))
            driver.Attach(raw);
        if (driver && kind != kGroundSoftware)
        {
            driver->Init();
            driver->GetDisplayModeCount();
            driver->SetDisplayMode(1, nullptr, true, kind == kGroundDirectX ? 1 : 0);
        }
        return driver;
    }

    // Grass over every vertex, dirt over a patch around vertex (2, 2), both in white light over
    // a blue base that must not show.
    void PaintGround()
    {
        // There is one more vertex than there are cells along each side, hence the <= in both
        // loops.
        for (Uint32 z = 0; z <= terrain->GetCellCountZ(); ++z)
            for (Uint32 x = 0; x <= terrain->GetCellCountX(); ++x)
            {
                sTRNVertex& vertex =
                    const_cast<sTRNVertex&>(terrain->GetVertices()[terrain->GetVertexIndex(x, z)]);
                std::fill(std::begin(vertex.baseColour), std::end(vertex.baseColour), Uint8{0});
                vertex.baseColour[2] = 255;
                std::fill(std::begin(vertex.lightColour), std::end(vertex.lightColour), Uint8{255});
                for (auto& layer : vertex.textureLayers)
                    layer = {0, 0};
                // Textures 1 and 2 are the slots of groundTextures that DrawGround fills with
                // grass and dirt.
                vertex.textureLayers[0] = {1, 255};
                // Only this vertex has dirt at full weight, so the patch fades to nothing one cell
                // away on each side.
                const bool patch = x == 2 && z == 2;
                vertex.textureLayers[1] = {2, static_cast<Uint16>(patch ? 255 : 0)};
            }
        // The vertices were written past the view, so it has to be told. The range names cell rows
        // and includes its end, hence the count minus one.
        terrain->GetView()->MarkTextureRowsDirty(0, terrain->GetCellCountZ() - 1);
    }

    // The ground seen from above, the tile filling the window, the grass texture twice across
    // it; then the two squares of a lot over cells (1, 3) and (2, 3), each the whole lot
    // texture, as the lot's model lays them.
    std::vector<Uint32> DrawGround(eGroundDriver kind)
    {
        cKWRefPtr<cIKWGDriver> driver = MakeDriver(kind);
        EXPECT_TRUE(driver) << kGroundDriverNames[kind];
        // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used where a value is
        // returned. The empty result makes the test's size check fail instead.
        if (!driver)
            return {};
        EXPECT_EQ(driver->GetError(), 0u) << kGroundDriverNames[kind];
        cVYRDrawContext context;
        cVYRViewTransform camera;
        context.SetDriver(driver.get());
        context.Init();
        context.SetViewTransform(&camera);
        context.zoom = 4;
        // The grass repeats every 32 pixels, which spreads each of its 8 texels over 4 pixels. The
        // lot puts its whole texture on a 16 pixel cell, 2 pixels to a texel.
        const sGroundTexture grass(0x40, 0x90, 0x30), dirt(0x90, 0x68, 0x40), lot(0x30, 0x70, 0x90);
        const Uint32 names[3] = {grass.Upload(*driver), dirt.Upload(*driver), lot.Upload(*driver)};
        cVYRTexture textures[3];
        for (Uint32 k = 0; k < 3; ++k)
        {
            // Each texture points into names, so that array has to live as long as the drawing.
            textures[k].names = const_cast<Uint32*>(&names[k]);
            textures[k].nameCount = 1;
            textures[k].refCount = 100;
        }
        sTRNViewData& data = TRNGetViewData();
        data.textureSet = terrain->GetTerrainType();
        data.textureMapSize = 8;
        for (Uint32 zoom = 0; zoom < 5; ++zoom)
        {
            data.groundTextures[zoom].assign(8, nullptr);
            data.groundTextures[zoom][1] = &textures[0];
            data.groundTextures[zoom][2] = &textures[1];
            data.texturesLoaded[zoom] = true;
        }
        // Two repeats of the texture over the tile's 64 m at zoom 4, whose factor is 16.
        data.tuning.textureScale = 2.0f / kSide / 16.0f;
        data.textureZoom = 5;
        PaintGround();

        // Read column by column, this gives clip x = x / 32 - 1 and clip y = z / 32 - 1, while
        // height goes into depth alone. So world x = 32 lands in the middle, and cell row 3, with
        // z from 48 to 64, fills the top quarter of the window.
        const float projection[16] = {2.0f / kSide, 0, 0, 0,  0,  0, -0.001f, 0, 0,
                                      2.0f / kSide, 0, 0, -1, -1, 0, 1};
        context.ResetAllTextureUnits();
        driver->MatrixMode(kKWGDriverMatrix_Projection);
        driver->LoadMatrixf(projection);
        driver->MatrixMode(kKWGDriverMatrix_ModelView);
        // Magenta stands out where the ground leaves a hole, and its equal red and blue would fail
        // the colour test across the lot.
        driver->ClearColor(1, 0, 1, 1);
        driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
        context.drawLayer = kVYRRenderHookBeforeStatic;
        EXPECT_TRUE(terrain->GetView()->Draw(context));

        // The lot's squares: blended over the ground, clamped to their texture's edges.
        context.ApplyDrawState(cVYRDrawStateBits(
            true, false, true, false, true, 1, false, 3, 4, 5, cVYRDrawStateBits::kDontCare,
            cVYRDrawStateBits::kDontCareReference, 1, cVYRDrawStateBits::kDontCare));
        context.BindTexture(names[2], 0);
        // With repeat, filtering at a square's edge would mix in texels from the opposite edge of
        // the texture.
        context.SetTextureAddressing(kKWGDriverTextureValue_Clamp, kKWGDriverTextureValue_Clamp, 0);
        context.SetTextureFiltering(kKWGDriverTextureValue_Linear,
                                    kKWGDriverTextureValue_LinearMipmapLinear, 0);
        // These are the texture coordinates of the four corners: (0, 0), (1, 0), (0, 1) and (1,
        // 1). Both squares use them, so the texture starts afresh at their common side.
        const Float32 whole[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        for (Uint32 x : {1u, 2u})
            terrain->GetView()->DrawCellWithCorners(context, x, 3, whole, 1.0f, true);
        EXPECT_EQ(driver->GetError(), 0u) << kGroundDriverNames[kind];

        driver->SwapBuffers();
        std::vector<Uint32> pixels;
        cIKWGDriverScreenCapture* capture = nullptr;
        EXPECT_TRUE(KWQuery(driver.get(), kKWGDriverScreenCaptureIID, &capture));
        cKWRefPtr<cIKWBitmap> image;
        image.Attach(capture ? capture->CaptureScreen(0, 0, kSide, kSide, nullptr) : nullptr);
        // Without a capture or an image the list stays empty, which the size check in the test
        // reports. The mask drops the top byte, so only colour is compared.
        for (Uint32 i = 0; image && i < kSide * kSide; ++i)
            pixels.push_back(image->GetPixel(i % kSide, i / kSide) & 0xffffff);
        if (capture)
            capture->Release();
        driver->DeleteTextures(3, names);
        // The slots point at the local textures, which are gone once this function returns.
        for (Uint32 zoom = 0; zoom < 5; ++zoom)
            data.groundTextures[zoom].clear();
        if (kind != kGroundSoftware)
            driver->Shutdown();
        return pixels;
    }

    // The display and the profile are handed over by address, so TearDown unsets both before they
    // are destroyed.
    cTestDisplay display;
    sPXD3DTestProfile profile;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cTRNTerrain> terrain;
    cKWRefPtr<cTRNSurfaceWater> water;
};

} // namespace

TEST_F(GroundOnEveryDriver, TheGroundAndALotComeOutAlikeOnTheThreeDrivers)
{
    std::vector<std::vector<Uint32>> drawn;
    // OpenGL comes first because index 0 is the reference for the other two.
    for (eGroundDriver kind : {kGroundOpenGL, kGroundDirectX, kGroundSoftware})
    {
        drawn.push_back(DrawGround(kind));
        // Stops the test on a short picture, as the loops below index the pixels without a check.
        ASSERT_EQ(drawn.back().size(), kSide * kSide) << kGroundDriverNames[kind];
    }
    for (size_t other = 1; other < drawn.size(); ++other)
    {
        int worst = 0;
        std::string where;
        for (Uint32 y = 1; y + 1 < kSide; ++y)
            for (Uint32 x = 1; x + 1 < kSide; ++x)
            {
                const Uint32 i = y * kSide + x;
                const int gap = ChannelGap(drawn[other][i], drawn[0][i]);
                // Only the worst pixel is kept, so a failure reports one place instead of
                // thousands.
                if (gap > worst)
                {
                    worst = gap;
                    char text[128];
                    std::snprintf(text, sizeof text, " at %u, %u: %06x vs %06x", x, y,
                                  drawn[other][i], drawn[0][i]);
                    where = text;
                }
            }
        EXPECT_LE(worst, 12) << kGroundDriverNames[other] << " against OpenGL" << where;
    }
    // Across the lot's middle, where its squares meet at x = 32 (the lot's row lies at the top
    // of the window), every driver shows the lot's own colours: no ground and no border between
    // them.
    for (size_t k = 0; k < drawn.size(); ++k)
        for (Uint32 y = 2; y < 14; ++y)
            for (Uint32 x = 30; x < 35; ++x)
            {
                // In the lot's texture blue stands 0x60 above red (0x90 against 0x30), and the
                // shared noise does not change that, so a limit of 0x30 leaves half of it as
                // margin. In the grass blue lies 0x10 below red, so ground showing through at the
                // seam would fail.
                const Uint32 pixel = drawn[k][y * kSide + x];
                // The lot's texture is blue above red everywhere; the grass is not.
                EXPECT_GT(pixel & 0xff, (pixel >> 16 & 0xff) + 0x30)
                    << kGroundDriverNames[k] << " at " << x << ", " << y << std::hex << ": "
                    << pixel;
            }
}
