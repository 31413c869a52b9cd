#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/RendererRig.h"
#include "tests/terrain/cTestTerrain.h"

#include "framework/cKWMessage.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "render/context/cVYRDrawContext.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/textures/VYRImageTextures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr Uint32 kBackdropTopLeft = 0xd02020;
constexpr Uint32 kBackdropTopRight = 0x2040d0;
constexpr Uint32 kBackdropBottomLeft = 0x20b030;
constexpr Uint32 kBackdropBottomRight = 0xe0d040;
constexpr Uint32 kBackdropGround = 0x808080;

// A square picture of four coloured quarters.
cKWRefPtr<cKWBitmap> BackdropQuarteredPicture(Uint32 side, Uint32 code = kKWPixelFormat_X8R8G8B8)
{
    cKWRefPtr<cKWBitmap> picture(new cKWBitmap);
    EXPECT_TRUE(picture->Create(side, side, cKWPixelFormat(code)));
    const Uint32 half = side / 2;
    for (Uint32 y = 0; y < side; ++y)
        for (Uint32 x = 0; x < side; ++x)
        {
            const Uint32 colour = y < half
                                      ? (x < half ? kBackdropTopLeft : kBackdropTopRight)
                                      : (x < half ? kBackdropBottomLeft : kBackdropBottomRight);
            picture->SetPixel(x, y,
                              picture->MakeColor(static_cast<Uint8>(colour >> 16),
                                                 static_cast<Uint8>(colour >> 8),
                                                 static_cast<Uint8>(colour)));
        }
    return picture;
}

// A flat square of ground at the city's centre, drawn by the static view.
class cBackdropGroundPatch : public cTestModelInstance
{
public:
    cBackdropGroundPatch() : cTestModelInstance(0, {2040, 0, 2040, 2056, 1, 2056}) {}
    bool Draw(cVYRDrawContext& context, Uint32) override
    {
        context.ApplyDrawState(
            cVYRDrawStateBits(cVYRDrawStateBits::kColourWrite, cVYRDrawStateBits::kFlags));
        context.SetModelTransform(cVYRModelTransform{});
        const Uint32 colour = 0xff000000u | kBackdropGround;
        mQuad[0] = {bounds[0], 0, bounds[2], colour};
        mQuad[1] = {bounds[3], 0, bounds[2], colour};
        mQuad[2] = {bounds[3], 0, bounds[5], colour};
        mQuad[3] = {bounds[0], 0, bounds[5], colour};
        context.DrawArrays(kKWGDriverPrimitive_Quads, 1, 4, mQuad);
        return true;
    }

private:
    sColorVertex mQuad[4];
};

// The real renderer over the OpenGL driver's 64 x 64 window, the city's centre in the middle.
class BackgroundPixels : public OpenGLDrawing
{
protected:
    void SetUp() override
    {
        OpenGLDrawing::SetUp();
        settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.Start(driver.get(), 64, 64);
        if (HasFatalFailure())
            return;
        render->SetLightingEnabled(false);
        render->SetFogEnabled(false);
        // The switch is every renderer's: the tests after these find it as it was.
        backingStoreBefore = render->IsBackingStoreEnabled();
        render->SetBackingStoreEnabled(false);
        const Float32 clear[4] = {0, 0, 0, 1};
        render->SetClearColour(clear);
        ground->flags = 0x02;
        ASSERT_TRUE(render->AddRenderObject(ground));
    }
    void TearDown() override
    {
        render->RemoveRenderObject(ground);
        render->SetBackingStoreEnabled(backingStoreBefore);
        rig.Stop();
        OpenGLDrawing::TearDown();
    }
    std::vector<Uint32> Frame() { return rig.Frame(driver.get(), 64, 64); }
    static Uint32 At(const std::vector<Uint32>& frame, Uint32 x, Uint32 y)
    {
        return frame.size() == 64u * 64u ? frame[y * 64 + x] : 0xdeadbeef;
    }

    sRendererRig rig;
    cVYRRenderSettings& settings = rig.settings;
    cKWRefPtr<cVYR3DRender>& render = rig.render;
    cKWRefPtr<cBackdropGroundPatch> ground{new cBackdropGroundPatch()};
    bool backingStoreBefore = false;
};

