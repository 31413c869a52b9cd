/*
 * Drives the 3D renderer frame by frame against recording drivers and checks what is drawn, in
 * which order, and what is copied to and from the backing store. The static view is drawn once and
 * saved; later frames restore it and draw the dynamic view over it, while changed static objects
 * go through dirty regions and scrolls redraw the uncovered strips. Model instances log their own
 * Draw calls, and driver subclasses note viewports, matrices, copies and quads before passing the
 * call on. Settings are made before a rig starts, and logs are reset just before the step being
 * measured.
 */
#include "RecordingDriver.h"
#include "RenderTestSupport.h"
#include "RendererRig.h"

#include "gfx/driver/KWVertexFormat.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/renderer/cVYRDirtyRegions.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewProjection.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The touching 10 x 10 squares cover 200 pixels apart or joined, so joining them costs nothing.
// One rectangle around the far pair would span 510 x 510, or 260100 pixels, against 200, so they
// stay two.
TEST(DirtyRegions, MergesByTheSavingRule)
{
    struct sAdd
    {
        Uint32 kind;
        // Left, top, right and bottom in view pixels; right and bottom lie just past the last
        // pixel.
        Sint32 rect[4];
    };
    const struct
    {
        const char* name;
        std::vector<sAdd> adds;
        size_t count;
        // Kind of the first region after the adds. A region left alone keeps the kind it came
        // with, 2 in the second row; a merged one reads 6 here, whether its parts were 2 and 2 or
        // 0 and 2.
        Uint32 firstKind;
    } rows[] = {
        {"two adjacent 10 x 10 regions merge", {{2, {0, 0, 10, 10}}, {2, {10, 0, 20, 10}}}, 1, 6},
        {"far regions stay apart", {{2, {0, 0, 10, 10}}, {2, {500, 500, 510, 510}}}, 2, 2},
        {"a kind-0 region does not merge cheaply with a neighbour",
         {{0, {0, 0, 10, 10}}, {2, {10, 0, 20, 10}}},
         1,
         6},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cVYRDirtyRegions regions;
        for (const sAdd& add : row.adds)
            EXPECT_TRUE(regions.Add(add.kind, add.rect, nullptr, 0, 1));
        ASSERT_EQ(regions.GetRegions().size(), row.count);
        EXPECT_EQ(regions.GetRegions()[0].kind, row.firstKind);
    }
}

TEST(DirtyRegions, TheSeventeenthAlwaysMergesAndKindZeroKeepsItsObject)
{
    cVYRDirtyRegions regions;
    cKWRefPtr<cTestModelInstance> object(new cTestModelInstance(0, {0, 0, 0, 1, 1, 1}));
    const Sint32 first[4] = {0, 0, 10, 10};
    regions.Add(0, first, object, 0, 1);
    EXPECT_EQ(regions.GetRegions()[0].object.get(), object.get());
    // A region of another kind carries no object.
    const Sint32 far[4] = {1000, 5000, 1010, 5010};
    regions.Add(2, far, object, 0, 1);
    EXPECT_EQ(regions.GetRegions()[1].object.get(), nullptr);
    // Fourteen more small squares join the two already there. They stand about 1000 pixels apart,
    // so none of them merges and the list ends at exactly sixteen.
    for (Sint32 i = 2; i < 16; ++i)
    {
        const Sint32 rect[4] = {i * 1000, 0, i * 1000 + 10, 10};
        regions.Add(2, rect, nullptr, 0, 1);
    }
    ASSERT_EQ(regions.GetRegions().size(), 16u);
    const Sint32 distant[4] = {50000, 50000, 50010, 50010};
    regions.Add(2, distant, nullptr, 0, 1);
    // The list was full, so this add has to be folded into it despite the large area that takes.
    // The bound is an upper one: the test leaves open how many regions the merge swallows.
    EXPECT_LE(regions.GetRegions().size(), 16u);
    // Merging into the kind-0 region drops its object.
    cVYRDirtyRegions two;
    two.Add(0, first, object, 0, 1);
    const Sint32 over[4] = {0, 0, 10, 10};
    two.Add(2, over, nullptr, 0, 1);
    // Both adds have the same rectangle, so one region is left. Its kind goes from 0 to 6, and the
    // object goes with the old kind.
    ASSERT_EQ(two.GetRegions().size(), 1u);
    EXPECT_EQ(two.GetRegions()[0].kind, 6u);
    EXPECT_EQ(two.GetRegions()[0].object.get(), nullptr);
}

TEST(DirtyRegions, AnAreaPastTheLimitAsksForAFullRedraw)
{
    cVYRDirtyRegions regions;
    // Each square is 100 pixels: the first stays under the limit of 150, and the two together make
    // at least 200. Add reports this by returning false, so a caller must not ignore its result.
    regions.SetAreaLimit(150);
    const Sint32 a[4] = {0, 0, 10, 10};
    EXPECT_TRUE(regions.Add(2, a, nullptr, 0, 1));
    const Sint32 b[4] = {500, 0, 510, 10};
    EXPECT_FALSE(regions.Add(2, b, nullptr, 0, 1));

    // The view is 100 x 80, and x = 100 and y = 80 are already outside it. A rectangle that begins
    // there, or that ends at x = 0, shares no pixel with the view and is refused; {90, 50, 120,
    // 70} keeps its ten columns up to 100.
    const struct
    {
        Sint32 rect[4];
        bool inside;
        Sint32 clipped[4];
    } rows[] = {
        {{-5, -5, 10, 10}, true, {0, 0, 10, 10}},
        {{90, 50, 120, 70}, true, {90, 50, 100, 70}},
        {{100, 0, 110, 10}, false, {}},
        {{-10, 0, 0, 10}, false, {}},
        {{0, 80, 10, 90}, false, {}},
    };
    for (const auto& row : rows)
    {
        // VYRClipToView changes the rectangle in place, so it works on a copy of the row. The
        // clipped column is compared only where an overlap is expected, which is why the other
        // rows leave it empty.
        Sint32 rect[4] = {row.rect[0], row.rect[1], row.rect[2], row.rect[3]};
        EXPECT_EQ(VYRClipToView(rect, 100, 80), row.inside) << row.rect[0];
        if (row.inside)
            EXPECT_EQ(std::vector<Sint32>(rect, rect + 4),
                      std::vector<Sint32>(row.clipped, row.clipped + 4));
    }
}

