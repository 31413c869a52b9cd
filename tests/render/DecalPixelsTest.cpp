/*
 * Draws two overlapping shadow decals with a real OpenGL driver and reads pixels back, to show
 * that ground under both is darkened once and not twice. The fixture starts a renderer, then hands
 * the decal list a flat terrain, fixed lighting and a white mask texture. The test adds the
 * decals, clears to grey, draws the list and captures the window. The list works with objects that
 * the fixture owns, so it is shut down before they go.
 */
#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/render/DecalStandIns.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RendererRig.h"

#include "framework/cKWFrameWork.h"
#include "render/context/cVYRDrawContext.h"
#include "render/decals/cIVYRDecalListOwner.h"
#include "render/decals/cIVYRShadowLighting.h"
#include "render/decals/cVYRDecalShadowList.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "render/view/cVYRViewTransform.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

namespace
{

constexpr Uint32 kPixelShadowKey = 0x6001;
constexpr Uint32 kPixelMaskId = 0xaa592b77;

// Black shadows at half alpha, at full strength everywhere.
class cPixelLighting : public cIVYRShadowLighting
{
public:
    void GetShadowValues(Float32& alpha, Float32& fraction, Float32 (&rgb)[3]) override
    {
        alpha = 0.5f;
        fraction = 0.0f;
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
    }
    Float32 GetShadowStrength(Float32, Float32) override { return 1.0f; }
    void GetSunDirection(Float32 (&d)[3]) override { d[0] = d[1] = d[2] = -1.0f; }
    // Returns false with the matrix left unwritten, so a caller must not read it.
    bool ComputeShadowProjection(Uint32, const void*, const Float32*, const void*,
                                 Float32 (&)[16]) override
    {
        return false;
    }
    bool ComputeShadowCells(Uint32, const void*, const Float32 (&)[6], Sint32 (&)[4]) override
    {
        return false;
    }
};

class cPixelTextures : public cModelTestTextures
{
public:
    // Reports 4 x 4 whatever texture is asked about. This has to agree with the size of the mask
    // uploaded in SetUp.
    void GetTextureInfo(cVYRTexture*, cVYRTextureInfo* info) override
    {
        info->width = 4;
        info->height = 4;
    }
};

// Shadows over the city's centre on the 64 x 64 window, drawn by the simple pass: black at half
// alpha through a white mask, over a grey ground.
class DecalPixels : public OpenGLDrawing
{
protected:
    void SetUp() override
    {
        OpenGLDrawing::SetUp();
        app.settings = &rig.settings;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        // The settings get their values before the renderer starts and the list is initialised, so
        // both begin with shadows switched on.
        rig.settings.SetBool(cIVYRRenderSettings::kRenderShadows, true);
        rig.settings.SetInt(cIVYRRenderSettings::kShadowQuality, 2);
        rig.Start(driver.get(), 64, 64);
        // A fatal assertion inside Start leaves only Start itself. Without this check the lines
        // below would go on with a renderer that did not come up.
        if (HasFatalFailure())
            return;
        // Light and fog would alter the grey levels, which the test compares to within 2.
        rig.render->SetLightingEnabled(false);
        rig.render->SetFogEnabled(false);
        const Uint8 white[4 * 4 * 4] = {
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        driver->GenTextures(1, &mask);
        driver->BindTexture(kKWGDriverTexture2D, mask);
        driver->TexImage2D(kKWGDriverTexture2D, 0, kKWGDriverInternalFormat_RGBA8, 4, 4, 0,
                           kKWGDriverPixelFormat_RGBA, kKWGDriverType_UnsignedByte, white);
        // The lookup by id and the lookup by shadow key both end at the one mask texture.
        textures->byId = {{kPixelMaskId, mask}};
        textures->byKey = {{kPixelShadowKey, mask}};
        frameWork.AddSystemService(textures);
        list->Init(&owner, &terrain, false, false);
        list->SetShadowLighting(&lighting);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp returned early. The list goes first because it
        // was given the addresses of the terrain, the owner and the lighting.
        list->Shutdown();
        list.Reset();
        frameWork.RemoveSystemService(textures);
        // Still 0 when SetUp left before GenTextures. The deletion needs the driver, so it comes
        // before the rig and the base class stop.
        if (mask)
            driver->DeleteTextures(1, &mask);
        rig.Stop();
        // The application is a member of the fixture, so the global pointer would dangle once the
        // fixture is destroyed.
        KWSetApplication(nullptr);
        OpenGLDrawing::TearDown();
    }
    // The red channel of the pixel over the ground point.
    Uint32 RedAt(const cKWRefPtr<cIKWBitmap>& image, Float32 x, Float32 z)
    {
        // ProjectToScreen replaces the ground point with its window position in place. The point
        // must land inside the window, since a negative coordinate has no defined conversion to
        // Uint32.
        Vec3 p{x, 0.0f, z};
        rig.render->GetViewTransform()->ProjectToScreen(p);
        return (image->GetPixel(static_cast<Uint32>(p.x), static_cast<Uint32>(p.y)) >> 16) & 0xff;
    }

    sRendererRig rig;
    cStartApp app;
    cDecalTerrain terrain{256};
    cFlatGroundDecalOwner owner;
    cPixelLighting lighting;
    cKWRefPtr<cPixelTextures> textures{new cPixelTextures()};
    cKWRefPtr<cVYRDecalShadowList> list{new cVYRDecalShadowList()};
    Uint32 mask = 0;
};

} // namespace

TEST_F(DecalPixels, TwoOverlappingShadowsDarkenTheOverlapOnce)
{
    // Cells 126 to 128 and 127 to 129 across, 127 to 129 down: they share cells 127 and 128.
    const Float32 left[2] = {2040.0f, 2048.0f};
    const Float32 right[2] = {2056.0f, 2048.0f};
    ASSERT_NE(list->AddShadowDecalById(kPixelShadowKey, left, 32.0f, 0.0f, false), kVYRNoDecal);
    ASSERT_NE(list->AddShadowDecalById(kPixelShadowKey, right, 32.0f, 0.0f, false), kVYRNoDecal);
    // No ground is drawn beforehand: the clear colour is the ground, 0.5 x 255 or about 128 in
    // red.
    driver->ClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    driver->ClearDepth(1.0);
    driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
    // the renderer's frame would have loaded the view projection
    rig.render->UseViewProjection();
    EXPECT_TRUE(list->Draw(*rig.render->GetDrawContext()));
    EXPECT_EQ(list->GetShadowCount(), 2u);
    EXPECT_EQ(driver->GetError(), 0u);
    const cKWRefPtr<cIKWBitmap> image = Capture();
    ASSERT_TRUE(image);
    // z 2010 lies in row 125, above the shadows' rows 127 to 129, so this pixel keeps the clear
    // colour.
    const Uint32 ground = RedAt(image, 2048.0f, 2010.0f);
    // x 2024 is the middle of cell 126, which only the left shadow covers. Below, x 2048 is the
    // border of the shared cells 127 and 128, and x 2072 the middle of cell 129, which only the
    // right one covers.
    const Uint32 one = RedAt(image, 126.5f * 16.0f, 128.5f * 16.0f);
    const Uint32 both = RedAt(image, 128.0f * 16.0f, 128.5f * 16.0f);
    const Uint32 other = RedAt(image, 129.5f * 16.0f, 128.5f * 16.0f);
    EXPECT_NEAR(static_cast<int>(ground), 128, 2);
    EXPECT_LT(one, ground) << "a shadow darkens the ground";
    // Black at half alpha takes 128 to about 64, and a second time to about 32, so a tolerance of
    // 2 tells one darkening from two.
    EXPECT_NEAR(static_cast<int>(both), static_cast<int>(one), 2) << "the overlap only once";
    EXPECT_NEAR(static_cast<int>(other), static_cast<int>(one), 2);
}
