#include "tests/effects/DisasterLayerDefaults.h"
#include "app/VYRAppMessages.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cKWSystemService.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/context/cVYRDrawContext.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "terrain/water/cTRNLavaFlow.h"
#include "tests/city/FakeApp.h"
#include "tests/effects/DisasterManagerDefaults.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerDefaults.h"
#include "tests/effects/FireDisasterManagerDefaults.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TextureManagerDefaults.h"
#include "tests/terrain/TerrainShapingFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Calls each cell flammable, so whether a fire starts depends on the lava's depth and not on what
// stands in the cell.
class cLavaFlammability : public cIVYRFlammabilitySimulator
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    cIVYRZurGridUint8* GetFlammabilityGrid() const override { return nullptr; }
    bool IsFlammable(Sint32, Sint32) const override { return true; }
    bool GetHottestSpot(Uint8*, Sint32*, Sint32*) const override { return false; }
    Uint8 GetAverageFlammability() const override { return 0; }
};

// Records the fires asked for. The set merges repeated cells while the list of causes keeps each
// call, so comparing the two sizes shows up a cell lit twice.
class cLavaFire : public cFireDisasterManagerDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool StartFireAtBuilding(cIVYROccupant*) override { return false; }
    // Reports success for any cell, even one recorded before; the set then simply stays as it was.
    bool StartFireInCell(Sint32 x, Sint32 z, Uint32, Uint32, Uint32) override
    {
        fires.insert({x, z});
        return true;
    }
    void ForwardToInstance(Uint32) override {}
    void SetFireCause(Uint32 cause) override { causes.push_back(cause); }
    std::set<std::pair<Sint32, Sint32>> fires;
    std::vector<Uint32> causes;
};

// Stands between the disaster layer and the fire manager: the layer hands out this general
// manager, and the fire interface is reached by querying it.
class cLavaFireKind : public cDisasterManagerDefaults
{
public:
    explicit cLavaFireKind(cLavaFire& fire) : mFire(fire) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Other interfaces are refused with the output left unwritten. No reference is taken on
        // success, since the fake's count is fixed and the fixture owns the object.
        if (iid != kVYRFireDisasterManagerIID)
            return false;
        *out = static_cast<cIVYRFireDisasterManager*>(&mFire);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool StartDisasterAt(Sint32, Sint32) override { return false; }

private:
    // Held by reference, so the fire manager must outlive this object.
    cLavaFire& mFire;
};

class cLavaDisasters : public cDisasterLayerDefaults
{
public:
    explicit cLavaDisasters(cLavaFire& fire) : mKind(fire) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override
    {
        return kind == kVYRDisasterKindFire ? &mKind : nullptr;
    }

private:
    cLavaFireKind mKind;
};

// One steam effect that keeps a real reference count but never deletes itself, because it is a
// member of the effects manager. A count back at 0 therefore means that the lava returned what it
// took.
class cLavaSteam : public cEffectDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    void Start(Uint32) override { running = true; }
    void Stop(Uint32) override { running = false; }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform&) override {}
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    // The placement is kept here, whereas SetTransform drops its argument, so a position handed
    // over that way would not show up in the test.
    void Place(const cVYRModelTransform& transform) override { at = transform; }
    // The message is stored but not sent at Stop; a test that wants the effect to end has to
    // deliver the message itself.
    void SetFinishMessage(Uint32 type, Uint32 data) override
    {
        finishType = type;
        finishData = data;
    }
    Uint32 refs = 0;
    bool running = false;
    cVYRModelTransform at;
    Uint32 finishType = 0;
    Uint32 finishData = 0;
};

class cLavaEffects : public cEffectsManagerDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void Update(Float32) override {}
    using cEffectsManagerDefaults::CreateEffect;
    // Hands out the same effect each time with one reference added for the caller. The list of
    // names tells how many creations were asked for, which the single effect could not.
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        asked.push_back(name);
        steam.AddRef();
        *out = &steam;
        return true;
    }
    cLavaSteam steam;
    std::vector<std::string> asked;
};

// The tile has 16 cells a side and so 17 vertices, numbered 0 to 16, with the ground at 50
// throughout.
class cLavaFlowTest : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        StartTerrain(16);
        Flat(50.0f);
        // The slots hold plain pointers to members of this fixture, which is why TearDown sets
        // them back to null before the members are destroyed.
        gVYRCachedCitySubsystems[kVYRSubsystemFlammabilitySimulator] = &flammability;
        gVYRCachedCitySubsystems[kVYRSubsystemDisasterLayer] = &disasters;
        gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = &effects;
        // All 64 entries of the ramp are alike, so a vertex gets the colour 200, 40, 10 whichever
        // entry its state selects.
        TRNGetLavaData().colourRamp.assign(64, {200, 40, 10});
        lava = new cTRNLavaFlow();
        ASSERT_TRUE(lava->Init());
        lava->SetSourceRate(0.0f);
        lava->SetCoolingRate(0.0f);
    }
    void TearDown() override
    {
        // The flow is shut down while the fakes are still in their slots, and the shared data is
        // let go after the flow that uses it. Some tests have already shut the flow down by now,
        // so Shutdown has to bear a second call.
        lava->Shutdown();
        lava.Reset();
        gVYRCachedCitySubsystems[kVYRSubsystemFlammabilitySimulator] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemDisasterLayer] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = nullptr;
        TRNReleaseLavaData();
        cTerrainShapingTest::TearDown();
    }
    // Adds up the depth over all 17 by 17 vertices. Flow away from the border should only move
    // lava, so the sum shows whether a step created or lost some.
    Float32 Total() const
    {
        Float32 sum = 0.0f;
        for (Sint32 z = 0; z <= 16; ++z)
            for (Sint32 x = 0; x <= 16; ++x)
                sum += lava->GetLavaAt(x, z);
        return sum;
    }
    // Refers to the shared data itself and not to a copy, so a value written here counts from the
    // next step on.
    sTRNLavaTunables& Tunables() { return TRNGetLavaData().tunables; }
    cLavaFlammability flammability;
    cLavaFire fire;
    // Built from the fire manager, which must therefore be declared above it.
    cLavaDisasters disasters{fire};
    cLavaEffects effects;
    cKWRefPtr<cTRNLavaFlow> lava;
};