// Buffer regions that always work, counting copies.
class cFrameRegions : public cKWRefCountOf<cIKWGDriverBufferRegion>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool IsBufferRegionSupported() override { return true; }
    // Gives each kind its own id, so a restore can be told by the region it came from.
    Uint32 CreateBufferRegion(Uint32 kind) override { return 20 + kind; }
    void DeleteBufferRegion(Uint32) override {}
    bool SaveBufferRegion(Uint32, Sint32, Sint32, Sint32, Sint32, Sint32, Sint32) override
    {
        ++saves;
        return true;
    }
    bool RestoreBufferRegion(Uint32, Sint32, Sint32, Sint32, Sint32, Sint32, Sint32) override
    {
        ++restores;
        return true;
    }
    bool IsBufferRegionValid(Uint32) override { return true; }
    // With false the renderer treats partial copies as not allowed, as
    // PartialSavesAreRefusedWithoutPartialCopies checks. cScrollRegions overrides this with true.
    bool BufferRegionQueryA() override { return false; }
    bool BufferRegionQueryB() override { return false; }
    Uint32 DestroyDriver() override { return 0; }
    int saves = 0;
    int restores = 0;
};

class cFrameDriver : public cRegionDriverOf<cFrameRegions>
{
public:
    cFrameDriver() : cRegionDriverOf<cFrameRegions>(800, 600) {}
};

// Logs the draw layer and the pass of each Draw. The pair tells the static view (layer 1) from the
// dynamic view (layer 4), and an ordinary draw (pass 0) from the extra draw of a highlight (pass
// 1).
class cCountingInstance : public cTestModelInstance
{
public:
    using cTestModelInstance::cTestModelInstance;
    bool Draw(cVYRDrawContext& context, Uint32 pass) override
    {
        draws.push_back({context.drawLayer, pass});
        return true;
    }
    std::vector<std::pair<Uint32, Uint32>> draws;
};

// A render hook that logs the layer it is called in. One object can be registered at two hook
// points, so a single list shows which hooks ran and in what order.
class cLayerLog : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool Draw(cVYRDrawContext& context) override
    {
        layers.push_back(context.drawLayer);
        return true;
    }
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }
    std::vector<Uint32> layers;
};

// A renderer over an 800 x 600 view of a camera at zoom 1 with a backing store.
class Frame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps, 3);
        settings.SetInt(cIVYRRenderSettings::kDirtyRectMergeFrames, 2);
        // The driver's mode and the settings are in place before the rig starts; the backing store
        // is switched on afterwards, because that needs the running renderer.
        driver.mode.textureUnits = 2;
        rig.Start(&driver, 800, 600);
        render->SetBackingStoreEnabled(true);
    }
    void TearDown() override { rig.Stop(); }

    // Declared before the rig, so that it is destroyed after it. The two references below are
    // aliases into the rig and rely on its being declared ahead of them.
    cFrameDriver driver;
    sRendererRig rig;
    cVYRRenderSettings& settings = rig.settings;
    cKWRefPtr<cVYR3DRender>& render = rig.render;
};

// Follows one static and one dynamic object through four frames: a first full one, one built from
// the saved copy, one with a highlight and one after a forced redraw.
TEST_F(Frame, DrawsTheStaticViewOnceAndTheDynamicViewEveryFrame)
{
    ASSERT_TRUE(render->IsBackingStoreEnabled());
    cKWRefPtr<cCountingInstance> building(
        new cCountingInstance(0, {2040, 0, 2040, 2056, 20, 2056}));
    // Flag 0x02 puts the object in the static view; 0x01, on the car below, puts it in the dynamic
    // view.
    building->flags = 0x02;
    cKWRefPtr<cCountingInstance> car(new cCountingInstance(0, {2060, 0, 2060, 2064, 2, 2064}));
    car->flags = 0x01;
    cLayerLog hooks;
    ASSERT_TRUE(render->AddRenderHook(&hooks, kVYRRenderHookBeforeStatic, 0));
    ASSERT_TRUE(render->AddRenderHook(&hooks, kVYRRenderHookAfterDynamic, 0));
    ASSERT_TRUE(render->AddRenderObject(building));
    ASSERT_TRUE(render->AddRenderObject(car));
    // Counting starts here, so copies made while the rig started or the store was enabled are left
    // out.
    driver.regions.saves = driver.regions.restores = 0;

    EXPECT_TRUE(render->Draw());
    EXPECT_EQ(building->draws, (std::vector<std::pair<Uint32, Uint32>>{{1, 0}}));
    EXPECT_EQ(car->draws, (std::vector<std::pair<Uint32, Uint32>>{{4, 0}}));
    // The hook before the static view sees layer 0 and the one after the dynamic view layer 5, on
    // either side of the objects' layers 1 and 4.
    EXPECT_EQ(hooks.layers, (std::vector<Uint32>{0, 5}));
    EXPECT_TRUE(render->IsBackingStoreValid());
    // One stored view takes two saves, its colour and its depth; the next frame brings both back
    // with two restores.
    EXPECT_EQ(driver.regions.saves, 2);

    EXPECT_TRUE(render->Draw());
    EXPECT_EQ(building->draws.size(), 1u);
    EXPECT_EQ(car->draws.size(), 2u);
    EXPECT_EQ(driver.regions.restores, 2);
    // The static view was restored and not drawn, so its hook stays silent and only a 5 is added.
    EXPECT_EQ(hooks.layers, (std::vector<Uint32>{0, 5, 5}));

    // A highlight draws the object again over the dynamic view.
    building->drawInfo.highlight = 2;
    render->ChangeRenderObject(building, kVYRRenderChangeHighlight);
    EXPECT_TRUE(render->Draw());
    EXPECT_EQ(building->draws.back(), (std::pair<Uint32, Uint32>{4, 1}));

    // RedrawAll redraws the static view in the next frame.
    render->RedrawAll();
    EXPECT_EQ(render->GetDrawContext()->passCode, cVYR3DRender::kPassRedrawAll);
    // Remembers where the next frame's draws begin. The building is still highlighted, so a
    // highlight draw can follow the static one, and back() would not reliably find the static
    // draw.
    const size_t before = building->draws.size();
    EXPECT_TRUE(render->Draw());
    EXPECT_EQ(building->draws[before], (std::pair<Uint32, Uint32>{1, 0}));
    // The pass code set by RedrawAll lasts for one frame.
    EXPECT_EQ(render->GetDrawContext()->passCode, cVYR3DRender::kPassOrdinary);
    render->RemoveRenderHook(&hooks);
}

