#include "gfx/driver/cIKWGDriver.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "platform/PXPlatformDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// A 1024 x 768 desktop offering two sizes.
class SwWinDisplay : public cPXDisplaySource
{
public:
    SwWinDisplay() { PXSetDisplaySource(this); }
    ~SwWinDisplay() override { PXSetDisplaySource(nullptr); }
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = {1024, 768, 32, 60};
        return true;
    }
    bool GetSettings(Uint32 index, sPXDisplaySettings& out) override
    {
        static const sPXDisplaySettings offered[] = {{640, 480, 32, 60}, {1024, 768, 32, 60}};
        if (index >= 2)
            return false;
        out = offered[index];
        return true;
    }
    bool ChangeResolution(Uint32, Uint32) override { return true; }
    void RestoreResolution() override {}
};

class SwWinFixture : public ::testing::Test
{
protected:
    SwWinFixture() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

    SwWinDisplay display;
    cKWGDriverSoftware driver{false};
};

TEST_F(SwWinFixture, InitListsModesWithTheSoftwareCapabilities)
{
    EXPECT_EQ(driver.GetDisplayModeCount(), 0u);
    driver.Init();
    EXPECT_EQ(driver.GetError(), 0u);
    ASSERT_GT(driver.GetDisplayModeCount(), 0u);
    GDriverDisplayMode mode;
    driver.GetDisplayMode(0, &mode);
    EXPECT_EQ(mode.textureCombine, 1);
    EXPECT_EQ(mode.compressedTextures, 1);
    EXPECT_EQ(mode.directCopy, 1);
    EXPECT_EQ(mode.directStretch, 1);
    EXPECT_EQ(mode.hardwareRendering, 0);
    EXPECT_EQ(mode.textureUnits, 1u);
    EXPECT_EQ(std::string(driver.GetDriverInfo()).rfind("Kelvor 3D GDriver\nSoftware\n1.0\n", 0),
              0u);

    // Past the count: error 2, the record untouched.
    GDriverDisplayMode untouched;
    untouched.width = 77;
    driver.GetDisplayMode(driver.GetDisplayModeCount(), &untouched);
    EXPECT_EQ(driver.GetError(), kKWGDriverError_InvalidValue);
    EXPECT_EQ(untouched.width, 77u);
    driver.SetDisplayMode(static_cast<Sint32>(driver.GetDisplayModeCount()), nullptr, false, 0);
    EXPECT_EQ(driver.GetError(), kKWGDriverError_InvalidValue);
    EXPECT_FALSE(driver.IsReady());
    driver.Shutdown();
    EXPECT_EQ(driver.GetDisplayModeCount(), 0u);
}

TEST_F(SwWinFixture, AWindowedModeMakesTheFrameAndLeavesTwice)
{
    driver.Init();
    Sint32 windowed = -1;
    for (Uint32 i = 0; i < driver.GetDisplayModeCount() && windowed < 0; ++i)
    {
        GDriverDisplayMode mode;
        driver.GetDisplayMode(i, &mode);
        if (!mode.fullScreen && mode.width == 640)
            windowed = static_cast<Sint32>(i);
    }
    ASSERT_GE(windowed, 0);
    driver.SetDisplayMode(windowed, nullptr, false, 0);
    ASSERT_EQ(driver.GetError(), 0u);
    ASSERT_TRUE(driver.IsReady());
    GDriverDisplayMode current;
    driver.GetCurrentDisplayMode(&current);
    EXPECT_EQ(current.index, Uint32(windowed));
    EXPECT_EQ(driver.GetFrameWidth(), 640u);
    EXPECT_EQ(driver.GetColourPitch(), 3840u);
    driver.ClearColor(1, 1, 1, 1);
    driver.Clear(kKWGDriverClearColor);
    driver.SwapBuffers();

    driver.SetDisplayMode(-1, nullptr, false, 0);
    EXPECT_FALSE(driver.IsReady());
    EXPECT_EQ(driver.GetColourBase(), nullptr);
    driver.SetDisplayMode(-1, nullptr, false, 0);
    EXPECT_FALSE(driver.IsReady());
    EXPECT_EQ(driver.GetError(), 0u);
}

} // namespace
