// What the terrain answers about where things may go and what must be redrawn: the footprint
// test of a placer, the edges that face the camera, and the edge check held back while a window
// holds the mouse.

#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "framework/cKWSystemService.h"
#include "render/context/cVYRDrawContext.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "terrain/cITRNFootprintPlacer.h"
#include "terrain/view/cTRNTerrainView.h"
#include "tests/terrain/TerrainFixture.h"
#include "tests/ui/WinMgrStandIn.h"
#include "ui/window/KWWin.h"

#include <cmath>
#include <functional>

namespace
{

// Asks a share of each square's vertices to pass its own test.
class cTestPlacer final : public cITRNFootprintPlacer
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kTRNFootprintPlacerIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cITRNFootprintPlacer*>(this);
        return true;
    }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    Float32 GetFootprintFraction(Uint32 rectangle) const override { return fraction[rectangle]; }
    bool IsFootprintVertexFit(Uint32 rectangle, Uint32 index) const override
    {
        return fits(rectangle, index);
    }

    Float32 fraction[2] = {1.0f, 1.0f};
    std::function<bool(Uint32, Uint32)> fits = [](Uint32, Uint32) { return true; };
};

// Anything that is not a placer.
class cNotAPlacer final : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
};

class cCaptureWinMgr final : public cKWSystemService, public cWinMgrStandIn
{
public:
    cCaptureWinMgr() : cKWSystemService(kKWWinMgrDefaultSysServiceID, 1250000) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinMgrIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWWinMgr*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
};

constexpr Float32 kPi = 3.14159265f;

} // namespace

class cTerrainPlacement : public cTerrainTest
{
protected:
    void TearDown() override
    {
        VYRSetCurrentViewTransform(nullptr);
        cTerrainTest::TearDown();
    }
};

// A 64-cell tile is 1024 m across; the outer square reaches 330 m from the centre, the inner
// 224 m.
TEST_F(cTerrainPlacement, AFootprintMustLieOnTheTileAndSuitThePlacer)
{
    StartTerrain(64);
    Flat(50.0f);
    cTestPlacer placer;
    struct sCase
    {
        Float32 x, z, angle;
        bool fits;
    } const cases[] = {
        {512, 512, 0, true},
        {331, 693, 0, true},
        {329, 512, 0, false},
        {512, 695, 0, false},
        // Turned by an eighth, the corners reach 467 m out.
        {512, 512, kPi / 4, true},
        {440, 512, kPi / 4, false},
        {560, 560, kPi / 2, true},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(terrain->TestFootprint(c.x, c.z, c.angle, &placer), c.fits)
            << c.x << "," << c.z << " turned " << c.angle;

    cNotAPlacer stranger;
    EXPECT_FALSE(terrain->TestFootprint(512, 512, 0, &stranger));
    EXPECT_FALSE(terrain->TestFootprint(512, 512, 0, nullptr));
}

TEST_F(cTerrainPlacement, TheShareOfFitVerticesDecidesEachSquare)
{
    StartTerrain(64);
    Flat(50.0f);
    // Low ground over the west half of the inner square: x from 288 to 512, every z.
    for (Uint32 z = 0; z <= 64; ++z)
        for (Uint32 x = 18; x < 32; ++x)
            Height(x, z, 10.0f);
    cTestPlacer placer;
    placer.fits = [this](Uint32, Uint32 index)
    { return terrain->GetVertexAltitudeByIndex(index) > 20.0f; };
    // The low band is 14 of the inner square's 29 columns and of the outer's 43: 0.52 and
    // 0.67 of their vertices fit.
    struct sCase
    {
        Float32 outer, inner;
        bool fits;
    } const cases[] = {
        {1.0f, 1.0f, false},
        {0.65f, 0.5f, true},
        {0.7f, 0.5f, false},
        {0.65f, 0.55f, false},
        {0.0f, 0.0f, true},
    };
    for (const sCase& c : cases)
    {
        placer.fraction[0] = c.outer;
        placer.fraction[1] = c.inner;
        EXPECT_EQ(terrain->TestFootprint(512, 512, 0, &placer), c.fits)
            << "outer " << c.outer << " inner " << c.inner;
    }
}

TEST_F(cTerrainPlacement, TheEdgesThatFaceTheCameraTurnWithItsRotation)
{
    StartTerrain(8);
    Flat(20.0f);
    // The view widens the bounds by what it drew last: the flat ground.
    cVYRDrawContext context;
    terrain->GetView()->Draw(context);
    const KWRect west{0, 4, 2, 6}, north{3, 0, 5, 2}, east{6, 4, 8, 6}, south{3, 6, 5, 8},
        inside{3, 3, 5, 5};
    struct sCase
    {
        Sint32 rotation;
        KWRect rect;
        bool reachesFacingEdge;
    } const cases[] = {
        // The edges whose walls the view draws: at rotation 0 those at the far x and z.
        {0, east, true},   {0, south, true},  {0, west, false},  {0, north, false},
        {1, south, true},  {1, west, true},   {1, north, false}, {1, east, false},
        {2, west, true},   {2, north, true},  {2, east, false},  {2, south, false},
        {3, north, true},  {3, east, true},   {3, south, false}, {3, west, false},
        {2, inside, false},
    };
    cVYRViewTransform camera;
    VYRSetCurrentViewTransform(&camera);
    for (const sCase& c : cases)
    {
        camera.rotation = c.rotation;
        recorder.posted.clear();
        terrain->NotifyChanged(false, false, &c.rect, 0);
        Drain();
        const auto redisplay = recorder.Of(kVYRMessageRedisplayTerrain);
        ASSERT_EQ(redisplay.size(), 1u);
        const Uint32 lower = redisplay[0].data[2] >> 16;
        EXPECT_EQ(lower, c.reachesFacingEdge ? 0u : 20u)
            << "rotation " << c.rotation << " rect " << c.rect.left << "," << c.rect.top;
    }
}

TEST_F(cTerrainPlacement, TheEdgeCheckWaitsWhileAWindowHoldsTheMouse)
{
    StartTerrain(8);
    const auto postCheck = [this]
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kTRNMessageDeferredReconcile);
        messages->PostToTarget(message.get(), static_cast<cIKWMessageTarget*>(terrain.get()));
    };
    // Without a window manager the check is dropped.
    postCheck();
    messages->ProcessQueue(1);
    EXPECT_EQ(messages->GetQueueLength(), 0u);

    cKWRefPtr<cCaptureWinMgr> windows(new cCaptureWinMgr());
    frameWork.AddSystemService(windows);
    cKWRefPtr<KWWin> holder(new KWWin(nullptr, nullptr));
    windows->capture = holder.get();
    postCheck();
    for (int pass = 0; pass < 3; ++pass)
    {
        messages->ProcessQueue(1);
        EXPECT_EQ(messages->GetQueueLength(), 1u) << "asked again, pass " << pass;
    }
    windows->capture = nullptr;
    messages->ProcessQueue(1);
    EXPECT_EQ(messages->GetQueueLength(), 0u) << "run once the mouse is free";
    frameWork.RemoveSystemService(windows);
}
