#include "OpenGLTestSupport.h"

#include "gfx/2d/cKWBitmap.h"
#include "gfx/driver/KWSubpixelProbe.h"
#include "resdb/cKWPixelFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A driver in a hardware mode that rasterises each quad of the vertex array as the one pixel
// its first corner rounds to, and captures what it drew.
class cRoundingProbeDriver : public cKWGDriverOpenGL
{
public:
    void GetCurrentDisplayMode(GDriverDisplayMode* out) override
    {
        *out = GDriverDisplayMode{};
        out->index = 0;
        out->hardwareRendering = hardware ? 1 : 0;
    }
    void SetVertexArray(Sint32, Uint32, const void* data) override
    {
        vertices = static_cast<const float*>(data);
    }
    void Clear(Uint32) override { lit.assign(64 * 64, false); }
    void DrawArrays(Uint32, Sint32, Sint32 count) override
    {
        ++draws;
        for (Sint32 quad = 0; quad < count / 4; ++quad)
        {
            const float* corner = vertices + quad * 16;
            const long x = std::lround(corner[0]);
            const long y = std::lround(corner[1]);
            if (x >= 0 && x < 64 && y >= 0 && y < 64)
                lit[static_cast<size_t>(y * 64 + x)] = true;
        }
    }
    void SwapBuffers() override {}
    cIKWBitmap* CaptureScreen(Sint32, Sint32, Sint32 w, Sint32 h, cIKWBitmap*) override
    {
        cIKWBitmap* image = nullptr;
        if (!KWQuery(cKWBitmap::Create(), kKWBitmapIID, &image))
            return nullptr;
        image->Create(static_cast<Uint32>(w), static_cast<Uint32>(h),
                      cKWPixelFormat(kKWPixelFormat_A8R8G8B8));
        for (Uint32 y = 0; y < static_cast<Uint32>(h); ++y)
            for (Uint32 x = 0; x < static_cast<Uint32>(w); ++x)
                image->SetPixel(x, y, lit[y * 64 + x] ? 0xffffffff : 0xff000000);
        return image;
    }

    bool hardware = true;
    int draws = 0;
    const float* vertices = nullptr;
    std::vector<bool> lit = std::vector<bool>(64 * 64, false);
};

TEST(SubpixelProbe, ADriverThatRoundsPositionsLightsSeveralCells)
{
    cKWRefPtr<cRoundingProbeDriver> driver = new cRoundingProbeDriver;
    EXPECT_TRUE(ProbeSubpixelPrecision(driver.get()));
    EXPECT_EQ(driver->draws, 20);
}

TEST(SubpixelProbe, AModeWithoutHardwareRenderingIsNotProbed)
{
    cKWRefPtr<cRoundingProbeDriver> driver = new cRoundingProbeDriver;
    driver->hardware = false;
    EXPECT_FALSE(ProbeSubpixelPrecision(driver.get()));
    EXPECT_EQ(driver->draws, 0);
}

using SubpixelProbeOpenGL = OpenGLDrawing;

// Mesa's llvmpipe samples at pixel centres: only the quad over the centre of its pixel lights.
TEST_F(SubpixelProbeOpenGL, ACentreSamplingRasteriserLightsOneCell)
{
    EXPECT_FALSE(ProbeSubpixelPrecision(driver.get()));
    // The probe leaves a cleared screen behind.
    EXPECT_EQ(Pixel(36, 36) & 0xffffff, 0u);
}

} // namespace