TEST_F(Frame, PartialSavesAreRefusedWithoutPartialCopies)
{
    // Without partial copies a 100 x 100 part of the 800 x 600 view cannot be saved, while the
    // whole view can. The last call describes a rectangle without width and fails as well.
    EXPECT_FALSE(render->ArePartialCopiesAllowed());
    EXPECT_FALSE(render->SaveBackingStore(0, 0, 100, 100));
    EXPECT_TRUE(render->SaveBackingStore(0, 0, 800, 600));
    EXPECT_FALSE(render->SaveBackingStore(0, 0, 0, 600));
}

TEST_F(Frame, AScrollOfMostOfTheViewRedrawsEverything)
{
    render->Draw();
    // Moving by 700 of 800 columns would leave only 100 of the old picture. ScrollView returns
    // false, invalidates the stored copy and leaves a full redraw pending; no dirty regions
    // remain, since the whole view is due anyway.
    EXPECT_FALSE(render->ScrollView(700, 0));
    EXPECT_EQ(render->GetDrawContext()->passCode, cVYR3DRender::kPassScroll);
    EXPECT_TRUE(render->IsFullRedrawPending());
    EXPECT_FALSE(render->IsBackingStoreValid());
    EXPECT_TRUE(render->GetDirtyRegions().IsEmpty());
}

TEST_F(Frame, ChangedStaticObjectsAreRedrawnInTheirRegionAfterTheMergeFrames)
{
    cKWRefPtr<cCountingInstance> building(
        new cCountingInstance(0, {2040, 0, 2040, 2056, 20, 2056}));
    building->flags = 0x02;
    ASSERT_TRUE(render->AddRenderObject(building));
    render->Draw();
    ASSERT_EQ(building->draws.size(), 1u);
    EXPECT_TRUE(render->GetDirtyRegions().IsEmpty());
    // The change is queued as a region and waits for the merge frames
    // before it is redrawn, without a full redraw of the view.
    render->ChangeRenderObject(building, kVYRRenderChangeRedrawObject);
    // The fixture sets two merge frames. The first frame after the change still holds the region,
    // and the building keeps its single draw.
    render->Draw();
    EXPECT_FALSE(render->GetDirtyRegions().IsEmpty());
    EXPECT_EQ(building->draws.size(), 1u);
    // Three more frames are enough for the wait to pass. A total of two draws shows that the
    // region was redrawn once and not in every frame.
    for (int i = 0; i < 3; ++i)
        render->Draw();
    EXPECT_TRUE(render->GetDirtyRegions().IsEmpty());
    EXPECT_EQ(building->draws.size(), 2u);
}

// Logs its name when drawn; its first texture id is its draw order.
class cOrderedInstance : public cTestModelInstance
{
public:
    // The log is held by reference and shared between instances, so the string has to outlive
    // them. The order of its letters is the order of drawing.
    cOrderedInstance(char name, Uint32 drawOrder, const std::array<Float32, 6>& box,
                     std::string& log)
        : cTestModelInstance(0, box), mName(name), mOrder(drawOrder), mLog(log)
    {
        flags = 0x02;
    }
    bool Draw(cVYRDrawContext&, Uint32) override
    {
        mLog += mName;
        return true;
    }
    // The static view sorts by this id, so a test can choose an object's place without any real
    // texture.
    void GetFirstTextureID(Uint32& out) const override { out = mOrder; }

private:
    char mName;
    Uint32 mOrder;
    std::string& mLog;
};

// Keeps the driver's viewport as the renderer last set it.
class cViewportDriver : public cFrameDriver
{
public:
    void SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override
    {
        // Stored as floats, because Pixel computes with them and the tests compare them with float
        // arrays.
        viewport = {static_cast<Float32>(x), static_cast<Float32>(y),
                    static_cast<Float32>(width), static_cast<Float32>(height)};
        cFrameDriver::SetViewport(x, y, width, height);
    }
    void ResetViewport() override
    {
        viewport = {0.0f, 0.0f, 800.0f, 600.0f};
        cFrameDriver::ResetViewport();
    }
    std::array<Float32, 4> viewport{0.0f, 0.0f, 800.0f, 600.0f};
};

// A static object that notes, each time it is drawn, the driver's viewport and the view
// projection it is drawn under.
class cProjectionProbe : public cTestModelInstance
{
public:
    // Keeps references to the driver and the projection, so both have to outlive the probe. The
    // box lies around the view's centre, so even a region that reaches the centre by a few pixels
    // draws it.
    cProjectionProbe(cViewportDriver& driver, cVYRViewProjection& projection)
        : cTestModelInstance(0, {2040, 0, 2040, 2056, 20, 2056}), mDriver(driver),
          mProjection(projection)
    {
        flags = 0x02;
    }
    bool Draw(cVYRDrawContext&, Uint32) override
    {
        const Float32* m = mProjection.GetProjectionMatrix();
        // The sixteen values are copied, because the projection is changed again after the draw
        // and a kept pointer need not show what the object was drawn under.
        seen.push_back({mDriver.viewport, std::vector<Float32>(m, m + 16)});
        return true;
    }
    struct sSeen
    {
        std::array<Float32, 4> viewport;
        std::vector<Float32> matrix;
    };
    // The window pixel (bottom-up) an eye-space point lands on.
    static std::array<Float32, 2> Pixel(const sSeen& seen, const Float32 (&eye)[3])
    {
        // Reads the matrix by rows, with the offsets in elements 3 and 7, and does not divide by
        // w, which fits a parallel projection. Results from -1 to 1 span the viewport: x = 0 in a
        // viewport 800 wide that starts at 0 gives 0 + 1 * 0.5 * 800 = 400.
        const std::vector<Float32>& p = seen.matrix;
        const Float32 x = p[0] * eye[0] + p[1] * eye[1] + p[2] * eye[2] + p[3];
        const Float32 y = p[4] * eye[0] + p[5] * eye[1] + p[6] * eye[2] + p[7];
        return {seen.viewport[0] + (x + 1.0f) * 0.5f * seen.viewport[2],
                seen.viewport[1] + (y + 1.0f) * 0.5f * seen.viewport[3]};
    }
    std::vector<sSeen> seen;

private:
    cViewportDriver& mDriver;
    cVYRViewProjection& mProjection;
};

