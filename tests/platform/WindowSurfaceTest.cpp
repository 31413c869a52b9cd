/*
 * Runs windows under SDL and checks both the pixels they show and the messages they receive. The
 * fixture starts the pump, registers a class and opens a 40 x 24 window, and takes them down in
 * the opposite order. Two tests write pixels, either straight from a caller's buffer or through a
 * renderer that owns its frame, and then read the window back as 0xAARRGGBB words. The timer test
 * works through a global message list that the class procedure fills during dispatch, so the tests
 * empty it between phases.
 */
#include "platform/PXMessagePump.h"
#include "platform/PXPlatformWindow.h"
#include "platform/PXPlatformWindowSurface.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

constexpr char kSurfaceTestClass[] = "SurfaceTestClass";

std::vector<sPXWindowMessage> gSurfaceTestMessages;

// Keeps timer and destroy messages and drops the rest, so other window traffic cannot upset the
// counts the tests make.
std::intptr_t _SurfaceTestProcedure(sPXWindow*, const sPXWindowMessage& message)
{
    if (message.type == kPXWindowMessageTimer || message.type == kPXWindowMessageDestroy)
        gSurfaceTestMessages.push_back(message);
    return 0;
}

class WindowSurface : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument 0 leaves a driver already set in the environment in force. The
        // variable has to be in place before the pump starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gSurfaceTestMessages.clear();
        ASSERT_TRUE(PXMessagePumpStart());
        ASSERT_TRUE(PXRegisterWindowClass(kSurfaceTestClass, _SurfaceTestProcedure));
        sPXWindowDesc desc;
        desc.className = kSurfaceTestClass;
        desc.width = 40;
        desc.height = 24;
        window = PXCreateWindow(desc);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The window goes before its class, and the class before the pump. After the timer test
        // window is null here, since that test destroys it itself.
        PXDestroyWindow(window);
        PXUnregisterWindowClass(kSurfaceTestClass);
        PXMessagePumpStop();
    }

    // Dispatches until a timer message came, at most limit messages.
    bool PumpUntilTimer(int limit)
    {
        // Any recorded message ends the loop, so callers must clear the list first: with an old
        // entry in it, the first dispatch already returns true. The limit counts messages, not
        // time.
        PXMessage message;
        for (int i = 0; i < limit; ++i)
        {
            PXGetMessage(message);
            PXDispatchMessage(message);
            if (!gSurfaceTestMessages.empty())
                return true;
        }
        return false;
    }

    sPXWindow* window = nullptr;
};

// 0xAARRGGBB of a 5-5-5 pixel as the window system widens it.
std::uint32_t SurfaceWiden555(std::uint16_t p)
{
    // Whole-number scaling that drops the remainder: 31 gives 255, and 0x15 (21) gives 5355 / 31 =
    // 172. The test compares for equality, so rounding differently would fail it.
    const auto widen = [](std::uint32_t v) { return v * 255 / 31; };
    return 0xff000000u | widen((p >> 10) & 31) << 16 | widen((p >> 5) & 31) << 8 | widen(p & 31);
}

TEST_F(WindowSurface, ABottomUpFrameShowsExactlyTheRectangleTheRightWayUp)
{
    // 40 x 24 pixels of 5-5-5 kept bottom-up, every pixel telling its place.
    const std::int32_t stride = 40 * 2;
    std::vector<std::uint16_t> memory(40 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            memory[static_cast<std::size_t>(23 - y) * 40 + x] =
                static_cast<std::uint16_t>((x & 31) << 10 | (y & 31) << 5 | 0x15);
    sPXPixelBuffer frame;
    // bits points at the top picture row, which is the last in memory, 23 * 80 = 1840 bytes in.
    // The negative pitch then walks back, so row 23 ends at byte 0.
    frame.bits = reinterpret_cast<std::uint8_t*>(memory.data()) + 23 * stride;
    frame.pitch = -stride;
    frame.width = 40;
    frame.height = 24;
    frame.bitsPerPixel = 16;
    frame.redMask = 0x7c00;
    frame.greenMask = 0x3e0;
    frame.blueMask = 0x1f;
    // Right and bottom are exclusive: this covers columns 5 to 16 and rows 3 to 10, taken from the
    // same place in the frame.
    ASSERT_TRUE(PXPresentToWindowSurface(window, frame, sPXRect{5, 3, 17, 11}));
    // Partly and wholly outside: clipped, nothing written past the window.
    EXPECT_TRUE(PXPresentToWindowSurface(window, frame, sPXRect{36, 20, 400, 300}));
    // A rectangle without a single pixel in the window still counts as success.
    EXPECT_TRUE(PXPresentToWindowSurface(window, frame, sPXRect{-50, -50, -10, -10}));

    std::vector<std::uint32_t> shown(40 * 24);
    ASSERT_TRUE(PXReadWindowPixels(window, sPXRect{0, 0, 40, 24}, shown.data()));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // The second part is what clipping leaves of the 36, 20 rectangle: columns 36 to 39
            // and rows 20 to 23. Pixels no present touched must be opaque black.
            const bool inside = (x >= 5 && x < 17 && y >= 3 && y < 11) || (x >= 36 && y >= 20);
            const std::uint32_t expected =
                inside ? SurfaceWiden555(memory[static_cast<std::size_t>(23 - y) * 40 + x])
                       : 0xff000000u;
            ASSERT_EQ(shown[static_cast<std::size_t>(y) * 40 + x], expected) << x << "," << y;
        }
    std::uint32_t word = 0;
    // Reading does not clip as presenting does: the rectangle reaches column 40, one past the
    // edge, so the call fails.
    EXPECT_FALSE(PXReadWindowPixels(window, sPXRect{39, 23, 41, 24}, &word));
    frame.bitsPerPixel = 13;
    EXPECT_FALSE(PXPresentToWindowSurface(window, frame, sPXRect{0, 0, 1, 1}));
}

