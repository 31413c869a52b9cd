/*
 * Renders a small scene of two quads through the renderer into a 64 x 64 window and checks the
 * pixels read back. The fixture starts the renderer through the rig, adds both quads as render
 * objects and takes them out again before the rig stops. One test plays the same movement with and
 * without the backing store and requires equal pictures. The other changes the lighting hour and
 * compares the ambient light OpenGL held while a quad drew. The quads take their corners from
 * their bounds, so moving the bounds moves what is drawn.
 */
#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/RendererRig.h"

#include "render/context/cVYRDrawContext.h"
#include "render/lighting/cVYRLightingManager.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cVYRRenderSettings.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

// A flat quad over the ground at a height, in one colour, drawn through the draw context.
class cQuadInstance : public cTestModelInstance
{
public:
    // The bounds are one unit tall, from y to y + 1, but Draw uses only the lower height.
    cQuadInstance(Float32 x0, Float32 z0, Float32 x1, Float32 z1, Float32 y, Uint32 colour)
        : cTestModelInstance(0, {x0, y, z0, x1, y + 1.0f, z1}), mColour(colour)
    {
    }
    bool Draw(cVYRDrawContext& context, Uint32) override
    {
        context.ApplyDrawState(
            cVYRDrawStateBits(cVYRDrawStateBits::kColourWrite, cVYRDrawStateBits::kFlags));
        context.SetModelTransform(cVYRModelTransform{});
        const Float32 y = bounds[1];
        mQuad[0] = {bounds[0], y, bounds[2], mColour};
        mQuad[1] = {bounds[3], y, bounds[2], mColour};
        mQuad[2] = {bounds[3], y, bounds[5], mColour};
        mQuad[3] = {bounds[0], y, bounds[5], mColour};
        // Read in the middle of the frame, because the light state can differ once the frame is
        // over. The value stays until the next draw overwrites it.
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambientSeen);
        context.DrawArrays(kKWGDriverPrimitive_Quads, 1, 4, mQuad);
        return true;
    }
    // The scene's ambient light while the quad drew.
    GLfloat ambientSeen[4] = {};
    // Shifts only the x extent and tells the renderer nothing, so callers follow it with
    // MoveRenderObject.
    void MoveBy(Float32 dx)
    {
        bounds[0] += dx;
        bounds[3] += dx;
    }

private:
    Uint32 mColour;
    sColorVertex mQuad[4];
};

// The renderer over the 64 x 64 window, a camera looking at the city's centre, a ground quad
// that the static view draws and a small raised quad that the dynamic view draws.
class HeadlessFrame : public OpenGLDrawing
{
protected:
    void SetUp() override
    {
        OpenGLDrawing::SetUp();
        settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        settings.SetInt(cIVYRRenderSettings::kBackingStoreMaxZoomBuildingsProps, 5);
        rig.Start(driver.get(), 64, 64);
        // A fatal assertion inside Start leaves only Start, so the failure is checked here before
        // render is used.
        if (HasFatalFailure())
            return;
        render->SetLightingEnabled(false);
        render->SetFogEnabled(false);
        // The flags are what tells the two quads apart for the views, and they are set before the
        // objects are added.
        ground->flags = 0x02;
        car->flags = 0x01;
        ASSERT_TRUE(render->AddRenderObject(ground));
        ASSERT_TRUE(render->AddRenderObject(car));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the objects leave while the renderer still exists, then the rig
        // stops, then the base class cleans up.
        render->RemoveRenderObject(car);
        render->RemoveRenderObject(ground);
        rig.Stop();
        OpenGLDrawing::TearDown();
    }

    // Two frames: before and after the raised quad moves; the window's pixels after each.
    std::array<std::vector<Uint32>, 2> DrawAndMove(bool backingStore)
    {
        render->SetBackingStoreEnabled(backingStore);
        render->RedrawAll();
        std::array<std::vector<Uint32>, 2> frames;
        for (auto& frame : frames)
        {
            EXPECT_TRUE(render->Draw());
            cKWRefPtr<cIKWBitmap> image = Capture();
            EXPECT_TRUE(image);
            // Rows are appended in order, so pixel (x, y) lands at index y * 64 + x. A failed
            // capture leaves the frame empty.
            for (Uint32 y = 0; image && y < 64; ++y)
                for (Uint32 x = 0; x < 64; ++x)
                    frame.push_back(image->GetPixel(x, y));
            // Called while the bounds still hold the old place; MoveRenderObject follows once they
            // hold the new one. The car spans x 2040 to 2056 in the first frame and 2080 to 2096
            // in the second.
            render->PrepareObjectChange(car);
            car->MoveBy(40.0f);
            render->MoveRenderObject(car);
        }
        // Undoes the two moves of 40, so a second call starts at x 2040 again and its frames can
        // be compared with the first call's.
        car->MoveBy(-80.0f);
        render->MoveRenderObject(car);
        return frames;
    }

