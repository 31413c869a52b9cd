#include "platform/PXMessagePump.h"
#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

constexpr char kWindowTestClass[] = "WindowTestClass";

struct sWindowTestRecord
{
    std::vector<sPXWindowMessage> sizes;
    int others = 0;
};
sWindowTestRecord gWindowTestRecord;

// Size messages are kept whole because the tests check their dimensions and order; the others are
// just counted.
std::intptr_t _WindowTestProcedure(sPXWindow*, const sPXWindowMessage& message)
{
    if (message.type == kPXWindowMessageSize)
        gWindowTestRecord.sizes.push_back(message);
    else
        ++gWindowTestRecord.others;
    return 7;
}

class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Headless unless the run says otherwise.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gWindowTestRecord = sWindowTestRecord();
        ASSERT_TRUE(PXMessagePumpStart());
        ASSERT_TRUE(PXRegisterWindowClass(kWindowTestClass, _WindowTestProcedure));
    }
    void TearDown() override
    {
        PXUnregisterWindowClass(kWindowTestClass);
        PXMessagePumpStop();
    }

    // Gives a description that is valid as it stands, so a test can spoil one field and know what
    // caused a refusal.
    static sPXWindowDesc Desc(std::uint32_t stencilBits = 0)
    {
        sPXWindowDesc desc;
        desc.className = kWindowTestClass;
        desc.title = "test";
        desc.width = 32;
        desc.height = 24;
        desc.style = kPXWindowStyleFramed;
        desc.pixelFormat.stencilBits = stencilBits;
        return desc;
    }
};

TEST_F(Window, AClassRegistersOnceUntilItIsUnregistered)
{
    EXPECT_TRUE(PXIsWindowClassRegistered(kWindowTestClass));
    // A name already taken is refused even when the procedure is the same.
    EXPECT_FALSE(PXRegisterWindowClass(kWindowTestClass, _WindowTestProcedure));
    EXPECT_TRUE(PXUnregisterWindowClass(kWindowTestClass));
    EXPECT_FALSE(PXUnregisterWindowClass(kWindowTestClass));
    EXPECT_FALSE(PXIsWindowClassRegistered(kWindowTestClass));
    // Shows that a freed name can be used again, and leaves the class registered for TearDown.
    EXPECT_TRUE(PXRegisterWindowClass(kWindowTestClass, _WindowTestProcedure));
}

TEST_F(Window, NeedsARegisteredClassAndASize)
{
    sPXWindowDesc desc = Desc();
    desc.className = "NoSuchClass";
    EXPECT_EQ(PXCreateWindow(desc), nullptr);
    // Starts again from a valid description, so that the zero width alone is to blame for the
    // second refusal.
    desc = Desc();
    desc.width = 0;
    EXPECT_EQ(PXCreateWindow(desc), nullptr);
}

TEST_F(Window, ShowingAndResizingReachTheClassProcedure)
{
    sPXWindow* window = PXCreateWindow(Desc());
    ASSERT_NE(window, nullptr);
    int data = 0;
    PXSetWindowUserData(window, &data);
    EXPECT_EQ(PXGetWindowUserData(window), &data);
    // Creating the window reports no size; the first size message comes with showing it.
    EXPECT_TRUE(gWindowTestRecord.sizes.empty());

    PXShowWindow(window);
    ASSERT_EQ(gWindowTestRecord.sizes.size(), 1u);
    EXPECT_EQ(gWindowTestRecord.sizes[0].width, 32);
    EXPECT_EQ(gWindowTestRecord.sizes[0].height, 24);
    PXShowWindow(window);
    // Showing a window that is already shown must not report its size again.
    EXPECT_EQ(gWindowTestRecord.sizes.size(), 1u);

    sPXGLContext* context = PXCreateGLContext(window);
    ASSERT_NE(context, nullptr);
    // The context must be current for the next step: SDL_GL_GetCurrentWindow then yields the SDL
    // window behind this one, which the test resizes directly.
    ASSERT_TRUE(PXMakeGLContextCurrent(window, context));
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 40, 30);
    PXMessage message;
    // The resize reaches the class procedure through the queue, so it has to be emptied before the
    // count is checked.
    while (PXPeekMessage(message))
        PXDispatchMessage(message);
    ASSERT_EQ(gWindowTestRecord.sizes.size(), 2u);
    EXPECT_EQ(gWindowTestRecord.sizes[1].width, 40);
    EXPECT_EQ(gWindowTestRecord.sizes[1].height, 30);
    EXPECT_NE(gWindowTestRecord.sizes[1].native, nullptr);

    // The context is released before it is deleted, and deleted before its window goes.
    EXPECT_TRUE(PXMakeGLContextCurrent(nullptr, nullptr));
    PXDeleteGLContext(context);
    PXDestroyWindow(window);
}

