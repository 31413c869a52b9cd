#include "GraphicSystemStandIn.h"
#include "RecordingDriver.h"

#include "gfx/2d/cIKWContextBitmap.h"

#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/cKWDisplayBitmap.h"
#include "gfx/platform/cKWDisplayRendererFactory.h"
#include "gfx/platform/cKWDriverRenderer.h"
#include "gfx/platform/cKWTriangleRenderer.h"
#include "tests/gfx/DrawTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace
{

// A driver that keeps the capabilities, alpha test and draws the renderer leaves behind.
class cStateDriver : public cRecordingDriver
{
public:
    void Enable(Uint32 capability) override
    {
        // The base call keeps the recorded call list complete; the map adds the latest setting,
        // which a list of calls does not show directly.
        cRecordingDriver::Enable(capability);
        enabled[capability] = true;
    }
    void Disable(Uint32 capability) override
    {
        cRecordingDriver::Disable(capability);
        enabled[capability] = false;
    }
    void AlphaFunc(Uint32, float reference) override
    {
        cRecordingDriver::AlphaFunc(0, reference);
        alphaReference = reference;
    }
    void TexParameteri(Uint32, Uint32 parameter, Uint32 value) override
    {
        cRecordingDriver::TexParameteri(0, parameter, value);
        // Keyed by parameter alone, so a later texture's setting overwrites an earlier one. Tests
        // must read a value before the next draw changes it.
        parameters[parameter] = value;
    }
    void SetVertexArray(Sint32 format, Uint32 stride, const void* data) override
    {
        cRecordingDriver::SetVertexArray(format, stride, data);
        // Checked on each vertex array handed over, so a change of vertex layout fails in
        // whichever test draws.
        EXPECT_EQ(format, 10);
        EXPECT_EQ(stride, 24u);
    }
    void DrawArrays(Uint32 primitive, Sint32, Sint32 count) override
    {
        cRecordingDriver::DrawArrays(primitive, 0, count);
        draws.push_back({primitive, count});
    }
    void GetCurrentDisplayMode(GDriverDisplayMode* out) override { *out = GDriverDisplayMode(); }
    void GetViewport(Sint32 out[4]) override
    {
        // The full 640 by 480 area is reported whatever SetViewport was last given, and it matches
        // the size of the fixture's display.
        const Sint32 whole[4] = {0, 0, 640, 480};
        std::copy(whole, whole + 4, out);
    }
    void SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height) override
    {
        cRecordingDriver::SetViewport(x, y, width, height);
        viewports.push_back({x, y, width, height});
    }
    void ClearColor(float r, float g, float b, float a) override
    {
        cRecordingDriver::ClearColor(r, g, b, a);
        clearColor = {r, g, b, a};
    }
    // Handles count up from one, so none is zero and the last handle is also the number of
    // textures made.
    Uint32 CreateTexture(Uint32, Uint32, Uint32, Uint32, Uint32) override { return ++textures; }

    std::map<Uint32, bool> enabled;
    // No case expects a negative reference, so a value left at -1 shows that the alpha test was
    // never set.
    float alphaReference = -1;
    std::map<Uint32, Uint32> parameters;
    std::vector<std::pair<Uint32, Sint32>> draws;
    Uint32 textures = 0;
    std::vector<std::array<Sint32, 4>> viewports;
    std::array<float, 4> clearColor{};
};

// The graphics system with the test's driver, counting what renderers hand back to it.
class cHandBackSystem : public cGraphicSystemWithDriver
{
public:
    void Set2DRenderState() override { ++stateResets; }
    void MarkScreenDirty() override { ++dirtyMarks; }
    bool DrawBitmap(cIKWBitmap*, const KWRect* source, const KWRect*) override
    {
        // The rectangle is read without a null check, so calls reaching this host must name a
        // source rectangle.
        drawnSources.push_back(*source);
        return true;
    }

    std::vector<KWRect> drawnSources;
    int stateResets = 0;
    int dirtyMarks = 0;
};

cKWRefPtr<cIKWBitmap> _RendererBitmap(Uint32 width, Uint32 height)
{
    cKWRefPtr<cIKWBitmap> bitmap = new cKWBitmap;
    EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    return bitmap;
}

