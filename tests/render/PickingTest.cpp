/*
 * Exercises the renderer's picking, from a ray or pixel to a terrain point, an object or a
 * triangle, together with the view focus and dirty regions that depend on the terrain. Small
 * terrain, hook and model classes give scripted answers and record the rays, options and distances
 * they receive, so a test can tell both the result and how many tries led to it. The Picking
 * fixture starts a renderer on a recording driver and stops it afterwards. Tests install the
 * terrain and the terrain view hook themselves, since without them most picks take another path,
 * and the triangle test at the end needs no renderer.
 */
#include "RecordingDriver.h"
#include "RenderTestSupport.h"
#include "RendererRig.h"

#include "ModelTestSupport.h"

#include "city/cIVYROccupantFilter.h"
#include "city/cVYRBuildingOccupant.h"
#include "framework/cKWMessage.h"
#include "render/cIVYRRenderLayer.h"
#include "programs/makedata/VYRBoxModel.h"
#include "render/cVYRRayHitQuery.h"
#include "render/models/cVYRModelResource.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/view/VYRGeometryHelpers.h"
#include "terrain/cITRNTerrainView.h"
#include "tests/terrain/cTestTerrain.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// Flat ground at height 0 over the city's 4096 x 4096 units only; it may miss the first tries.
class cFlatTerrainHook : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool Draw(cVYRDrawContext&) override { return true; }
    // Solves origin.y + t * direction.y = 0 and takes x and z at that t. From (-100, 100, 500)
    // going 45 degrees down towards +x, t is about 141.4 and the hit is at x = 0, the very edge of
    // the city.
    bool Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32,
              Float32 (&outHit)[3]) override
    {
        // Recorded before any return, so misses count as tries too.
        origins.push_back({origin[0], origin[1], origin[2]});
        if (missesLeft > 0)
        {
            --missesLeft;
            return false;
        }
        // A level or rising ray doesn't reach the plane; leaving here also keeps the division
        // below from dividing by zero.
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

// A flat terrain of 256 x 256 cells, ready once told.
class cFlatTerrain : public cTestTerrain
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is constant: the object is a fixture member, so releasing it must not end its
    // life.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    // Lets a test offer a terrain that is attached but not yet ready.
    bool IsInitialized() const override { return ready; }
    Float32 GetCellSize() const override { return 16.0f; }
    Uint32 GetCellCountX() const override { return 256; }
    Uint32 GetCellCountZ() const override { return 256; }
    bool ready = true;
};

// A hook that is the terrain's view: its own ray test takes the option.
class cTerrainViewHook : public cFlatTerrainHook, public cITRNTerrainView
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // On a refusal *out is left untouched.
        if (iid != kTRNTerrainViewIID)
            return false;
        *out = static_cast<cITRNTerrainView*>(this);
        // The caller receives a reference of its own and has to release it.
        cFlatTerrainHook::AddRef();
        return true;
    }
    // Both bases declare AddRef and Release, so both are sent to the one count.
    Uint32 AddRef() override { return cFlatTerrainHook::AddRef(); }
    Uint32 Release() override { return cFlatTerrainHook::Release(); }
    using cFlatTerrainHook::Pick;
    // Records the option, then answers like the four-argument test, so the ray's result doesn't
    // depend on it.
    bool Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32 reserved,
              Float32 (&outHit)[3], bool includeWater) override
    {
        options.push_back(includeWater);
        return cFlatTerrainHook::Pick(origin, direction, reserved, outHit);
    }
    // From here down the interface is filled with answers that do nothing; the ray test above is
    // what matters.
    bool SetCellDecalColour(const KWPoint&, const cKWPersistResourceKey&, Uint8, bool, Uint32,
                            Uint32, bool) override
    {
        return false;
    }
    bool SetCellDecal(const KWPoint&, const cKWPersistResourceKey&, Uint8, bool, Uint32, Uint8,
                      bool) override
    {
        return false;
    }
    bool SetCellColour(const KWPoint&, Uint32, bool) override { return false; }
    bool SetRectColour(const KWRect&, Uint32, bool) override { return false; }
    bool SetCellsColour(const std::vector<KWPoint>&, Uint32, bool) override { return false; }
    void RefreshOverlayStates() override {}
    bool SetPickHighlight(bool) override { return false; }
    bool IsWaterImageShading() const override { return false; }
    void SetWaterImageShading(bool) override {}
    void InvalidateLighting(const KWRect*) override {}
    void DrawCell(cVYRDrawContext&, Uint32, Uint32) override {}
    void DrawCellWithCorners(cVYRDrawContext&, Uint32, Uint32, const Float32 (&)[8], Float32,
                             bool) override
    {
    }
    void LevelCell(Sint32, Sint32, Float32) override {}
    void UnlevelCell(Sint32, Sint32) override {}
    cIKWUnknown* GetDecalList(Uint32) const override { return nullptr; }
    bool RunCommand(std::vector<cPXString>&) override { return false; }
    bool IsGridDisplayed() const override { return false; }
    void SetGridDisplayed(bool) override {}
    std::vector<bool> options;
};

