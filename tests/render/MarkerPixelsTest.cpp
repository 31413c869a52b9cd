#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/render/MarkerObjectStandIn.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RendererRig.h"

#include "framework/cKWFrameWork.h"
#include "render/markers/cVYRMarkerManager.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "render/view/cVYRViewTransform.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// The kind-5 texture's instance.
constexpr Uint32 kPixelTargetTexture = 0x4bb0ecf3;

// A green target marker on the 64 x 64 window over a camera looking at the city's centre.
class MarkerPixels : public OpenGLDrawing
{
protected:
    void SetUp() override
    {
        OpenGLDrawing::SetUp();
        app.settings = &rig.settings;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        rig.Start(driver.get(), 64, 64);
        if (HasFatalFailure())
            return;
        rig.render->SetLightingEnabled(false);
        rig.render->SetFogEnabled(false);
        Uint8 green[4 * 4 * 4];
        for (Uint32 i = 0; i < 16; ++i)
        {
            green[4 * i] = 0;
            green[4 * i + 1] = 255;
            green[4 * i + 2] = 0;
            green[4 * i + 3] = 255;
        }
        driver->GenTextures(1, &texture);
        driver->BindTexture(kKWGDriverTexture2D, texture);
        driver->TexImage2D(kKWGDriverTexture2D, 0, kKWGDriverInternalFormat_RGBA8, 4, 4, 0,
                           kKWGDriverPixelFormat_RGBA, kKWGDriverType_UnsignedByte, green);
        textures->byKey = {{kPixelTargetTexture, texture}};
        frameWork.AddSystemService(textures);
        markers->Init();
    }
    void TearDown() override
    {
        markers->Shutdown();
        markers.Reset();
        frameWork.RemoveSystemService(textures);
        if (texture)
            driver->DeleteTextures(1, &texture);
        rig.Stop();
        KWSetApplication(nullptr);
        OpenGLDrawing::TearDown();
    }
    // One frame of the markers over a cleared window, faded in fully.
    cKWRefPtr<cIKWBitmap> Frame()
    {
        driver->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        driver->ClearDepth(1.0);
        driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
        // the renderer's frame would have loaded the view projection
        rig.render->UseViewProjection();
        markers->DrawFrame(*rig.render->GetDrawContext(), 1000.0f);
        return Capture();
    }
    static Uint32 Green(const cKWRefPtr<cIKWBitmap>& image, Uint32 x, Uint32 y)
    {
        return (image->GetPixel(x, y) >> 8) & 0xff;
    }
    // The world point on the ground under a window pixel.
    void PutObjectUnder(Sint32 x, Sint32 y)
    {
        Vec3 ground;
        ASSERT_TRUE(rig.render->GetViewTransform()->ScreenToGround(x, y, ground));
        object->SetPosition(ground.x, 0.0f, ground.z);
    }

    sRendererRig rig;
    cStartApp app;
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    cKWRefPtr<cVYRMarkerManager> markers{new cVYRMarkerManager()};
    cKWRefPtr<cMarkerObject> object{new cMarkerObject()};
    Uint32 texture = 0;
};

} // namespace

TEST_F(MarkerPixels, AnIconIsDrawnOnTheSquareKeptForItAndPinsToTheBorder)
{
    // The window is too small for a billboard inside the 32-pixel border: the marker of an
    // object near the bottom is an icon, drawn where its square is kept for picking (rows
    // counted from the top), not mirrored about the window's middle.
    PutObjectUnder(32, 60);
    const Uint32 handle = markers->AddMarker(object, 5, 0, nullptr);
    ASSERT_NE(handle, 0u);
    cKWRefPtr<cIKWBitmap> image = Frame();
    ASSERT_TRUE(image);
    EXPECT_EQ(driver->GetError(), 0u);
    const KWRect& square = markers->FindRecord(handle)->screenRect;
    const Sint32 cx = (square.left + square.right) / 2;
    const Sint32 cy = (square.top + square.bottom) / 2;
    ASSERT_GT(cy, 40) << "a square low in the window";
    EXPECT_GT(Green(image, cx, cy), 200u) << "inside the icon";
    EXPECT_LT(Green(image, cx, 63 - cy), 20u) << "the mirrored place is empty";

    // far off the left of the view the marker becomes a screen icon inside the window
    Vec3 far{-100000.0f, 0.0f, 2048.0f};
    rig.render->GetViewTransform()->ProjectToScreen(far);
    ASSERT_LT(far.x, 0.0f);
    object->SetPosition(-100000.0f, 0.0f, 2048.0f);
    image = Frame();
    ASSERT_TRUE(image);
    Uint32 lit = 0;
    for (Uint32 y = 0; y < 64; y += 8)
        for (Uint32 x = 0; x < 64; x += 8)
            lit += Green(image, x, y) > 200 ? 1 : 0;
    EXPECT_GT(lit, 4u) << "the icon covers part of the window";
}