// With update-rect clipping on (the default), a dirty region's redraw puts every point on the
// pixel the full frame puts it on, and the projection is whole again afterwards.
TEST(FrameClipping, ARegionIsDrawnAsTheFullFrameDrawsIt)
{
    cViewportDriver driver;
    sRendererRig rig;
    rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
    rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
    rig.settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps, 3);
    // Guards the premise: with clipping off by default, the viewport checks below would not apply.
    ASSERT_TRUE(rig.settings.GetBool(cIVYRRenderSettings::kUseUpdateRectClipping));
    rig.Start(&driver, 800, 600);
    rig.render->SetBackingStoreEnabled(true);
    cKWRefPtr<cProjectionProbe> probe(new cProjectionProbe(driver, *rig.projection));
    ASSERT_TRUE(rig.render->AddRenderObject(probe));
    rig.render->Draw();
    ASSERT_EQ(probe->seen.size(), 1u);
    const cProjectionProbe::sSeen full = probe->seen[0];
    EXPECT_EQ(full.viewport, (std::array<Float32, 4>{0, 0, 800, 600}));

    // Each region overlaps the probe's box around the view's centre, off-centre in its own way.
    const Sint32 regions[][4] = {
        {300, 200, 500, 400}, {395, 280, 405, 320}, {0, 0, 402, 302}, {398, 298, 800, 600}};
    for (const auto& region : regions)
    {
        probe->seen.clear();
        // Queues the region and redraws it at once, without waiting for merge frames. The single
        // new entry in seen shows that the probe was drawn once for it.
        rig.render->AddDirtyRegion(3, region, nullptr, 0);
        rig.render->FlushDirtyRegions();
        ASSERT_EQ(probe->seen.size(), 1u) << region[0];
        // For the first region, with top 200 and bottom 400, the expected viewport is {300, 600 -
        // 400 = 200, 200, 200}.
        const cProjectionProbe::sSeen& inRegion = probe->seen[0];
        // The driver draws into the region only, its y counted from the bottom.
        EXPECT_EQ(inRegion.viewport,
                  (std::array<Float32, 4>{static_cast<Float32>(region[0]),
                                          static_cast<Float32>(600 - region[3]),
                                          static_cast<Float32>(region[2] - region[0]),
                                          static_cast<Float32>(region[3] - region[1])}));
        for (const auto& eye : {std::array<Float32, 3>{0, 0, -100}, {150, -80, -300},
                                {-400, 290, -50}})
        {
            // In a viewport of another size and place, a point lands on the same pixel only if the
            // projection was narrowed to match. Three depths and two off-centre points would
            // reveal a wrong scale or shift; 0.01 pixel allows for rounding.
            const Float32 e[3] = {eye[0], eye[1], eye[2]};
            const std::array<Float32, 2> a = cProjectionProbe::Pixel(full, e);
            const std::array<Float32, 2> b = cProjectionProbe::Pixel(inRegion, e);
            EXPECT_NEAR(b[0], a[0], 0.01f) << region[0] << ": " << eye[0];
            EXPECT_NEAR(b[1], a[1], 0.01f) << region[0] << ": " << eye[1];
        }
        // Compared exactly, without a tolerance: the full matrix has to come back, or an error
        // would carry over into the next region.
        const Float32* after = rig.projection->GetProjectionMatrix();
        EXPECT_EQ(std::vector<Float32>(after, after + 16), full.matrix)
            << "the sub-viewport is reset";
    }
    rig.render->RemoveRenderObject(probe);
    rig.Stop();
}

// Buffer regions that copy rectangles of any size, keeping each restore's rectangle.
class cScrollRegions : public cFrameRegions
{
public:
    // True lets the renderer restore part of the view to another place, which the scroll tests
    // rely on.
    bool BufferRegionQueryA() override { return true; }
    bool RestoreBufferRegion(Uint32 region, Sint32 x, Sint32 y, Sint32 w, Sint32 h, Sint32 toX,
                             Sint32 toY) override
    {
        // The seven numbers are the region id, source x and y, width and height, and destination x
        // and y.
        restored.push_back({static_cast<Sint32>(region), x, y, w, h, toX, toY});
        return cFrameRegions::RestoreBufferRegion(region, x, y, w, h, toX, toY);
    }
    std::vector<std::array<Sint32, 7>> restored;
};

class cScrollDriver : public cRegionDriverOf<cScrollRegions>
{
public:
    cScrollDriver() : cRegionDriverOf<cScrollRegions>(800, 600) {}
    // Logs each viewport in call order. The scroll tests expect one call for each uncovered strip,
    // so the list doubles as the list of strips drawn.
    void SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override
    {
        viewports.push_back({x, y, width, height});
        cRegionDriverOf<cScrollRegions>::SetViewport(x, y, width, height);
    }
    std::vector<std::array<Sint32, 4>> viewports;
};

// Each of the eight directions of a scroll keeps the part of the saved image that stays in view
// and redraws only the strips the move uncovers.
TEST(FrameScrolling, EachDirectionKeepsWhatStaysAndRedrawsTheUncoveredStrips)
{
    constexpr Sint32 W = 800, H = 600;
    struct sRect
    {
        Sint32 left, top, right, bottom;
    };
    const struct
    {
        // The signs differ by axis: a positive dx moves the view right and the picture left, while
        // a positive dy moves the view up and the picture down. For {-10, 20} the kept part is 790
        // x 580 pixels, copied from {0, 0} to {10, 20}.
        Sint32 dx, dy;
        Sint32 source[2], size[2], destination[2];
        // A diagonal scroll uncovers an L shape, split into a column of full height and a row
        // without the shared corner. For {-10, 20} that is 10 x 600 plus 790 x 20, so no pixel is
        // drawn twice.
        std::vector<sRect> strips;
    } rows[] = {
        {-10, 0, {0, 0}, {W - 10, H}, {10, 0}, {{0, 0, 10, H}}},
        {10, 0, {10, 0}, {W - 10, H}, {0, 0}, {{W - 10, 0, W, H}}},
        {0, 20, {0, 0}, {W, H - 20}, {0, 20}, {{0, 0, W, 20}}},
        {0, -20, {0, 20}, {W, H - 20}, {0, 0}, {{0, H - 20, W, H}}},
        {-10, 20, {0, 0}, {W - 10, H - 20}, {10, 20}, {{0, 0, 10, H}, {10, 0, W, 20}}},
        {10, 20, {10, 0}, {W - 10, H - 20}, {0, 20}, {{W - 10, 0, W, H}, {0, 0, W - 10, 20}}},
        {-10, -20, {0, 20}, {W - 10, H - 20}, {10, 0}, {{0, 0, 10, H}, {10, H - 20, W, H}}},
        {10, -20, {10, 20}, {W - 10, H - 20}, {0, 0}, {{W - 10, 0, W, H}, {0, H - 20, W - 10, H}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.dx) + ", " + std::to_string(row.dy));
        cScrollDriver driver;
        sRendererRig rig;
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps, 3);
        rig.Start(&driver, W, H);
        rig.render->SetBackingStoreEnabled(true);
        rig.render->Draw();
        // The first frame fills the store that the scroll copies from; its own copies and
        // viewports are dropped from the logs.
        driver.regions.restored.clear();
        driver.viewports.clear();
        ASSERT_TRUE(rig.render->ScrollView(row.dx, row.dy));
        // The colour region, then the depth region, each the same rectangle.
        ASSERT_EQ(driver.regions.restored.size(), 2u);
        EXPECT_NE(driver.regions.restored[0][0], driver.regions.restored[1][0]);
        for (const auto& restore : driver.regions.restored)
            EXPECT_EQ((std::array<Sint32, 6>{restore[1], restore[2], restore[3], restore[4],
                                             restore[5], restore[6]}),
                      (std::array<Sint32, 6>{row.source[0], row.source[1], row.size[0],
                                             row.size[1], row.destination[0],
                                             row.destination[1]}));
        // Each uncovered strip is drawn on its own, clipped to it (y counted from the bottom).
        ASSERT_EQ(driver.viewports.size(), row.strips.size());
        for (size_t i = 0; i < row.strips.size(); ++i)
        {
            const sRect& r = row.strips[i];
            // The strip {0, 0, 800, 20} at the top of the view, for example, becomes the viewport
            // {0, 580, 800, 20}.
            EXPECT_EQ(driver.viewports[i], (std::array<Sint32, 4>{r.left, H - r.bottom,
                                                                  r.right - r.left,
                                                                  r.bottom - r.top}))
                << "strip " << i;
        }
        rig.Stop();
    }
}

