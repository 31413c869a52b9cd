/*
 * Tests how a Direct3D device is created, presented, lost and made again on a display described by
 * a test profile, and how a device that draws nothing answers its callers. A test that needs a
 * special display changes profile, hands it over with UseProfile and then calls Create, which
 * fills the fixture's device pointer. Windowed tests call MakeWindow before Create, because Create
 * passes the window along. The counters of presents and moved pixels are running totals, so tests
 * compare a reading taken before a call with one taken after it.
 */
#include "DirectXTestSupport.h"

#include "gfx/directx/cKWD3DDevice.h"
#include "gfx/directx/cKWD3DNullDevice.h"
#include "platform/PXPlatformWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{

class DirectXDevice : public DirectXLayerTest
{
protected:
    // Undoes the set-up in reverse: the device goes before the window it was created with, and the
    // window before its class. Each step checks its own member, so a test that failed early or
    // never made a window still cleans up only what exists.
    void TearDown() override
    {
        if (device)
            device->Release();
        if (window)
            PXDestroyWindow(window);
        if (registered)
            PXUnregisterWindowClass("D3DDeviceTestClass");
        DirectXLayerTest::TearDown();
    }

    PXD3DResult Create(bool fullScreen, Uint32 backBuffers)
    {
        // The window is null unless MakeWindow ran first, so full-screen tests that skip it create
        // their device without one.
        return cKWD3DDevice::Create(kKWD3DSelectBestHardware, fullScreen, true, window, 16,
                                    backBuffers, 320, 240, &device);
    }

    void MakeWindow()
    {
        // The last argument of 0 keeps a driver already chosen in the environment. The variable
        // has to be set before the window is made, because SDL reads it when its video starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The result is kept so that TearDown unregisters the class only if this registration
        // worked.
        registered = PXRegisterWindowClass("D3DDeviceTestClass", PXDefaultWindowProcedure);
        sPXWindowDesc desc;
        desc.className = "D3DDeviceTestClass";
        desc.width = 320;
        desc.height = 240;
        window = PXCreateWindow(desc);
    }

    cKWD3DDevice* device = nullptr;
    sPXWindow* window = nullptr;
    bool registered = false;
};

} // namespace

TEST_F(DirectXDevice, FullScreenFallsBackToFewerBackBuffers)
{
    // Two back buffers are asked for where one is allowed. Creation must still succeed, with the
    // count reporting what was obtained and not what was requested.
    profile.maxBackBuffers = 1;
    UseProfile();
    ASSERT_EQ(Create(true, 2), kPXD3DOk);
    EXPECT_EQ(device->GetBackBufferCount(), 1u);
    EXPECT_TRUE(device->IsFlipping());
    EXPECT_NE(device->GetBackBuffer(), device->GetPrimarySurface());
    // The full-screen display runs at 16 bits whatever the desktop has.
    EXPECT_EQ(device->GetPrimarySurface()->GetPixelFormat().bitCount, 16u);
    ASSERT_NE(device->GetDepthSurface(), nullptr);
    sPXD3DViewport viewport;
    device->GetDevice()->GetViewport(viewport);
    EXPECT_EQ(viewport.width, 320u);
    EXPECT_EQ(viewport.height, 240u);

    // Other tests in the same process may have presented already, so only the difference of one is
    // checked.
    const Uint32 presents = PXD3DGetPresentCount();
    EXPECT_EQ(device->Present(0), kPXD3DOk);
    EXPECT_EQ(PXD3DGetPresentCount(), presents + 1);
}

TEST_F(DirectXDevice, FullScreenWithoutBackBuffersDrawsIntoThePrimary)
{
    // With no back buffer to be had, both getters return the same surface and there is nothing to
    // flip, yet Present must still succeed.
    profile.maxBackBuffers = 0;
    UseProfile();
    ASSERT_EQ(Create(true, 2), kPXD3DOk);
    EXPECT_EQ(device->GetBackBuffer(), device->GetPrimarySurface());
    EXPECT_FALSE(device->IsFlipping());
    EXPECT_EQ(device->Present(0), kPXD3DOk);
}