TEST_F(WindowSurface, ARendererShowsWhatWasPresentedAndComesBackAfterAReset)
{
    sPXWindowRenderer* renderer = PXCreateWindowRenderer(window, 40, 24, 32, false);
    ASSERT_NE(renderer, nullptr);
    // The window has its renderer: a second one cannot be made.
    EXPECT_EQ(PXCreateWindowRenderer(window, 40, 24, 32, false), nullptr);
    const sPXPixelBuffer& frame = PXGetWindowRendererFrame(renderer);
    ASSERT_EQ(frame.bitsPerPixel, 32u);
    ASSERT_EQ(frame.redMask, 0xff0000u);
    // The pitch is in bytes, so the row step is made on the byte pointer before the cast. The
    // signed offset also allows a negative pitch.
    const auto pixel = [&](int x, int y)
    {
        return reinterpret_cast<std::uint32_t*>(frame.bits +
                                                static_cast<std::ptrdiff_t>(y) * frame.pitch) +
               x;
    };
    // No channel spills into the next: x * 6 reaches 234, y * 10 reaches 230 and x ^ y stays below
    // 64. The top byte is 0, so the comparisons add the alpha themselves.
    const auto pattern = [](int x, int y)
    { return static_cast<std::uint32_t>(x * 6 << 16 | y * 10 << 8 | (x ^ y)); };
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            *pixel(x, y) = pattern(x, y);
    // The whole frame holds the pattern but just this part may show. Pixel (4, 2) reads back as
    // 0xff181406, while (0, 2) stays black.
    const sPXRect part{4, 2, 30, 9};
    ASSERT_TRUE(PXPresentWindowRenderer(renderer, &part));
    std::vector<std::uint32_t> shown(40 * 24);
    ASSERT_TRUE(PXReadWindowPixels(window, sPXRect{0, 0, 40, 24}, shown.data()));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const bool inside = x >= 4 && x < 30 && y >= 2 && y < 9;
            ASSERT_EQ(shown[static_cast<std::size_t>(y) * 40 + x],
                      0xff000000u | (inside ? pattern(x, y) : 0u))
                << x << "," << y;
        }

    SDL_Event reset;
    SDL_zero(reset);
    // Stands in for a device reset. The loss must be noticed without any dispatching here, and
    // presenting must fail until the renderer is restored.
    reset.type = SDL_RENDER_TARGETS_RESET;
    SDL_PushEvent(&reset);
    EXPECT_TRUE(PXIsWindowRendererLost(renderer));
    EXPECT_FALSE(PXPresentWindowRenderer(renderer, nullptr));
    ASSERT_TRUE(PXRestoreWindowRenderer(renderer));
    EXPECT_FALSE(PXIsWindowRendererLost(renderer));
    // The frame in memory survives; the whole of it now reaches the window.
    ASSERT_TRUE(PXPresentWindowRenderer(renderer, nullptr));
    ASSERT_TRUE(PXReadWindowPixels(window, sPXRect{0, 0, 40, 24}, shown.data()));
    EXPECT_EQ(shown[0], 0xff000000u | pattern(0, 0));
    // This corner lay outside the first rectangle and was black, so 0xffeae630 here shows that a
    // null rectangle presents the whole frame.
    EXPECT_EQ(shown[23 * 40 + 39], 0xff000000u | pattern(39, 23));
    PXDestroyWindowRenderer(renderer);
    PXMessage message;
    while (PXPeekMessage(message))
        PXDispatchMessage(message);
}

TEST_F(WindowSurface, ATimerRepeatsUntilKilledAndDestroyComesLast)
{
    ASSERT_TRUE(PXSetWindowTimer(window, 14, 2));
    ASSERT_TRUE(PumpUntilTimer(10000));
    EXPECT_EQ(gSurfaceTestMessages[0].param1, 14u);
    // Without this the next wait would end on the first tick and prove no repetition.
    gSurfaceTestMessages.clear();
    ASSERT_TRUE(PumpUntilTimer(10000));
    EXPECT_TRUE(PXKillWindowTimer(window, 14));
    EXPECT_FALSE(PXKillWindowTimer(window, 14));

    // Messages queued before the kill are dropped.
    gSurfaceTestMessages.clear();
    ASSERT_TRUE(PXSetWindowTimer(window, 9, 1));
    // Nothing is dispatched during the delay, so ticks can queue up before the kill.
    SDL_Delay(30);
    ASSERT_TRUE(PXKillWindowTimer(window, 9));
    PXMessage message;
    while (PXPeekMessage(message))
        PXDispatchMessage(message);
    EXPECT_TRUE(gSurfaceTestMessages.empty());

    // A window destroyed with a running timer hears Destroy and nothing after it.
    ASSERT_TRUE(PXSetWindowTimer(window, 3, 1));
    SDL_Delay(10);
    PXDestroyWindow(window);
    // Keeps TearDown from destroying the same window a second time.
    window = nullptr;
    SDL_Delay(10);
    while (PXPeekMessage(message))
        PXDispatchMessage(message);
    // The list was empty before this timer was set, so a size of 1 rules out ticks both before and
    // after Destroy.
    ASSERT_EQ(gSurfaceTestMessages.size(), 1u);
    EXPECT_EQ(gSurfaceTestMessages[0].type, kPXWindowMessageDestroy);
}

} // namespace
