// The saved static image of the city view put back each frame on the driver the game starts by
// default, over the layer that draws through OpenGL: its depth must come back with its colours,
// or what is drawn over it afterwards hides behind what was drawn there frames before.

#include "tests/render/RenderTestSupport.h"
#include "tests/render/RendererPixelsFixture.h"
#include "tests/render/RendererRig.h"
#include "tests/render/TextureTestSupport.h"

#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/renderer/cVYR3DRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

constexpr Uint32 kWidth = 64;
constexpr Uint32 kHeight = 64;

// A flat quad at a height, in one colour, depth-tested and writing depth as the city's models do.
class cDepthQuad : public cTestModelInstance
{
public:
    cDepthQuad(Float32 x0, Float32 z0, Float32 x1, Float32 z1, Float32 y, Uint32 colour,
               Uint32 passFlags)
        : cTestModelInstance(0, {x0, y, z0, x1, y + 1.0f, z1}), mColour(colour)
    {
        flags = passFlags;
    }
    // A colour whose alpha is below 0xff is blended over what lies under the quad; none draws
    // nothing, as a ground cover whose texture is missing.
    void Repaint(Uint32 colour) { mColour = colour; }
    bool Draw(cVYRDrawContext& context, Uint32) override
    {
        using Bits = cVYRDrawStateBits;
        if (mColour == 0)
            return true;
        const bool blended = mColour >> 24 != 0xff;
        context.ApplyDrawState(
            Bits(Bits::kColourWrite | Bits::kDepthWrite | Bits::kDepthTest |
                     (blended ? Bits::kBlending : 0) |
                     kKWGDriverCompare_LessOrEqual << Bits::kDepthFuncShift |
                     kKWGDriverBlend_SrcAlpha << Bits::kBlendSourceShift |
                     kKWGDriverBlend_OneMinusSrcAlpha << Bits::kBlendDestinationShift,
                 Bits::kFlags | Bits::kDepthFuncMask | Bits::kBlendSourceMask |
                     Bits::kBlendDestinationMask));
        context.SetModelTransform(cVYRModelTransform{});
        const Float32 y = bounds[1];
        mQuad[0] = {bounds[0], y, bounds[2], mColour};
        mQuad[1] = {bounds[3], y, bounds[2], mColour};
        mQuad[2] = {bounds[3], y, bounds[5], mColour};
        mQuad[3] = {bounds[0], y, bounds[5], mColour};
        context.DrawArrays(kKWGDriverPrimitive_Quads, 1, 4, mQuad);
        return true;
    }

private:
    Uint32 mColour;
    sColorVertex mQuad[4];
};

constexpr Uint32 kStaticFlags = 0x02;
constexpr Uint32 kDynamicFlags = 0x01;
// Static, its region redrawn fully when it shows or changes: a lot's ground cover.
constexpr Uint32 kGroundCoverFlags = 0x0a;

class BackingStorePixels : public RendererPixels
{
protected:
    void SetUp() override
    {
        StartDriver(true);
        if (HasFatalFailure())
            return;
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps, 5);
        rig.Start(driver.get(), kWidth, kHeight);
        if (HasFatalFailure())
            return;
        rig.render->SetLightingEnabled(false);
        rig.render->SetFogEnabled(false);
        rig.render->SetBackingStoreEnabled(true);
        ASSERT_TRUE(rig.render->IsBackingStoreEnabled()) << "the driver keeps buffer regions";
    }
    void TearDown() override
    {
        for (cDepthQuad* quad : shown)
            rig.render->RemoveRenderObject(quad);
        shown.clear();
        rig.Stop();
        RendererPixels::TearDown();
    }

    void Show(cDepthQuad* quad)
    {
        ASSERT_TRUE(rig.render->AddRenderObject(quad));
        shown.push_back(quad);
    }
    void Hide(cDepthQuad* quad)
    {
        rig.render->RemoveRenderObject(quad);
        std::erase(shown, quad);
    }

    // A frame as the game draws it, from the saved image where one is kept; its pixels.
    std::vector<Uint32> Frame()
    {
        EXPECT_TRUE(rig.render->Draw());
        driver->SwapBuffers();
        return Pixels();
    }
    // What the frame being drawn holds.
    std::vector<Uint32> Pixels()
    {
        std::vector<Uint32> pixels;
        cIKWGDriverScreenCapture* capture = nullptr;
        EXPECT_TRUE(KWQuery(driver.get(), kKWGDriverScreenCaptureIID, &capture));
        cKWRefPtr<cIKWBitmap> image;
        if (capture)
        {
            image.Attach(capture->CaptureScreen(0, 0, kWidth, kHeight, nullptr));
            capture->Release();
        }
        for (Uint32 y = 0; image && y < kHeight; ++y)
            for (Uint32 x = 0; x < kWidth; ++x)
                pixels.push_back(image->GetPixel(x, y) & 0xffffff);
        return pixels;
    }

    std::vector<cDepthQuad*> shown;
};