// Follows the matrices and the viewport as a fixed-function driver keeps them, and notes the
// window pixels (bottom-up) each drawn quad's corners land on.
class cPixelDriver : public cScrollDriver
{
public:
    void MatrixMode(Uint32 mode) override
    {
        // Remembers which matrix the next load replaces, since LoadMatrixf is not told.
        mMode = mode;
        cScrollDriver::MatrixMode(mode);
    }
    void LoadMatrixf(const float* m) override
    {
        std::copy(m, m + 16, (mMode == kKWGDriverMatrix_Projection ? mProjection : mModelView));
        cScrollDriver::LoadMatrixf(m);
    }
    void LoadIdentity() override
    {
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Goes through this class's own LoadMatrixf, so the tracked matrix is reset together with
        // the driver's.
        LoadMatrixf(identity);
    }
    void SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override
    {
        mViewport = {x, y, width, height};
        cScrollDriver::SetViewport(x, y, width, height);
    }
    void ResetViewport() override
    {
        mViewport = {0, 0, 800, 600};
        cScrollDriver::ResetViewport();
    }
    void SetVertexArray(Sint32 format, Uint32 stride, const void* vertices) override
    {
        // Keeps only the pointer, so the array has to stay alive until DrawArrays reads the
        // corners from it.
        mVertices = static_cast<const Uint8*>(vertices);
        // As a driver steps through the array: by the stride, else by the format's size.
        mStride = stride ? stride : KWGetVertexFormatSize(format);
        cScrollDriver::SetVertexArray(format, stride, vertices);
    }
    void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) override
    {
        // The fill is the quad at the fill depth; every vertex layout starts with x, y, z.
        if (mVertices && count == 4 && _Position(0)[2] == kFillDepth)
        {
            // Takes the viewport in force at this draw, because the next strip is drawn under
            // another one.
            sQuad quad{mViewport, {}, 0};
            // The fill's vertices are x, y, z and a packed colour.
            std::memcpy(&quad.colour, mVertices + 3 * sizeof(Float32), sizeof quad.colour);
            for (int corner = 0; corner < 4; ++corner)
                quad.pixels[corner] = _Pixel(_Position(corner));
            fills.push_back(quad);
        }
        cScrollDriver::DrawArrays(primitive, first, count);
    }
    struct sQuad
    {
        std::array<Sint32, 4> viewport;
        std::array<std::array<Float32, 2>, 4> pixels;
        Uint32 colour;
    };
    std::vector<sQuad> fills;
    // The depth that marks a quad as the fill. The value has an exact float form, so DrawArrays
    // can compare it with ==.
    static constexpr Float32 kFillDepth = -32500.0f;

private:
    const Float32* _Position(int vertex) const
    {
        // Steps in bytes, so a position is found whatever follows x, y, z in the vertex.
        return reinterpret_cast<const Float32*>(mVertices + static_cast<size_t>(vertex) * mStride);
    }
    std::array<Float32, 2> _Pixel(const Float32* v) const
    {
        // Applies the model-view and then the projection matrix, both stored by columns with their
        // offsets in elements 12 to 14, and divides by w. With identity matrices and the full
        // viewport the origin lands on 0 + 1 * 0.5 * 800 = 400 and 300, the centre of the view.
        Float32 eye[4], clip[4];
        for (int i = 0; i < 4; ++i)
            eye[i] = mModelView[i] * v[0] + mModelView[4 + i] * v[1] + mModelView[8 + i] * v[2] +
                     mModelView[12 + i];
        for (int i = 0; i < 4; ++i)
            clip[i] = mProjection[i] * eye[0] + mProjection[4 + i] * eye[1] +
                      mProjection[8 + i] * eye[2] + mProjection[12 + i] * eye[3];
        return {mViewport[0] + (clip[0] / clip[3] + 1.0f) * 0.5f * mViewport[2],
                mViewport[1] + (clip[1] / clip[3] + 1.0f) * 0.5f * mViewport[3]};
    }
    Uint32 mMode = kKWGDriverMatrix_ModelView;
    float mProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float mModelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<Sint32, 4> mViewport{0, 0, 800, 600};
    const Uint8* mVertices = nullptr;
    Uint32 mStride = 0;
};

