// The route ribbons as the game shows them: a path overlay hooked into the city renderer after
// the moving things, as the query tool hooks it, drawn by the renderer's own frame through the
// game's camera, on the driver the game starts by default and on the OpenGL driver.

#include "tests/render/CityStartStandIns.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/RendererPixelsFixture.h"
#include "tests/render/RendererRig.h"

#include "render/overlays/cVYRCellOverlay.h"
#include "render/renderer/cVYR3DRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr Uint32 kWidth = 64;
constexpr Uint32 kHeight = 64;

class RouteOverlayPixels : public RendererPixels, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The overlay takes whether it blends from the application's render settings.
        app.settings = &rig.settings;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        StartDriver(GetParam());
        if (HasFatalFailure())
            return;
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        // Zoom 3: the camera looks down at the ground as the game's does, a few pixels a unit.
        rig.Start(driver.get(), kWidth, kHeight, 3.0f);
        if (HasFatalFailure())
            return;
        rig.render->SetLightingEnabled(false);
        rig.render->SetFogEnabled(false);
        overlay = new cVYRCellOverlay();
        ASSERT_TRUE(overlay->EnsureBuilt());
        ASSERT_TRUE(rig.render->AddRenderHook(overlay.get(), kVYRRenderHookAfterDynamic, 1000));
    }
    void TearDown() override
    {
        if (overlay)
            rig.render->RemoveRenderHook(overlay.get());
        overlay.Reset();
        rig.Stop();
        KWSetApplication(nullptr);
        RendererPixels::TearDown();
    }

    // The frame's pixel where the world point shows.
    Uint32 At(const std::vector<Uint32>& frame, Vec3 p)
    {
        rig.render->GetViewTransform()->ProjectToScreen(p);
        const Sint32 x = static_cast<Sint32>(std::lround(p.x));
        const Sint32 y = static_cast<Sint32>(std::lround(p.y));
        if (x < 0 || y < 0 || x >= Sint32(kWidth) || y >= Sint32(kHeight) ||
            frame.size() != kWidth * kHeight)
        {
            ADD_FAILURE() << "off the view: " << x << "," << y;
            return 0;
        }
        return frame[y * kWidth + x];
    }

    cStartApp app;
    cKWRefPtr<cVYRCellOverlay> overlay;
};

Uint32 Red(Uint32 pixel)
{
    return pixel >> 16 & 0xff;
}

} // namespace

// Routes whichever way they run, straight or turning, show on the black ground in their colour
// along their middle and end in an arrow head, and nothing lies beside them; the opaque line
// shows at full strength and a quiet, fainter one blended over the ground.
TEST_P(RouteOverlayPixels, RoutesShowAlongTheirWayEndingInArrows)
{
    // The routes' half width up to zoom 3.
    overlay->SetWidth(2.0f);
    const struct
    {
        const char* name;
        Uint32 colour;
        std::vector<Vec3> points;
        // A point on the line's middle, one on the arrow head short of its tip, one beside.
        Vec3 on, arrow, beside;
    } cases[] = {
        {"along x, busy",
         0xffff0000u,
         {{2042, 0, 2046}, {2054, 0, 2046}},
         {2043, 0, 2046},
         {2051, 0, 2046},
         {2043, 0, 2050}},
        {"back along x, quiet",
         0x3fff0000u,
         {{2054, 0, 2051}, {2042, 0, 2051}},
         {2053, 0, 2051},
         {2045, 0, 2051},
         {2053, 0, 2055}},
        {"along z, then turning along x",
         0xffff0000u,
         {{2044, 0, 2040}, {2044, 0, 2050}, {2054, 0, 2050}},
         {2044, 0, 2042},
         {2051, 0, 2050},
         {2049, 0, 2044}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        overlay->Clear();
        overlay->BeginPath(c.colour, 3.0f, cVYRCellOverlay::kArrowAtLast);
        for (const Vec3& p : c.points)
            overlay->AddPoint(p);
        // Nothing of the city covers the view: the buffer keeps what an earlier frame drew.
        driver->Clear(kKWGDriverClearColor);
        const std::vector<Uint32> frame = rig.Frame(driver.get(), kWidth, kHeight);
        ASSERT_EQ(frame.size(), kWidth * kHeight);
        const Uint32 alpha = c.colour >> 24;
        for (const Vec3& p : {c.on, c.arrow})
        {
            const Uint32 pixel = At(frame, p);
            EXPECT_NEAR(int(Red(pixel)), int(alpha), 3) << std::hex << pixel;
            EXPECT_EQ(pixel & 0xffff, 0u) << std::hex << pixel;
        }
        EXPECT_EQ(At(frame, c.beside), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, RouteOverlayPixels, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "DirectXLayer" : "OpenGL"; });