TEST_F(DirectXDevice, WindowedDevicePresentsByBlitting)
{
    MakeWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Create(false, 2), kPXD3DOk);
    EXPECT_FALSE(device->IsFlipping());
    ASSERT_NE(device->GetBackBuffer(), device->GetPrimarySurface());
    EXPECT_EQ(device->GetBackBuffer()->GetWidth(), 320u);
    // The colour is ARGB, so this is opaque blue: alpha ff, red 00, green 00, blue ff.
    ASSERT_EQ(device->GetDevice()->Clear(kPXD3DClearTarget, 0xff0000ff, 1.0f, 0), kPXD3DOk);
    const Uint32 presents = PXD3DGetPresentCount();
    // Read after the clear and compared before the lock below, so that only the work of Present
    // falls between the two readings.
    const Uint64 moved = PXD3DGetMovedPixels();
    EXPECT_EQ(device->Present(0), kPXD3DOk);
    EXPECT_EQ(PXD3DGetPresentCount(), presents + 1);
    // OpenGL shows the frame it drew in the window: nothing of it passes through memory.
    EXPECT_EQ(PXD3DGetMovedPixels(), moved);

    // The back buffer keeps the blue it was shown with.
    sPXD3DLockedRect lock;
    cPXD3DSurface* back = device->GetBackBuffer();
    ASSERT_EQ(back->Lock(lock, kPXD3DLockWait), kPXD3DOk);
    Uint32 pixel = 0;
    std::memcpy(&pixel, lock.bits, 4);
    back->Unlock();
    // The top byte is masked off, leaving alpha out of the comparison.
    EXPECT_EQ(pixel & 0xffffff, 0x0000ffu);
}