class DriverRenderer : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        host = new cHandBackSystem;
        // The driver is attached before the host is registered and before the display and renderer
        // are made, since the renderer needs it when it takes its target.
        host->driver = &driver;
        Register(host);
        display = new cKWDisplayBitmap;
        ASSERT_TRUE(display->Create(640, 480, false, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        factory = new cKWDisplayRendererFactory;
        renderer = NewRenderer();
        ASSERT_TRUE(renderer);
    }
    cKWRefPtr<cIKW2DRenderer> NewRenderer()
    {
        cIKW2DRenderer* made = nullptr;
        cKWRefPtr<cIKW2DRenderer> held;
        // The factory hands back a counted reference, which Attach takes over without adding
        // another. If the factory refuses, held stays null and the target steps are skipped.
        if (factory->CreateRenderer(static_cast<cIKWBitmap*>(display.get()), &made))
            held.Attach(made);
        if (held)
        {
            EXPECT_TRUE(held->SetTarget(static_cast<cIKWBitmap*>(display.get())));
            held->SetClipRect({0, 0, 640, 480});
        }
        return held;
    }

    // The display's bitmap face, whose calls reach the display's own slots.
    cIKWBitmap* Face() { return static_cast<cIKWBitmap*>(display.get()); }
    void TearDown() override
    {
        // The renderer goes before the display it targets, and both go before the base fixture
        // takes down the system beneath them.
        renderer = nullptr;
        display->Destroy();
        cGraphicSystemTest::TearDown();
    }

    // Declared first and so destroyed last, after the renderer, factory and display that may still
    // refer to it.
    cStateDriver driver;
    cHandBackSystem* host = nullptr;
    cKWRefPtr<cKWDisplayBitmap> display;
    cKWRefPtr<cKWDisplayRendererFactory> factory;
    cKWRefPtr<cIKW2DRenderer> renderer;
};

TEST_F(DriverRenderer, TheFactoryAnswersForTheDisplayOnly)
{
    cKWRefPtr<cIKWBitmap> memory = _RendererBitmap(8, 8);
    cIKW2DRenderer* made = nullptr;
    EXPECT_FALSE(factory->CreateRenderer(memory.get(), &made));
    EXPECT_EQ(made, nullptr);
    EXPECT_FALSE(factory->CreateRenderer(nullptr, &made));

    // Without a driver the factory still makes a renderer for the display; the lack shows only
    // when that renderer is given its target, which fails.
    host->driver = nullptr;
    cKWRefPtr<cIKW2DRenderer> driverless;
    ASSERT_TRUE(factory->CreateRenderer(static_cast<cIKWBitmap*>(display.get()), &made));
    driverless.Attach(made);
    EXPECT_FALSE(driverless->SetTarget(static_cast<cIKWBitmap*>(display.get())));
}

TEST_F(DriverRenderer, LongVertexListsAreDrawnInChunksOfWholePrimitives)
{
    // The counts fit batches of at most 2048 vertices, cut to whole primitives. For triangles that
    // is 2046, leaving 3000 - 2046 = 954. A rectangle's two points become four vertices, so 1500
    // points give 3000 vertices, split into 2048 and 952. The last row fills one batch exactly and
    // must not add an empty one.
    const struct
    {
        Uint32 type;
        Sint32 points;
        Uint32 primitive;
        std::vector<Sint32> chunks;
    } cases[] = {
        {kKWPrimitive_Triangles, 3000, kKWGDriverPrimitive_Triangles, {2046, 954}},
        {kKWPrimitive_Rectangles, 1500, kKWGDriverPrimitive_Quads, {2048, 952}},
        {kKWPrimitive_Triangles, 2046, kKWGDriverPrimitive_Triangles, {2046}},
    };
    for (const auto& c : cases)
    {
        driver.draws.clear();
        std::vector<KWPoint2f> points(static_cast<size_t>(c.points), KWPoint2f{1, 1});
        EXPECT_EQ(renderer->DrawPrimitive(c.type, points.data(), c.points), kKW2DRendererDrawn);
        std::vector<Sint32> chunks;
        for (const auto& draw : driver.draws)
        {
            EXPECT_EQ(draw.first, c.primitive);
            chunks.push_back(draw.second);
        }
        EXPECT_EQ(chunks, c.chunks) << c.type;
    }
}

