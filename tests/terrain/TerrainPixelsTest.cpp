// The terrain drawn by the OpenGL driver in a headless window: the ground shows where the tile
// lies and nowhere else, the water where the ground lies below the sea, and the decals laid on
// the ground where they are.

#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWSystemService.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "render/decals/cVYRDecalShadowList.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewTransform.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/TRNViewData.h"
#include "terrain/view/cTRNShoreWaves.h"
#include "terrain/view/cTRNTerrainCellOverlay.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/TextureManagerDefaults.h"
#include "util/cKWRefCount.h"

#include <cstdio>
#include <cstdlib>
#include <string>

class TerrainPixels : public OpenGLDrawing
{
protected:
    void SetUp() override
    {
        OpenGLDrawing::SetUp();
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        messages->Init();
        commands->Init();
        city = new cVYRCity();
        city->SetCitySize(CitySide(), CitySide());
        terrain = new cTRNTerrain();
        water = new cTRNSurfaceWater();
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] =
            static_cast<cITRNSurfaceWater*>(water.get());
        terrain->Init();
        terrain->OnPostCityInit();
        messages->ProcessQueue(100000);
        context.SetDriver(driver.get());
        context.Init();
        context.SetViewTransform(&camera);
    }
    void TearDown() override
    {
        terrain->Shutdown();
        water->Shutdown();
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] = nullptr;
        terrain.Reset();
        water.Reset();
        city.Reset();
        commands->Shutdown();
        messages->Shutdown();
        frameWork.RemoveSystemService(commands);
        frameWork.RemoveSystemService(messages);
        OpenGLDrawing::TearDown();
    }

    // The tile's side in metres.
    virtual Float32 CitySide() const { return 64.0f; }

    // Blue base colours and white light on every vertex, and no ground texture.
    void PaintBlueInWhiteLight()
    {
        for (Uint32 z = 0; z <= terrain->GetCellCountZ(); ++z)
            for (Uint32 x = 0; x <= terrain->GetCellCountX(); ++x)
            {
                sTRNVertex& vertex = Vertex(x, z);
                std::fill(std::begin(vertex.baseColour), std::end(vertex.baseColour), Uint8{0});
                vertex.baseColour[2] = 255;
                std::fill(std::begin(vertex.lightColour), std::end(vertex.lightColour),
                          Uint8{255});
                for (auto& layer : vertex.textureLayers)
                    layer = {0, 0};
            }
    }
    sTRNVertex& Vertex(Uint32 x, Uint32 z)
    {
        return const_cast<sTRNVertex&>(terrain->GetVertices()[terrain->GetVertexIndex(x, z)]);
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cTRNTerrain> terrain;
    cKWRefPtr<cTRNSurfaceWater> water;
    cVYRDrawContext context;
    cVYRViewTransform camera;
};

TEST_F(TerrainPixels, TheGroundCoversTheWindowWhereTheTileLies)
{
    // World x 0 to 128 m across the window, z 0 to 64 m down it: the 64 m tile fills the left
    // half. Altitude only sets the depth.
    const float projection[16] = {1.0f / 64, 0, 0, 0, 0, 0, -0.001f, 0,
                                  0, 1.0f / 32, 0, 0, -1, -1, 0, 1};
    driver->MatrixMode(kKWGDriverMatrix_Projection);
    driver->LoadMatrixf(projection);
    driver->MatrixMode(kKWGDriverMatrix_ModelView);
    driver->ClearColor(1, 0, 1, 1);
    driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    context.drawLayer = kVYRRenderHookBeforeStatic;
    ASSERT_TRUE(terrain->GetView()->Draw(context));
    EXPECT_EQ(driver->GetError(), 0u);
    cKWRefPtr<cIKWBitmap> image = Capture();
    ASSERT_NE(image, nullptr);
    constexpr Uint32 kMagenta = 0xff00ff;
    for (const auto& [x, y] : {std::pair{4u, 4u}, {16u, 32u}, {28u, 60u}})
        EXPECT_NE(image->GetPixel(x, y) & 0xffffff, kMagenta) << "ground at " << x << "," << y;
    for (const auto& [x, y] : {std::pair{36u, 4u}, {48u, 32u}, {60u, 60u}})
        EXPECT_EQ(image->GetPixel(x, y) & 0xffffff, kMagenta) << "nothing at " << x << "," << y;
}