TEST_F(cLavaFlowTest, TheSourceWellsUpOverItsRectangleClippedToTheTile)
{
    // The left side would lie at 8 - 40 = -32, off the tile, and is clipped to 0.
    lava->StartEruption(8.0f, 8.0f, 40.0f, false);
    EXPECT_EQ(lava->GetSourceRect().left, 0);
    EXPECT_EQ(lava->GetSourceRect().right, 2);
    EXPECT_EQ(lava->GetFireRect().right, 7);
    // A rate of 1.0e-3 over 1000 units of time adds about 1 in depth; the check for 0.9 leaves
    // room for what flows on within the step.
    lava->SetSourceRate(1.0e-3f);
    lava->FlowStep(1000);
    EXPECT_GT(lava->GetLavaAt(1, 1), 0.9f);
    // Column 5 is beyond the source's right side at 2 but within the fire rectangle's at 7, so the
    // wider rectangle must not well up lava.
    EXPECT_EQ(lava->GetLavaAt(5, 5), 0.0f);
    // Outside the grid the lava reads 0.
    EXPECT_EQ(lava->GetLavaAt(-1, 0), 0.0f);
    EXPECT_EQ(lava->GetLavaAt(17, 16), 0.0f);
    // A radius that is not a number wells up on one vertex only.
    lava->StartEruption(100.0f, 100.0f, std::numeric_limits<Float32>::quiet_NaN(), false);
    EXPECT_EQ(lava->GetSourceRect().left, lava->GetSourceRect().right);
}

TEST_F(cLavaFlowTest, LavaFlowsDownhillAtASpeedSetByTheDrop)
{
    Tunables().flowRate = 1.0e-3f;
    // One metre of lava beside a neighbour lowered by lowerBy; ten units of time pass. The
    // half-drop is (lowerBy + 1) / 2: 0.5 on flat ground (towards the first orthogonal
    // neighbour), 6 runs at half the full speed, 30 at full speed.
    const struct
    {
        Float32 lowerBy;
        // The amount is time times depth times speed. The depth is the half-drop, at most the 1
        // metre held, and the speed grows with the half-drop up to the full rate at 12. A drop of
        // 11 gives 10 * 1 * 0.5e-3 = 0.005, one of 59 gives 0.01, and flat ground gives 10 * 0.5 *
        // (1.0e-3 * 0.5 / 12), about 0.0002.
        Float32 moved;
    } cases[] = {{0.0f, 10.0f * 0.5f * (1.0e-3f * 0.5f / 12.0f)},
                 {11.0f, 10.0f * 1.0f * 0.5e-3f},
                 {59.0f, 10.0f * 1.0f * 1.0e-3f}};
    for (const auto& c : cases)
    {
        // Puts back the vertex that the case before lowered.
        Flat(50.0f);
        Height(9, 8, 50.0f - c.lowerBy);
        lava->SetLavaAt(8, 8, 1.0f);
        lava->FlowStep(10);
        EXPECT_NEAR(lava->GetLavaAt(8, 8), 1.0f - c.moved, 1e-6f) << c.lowerBy;
        // On level ground the lava goes to column 7, the neighbour tried first; once column 9 is
        // lowered it goes there instead.
        EXPECT_NEAR(lava->GetLavaAt(c.lowerBy > 0.0f ? 9 : 7, 8), c.moved, 1e-6f) << c.lowerBy;
        EXPECT_NEAR(Total(), 1.0f, 1e-5f) << c.lowerBy;
        // Clears what this case left on both vertices, or the next total would come to 2 and not
        // 1.
        for (Sint32 z = 0; z <= 16; ++z)
            for (Sint32 x = 0; x <= 16; ++x)
                lava->SetLavaAt(x, z, 0.0f);
    }
    Flat(50.0f);
    // The move never takes more lava than the vertex holds.
    Tunables().flowRate = 10.0f;
    // A half-drop of 25.5 is past the 12 needed for full speed, so the step would ask for 10 *
    // 1000 * 1 = 10000 metres from a vertex that holds 1.
    Height(9, 8, 0.0f);
    lava->SetLavaAt(8, 8, 1.0f);
    lava->FlowStep(1000);
    EXPECT_GE(lava->GetLavaAt(8, 8), 0.0f);
    EXPECT_NEAR(Total(), 1.0f, 1e-5f);
}

