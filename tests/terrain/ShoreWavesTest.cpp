/*
 * Checks how surf lines are traced, built, animated and rebuilt along a shore whose place is known
 * exactly. A build has two steps: BuildSegments traces the shore into segments of points, then
 * BuildWaves lays wave lines on them. Draw, a sea-level message, or a tick that follows enough
 * changed ground can set a build off. The fixture hands each test an instance that is initialised
 * but not yet drawn, so a test has to start a build before it looks at the segments. The tunables
 * are shared between instances, and an edit counts from the next build on.
 */
#include "framework/cKWFrameWork.h"
#include "render/VYRCurrentView.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/context/cVYRDrawContext.h"
#include "render/settings/cVYRRenderSettings.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "terrain/view/cTRNShoreWaves.h"
#include "terrain/view/cTRNTerrainView.h"
#include "tests/city/FakeApp.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/terrain/TerrainShapingFixture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Vertices stand 16 m apart, so the shore at vertex x = 3 lies at 48 and the tile runs from 0 to
// 1024. The tests compare coordinates with these numbers.
class cTerrainSurf : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        StartTerrain(64);
        ASSERT_TRUE(terrain->SetSeaLevel(20.0f));
        Flat(40.0f);
        // The sea over the three western columns: one straight shore of 65 vertices at x = 3.
        for (Uint32 z = 0; z <= 64; ++z)
            for (Uint32 x = 0; x <= 2; ++x)
                Height(x, z, 10.0f);
        Drain();
        // The waves are made after the heights are set, so the setup's own edits do not count
        // towards the changed ground that brings on a rebuild.
        waves = new cTRNShoreWaves();
        ASSERT_TRUE(waves->Init(terrain.get()));
    }
    // The waves shut down while the terrain they were initialised with still exists. The tunables
    // go last: tests edit them without putting them back, and an edit that outlived the test would
    // alter the next one's build.
    void TearDown() override
    {
        waves->Shutdown();
        waves.Reset();
        cTerrainShapingTest::TearDown();
        TRNReleaseShoreWaveTunables();
    }
    // Counts over all segments, because a segment stays in the list even when no line could be
    // built on it.
    size_t LineCount() const
    {
        size_t count = 0;
        for (const sTRNShoreSegment& segment : waves->GetSegments())
            count += segment.lines.size();
        return count;
    }
    // Packs each axis as first << 16 plus last: rows 20 to 30 become 0x0014001e. Both ends must
    // lie in 0 to 65535. It only reports a change; the ground keeps its heights, so a later
    // rebuild finds the same shore.
    void Changed(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
    {
        waves->OnHeightsChanged((static_cast<Uint32>(x0) << 16) + static_cast<Uint32>(x1),
                                (static_cast<Uint32>(z0) << 16) + static_cast<Uint32>(z1));
    }
    cKWRefPtr<cTRNShoreWaves> waves;
    cVYRDrawContext context;
};

// The comparison is strict: the shore has 65 vertices, so a minimum of 65 rejects it and 64
// accepts it. With the waves disabled even a minimum of 10 yields nothing, yet Draw still
// succeeds.
TEST_F(cTerrainSurf, AShoreLineNeedsMoreVerticesThanTheMinimumLength)
{
    const struct
    {
        bool enabled;
        Uint32 minLength;
        size_t segments;
    } cases[] = {{true, 65, 0}, {true, 64, 1}, {false, 10, 0}};
    for (const auto& c : cases)
    {
        TRNEditShoreWaveTunables().enabled = c.enabled;
        TRNEditShoreWaveTunables().minShoreLength = c.minLength;
        // A new instance for each case, made after the edits, so no segment is carried over from
        // the case before.
        cKWRefPtr<cTRNShoreWaves> fresh(new cTRNShoreWaves());
        ASSERT_TRUE(fresh->Init(terrain.get()));
        EXPECT_TRUE(fresh->Draw(context));
        ASSERT_EQ(fresh->GetSegments().size(), c.segments) << c.minLength;
        if (c.segments)
        {
            const auto& points = fresh->GetSegments()[0].points;
            ASSERT_EQ(points.size(), 65u);
            EXPECT_FLOAT_EQ(points[10].first, 48.0f);
            EXPECT_FALSE(fresh->GetSegments()[0].lines.empty());
        }
        // The tracing leaves no vertex marked visited.
        EXPECT_TRUE(TRNIsEmptyRect(terrain->GetFlagBounds(kTRNVertexVisited)));
        fresh->Shutdown();
    }
}