// Where no ground is drawn the picture shows, upright and repeated from the view's top left
// corner; the ground lies over it.
TEST_F(BackgroundPixels, ThePictureShowsBehindTheGroundRepeatedFromTheTopLeft)
{
    const struct
    {
        Uint32 code;
        const char* name;
    } formats[] = {{kKWPixelFormat_X8R8G8B8, "32-bit"}, {kKWPixelFormat_A8R8G8B8, "with alpha"}};
    for (const auto& format : formats)
    {
        SCOPED_TRACE(format.name);
        // Neither side of the view a whole number of repeats: the first starts at the top.
        const cKWRefPtr<cKWBitmap> picture = BackdropQuarteredPicture(48, format.code);
        ASSERT_TRUE(render->SetBackgroundImage(picture.get(), false));
        bool anchored = true;
        EXPECT_EQ(render->GetBackground(anchored), picture.get());
        EXPECT_FALSE(anchored);
        const std::vector<Uint32> frame = Frame();
        EXPECT_EQ(At(frame, 2, 2), kBackdropTopLeft);
        EXPECT_EQ(At(frame, 30, 2), kBackdropTopRight);
        EXPECT_EQ(At(frame, 2, 30), kBackdropBottomLeft);
        EXPECT_EQ(At(frame, 30, 40), kBackdropBottomRight);
        // The second repeat, cut off by the view's right and bottom edges.
        EXPECT_EQ(At(frame, 50, 2), kBackdropTopLeft);
        EXPECT_EQ(At(frame, 2, 50), kBackdropTopLeft);
        EXPECT_EQ(At(frame, 60, 60), kBackdropTopLeft);
        EXPECT_EQ(At(frame, 32, 32), kBackdropGround);
    }
    EXPECT_EQ(driver->GetError(), 0u);
}

// Without a picture a view that reaches beyond the city is cleared to the clear colour; so it
// is after a picture the driver cannot take, and the renderer is left without one.
TEST_F(BackgroundPixels, NoPictureOrOneTheDriverRefusesLeavesTheClearColour)
{
    const cKWRefPtr<cKWBitmap> picture = BackdropQuarteredPicture(16);
    const auto beyondTheCity = [this]
    {
        render->DrawBackground(true);
        return Pixel(2, 2) & 0xffffff;
    };
    ASSERT_TRUE(render->SetBackgroundImage(picture.get(), false));
    ASSERT_EQ(At(Frame(), 2, 2), kBackdropTopLeft);
    EXPECT_EQ(beyondTheCity(), kBackdropTopLeft);

    EXPECT_TRUE(render->SetBackgroundImage(nullptr, false));
    bool anchored = true;
    EXPECT_EQ(render->GetBackground(anchored), nullptr);
    EXPECT_EQ(render->GetBackgroundTexture(), 0u);
    EXPECT_EQ(At(Frame(), 32, 32), kBackdropGround);
    EXPECT_EQ(beyondTheCity(), 0u);

    // An 8-bit picture has no driver format of its own.
    const cKWRefPtr<cKWBitmap> alphaOnly(new cKWBitmap);
    ASSERT_TRUE(alphaOnly->Create(16, 16, cKWPixelFormat(kKWPixelFormat_A8)));
    ASSERT_TRUE(render->SetBackgroundImage(picture.get(), false));
    EXPECT_FALSE(render->SetBackgroundImage(alphaOnly.get(), false));
    EXPECT_EQ(render->GetBackground(anchored), nullptr);
    EXPECT_EQ(render->GetBackgroundTexture(), 0u);
    Frame();
    EXPECT_EQ(beyondTheCity(), 0u);
    EXPECT_EQ(driver->GetError(), 0u);
}

// A terrain that lies between two altitudes.
class cBackdropHighGround : public cTestTerrain
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Float32 GetMinAltitude() const override { return low; }
    Float32 GetMaxAltitude() const override { return high; }
    Float32 low = 0.0f;
    Float32 high = 0.0f;
};