TEST_F(DriverRenderer, UnlockingHandsTheStateBackAndMarksTheScreenOnceAfterDrawing)
{
    renderer->LockTarget();
    const int resetsAtLock = host->stateResets;
    EXPECT_EQ(resetsAtLock, 1);
    const KWPoint2f triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
    renderer->DrawPrimitive(kKWPrimitive_Triangles, triangle, 3);
    renderer->UnlockTarget();
    EXPECT_EQ(host->dirtyMarks, 1);
    // The first apply after attaching resets the 2D state too.
    EXPECT_EQ(host->stateResets, resetsAtLock + 2);
    // Nothing was drawn since the last unlock, so both counters must stay put. The resets up to
    // here are one at the lock, one at the first draw and one at the first unlock.
    renderer->UnlockTarget();
    EXPECT_EQ(host->dirtyMarks, 1);
    EXPECT_EQ(host->stateResets, resetsAtLock + 2);
}

TEST_F(DriverRenderer, BlendingAndKeysSetTheBlendAndAlphaTest)
{
    // Mode 0 tests alpha only for a keyed source, at 0.5, and that reference is set even when the
    // test is off. Mode 1 blends, unless the host asks for alpha testing only, when the host's
    // 0.25 is used instead. Mode 2 blends regardless of that request.
    const struct
    {
        Sint32 mode;
        bool alphaTestOnly;
        bool keyed;
        bool blend;
        bool alphaTest;
        float reference;
    } cases[] = {
        {0, false, false, false, false, 0.5f}, {0, false, true, false, true, 0.5f},
        {1, false, false, true, true, 0.0f},   {1, true, false, false, true, 0.25f},
        {2, true, false, true, true, 0.0f},
    };
    cKWRefPtr<cIKWBitmap> source = _RendererBitmap(8, 8);
    for (const auto& c : cases)
    {
        host->SetAlphaMode(c.alphaTestOnly, 0.25f);
        // One source serves all rows, so the key has to be cleared as well as set, or the keyed
        // row would colour the ones after it.
        if (c.keyed)
            source->SetColorKey(0);
        else
            source->ClearColorKey();
        renderer->LockTarget();
        KWRect out;
        ASSERT_TRUE(renderer->SetSource(source.get(), 0, 0, 1, 1, out));
        renderer->SetBlendMode(c.mode);
        const KWPoint2f rectangle[2] = {{0, 0}, {8, 8}};
        renderer->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
        // Read after the draw, when the state must have reached the driver, and before
        // UnlockTarget, which hands the state back.
        EXPECT_EQ(driver.enabled[kKWGDriverCap_Blend], c.blend) << c.mode << c.alphaTestOnly;
        EXPECT_EQ(driver.enabled[kKWGDriverCap_AlphaTest], c.alphaTest) << c.mode << c.keyed;
        EXPECT_FLOAT_EQ(driver.alphaReference, c.reference) << c.mode << c.alphaTestOnly;
        EXPECT_TRUE(driver.enabled[kKWGDriverCap_Texture]);
        renderer->UnlockTarget();
    }
}

TEST_F(DriverRenderer, RenderersOfOneBitmapShareItsTexturesAndFilterWhenScaled)
{
    cKWRefPtr<cIKWBitmap> source = _RendererBitmap(20, 10);
    cKWRefPtr<cIKW2DRenderer> second = NewRenderer();
    KWRect out;
    ASSERT_TRUE(renderer->SetSource(source.get(), 0, 0, 1, 1, out));
    // The first SetSource attaches a companion object to the bitmap. The second renderer must find
    // and reuse it, because a replacement would mean a second set of textures.
    cIKWUnknown* companion = source->GetCompanion();
    ASSERT_NE(companion, nullptr);
    ASSERT_TRUE(second->SetSource(source.get(), 0, 0, 2, 2, out));
    EXPECT_EQ(source->GetCompanion(), companion);

    const KWPoint2f rectangle[2] = {{0, 0}, {20, 10}};
    renderer->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
    EXPECT_EQ(driver.textures, 1u);
    EXPECT_EQ(driver.parameters[kKWGDriverTextureParam_MagFilter],
              Uint32(kKWGDriverTextureValue_Nearest));
    EXPECT_EQ(driver.parameters[kKWGDriverTextureParam_WrapS],
              Uint32(kKWGDriverTextureValue_Repeat));
    // This renderer took the source at scale 2, so it filters linearly where the unscaled one used
    // the nearest texel. The texture count stays at one, so the filter changes on the shared
    // texture.
    second->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
    EXPECT_EQ(driver.textures, 1u);
    EXPECT_EQ(driver.parameters[kKWGDriverTextureParam_MinFilter],
              Uint32(kKWGDriverTextureValue_Linear));
    EXPECT_EQ(driver.draws.size(), 2u);
}