// The fill that clears an uncovered strip lands on the strip: its corners reach the strip's
// edges inside the strip's own viewport, for a scroll left, up, and both.
TEST(FrameScrolling, TheFillOfAnUncoveredStripCoversTheStrip)
{
    const struct
    {
        Sint32 dx, dy;
    } rows[] = {{-27, 0}, {0, 20}, {-27, 20}, {27, -20}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.dx) + ", " + std::to_string(row.dy));
        cPixelDriver driver;
        sRendererRig rig;
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps, 3);
        rig.Start(&driver, 800, 600);
        rig.render->SetBackingStoreEnabled(true);
        rig.render->Draw();
        driver.fills.clear();
        ASSERT_TRUE(rig.render->ScrollView(row.dx, row.dy));
        // One fill for each axis that moved: {-27, 0} uncovers one strip, {-27, 20} two.
        ASSERT_EQ(driver.fills.size(), (row.dx != 0) + (row.dy != 0));
        for (const cPixelDriver::sQuad& fill : driver.fills)
        {
            // Takes the box around the four corners, so the check does not depend on the order of
            // the vertices. The start values lie far outside the view and give way to the first
            // corner.
            Float32 low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
            for (const auto& pixel : fill.pixels)
                for (int axis = 0; axis < 2; ++axis)
                {
                    low[axis] = std::min(low[axis], pixel[axis]);
                    high[axis] = std::max(high[axis], pixel[axis]);
                }
            for (int axis = 0; axis < 2; ++axis)
            {
                // The viewport holds x, y, width and height, so axis picks an origin and axis + 2
                // its size. For {-27, 0} the strip is 27 x 600 at the left edge, and the corners
                // must reach 0 and 27 across and 0 and 600 up.
                EXPECT_NEAR(low[axis], static_cast<Float32>(fill.viewport[axis]), 0.01f)
                    << "axis " << axis;
                EXPECT_NEAR(high[axis],
                            static_cast<Float32>(fill.viewport[axis] + fill.viewport[axis + 2]),
                            0.01f)
                    << "axis " << axis;
            }
        }
        rig.Stop();
    }
}

// A strip a scroll uncovers is cleared to the clear colour where it shows what lies beyond the
// city, though the view was inside the city when it was last drawn whole, and only its depth is
// filled where it stays inside.
TEST(FrameScrolling, AStripUncoveredBeyondTheCityIsClearedToTheClearColour)
{
    const struct
    {
        Vec3 target;
        bool cleared;
        const char* name;
    } rows[] = {{{2058, 0, 2048}, false, "a step within the city"},
                {{-20000, 0, 2048}, true, "far off the city's edge"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cPixelDriver driver;
        sRendererRig rig;
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps, 3);
        rig.Start(&driver, 800, 600);
        // Full red, which cannot be mistaken for the opaque black of a depth-only fill.
        const Float32 clear[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        rig.render->SetClearColour(clear);
        rig.render->SetBackingStoreEnabled(true);
        rig.render->Draw();
        // The camera moves and no frame is drawn before the scroll, so the choice of colour has to
        // follow where the camera stands now and not what held at the last full frame.
        ASSERT_TRUE(rig.camera->SetTarget(row.target));
        rig.camera->UpdateView(5);
        driver.fills.clear();
        ASSERT_TRUE(rig.render->ScrollView(-27, 0));
        ASSERT_EQ(driver.fills.size(), 1u);
        // Red, packed red first; a fill of depth alone is opaque black.
        EXPECT_EQ(driver.fills[0].colour, row.cleared ? 0xff0000ffu : 0xff000000u)
            << std::hex << driver.fills[0].colour;
        rig.Stop();
    }
}

// Notes whether lighting and fog were on each time it was drawn.
class cLightProbe : public cTestModelInstance
{
public:
    // Flag 0x01 puts the probe in the dynamic view, which a scroll draws anew instead of copying.
    cLightProbe() : cTestModelInstance(0, {2040, 0, 2040, 2056, 20, 2056}) { flags = 0x01; }
    bool Draw(cVYRDrawContext& context, Uint32) override
    {
        lit.push_back(context.IsLightingOn());
        return true;
    }
    std::vector<bool> lit;
};

// The dynamic view of a scrolled frame is drawn under the frame's lighting, and the frame ends
// unlit.
TEST(FrameScrolling, TheScrolledFrameDrawsLitAsTheFrameDoes)
{
    cScrollDriver driver;
    sRendererRig rig;
    rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
    rig.settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
    rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
    rig.settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps, 3);
    rig.Start(&driver, 800, 600);
    rig.render->SetBackingStoreEnabled(true);
    cKWRefPtr<cLightProbe> car(new cLightProbe());
    ASSERT_TRUE(rig.render->AddRenderObject(car));
    // Both states are tried, so a scroll that lit the view regardless of the setting, or left it
    // unlit regardless, would fail one of the rounds.
    for (const bool on : {true, false})
    {
        rig.render->SetLightingEnabled(on);
        rig.render->Draw();
        // Drops the entries of the ordinary frame, so what follows comes from the scroll alone.
        car->lit.clear();
        ASSERT_TRUE(rig.render->ScrollView(10, 0));
        ASSERT_FALSE(car->lit.empty()) << "the scroll draws the dynamic view";
        for (const bool lit : car->lit)
            EXPECT_EQ(lit, on);
        // Lighting is off once the frame is done, even when the frame was drawn lit, so later
        // drawing does not inherit it.
        EXPECT_FALSE(rig.render->GetDrawContext()->IsLightingOn());
    }
    rig.render->RemoveRenderObject(car);
    rig.Stop();
}

// Two keys decide the order: first the id from GetFirstTextureID, larger first, then the depth
// key, again larger first.
TEST_F(Frame, TheStaticViewDrawsByDrawOrderThenFarthestFirst)
{
    const std::array<Float32, 6> one = {2000, 0, 2000, 2010, 10, 2010};
    const std::array<Float32, 6> two = {2090, 0, 2090, 2100, 10, 2100};
    const Float32 boxOne[6] = {one[0], one[1], one[2], one[3], one[4], one[5]};
    const Float32 boxTwo[6] = {two[0], two[1], two[2], two[3], two[4], two[5]};
    const Uint32 keyOne = render->GetRegistry().DepthKey(boxOne);
    const Uint32 keyTwo = render->GetRegistry().DepthKey(boxTwo);
    // The registry's own keys decide which box is the far one, so the test does not assume a
    // viewing direction. Equal keys would leave the order of f and n open.
    ASSERT_NE(keyOne, keyTwo);
    const auto& far = keyOne > keyTwo ? one : two;
    const auto& near = keyOne > keyTwo ? two : one;
    std::string log;
    cKWRefPtr<cOrderedInstance> nearPlain(new cOrderedInstance('n', 0, near, log));
    cKWRefPtr<cOrderedInstance> farPlain(new cOrderedInstance('f', 0, far, log));
    // A later draw order comes first even when it is nearer.
    cKWRefPtr<cOrderedInstance> nearLate(new cOrderedInstance('L', 1, near, log));
    // Added as n, f, L, the exact reverse of the expected order, so plain insertion order cannot
    // pass.
    for (cOrderedInstance* object : {nearPlain.get(), farPlain.get(), nearLate.get()})
        ASSERT_TRUE(render->AddRenderObject(object));
    render->Draw();
    EXPECT_EQ(log, "Lfn");
    for (cOrderedInstance* object : {nearPlain.get(), farPlain.get(), nearLate.get()})
        render->RemoveRenderObject(object);
}

