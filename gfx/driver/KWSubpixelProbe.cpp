/*
 * Tests whether a driver shifts small geometry off its exact sub-pixel position, by drawing 64
 * tiny white quads on black and counting the cells that light up. It gives up before drawing
 * without a driver or hardware rendering. Otherwise it sets the 2D state through the host, if
 * there is one, draws the same picture for 20 frames, captures the last and then presents a blank
 * frame. The answer rests on one sampled pixel per cell.
 */
#include "gfx/driver/KWSubpixelProbe.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "util/cKWRefPtr.h"

namespace
{

// Eight cells about 8 pixels apart fill the 64 x 64 capture, and eight steps of an eighth span one
// pixel, so the three numbers change together.
constexpr Uint32 kProbeCells = 8;
constexpr Uint32 kProbeFrames = 20;
constexpr float kProbeQuadSize = 0.125f;

struct sProbeVertex
{
    float x, y, z;
    Uint32 color;
};

// The graphics system's driver face, around the drawing; null without one.
cKWRefPtr<cIKWGraphicDriverHost> _ProbeHost()
{
    cKWRefPtr<cIKWGraphicDriverHost> host;
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    cIKWGraphicDriverHost* raw = nullptr;
    if (system && KWQuery(system, kKWGraphicDriverHostIID, &raw))
        host.Attach(raw);
    return host;
}

} // namespace

bool ProbeSubpixelPrecision(cIKWGDriver* driver)
{
    if (!driver)
        return false;
    GDriverDisplayMode mode;
    driver->GetCurrentDisplayMode(&mode);
    if (!mode.hardwareRendering)
        return false;
    driver->GetError();
    const cKWRefPtr<cIKWGraphicDriverHost> host = _ProbeHost();
    if (host)
        host->Set2DRenderState();

    // Quad i x 8 + j sits an eighth of a pixel further right and down than the one before, so
    // exactly one of them covers its pixel's centre.
    sProbeVertex vertices[kProbeCells * kProbeCells * 4];
    for (Uint32 i = 0; i < kProbeCells; ++i)
        for (Uint32 j = 0; j < kProbeCells; ++j)
        {
            // For i = 4 the quad runs from 36.4375 to 36.5625, around the pixel centre 36.5; for i
            // = 3 it ends at 28.4375, short of 28.5. With exact positions only i = j = 4 lights
            // its sampled pixel.
            const float a = 8.125f * static_cast<float>(i) + 3.9375f;
            const float b = 8.125f * static_cast<float>(j) + 3.9375f;
            sProbeVertex* quad = &vertices[(i * kProbeCells + j) * 4];
            quad[0] = {b, a, 0.0f, 0xffffffff};
            quad[1] = {b, a + kProbeQuadSize, 0.0f, 0xffffffff};
            quad[2] = {b + kProbeQuadSize, a + kProbeQuadSize, 0.0f, 0xffffffff};
            quad[3] = {b + kProbeQuadSize, a, 0.0f, 0xffffffff};
        }

    cKWRefPtr<cIKWBitmap> image;
    driver->ClearColor(0, 0, 0, 0);
    for (Uint32 frame = 0; frame < kProbeFrames; ++frame)
    {
        driver->Clear(kKWGDriverClearColor);
        driver->Disable(kKWGDriverCap_Blend);
        driver->Disable(kKWGDriverCap_CullFace);
        driver->Disable(kKWGDriverCap_AlphaTest);
        driver->Disable(kKWGDriverCap_DepthTest);
        driver->Disable(kKWGDriverCap_Texture);
        // Format 1 is a position and a colour, 16 bytes like sProbeVertex. The array is read at
        // draw time, so it must outlive DrawArrays.
        driver->SetVertexArray(1, sizeof(sProbeVertex), vertices);
        driver->DrawArrays(kKWGDriverPrimitive_Quads, 0, kProbeCells * kProbeCells * 4);
        cIKWGDriverScreenCapture* capture = nullptr;
        if (frame + 1 == kProbeFrames && KWQuery(driver, kKWGDriverScreenCaptureIID, &capture))
        {
            image.Attach(capture->CaptureScreen(0, 0, 64, 64, nullptr));
            capture->Release();
        }
        driver->SwapBuffers();
    }
    driver->Clear(kKWGDriverClearColor);
    driver->SwapBuffers();
    // The loop switched off blending, texturing, culling and the tests, hence the second call
    // after the last swap.
    if (host)
        host->Set2DRenderState();

    if (!image)
        return false;
    Uint32 lit = 0;
    for (Uint32 r = 0; r < kProbeCells; ++r)
        for (Uint32 c = 0; c < kProbeCells; ++c)
        {
            const Uint32 pixel = image->GetPixel(4 + 8 * c, 4 + 8 * r);
            if (((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff) != 0)
                ++lit;
        }
    return lit > 1;
}