using DisplayBitmap = DriverRenderer;

TEST_F(DisplayBitmap, LocksWithoutPixelAccessOnly)
{
    // A lock with 0x8040 is refused although 0x8000 alone succeeds, and the refused one must not
    // raise the change count. Only the successful 0x8000 lock raises it, and it does so at the
    // lock, before Unlock runs.
    const struct
    {
        Uint32 flags;
        bool locks;
        Uint32 changes;
    } cases[] = {{0x8040, false, 0}, {0x8000, true, 1}, {0, true, 0}, {0x20, false, 0}};
    for (const auto& c : cases)
    {
        const Uint32 before = display->GetChangeCount();
        EXPECT_EQ(Face()->Lock(c.flags), c.locks) << std::hex << c.flags;
        EXPECT_EQ(display->GetChangeCount() - before, c.changes) << std::hex << c.flags;
        EXPECT_EQ(Face()->Unlock(c.flags), c.locks) << std::hex << c.flags;
    }
    // A successful lock still gives no pixel pointer, and after the paired unlocks the display
    // counts as unlocked.
    EXPECT_EQ(display->GetBits(), nullptr);
    EXPECT_FALSE(display->IsLocked());
}

TEST_F(DisplayBitmap, FillsClearTheirRectangleThroughTheViewport)
{
    EXPECT_TRUE(Face()->FillRect(0xffff8000, 10, 20, 30, 25, nullptr));
    ASSERT_EQ(driver.viewports.size(), 2u);
    // The driver measures from the bottom edge, so the rows 20 to 25 start at 480 - 25 = 455 and
    // are 5 high; the width is 30 - 10 = 20. The second viewport puts the full area back after the
    // clear.
    EXPECT_EQ(driver.viewports[0], (std::array<Sint32, 4>{10, 455, 20, 5}));
    EXPECT_EQ(driver.viewports[1], (std::array<Sint32, 4>{0, 0, 640, 480}));
    EXPECT_NEAR(driver.clearColor[0], 1.0f, 1e-5);
    EXPECT_NEAR(driver.clearColor[1], 128.0f / 255, 1e-5);
    EXPECT_NEAR(driver.clearColor[2], 0.0f, 1e-5);
    EXPECT_EQ(driver.Count("Clear"), 1);

    // Clipped to the bitmap, and nothing at all outside it.
    driver.viewports.clear();
    EXPECT_TRUE(display->Clear(0, nullptr));
    EXPECT_TRUE(Face()->FillRect(0, -5, 470, 10, 500, nullptr));
    EXPECT_FALSE(Face()->FillRect(0, 700, 0, 710, 10, nullptr));
    // Two viewports each for Clear and the clipped fill; the fill lying outside adds none and
    // returns false. The clipped one keeps columns 0 to 10 and rows 470 to 480, so its viewport
    // starts at 480 - 480 = 0.
    ASSERT_EQ(driver.viewports.size(), 4u);
    EXPECT_EQ(driver.viewports[0], (std::array<Sint32, 4>{0, 0, 640, 480}));
    EXPECT_EQ(driver.viewports[2], (std::array<Sint32, 4>{0, 0, 10, 10}));
}

TEST_F(DisplayBitmap, CopiesGoToTheDriverHost)
{
    cKWRefPtr<cIKWBitmap> source = _RendererBitmap(8, 8);
    // Left equals right, so there is nothing to copy. The blit reports success without calling the
    // host or marking the screen dirty.
    const KWRect empty{4, 4, 4, 8};
    const KWRect part{0, 0, 4, 4};
    const KWRect destination{100, 100, 104, 104};
    EXPECT_TRUE(Face()->Blit(source.get(), &empty, &destination, nullptr));
    EXPECT_TRUE(host->drawnSources.empty());
    EXPECT_EQ(host->dirtyMarks, 0);
    EXPECT_TRUE(Face()->Blit(source.get(), &part, &destination, nullptr));
    ASSERT_EQ(host->drawnSources.size(), 1u);
    EXPECT_EQ(host->drawnSources[0].right, 4);
    EXPECT_EQ(host->dirtyMarks, 1);
    // Refresh sends the display itself through the same host call, with its full width of 640 as
    // the source.
    EXPECT_TRUE(display->Refresh());
    ASSERT_EQ(host->drawnSources.size(), 2u);
    EXPECT_EQ(host->drawnSources[1].right, 640);
}