// The full screen's 16-bit frame is drawn through OpenGL: pixels copied into it go into the frame
// OpenGL holds and come back from it as they were, every channel value of them, and the colour
// it was cleared with comes back as near as 16 bits keep it.
TEST_F(DirectXDevice, AFullScreenFrameKeepsItsPixelsThroughOpenGL)
{
    MakeWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Create(true, 2), kPXD3DOk);
    cPXD3DSurface* back = device->GetBackBuffer();
    const sPXD3DPixelFormat format = back->GetPixelFormat();
    ASSERT_EQ(format.bitCount, 16u);
    // Holds every bit that carries colour. A 5-6-5 format gives 0xffff and a 5-5-5 format 0x7fff,
    // in which case the unused top bit of a pattern value is not expected to survive.
    const Uint32 colours = format.redMask | format.greenMask | format.blueMask;
    ASSERT_EQ(device->GetDevice()->Clear(kPXD3DClearTarget, 0xff336699, 1.0f, 0), kPXD3DOk);

    // Each channel at nothing, in full and in between, alone and together.
    const Uint16 pattern[] = {0x0000, 0xffff, 0xf800, 0x07e0, 0x001f, 0x0821,
                              0x1234, 0x8421, 0xabcd, 0x7bef, 0x5555, 0xaaaa};
    constexpr Uint32 kCount = sizeof pattern / sizeof pattern[0];
    // The source is one row of twelve pixels in the back buffer's own format, so the blit has no
    // conversion to make.
    sPXD3DSurfaceDesc desc;
    desc.caps = kPXD3DSurfaceOffscreen | kPXD3DSurfaceSystemMemory;
    desc.width = kCount;
    desc.height = 1;
    desc.format = format;
    cPXD3DSurface* source = nullptr;
    ASSERT_EQ(device->GetDirectDraw()->CreateSurface(desc, &source), kPXD3DOk);
    sPXD3DLockedRect lock;
    ASSERT_EQ(source->Lock(lock, kPXD3DLockWait), kPXD3DOk);
    std::memcpy(lock.bits, pattern, sizeof pattern);
    source->Unlock();
    // Right and bottom are exclusive: columns 10 to 21 of row 20, the same twelve by one as the
    // source, so nothing is stretched.
    sPXRect into;
    into.left = 10;
    into.top = 20;
    into.right = 10 + kCount;
    into.bottom = 21;
    EXPECT_EQ(back->Blt(&into, source, nullptr, 0), kPXD3DOk);
    source->Release();
    // Drawn over elsewhere, so that the frame is read back from OpenGL whole.
    sPXD3DViewport corner;
    // Clear is bounded by the viewport, so only this 8 x 8 square turns white. The pattern in row
    // 20 and the pixel read at (100, 100) lie outside it.
    corner.x = 200;
    corner.y = 150;
    corner.width = corner.height = 8;
    ASSERT_EQ(device->GetDevice()->SetViewport(corner), kPXD3DOk);
    ASSERT_EQ(device->GetDevice()->Clear(kPXD3DClearTarget, 0xffffffff, 1.0f, 0), kPXD3DOk);

    ASSERT_EQ(back->Lock(lock, kPXD3DLockWait), kPXD3DOk);
    // Rows are stepped by the pitch, which can be larger than the width times two bytes. The bits
    // may be read only while the surface is locked, so every use comes before Unlock.
    const auto pixel = [&lock](Sint32 x, Sint32 y)
    {
        Uint16 value = 0;
        std::memcpy(&value, static_cast<const Uint8*>(lock.bits) + y * lock.pitch + x * 2, 2);
        return value;
    };
    for (Uint32 i = 0; i < kCount; ++i)
        EXPECT_EQ(pixel(10 + Sint32(i), 20), pattern[i] & colours) << i;
    const Uint16 white = pixel(202, 152);
    const Uint16 cleared = pixel(100, 100);
    back->Unlock();
    EXPECT_EQ(white, colours);
    // The channel's top bits of 0x33, 0x66 and 0x99.
    const auto channel = [cleared](Uint32 mask)
    {
        // Shifts the mask down to its lowest set bit and scales the field to 0..255. With a red
        // mask of 0xf800 the shift is 11, and 0x33 kept in five bits is 6, which gives 6 * 255 /
        // 31 = 49, close to 51. The mask must have at least one bit set for the loop to end.
        Uint32 shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        return ((cleared & mask) >> shift) * 255 / (mask >> shift);
    };
    // The tolerances are about one step of the channel: 255 / 31 is some 8 for five bits, 255 / 63
    // some 4 for six.
    EXPECT_NEAR(channel(format.redMask), 0x33, 8);
    EXPECT_NEAR(channel(format.greenMask), 0x66, 4);
    EXPECT_NEAR(channel(format.blueMask), 0x99, 8);
}

TEST_F(DirectXDevice, ReportsWhyNoDeviceCouldBeMade)
{
    // A desktop this shallow has its own result code for a windowed device, apart from the general
    // failure tested next.
    profile.desktopBits = 8;
    UseProfile();
    MakeWindow();
    EXPECT_EQ(Create(false, 0), kPXD3DDisplayTooShallow);
    EXPECT_EQ(device, nullptr);

    // Starting again from a default profile keeps the shallow desktop of the first case out of
    // this one.
    profile = sPXD3DTestProfile();
    profile.no3D = true;
    UseProfile();
    EXPECT_EQ(Create(true, 2), kPXD3DFail);
    cKWD3DDevice* drawOnly = nullptr;
    EXPECT_EQ(cKWD3DDevice::CreateDirectDrawOnly(&drawOnly), kPXD3DFail);
    EXPECT_EQ(drawOnly, nullptr);

    profile = sPXD3DTestProfile();
    UseProfile();
    // The same call that failed above now succeeds, giving a DirectDraw object without a 3D
    // device.
    ASSERT_EQ(cKWD3DDevice::CreateDirectDrawOnly(&drawOnly), kPXD3DOk);
    EXPECT_NE(drawOnly->GetDirectDraw(), nullptr);
    EXPECT_EQ(drawOnly->GetDevice(), nullptr);
    // TearDown releases only the fixture's device, so this one is released here.
    drawOnly->Release();
}

