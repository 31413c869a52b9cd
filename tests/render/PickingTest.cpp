#include "RecordingDriver.h"

#include "render/camera/cVYRCameraControl.h"
#include "render/cIVYRRenderLayer.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewProjection.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{

// Flat ground at height 0 over the city's 4096 x 4096 units only; it may miss the first tries.
class cFlatTerrainHook : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool Draw(cVYRDrawContext&) override { return true; }
    bool Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32,
              Float32 (&outHit)[3]) override
    {
        origins.push_back({origin[0], origin[1], origin[2]});
        if (missesLeft > 0)
        {
            --missesLeft;
            return false;
        }
        if (direction[1] >= 0.0f)
            return false;
        const Float32 t = -origin[1] / direction[1];
        const Float32 x = origin[0] + direction[0] * t;
        const Float32 z = origin[2] + direction[2] * t;
        if (x < 0.0f || z < 0.0f || x > 4096.0f || z > 4096.0f)
            return false;
        outHit[0] = x;
        outHit[1] = 0.0f;
        outHit[2] = z;
        return true;
    }
    int missesLeft = 0;
    std::vector<std::array<Float32, 3>> origins;
};

// A renderer over an 800 x 600 view of a camera at zoom 1 looking at the city's centre.
class Picking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        camera->SetViewSize(800, 600);
        camera->SetZoom(1.0f);
        render->SetViewSize(800, 600);
        render->SetDriver(&driver);
        render->SetViewProjection(projection);
        render->SetCameraControl(camera);
        render->SetRenderSettings(&settings);
        ASSERT_TRUE(render->Init());
        camera->AttachView({2048, 0, 2048}, projection);
        render->MakeCurrent();
        camera->UpdateView(5);
    }
    void TearDown() override
    {
        cVYR3DRender::ClearCurrent();
        camera->DetachView();
        render->Shutdown();
        SetGraphicsDriver(nullptr);
        VYRRendererCleanup();
    }

    cFlatTerrainHook terrainHook;
    cFlatTerrainHook* terrain = &terrainHook;
    cRecordingDriver driver;
    cVYRRenderSettings settings;
    cKWRefPtr<cVYRViewProjection> projection{cVYRViewProjection::New()};
    cKWRefPtr<cVYRCameraControl> camera{cVYRCameraControl::New()};
    cKWRefPtr<cVYR3DRender> render{new cVYR3DRender()};
};