// Over the untextured base in the vertices' base colours, each ground texture is blended by the
// weight its vertices give it, in the lit colours: textured ground where the layers lie, the
// base elsewhere.
TEST_F(TerrainPixels, GroundTexturesBlendOverTheBaseWhereTheirLayersLie)
{
    const float projection[16] = {1.0f / 64, 0, 0, 0, 0, 0, -0.001f, 0,
                                  0, 1.0f / 32, 0, 0, -1, -1, 0, 1};
    driver->MatrixMode(kKWGDriverMatrix_Projection);
    driver->LoadMatrixf(projection);
    driver->MatrixMode(kKWGDriverMatrix_ModelView);
    driver->ClearColor(1, 0, 1, 1);
    driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);

    // A red texture at index 3 of every zoom's table, for the terrain's own texture set.
    const Uint32 name = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
    const Uint32 texels[4] = {0xffff0000, 0xffff0000, 0xffff0000, 0xffff0000};
    driver->UpdateTexture(name, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, 0, texels);
    driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter,
                          kKWGDriverTextureValue_Nearest);
    Uint32 names[1] = {name};
    cVYRTexture red;
    red.names = names;
    red.nameCount = 1;
    red.refCount = 100;
    sTRNViewData& data = TRNGetViewData();
    data.textureSet = terrain->GetTerrainType();
    data.textureMapSize = 8;
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
    {
        data.groundTextures[zoom].assign(8, nullptr);
        data.groundTextures[zoom][3] = &red;
        data.texturesLoaded[zoom] = true;
    }
    // Blue base and white light everywhere; the texture wholly on the two left vertex columns.
    PaintBlueInWhiteLight();
    for (Uint32 z = 0; z <= terrain->GetCellCountZ(); ++z)
        for (Uint32 x = 0; x <= 1; ++x)
            Vertex(x, z).textureLayers[0] = {3, 255};
    terrain->GetView()->MarkTextureRowsDirty(0, terrain->GetCellCountZ() - 1);

    context.drawLayer = kVYRRenderHookBeforeStatic;
    ASSERT_TRUE(terrain->GetView()->Draw(context));
    EXPECT_EQ(driver->GetError(), 0u);
    cKWRefPtr<cIKWBitmap> image = Capture();
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
        data.groundTextures[zoom][3] = nullptr;
    ASSERT_NE(image, nullptr);
    // Cells are 8 pixels across and 16 down: the first cell is wholly textured, the last two
    // have only the base.
    for (Uint32 y : {8u, 32u, 56u})
    {
        EXPECT_EQ(image->GetPixel(3, y) & 0xffffff, 0xff0000u) << "textured at 3," << y;
        EXPECT_EQ(image->GetPixel(20, y) & 0xffffff, 0x0000ffu) << "base at 20," << y;
        EXPECT_EQ(image->GetPixel(28, y) & 0xffffff, 0x0000ffu) << "base at 28," << y;
    }
}