// Vertices alternate between the two edges of a strip: even ones at sea level 20 with v = 1, odd
// ones 2 m higher with v = 0. A vertex count that was odd would leave an edge without its partner.
TEST_F(cTerrainSurf, LinesRunAlongTheShoreInPairsInsideTheTile)
{
    ASSERT_TRUE(waves->Draw(context));
    ASSERT_EQ(waves->GetSegments().size(), 1u);
    ASSERT_GT(LineCount(), 0u);
    for (const sTRNWaveLine& line : waves->GetSegments()[0].lines)
    {
        ASSERT_GE(line.vertices.size(), 8u);
        EXPECT_EQ(line.vertices.size() % 2, 0u);
        for (size_t k = 0; k < line.vertices.size(); ++k)
        {
            const sTRNWaveVertex& v = line.vertices[k];
            EXPECT_FLOAT_EQ(v.y, k % 2 == 0 ? 20.0f : 22.0f);
            EXPECT_FLOAT_EQ(v.v, k % 2 == 0 ? 1.0f : 0.0f);
            // The tile is 64 x 16 = 1024 m long, so lines must end a little short of both borders.
            EXPECT_GT(v.z, 0.2f);
            EXPECT_LT(v.z, 1023.8f);
            // Inner and outer lines lie off the shore at x = 48.
            EXPECT_NEAR(v.x, 48.0f, 13.0f);
        }
    }
}

// The same waves are rebuilt for each case, so a refused spacing must also clear the lines of the
// case before, while the traced segment stays. 1.0e-9 is positive but still refused as too small.
// NaN fails every ordered comparison, so a check written as "spacing <= 0" would let it through.
TEST_F(cTerrainSurf, ASpacingThatIsNotAPositiveNumberBuildsNoLine)
{
    const struct
    {
        Float32 spacing;
        bool lines;
    } cases[] = {
        {6.0f, true},
        {0.0f, false},
        {-4.0f, false},
        {1.0e-9f, false},
        {std::numeric_limits<Float32>::quiet_NaN(), false},
        {std::numeric_limits<Float32>::infinity(), false},
    };
    for (const auto& c : cases)
    {
        TRNEditShoreWaveTunables().spacing[0] = c.spacing;
        // The sea level itself has not moved; the message serves only to force a rebuild with the
        // new spacing.
        waves->DoMessage(KWCreateMessage(kVYRMessageSeaLevelChanged).get());
        EXPECT_EQ(LineCount() > 0, c.lines) << c.spacing;
        EXPECT_EQ(waves->GetSegments().size(), 1u);
    }
}

TEST_F(cTerrainSurf, TicksBeforeTheFirstDrawChangeNothing)
{
    waves->BuildSegments();
    waves->BuildWaves();
    ASSERT_GT(LineCount(), 0u);
    // Far longer than any frame period, which stays below 1300000, so a tick that did count would
    // show in the timer or in the rebuild state.
    waves->Tick(5000000);
    EXPECT_EQ(waves->GetSegments()[0].lines[0].frameTimer, 0u);
    EXPECT_FALSE(waves->IsRebuildPending());

    ASSERT_TRUE(waves->Draw(context));
    waves->Tick(100);
    EXPECT_EQ(waves->GetSegments()[0].lines[0].frameTimer, 100u);
}

// Each change covers 10 x 10 = 100 cells. Eight add up to 800, within 850, and nothing happens;
// the ninth makes 900, which drops the covered lines at once and leaves their rebuild pending.
TEST_F(cTerrainSurf, EnoughChangedGroundDropsTheLinesItCovers)
{
    ASSERT_TRUE(waves->Draw(context));
    const size_t lines = LineCount();
    ASSERT_GT(lines, 0u);
    // Eight changes of 10 x 10 cells over the shore stay within the rebuild area of 850.
    for (int i = 0; i < 8; ++i)
        Changed(0, 20, 10, 30);
    EXPECT_EQ(LineCount(), lines);
    EXPECT_FALSE(waves->IsRebuildPending());
    Changed(0, 20, 10, 30);
    EXPECT_LT(LineCount(), lines);
    EXPECT_TRUE(waves->IsRebuildPending());
    // The rebuild waits for the delay to pass.
    waves->Tick(cTRNShoreWaves::kRebuildDelay);
    // The delay must be exceeded, not just reached, so one more unit of time sets the rebuild off.
    // The ground never really changed, hence the same number of lines returns.
    EXPECT_TRUE(waves->IsRebuildPending());
    waves->Tick(1);
    EXPECT_FALSE(waves->IsRebuildPending());
    EXPECT_EQ(LineCount(), lines);
}