TEST_F(DisplayBitmap, TheSurfaceRectanglePlacesItOnTheScreen)
{
    ASSERT_TRUE(display->SetRect({100, 50, 420, 290}));
    KWRect rect{0, 0, 10, 10};
    display->ToScreenRect(rect);
    EXPECT_EQ((std::array<Sint32, 4>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::array<Sint32, 4>{100, 50, 110, 60}));
    KWPoint point{3, 4};
    display->ToScreenPoint(point);
    EXPECT_EQ(point.x, 103);
    EXPECT_EQ(point.y, 54);
    // The size now follows the rectangle, 420 - 100 by 290 - 50, and no longer the 640 by 480
    // given to Create.
    EXPECT_EQ(display->GetWidth(), 320u);
    EXPECT_EQ(display->GetHeight(), 240u);
}

TEST_F(DisplayBitmap, CreateOnceUntilDestroyed)
{
    // A second Create succeeds but changes nothing, so the width stays 640. Only after Destroy
    // does a new size take effect, and a zero width is refused even then.
    EXPECT_TRUE(display->Create(320, 200, false, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    EXPECT_EQ(display->GetWidth(), 640u);
    EXPECT_TRUE(Face()->Destroy());
    EXPECT_FALSE(display->IsSurfaceCreated());
    EXPECT_FALSE(display->IsCreated());
    EXPECT_FALSE(display->Refresh());
    EXPECT_FALSE(display->Create(0, 200, false, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    EXPECT_TRUE(display->Create(320, 200, false, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    EXPECT_EQ(display->GetWidth(), 320u);
    EXPECT_TRUE(display->IsSurfaceCreated());
    EXPECT_EQ(display->GetDrawBitmap(), static_cast<cIKWBitmap*>(display.get()));

    // A display whose bitmap part made pixels is not a surface.
    cKWRefPtr<cKWDisplayBitmap> memory = new cKWDisplayBitmap;
    // This three-argument Create belongs to the bitmap part and allocates pixels; the
    // four-argument one below makes a surface and must refuse once they exist.
    ASSERT_TRUE(memory->Create(4, 4, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    EXPECT_FALSE(memory->Create(4, 4, false, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
}

// Runs with the 2D graphics service but registers no graphics system, so the test checks which
// renderer class is made and does not draw.
class DisplayBitmapWith2D : public cDrawTest
{
};

TEST_F(DisplayBitmapWith2D, CreatingTheDisplayRegistersItsRenderersAndADrawContext)
{
    cKWRefPtr<cKWDisplayBitmap> display = new cKWDisplayBitmap;
    // Creating the display must add its renderer factory to the running service, or the request
    // for its face below would not yield a driver renderer.
    ASSERT_TRUE(display->Create(64, 48, false, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    cIKWBitmap* face = static_cast<cIKWBitmap*>(display.get());
    cKWRefPtr<cIKW2DRenderer> renderer;
    ASSERT_TRUE(service->CreateRenderer(face, renderer.AsOutParam()));
    EXPECT_NE(dynamic_cast<cKWDriverRenderer*>(renderer.get()), nullptr);
    // Memory bitmaps still get the span renderer.
    cKWRefPtr<cIKW2DRenderer> other;
    ASSERT_TRUE(service->CreateRenderer(Bitmap(4, 4, kKWPixelFormat_A8R8G8B8), other.AsOutParam()));
    EXPECT_EQ(dynamic_cast<cKWDriverRenderer*>(other.get()), nullptr);

    cIKWBitmap* draw = display->GetDrawBitmap();
    ASSERT_NE(draw, face);
    cKWRefPtr<cIKWContextBitmap> context;
    // The draw bitmap is told apart by answering to the context bitmap interface. This reference
    // is still held when the display is destroyed, yet the display must go back to its own face.
    ASSERT_TRUE(draw->QueryInterface(kKWContextBitmapIID, context.AsPPVoid()));
    EXPECT_TRUE(display->SetRect({0, 0, 32, 24}));
    EXPECT_TRUE(display->Destroy());
    EXPECT_EQ(display->GetDrawBitmap(), face);
}

} // namespace