// The cell overlay over the drawn ground: a cell given red is drawn in it, blended by its alpha
// over the ground, and its neighbours keep the ground's colour; emptied, nothing is drawn.
TEST_F(TerrainPixels, ACellOfTheOverlayIsDrawnInItsColourOverTheGround)
{
    const float projection[16] = {1.0f / 64, 0,         0, 0, 0,  0,  -0.001f, 0,
                                  0,         1.0f / 32, 0, 0, -1, -1, 0,       1};
    const auto draw = [&](bool marked)
    {
        driver->MatrixMode(kKWGDriverMatrix_Projection);
        driver->LoadMatrixf(projection);
        driver->MatrixMode(kKWGDriverMatrix_ModelView);
        driver->ClearColor(1, 0, 1, 1);
        driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
        context.drawLayer = kVYRRenderHookBeforeStatic;
        EXPECT_TRUE(terrain->GetView()->Draw(context));
        auto* overlay = static_cast<cTRNTerrainCellOverlay*>(terrain->GetCellOverlay());
        EXPECT_NE(overlay, nullptr);
        if (!overlay)
            return cKWRefPtr<cIKWBitmap>();
        if (marked)
            overlay->SetCellColour({1, 1}, 0, true);
        else
            overlay->RefreshOverlayStates();
        EXPECT_TRUE(overlay->Draw(context));
        EXPECT_EQ(driver->GetError(), 0u);
        return Capture();
    };
    const cKWRefPtr<cIKWBitmap> plain = draw(false);
    const cKWRefPtr<cIKWBitmap> marked = draw(true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(marked, nullptr);
    // Cell (1, 1) spans world 16 to 32 m on both axes: pixels 8 to 16 across, and 32 to 48 from
    // the top, as the capture's rows run.
    const Uint32 ground = plain->GetPixel(12, 40) & 0xffffff;
    const Uint32 red = marked->GetPixel(12, 40) & 0xffffff;
    EXPECT_GT(red >> 16 & 0xff, (ground >> 16 & 0xff) + 60) << std::hex << ground << " " << red;
    EXPECT_LE(red >> 8 & 0xff, (ground >> 8 & 0xff)) << std::hex << ground << " " << red;
    for (const auto& [x, y] : {std::pair{4u, 40u}, {20u, 40u}, {12u, 28u}, {12u, 52u}})
        EXPECT_EQ(marked->GetPixel(x, y), plain->GetPixel(x, y)) << x << "," << y;
}

// A decal of the cell overlay drawn where the driver combines texture stages: blended by its
// colour, its white takes that colour and its dark line stays dark; laid as a decal it shows
// its own white.
TEST_F(TerrainPixels, ACellDecalIsDrawnInItsColourByItsCombineMode)
{
    const float projection[16] = {1.0f / 64, 0,         0, 0, 0,  0,  -0.001f, 0,
                                  0,         1.0f / 32, 0, 0, -1, -1, 0,       1};
    ASSERT_TRUE(context.HasTextureCombine()) << "the driver offers no texture combining";
    // Cell (1, 1) spans pixels 8 to 16 across and 32 to 48 from the top, which the texture's
    // four rows cover in turn: its first row is a dark line, the others white.
    constexpr Uint32 kLine = 0xff202020, kWhite = 0xffffffff;
    const Uint32 texels[16] = {kLine,  kLine,  kLine,  kLine,  kWhite, kWhite, kWhite, kWhite,
                               kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite};
    const Uint32 name = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 1, 0);
    driver->UpdateTexture(name, 0, 0, 0, 4, 4, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, 0, texels);
    // Unfiltered, each row shows in its own colour.
    driver->BindTextureToUnit(name, 0);
    for (const Uint32 filter : {kKWGDriverTextureParam_MinFilter, kKWGDriverTextureParam_MagFilter})
        driver->TexParameteri(kKWGDriverTexture2D, filter, kKWGDriverTextureValue_Nearest);
    driver->BindTextureToUnit(0, 0);
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    textures->byKey = {{2, name}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cKWRefPtr<cTRNTerrainCellOverlay> overlay(new cTRNTerrainCellOverlay());
    overlay->Init(terrain.get());
    const cKWPersistResourceKey key(kVYRTextureResourceType, 1, 2);
    struct sCase
    {
        const char* name;
        Uint32 rgba;
        Uint32 mode;
        Uint32 white;
    };
    const sCase cases[] = {
        {"blended blue", 0x0000ffff, kKWGDriverEnvMode_Blend, 0x0000ff},
        {"blended red", 0xff0000ff, kKWGDriverEnvMode_Blend, 0xff0000},
        {"decal", 0x0000ffff, kKWGDriverEnvMode_Decal, 0xffffff},
    };
    for (const sCase& c : cases)
    {
        driver->MatrixMode(kKWGDriverMatrix_Projection);
        driver->LoadMatrixf(projection);
        driver->MatrixMode(kKWGDriverMatrix_ModelView);
        driver->ClearColor(1, 0, 1, 1);
        driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
        context.drawLayer = kVYRRenderHookBeforeStatic;
        EXPECT_TRUE(terrain->GetView()->Draw(context));
        overlay->SetCellDecalColour({1, 1}, key, 0, false, c.rgba, c.mode, true);
        EXPECT_TRUE(overlay->Draw(context));
        EXPECT_EQ(driver->GetError(), 0u);
        const cKWRefPtr<cIKWBitmap> image = Capture();
        ASSERT_NE(image, nullptr);
        // Down the cell's middle column: the rows of the white and those of the line.
        Uint32 white = 0, line = 0;
        std::string seen;
        for (Uint32 y = 32; y < 48; ++y)
        {
            const Uint32 pixel = image->GetPixel(12, y) & 0xffffff;
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06x", pixel);
            seen += std::string(" ") + hex;
            bool near = true, dark = true;
            for (const Uint32 shift : {16u, 8u, 0u})
            {
                const int channel = static_cast<int>(pixel >> shift & 0xff);
                near = near && std::abs(channel - static_cast<int>(c.white >> shift & 0xff)) <= 8;
                dark = dark && channel < 0x30;
            }
            white += near;
            line += dark;
        }
        EXPECT_GE(white, 10u) << c.name << seen;
        EXPECT_GE(line, 3u) << c.name << seen;
    }
    overlay->Shutdown();
    frameWork.RemoveSystemService(textures);
    driver->DeleteTextures(1, &name);
}

// The underground view colours the ground by its water service; a city without a water
// simulation shows every cell unserved, in the fourth colour, and the surface view none.
TEST_F(TerrainPixels, TheUndergroundViewColoursTheGroundByItsWaterService)
{
    const float projection[16] = {1.0f / 64, 0,         0, 0, 0,  0,  -0.001f, 0,
                                  0,         1.0f / 32, 0, 0, -1, -1, 0,       1};
    PaintBlueInWhiteLight();
    const auto draw = [&](bool underground)
    {
        terrain->SetUndergroundView(underground);
        driver->MatrixMode(kKWGDriverMatrix_Projection);
        driver->LoadMatrixf(projection);
        driver->MatrixMode(kKWGDriverMatrix_ModelView);
        driver->ClearColor(1, 0, 1, 1);
        driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
        context.drawLayer = kVYRRenderHookBeforeStatic;
        EXPECT_TRUE(terrain->GetView()->Draw(context));
        EXPECT_EQ(driver->GetError(), 0u);
        return Capture();
    };
    const cKWRefPtr<cIKWBitmap> surface = draw(false);
    const cKWRefPtr<cIKWBitmap> below = draw(true);
    terrain->SetUndergroundView(false);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(below, nullptr);
    for (const auto& [x, y] : {std::pair{4u, 4u}, {12u, 40u}, {28u, 60u}})
    {
        const Uint32 ground = surface->GetPixel(x, y) & 0xffffff;
        const Uint32 tinted = below->GetPixel(x, y) & 0xffffff;
        // The unserved colour (red 0xb6, green 0x77, blue 0x74 at 0x66) over the blue ground.
        EXPECT_GT(tinted >> 16 & 0xff, (ground >> 16 & 0xff) + 0x40)
            << std::hex << ground << " " << tinted;
        EXPECT_LT(tinted & 0xff, ground & 0xff) << std::hex << ground << " " << tinted;
    }
    EXPECT_EQ(below->GetPixel(48, 32) & 0xffffff, 0xff00ffu) << "nothing beyond the tile";
}

namespace
{

// The view's pictures of the water, set for a test and given back after it: one water colour at
// every depth, no shading that lightens it.
class cWaterPictures
{
public:
    explicit cWaterPictures(Uint32 colour)
    {
        sTRNViewData& data = TRNGetViewData();
        mGradient = data.waterGradient;
        mShading = data.waterShading;
        data.waterGradient = {1, 8, std::vector<Uint32>(8, colour)};
        data.waterShading = {1, 1, {0}};
    }
    ~cWaterPictures()
    {
        TRNGetViewData().waterGradient = mGradient;
        TRNGetViewData().waterShading = mShading;
    }

private:
    sTRNImage mGradient;
    sTRNImage mShading;
};

// A 2 x 2 texture of one colour, sampled nearest, held as the texture manager hands it out.
class cSolidTexture
{
public:
    cSolidTexture(cIKWGDriver& driver, Uint32 argb) : mDriver(driver)
    {
        mNames[0] = driver.CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
        const Uint32 texels[4] = {argb, argb, argb, argb};
        driver.UpdateTexture(mNames[0], 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGRA,
                             kKWGDriverType_UnsignedByte, 0, texels);
        driver.TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter,
                             kKWGDriverTextureValue_Nearest);
        texture.names = mNames;
        texture.nameCount = 1;
        texture.refCount = 100;
    }
    cSolidTexture(const cSolidTexture&) = delete;
    cSolidTexture& operator=(const cSolidTexture&) = delete;
    ~cSolidTexture() { mDriver.DeleteTextures(1, mNames); }

    cVYRTexture texture;

private:
    cIKWGDriver& mDriver;
    Uint32 mNames[1] = {};
};

// The sea 10 m under the flat ground, and the first two columns of vertices 30 m under the sea:
// cell column 0 is deep water, beyond the shore at column 2 the ground stays dry.
void _SinkTheFirstColumns(cTRNTerrain& terrain, cKWMessageServer& messages)
{
    const Float32 sea = terrain.GetVertexAltitude(2, 2) - 10.0f;
    ASSERT_TRUE(terrain.SetSeaLevel(sea));
    terrain.SetRectAltitude({0, 0, 1, static_cast<Sint32>(terrain.GetCellCountZ())}, sea - 30.0f,
                            true, 0);
    messages.ProcessQueue(100000);
}

// The window 128 m across and 64 m down, cleared to magenta, as the tests above draw it.
void _ClearToMagenta(cIKWGDriver& driver)
{
    const float projection[16] = {1.0f / 64, 0,         0, 0, 0,  0,  -0.001f, 0,
                                  0,         1.0f / 32, 0, 0, -1, -1, 0,       1};
    driver.MatrixMode(kKWGDriverMatrix_Projection);
    driver.LoadMatrixf(projection);
    driver.MatrixMode(kKWGDriverMatrix_ModelView);
    driver.ClearColor(1, 0, 1, 1);
    driver.Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
}

} // namespace