// The lowest ground is at 10, so a sea at 5 covers nothing. The message alone empties the
// segments, with no tick or draw in between.
TEST_F(cTerrainSurf, ASeaLevelChangeRebuildsAtOnce)
{
    ASSERT_TRUE(waves->Draw(context));
    ASSERT_EQ(waves->GetSegments().size(), 1u);
    // Without sea no shore is left.
    ASSERT_TRUE(terrain->SetSeaLevel(5.0f));
    waves->DoMessage(KWCreateMessage(kVYRMessageSeaLevelChanged).get());
    EXPECT_TRUE(waves->GetSegments().empty());
}

// A sea-level change that comes before the first draw builds the shore's surf, and the first
// draw's build replaces it: the shore is not given a second, overlapping segment.
TEST_F(cTerrainSurf, ASeaLevelChangeBeforeTheFirstDrawLeavesOneSegmentPerShore)
{
    waves->DoMessage(KWCreateMessage(kVYRMessageSeaLevelChanged).get());
    ASSERT_EQ(waves->GetSegments().size(), 1u);
    ASSERT_TRUE(waves->Draw(context));
    EXPECT_EQ(waves->GetSegments().size(), 1u);
}

// Calls FinishLine on handmade lines, which trims an odd last vertex, refuses lines that are too
// short, and fades both ends.
TEST_F(cTerrainSurf, LineEndsFadeInOverAtMostAQuarterOfTheirVertices)
{
    TRNEditShoreWaveTunables().innerAlpha[0] = 100;
    TRNEditShoreWaveTunables().outerAlpha[0] = 200;
    TRNEditShoreWaveTunables().fadeLength = 5;
    // The fades are taken when the waves are built.
    waves->BuildWaves();
    // The alpha share starts at 0.1 and grows by 0.9 / 5 = 0.18 a pair: 100 becomes 10, 28, 46. A
    // quarter of the vertices caps the fade: 9 are trimmed to 8, giving two pairs at each end; 12
    // and 14 give three, and only 14 leaves a middle pair at full alpha.
    const struct
    {
        size_t vertices;
        bool kept;
        std::vector<Uint8> inner;
    } cases[] = {
        {7, false, {}},
        {9, true, {10, 28, 28, 10}},
        {12, true, {10, 28, 46, 46, 28, 10}},
        {14, true, {10, 28, 46, 100, 46, 28, 10}},
    };
    for (const auto& c : cases)
    {
        sTRNWaveLine line;
        for (size_t k = 0; k < c.vertices; ++k)
        {
            sTRNWaveVertex vertex;
            vertex.alpha = k % 2 == 0 ? 100 : 200;
            vertex.x = 16.0f * static_cast<Float32>(k);
            line.vertices.push_back(vertex);
        }
        EXPECT_EQ(waves->FinishLine(line), c.kept) << c.vertices;
        if (!c.kept)
            continue;
        ASSERT_EQ(line.vertices.size(), 2 * c.inner.size());
        for (size_t pair = 0; pair < c.inner.size(); ++pair)
        {
            EXPECT_EQ(line.vertices[2 * pair].alpha, c.inner[pair]) << c.vertices << " " << pair;
            // The outer alphas ramp by 20, 56, 92 towards 200.
            const Uint8 outer = line.vertices[2 * pair + 1].alpha;
            EXPECT_EQ(outer == 200, c.inner[pair] == 100) << c.vertices << " " << pair;
        }
        // A chunk holds up to 20 vertices, rounded up, so a short line still gets one.
        EXPECT_EQ(line.chunks.size(), (line.vertices.size() + 19) / 20);
        // The period is held to a range only, from 700000 up to but not including 1300000; no
        // exact value may be relied on.
        EXPECT_GE(line.framePeriod, 700000u);
        EXPECT_LT(line.framePeriod, 1300000u);
    }
}