TEST_F(cLavaFlowTest, ARateThatIsNotANumberOfAtLeastZeroStopsTheFlow)
{
    // Both values must be read as 0: a negative rate would turn the flow round, and one that is
    // not a number would spread into the depths it is multiplied with.
    for (const Float32 rate : {-8.0f, std::numeric_limits<Float32>::quiet_NaN()})
    {
        cKWRefPtr<cKWPropertyHolder> properties(new cKWPropertyHolder());
        ASSERT_TRUE(SetPropertyFloat32(properties.get(), 0x69987e61, rate));
        Tunables().Read(properties.get());
        EXPECT_EQ(Tunables().flowRate, 0.0f);
        // The neighbour lies 30 lower, so any rate above 0 would move lava to it within this step.
        Height(9, 8, 20.0f);
        lava->SetLavaAt(8, 8, 1.0f);
        lava->FlowStep(1000);
        EXPECT_EQ(lava->GetLavaAt(8, 8), 1.0f);
        EXPECT_EQ(lava->GetLavaAt(9, 8), 0.0f);
    }
    // A rate read from the exemplar is scaled to the units of the elapsed time; a value that is
    // not a finite number keeps the one before.
    cKWRefPtr<cKWPropertyHolder> properties(new cKWPropertyHolder());
    ASSERT_TRUE(SetPropertyFloat32(properties.get(), 0x69987e61, 2.0f));
    ASSERT_TRUE(SetPropertyFloat32(properties.get(), 0x69987e63,
                                   std::numeric_limits<Float32>::quiet_NaN()));
    ASSERT_TRUE(SetPropertyFloat32(properties.get(), 0x69987e68,
                                   std::numeric_limits<Float32>::infinity()));
    Tunables().Read(properties.get());
    // A rate of 2.0 is stored as 2.0e-6, one millionth of it. The other two values stay at 0.8 and
    // 5.0 since neither property held a finite number; the flow rate differs from them in that a
    // bad value sets it to 0.
    EXPECT_FLOAT_EQ(Tunables().flowRate, 2.0e-6f);
    EXPECT_FLOAT_EQ(Tunables().crustRaiseFactor, 0.8f);
    EXPECT_FLOAT_EQ(Tunables().waterCoolingFactor, 5.0f);
}

TEST_F(cLavaFlowTest, LavaOnTheBorderDrainsOutOfTheTile)
{
    lava->SetLavaAt(0, 8, 2.0f);
    // The neighbour further in is 50 lower and would draw the lava, yet it must stay dry: a border
    // vertex loses its lava outwards.
    Height(1, 8, 0.0f);
    lava->FlowStep(1000);
    // The loss is proportional to the depth: 1000 * 1.0e-7 * 2.0 = 0.0002, which leaves 1.9998.
    EXPECT_NEAR(lava->GetLavaAt(0, 8), 2.0f - 1000.0f * 1.0e-7f * 2.0f, 1e-6f);
    EXPECT_EQ(lava->GetLavaAt(1, 8), 0.0f);
}