// Ground lowered under the sea fills with water, which the water pass draws over it in the
// water's colour; the ground above the sea keeps its own, and the dry ground gets no water.
TEST_F(TerrainPixels, WaterIsDrawnWhereTheGroundLiesBelowTheSea)
{
    const cWaterPictures pictures(0xff1040c0);
    _SinkTheFirstColumns(*terrain, *messages);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(water->GetDepthByIndex(terrain->GetVertexIndex(0, 2)), 10.0f);
    ASSERT_LE(water->GetDepthByIndex(terrain->GetVertexIndex(3, 2)), 0.0f);

    _ClearToMagenta(*driver);
    context.drawLayer = kVYRRenderHookBeforeStatic;
    ASSERT_TRUE(terrain->GetView()->Draw(context));
    const cKWRefPtr<cIKWBitmap> ground = Capture();
    context.drawLayer = kVYRRenderHookAfterStatic;
    ASSERT_TRUE(terrain->GetView()->Draw(context));
    EXPECT_EQ(driver->GetError(), 0u);
    const cKWRefPtr<cIKWBitmap> both = Capture();
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(both, nullptr);
    // Cell column 0 spans pixels 0 to 8 across; column 3 pixels 24 to 32.
    for (Uint32 y : {8u, 32u, 56u})
    {
        EXPECT_EQ(both->GetPixel(3, y) & 0xffffff, 0x1040c0u) << "water at 3," << y;
        EXPECT_NE(ground->GetPixel(3, y) & 0xffffff, 0x1040c0u) << "no water before its pass";
        EXPECT_EQ(both->GetPixel(28, y), ground->GetPixel(28, y)) << "dry ground at 28," << y;
        EXPECT_NE(both->GetPixel(28, y) & 0xffffff, 0xff00ffu) << "ground at 28," << y;
    }
}

