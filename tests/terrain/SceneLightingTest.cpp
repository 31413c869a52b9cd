// The city's terrain under the city renderer's own scene lighting, drawn over an offscreen OpenGL
// window: at midnight the ground takes the night's colour, at noon the day's; with shadows on, a
// raised vertex relights the ground along its shadow.

#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/KWMessages.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "render/cIVYRTextureManager.h"
#include "render/lighting/cVYRLightingManager.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/TRNViewData.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/render/RendererRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

// The renderer over a 64 x 64 window looking at the middle of a whole tile of flat ground,
// which one plain grey texture covers everywhere.
class SceneLighting : public OpenGLDrawing
{
protected:
    void SetUp() override
    {
        OpenGLDrawing::SetUp();
        if (HasFatalFailure())
            return;
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        messages->Init();
        commands->Init();
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.Start(driver.get(), 64, 64);
        if (HasFatalFailure())
            return;
        rig.render->SetFogEnabled(false);
        rig.render->SetBackingStoreEnabled(false);
        // The terrain comes after the renderer, whose layers its view joins.
        city = new cVYRCity();
        city->SetCitySize(4096, 4096);
        terrain = new cTRNTerrain();
        water = new cTRNSurfaceWater();
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = static_cast<cITRNTerrain*>(terrain.get());
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] =
            static_cast<cITRNSurfaceWater*>(water.get());
        ASSERT_TRUE(terrain->Init());
        terrain->OnPostCityInit();
        messages->ProcessQueue(100000);
        PaintGrey();
        lighting = dynamic_cast<cVYRLightingManager*>(rig.render->GetSceneLighting());
        ASSERT_NE(lighting, nullptr) << "the renderer makes its scene lighting at Init";
        savedTunables = VYRLightingTunables();
        VYRLightingTunables().nightColour[0] = kNight[0];
        VYRLightingTunables().nightColour[1] = kNight[1];
        VYRLightingTunables().nightColour[2] = kNight[2];
        lighting->LoadTunables(nullptr);
        lighting->SetTerrain(terrain.get());
        // OpenGL's own light 0 adds the vertex colour times the angle of whatever normal was
        // current; without its diffuse share the ambient light alone lights the ground.
        cIKWGDriverLighting* lights = nullptr;
        ASSERT_TRUE(KWQuery(driver.get(), kKWGDriverLightingIID, &lights));
        const float black[4] = {0, 0, 0, 1};
        lights->SetLightColor(0, nullptr, black, black);
        lights->Release();
    }
    void TearDown() override
    {
        VYRLightingTunables() = savedTunables;
        sTRNViewData& data = TRNGetViewData();
        for (Uint32 zoom = 0; zoom < 5; ++zoom)
        {
            data.groundTextures[zoom].clear();
            data.texturesLoaded[zoom] = false;
        }
        if (terrain)
            terrain->Shutdown();
        if (water)
            water->Shutdown();
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemSurfaceWater] = nullptr;
        terrain.Reset();
        water.Reset();
        city.Reset();
        rig.Stop();
        commands->Shutdown();
        messages->Shutdown();
        frameWork.RemoveSystemService(commands);
        frameWork.RemoveSystemService(messages);
        OpenGLDrawing::TearDown();
    }

    // A light grey texture at index 3 of every zoom's table, laid wholly on every vertex.
    void PaintGrey()
    {
        greyName = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 2, 2, 1, 0);
        const Uint32 texels[4] = {0xffc8c8c8, 0xffc8c8c8, 0xffc8c8c8, 0xffc8c8c8};
        driver->UpdateTexture(greyName, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGRA,
                              kKWGDriverType_UnsignedByte, 0, texels);
        grey.names = &greyName;
        grey.nameCount = 1;
        grey.refCount = 100;
        sTRNViewData& data = TRNGetViewData();
        data.textureSet = terrain->GetTerrainType();
        data.textureMapSize = 8;
        for (Uint32 zoom = 0; zoom < 5; ++zoom)
        {
            data.groundTextures[zoom].assign(8, nullptr);
            data.groundTextures[zoom][3] = &grey;
            data.texturesLoaded[zoom] = true;
        }
        for (Uint32 z = 0; z <= terrain->GetCellCountZ(); ++z)
            for (Uint32 x = 0; x <= terrain->GetCellCountX(); ++x)
            {
                auto& vertex =
                    const_cast<sTRNVertex&>(terrain->GetVertices()[terrain->GetVertexIndex(x, z)]);
                for (auto& layer : vertex.textureLayers)
                    layer = {0, 0};
                vertex.textureLayers[0] = {3, 255};
            }
        terrain->GetView()->MarkTextureRowsDirty(0, terrain->GetCellCountZ() - 1);
    }

    // The window's middle pixel after a whole frame at that hour, as the clock sets it.
    Uint32 GroundAt(Float32 hour)
    {
        lighting->SetHour(hour);
        messages->ProcessQueue(100000);
        const std::vector<Uint32> pixels = rig.Frame(driver.get(), 64, 64);
        EXPECT_EQ(driver->GetError(), 0u);
        return pixels.size() == 64u * 64u ? pixels[32 * 64 + 32] : 0;
    }

    static constexpr Float32 kNight[3] = {0.25f, 0.5f, 0.75f};

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    sRendererRig rig;
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cTRNTerrain> terrain;
    cKWRefPtr<cTRNSurfaceWater> water;
    cVYRLightingManager* lighting = nullptr;
    sVYRLightingTunables savedTunables;
    Uint32 greyName = 0;
    cVYRTexture grey;
};

} // namespace

