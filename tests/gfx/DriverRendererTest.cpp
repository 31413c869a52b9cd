#include "GraphicSystemStandIn.h"
#include "RecordingDriver.h"

#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/cIKWDisplaySurface.h"
#include "gfx/platform/cKWDisplayRendererFactory.h"
#include "gfx/platform/cKWTriangleRenderer.h"

#include <gtest/gtest.h>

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
        parameters[parameter] = value;
    }
    void SetVertexArray(Sint32 format, Uint32 stride, const void* data) override
    {
        cRecordingDriver::SetVertexArray(format, stride, data);
        EXPECT_EQ(format, 10);
        EXPECT_EQ(stride, 24u);
    }
    void DrawArrays(Uint32 primitive, Sint32, Sint32 count) override
    {
        cRecordingDriver::DrawArrays(primitive, 0, count);
        draws.push_back({primitive, count});
    }
    void GetCurrentDisplayMode(GDriverDisplayMode* out) override { *out = GDriverDisplayMode(); }
    Uint32 CreateTexture(Uint32, Uint32, Uint32, Uint32, Uint32) override { return ++textures; }

    std::map<Uint32, bool> enabled;
    float alphaReference = -1;
    std::map<Uint32, Uint32> parameters;
    std::vector<std::pair<Uint32, Sint32>> draws;
    Uint32 textures = 0;
};

// The graphics system with the test's driver, counting what renderers hand back to it.
class cHandBackSystem : public cGraphicSystemWithDriver
{
public:
    void Set2DRenderState() override { ++stateResets; }
    void MarkScreenDirty() override { ++dirtyMarks; }

    int stateResets = 0;
    int dirtyMarks = 0;
};

// Stands for the display bitmap: a bitmap that also answers the display face.
class cDisplayStandIn : public cKWBitmap, public cIKWDisplaySurface
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWDisplaySurfaceIID)
            return cKWBitmap::QueryInterface(iid, out);
        *out = static_cast<cIKWDisplaySurface*>(this);
        cKWBitmap::AddRef();
        return true;
    }
    using cKWBitmap::Create;
    Uint32 AddRef() override { return cKWBitmap::AddRef(); }
    Uint32 Release() override { return cKWBitmap::Release(); }
    cIKWBitmap* GetBitmap() override { return this; }
    bool Create(Uint32, Uint32, bool, const cKWPixelFormat&) override { return true; }
    bool Reserved6() override { return true; }
    bool SetRect(const KWRect&) override { return true; }
    bool Refresh() override { return true; }
    cIKWBitmap* GetDrawBitmap() override { return this; }
    void Reserved20() override {}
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
        host->driver = &driver;
        Register(host);
        display = new cDisplayStandIn;
        ASSERT_TRUE(static_cast<cIKWBitmap*>(display.get())
                        ->Create(640, 480, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        factory = new cKWDisplayRendererFactory;
        renderer = NewRenderer();
        ASSERT_TRUE(renderer);
    }
    cKWRefPtr<cIKW2DRenderer> NewRenderer()
    {
        cIKW2DRenderer* made = nullptr;
        cKWRefPtr<cIKW2DRenderer> held;
        if (factory->CreateRenderer(static_cast<cIKWBitmap*>(display.get()), &made))
            held.Attach(made);
        if (held)
        {
            EXPECT_TRUE(held->SetTarget(static_cast<cIKWBitmap*>(display.get())));
            held->SetClipRect({0, 0, 640, 480});
        }
        return held;
    }

    cStateDriver driver;
    cHandBackSystem* host = nullptr;
    cKWRefPtr<cDisplayStandIn> display;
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

    host->driver = nullptr;
    cKWRefPtr<cIKW2DRenderer> driverless;
    ASSERT_TRUE(factory->CreateRenderer(static_cast<cIKWBitmap*>(display.get()), &made));
    driverless.Attach(made);
    EXPECT_FALSE(driverless->SetTarget(static_cast<cIKWBitmap*>(display.get())));
}

TEST_F(DriverRenderer, LongVertexListsAreDrawnInChunksOfWholePrimitives)
{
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
    renderer->UnlockTarget();
    EXPECT_EQ(host->dirtyMarks, 1);
    EXPECT_EQ(host->stateResets, resetsAtLock + 2);
}

TEST_F(DriverRenderer, BlendingAndKeysSetTheBlendAndAlphaTest)
{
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
    second->DrawPrimitive(kKWPrimitive_Rectangles, rectangle, 2);
    EXPECT_EQ(driver.textures, 1u);
    EXPECT_EQ(driver.parameters[kKWGDriverTextureParam_MinFilter],
              Uint32(kKWGDriverTextureValue_Linear));
    EXPECT_EQ(driver.draws.size(), 2u);
}

} // namespace