namespace
{

// What a text decal lays on the ground: a picture of its own, here a red square inside a clear
// border, which the decal list asks for each time it draws.
class cRedSquareSource : public cKWRefCountOf<cIVYRDecalSource>
{
public:
    explicit cRedSquareSource(cIKWGDriver& driver) : mDriver(driver)
    {
        mbHeap = true;
        mName = driver.CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 3, 0);
        Uint32 texels[16] = {};
        for (Uint32 y = 1; y < 3; ++y)
            for (Uint32 x = 1; x < 3; ++x)
                texels[4 * y + x] = 0xffff0000;
        driver.UpdateTexture(mName, 0, 0, 0, 4, 4, kKWGDriverPixelFormat_BGRA,
                             kKWGDriverType_UnsignedByte, 0, texels);
    }
    ~cRedSquareSource() override { mDriver.DeleteTextures(1, &mName); }
    bool QueryInterface(Uint32, void**) override { return false; }
    void GetImageSize(Uint32& width, Uint32& height) override { width = height = 4; }
    Uint32 GetCurrentTexture() override { return mName; }

private:
    cIKWGDriver& mDriver;
    Uint32 mName = 0;
};

} // namespace

// A decal laid in the terrain view's first list, as a text decal lays its text, is drawn on the
// ground the view drew: red where its picture is, the ground's own colour away from it.
TEST_F(TerrainPixels, ADecalInTheViewsListIsDrawnOnTheGround)
{
    cVYRRenderSettings settings;
    cStartApp app;
    app.settings = &settings;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    cKWRefPtr<cIVYRDecalShadowList> decals;
    cIKWUnknown* first = terrain->GetView()->GetDecalList(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->QueryInterface(kVYRDecalShadowListIID, decals.AsPPVoid()));
    const cKWRefPtr<cRedSquareSource> source(new cRedSquareSource(*driver));
    // 32 m wide around the centre of cell (1, 1): its red half covers that cell.
    const Float32 centre[2] = {24.0f, 24.0f};
    const Sint32 handle = decals->AddDecalFromSource(source.get(), centre, 32.0f, 0.0f);
    ASSERT_NE(handle, kVYRNoDecal);
    // The ground's light drives the decal's colour: unlit ground would keep it dark.
    PaintBlueInWhiteLight();

    _ClearToMagenta(*driver);
    context.drawLayer = kVYRRenderHookBeforeStatic;
    ASSERT_TRUE(terrain->GetView()->Draw(context));
    const cKWRefPtr<cIKWBitmap> plain = Capture();
    auto* list = static_cast<cVYRDecalShadowList*>(decals.get());
    ASSERT_TRUE(list->GetRenderLayer()->Draw(context));
    EXPECT_EQ(driver->GetError(), 0u);
    const cKWRefPtr<cIKWBitmap> marked = Capture();
    decals->Remove(handle);
    KWSetApplication(nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(marked, nullptr);
    // Cell (1, 1): pixels 8 to 16 across, 32 to 48 from the top.
    const Uint32 ground = plain->GetPixel(12, 40) & 0xffffff;
    const Uint32 red = marked->GetPixel(12, 40) & 0xffffff;
    EXPECT_NE(ground, 0xff00ffu);
    EXPECT_GT(red >> 16 & 0xff, (ground >> 16 & 0xff) + 60) << std::hex << ground << " " << red;
    EXPECT_LE(red >> 8 & 0xff, (ground >> 8 & 0xff)) << std::hex << ground << " " << red;
    EXPECT_LE(red & 0xff, (ground & 0xff)) << std::hex << ground << " " << red;
    for (const auto& [x, y] : {std::pair{28u, 40u}, {12u, 8u}, {4u, 60u}})
        EXPECT_EQ(marked->GetPixel(x, y), plain->GetPixel(x, y)) << x << "," << y;
}

// Seen from the side, across the map edge the camera faces: the tile stands on a wall from its
// ground down to altitude 0, and nothing is drawn above the ground or beside the tile.
TEST_F(TerrainPixels, TheMapEdgeFacingTheCameraIsClosedByAWallDownToZero)
{
    // World x 0 to 128 m across the window, altitude 0 to 100 m up it; z only sets the depth.
    const float projection[16] = {1.0f / 64, 0, 0, 0, 0, 1.0f / 50, 0, 0,
                                  0,         0, -0.001f, 0, -1, -1, 0, 1};
    driver->MatrixMode(kKWGDriverMatrix_Projection);
    driver->LoadMatrixf(projection);
    driver->MatrixMode(kKWGDriverMatrix_ModelView);
    driver->ClearColor(1, 0, 1, 1);
    driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    const Float32 ground = terrain->GetVertexAltitude(2, 2);
    ASSERT_GT(ground, 20.0f);
    ASSERT_LT(ground, 80.0f);
    context.drawLayer = kVYRRenderHookBeforeStatic;
    ASSERT_TRUE(terrain->GetView()->Draw(context));
    EXPECT_EQ(driver->GetError(), 0u);
    const cKWRefPtr<cIKWBitmap> image = Capture();
    ASSERT_NE(image, nullptr);
    // The capture's rows run from the top: altitude a lies at row 64 - 0.64 a.
    const auto row = [](Float32 altitude) { return static_cast<Uint32>(64.0f - 0.64f * altitude); };
    constexpr Uint32 kMagenta = 0xff00ff;
    for (Uint32 x : {4u, 16u, 28u})
    {
        EXPECT_NE(image->GetPixel(x, row(ground * 0.5f)) & 0xffffff, kMagenta) << "wall at " << x;
        EXPECT_NE(image->GetPixel(x, row(2.0f)) & 0xffffff, kMagenta) << "wall foot at " << x;
        EXPECT_EQ(image->GetPixel(x, row(ground + 10.0f)) & 0xffffff, kMagenta) << "sky at " << x;
    }
    EXPECT_EQ(image->GetPixel(48, row(ground * 0.5f)) & 0xffffff, kMagenta) << "beside the tile";
}

// With the grid shown, the grid texture lies over the ground once on every 16 m cell, in the
// lit colour, blended by its alpha: here the left half of each cell is the grid's white, the
// right half keeps the ground's blue.
TEST_F(TerrainPixels, TheShownGridLiesOnceOnEveryCell)
{
    // White texels in the left column, clear ones in the right.
    const Uint32 name = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
    const Uint32 texels[4] = {0xffffffff, 0x00000000, 0xffffffff, 0x00000000};
    driver->UpdateTexture(name, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, 0, texels);
    for (Uint32 filter : {kKWGDriverTextureParam_MinFilter, kKWGDriverTextureParam_MagFilter})
        driver->TexParameteri(kKWGDriverTexture2D, filter, kKWGDriverTextureValue_Nearest);
    const cKWRefPtr<cModelTestTextures> textures(new cModelTestTextures());
    textures->byId = {{0xa990b2f0, name}};
    // The view takes the grid texture when it starts.
    sTRNViewData& data = TRNGetViewData();
    cIVYRTextureManager* const kept = data.textures;
    data.textures = textures.get();
    cTRNTerrainView* view = terrain->GetView();
    view->Shutdown();
    ASSERT_TRUE(view->Init(terrain.get()));
    data.textures = kept;
    PaintBlueInWhiteLight();
    const auto draw = [&](bool grid)
    {
        view->SetGridDisplayed(grid);
        _ClearToMagenta(*driver);
        context.drawLayer = kVYRRenderHookBeforeStatic;
        EXPECT_TRUE(view->Draw(context));
        EXPECT_EQ(driver->GetError(), 0u);
        return Capture();
    };
    const cKWRefPtr<cIKWBitmap> plain = draw(false);
    const cKWRefPtr<cIKWBitmap> gridded = draw(true);
    view->SetGridDisplayed(false);
    view->Shutdown();
    ASSERT_TRUE(view->Init(terrain.get()));
    driver->DeleteTextures(1, &name);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(gridded, nullptr);
    // Cells are 8 pixels across: the grid's white in pixels 0 to 3 of each, the blue beyond.
    for (Uint32 x : {1u, 9u, 17u, 25u})
    {
        EXPECT_EQ(plain->GetPixel(x, 24) & 0xffffff, 0x0000ffu) << "no grid at " << x;
        EXPECT_EQ(gridded->GetPixel(x, 24) & 0xffffff, 0xffffffu) << "grid at " << x;
        EXPECT_EQ(gridded->GetPixel(x + 4, 24) & 0xffffff, 0x0000ffu) << "ground at " << x + 4;
    }
}

// The zoom's water texture lies on the water, its colour multiplied by the depth colour.
TEST_F(TerrainPixels, TheZoomsWaterTextureShadesTheWater)
{
    const cWaterPictures pictures(0xff20c080);
    _SinkTheFirstColumns(*terrain, *messages);
    ASSERT_FALSE(HasFatalFailure());
    cSolidTexture grey(*driver, 0xff808080);
    sTRNViewData& data = TRNGetViewData();
    for (cVYRTexture*& texture : data.waterTextures)
        texture = &grey.texture;
    _ClearToMagenta(*driver);
    context.drawLayer = kVYRRenderHookBeforeStatic;
    EXPECT_TRUE(terrain->GetView()->Draw(context));
    context.drawLayer = kVYRRenderHookAfterStatic;
    EXPECT_TRUE(terrain->GetView()->Draw(context));
    EXPECT_EQ(driver->GetError(), 0u);
    const cKWRefPtr<cIKWBitmap> image = Capture();
    for (cVYRTexture*& texture : data.waterTextures)
        texture = nullptr;
    ASSERT_NE(image, nullptr);
    const Uint32 pixel = image->GetPixel(3, 32);
    EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xff), 0x10, 2) << std::hex << pixel;
    EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xff), 0x60, 2) << std::hex << pixel;
    EXPECT_NEAR(static_cast<int>(pixel & 0xff), 0x40, 2) << std::hex << pixel;
}