// Answers its hit tests as told and keeps what each one was given.
class cHitInstance : public cTestModelInstance
{
public:
    // The box is given as minimum x, y, z, then maximum x, y, z.
    cHitInstance(bool answer, const std::array<Float32, 6>& box)
        : cTestModelInstance(0, box), hits(answer)
    {
    }
    // Leaves query.maxDistance as it was even on a hit, so a later object is offered the same
    // limit. The object pick test below rests on this. The lists are mutable because the override
    // is const.
    bool HitTest(cVYRRayHitQuery& query) const override
    {
        distances.push_back(query.maxDistance);
        pixels.push_back({query.pixelX, query.pixelY});
        return hits;
    }
    bool hits;
    mutable std::vector<Float32> distances;
    mutable std::vector<std::pair<Sint32, Sint32>> pixels;
};

class cAcceptAllFilter : public cKWRefCountOf<cIVYROccupantFilter>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // Lets everything through, so when a filtered pick comes back empty the renderer itself has
    // turned the object away.
    bool IsOccupantIncluded(cIVYROccupant*) override { return true; }
    bool IsOccupantTypeIncluded(Uint32) override { return true; }
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return true; }
};

// An owner that is not an occupant.
class cPlainOwner : public cKWRefCountOf<cIKWUnknown>
{
public:
    // Refusing each interface means the renderer can't obtain an occupant from this owner.
    bool QueryInterface(Uint32, void**) override { return false; }
};

// A renderer over an 800 x 600 view of a camera at zoom 1 looking at the city's centre.
class Picking : public ::testing::Test
{
protected:
    void SetUp() override { rig.Start(&driver, 800, 600); }
    void TearDown() override { rig.Stop(); }

    cFlatTerrain ground;
    cFlatTerrainHook terrainHook;
    // A pointer to the member, so the tests can hand it over and read its records with one name.
    cFlatTerrainHook* terrain = &terrainHook;
    cRecordingDriver driver;
    sRendererRig rig;
    // A reference to the rig's pointer, not a copy: it is bound while the pointer is still empty
    // and shows the renderer once Start has run.
    cKWRefPtr<cVYR3DRender>& render = rig.render;
};