// A high moving model over the ground leaves; a lower model, static or moving, takes its place
// on the screen. The frames after, drawn over the put-back image, show the lower model as a
// whole redraw does, not the ground the image held under the model that left.
TEST_F(BackingStorePixels, WhatComesWhereAMovingModelWasIsNotHiddenByItsOldDepth)
{
    constexpr Uint32 kGround = 0xff0000ffu;
    constexpr Uint32 kHigh = 0xff00ff00u;
    const struct
    {
        const char* name;
        Uint32 flags;
        Uint32 colour;
    } cases[] = {{"a static model", kStaticFlags, 0xffff0000u},
                 {"a moving model", kDynamicFlags, 0xff00ffffu}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cDepthQuad> ground{
            new cDepthQuad(1500, 1500, 2600, 2600, 0.0f, kGround, kStaticFlags)};
        cKWRefPtr<cDepthQuad> high{
            new cDepthQuad(1900, 1900, 2200, 2200, 40.0f, kHigh, kDynamicFlags)};
        cKWRefPtr<cDepthQuad> low{new cDepthQuad(2030, 2030, 2066, 2066, 5.0f, c.colour, c.flags)};
        Show(ground.get());
        Show(high.get());
        rig.render->RedrawAll();
        Frame();
        const std::vector<Uint32> before = Frame();

        Hide(high.get());
        Show(low.get());
        std::vector<Uint32> after;
        for (int frame = 0; frame < 8; ++frame)
            after = Frame();
        rig.render->RedrawAll();
        const std::vector<Uint32> whole = Frame();

        ASSERT_EQ(whole.size(), kWidth * kHeight);
        ASSERT_EQ(after.size(), whole.size());
        const Uint32 lowPixel = c.colour & 0xffffff;
        size_t lowShown = 0, underHigh = 0, differing = 0;
        for (size_t i = 0; i < whole.size(); ++i)
        {
            lowShown += whole[i] == lowPixel;
            underHigh += whole[i] == lowPixel && before[i] == (kHigh & 0xffffff);
            differing += after[i] != whole[i];
        }
        EXPECT_GT(underHigh, 4u) << "the lower model lies where the high one was seen";
        EXPECT_GT(lowShown, 4u);
        EXPECT_EQ(differing, 0u) << "pixels unlike a whole redraw";
        Hide(low.get());
        Hide(ground.get());
    }
}

// A lot's ground cover, painted in its zone's colour, is repainted in place while the view is
// kept: its new look is missing (a texture not found) or translucent. The frames after show the
// cover as a whole redraw does, not the old paint through or around the new one.
TEST_F(BackingStorePixels, AGroundCoverRepaintedInPlaceLeavesNoOldPaint)
{
    constexpr Uint32 kGround = 0xff0000ffu;
    constexpr Uint32 kPaint = 0xff00ff00u;
    const struct
    {
        const char* name;
        Uint32 colour;
    } cases[] = {{"its new texture missing", 0}, {"its new texture translucent", 0x80ff0000u}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cDepthQuad> ground{
            new cDepthQuad(1500, 1500, 2600, 2600, 0.0f, kGround, kStaticFlags)};
        cKWRefPtr<cDepthQuad> cover{
            new cDepthQuad(1980, 1980, 2116, 2116, 1.0f, kPaint, kGroundCoverFlags)};
        Show(ground.get());
        Show(cover.get());
        rig.render->RedrawAll();
        Frame();
        const std::vector<Uint32> before = Frame();

        cover->Repaint(c.colour);
        ASSERT_TRUE(rig.render->ChangeRenderObject(cover.get(), kVYRRenderChangeRedrawObject));
        std::vector<Uint32> after;
        for (int frame = 0; frame < 8; ++frame)
            after = Frame();
        rig.render->RedrawAll();
        const std::vector<Uint32> whole = Frame();

        ASSERT_EQ(whole.size(), kWidth * kHeight);
        ASSERT_EQ(after.size(), whole.size());
        size_t painted = 0, differing = 0;
        for (size_t i = 0; i < whole.size(); ++i)
        {
            painted += before[i] == (kPaint & 0xffffff);
            differing += after[i] != whole[i];
        }
        EXPECT_GT(painted, 16u) << "the paint is in view";
        EXPECT_EQ(differing, 0u) << "pixels unlike a whole redraw";
        Hide(cover.get());
        Hide(ground.get());
    }
}