namespace
{

// The texture service as the shore waves ask it for their list of frames: two frames, opaque
// red and opaque green, held for the test. Each has its mipmap level, as the draw context
// samples textures through their levels.
class cWaveFrameTextures : public cKWSystemService, public cTextureManagerDefaults
{
public:
    explicit cWaveFrameTextures(cIKWGDriver& driver)
        : cKWSystemService(kVYRTextureManagerServiceID, 0), mDriver(driver)
    {
        const Uint32 colours[2] = {0xffff0000, 0xff00ff00};
        for (Uint32 frame = 0; frame < 2; ++frame)
        {
            mNames[frame] = driver.CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 2, 0);
            const Uint32 texels[4] = {colours[frame], colours[frame], colours[frame],
                                      colours[frame]};
            for (Sint32 level = 0; level < 2; ++level)
                driver.UpdateTexture(mNames[frame], level, 0, 0, 2 >> level, 2 >> level,
                                     kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, 0,
                                     texels);
        }
        frames.names = mNames;
        frames.nameCount = 2;
        frames.refCount = 100;
    }
    ~cWaveFrameTextures() override { mDriver.DeleteTextures(2, mNames); }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRTextureManagerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIVYRTextureManager*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out) override
    {
        if (key->type != kVYRTextureResourceType || key->group != cTRNShoreWaves::kTextureGroup ||
            key->instance != cTRNShoreWaves::kTextureInstance)
            return false;
        frames.AddRef();
        *out = &frames;
        return true;
    }

    cVYRTexture frames;