TEST_F(Frame, TwoHundredQueuedChangesRedrawEverything)
{
    // Settles the first frame, so that a pending full redraw seen below comes from the adds.
    render->Draw();
    std::vector<cKWRefPtr<cCountingInstance>> buildings;
    for (int i = 0; i < 200; ++i)
    {
        const Float32 x = 1800.0f + static_cast<Float32>(i);
        buildings.emplace_back(new cCountingInstance(0, {x, 0, 2040, x + 1, 20, 2041}));
        buildings.back()->flags = 0x02;
        ASSERT_TRUE(render->AddRenderObject(buildings.back()));
        // No frame is drawn in this loop, so the changes pile up. At i = 198 there are 199 and no
        // full redraw is pending yet; i = 199 makes it 200.
        EXPECT_EQ(render->IsFullRedrawPending(), i == 199) << i;
    }
    // The pass code keeps the reason, and the stored view already counts as invalid before another
    // frame is drawn.
    EXPECT_EQ(render->GetDrawContext()->passCode, cVYR3DRender::kPassTooMuch);
    EXPECT_FALSE(render->IsBackingStoreValid());
    for (const auto& building : buildings)
        render->RemoveRenderObject(building);
}

// Asks for another round until it has been drawn the given number of times; logs the
// sub-pass of each draw.
class cRoundsInstance : public cTestModelInstance
{
public:
    cRoundsInstance(Uint32 flags_, Uint32 wanted, const std::array<Float32, 6>& box)
        : cTestModelInstance(0, box), mWanted(wanted)
    {
        flags = flags_;
    }
    bool Draw(cVYRDrawContext& context, Uint32) override
    {
        // The draw is logged before the comparison, so wanted includes it. With wanted = 2 the
        // first draw sees a size of 1 and asks again; the second sees 2 and does not.
        rounds.push_back(context.subPass);
        if (rounds.size() < mWanted)
            context.RequestDrawAgain();
        return true;
    }
    std::vector<Uint32> rounds;

private:
    size_t mWanted;
};

// An object may ask for more rounds without end, so the renderer stops after sub-pass 11, in the
// static and the dynamic view alike.
TEST_F(Frame, DrawAgainRoundsStopAfterTwelve)
{
    const std::array<Float32, 6> box = {2040, 0, 2040, 2056, 20, 2056};
    const struct
    {
        const char* name;
        Uint32 flags;
        Uint32 wanted;
        std::vector<Uint32> rounds;
    } rows[] = {
        {"a static object drawn once", 0x02, 1, {0}},
        {"a static object taking a second round", 0x02, 2, {0, 1}},
        {"a static object always asking", 0x02, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a dynamic object always asking", 0x01, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cKWRefPtr<cRoundsInstance> object(new cRoundsInstance(row.flags, row.wanted, box));
        ASSERT_TRUE(render->AddRenderObject(object));
        // Makes this frame draw the static view, so that the new object is neither left to a dirty
        // region nor missed by a restored copy.
        render->RedrawAll();
        render->Draw();
        EXPECT_EQ(object->rounds, row.rounds);
        render->RemoveRenderObject(object);
    }
}

TEST_F(Frame, TwelveDynamicRoundsStopTheLaterLists)
{
    // The first list's object takes every round; the drawn-last list gets none.
    cKWRefPtr<cRoundsInstance> greedy(
        new cRoundsInstance(0x01, 100, {2040, 0, 2040, 2056, 20, 2056}));
    cKWRefPtr<cRoundsInstance> last(
        new cRoundsInstance(0x01, 1, {2060, 0, 2060, 2064, 2, 2064}));
    // The tint moves the object to the list that is drawn last, behind the greedy object's list.
    last->drawInfo.bits = cVYRModelDrawInfo::kTinted;
    ASSERT_TRUE(render->AddRenderObject(greedy));
    ASSERT_TRUE(render->AddRenderObject(last));
    render->Draw();
    // The twelve rounds are a budget for the whole dynamic view and not for each list. The first
    // list uses them up, and even an object that wants a single draw is left out of the frame.
    EXPECT_EQ(greedy->rounds.size(), 12u);
    EXPECT_TRUE(last->rounds.empty());
    // A changed object redrawn in its region takes its rounds there too.
    cKWRefPtr<cRoundsInstance> building(
        new cRoundsInstance(0x02, 3, {2000, 0, 2000, 2010, 10, 2010}));
    ASSERT_TRUE(render->AddRenderObject(building));
    render->Draw();
    // The instance decides by the length of its log, so clearing it also makes the object want
    // three rounds afresh.
    building->rounds.clear();
    render->ChangeRenderObject(building, kVYRRenderChangeRedrawObject);
    // Four frames outlast the two merge frames, after which the region is redrawn in sub-passes 0,
    // 1 and 2.
    for (int i = 0; i < 4; ++i)
        render->Draw();
    EXPECT_EQ(building->rounds, (std::vector<Uint32>{0, 1, 2}));
    for (cRoundsInstance* object : {greedy.get(), last.get(), building.get()})
        render->RemoveRenderObject(object);
}

// Keeps the textured quads it draws: position and texture coordinate of each vertex.
class cQuadDriver : public cFrameDriver
{
public:
    // Five floats without padding, 20 bytes, as in the textured vertex layout. DrawArrays compares
    // this size with that of the current format before it takes a quad.
    struct sVertex
    {
        Float32 x, y, z, u, v;
    };
    void SetVertexArray(Sint32 vertexFormat, Uint32 stride, const void* vertices) override
    {
        mFormat = vertexFormat;
        // The cast is made whatever the format is; nothing is read through it until DrawArrays has
        // compared the sizes. The four vertices are copied there, so quads do not depend on the
        // caller's array.
        mpVertices = static_cast<const sVertex*>(vertices);
        cFrameDriver::SetVertexArray(vertexFormat, stride, vertices);
    }
    void DrawArrays(Uint32 primitive, Sint32 first, Sint32 count) override
    {
        // A driver reads a vertex as long as its format says: the textured layout is 20 bytes.
        if (KWGetVertexFormatSize(mFormat) == sizeof(sVertex) && count == 4)
            quads.push_back({mpVertices[0], mpVertices[1], mpVertices[2], mpVertices[3]});
        cFrameDriver::DrawArrays(primitive, first, count);
    }
    std::vector<std::array<sVertex, 4>> quads;

private:
    Sint32 mFormat = 0;
    const sVertex* mpVertices = nullptr;
};

// Leaves the backing store alone and calls DrawBackground directly, without drawing a frame around
// it.
class FrameBackground : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        driver.mode.textureUnits = 2;
        rig.Start(&driver, 800, 600);
    }
    void TearDown() override { rig.Stop(); }

    cQuadDriver driver;
    sRendererRig rig;
    cKWRefPtr<cVYR3DRender>& render = rig.render;
};