TEST_F(Picking, TerrainPicksRetryRaisedAndFallBackToTheGround)
{
    const Float32 origin[3] = {-100.0f, 100.0f, 500.0f};
    // 45 degrees down, away from the city: the terrain never answers.
    const Float32 away[3] = {-0.70710678f, -0.70710678f, 0.0f};
    const Float32 into[3] = {0.70710678f, -0.70710678f, 0.0f};
    const struct
    {
        const char* name;
        bool hook;
        int misses;
        const Float32* direction;
        bool fallback;
        bool found;
        Float32 x;
        size_t tries;
    } rows[] = {
        {"no terrain view hook", false, 0, into, true, false, 0.0f, 0},
        {"a first hit", true, 0, into, false, true, 0.0f, 1},
        {"a hit from the raised origin", true, 1, into, false, true, 4.0f, 2},
        {"two misses without the fallback", true, 0, away, false, false, 0.0f, 2},
        {"two misses meet the ground plane", true, 0, away, true, true, -200.0f, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        terrain->origins.clear();
        terrain->missesLeft = row.misses;
        render->SetTerrainViewHook(row.hook ? terrain : nullptr);
        const Float32 direction[3] = {row.direction[0], row.direction[1], row.direction[2]};
        Float32 out[3] = {0.0f, 0.0f, 0.0f};
        EXPECT_EQ(render->PickTerrainAlongRay(origin, direction, out, row.fallback, 0), row.found);
        ASSERT_EQ(terrain->origins.size(), row.tries);
        if (row.tries == 2)
            EXPECT_FLOAT_EQ(terrain->origins[1][1], 104.0f);
        if (row.found)
        {
            EXPECT_NEAR(out[0], row.x, 0.001f);
            EXPECT_NEAR(out[1], 0.0f, 0.001f);
        }
    }
}

TEST_F(Picking, GroundPicksRunAlongTheCityBorderOutsideTheCity)
{
    render->SetTerrainViewHook(terrain);
    const Float32 origin[3] = {-100.0f, 100.0f, 500.0f};
    Float32 out[3] = {0.0f, 0.0f, 0.0f};

    // Pointing up never reaches the ground.
    const Float32 up[3] = {0.0f, 0.70710678f, 0.70710678f};
    EXPECT_FALSE(render->PickGroundAlongRay(origin, up, out, 0));

    // Away from the city: the ray is moved onto x = 0.01, where the terrain answers, and the
    // point goes back under the first ray at that altitude.
    const Float32 away[3] = {-0.70710678f, -0.70710678f, 0.0f};
    terrain->origins.clear();
    ASSERT_TRUE(render->PickGroundAlongRay(origin, away, out, 0));
    EXPECT_NEAR(out[0], -200.0f, 0.01f);
    EXPECT_NEAR(out[1], 0.0f, 0.001f);
    EXPECT_NEAR(out[2], 500.0f, 0.01f);
    ASSERT_GE(terrain->origins.size(), 3u);
    EXPECT_FLOAT_EQ(terrain->origins[2][0], 0.01f);

    // Into the city the terrain answers the ray itself.
    const Float32 into[3] = {0.70710678f, -0.70710678f, 0.0f};
    terrain->origins.clear();
    ASSERT_TRUE(render->PickGroundAlongRay(origin, into, out, 0));
    EXPECT_NEAR(out[0], 0.0f, 0.01f);
    EXPECT_EQ(terrain->origins.size(), 1u);

    render->SetTerrainViewHook(nullptr);
    EXPECT_FALSE(render->PickGroundAlongRay(origin, into, out, 0));
}

TEST_F(Picking, TheTerrainViewHookCountsAsAHookUntilRemoved)
{
    EXPECT_FALSE(render->IsRenderHook(terrain));
    render->SetTerrainViewHook(terrain);
    EXPECT_TRUE(render->IsRenderHook(terrain));
    EXPECT_TRUE(render->RemoveRenderHook(terrain));
    EXPECT_EQ(render->GetTerrainViewHook(), nullptr);
    EXPECT_FALSE(render->IsRenderHook(terrain));
}

TEST_F(Picking, TheViewFocusIsTheMeanOfTheCentrePicks)
{
    cVYRViewTransform& view = *render->GetViewTransform();
    // Without a terrain view hook nothing is hit: a radius of 1 round the kept focus.
    view.focusCentre = {1000.0f, 0.0f, 3000.0f};
    render->UpdateViewFocus();
    EXPECT_FLOAT_EQ(view.focusRadius, 1.0f);
    EXPECT_EQ(std::vector<Float32>(view.focusBox, view.focusBox + 4),
              (std::vector<Float32>{999.0f, 2999.0f, 1001.0f, 3001.0f}));

    render->SetTerrainViewHook(terrain);
    Float32 centre[3];
    ASSERT_TRUE(render->PickTerrainAtScreen(400, 300, centre, true, 0));
    Float32 corner[3];
    ASSERT_TRUE(render->PickTerrainAtScreen(800, 600, corner, true, 0));
    render->UpdateViewFocus();
    // The four probes lie symmetrically round the centre pixel.
    EXPECT_NEAR(view.focusCentre.x, centre[0], 0.5f);
    EXPECT_NEAR(view.focusCentre.z, centre[2], 0.5f);
    const Float32 radius = std::max(std::fabs(corner[2] - view.focusCentre.z),
                                    std::fabs(corner[0] - view.focusCentre.x));
    EXPECT_NEAR(view.focusRadius, radius, 0.01f);
    EXPECT_GT(view.focusRadius, 1.0f);
    EXPECT_NEAR(view.focusBox[0], std::max(view.focusCentre.x - radius, 0.0f), 0.01f);
    EXPECT_NEAR(view.focusBox[3], std::min(view.focusCentre.z + radius, 4096.0f), 0.01f);
}

TEST_F(Picking, AFocusBoxIsClampedToTheCity)
{
    cVYRViewTransform& view = *render->GetViewTransform();
    view.focusCentre = {4096.5f, 0.0f, -3.0f};
    render->UpdateViewFocus();
    EXPECT_EQ(std::vector<Float32>(view.focusBox, view.focusBox + 4),
              (std::vector<Float32>{4095.5f, 0.0f, 4096.0f, 0.0f}));
}

} // namespace