    // Declared before settings and render because both are references into it. As render refers to
    // the rig's own pointer, it follows whatever the rig stores there.
    sRendererRig rig;
    cVYRRenderSettings& settings = rig.settings;
    cKWRefPtr<cVYR3DRender>& render = rig.render;
    cKWRefPtr<cQuadInstance> ground{new cQuadInstance(1500, 1500, 2600, 2600, 0.0f, 0xff0000ffu)};
    cKWRefPtr<cQuadInstance> car{new cQuadInstance(2040, 2040, 2056, 2056, 5.0f, 0xff00ff00u)};
};

TEST_F(HeadlessFrame, AMovedObjectIsDrawnWhereItNowIs)
{
    const std::array<std::vector<Uint32>, 2> stored = DrawAndMove(true);
    const std::array<std::vector<Uint32>, 2> plain = DrawAndMove(false);
    // Without this, two failed captures would compare as equal empty frames.
    ASSERT_EQ(stored[0].size(), 64u * 64u);
    EXPECT_EQ(stored[0], plain[0]);
    EXPECT_EQ(stored[1], plain[1]);
    // The raised quad covers the centre first, then the ground shows there again.
    const Uint32 centre = 32 * 64 + 32;
    // Index 130, away from the car in both frames, so it gives the colour to compare the centre
    // with.
    const Uint32 corner = 2 * 64 + 2;
    EXPECT_NE(plain[0][centre], plain[0][corner]);
    EXPECT_EQ(plain[1][centre], plain[1][corner]);
    EXPECT_NE(plain[0], plain[1]);
}

// The renderer's own scene lighting lights the frame: what a model draws under at noon is the
// day's light, at midnight the night's.
TEST_F(HeadlessFrame, TheSceneLightingLightsTheFrameByTheHour)
{
    auto* lighting = dynamic_cast<cVYRLightingManager*>(render->GetSceneLighting());
    ASSERT_NE(lighting, nullptr) << "the renderer makes its scene lighting at Init";
    EXPECT_EQ(render->GetDrawContext()->GetLighting(), render->GetSceneLighting());
    sVYRLightingTunables& tunables = VYRLightingTunables();
    // A copy, because tunables refers to state that outlives this test.
    const sVYRLightingTunables saved = tunables;
    // 0.25 and 0.5 are exact in binary, so the ambient values can be compared for equality below.
    tunables.nightColour[0] = 0.25f;
    tunables.nightColour[1] = 0.25f;
    tunables.nightColour[2] = 0.5f;
    lighting->LoadTunables(nullptr);
    render->SetLightingEnabled(true);
    render->SetBackingStoreEnabled(false);
    struct sSeen
    {
        std::array<GLfloat, 3> ambient;
        std::vector<Uint32> pixels;
    };
    const auto drawAt = [&](Float32 hour)
    {
        lighting->SetHour(hour);
        render->RedrawAll();
        EXPECT_TRUE(render->Draw());
        // The ambient values are copied out, since the next frame overwrites them in the car.
        sSeen seen{{car->ambientSeen[0], car->ambientSeen[1], car->ambientSeen[2]}, {}};
        cKWRefPtr<cIKWBitmap> image = Capture();
        for (Uint32 y = 0; image && y < 64; ++y)
            for (Uint32 x = 0; x < 64; ++x)
                seen.pixels.push_back(image->GetPixel(x, y));
        return seen;
    };
    const sSeen noon = drawAt(12.0f);
    const sSeen night = drawAt(0.0f);
    // Repeating noon after midnight shows that the night's light does not linger in the state or
    // the pixels.
    const sSeen nextNoon = drawAt(12.0f);
    // No fatal assertion lies between the change and this line, so a failed check in drawAt still
    // reaches the restore.
    tunables = saved;
    EXPECT_EQ(noon.ambient, (std::array<GLfloat, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(night.ambient, (std::array<GLfloat, 3>{0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(nextNoon.ambient, noon.ambient);
    EXPECT_EQ(nextNoon.pixels, noon.pixels);
    EXPECT_FALSE(render->GetDrawContext()->IsLightingOn()) << "the frame ends unlit";
    EXPECT_EQ(driver->GetError(), 0u);
}

} // namespace
