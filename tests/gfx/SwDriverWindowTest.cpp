/*
 * Runs the software driver against a fake desktop and a window made through the platform layer.
 * Init builds the mode list from the display source, a listed index given to SetDisplayMode makes
 * the window, frame and presenter, and -1 leaves the mode again. The fixture owns display source,
 * message pump and driver, and the tests steer the driver by changing the display's fields or by
 * sending focus events through the SDL queue. Two presenters take turns, a streaming one and a
 * surface one, and several tests check which of them is in place after a change.
 */
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/KWSoftPresentation.h"
#include "gfx/soft/cIKWSoftPresenter.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "platform/PXMessagePump.h"
#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformVideo.h"
#include "platform/PXPlatformWindow.h"
#include "platform/PXPlatformWindowSurface.h"

#include <SDL.h>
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
    // Registration is by address, so the object has to live as long as the driver may ask about
    // displays. The destructor sets the source to null rather than to whichever was set earlier.
    SwWinDisplay() { PXSetDisplaySource(this); }
    ~SwWinDisplay() override { PXSetDisplaySource(nullptr); }
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = {1024, 768, desktopBits, 60};
        return true;
    }
    bool GetSettings(Uint32 index, sPXDisplaySettings& out) override
    {
        static const sPXDisplaySettings offered[] = {{640, 480, 32, 60}, {1024, 768, 32, 60}};
        // Indices 0 and 1 are valid; from 2 on the call fails and leaves the output record as it
        // was.
        if (index >= 2)
            return false;
        out = offered[index];
        return true;
    }
    // Nothing is resized here: the answer only tells the driver whether a full-screen mode can be
    // had.
    bool ChangeResolution(Uint32, Uint32) override { return allowChange; }
    void RestoreResolution() override {}

    // Read afresh on each desktop query, so a test can change the depth while the driver is
    // running.
    Uint32 desktopBits = 32;
    bool allowChange = true;
};

class SwWinFixture : public ::testing::Test
{
protected:
    SwWinFixture() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

    // The body runs before the members are destroyed, so the pump stops first, then the driver
    // goes, then the display source.
    ~SwWinFixture() override { PXMessagePumpStop(); }

    // The index of the listed mode of that width and kind.
    Sint32 FindMode(Uint32 width, bool fullScreen)
    {
        // The first match wins. Callers must check for -1 before passing the result on, because
        // SetDisplayMode takes -1 as the request to leave the mode, not as a bad index.
        for (Uint32 i = 0; i < driver.GetDisplayModeCount(); ++i)
        {
            GDriverDisplayMode mode;
            driver.GetDisplayMode(i, &mode);
            if (mode.width == width && (mode.fullScreen != 0) == fullScreen)
                return static_cast<Sint32>(i);
        }
        return -1;
    }

    void PumpMessages()
    {
        PXMessage message;
        while (PXPeekMessage(message))
            PXDispatchMessage(message);
    }

    // The window system tells the driver's window it gained or lost the keyboard.
    void SendFocus(bool gained)
    {
        // Needs a mode to be set, since the event is addressed by the ID of the driver's own
        // window. The queue is drained before returning, so a caller can check the effect straight
        // away.
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        event.window.windowID =
            SDL_GetWindowID(PXPlatformNativeWindow(driver.GetPresentation().window));
        SDL_PushEvent(&event);
        PumpMessages();
    }

    // A non-null DirectDraw object is what tells the streaming presenter from the surface one. A
    // presenter must exist, so call this only while a mode is set.
    bool Streaming() { return driver.GetPresentation().presenter->GetDirectDraw() != nullptr; }

    // Declaration order matters: the display source is in place before the pump starts and the
    // driver is constructed, and is removed only after the driver is destroyed.
    SwWinDisplay display;
    bool pumping = PXMessagePumpStart();
    cKWGDriverSoftware driver{false};
};

TEST_F(SwWinFixture, OnlyTheDriverThatRegisteredTheWindowClassUnregistersIt)
{
    constexpr char kClass[] = "GDriverClass--Software";
    driver.Init();
    ASSERT_TRUE(PXIsWindowClassRegistered(kClass));
    {
        // The second driver finds the class already registered, which must not count as an error,
        // and its Shutdown must leave the class to the first.
        cKWGDriverSoftware second{false};
        second.Init();
        EXPECT_EQ(second.GetError(), 0u);
        second.Shutdown();
    }
    EXPECT_TRUE(PXIsWindowClassRegistered(kClass)) << "the duplicate closed";
    const Sint32 windowed = FindMode(640, false);
    ASSERT_GE(windowed, 0);
    driver.SetDisplayMode(windowed, nullptr, false, 0);
    EXPECT_EQ(driver.GetError(), 0u) << "the first driver still makes its window";
    driver.Shutdown();
    EXPECT_FALSE(PXIsWindowClassRegistered(kClass));
}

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
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the text free.
    EXPECT_EQ(std::string(driver.GetDriverInfo()).rfind("Kelvor 3D GDriver\nSoftware\n1.0\n", 0),
              0u);

    // Past the count: error 2, the record untouched.
    GDriverDisplayMode untouched;
    // A marker value: if the failed call wrote to the record, 77 would be lost.
    untouched.width = 77;
    driver.GetDisplayMode(driver.GetDisplayModeCount(), &untouched);
    EXPECT_EQ(driver.GetError(), kKWGDriverError_InvalidValue);
    EXPECT_EQ(untouched.width, 77u);
    // The count itself is the first index out of range, so this catches an off-by-one in the
    // bounds check.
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
    // 3840 bytes are six for each of the 640 pixels, so code that walks the rows must use the
    // pitch and not width times four.
    EXPECT_EQ(driver.GetColourPitch(), 3840u);
    driver.ClearColor(1, 1, 1, 1);
    driver.Clear(kKWGDriverClearColor);
    driver.SwapBuffers();

    driver.SetDisplayMode(-1, nullptr, false, 0);
    EXPECT_FALSE(driver.IsReady());
    EXPECT_EQ(driver.GetColourBase(), nullptr);
    // Leaving with no mode set must be harmless and raise no error.
    driver.SetDisplayMode(-1, nullptr, false, 0);
    EXPECT_FALSE(driver.IsReady());
    EXPECT_EQ(driver.GetError(), 0u);
}