// Without a picture the view's colour is cleared only where it reaches beyond the city, and
// that is judged where its corners' rays meet the terrain, not at altitude 0: ground as high as
// the camera stands off the city puts the corners' crossings outside it though their feet at 0
// stand inside, and what was drawn there before must not stay.
TEST_F(BackgroundPixels, AViewIsClearedWhereItsRaysMeetTheTerrainBeyondTheCity)
{
    cBackdropHighGround terrain;
    const struct
    {
        Float32 low, high;
        bool cleared;
        const char* name;
    } rows[] = {{0.0f, 0.0f, false, "flat ground at 0 in the city's middle"},
                {0.0f, 20.0f, false, "low hills"},
                {0.0f, 100000.0f, true, "a peak as high as the camera stands off the city"},
                {100000.0f, 100000.0f, true, "a plateau that high"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        terrain.low = row.low;
        terrain.high = row.high;
        render->SetTerrain(&terrain);
        Frame();
        render->ClearScreen(1.0f, 0.0f, 0.0f, true);
        render->DrawBackground(false);
        EXPECT_EQ(Pixel(2, 2) & 0xffffff, row.cleared ? 0u : 0xff0000u);
    }
    render->SetTerrain(nullptr);
    EXPECT_EQ(driver->GetError(), 0u);
}

// The same picture again keeps its texture; a texture given in its place lets the picture go;
// the driver's restore of its textures makes the picture's afresh, and it still shows.
TEST_F(BackgroundPixels, ThePictureKeepsItsTextureUntilReplacedAndIsRemadeOnRestore)
{
    const cKWRefPtr<cKWBitmap> picture = BackdropQuarteredPicture(16);
    ASSERT_TRUE(render->SetBackgroundImage(picture.get(), false));
    const Uint32 texture = render->GetBackgroundTexture();
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(render->SetBackgroundImage(picture.get(), false));
    EXPECT_EQ(render->GetBackgroundTexture(), texture);

    const cKWRefPtr<cKWMessage> restore = KWCreateMessage(kPGLMessage_RestoreTextures);
    EXPECT_TRUE(render->DoMessage(restore.get()));
    bool anchored = true;
    EXPECT_EQ(render->GetBackground(anchored), picture.get());
    EXPECT_NE(render->GetBackgroundTexture(), 0u);
    EXPECT_EQ(At(Frame(), 12, 12), kBackdropBottomRight);

    Uint32 own = 0;
    ASSERT_TRUE(
        VYRCreateTextureFromBitmap(BackdropQuarteredPicture(8).get(), driver.get(), own, false));
    EXPECT_TRUE(render->SetBackgroundTexture(own, 8, 8, false));
    EXPECT_EQ(render->GetBackground(anchored), nullptr);
    const std::vector<Uint32> frame = Frame();
    EXPECT_EQ(At(frame, 6, 2), kBackdropTopRight) << "an 8-pixel repeat now";
    EXPECT_EQ(At(frame, 10, 2), kBackdropTopLeft);
    // A restore without a picture leaves the given texture alone.
    EXPECT_TRUE(render->DoMessage(restore.get()));
    EXPECT_EQ(render->GetBackgroundTexture(), own);
    EXPECT_EQ(driver->GetError(), 0u);
}

// Without a driver no texture can be made: the renderer refuses the picture and keeps none.
TEST(BackgroundWithoutDriver, APictureIsRefusedAndANullOneTaken)
{
    const cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
    const cKWRefPtr<cKWBitmap> picture = BackdropQuarteredPicture(16);
    EXPECT_FALSE(render->SetBackgroundImage(picture.get(), true));
    bool anchored = false;
    EXPECT_EQ(render->GetBackground(anchored), nullptr);
    EXPECT_TRUE(anchored) << "the flag is kept whatever the outcome";
    EXPECT_TRUE(render->SetBackgroundImage(nullptr, false));
    Uint32 name = 7;
    EXPECT_FALSE(VYRCreateTextureFromBitmap(picture.get(), nullptr, name, false));
    EXPECT_EQ(name, 0u);
}

} // namespace