// Arrays may be shorter than the tunable's: two spacings replace the first two and the third keeps
// its default. The bend is given in degrees and kept in radians, so 90 becomes 1.5708. A minimum
// length of 1 reads back as 2.
TEST_F(cTerrainSurf, TheTunablesComeFromTheExemplar)
{
    cKWRefPtr<cKWPropertyHolder> properties(new cKWPropertyHolder());
    ASSERT_TRUE(SetPropertyUint32(properties.get(), 0x491c9c01, 1));
    ASSERT_TRUE(SetPropertyFloat32Array(properties.get(), 0x491c9c02, {8.0f, 7.0f}));
    ASSERT_TRUE(SetPropertyFloat32Array(properties.get(), 0x491c9c0b, {90.0f}));
    ASSERT_TRUE(SetPropertyUint32(properties.get(), 0x491c9c0c, 1200));
    sTRNShoreWaveTunables tunables;
    tunables.Read(properties.get());
    EXPECT_EQ(tunables.minShoreLength, 2u);
    EXPECT_FLOAT_EQ(tunables.spacing[0], 8.0f);
    EXPECT_FLOAT_EQ(tunables.spacing[1], 7.0f);
    EXPECT_FLOAT_EQ(tunables.spacing[2], sTRNShoreWaveTunables{}.spacing[2]);
    EXPECT_NEAR(tunables.maxBend[0], 1.5708f, 1e-4f);
    EXPECT_EQ(tunables.rebuildArea, 1200u);
    EXPECT_TRUE(tunables.enabled);
}

TEST_F(cTerrainSurf, TheTerrainViewOwnsTheWavesAndTheTerrainKeepsThem)
{
    ASSERT_NE(terrain->GetView(), nullptr);
    EXPECT_NE(terrain->GetView()->GetShoreWaves(), nullptr);
}

// Init takes the zoom from the current renderer's camera, and falls back to 0 when there is no
// renderer or the renderer has no camera. The camera is therefore in place before the third
// instance is initialised.
TEST_F(cTerrainSurf, WavesStartAtTheCameraZoomLevel)
{
    EXPECT_EQ(waves->GetZoomLevel(), 0) << "no renderer";
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    const cKWRefPtr<cTRNShoreWaves> noCamera = new cTRNShoreWaves();
    ASSERT_TRUE(noCamera->Init(terrain.get()));
    EXPECT_EQ(noCamera->GetZoomLevel(), 0);
    noCamera->Shutdown();

    cVYRCameraControl camera;
    camera.zoom = 3;
    scene.camera = &camera;
    const cKWRefPtr<cTRNShoreWaves> zoomed = new cTRNShoreWaves();
    ASSERT_TRUE(zoomed->Init(terrain.get()));
    EXPECT_EQ(zoomed->GetZoomLevel(), 3);
    // A draw at the same zoom keeps the lines built for it.
    context.zoom = 3;
    zoomed->Draw(context);
    EXPECT_EQ(zoomed->GetZoomLevel(), 3);
    zoomed->Shutdown();
    // The scene is a local, so the global pointer to it has to be cleared before it goes out of
    // scope.
    VYRSetCurrent3DRender(nullptr);
}

// With the effects off, Draw reports success but ignores the new zoom. The first draw after they
// come back on catches up from 0 to 2.
TEST_F(cTerrainSurf, WavesWaitWhileTheWaterEffectsAreOff)
{
    class cSettingsApp : public cFakeApp
    {
    public:
        cVYRRenderSettings* GetRenderSettings() override { return &settings; }
        cVYRRenderSettings settings;
    } app;
    // The application is global and this one lives on the stack, so the previous one is kept and
    // put back at the end.
    cIKWUnknown* previous = KWGetApplication();
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    ASSERT_TRUE(waves->Draw(context));
    ASSERT_GT(LineCount(), 0u);
    app.settings.SetBool(cIVYRRenderSettings::kRenderWaterEffects, false);
    context.zoom = 2;
    EXPECT_TRUE(waves->Draw(context));
    EXPECT_EQ(waves->GetZoomLevel(), 0) << "nothing is rebuilt for a view without water effects";
    app.settings.SetBool(cIVYRRenderSettings::kRenderWaterEffects, true);
    EXPECT_TRUE(waves->Draw(context));
    EXPECT_EQ(waves->GetZoomLevel(), 2);
    KWSetApplication(previous);
}

} // namespace