TEST_F(cLavaFlowTest, CoolingSolidifiesDeepLavaAndRaisesTheGround)
{
    // No cooling: nothing solidifies, thin lava stays.
    lava->SetLavaAt(8, 8, 3.0f);
    lava->SetLavaAt(4, 4, 0.05f);
    lava->FlowStep(1);
    EXPECT_NEAR(lava->GetLavaAt(8, 8), 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(lava->GetLavaAt(4, 4), 0.05f);
    EXPECT_FLOAT_EQ(Altitude(8, 8), 50.0f);
    EXPECT_EQ(lava->GetCrustCount(), 0u);

    // cool 0.1 and 0.5 under water: 1.5 of 3.0 solidifies and the ground rises by 1.2.
    ASSERT_TRUE(terrain->SetSeaLevel(60.0f));
    // Water multiplies the cooling by 5, so 0.1 becomes 0.5 and half of the 3.0 solidifies. The
    // ground gains 0.8 of that 1.5, which is 1.2, and rises from 50 to 51.2.
    lava->SetCoolingRate(0.1f);
    lava->FlowStep(1);
    EXPECT_NEAR(lava->GetLavaAt(8, 8), 1.5f, 1e-4f);
    EXPECT_NEAR(Altitude(8, 8), 51.2f, 1e-4f);
    // One crust, from the deep vertex; the thin lava at (4, 4) disappears without leaving one.
    EXPECT_EQ(lava->GetCrustCount(), 1u);
    // Thin lava fades and the thinnest is gone.
    EXPECT_EQ(lava->GetLavaAt(4, 4), 0.0f);
}

// A fire needs a depth below the threshold before the arrival and above it afterwards. The cases
// place the threshold between 0.005 and 0.02: going from 0.02 to 0.5 lights nothing because that
// lava was already over it.
TEST_F(cLavaFlowTest, ArrivingLavaIgnitesOnlyWhenItCrossesTheIgnitionDepth)
{
    const struct
    {
        Float32 before;
        Float32 after;
        bool fires;
    } cases[] = {
        {0.005f, 0.02f, true},
        {1.9f, 2.1f, false},
        {0.005f, 2.1f, true},
        {0.02f, 0.5f, false},
    };
    for (const auto& c : cases)
    {
        fire.fires.clear();
        fire.causes.clear();
        // The last argument is the depth that arrives, not the new depth. Vertex (5, 5) touches
        // four cells, of which (4, 4) is the one before it on both axes, hence four different
        // fires.
        lava->LavaArrives(terrain->GetVertexIndex(5, 5), c.before, c.after - c.before);
        EXPECT_EQ(fire.fires.size(), c.fires ? 4u : 0u) << c.before << " " << c.after;
        if (c.fires)
            EXPECT_TRUE(fire.fires.count({4, 4}));
        // Each fire the lava starts is marked as the lava's.
        EXPECT_EQ(fire.causes, std::vector<Uint32>(c.fires ? 4 : 0, 3u)) << c.before;
    }
}

// Lava at 0 is invisible, a depth up to 0.6 has alpha 20, and from there it rises evenly to 255 at
// 2.0. For 1.3 that is 20 + 235 * (0.7 / 1.4) = 137.5, cut to 137.
TEST_F(cLavaFlowTest, TheSheetTakesItsAlphaFromTheDepth)
{
    const struct
    {
        Float32 lava;
        Uint8 alpha;
    } cases[] = {{0.0f, 0}, {0.3f, 20}, {0.6f, 20}, {1.3f, 137}, {2.0f, 255}, {5.0f, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(Tunables().AlphaOf(c.lava), c.alpha) << c.lava;
    lava->SetLavaAt(8, 8, 1.3f);
    // Setting a depth does not touch the sheet; the vertices and the active rectangle read below
    // come from this update.
    lava->UpdateMesh();
    const sTRNLavaVertex* vertex = lava->GetRenderVertex(8, 8);
    ASSERT_NE(vertex, nullptr);
    EXPECT_EQ(vertex->alpha, 137);
    EXPECT_FLOAT_EQ(vertex->y, 51.3f);
    EXPECT_EQ(vertex->red, 200);
    // The colour as the driver reads it, 0xAARRGGBB.
    Uint32 colour = 0;
    // The colour follows the three floats of the position, 12 bytes in. Its bytes are copied out
    // because reading them through a Uint32 pointer would break the aliasing rules. In the result
    // 0x89 is alpha 137, 0xc8 red 200, 0x28 green 40 and 0x0a blue 10.
    std::memcpy(&colour, reinterpret_cast<const Uint8*>(vertex) + 12, sizeof(colour));
    EXPECT_EQ(colour, 0x89c8280au);
    // The active rectangle shrinks to the lava present.
    EXPECT_EQ(lava->GetActiveRect().left, 8);
    EXPECT_EQ(lava->GetActiveRect().right, 8);
}

TEST_F(cLavaFlowTest, OldCrustsFadeAndTheFlowStopsAtCityShutdown)
{
    lava->SetCoolingRate(0.1f);
    lava->SetLavaAt(8, 8, 3.0f);
    lava->FlowStep(1);
    ASSERT_EQ(lava->GetCrustCount(), 1u);
    // Without this the remaining lava could go on solidifying during the ticks and add crusts that
    // hide the old one's end.
    lava->SetCoolingRate(0.0f);
    // One unit short of the lifetime the crust still counts; the single unit after it brings the
    // age to the lifetime and removes it.
    lava->Tick(Tunables().crustLifetime - 1);
    EXPECT_EQ(lava->GetCrustCount(), 1u);
    lava->Tick(1);
    EXPECT_EQ(lava->GetCrustCount(), 0u);

    // The message has to empty the lava by itself, as Shutdown has not been called yet.
    lava->DoMessage(KWCreateMessage(kVYRMessagePreCityShutdown).get());
    EXPECT_EQ(lava->GetLavaAt(8, 8), 0.0f);
    // Once shut down, ticks change nothing.
    lava->Tick(1000);
}

TEST_F(cLavaFlowTest, AnEruptionDrawsAfterTheDynamicViewUntilShutdown)
{
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    lava->StartEruption(8.0f, 8.0f, 16.0f, false);
    // A second eruption while the flow is already hooked must not add a second hook, or the lava
    // would be drawn twice in a frame.
    lava->StartEruption(40.0f, 40.0f, 16.0f, false);
    ASSERT_EQ(scene.hooks.size(), 1u);
    EXPECT_EQ(scene.hooks[0].hook, static_cast<cIVYRRenderLayer*>(lava.get()));
    EXPECT_EQ(scene.hooks[0].phase, kVYRRenderHookAfterDynamic);
    EXPECT_EQ(scene.hooks[0].order, 1000u);

    // The flow must leave the scene here: the scene is a local and is gone by the time TearDown
    // runs.
    lava->Shutdown();
    EXPECT_TRUE(scene.hooks.empty());
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(cLavaFlowTest, TheSheetIsTexturedForTheCameraZoomFromTheStart)
{
    cTestRenderScene scene;
    cVYRCameraControl camera;
    const struct
    {
        bool withCamera;
        Sint32 zoom;
        Float32 factor;
        Float32 scale;
    } cases[] = {{false, 0, 1.0f, 1.0f}, {true, 2, 1.0f, 4.0f}, {true, 4, 4.0f, 16.0f}};
    for (const auto& c : cases)
    {
        camera.zoom = c.zoom;
        camera.ApplyZoom(c.factor);
        scene.camera = c.withCamera ? &camera : nullptr;
        VYRSetCurrent3DRender(&scene);
        // A fresh flow for each case, because the texture coordinates are read straight after
        // Init, with no update or draw in between that could correct them.
        const cKWRefPtr<cTRNLavaFlow> flow = new cTRNLavaFlow();
        ASSERT_TRUE(flow->Init());
        const sTRNLavaVertex* vertex = flow->GetRenderVertex(8, 4);
        ASSERT_NE(vertex, nullptr);
        // Vertices lie 16 apart, so (8, 4) is at x 128 and z 64. At zoom 2 the scale of 4 gives u
        // = 128 * 4 * 0.00109375 = 0.56 and v = 0.28.
        EXPECT_FLOAT_EQ(vertex->u, vertex->x * c.scale * 0.00109375f) << c.zoom;
        EXPECT_FLOAT_EQ(vertex->v, vertex->z * c.scale * 0.00109375f) << c.zoom;
        flow->Shutdown();
        VYRSetCurrent3DRender(nullptr);
    }
}

TEST_F(cLavaFlowTest, WithoutARendererAnEruptionRegistersLaterOnce)
{
    // No renderer is set yet, so this eruption has nothing to hook into and must still go through.
    // The next one tries again, since the first registered nothing.
    lava->StartEruption(8.0f, 8.0f, 16.0f, false);
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    lava->StartEruption(8.0f, 8.0f, 16.0f, false);
    EXPECT_EQ(scene.hooks.size(), 1u);
    lava->Shutdown();
    EXPECT_TRUE(scene.hooks.empty());
    VYRSetCurrent3DRender(nullptr);
}

} // namespace

// Steam needs the lava's top to lie less than about 1 below the sea. A depth of 9 puts it at 59
// and steams; 5 and 1.5 end too deep at 55 and 51.5, and 10.5 rises above the water to 60.5.
TEST_F(cLavaFlowTest, DeepLavaJustBelowTheWaterSurfaceSteamsOncePerBlock)
{
    // Ground at 50 under a sea at 60: lava of 9 reaches within 1 of the surface.
    ASSERT_TRUE(terrain->SetSeaLevel(60.0f));
    const struct
    {
        Float32 lava;
        bool steams;
    } cases[] = {{9.0f, true}, {5.0f, false}, {10.5f, false}, {1.5f, false}};
    for (const auto& c : cases)
    {
        lava->SetLavaAt(8, 8, c.lava);
        // Both vertices fall into the same coarse block, so two that qualify still give one
        // effect.
        lava->SetLavaAt(9, 9, c.lava);
        lava->UpdateMesh();
        // The update starts the steam and also ends it: the second case stops the effect that the
        // first one began.
        EXPECT_EQ(lava->GetSteamCount(), c.steams ? 1u : 0u) << c.lava;
        EXPECT_EQ(effects.steam.running, c.steams) << c.lava;
    }
    EXPECT_EQ(effects.asked.size(), 1u);
    EXPECT_EQ(effects.asked[0], "lava_meets_water");
    // The steam stands on the water surface at 60, not on the lava's top at 59.
    EXPECT_FLOAT_EQ(effects.steam.at.translation[1], 60.0f);
    // The reference that came with CreateEffect has been given back, not just the effect stopped.
    EXPECT_EQ(effects.steam.refs, 0u);
    EXPECT_EQ(effects.steam.finishType, kTRNMessageLavaSteamEnded);

    // The effect's end gives its block back.
    lava->SetLavaAt(8, 8, 9.0f);
    lava->UpdateMesh();
    ASSERT_EQ(lava->GetSteamCount(), 1u);
    cKWRefPtr<cKWMessage> ended = KWCreateMessage(kTRNMessageLavaSteamEnded);
    // The key travels in the message's first data field and tells the flow which block to free; it
    // must match the value given to the effect in SetFinishMessage.
    ended->SetData(1, static_cast<Uint32>(lava->CoarseKey(8, 8)));
    EXPECT_EQ(effects.steam.finishData, ended->GetData1()) << "the effect ends with its key";
    lava->DoMessage(ended.get());
    // The lava is still 9 deep, but the message alone places no new steam.
    EXPECT_EQ(lava->GetSteamCount(), 0u);
    EXPECT_EQ(effects.steam.refs, 0u);
}

namespace
{

// The texture service as the lava asks it for its lists: three frames at each zoom level k,
// named 100 k + 1 to 100 k + 3, and a side wall named 900; none while absent is set.
class cLavaTextures : public cKWSystemService, public cTextureManagerDefaults
{
public:
    // The texture objects and their name arrays are members, so the starting count of 100 keeps
    // the lava's releases from bringing one to 0.
    cLavaTextures() : cKWSystemService(kVYRTextureManagerServiceID, 0)
    {
        for (Uint32 k = 0; k < 5; ++k)
        {
            for (Uint32 i = 0; i < 3; ++i)
                names[k][i] = 100 * k + 1 + i;
            frames[k].names = names[k];
            frames[k].nameCount = 3;
            frames[k].refCount = 100;
        }
        wall.names = &wallName;
        wall.nameCount = 1;
        wall.refCount = 100;
    }
    // The texture interface belongs to the second base, so the pointer is cast to it before it is
    // stored; other interfaces go to the service base.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRTextureManagerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIVYRTextureManager*>(this);
        AddRef();
        return true;
    }
    // Both bases declare the counting methods, and these overrides send them to the service's one
    // count, whichever interface a reference was taken through.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool GetTexture(Uint32 instance, cVYRTexture** out) override
    {
        cVYRTexture* found = nullptr;
        // The last digit of the instance is the zoom level: 0x09909b03 returns the fourth list,
        // whose names are 301 to 303.
        if (instance >= 0x09909b00 && instance < 0x09909b05)
            found = &frames[instance - 0x09909b00];
        else if (instance == 0x699ca236)
            found = &wall;
        // The flag is tested together with the lookup, so while it is set even a known instance is
        // refused and the output stays unwritten.
        if (absent || !found)
            return false;
        found->AddRef();
        *out = found;
        return true;
    }
    bool GetTextureByKey(const cKWPersistResourceKey*, cVYRTexture**) override { return false; }

    bool absent = false;
    Uint32 names[5][3] = {};
    Uint32 wallName = 900;
    cVYRTexture frames[5];
    cVYRTexture wall;
};

// Keeps each indexed draw with the vertex array it was drawn from, and each strip.
class cLavaDriver : public cRecordingDriver
{
public:
    // The pointers lead into the lava's own arrays and are not copies, since Runs works out rows
    // and cells from the addresses. They mean nothing once those arrays are gone.
    struct sDraw
    {
        const void* vertices;
        Sint32 count;
        const Uint16* indices;
        bool textured;
    };
    void SetVertexArray(Sint32 format, Uint32 stride, const void* vertices) override
    {
        cRecordingDriver::SetVertexArray(format, stride, vertices);
        // DrawElements is not told which vertices it draws from, so the array set last is
        // remembered for it.
        current = vertices;
        currentFormat = format;
    }
    void DrawElements(Uint32 primitive, Sint32 count, Uint32 type, const void* indices) override
    {
        cRecordingDriver::DrawElements(primitive, count, type, indices);
        draws.push_back({current, count, static_cast<const Uint16*>(indices), texturing});
    }
    void Enable(Uint32 capability) override
    {
        cRecordingDriver::Enable(capability);
        // Turns true for the texture capability and leaves the state alone for any other; Disable
        // mirrors this, so blending or depth switches do not disturb it.
        texturing |= capability == kKWGDriverCap_Texture;
    }
    void Disable(Uint32 capability) override
    {
        cRecordingDriver::Disable(capability);
        texturing &= capability != kKWGDriverCap_Texture;
    }
    void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) override
    {
        cRecordingDriver::DrawArrays(primitive, first, count);
        // The format is checked before the cast, because strips of another format would have a
        // different vertex layout. The vertices are copied, so a wall can be examined after the
        // draw.
        if (primitive == kKWGDriverPrimitive_TriangleStrip &&
            currentFormat == static_cast<Sint32>(kTRNLavaWallVertexFormat))
            walls.emplace_back(static_cast<const sTRNLavaWallVertex*>(current),
                               static_cast<const sTRNLavaWallVertex*>(current) + count);
    }
    void BindTextureToUnit(Uint32 texture, Uint32 unit) override
    {
        cRecordingDriver::BindTextureToUnit(texture, unit);
        bound.push_back(texture);
    }
    using cRecordingDriver::Clear;
    // Empties the records but keeps the current array, its format and the texturing state, which
    // last from one draw to the next just as they do in a driver.
    void Clear()
    {
        draws.clear();
        walls.clear();
        bound.clear();
        calls.clear();
    }

    const void* current = nullptr;
    Sint32 currentFormat = -1;
    bool texturing = false;
    std::vector<sDraw> draws;
    std::vector<std::vector<sTRNLavaWallVertex>> walls;
    std::vector<Uint32> bound;
};

} // namespace

// A flow whose program-wide data was loaded with the texture service present, drawn through the
// draw context on a recording driver.
class cLavaDrawing : public cLavaFlowTest
{
protected:
    void SetUp() override
    {
        cLavaFlowTest::SetUp();
        // The data is loaded on the first Init: again now, with the service.
        lava->Shutdown();
        TRNReleaseLavaData();
        textures = new cLavaTextures();
        frameWork.AddSystemService(textures);
        Restart();
        context.SetDriver(&driver);
        context.Init();
        context.SetViewTransform(&view);
    }
    void TearDown() override
    {
        // The shared data is released while the service is still registered, then the service is
        // removed. The base fixture shuts the same flow down once more.
        lava->Shutdown();
        TRNReleaseLavaData();
        frameWork.RemoveSystemService(textures);
        cLavaFlowTest::TearDown();
    }
    // Starts again with empty lava and newly loaded shared data, which is how a change to the
    // texture service takes effect. The ramp has to be filled between the release and Init, and
    // the rates set again because they belong to the new flow.
    void Restart()
    {
        lava->Shutdown();
        TRNReleaseLavaData();
        TRNGetLavaData().colourRamp.assign(64, {200, 40, 10});
        lava = new cTRNLavaFlow();
        ASSERT_TRUE(lava->Init());
        lava->SetSourceRate(0.0f);
        lava->SetCoolingRate(0.0f);
    }
    // Both corners are included, and lava poured earlier stays where it is. The update at the end
    // brings the sheet in line with the new depths.
    void Pour(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1, Float32 depth = 1.3f)
    {
        for (Sint32 z = z0; z <= z1; ++z)
            for (Sint32 x = x0; x <= x1; ++x)
                lava->SetLavaAt(x, z, depth);
        lava->UpdateMesh();
    }
    void Draw()
    {
        // Dropping the earlier records first lets a test compare the lists with what this one draw
        // produced.
        driver.Clear();
        EXPECT_TRUE(lava->Draw(context));
    }
    struct sRun
    {
        Sint32 row, firstCell, cells;
        bool operator==(const sRun&) const = default;
    };
    // Each indexed draw of the sheet: the row of cells its vertices start at and its cells.
    std::vector<sRun> Runs() const
    {
        std::vector<sRun> runs;
        const sTRNLavaVertex* base = lava->GetRenderVertex(0, 0);
        const Uint16* table = TRNGetLavaData().rowIndices.data();
        for (const cLavaDriver::sDraw& draw : driver.draws)
        {
            const auto* first = static_cast<const sTRNLavaVertex*>(draw.vertices);
            // The distance from the first vertex divided by 17 is the row, and a cell takes 6
            // indices. A draw from vertex 51 with index offset 6 and 18 indices is row 3, first
            // cell 1, 3 cells. This relies on one continuous vertex array and an index table for a
            // single row.
            runs.push_back({static_cast<Sint32>((first - base) / 17),
                            static_cast<Sint32>((draw.indices - table) / 6), draw.count / 6});
        }
        return runs;
    }

    cKWRefPtr<cLavaTextures> textures;
    cLavaDriver driver;
    cVYRDrawContext context;
    cVYRViewTransform view;
};

TEST_F(cLavaDrawing, EachZoomBindsItsOwnFrameWhichAdvancesAfterTheFrameTime)
{
    Pour(6, 6, 9, 9);
    const Uint32 frameTime = Tunables().frameTime;
    for (Sint32 zoom : {0, 3, 4, 1})
    {
        SCOPED_TRACE(zoom);
        context.zoom = zoom;
        Draw();
        ASSERT_EQ(driver.bound.size(), 1u);
        const Uint32 first = driver.bound[0];
        EXPECT_EQ(first / 100, static_cast<Uint32>(zoom)) << "the zoom level's own list";
        Uint32 previous = first;
        for (Uint32 step = 1; step <= 3; ++step)
        {
            // The time must pass the frame time, not only reach it.
            lava->Tick(frameTime);
            Draw();
            EXPECT_EQ(driver.bound, std::vector<Uint32>{previous}) << step;
            // The elapsed time must restart from 0 at each advance. If the 1 beyond the frame time
            // were carried over, the next tick of exactly the frame time would already change the
            // frame.
            lava->Tick(1);
            Draw();
            // Steps on from the frame seen first and wraps after three. From 301, one step gives
            // 302, two give 303 and three lead back to 301.
            const Uint32 expected = 100 * zoom + 1 + (first - 100 * zoom - 1 + step) % 3;
            EXPECT_EQ(driver.bound, std::vector<Uint32>{expected}) << step;
            previous = expected;
        }
    }
    // A frame counted on a longer list than the new zoom's shows that list's first frame.
    textures->frames[2].nameCount = 1;
    // The frame number reaches 2 on a list of three names, while the list for zoom 2 has just been
    // cut to one.
    while (lava->GetFrame() != 2)
        lava->Tick(frameTime + 1);
    context.zoom = 2;
    Draw();
    EXPECT_EQ(driver.bound, std::vector<Uint32>{201});
}

TEST_F(cLavaDrawing, TheRowsDrawnAreNarrowedToWhatTheCameraSees)
{
    // A cell lies between a vertex and the next one, so lava on vertices 2 to 13 shows in cells 1
    // to 13 on both axes.
    Pour(2, 2, 13, 13);
    const struct
    {
        const char* name;
        Vec3 low, high;
        bool footprint;
        // First and last row, both included, and likewise for the cells below; a last row of 0
        // means that nothing is drawn.
        Sint32 rows[2];
        Sint32 cells[2];
    } cases[] = {
        // The lava and a rim of cells fading out around it.
        {"no camera", {}, {}, false, {1, 13}, {1, 13}},
        // Vertices 5 to 8 across, 4 to 7 down (rounded outwards).
        {"view bounds", {80.0f, 0.0f, 64.0f}, {120.0f, 40.0f, 112.0f}, false, {3, 7}, {4, 8}},
        // Ground under the screen up to (0, 0), 12 vertices more on every side.
        {"footprint", {}, {}, true, {1, 12}, {1, 12}},
        {"bounds beside the lava", {0.0f, 0.0f, 0.0f}, {16.0f, 40.0f, 16.0f}, false, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With vertices 16 apart, x from 80 to 120 covers 5 to 7.5, rounded out to 8, and z from
        // 64 to 112 covers 4 to 7. The cells touching those vertices are 4 to 8 in rows 3 to 7.
        view.view.boundsMin = c.low;
        view.view.boundsMax = c.high;
        view.valid = c.footprint;
        view.footprintValid = c.footprint;
        // These corners are set in each case but count only where the footprint is marked valid.
        // The ground then ends at vertex 0, and the margin of 12 extends it to 12, short of the
        // lava's end at 13.
        view.footprint[2] = {-64.0f, 0.0f, -64.0f};
        view.footprint[3] = {0.0f, 0.0f, 0.0f};
        Draw();
        std::vector<sRun> expected;
        if (c.rows[1] > 0)
            for (Sint32 row = c.rows[0]; row <= c.rows[1]; ++row)
                expected.push_back({row, c.cells[0], c.cells[1] - c.cells[0] + 1});
        EXPECT_EQ(Runs(), expected);
        if (expected.empty())
            EXPECT_TRUE(driver.calls.empty()) << "nothing reaches the driver";
    }
}

TEST_F(cLavaDrawing, ARowIsDrawnAsRunsOfTheCellsTheLavaShowsIn)
{
    // Two pools on one row, and a single vertex the row below; the cells between stay clear.
    Pour(2, 4, 3, 4);
    Pour(9, 4, 9, 4);
    // At 0.3 the lava is thin but not clear, with an alpha of 20, so its cells have to be drawn.
    Pour(12, 6, 12, 6, 0.3f);
    Draw();
    // The pool on vertices 2 and 3 of row 4 shows in cells 1 to 3 of rows 3 and 4, and the one at
    // 9 in cells 8 and 9. Vertex (12, 6) gives cells 11 and 12 in rows 5 and 6.
    EXPECT_EQ(Runs(), (std::vector<sRun>{
                          {3, 1, 3}, {3, 8, 2}, {4, 1, 3}, {4, 8, 2}, {5, 11, 2}, {6, 11, 2}}));
    // The row's own indices: vertices of rows z and z + 1 only.
    for (const cLavaDriver::sDraw& draw : driver.draws)
        for (Sint32 i = 0; i < draw.count; ++i)
            EXPECT_LT(draw.indices[i], 2 * 17);
}

TEST_F(cLavaDrawing, WithoutItsTexturesTheLavaIsDrawnUntextured)
{
    const struct
    {
        const char* name;
        bool absent;
        bool released;
    } cases[] = {{"no service answer", true, false}, {"let go by the service", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        textures->absent = c.absent;
        if (c.released)
        {
            // Here the service still hands out its texture objects, but they have no names left,
            // so getting a texture is not enough for the lava to bind it.
            for (cVYRTexture& frames : textures->frames)
            {
                frames.names = nullptr;
                frames.nameCount = 0;
            }
            textures->wall.names = nullptr;
            textures->wall.nameCount = 0;
        }
        // The textures are fetched when the shared data is loaded, so without a restart the flow
        // would go on with what it got before.
        Restart();
        // Lava running off the tile's western edge, so that side walls are drawn too.
        Pour(0, 6, 3, 9);
        Draw();
        EXPECT_FALSE(driver.draws.empty());
        EXPECT_FALSE(driver.walls.empty());
        EXPECT_TRUE(driver.bound.empty());
        for (const cLavaDriver::sDraw& draw : driver.draws)
            EXPECT_FALSE(draw.textured);
        EXPECT_FALSE(driver.texturing) << "the walls too";
        // Frames that do not exist do not advance.
        lava->Tick(Tunables().frameTime + 1);
        EXPECT_EQ(lava->GetFrame(), 0u);
    }
}

TEST_F(cLavaDrawing, LavaAtTheTileEdgeGetsASideWallDownToTheGround)
{
    // Lava on column 0 reaches the western edge, while rows 6 to 9 stay clear of the corners, so
    // one wall is expected.
    Pour(0, 6, 3, 9, 2.0f);
    Draw();
    // The western edge only, from the vertex before the lava to the one after it.
    ASSERT_EQ(driver.walls.size(), 1u);
    const std::vector<sTRNLavaWallVertex>& wall = driver.walls[0];
    // Rows 5 to 10 make six columns, each with a top vertex at the even index and its foot at the
    // odd one.
    ASSERT_EQ(wall.size(), 2u * 6u);
    for (size_t i = 0; i < wall.size(); i += 2)
    {
        EXPECT_EQ(wall[i].x, 0.0f);
        EXPECT_EQ(wall[i].z, static_cast<Float32>(5 + i / 2) * 16.0f);
        EXPECT_EQ(wall[i + 1].y, 50.0f) << "the foot on the ground";
        // The first and last columns stand beside the lava: their top meets the ground at 50 with
        // alpha 0, so the wall tapers out. The four between reach 52 with alpha 255, the value for
        // a depth of 2.0.
        const bool lava = i > 0 && i + 2 < wall.size();
        EXPECT_FLOAT_EQ(wall[i].y, lava ? 52.0f : 50.0f) << i;
        EXPECT_EQ(wall[i].alpha, lava ? 255 : 0) << i;
        EXPECT_EQ(wall[i].red, 200) << i;
    }
    // The sheet's frame, then the wall's texture.
    EXPECT_EQ(driver.bound, (std::vector<Uint32>{1, 900}));

    for (const cLavaDriver::sDraw& draw : driver.draws)
        EXPECT_TRUE(draw.textured);

    // Away from the edges no wall is drawn.
    Restart();
    Pour(6, 6, 9, 9, 2.0f);
    Draw();
    EXPECT_TRUE(driver.walls.empty());
    EXPECT_FALSE(driver.draws.empty());
}

TEST_F(cLavaDrawing, NothingIsDrawnWhileTheWaterEffectsAreOff)
{
    class cSettingsApp : public cFakeApp
    {
    public:
        cVYRRenderSettings* GetRenderSettings() override { return &settings; }
        cVYRRenderSettings settings;
    } app;
    // The application object is a local, so the earlier one is kept and put back before the test
    // returns.
    cIKWUnknown* previous = KWGetApplication();
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    Pour(6, 6, 9, 9);
    app.settings.SetBool(cIVYRRenderSettings::kRenderWaterEffects, false);
    Draw();
    EXPECT_TRUE(driver.calls.empty());
    // The lava is not poured again: the setting holds back the drawing and leaves the lava and its
    // sheet as they were.
    app.settings.SetBool(cIVYRRenderSettings::kRenderWaterEffects, true);
    Draw();
    EXPECT_FALSE(driver.draws.empty());
    KWSetApplication(previous);
}