private:
    cIKWGDriver& mDriver;
    Uint32 mNames[2] = {};
};

} // namespace

// A tile 256 m square seen whole from above, 4 m a pixel, with the sea over its western columns:
// one straight shore at x = 80 m for the surf to run along, on a beach 1 m over the sea, below
// the altitude of the surf's landward edge.
class ShoreWavePixels : public TerrainPixels
{
protected:
    Float32 CitySide() const override { return 256.0f; }

    void SetUp() override
    {
        TerrainPixels::SetUp();
        const Float32 sea = terrain->GetVertexAltitude(8, 8) - 1.0f;
        ASSERT_TRUE(terrain->SetSeaLevel(sea));
        terrain->SetRectAltitude({0, 0, 5, static_cast<Sint32>(terrain->GetCellCountZ())},
                                 sea - 30.0f, true, 0);
        messages->ProcessQueue(100000);
    }
    void TearDown() override
    {
        TRNReleaseShoreWaveTunables();
        TerrainPixels::TearDown();
    }

    // The ground and the water, then the surf over them when asked.
    cKWRefPtr<cIKWBitmap> Draw(bool surf)
    {
        const float projection[16] = {1.0f / 128, 0,          0, 0, 0,  0,  -0.001f, 0,
                                      0,          1.0f / 128, 0, 0, -1, -1, 0,       1};
        driver->MatrixMode(kKWGDriverMatrix_Projection);
        driver->LoadMatrixf(projection);
        driver->MatrixMode(kKWGDriverMatrix_ModelView);
        driver->ClearColor(1, 0, 1, 1);
        driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
        context.drawLayer = kVYRRenderHookBeforeStatic;
        EXPECT_TRUE(terrain->GetView()->Draw(context));
        context.drawLayer = kVYRRenderHookAfterStatic;
        EXPECT_TRUE(terrain->GetView()->Draw(context));
        if (surf)
        {
            context.drawLayer = kVYRRenderHookAfterDynamic;
            EXPECT_TRUE(terrain->GetView()->GetShoreWaves()->Draw(context));
        }
        EXPECT_EQ(driver->GetError(), 0u);
        return Capture();
    }
};