TEST_F(FrameBackground, AScreenImageRepeatsFromTheTopLeftCorner)
{
    const struct
    {
        Uint32 width;
        Uint32 height;
        bool drawn;
        // Right and bottom edge of the quad in pixels from the top-left corner. One quad fills the
        // view whatever the image's size, and the texture coordinates do the repeating.
        Float32 right;
        Float32 bottom;
    } rows[] = {
        {300, 250, true, 800, 600},
        {800, 600, true, 800, 600},
        {1024, 1024, true, 800, 600},
        // An image without pixels has nothing to repeat.
        {0, 250, false, 0, 0},
    };
    Uint32 texture = 70;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.width);
        // The last argument is false for an image fixed to the screen; the world tile test passes
        // true.
        render->SetBackgroundTexture(++texture, row.width, row.height, false);
        driver.quads.clear();
        render->DrawBackground(true);
        ASSERT_EQ(driver.quads.size(), row.drawn ? 1u : 0u);
        if (!row.drawn)
            continue;
        // The screen projection's y runs up from the view's bottom row: the repeats start at
        // its top row.
        const auto& quad = driver.quads[0];
        // Corner 0 is the top left and corner 3 the bottom right, so the two fix the rectangle.
        EXPECT_EQ(quad[0].y, 600.0f);
        EXPECT_EQ(quad[0].v, 0.0f);
        EXPECT_EQ(quad[3].x, row.right);
        EXPECT_EQ(quad[3].y, 600.0f - row.bottom);
        // The coordinates count repeats of the image: 300 x 250 in an 800 x 600 view gives 800 /
        // 300, about 2.67, across and 600 / 250 = 2.4 down.
        EXPECT_EQ(quad[3].u, row.right / static_cast<Float32>(row.width));
        EXPECT_EQ(quad[3].v, row.bottom / static_cast<Float32>(row.height));
        EXPECT_EQ(quad[0].z, -32500.0f);
        EXPECT_EQ(render->GetProjectionMode(), 1);
    }
    // A smaller viewport gets its own part of the picture: what was on screen there is stale.
    render->SetBackgroundTexture(++texture, 800, 600, false);
    // The four numbers are the left, top, right and bottom edges. Top 100 becomes y = 600 - 100 =
    // 500, and the texture starts at 250 / 800 and 100 / 600, so this part shows what the full
    // picture has there.
    render->GetViewTransform()->SetRedrawRect(250, 100, 400, 300);
    driver.quads.clear();
    render->DrawBackground(true);
    ASSERT_EQ(driver.quads.size(), 1u);
    EXPECT_EQ(driver.quads[0][0].x, 250.0f);
    EXPECT_EQ(driver.quads[0][0].y, 500.0f);
    EXPECT_EQ(driver.quads[0][0].u, 250.0f / 800.0f);
    EXPECT_EQ(driver.quads[0][0].v, 100.0f / 600.0f);
    EXPECT_EQ(driver.quads[0][3].x, 400.0f);
    EXPECT_EQ(driver.quads[0][3].y, 300.0f);
    EXPECT_EQ(driver.quads[0][3].v, 300.0f / 600.0f);
    render->GetViewTransform()->SetRedrawRect(0, 0, 800, 600);
    // Disabled, the view is only cleared.
    render->SetBackgroundEnabled(false);
    // Empties the call log, so the last entry read below belongs to this DrawBackground. The log
    // writes the number in decimal, hence to_string.
    driver.Take();
    driver.quads.clear();
    render->DrawBackground(true);
    EXPECT_TRUE(driver.quads.empty());
    EXPECT_EQ(driver.Take().back(), "Clear(" + std::to_string(0x5000) + ")");
}

TEST_F(FrameBackground, WorldTilesCoverOnlyTheGroundOutsideTheCity)
{
    render->SetBackgroundTexture(90, 64, 64, true);
    // As the frame does before it draws the background.
    render->GetViewTransform()->SetRedrawRect(0, 0, 800, 600);
    // Zoom 1 tiles are 512 units wide.
    driver.quads.clear();
    render->DrawBackground(true);
    ASSERT_FALSE(driver.quads.empty());
    const size_t all = driver.quads.size();
    // Guards the second half of the test: if no tile lay over the city in this run, finding none
    // later would prove nothing.
    bool anyInside = false;
    for (const auto& quad : driver.quads)
    {
        // Tiles sit on a fixed grid in world units, so their corners are multiples of 512, below
        // zero too, and each tile shows the image once across its width.
        EXPECT_EQ(std::fmod(quad[0].x, 512.0f), 0.0f);
        EXPECT_EQ(std::fmod(quad[0].z, 512.0f), 0.0f);
        EXPECT_EQ(quad[3].x - quad[0].x, 512.0f);
        EXPECT_EQ(quad[3].u, 1.0f);
        anyInside = anyInside || (quad[0].x >= 0 && quad[0].x < 4092 && quad[0].z >= 0 &&
                                  quad[0].z < 4092);
    }
    EXPECT_TRUE(anyInside);
    driver.quads.clear();
    // False leaves out the tiles over the city. On the grid, the corners within the tested bounds
    // are 0, 512 and so on up to 3584; a tile at -512 or 4096 falls outside them and may still be
    // drawn.
    render->DrawBackground(false);
    EXPECT_LT(driver.quads.size(), all);
    for (const auto& quad : driver.quads)
        EXPECT_FALSE(quad[0].x >= -4 && quad[0].x < 4092 && quad[0].z >= -4 && quad[0].z < 4092)
            << quad[0].x << "," << quad[0].z;
}

} // namespace
