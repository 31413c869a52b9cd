// A text laid on the ground as the city's labels are: its texture from the text texture cache,
// placed in a terrain decal list that the city renderer draws, over the game's driver (which
// draws through OpenGL) into an offscreen window.

#include "tests/render/CityStartStandIns.h"
#include "tests/render/DecalStandIns.h"
#include "tests/render/RendererPixelsFixture.h"
#include "tests/render/RendererRig.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"

#include "render/cIVYR3DRender.h"
#include "render/context/cVYRDrawContext.h"
#include "render/decals/cIVYRDecalListOwner.h"
#include "render/decals/cVYRDecalShadowList.h"
#include "render/text/cVYRTextTextureCache.h"
#include "render/view/cVYRViewTransform.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kGroundTextFont = 0xcc1fd62c;
constexpr Uint32 kGroundTextSize = 64;

// Every character 8 pixels wide and 16 high, drawn as a bar over the left half of its cell.
class cGroundBarFont : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return --refCount; }
    Uint32 GetRenderMode() override { return 1; }
    void SetRenderMode(Uint32) override {}
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 8 * length; }
    Uint32 GetCellHeight(Uint32, Uint32) override { return 16; }
    bool DrawText(cIKWBitmap* surface, Sint32 x, Sint32 y, const void*, Uint32 length, Uint32 color,
                  Uint32, const KWRect*, KWPoint*) override
    {
        for (Uint32 i = 0; i < length; ++i)
        {
            const Sint32 left = x + static_cast<Sint32>(8 * i);
            const KWRect bar{left, y, left + 4, y + 16};
            surface->FillRect(color, &bar, nullptr);
        }
        return true;
    }

    Uint32 refCount = 1;
};

class cGroundFontBuilder : public cWinBuilderServiceStandIn
{
public:
    cIKWFont* GetFontStyle(Uint32 id) override { return id == kGroundTextFont ? &font : nullptr; }
    cGroundBarFont font;
};

// Lighting and fog off, over a grey clear colour, at zoom 1 over the city's centre.
class TextDecalPixels : public RendererPixels
{
protected:
    void SetUp() override
    {
        StartDriver(true);
        if (HasFatalFailure())
            return;
        // The decal lists read their settings through the application.
        app.settings = &rig.settings;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        ASSERT_TRUE(frameWork.AddSystemService(builder));
        ASSERT_TRUE(cache->Init());
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDecals, true);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.Start(driver.get(), kGroundTextSize, kGroundTextSize);
        if (HasFatalFailure())
            return;
        rig.render->SetLightingEnabled(false);
        rig.render->SetFogEnabled(false);
        const Float32 grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        rig.render->SetClearColour(grey);
        list->Init(&owner, &terrain, false, false);
        ASSERT_TRUE(
            rig.render->AddRenderHook(list->GetRenderLayer(), kVYRRenderHookAfterStatic, 0));
    }
    void TearDown() override
    {
        if (list->IsInitialised())
        {
            rig.render->RemoveRenderHook(list->GetRenderLayer());
            list->Shutdown();
        }
        text.Reset();
        rig.Stop();
        cache->Shutdown();
        frameWork.RemoveIdleService(cache);
        frameWork.RemoveSystemService(cache);
        cache.Reset();
        frameWork.RemoveSystemService(builder);
        KWSetApplication(nullptr);
        RendererPixels::TearDown();
    }
    // The text's texture from the cache, as a label asks for it, laid 64 metres wide over the
    // city's centre in yellow.
    Sint32 Lay(const std::string& word)
    {
        cVYRCachedTextItem* item = nullptr;
        EXPECT_TRUE(cache->CreateCachedItem(kGroundTextFont, word, &item));
        text.Attach(item);
        cVYRTexture* texture = text ? text->GetTexture() : nullptr;
        EXPECT_TRUE(texture);
        const Float32 centre[2] = {2048.0f, 2048.0f};
        const Sint32 handle = list->AddDecal(texture, centre, 64.0f, 0.0f);
        const Float32 yellow[3] = {1.0f, 1.0f, 0.0f};
        list->SetColour(handle, yellow);
        return handle;
    }
    // A frame's colours at the ground points (x, z): Y for yellow, . for the grey ground, ? for
    // anything else.
    std::string Look(const std::vector<std::pair<Float32, Float32>>& points)
    {
        const std::vector<Uint32> frame = rig.Frame(driver.get(), kGroundTextSize, kGroundTextSize);
        std::string seen;
        if (frame.size() != kGroundTextSize * kGroundTextSize)
            return seen;
        for (const auto& [x, z] : points)
        {
            Vec3 p{x, 0.0f, z};
            rig.render->GetViewTransform()->ProjectToScreen(p);
            EXPECT_TRUE(p.x >= 0 && p.x < kGroundTextSize && p.y >= 0 && p.y < kGroundTextSize)
                << x << ", " << z << " is out of the window";
            const Uint32 pixel = frame[std::clamp(static_cast<Uint32>(std::max(p.y, 0.0f)), 0u,
                                                  kGroundTextSize - 1) *
                                           kGroundTextSize +
                                       std::clamp(static_cast<Uint32>(std::max(p.x, 0.0f)), 0u,
                                                  kGroundTextSize - 1)];
            const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
            seen += r > 0xc0 && g > 0xc0 && b < 0x40               ? 'Y'
                    : r > 0x70 && r < 0x90 && g > 0x70 && g < 0x90 ? '.'
                                                                   : '?';
        }
        return seen;
    }

    cKWRefPtr<cGroundFontBuilder> builder{new cGroundFontBuilder};
    cKWRefPtr<cVYRTextTextureCache> cache{new cVYRTextTextureCache};
    cStartApp app;
    cDecalTerrain terrain{256};
    cFlatGroundDecalOwner owner;
    cKWRefPtr<cVYRDecalShadowList> list{new cVYRDecalShadowList()};
    cKWRefPtr<cVYRCachedTextItem> text;
};

} // namespace

// The two letters of "HI" are bars over the left halves of their 8-pixel cells on a texture of
// 32 by 32, texels 9 to 12 and 17 to 20 across and 7 to 22 down. Laid 64 metres wide from
// (2016, 2016), each texel covers 2 metres: the bars lie across from x = 2034 to 2042 and from
// 2050 to 2058, and down from z = 2030 to 2062. The points looked at lie in the middle of a
// texel run, so the filtering at the bars' edges does not matter.
TEST_F(TextDecalPixels, ALabelsLettersLieOnTheGroundWhereItIsLaid)
{
    const std::vector<std::pair<Float32, Float32>> across = {
        {2022, 2048}, {2030, 2048}, {2038, 2048}, {2046, 2048},
        {2054, 2048}, {2062, 2048}, {2070, 2048}};
    const std::vector<std::pair<Float32, Float32>> down = {
        {2038, 2024}, {2038, 2036}, {2038, 2056}, {2038, 2068}};
    EXPECT_EQ(Look(across), ".......") << "the bare ground";
    ASSERT_NE(Lay("HI"), kVYRNoDecal);
    EXPECT_EQ(Look(across), "..Y.Y..") << "two yellow bars with the ground between and beside";
    EXPECT_EQ(Look(down), ".YY.") << "the first bar, with the ground above and below it";
}