TEST_F(Picking, TerrainPicksRetryRaisedAndFallBackToTheGround)
{
    const Float32 origin[3] = {-100.0f, 100.0f, 500.0f};
    // 45 degrees down, away from the city: the terrain never answers.
    const Float32 away[3] = {-0.70710678f, -0.70710678f, 0.0f};
    const Float32 into[3] = {0.70710678f, -0.70710678f, 0.0f};
    // A missed ray is tried again from 4 units higher: starting at height 104 it lands at x = -100
    // + 104 = 4 instead of 0. The ground plane fallback uses the original origin, so going away
    // from the city it gives -100 - 100 = -200, not -204. With no hook the answer is false even
    // when the fallback is allowed.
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
        // The hook serves all rows, so its records and its misses are set anew for each.
        terrain->missesLeft = row.misses;
        render->SetTerrainViewHook(row.hook ? terrain : nullptr);
        // The pick takes a reference to an array of three, which the row's plain pointer can't
        // supply.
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

TEST_F(Picking, TheTerrainViewsOwnRayTestTakesTheOption)
{
    cTerrainViewHook view;
    render->SetTerrainViewHook(&view);
    const Float32 origin[3] = {-100.0f, 100.0f, 500.0f};
    const Float32 into[3] = {0.70710678f, -0.70710678f, 0.0f};
    Float32 out[3];
    // The last argument reaches the view's own ray test as its water option: 1 arrives as true, 0
    // as false. This hook gets it because it answers for the terrain view interface;
    // cFlatTerrainHook refuses that interface.
    ASSERT_TRUE(render->PickTerrainAlongRay(origin, into, out, false, 1));
    ASSERT_TRUE(render->PickTerrainAlongRay(origin, into, out, false, 0));
    EXPECT_EQ(view.options, (std::vector<bool>{true, false}));
    // The hook lives on this test's stack, so the renderer has to let go of it before the test
    // returns.
    render->SetTerrainViewHook(nullptr);
}

TEST_F(Picking, GroundPicksRunAlongTheCityBorderOutsideTheCity)
{
    render->SetTerrain(&ground);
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
    // Tries 0 and 1 are the ray itself and its raised repeat, both landing outside the city; the
    // moved ray comes third.
    ASSERT_GE(terrain->origins.size(), 3u);
    EXPECT_FLOAT_EQ(terrain->origins[2][0], 0.01f);

    // Into the city the terrain answers the ray itself.
    const Float32 into[3] = {0.70710678f, -0.70710678f, 0.0f};
    terrain->origins.clear();
    ASSERT_TRUE(render->PickGroundAlongRay(origin, into, out, 0));
    EXPECT_NEAR(out[0], 0.0f, 0.01f);
    // One try is enough here, so the border is not involved when the direct ray hits.
    EXPECT_EQ(terrain->origins.size(), 1u);

    // A ground pick needs both the hook and the terrain: taking away either one makes the same ray
    // fail.
    render->SetTerrainViewHook(nullptr);
    EXPECT_FALSE(render->PickGroundAlongRay(origin, into, out, 0));
    render->SetTerrainViewHook(terrain);
    render->SetTerrain(nullptr);
    EXPECT_FALSE(render->PickGroundAlongRay(origin, into, out, 0));
}

TEST_F(Picking, TheTerrainViewHookCountsAsAHookUntilRemoved)
{
    EXPECT_FALSE(render->IsRenderHook(terrain));
    render->SetTerrainViewHook(terrain);
    EXPECT_TRUE(render->IsRenderHook(terrain));
    // The hook was installed through SetTerrainViewHook, yet the general removal finds it and
    // empties that slot as well.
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
    // The box is minimum x, minimum z, maximum x, maximum z: 1000 - 1, 3000 - 1, 1000 + 1, 3000 +
    // 1.
    EXPECT_EQ(std::vector<Float32>(view.focusBox, view.focusBox + 4),
              (std::vector<Float32>{999.0f, 2999.0f, 1001.0f, 3001.0f}));

    render->SetTerrainViewHook(terrain);
    Float32 centre[3];
    // The middle of the 800 x 600 view, used as the expected focus.
    ASSERT_TRUE(render->PickTerrainAtScreen(400, 300, centre, true, 0));
    Float32 corner[3];
    ASSERT_TRUE(render->PickTerrainAtScreen(800, 600, corner, true, 0));
    render->UpdateViewFocus();
    // The four probes lie symmetrically round the centre pixel.
    EXPECT_NEAR(view.focusCentre.x, centre[0], 0.5f);
    EXPECT_NEAR(view.focusCentre.z, centre[2], 0.5f);
    // The radius is the larger of the x and z distances from the focus to the ground under the
    // view's far corner pixel, not the straight-line distance.
    const Float32 radius = std::max(std::fabs(corner[2] - view.focusCentre.z),
                                    std::fabs(corner[0] - view.focusCentre.x));
    EXPECT_NEAR(view.focusRadius, radius, 0.01f);
    EXPECT_GT(view.focusRadius, 1.0f);
    // The box is cut to the city's 0 to 4096, so the expected sides are clamped the same way.
    EXPECT_NEAR(view.focusBox[0], std::max(view.focusCentre.x - radius, 0.0f), 0.01f);
    EXPECT_NEAR(view.focusBox[3], std::min(view.focusCentre.z + radius, 4096.0f), 0.01f);
}

TEST_F(Picking, AViewThatShowsNoTerrainFocusesOnTheNearestHeightSample)
{
    // Without a terrain view hook no pick hits: the sample under the camera's target is
    // nearest the centre.
    render->SetTerrain(&ground);
    cVYRViewTransform& view = *render->GetViewTransform();
    // Starts far from the expected place, so a focus that was merely kept would fail.
    view.focusCentre = {0.0f, 0.0f, 0.0f};
    render->UpdateViewFocus();
    EXPECT_NEAR(view.focusCentre.x, 2048.0f, 32.0f);
    EXPECT_NEAR(view.focusCentre.z, 2048.0f, 32.0f);
    // Samples lie on multiples of 64. Together with the tolerance of 32 round 2048 this leaves a
    // single possible value, 2048 itself, since 1984 and 2112 are 64 away.
    EXPECT_EQ(std::fmod(view.focusCentre.x, 64.0f), 0.0f);
    EXPECT_EQ(std::fmod(view.focusCentre.z, 64.0f), 0.0f);
    // Half of 16 shifted by the zoom: at zoom 1 that is 32 / 2 = 16.
    EXPECT_FLOAT_EQ(view.focusRadius,
                    static_cast<Float32>(16 << render->GetDrawContext()->zoom) / 2.0f);
    render->SetTerrain(nullptr);
}

TEST_F(Picking, ARedisplayedTerrainBoxBecomesADirtyRegion)
{
    const struct
    {
        const char* name;
        bool held;
        bool ready;
        Uint32 kind;
        bool queued;
        Sint64 urgency;
    } rows[] = {
        {"no terrain", false, true, 1, false, 0},
        {"a terrain not ready", true, false, 1, false, 0},
        {"kind 1 is urgent", true, true, 1, true, 8},
        {"kind 3 is urgent", true, true, 3, true, 8},
        {"kind 4 is not", true, true, 4, true, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Invalidating and drawing uses up regions left by the row before, so the count below
        // comes from this row's message alone.
        render->InvalidateAll(0);
        render->Draw();
        ASSERT_TRUE(render->GetDirtyRegions().IsEmpty());
        ground.ready = row.ready;
        render->SetTerrain(row.held ? &ground : nullptr);
        cKWRefPtr<cKWMessage> message(new cKWMessage());
        message->SetType(kVYRMessageRedisplayTerrain);
        // Cells 126 to 130 along x and z, heights 0 to 10.
        message->SetData(1, (126u << 16) | 130u);
        message->SetData(2, (126u << 16) | 130u);
        // The high half is 0, so this is the range from 0 to 10.
        message->SetData(3, 10u);
        message->SetData(4, row.kind);
        render->DoMessage(message);
        ASSERT_EQ(render->GetDirtyRegions().GetRegions().size(), row.queued ? 1u : 0u);
        // With nothing queued there is no element 0 to look at.
        if (!row.queued)
            continue;
        // The region's kind is 3 whichever kind the message carried; the message's kind shows in
        // the region's age instead.
        EXPECT_EQ(render->GetDirtyRegions().GetRegions()[0].kind, 3u);
        EXPECT_EQ(render->GetDirtyRegions().GetRegions()[0].object.get(), nullptr);
        // An urgent region is entered as if it were 8 frames old. The counter is made signed first
        // because an early frame less 8 is negative: frame 3 gives -5.
        EXPECT_EQ(render->GetDirtyRegions().GetOldestFrame(),
                  static_cast<Sint64>(render->GetFrameCounter()) - row.urgency);
    }
    render->SetTerrain(nullptr);
}

TEST_F(Picking, AFocusBoxIsClampedToTheCity)
{
    cVYRViewTransform& view = *render->GetViewTransform();
    // Without a hook the focus is kept with a radius of 1, so the raw box is 4095.5, -4, 4097.5,
    // -2. Clamping to 0 and 4096 moves three of the sides, and both z sides end at 0.
    view.focusCentre = {4096.5f, 0.0f, -3.0f};
    render->UpdateViewFocus();
    EXPECT_EQ(std::vector<Float32>(view.focusBox, view.focusBox + 4),
              (std::vector<Float32>{4095.5f, 0.0f, 4096.0f, 0.0f}));
}

TEST_F(Picking, AnObjectPickAnswersTheLastHitUnderThePixel)
{
    // This box surrounds the city's centre at 2048, which the camera looks at; the one for far is
    // near the city's corner.
    const std::array<Float32, 6> centre = {2040, 0, 2040, 2056, 20, 2056};
    cKWRefPtr<cHitInstance> first(new cHitInstance(true, centre));
    cKWRefPtr<cHitInstance> missing(new cHitInstance(false, centre));
    cKWRefPtr<cHitInstance> last(new cHitInstance(true, centre));
    cKWRefPtr<cHitInstance> far(new cHitInstance(true, {100, 0, 100, 116, 20, 116}));
    // The order of adding matters: the instances don't lower the distance, so the later of two
    // hits replaces the earlier one.
    for (cHitInstance* object : {first.get(), missing.get(), last.get(), far.get()})
        ASSERT_TRUE(render->AddRenderObject(object));

    cKWRefPtr<cIVYRModelDrawable> picked;
    ASSERT_TRUE(render->PickObjectAtScreen(400, 300, nullptr, picked));
    EXPECT_EQ(picked.get(), last.get());
    for (cHitInstance* object : {first.get(), missing.get(), last.get()})
    {
        // One test per object, also for the one that answers no: a hit on the first doesn't end
        // the search.
        ASSERT_EQ(object->distances.size(), 1u);
        // Without a terrain view hook nothing limits the ray.
        EXPECT_EQ(object->distances[0], std::numeric_limits<Float32>::max());
        EXPECT_EQ(object->pixels[0], (std::pair<Sint32, Sint32>{400, 300}));
    }
    // Its box isn't under the pixel, so it is dropped before any hit test.
    EXPECT_TRUE(far->distances.empty());

    // The terrain limits the ray to the ground point under the pixel.
    render->SetTerrainViewHook(terrain);
    // This local array hides the fixture's terrain of the same name until the test ends.
    Float32 ground[3];
    ASSERT_TRUE(render->PickTerrainAtScreen(400, 300, ground, false, 0));
    Vec3 origin;
    Vec3 direction;
    ASSERT_TRUE(render->GetViewTransform()->GetPickRay(400, 300, origin, direction));
    // The limit handed to the objects is the distance from the ray's origin to the ground point,
    // so anything behind the ground is out of reach.
    const Float32 expected = std::sqrt((ground[0] - origin.x) * (ground[0] - origin.x) +
                                       (ground[1] - origin.y) * (ground[1] - origin.y) +
                                       (ground[2] - origin.z) * (ground[2] - origin.z));
    ASSERT_TRUE(render->PickObjectAtScreen(400, 300, nullptr, picked));
    EXPECT_NEAR(first->distances.back(), expected, expected * 1e-4f);

    // A filter passes occupants only: owners that are none are never tested.
    cPlainOwner owner;
    first->owner = &owner;
    const size_t tests = first->distances.size();
    cAcceptAllFilter filter;
    EXPECT_FALSE(render->PickObjectAtScreen(400, 300, &filter, picked));
    // A failed pick clears the result, which still held the object of the pick before.
    EXPECT_EQ(picked.get(), nullptr);
    EXPECT_EQ(first->distances.size(), tests);
    EXPECT_EQ(last->distances.size(), tests);
    // The owner is a local of this test, so the pointer to it is taken back while it still exists.
    first->owner = nullptr;
    for (cHitInstance* object : {first.get(), missing.get(), last.get(), far.get()})
        render->RemoveRenderObject(object);
}

TEST_F(Picking, ProjectedBoxesAreSeenOrNot)
{
    // One box in the view's centre and one far from what the camera shows.
    cKWRefPtr<cTestModelInstance> near(new cTestModelInstance(0, {2040, 0, 2040, 2056, 20, 2056}));
    cKWRefPtr<cTestModelInstance> far(new cTestModelInstance(0, {100, 0, 100, 116, 20, 116}));
    // Mode 2 looks at the whole view, the others at the redraw rectangle round the centre.
    render->GetViewTransform()->SetRedrawRect(300, 200, 500, 400);
    for (Sint32 mode : {0, 2})
    {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(render->ProjectObjectBox(near, mode));
        EXPECT_FALSE(render->ProjectObjectBox(far, mode));
    }
    Vec3 corner;
    // Pixel (60, 60) is in the view but outside the redraw rectangle of 300 to 500 by 200 to 400,
    // so a small box there tells the modes apart: seen in mode 2, not in mode 1.
    ASSERT_TRUE(render->GetViewTransform()->ScreenToGround(60, 60, corner));
    cKWRefPtr<cTestModelInstance> edge(
        new cTestModelInstance(0, {corner.x - 2, 0, corner.z - 2, corner.x + 2, 2, corner.z + 2}));
    EXPECT_TRUE(render->ProjectObjectBox(edge, 2));
    EXPECT_FALSE(render->ProjectObjectBox(edge, 1));
    EXPECT_FALSE(render->ProjectObjectBox(nullptr, 2));
}

} // namespace

// The data set's stand-in boxes of buildings, as the occupant model manager shows them: placed,
// turned by the building's orientation and standing for the building. A pick under a box's pixels
// finds it through its own triangles, the nearer of two boxes wins whatever their order, and the
// pick answers the building.
TEST_F(Picking, ABuildingsBoxIsPickedByItsTrianglesAndAnswersItsBuilding)
{
    render->SetTerrainViewHook(terrain);
    cModelReadRig models;
    // Makes a box model, reads it back as a resource and places its drawable at the city's centre.
    // A failure gives a null pointer, which the caller has to check: ASSERT macros return without
    // a value and so can't be used in a lambda that returns one.
    const auto box = [&](Float32 width, Float32 height, Float32 yaw, cIKWUnknown* owner)
    {
        sVYRBoxModel shape;
        shape.width = shape.depth = width;
        shape.height = height;
        bool read = false;
        cKWRefPtr<cVYRModelResource> model = models.Read(VYRMakeBoxModel(shape), read);
        EXPECT_TRUE(read);
        cKWRefPtr<cIVYRModelDrawable> drawable =
            model ? VYRCreateAnimatedDrawable(*model, 0) : cKWRefPtr<cIVYRModelDrawable>();
        if (!drawable)
            return drawable;
        cVYRModelTransform transform;
        // Starts from the drawable's own transform, so the fields not written below keep their
        // values.
        drawable->GetTransform(transform);
        const Float32 c = std::cos(yaw), sn = std::sin(yaw);
        // A turn about the vertical axis: y is unchanged and x and z mix. A yaw of 0 gives the
        // identity.
        const Float32 rotation[3][3] = {{c, 0, sn}, {0, 1, 0}, {-sn, 0, c}};
        std::copy(&rotation[0][0], &rotation[0][0] + 9, &transform.rotation[0][0]);
        transform.translation[0] = 2048.0f;
        transform.translation[1] = 0.0f;
        transform.translation[2] = 2048.0f;
        // The flags are added to those already present; they mark the rotation and translation as
        // set.
        transform.kind |= cVYRModelTransform::kRotationSet | cVYRModelTransform::kTranslationSet;
        drawable->SetTransform(transform);
        drawable->SetAssociatedObject(owner);
        return drawable;
    };
    const cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
        static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
    cIVYROccupant* occupant = static_cast<cIVYROccupant*>(building.get());
    // A tall box of the building over a wide, flat one that was added first.
    const cKWRefPtr<cIVYRModelDrawable> flat = box(96.0f, 2.0f, 0.0f, nullptr);
    // Both boxes stand on the same spot, but this roof is at height 40 and the flat one's at 2, so
    // looking down the tall box is hit first. It alone has an owner.
    const cKWRefPtr<cIVYRModelDrawable> tall = box(24.0f, 40.0f, 0.5f, occupant);
    ASSERT_TRUE(flat && tall);
    // Both orders are tried because nearness has to decide: real triangles lower the best
    // distance, so a farther box loses even when it is tested last.
    const cKWRefPtr<cIVYRModelDrawable> order[][2] = {{flat, tall}, {tall, flat}};
    for (const auto& pair : order)
    {
        for (const cKWRefPtr<cIVYRModelDrawable>& drawable : pair)
            ASSERT_TRUE(render->AddRenderObject(drawable.get()));
        // The tall box's roof centre on the screen.
        Vec3 roof{2048.0f, 40.0f, 2048.0f};
        // Projects in place: afterwards roof holds screen coordinates, and its x and y are the
        // pixel to pick.
        render->GetViewTransform()->ProjectToScreen(roof);
        const Sint32 x = static_cast<Sint32>(roof.x), y = static_cast<Sint32>(roof.y);
        cKWRefPtr<cIVYRModelDrawable> picked;
        ASSERT_TRUE(render->PickObjectAtScreen(x, y, nullptr, picked));
        EXPECT_EQ(picked.get(), tall.get())
            << "the nearer box, added " << (pair[0] == tall ? "first" : "last");
        cAcceptAllFilter filter;
        // The flat box has no owner for the filter to pass, while the tall one is accepted through
        // its occupant.
        ASSERT_TRUE(render->PickObjectAtScreen(x, y, &filter, picked))
            << "the box stands for an occupant";
        ASSERT_EQ(picked.get(), tall.get());
        EXPECT_EQ(picked->GetAssociatedObject(), occupant);
        // Beside the boxes there is only the ground.
        EXPECT_FALSE(render->PickObjectAtScreen(x + 300, y, nullptr, picked));
        // Takes the boxes out again so that the next order starts from an empty scene.
        for (const cKWRefPtr<cIVYRModelDrawable>& drawable : pair)
            render->RemoveRenderObject(drawable.get());
    }
}

// A triangle is hit only in front of the ray's origin and only nearer than the best distance so
// far, which the hit then lowers.
TEST(RayHitTriangle, AHitCountsInFrontAndNearerThanTheBestOnly)
{
    // The triangle lies flat in the plane y = 0 round the origin, so a ray along the y axis goes
    // through it and its hit distance is simply the height it starts from.
    const Float32 a[3] = {-1, 0, -1}, b[3] = {1, 0, -1}, c[3] = {0, 0, 1};
    struct sCase
    {
        Float32 originY;
        Float32 directionY;
        Float32 best;
        bool hit;
        Float32 bestAfter;
    };
    // From height 10 downwards the hit is at distance 10: a best of 100 drops to 10, while bests
    // of 10 and 5 stay, because an equal distance doesn't count as nearer. The last row starts 3
    // below and goes up, so the triangle is hit from either side.
    const sCase cases[] = {
        {10.0f, -1.0f, 100.0f, true, 10.0f},
        {10.0f, -1.0f, 10.0f, false, 10.0f}, // exactly at the best: kept
        {10.0f, -1.0f, 5.0f, false, 5.0f},
        {10.0f, 1.0f, 100.0f, false, 100.0f}, // behind the origin
        {-3.0f, 1.0f, 100.0f, true, 3.0f},    // from below
    };
    for (const sCase& test : cases)
    {
        cVYRRayHitQuery query;
        // The x and z parts are left as a fresh query has them; the ray has to run along the y
        // axis for the distances above to hold.
        query.origin[1] = test.originY;
        query.direction[1] = test.directionY;
        query.maxDistance = test.best;
        EXPECT_EQ(VYRRayHitTriangleCloser(query, a, b, c), test.hit)
            << test.originY << " " << test.best;
        // Checked for misses too: a failed test must leave the best distance alone.
        EXPECT_FLOAT_EQ(query.maxDistance, test.bestAfter);
    }
    // Beside the triangle.
    cVYRRayHitQuery beside;
    // At z = 1 the triangle has narrowed to its tip at x = 0, so a ray down through (1, 1) passes
    // beside it.
    beside.origin[0] = 1.0f;
    beside.origin[1] = 10.0f;
    beside.origin[2] = 1.0f;
    beside.direction[1] = -1.0f;
    EXPECT_FALSE(VYRRayHitTriangleCloser(beside, a, b, c));
}