// The surf is drawn along the shore over the water and the beach in its line's current frame,
// blended by the lines' alpha; a tick that moves the lines on moves the frame drawn. Without the
// list of frames the strips are drawn untextured, in the vertices' white; with water effects off
// nothing is drawn. Away from the shore the picture keeps the water and the ground.
TEST_F(ShoreWavePixels, SurfAlongTheShoreShowsEachLinesCurrentFrame)
{
    const cWaterPictures pictures(0xff1040c0);
    cTRNShoreWaves* waves = terrain->GetView()->GetShoreWaves();
    ASSERT_NE(waves, nullptr);
    cVYRRenderSettings settings;
    cStartApp app;
    app.settings = &settings;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    const cKWRefPtr<cIKWBitmap> plain = Draw(false);
    ASSERT_NE(plain, nullptr);

    enum class eFrames
    {
        kRedAndGreen,
        kNone,
        kEffectsOff
    };
    for (const eFrames frames : {eFrames::kRedAndGreen, eFrames::kNone, eFrames::kEffectsOff})
    {
        SCOPED_TRACE(static_cast<int>(frames));
        cKWRefPtr<cWaveFrameTextures> textures;
        if (frames == eFrames::kRedAndGreen)
        {
            textures = new cWaveFrameTextures(*driver);
            frameWork.AddSystemService(textures);
        }
        settings.SetBool(cIVYRRenderSettings::kRenderWaterEffects, frames != eFrames::kEffectsOff);
        // Built afresh with the frames the service gives: the list is asked for on the next
        // draw, the lines are rebuilt at the sea-level change that the draw sees first.
        waves->Shutdown();
        ASSERT_TRUE(waves->Init(terrain.get()));
        Draw(true);
        waves->DoMessage(KWCreateMessage(kVYRMessageSeaLevelChanged).get());
        cKWRefPtr<cIKWBitmap> surf = Draw(true);
        ASSERT_NE(surf, nullptr);
        EXPECT_EQ(waves->GetFrameCount(), frames == eFrames::kRedAndGreen ? 2u : 0u);
        ASSERT_FALSE(waves->GetSegments().empty());
        ASSERT_FALSE(waves->GetSegments()[0].lines.empty());
        // The middle of the strip, halfway along its first line.
        const auto& line = waves->GetSegments()[0].lines[0];
        const size_t pair = line.vertices.size() / 4 * 2;
        const Float32 x = (line.vertices[pair].x + line.vertices[pair + 1].x) / 2.0f;
        const Float32 z = (line.vertices[pair].z + line.vertices[pair + 1].z) / 2.0f;
        ASSERT_NEAR(x, 88.0f, 16.0f);
        const Uint32 px = static_cast<Uint32>(x / 4.0f), py = static_cast<Uint32>(z / 4.0f);
        const auto channel = [](Uint32 pixel, int shift) { return pixel >> shift & 0xff; };
        const Uint32 under = plain->GetPixel(px, py);
        for (int round = 0; round < 2; ++round)
        {
            const Uint32 seen = surf->GetPixel(px, py);
            SCOPED_TRACE(testing::Message() << std::hex << "under " << under << ", seen " << seen);
            if (frames == eFrames::kRedAndGreen)
            {
                // Frame 0 red, frame 1 green.
                const int lit = line.frame == 0 ? 16 : 8, dim = line.frame == 0 ? 8 : 16;
                EXPECT_GT(channel(seen, lit), channel(under, lit) + 40) << "frame " << line.frame;
                EXPECT_LE(channel(seen, dim), channel(under, dim) + 2);
            }
            else if (frames == eFrames::kNone)
                for (int shift : {16, 8, 0})
                    EXPECT_GT(channel(seen, shift), channel(under, shift) + 10) << shift;
            else
                EXPECT_EQ(seen, under);
            // Far out at sea and far up the land the picture is as it was.
            for (const auto& [fx, fy] : {std::pair{4u, 32u}, {56u, 32u}})
                EXPECT_EQ(surf->GetPixel(fx, fy), plain->GetPixel(fx, fy)) << fx << "," << fy;
            // Every line's period ends within the tick: each moves to its next frame.
            waves->Tick(2000000);
            surf = Draw(true);
            ASSERT_NE(surf, nullptr);
        }
        waves->Shutdown();
        ASSERT_TRUE(waves->Init(terrain.get()));
        if (textures)
        {
            EXPECT_EQ(textures->frames.refCount, 100u) << "the list is given back";
            frameWork.RemoveSystemService(textures);
        }
    }
    KWSetApplication(nullptr);
}
