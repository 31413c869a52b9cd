#include "OpenGLTestSupport.h"

#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/KWDriverBitmapDrawing.h"

#include <gtest/gtest.h>

namespace
{

// The OpenGL driver in a 64 x 64 window, the graphics system's current driver, so that tiled
// textures reach it.
class BitmapPresentationOpenGL : public OpenGLDriver
{
protected:
    void SetUp() override
    {
        OpenGLDriver::SetUp();
        auto* stand = new cGraphicSystemWithDriver;
        stand->driver = driver.get();
        Register(stand);
        driver->Init();
        driver->SetDisplayMode(1, _ClientProcedure, true, 0);
        ASSERT_EQ(driver->GetError(), 0u);
        driver->ClearColor(0, 0, 0, 1);
        driver->Clear(kKWGDriverClearColor);
    }
    cKWRefPtr<cIKWBitmap> Screen()
    {
        driver->SwapBuffers();
        cIKWGDriverScreenCapture* capture = nullptr;
        EXPECT_TRUE(KWQuery(driver.get(), kKWGDriverScreenCaptureIID, &capture));
        cKWRefPtr<cIKWBitmap> image;
        image.Attach(capture->CaptureScreen(0, 0, 64, 64, nullptr));
        capture->Release();
        return image;
    }
};

TEST_F(BitmapPresentationOpenGL, ABitmapAtItsOwnSizeArrivesPixelForPixel)
{
    cKWRefPtr<cKWBitmap> bitmap = new cKWBitmap;
    ASSERT_TRUE(bitmap->Create(20, 12, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    for (Uint32 y = 0; y < 12; ++y)
        for (Uint32 x = 0; x < 20; ++x)
            bitmap->SetPixel(x, y, 0xff000000 | (x * 12) << 16 | (y * 20) << 8 | ((x + y) & 1) * 255);
    KWSet2DRenderState(driver.get());
    ASSERT_TRUE(KWDrawBitmapThroughDriver(driver.get(), bitmap.get(), {0, 0, 20, 12},
                                          {5, 7, 25, 19}, false, 0.0f));
    cKWRefPtr<cIKWBitmap> screen = Screen();
    ASSERT_TRUE(screen);
    for (Uint32 y = 0; y < 12; ++y)
        for (Uint32 x = 0; x < 20; ++x)
            ASSERT_EQ(screen->GetPixel(x + 5, y + 7) & 0xffffff, bitmap->GetPixel(x, y) & 0xffffff)
                << x << ", " << y;
    EXPECT_EQ(screen->GetPixel(4, 7) & 0xffffff, 0u);
    EXPECT_EQ(screen->GetPixel(25, 19) & 0xffffff, 0u);
}

} // namespace
