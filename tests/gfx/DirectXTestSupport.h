/*
 * Gives tests a made-up desktop and device profile, so that the DirectX layer runs without a
 * screen. The first fixture hands both to the layer and takes them back afterwards; the second
 * builds a system, a surface and a device on top, in that order, and releases them before the base
 * fixture withdraws the profile.
 */
#pragma once

// A desktop and a display-layer profile for the DirectX driver's parts, headless.

#include "platform/PXD3DLayer.h"
#include "platform/PXPlatformDisplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A 1024 x 768 desktop listing two sizes.
class cD3DTestDisplay : public cPXDisplaySource
{
public:
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = {1024, 768, 32, 60};
        return true;
    }
    bool GetSettings(std::uint32_t index, sPXDisplaySettings& out) override
    {
        // A false answer past the last entry is what ends a caller's walk through the list.
        if (index >= settings.size())
            return false;
        out = settings[index];
        return true;
    }
    bool ChangeResolution(std::uint32_t, std::uint32_t) override { return true; }
    void RestoreResolution() override {}

    std::vector<sPXDisplaySettings> settings{{640, 480, 32, 60}, {800, 600, 32, 60}};
};

class DirectXLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PXSetDisplaySource(&display);
        UseProfile();
        PXD3DKeepDrawRecords(true);
    }
    void TearDown() override
    {
        PXD3DKeepDrawRecords(false);
        // The layer was given the addresses of members, so it must drop them before the fixture is
        // destroyed.
        PXD3DSetTestProfile(nullptr);
        PXSetDisplaySource(nullptr);
    }
    void UseProfile() { PXD3DSetTestProfile(&profile); }

    cD3DTestDisplay display;
    sPXD3DTestProfile profile;
};

// A device of the layer on a 64 x 64 target without a window.
class DirectXOnADevice : public DirectXLayerTest
{
protected:
    void SetUp() override
    {
        // The display and profile have to be in place before the system is created.
        DirectXLayerTest::SetUp();
        ASSERT_EQ(PXD3DCreateSystem(&system), kPXD3DOk);
        sPXD3DSurfaceDesc desc;
        desc.caps = kPXD3DSurfaceOffscreen | kPXD3DSurface3DDevice;
        desc.width = desc.height = 64;
        ASSERT_EQ(system->CreateSurface(desc, &target), kPXD3DOk);
        ASSERT_EQ(system->CreateDevice(kPXD3DDeviceHardware, target, &device), kPXD3DOk);
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, so a pointer may still be null.
        // Release goes in reverse order of creation.
        if (device)
            device->Release();
        if (target)
            target->Release();
        if (system)
            system->Release();
        DirectXLayerTest::TearDown();
    }

    cPXD3DSystem* system = nullptr;
    cPXD3DSurface* target = nullptr;
    cPXD3DDevice* device = nullptr;
};

} // namespace