// Draws nothing a player sees, but leaves on the alpha test or the blend it was drawn with, as
// a tree's transparent texels or a translucent model do.
class cClearQuad : public cTestModelInstance
{
public:
    cClearQuad(Float32 x0, Float32 z0, Float32 x1, Float32 z1, Uint32 state)
        : cTestModelInstance(0, {x0, 0.0f, z0, x1, 1.0f, z1}), mState(state)
    {
        flags = kStaticFlags;
    }
    bool Draw(cVYRDrawContext& context, Uint32) override
    {
        using Bits = cVYRDrawStateBits;
        context.ApplyDrawState(
            Bits(Bits::kColourWrite | Bits::kDepthWrite | Bits::kDepthTest | mState |
                     kKWGDriverCompare_LessOrEqual << Bits::kDepthFuncShift |
                     kKWGDriverCompare_Greater << Bits::kAlphaFuncShift |
                     kKWGDriverBlend_SrcAlpha << Bits::kBlendSourceShift |
                     kKWGDriverBlend_OneMinusSrcAlpha << Bits::kBlendDestinationShift,
                 Bits::kFlags | Bits::kDepthFuncMask | Bits::kAlphaFuncMask |
                     Bits::kAlphaReferenceMask | Bits::kBlendSourceMask |
                     Bits::kBlendDestinationMask));
        context.SetModelTransform(cVYRModelTransform{});
        constexpr Uint32 kTransparent = 0x00ff00ffu;
        mQuad[0] = {bounds[0], 0.0f, bounds[2], kTransparent};
        mQuad[1] = {bounds[3], 0.0f, bounds[2], kTransparent};
        mQuad[2] = {bounds[3], 0.0f, bounds[5], kTransparent};
        mQuad[3] = {bounds[0], 0.0f, bounds[5], kTransparent};
        context.DrawArrays(kKWGDriverPrimitive_Quads, 1, 4, mQuad);
        return true;
    }

private:
    Uint32 mState;
    sColorVertex mQuad[4];
};

// The view follows a car at the city's corner, where it shows what lies beyond, while the
// interface draws a frame over the top rows of each frame. A scroll down and left uncovers the
// right-hand column, whose models leave an alpha test or a blend on, then the top rows: those are
// cleared to the clear colour, in the frame and in the image saved from it, and keep nothing of
// the interface's frame.
TEST_F(BackingStorePixels, AStripClearedBeyondTheCityKeepsNothingOfTheInterfaceDrawnThere)
{
    constexpr Sint32 kFrameRows = 6;
    constexpr Sint32 kStep = 4;
    const struct
    {
        const char* name;
        Uint32 state;
    } cases[] = {{"an alpha test left on", cVYRDrawStateBits::kAlphaTest},
                 {"a blend left on", cVYRDrawStateBits::kBlending}};
    const Float32 clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cClearQuad> models{new cClearQuad(3000, 3000, 4096, 4096, c.state)};
        ASSERT_TRUE(rig.render->AddRenderObject(models.get()));
        rig.render->SetClearColour(clear);
        ASSERT_TRUE(rig.camera->SetTarget({4096, 0, 4096}));
        rig.camera->UpdateView(5);
        rig.render->RedrawAll();
        Frame();
        // Nothing a player sees is drawn: every pixel of a frame is the clear colour.
        size_t scrolledStale = 0, restoredStale = 0;
        for (int step = 0; step < 3; ++step)
        {
            Frame();
            // The interface's frame over the view's top rows, still in the buffer drawn next.
            driver->SetViewport(0, static_cast<Sint32>(kHeight) - kFrameRows,
                                static_cast<Sint32>(kWidth), kFrameRows);
            driver->ClearColor(0xf7 / 255.0f, 0xc3 / 255.0f, 0x42 / 255.0f, 1.0f);
            driver->Clear(kKWGDriverClearColor);
            driver->ResetViewport();
            rig.render->SetClearColour(clear);
            ASSERT_TRUE(rig.render->ScrollView(kStep, kStep));
            const std::vector<Uint32> scrolled = Pixels();
            const std::vector<Uint32> restored = Frame();
            ASSERT_EQ(scrolled.size(), kWidth * kHeight);
            ASSERT_EQ(restored.size(), scrolled.size());
            scrolledStale += std::count_if(scrolled.begin(), scrolled.end(),
                                           [](Uint32 pixel) { return pixel != 0; });
            restoredStale += std::count_if(restored.begin(), restored.end(),
                                           [](Uint32 pixel) { return pixel != 0; });
        }
        EXPECT_EQ(scrolledStale, 0u) << "pixels of the interface's frame in the scrolled frame";
        EXPECT_EQ(restoredStale, 0u) << "pixels of the interface's frame in the saved image";
        rig.render->RemoveRenderObject(models.get());
    }
}

} // namespace