TEST_F(SwWinFixture, AClearedFrameReachesTheWindowThroughTheStreamingPresenter)
{
    driver.Init();
    const Sint32 windowed = FindMode(640, false);
    ASSERT_GE(windowed, 0);
    driver.SetDisplayMode(windowed, nullptr, false, 0);
    ASSERT_TRUE(driver.IsReady());
    ASSERT_TRUE(Streaming());
    driver.ClearColor(1, 0.5f, 0, 1);
    driver.Clear(kKWGDriverClearColor);
    driver.SwapBuffers();
    std::vector<Uint32> shown(640 * 480);
    ASSERT_TRUE(
        PXReadWindowPixels(driver.GetPresentation().window, sPXRect{0, 0, 640, 480}, shown.data()));
    // Green 0.5 may round either way, so the first pixel supplies the colour and only its red and
    // blue are checked exactly. The forced top byte also requires alpha 0xff in every pixel.
    const Uint32 expected = 0xff000000u | (shown[0] & 0xffffff);
    EXPECT_EQ(shown[0] & 0xff00ffu, 0xff0000u);
    for (std::size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], expected) << i;
    driver.SetDisplayMode(-1, nullptr, false, 0);
    driver.Shutdown();
}

TEST_F(SwWinFixture, APaletteDesktopLeavesTheSurfacePresenterUntilAnActivationFindsItGone)
{
    ASSERT_TRUE(pumping);
    // Set before Init, so the driver meets the 8-bit desktop from the start.
    display.desktopBits = 8;
    driver.Init();
    const Sint32 windowed = FindMode(640, false);
    ASSERT_GE(windowed, 0);
    driver.SetDisplayMode(windowed, nullptr, false, 0);
    ASSERT_TRUE(driver.IsReady());
    EXPECT_FALSE(Streaming());
    // Activation tries the streaming presenter again, which still cannot serve.
    SendFocus(true);
    EXPECT_FALSE(Streaming());
    // The new depth has no effect by itself, nor does losing the focus; only the next gain makes
    // the driver try the streaming presenter again.
    display.desktopBits = 32;
    SendFocus(false);
    EXPECT_FALSE(Streaming());
    SendFocus(true);
    ASSERT_TRUE(Streaming());
    EXPECT_TRUE(driver.GetPresentation().presenter->IsCreated());
    EXPECT_EQ(driver.GetFrameWidth(), 640u);
    driver.SetDisplayMode(-1, nullptr, false, 0);
    driver.Shutdown();
}

TEST_F(SwWinFixture, AReopeningThatMustWaitStartsTheRetryTimer)
{
    ASSERT_TRUE(pumping);
    driver.Init();
    const Sint32 fullScreen = FindMode(640, true);
    ASSERT_GE(fullScreen, 0);
    driver.SetDisplayMode(fullScreen, nullptr, false, 0);
    ASSERT_TRUE(driver.IsReady());
    ASSERT_TRUE(Streaming());
    // Kept across the reopening: the timer is looked up on this same window after the presenter
    // has changed.
    sPXWindow* window = driver.GetPresentation().window;
    // Killing the timer doubles as a query, since the result tells whether one was running. False
    // here shows that opening normally starts none.
    EXPECT_FALSE(PXKillWindowTimer(window, kKWSoftRetryTimerID));
    // The screen's mode cannot be had now: the streaming presenter gives way to the surface
    // presenter, which asks to be tried again.
    display.allowChange = false;
    // False does not mean that nothing is shown: a surface presenter is in place, but the
    // reopening still has to be retried.
    EXPECT_FALSE(driver.ReopenPresentation());
    EXPECT_FALSE(Streaming());
    // True proves the timer was running and also removes it, so the successful reopening below
    // comes from the direct call and not from a timer tick.
    EXPECT_TRUE(PXKillWindowTimer(window, kKWSoftRetryTimerID));
    display.allowChange = true;
    EXPECT_TRUE(driver.ReopenPresentation());
    EXPECT_TRUE(driver.GetPresentation().presenter->IsCreated());
    driver.SetDisplayMode(-1, nullptr, false, 0);
    driver.Shutdown();
}

} // namespace