// Each channel of the ground at midnight is the noon's times the night colour's, and the next
// noon draws the ground as the first did.
TEST_F(SceneLighting, TheGroundTakesTheNightsLightAtMidnight)
{
    const Uint32 noon = GroundAt(12.0f);
    const Uint32 night = GroundAt(0.0f);
    EXPECT_TRUE(lighting->IsNight());
    const Uint32 nextNoon = GroundAt(12.0f);
    EXPECT_EQ(nextNoon, noon) << std::hex << noon << " " << nextNoon;
    for (int channel = 0; channel < 3; ++channel)
    {
        const int shift = 16 - 8 * channel;
        const Float32 day = static_cast<Float32>(noon >> shift & 0xff);
        const Float32 dark = static_cast<Float32>(night >> shift & 0xff);
        EXPECT_GT(day, 60.0f) << "channel " << channel << " " << std::hex << noon;
        EXPECT_NEAR(dark, day * kNight[channel], 3.0f)
            << "channel " << channel << " " << std::hex << noon << " " << night;
    }
}

// With shadows on, raising a vertex makes the ground relight not only the vertex but the line
// of vertices its shadow now falls on, away from the sun along x, before the next frame.
TEST_F(SceneLighting, ARaisedVertexRelightsTheGroundAlongItsShadow)
{
    cStartApp app;
    app.settings = &rig.settings;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    rig.settings.SetInt(cIVYRRenderSettings::kShadowQuality, 2);
    SendGameMessageNow(kVYRMessageRenderSettingsChanged);
    messages->ProcessQueue(100000);
    ASSERT_TRUE(lighting->AreShadowsEnabled());
    GroundAt(12.0f);
    cTRNTerrainView* view = terrain->GetView();
    KWRect pending;
    EXPECT_FALSE(view->IsLightingPending(pending)) << "the frame took the light colours";

    const Uint32 x = 100, z = 100;
    terrain->SetVertexAltitude(x, z, terrain->GetVertexAltitude(x, z) + 100.0f);
    const KWRect raised{static_cast<Sint32>(x), static_cast<Sint32>(z), static_cast<Sint32>(x),
                        static_cast<Sint32>(z)};
    terrain->NotifyChanged(true, false, &raised, 0);
    messages->ProcessQueue(100000);
    KWSetApplication(nullptr);
    ASSERT_TRUE(view->IsLightingPending(pending));
    // The shadow drops 16 x 0.7 m a vertex: 100 m of it covers the eight vertices beyond.
    EXPECT_EQ(pending.left, 100);
    EXPECT_EQ(pending.top, 100);
    EXPECT_EQ(pending.right, 108);
    EXPECT_EQ(pending.bottom, 100);
}