TEST_F(DirectXDevice, LosesItsSurfacesAndMakesThemAgain)
{
    ASSERT_EQ(Create(true, 1), kPXD3DOk);
    PXD3DSetDisplayLost(true);
    EXPECT_EQ(device->TestCooperativeLevel(), kPXD3DSurfaceLost);
    EXPECT_EQ(device->Present(0), kPXD3DSurfaceLost);
    // Making the device again is refused for as long as the display is lost. Only the failure is
    // checked, not which code reports it.
    EXPECT_NE(device->CreateDevice(), kPXD3DOk);
    PXD3DSetDisplayLost(false);
    EXPECT_EQ(device->TestCooperativeLevel(), kPXD3DOk);
    // Recovery goes in this order: wait until TestCooperativeLevel reports success, then call
    // CreateDevice on the same object, then present again.
    ASSERT_EQ(device->CreateDevice(), kPXD3DOk);
    EXPECT_EQ(device->Present(0), kPXD3DOk);
}

TEST(DirectXNullDevice, FailsReadsAndAcceptsEverythingElse)
{
    cKWD3DNullDevice* device = new cKWD3DNullDevice;
    // The 7 is a marker: finding it unchanged after both failed reads shows that they leave the
    // caller's variable alone.
    Uint32 value = 7;
    EXPECT_EQ(device->GetRenderState(kPXD3DRS_ZEnable, value), kPXD3DNotImplemented);
    EXPECT_EQ(device->GetTextureStageState(0, kPXD3DTSS_ColorOp, value), kPXD3DNotImplemented);
    EXPECT_EQ(value, 7u);
    sPXD3DMaterial material;
    material.power = 3.0f;
    EXPECT_EQ(device->GetMaterial(material), kPXD3DNotImplemented);
    EXPECT_EQ(material.power, 3.0f);
    sPXD3DLight light;
    EXPECT_EQ(device->GetLight(0, light), kPXD3DNotImplemented);
    cPXD3DSurface* texture = nullptr;
    EXPECT_EQ(device->GetTexture(0, &texture), kPXD3DNotImplemented);

    EXPECT_EQ(device->SetRenderState(kPXD3DRS_ZEnable, 1), kPXD3DOk);
    EXPECT_EQ(device->BeginScene(), kPXD3DOk);
    // A second BeginScene without an EndScene between is accepted as well, and the draw below
    // succeeds with a null vertex pointer.
    EXPECT_EQ(device->BeginScene(), kPXD3DOk);
    EXPECT_EQ(device->DrawPrimitive(kPXD3DTriangleList, 0, nullptr, 3), kPXD3DOk);
    EXPECT_EQ(device->Clear(kPXD3DClearTarget, 0, 1.0f, 0), kPXD3DOk);
    cPXD3DSurface* target = nullptr;
    // Unlike the reads above, this one reports success while the target is null, so a caller has
    // to test the pointer as well as the result.
    EXPECT_EQ(device->GetRenderTarget(&target), kPXD3DOk);
    EXPECT_EQ(target, nullptr);
    sPXD3DDeviceCaps caps;
    // GetCaps also succeeds without filling anything in: the 9 put here is still there afterwards.
    caps.maxTextureBlendStages = 9;
    EXPECT_EQ(device->GetCaps(caps), kPXD3DOk);
    EXPECT_EQ(caps.maxTextureBlendStages, 9u);
    // The count returned is zero, so the object made with new has lost its last reference and must
    // not be used after this.
    EXPECT_EQ(device->Release(), 0u);
}
