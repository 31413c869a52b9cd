/*
 * Draws a patterned bitmap at its own size through the OpenGL fixture's driver, captures the
 * screen and compares every pixel, so a half-pixel shift or a filtered texel would show. The 2D
 * render state goes first because the destination is given in pixels.
 */
#include "OpenGLTestSupport.h"

#include "gfx/2d/cKWBitmap.h"
#include "gfx/platform/KWDriverBitmapDrawing.h"

#include <gtest/gtest.h>

namespace
{

// The drawing fixture whose graphics system hands out the test's driver, so that tiled
// textures reach it.
class BitmapPresentationOpenGL : public OpenGLDrawing
{
protected:
    cGraphicSystemStandIn* NewStandIn() override
    {
        auto* withDriver = new cGraphicSystemWithDriver;
        withDriver->driver = driver.get();
        return withDriver;
    }
};

TEST_F(BitmapPresentationOpenGL, ABitmapAtItsOwnSizeArrivesPixelForPixel)
{
    cKWRefPtr<cKWBitmap> bitmap = new cKWBitmap;
    ASSERT_TRUE(bitmap->Create(20, 12, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    // Red ends at 19 * 12 = 228 and green at 11 * 20 = 220, so neither spills into the next
    // channel. Blue flips at each step, so blended neighbours would show.
    for (Uint32 y = 0; y < 12; ++y)
        for (Uint32 x = 0; x < 20; ++x)
            bitmap->SetPixel(x, y, 0xff000000 | (x * 12) << 16 | (y * 20) << 8 | ((x + y) & 1) * 255);
    KWSet2DRenderState(driver.get());
    ASSERT_TRUE(KWDrawBitmapThroughDriver(driver.get(), bitmap.get(), {0, 0, 20, 12},
                                          {5, 7, 25, 19}, false, 0.0f));
    cKWRefPtr<cIKWBitmap> screen = Capture();
    ASSERT_TRUE(screen);
    for (Uint32 y = 0; y < 12; ++y)
        for (Uint32 x = 0; x < 20; ++x)
            ASSERT_EQ(screen->GetPixel(x + 5, y + 7) & 0xffffff, bitmap->GetPixel(x, y) & 0xffffff)
                << x << ", " << y;
    // Right and bottom edges are exclusive: (25, 19) is already outside.
    EXPECT_EQ(screen->GetPixel(4, 7) & 0xffffff, 0u);
    EXPECT_EQ(screen->GetPixel(25, 19) & 0xffffff, 0u);
}

} // namespace