TEST_F(Window, AContextHasTheAskedBuffersAndFindsEntryPoints)
{
    sPXWindow* window = PXCreateWindow(Desc(8));
    ASSERT_NE(window, nullptr);
    sPXGLContext* context = PXCreateGLContext(window);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(PXMakeGLContextCurrent(window, context));

    using GetIntegerv = void (*)(unsigned int, int*);
    // Entry points are looked up while a context is current; further down the same lookup must
    // give null once none is.
    auto getIntegerv = reinterpret_cast<GetIntegerv>(PXGetGLProcAddress("glGetIntegerv"));
    ASSERT_NE(getIntegerv, nullptr);
    constexpr unsigned int kStencilBits = 0x0D57;
    constexpr unsigned int kDepthBits = 0x0D56;
    int bits = 0;
    getIntegerv(kStencilBits, &bits);
    // At least, not exactly: a driver may grant more bits than were asked for. Desc sets no depth,
    // yet 16 bits or more are expected below.
    EXPECT_GE(bits, 8);
    getIntegerv(kDepthBits, &bits);
    EXPECT_GE(bits, 16);
    EXPECT_NE(PXGetGLProcAddress("glActiveTextureARB"), nullptr);
    PXSwapGLBuffers(window);

    PXMakeGLContextCurrent(nullptr, nullptr);
    EXPECT_EQ(PXGetGLProcAddress("glGetIntegerv"), nullptr);
    PXDeleteGLContext(context);
    PXDestroyWindow(window);
}

TEST_F(Window, TheDesktopIsAmongTheDisplaySettings)
{
    sPXDisplaySettings desktop;
    ASSERT_TRUE(PXGetDesktopDisplaySettings(desktop));
    EXPECT_GT(desktop.width, 0u);
    EXPECT_GT(desktop.height, 0u);
    EXPECT_GE(desktop.bitsPerPixel, 15u);
    bool found = false;
    sPXDisplaySettings settings;
    std::uint32_t index = 0;
    // The list has no count: indices run from 0 until the call returns false.
    for (; PXGetDisplaySettings(index, settings); ++index)
    {
        EXPECT_GT(settings.width, 0u);
        // Width and height decide the match; colour depth and refresh rate may differ from the
        // desktop's.
        found = found || (settings.width == desktop.width && settings.height == desktop.height);
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(PXChangeScreenResolution(desktop.width, desktop.height));
    // One pixel wider than the desktop is taken as a size no display mode has, so the change must
    // be refused.
    EXPECT_FALSE(PXChangeScreenResolution(desktop.width + 1, desktop.height));
    PXRestoreScreenResolution();
}

// Answers with fixed values and notes what it was asked to do, so a test can tell that calls
// reached it and not the default source.
class cWindowTestDisplay : public cPXDisplaySource
{
public:
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = {800, 600, 16, 60};
        return true;
    }
    bool GetSettings(std::uint32_t index, sPXDisplaySettings& out) override
    {
        // Offers a single mode at index 0; false for index 1 ends an enumeration.
        if (index > 0)
            return false;
        out = {640, 480, 16, 75};
        return true;
    }
    bool ChangeResolution(std::uint32_t width, std::uint32_t) override
    {
        changedTo = width;
        return true;
    }
    void RestoreResolution() override { ++restores; }

    std::uint32_t changedTo = 0;
    int restores = 0;
};

TEST_F(Window, AnInstalledDisplaySourceAnswersUntilRemoved)
{
    // The source is installed by address, so this local object has to be removed again before the
    // test returns.
    cWindowTestDisplay display;
    PXSetDisplaySource(&display);
    sPXDisplaySettings settings;
    ASSERT_TRUE(PXGetDesktopDisplaySettings(settings));
    EXPECT_EQ(settings.bitsPerPixel, 16u);
    ASSERT_TRUE(PXGetDisplaySettings(0, settings));
    // 75 belongs to the listed mode and 60 to the desktop answer, so the value also shows which
    // method replied.
    EXPECT_EQ(settings.refreshRate, 75u);
    EXPECT_FALSE(PXGetDisplaySettings(1, settings));
    EXPECT_TRUE(PXChangeScreenResolution(640, 480));
    PXRestoreScreenResolution();
    EXPECT_EQ(display.changedTo, 640u);
    EXPECT_EQ(display.restores, 1);
    PXSetDisplaySource(nullptr);
    ASSERT_TRUE(PXGetDesktopDisplaySettings(settings));
    EXPECT_NE(settings.width, 800u);
}

} // namespace
