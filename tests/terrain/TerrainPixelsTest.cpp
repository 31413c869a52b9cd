// The terrain drawn by the OpenGL driver in a headless window: the ground shows where the tile
// lies and nowhere else.

#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWMessageServer.h"
#include "render/cIVYR3DRender.h"
#include "render/context/cVYRDrawContext.h"
#include "render/view/cVYRViewTransform.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "tests/gfx/OpenGLTestSupport.h"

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
        city->SetCitySize(64.0f, 64.0f);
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
