/*
 * Tests the two software presenters, the window-surface one and the DirectDraw one, against a
 * simulated display and a hidden window. SwDisplay supplies the desktop format and mode list and
 * counts resolution changes, while SwPresenterWindow provides a window whose pixels can be read
 * back. For the pixel tests, SwPresenterFill writes a pattern into a locked frame, the presenter
 * shows it, and SwPresenterExpectShown compares the window with the same pattern. The rest covers
 * mode lists, surface layouts, refusals, restoring the resolution and recovery from a lost
 * texture. A display must exist before the presenter that asks it and outlive it, which the order
 * of declarations in the tests ensures.
 */
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/cKWSoftPresenterDDraw.h"
#include "gfx/soft/cKWSoftPresenterGDI.h"
#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformWindow.h"
#include "platform/PXPlatformWindowSurface.h"
#include "util/cKWRefPtr.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

// A display with a desktop and a list of modes, counting resolution changes.
class SwDisplay : public cPXDisplaySource
{
public:
    SwDisplay(sPXDisplaySettings desktopSettings, std::vector<sPXDisplaySettings> modeList)
        : desktop(desktopSettings), modes(std::move(modeList))
    {
        // Installs itself as the global display source and the destructor clears it, so two
        // displays must not be alive together.
        PXSetDisplaySource(this);
    }
    ~SwDisplay() override { PXSetDisplaySource(nullptr); }

    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = desktop;
        return true;
    }
    bool GetSettings(Uint32 index, sPXDisplaySettings& out) override
    {
        // A false answer past the last index marks the end of the mode list.
        if (index >= modes.size())
            return false;
        out = modes[index];
        return true;
    }
    bool ChangeResolution(Uint32, Uint32) override
    {
        // Refused requests are counted too, so changes tells how often a change was asked for, not
        // how often it worked.
        ++changes;
        return allowChange;
    }
    void RestoreResolution() override { ++restores; }

    sPXDisplaySettings desktop;
    std::vector<sPXDisplaySettings> modes;
    bool allowChange = true;
    int changes = 0;
    int restores = 0;
};

constexpr char kSwPresenterClass[] = "SwPresenterTestClass";

// A hidden window of the window layer for the presenters to show frames in.
class SwPresenterWindow
{
public:
    SwPresenterWindow(Uint32 width, Uint32 height)
    {
        // The last argument 0 keeps a video driver already chosen in the environment. The variable
        // must be set before SDL starts its video part, or it has no effect.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The class must be registered before a window can name it, and the destructor undoes the
        // two steps in reverse order.
        PXRegisterWindowClass(kSwPresenterClass, PXDefaultWindowProcedure);
        sPXWindowDesc desc;
        desc.className = kSwPresenterClass;
        desc.width = width;
        desc.height = height;
        // The result may be null; tests that need pixels or surfaces check it first.
        window = PXCreateWindow(desc);
    }
    ~SwPresenterWindow()
    {
        PXDestroyWindow(window);
        PXUnregisterWindowClass(kSwPresenterClass);
    }
    // A copy would destroy the same window and unregister the class a second time.
    SwPresenterWindow(const SwPresenterWindow&) = delete;
    SwPresenterWindow& operator=(const SwPresenterWindow&) = delete;

    sPXWindow* window = nullptr;
};

// A pattern that tells every pixel apart, as 8-bit channels 0x00RRGGBB.
Uint32 SwPresenterPattern(Sint32 x, Sint32 y)
{
    // Channels keep five bits, so a 16-bit frame can hold them without loss; the values repeat
    // every 32 pixels. At x = 3, y = 5 the channels are 0x18, 0x28 and 0x40, giving 0x182840.
    return static_cast<Uint32>((x * 8 & 0xf8) << 16 | (y * 8 & 0xf8) << 8 | ((x + y) * 8 & 0xf8));
}

// Writes the pattern into a locked frame in its own layout.
void SwPresenterFill(const KWSoftSurfaceLock& lock)
{
    for (Uint32 y = 0; y < lock.height; ++y)
    {
        // The pitch is negative in a bottom-up frame. Widening it to a signed type before the
        // multiplication keeps the offset negative, where a 32-bit product with the unsigned y
        // would wrap.
        Uint8* row = lock.bits + static_cast<std::ptrdiff_t>(lock.pitch) * y;
        for (Uint32 x = 0; x < lock.width; ++x)
        {
            const Uint32 c = SwPresenterPattern(Sint32(x), Sint32(y));
            // The shifts drop the three low bits of each channel, which the pattern leaves zero.
            const Uint32 r = c >> 19 & 31, g = c >> 11 & 31, b = c >> 3 & 31;
            if (lock.bitsPerPixel == 16)
            {
                // A green mask of 0x7e0 means six bits of green: the five-bit value goes into the
                // upper five, bits 6 to 10, and bit 5 stays zero. Otherwise green takes bits 5 to
                // 9 and red moves down by one.
                const Uint16 p = lock.greenMask == 0x7e0 ? Uint16(r << 11 | g << 6 | b)
                                                         : Uint16(r << 10 | g << 5 | b);
                std::memcpy(row + 2 * x, &p, 2);
            }
            else
                std::memcpy(row + 4 * x, &c, 4);
        }
    }
}

// What the window shows of the pattern, read back as 0xAARRGGBB: inside the rectangle the
// pattern (5-bit channels widened by the window system), elsewhere black.
void SwPresenterExpectShown(const std::vector<Uint32>& shown, Sint32 width, Sint32 height,
                            const sPXRect& inside, bool narrow, const char* name)
{
    // Maps 0 to 31 onto 0 to 255, rounding down: a channel of 0x28 is 5 in five bits and comes
    // back as 5 * 255 / 31 = 41, not 40. Frames of 32 bits come back unchanged.
    const auto widen = [narrow](Uint32 v) { return narrow ? (v >> 3) * 255 / 31 : v; };
    for (Sint32 y = 0; y < height; ++y)
        for (Sint32 x = 0; x < width; ++x)
        {
            Uint32 expected = 0xff000000u;
            // The right and bottom edges lie outside the rectangle, so {7, 5, 48, 14} covers
            // columns 7 to 47 and rows 5 to 13.
            if (x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom)
            {
                const Uint32 c = SwPresenterPattern(x, y);
                expected |=
                    widen(c >> 16 & 0xff) << 16 | widen(c >> 8 & 0xff) << 8 | widen(c & 0xff);
            }
            // A mismatch ends this helper at the first wrong pixel, but the calling test goes on
            // with its next statement.
            ASSERT_EQ(shown[std::size_t(y) * std::size_t(width) + std::size_t(x)], expected)
                << name << " at " << x << "," << y;
        }
}

// Modes of another depth than the desktop's are left out, and a second refresh rate adds no
// record. A size smaller than the desktop gets a full-screen record followed by a windowed one; a
// size equal to the desktop or larger gets the full-screen record alone.
TEST(SoftPresenterGDI, ModeListKeepsTheDesktopDepthAndAddsWindowedSizes)
{
    struct Expected
    {
        Uint32 width, height;
        Uint8 fullScreen;
    };
    struct Case
    {
        const char* name;
        sPXDisplaySettings desktop;
        std::vector<sPXDisplaySettings> modes;
        std::vector<Expected> records;
        Uint32 masks[4]; // alpha, red, green, blue
    } cases[] = {
        {"32-bit desktop",
         {1024, 768, 32, 60},
         {{640, 480, 32, 60},
          {800, 600, 32, 60},
          {1024, 768, 32, 60},
          {1280, 1024, 32, 60},
          {640, 480, 16, 60}},
         {{640, 480, 1},
          {640, 480, 0},
          {800, 600, 1},
          {800, 600, 0},
          {1024, 768, 1},
          {1280, 1024, 1}},
         {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
        {"16-bit desktop, a second refresh rate",
         {800, 600, 16, 60},
         {{640, 480, 16, 60}, {640, 480, 16, 75}, {800, 600, 16, 60}},
         {{640, 480, 1}, {640, 480, 0}, {800, 600, 1}},
         {1, 0xF800, 0x7C0, 0x3E}},
    };
    for (const Case& c : cases)
    {
        SwDisplay display(c.desktop, c.modes);
        cKWRefPtr<cKWSoftPresenterGDI> presenter(new cKWSoftPresenterGDI);
        ASSERT_TRUE(presenter->Init());
        ASSERT_TRUE(presenter->EnumerateModes());
        // Stops the test on a wrong count, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ(presenter->GetModeCount(), c.records.size()) << c.name;
        for (Uint32 i = 0; i < c.records.size(); ++i)
        {
            GDriverDisplayMode mode;
            presenter->GetMode(i, &mode);
            EXPECT_EQ(mode.index, i);
            EXPECT_EQ(mode.width, c.records[i].width) << c.name << " " << i;
            EXPECT_EQ(mode.height, c.records[i].height) << c.name << " " << i;
            EXPECT_EQ(mode.fullScreen, c.records[i].fullScreen) << c.name << " " << i;
            // Windowed records are marked double-buffered as well, unlike those of the DirectDraw
            // presenter.
            EXPECT_EQ(mode.doubleBuffered, 1) << c.name;
            EXPECT_EQ(mode.bitsPerPixel, c.desktop.bitsPerPixel) << c.name;
            EXPECT_EQ(mode.alphaMask, c.masks[0]) << c.name;
            EXPECT_EQ(mode.redMask, c.masks[1]) << c.name;
            EXPECT_EQ(mode.greenMask, c.masks[2]) << c.name;
            EXPECT_EQ(mode.blueMask, c.masks[3]) << c.name;
        }
    }
}

TEST(SoftPresenterGDI, LockGivesTheTopRowOfABottomUpFrame)
{
    SwDisplay display({1024, 768, 32, 60}, {});
    cKWRefPtr<cKWSoftPresenterGDI> presenter(new cKWSoftPresenterGDI);
    void* answer = nullptr;
    EXPECT_FALSE(presenter->QueryInterface(0x12345678, &answer));
    ASSERT_TRUE(presenter->QueryInterface(kKWSoftPresenterIID, &answer));
    // A void pointer carries no type, so it must hold the address of the interface part of the
    // object for callers to cast it back.
    EXPECT_EQ(answer, static_cast<cIKWSoftPresenter*>(presenter.get()));
    // Gives back the reference that the successful QueryInterface added.
    presenter->Release();
    KWSoftSurfaceLock lock;
    // Before Create there is no frame, so Lock and Present must report failure.
    EXPECT_FALSE(presenter->Lock(&lock));
    EXPECT_FALSE(presenter->Present(0, 0, 1, 1));
    SwPresenterWindow window(641, 10);
    ASSERT_NE(window.window, nullptr);
    // A depth of 32 is asked for, but the frame is made with 16 bits per pixel and five bits of
    // green.
    ASSERT_EQ(presenter->Create(window.window, 641, 10, 32, false), kKWSoftPresenterCreated);
    EXPECT_TRUE(presenter->IsCreated());
    ASSERT_TRUE(presenter->Lock(&lock));
    // A row needs 641 * 2 = 1282 bytes and is padded to a multiple of four, 1284. The odd width is
    // chosen to make the padding show.
    EXPECT_EQ(presenter->GetStride(), 1284u);
    // The frame is stored bottom row first, so stepping down one row on screen means going back in
    // memory.
    EXPECT_EQ(lock.pitch, -1284);
    EXPECT_EQ(lock.width, 641u);
    EXPECT_EQ(lock.height, 10u);
    EXPECT_EQ(lock.bitsPerPixel, 16u);
    EXPECT_EQ(lock.greenMask, 0x3E0u);
    // The whole frame lies between the last row and the first: writing every row stays inside.
    for (Uint32 row = 0; row < lock.height; ++row)
        lock.bits[static_cast<Sint64>(row) * lock.pitch + 641 * 2 - 1] = 0xAB;
    EXPECT_TRUE(presenter->Present(0, 0, 641, 10));
    presenter->Destroy();
    EXPECT_FALSE(presenter->IsCreated());
    EXPECT_FALSE(presenter->Lock(&lock));
}

TEST(SoftPresenterGDI, FullScreenChangesTheResolutionAndRestoresItOnce)
{
    SwDisplay display({1024, 768, 32, 60}, {{640, 480, 32, 60}});
    SwPresenterWindow window(64, 48);
    cKWRefPtr<cKWSoftPresenterGDI> presenter(new cKWSoftPresenterGDI);
    // The window is smaller than the mode asked for, and creation still succeeds.
    EXPECT_EQ(presenter->Create(window.window, 640, 480, 32, true), kKWSoftPresenterCreated);
    EXPECT_EQ(display.changes, 1);
    presenter->Destroy();
    // The second Destroy must find nothing left to undo, or the resolution would be restored
    // twice.
    presenter->Destroy();
    EXPECT_EQ(display.restores, 1);
    // A refused change is worth another try later and changes nothing to restore.
    display.allowChange = false;
    EXPECT_EQ(presenter->Create(window.window, 640, 480, 32, true), kKWSoftPresenterTryLater);
    EXPECT_FALSE(presenter->IsCreated());
    presenter->Destroy();
    EXPECT_EQ(display.restores, 1);
}

TEST(SoftPresenterGDI, PresentShowsTheFrameInTheWindowARectangleAtATime)
{
    SwDisplay display({1024, 768, 32, 60}, {});
    SwPresenterWindow window(48, 32);
    ASSERT_NE(window.window, nullptr);
    cKWRefPtr<cKWSoftPresenterGDI> presenter(new cKWSoftPresenterGDI);
    ASSERT_EQ(presenter->Create(window.window, 48, 32, 32, false), kKWSoftPresenterCreated);
    KWSoftSurfaceLock lock;
    ASSERT_TRUE(presenter->Lock(&lock));
    SwPresenterFill(lock);
    // The frame keeps its contents after Unlock, so both the partial and the full present below
    // use this one fill.
    presenter->Unlock();
    std::vector<Uint32> shown(48 * 32);
    // A rectangle reaching past the frame, and one far outside with a huge size that must not
    // wrap round into it.
    EXPECT_TRUE(presenter->Present(7, 5, 100, 9));
    // As 32-bit signed numbers, left plus width would wrap to -32. Nothing is visible, yet the
    // call counts as a success.
    EXPECT_TRUE(presenter->Present(0x7ffffff0, 0, 0x7ffffff0, 32));
    ASSERT_TRUE(PXReadWindowPixels(window.window, sPXRect{0, 0, 48, 32}, shown.data()));
    SwPresenterExpectShown(shown, 48, 32, sPXRect{7, 5, 48, 14}, true, "rectangle");
    // Shows the rest of the same frame, so the black border of the first check must be gone.
    EXPECT_TRUE(presenter->PresentAll());
    ASSERT_TRUE(PXReadWindowPixels(window.window, sPXRect{0, 0, 48, 32}, shown.data()));
    SwPresenterExpectShown(shown, 48, 32, sPXRect{0, 0, 48, 32}, true, "all");
}

// Sizes that fit the desktop, including one equal to it, get a windowed record after the
// full-screen one. A windowed record has the desktop's depth whatever the mode's own depth is: 640
// x 480 at 16 bits is followed by a windowed record of 32. Because 640 x 480 is listed at two
// depths, its windowed record appears twice, while the second refresh rate adds nothing.
TEST(SoftPresenterDDraw, ModeListMergesLayoutsAndGivesWindowedModesTheDesktopFormat)
{
    struct Expected
    {
        Uint32 width, height, depth;
        Uint8 fullScreen;
        Uint32 masks[4]; // alpha, red, green, blue
    };
    // An array cannot initialise an array member, so the tables below copy these element by
    // element. The two 32-bit layouts differ in alpha alone, which full-screen records lack.
    constexpr Uint32 k16[4] = {1, 0xF800, 0x7C0, 0x3E};
    constexpr Uint32 k32Full[4] = {0, 0xFF0000, 0xFF00, 0xFF};
    constexpr Uint32 k32Window[4] = {0xFF000000, 0xFF0000, 0xFF00, 0xFF};
    constexpr Uint32 kNone[4] = {0, 0, 0, 0};
    struct Case
    {
        const char* name;
        sPXDisplaySettings desktop;
        std::vector<sPXDisplaySettings> modes;
        std::vector<Expected> records;
    } cases[] = {
        {"32-bit desktop",
         {1024, 768, 32, 60},
         {{640, 480, 16, 60},
          {640, 480, 16, 75},
          {1024, 768, 32, 60},
          {1280, 1024, 32, 60},
          {640, 480, 32, 60}},
         {{640, 480, 16, 1, {k16[0], k16[1], k16[2], k16[3]}},
          {640, 480, 32, 0, {k32Window[0], k32Window[1], k32Window[2], k32Window[3]}},
          {1024, 768, 32, 1, {k32Full[0], k32Full[1], k32Full[2], k32Full[3]}},
          {1024, 768, 32, 0, {k32Window[0], k32Window[1], k32Window[2], k32Window[3]}},
          {1280, 1024, 32, 1, {k32Full[0], k32Full[1], k32Full[2], k32Full[3]}},
          {640, 480, 32, 1, {k32Full[0], k32Full[1], k32Full[2], k32Full[3]}},
          {640, 480, 32, 0, {k32Window[0], k32Window[1], k32Window[2], k32Window[3]}}}},
        {"15-bit desktop",
         {800, 600, 15, 60},
         {{800, 600, 32, 60}},
         {{800, 600, 32, 1, {k32Full[0], k32Full[1], k32Full[2], k32Full[3]}},
          {800, 600, 16, 0, {k16[0], k16[1], k16[2], k16[3]}}}},
        {"8-bit desktop",
         {800, 600, 8, 60},
         {{640, 480, 8, 60}},
         {{640, 480, 8, 1, {kNone[0], kNone[1], kNone[2], kNone[3]}},
          {640, 480, 0, 0, {kNone[0], kNone[1], kNone[2], kNone[3]}}}},
    };
    for (const Case& c : cases)
    {
        SwDisplay display(c.desktop, c.modes);
        cKWRefPtr<cKWSoftPresenterDDraw> presenter(new cKWSoftPresenterDDraw);
        // The DirectDraw object does not exist until Init, and listing modes depends on it.
        EXPECT_EQ(presenter->GetDirectDraw(), nullptr);
        EXPECT_FALSE(presenter->EnumerateModes()) << c.name;
        ASSERT_TRUE(presenter->Init());
        EXPECT_NE(presenter->GetDirectDraw(), nullptr);
        ASSERT_TRUE(presenter->EnumerateModes());
        ASSERT_EQ(presenter->GetModeCount(), c.records.size()) << c.name;
        for (Uint32 i = 0; i < c.records.size(); ++i)
        {
            const Expected& e = c.records[i];
            GDriverDisplayMode mode;
            presenter->GetMode(i, &mode);
            EXPECT_EQ(mode.index, i);
            EXPECT_EQ(mode.width, e.width) << c.name << " " << i;
            EXPECT_EQ(mode.height, e.height) << c.name << " " << i;
            EXPECT_EQ(mode.bitsPerPixel, e.depth) << c.name << " " << i;
            EXPECT_EQ(mode.fullScreen, e.fullScreen) << c.name << " " << i;
            // Windowed records are single-buffered here, since in a window the frame is copied,
            // not flipped.
            EXPECT_EQ(mode.doubleBuffered, e.fullScreen) << c.name << " " << i;
            EXPECT_EQ(mode.alphaMask, e.masks[0]) << c.name << " " << i;
            EXPECT_EQ(mode.redMask, e.masks[1]) << c.name << " " << i;
            EXPECT_EQ(mode.greenMask, e.masks[2]) << c.name << " " << i;
            EXPECT_EQ(mode.blueMask, e.masks[3]) << c.name << " " << i;
        }
    }
}

// In a window the surface follows the desktop's depth, not the depth asked for: 16 bits on a
// 32-bit desktop give a 32-bit lock, and a 15-bit desktop gives 16 bits with six of green. Full
// screen flips between two buffers unless flipping was disabled, which leaves one buffer and a
// copy. A palette desktop or a refused mode ends in a refusal with nothing created.
TEST(SoftPresenterDDraw, CreateChoosesCopyOrFlipAndRefusesWhatItCannotServe)
{
    SwDisplay display({1024, 768, 32, 60}, {{64, 48, 32, 60}});
    SwPresenterWindow window(64, 48);
    ASSERT_NE(window.window, nullptr);
    struct Case
    {
        const char* name;
        Uint32 desktopBits, modeBits;
        bool fullScreen, disableFlipping, allowChange;
        Uint32 result;
        bool flipping;
        Uint32 buffers, lockBits, lockGreen;
    } cases[] = {
        {"windowed copy", 32, 16, false, false, true, kKWSoftPresenterCreated, false, 1, 32,
         0xFF00},
        {"windowed on a 16-bit desktop", 16, 32, false, false, true, kKWSoftPresenterCreated, false,
         1, 16, 0x7E0},
        {"windowed on a 15-bit desktop", 15, 32, false, false, true, kKWSoftPresenterCreated, false,
         1, 16, 0x7E0},
        {"flip chain", 32, 32, true, false, true, kKWSoftPresenterCreated, true, 2, 32, 0xFF00},
        {"full-screen copy", 32, 32, true, true, true, kKWSoftPresenterCreated, false, 1, 32,
         0xFF00},
        {"palette desktop", 8, 8, false, false, true, kKWSoftPresenterCannotServe, false, 0, 0, 0},
        {"mode refused", 32, 32, true, false, false, kKWSoftPresenterCannotServe, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // All cases share one display, so its format, answer and counters are set anew before the
        // presenter of the case is made.
        display.desktop.bitsPerPixel = c.desktopBits;
        display.allowChange = c.allowChange;
        display.changes = display.restores = 0;
        cKWRefPtr<cKWSoftPresenterDDraw> presenter(new cKWSoftPresenterDDraw);
        ASSERT_TRUE(presenter->Init());
        EXPECT_EQ(presenter->GetBufferCount(), 0u);
        // Has to come before Create, which decides between the flip chain and the copy.
        if (c.disableFlipping)
            presenter->DisableFlipping();
        ASSERT_EQ(presenter->Create(window.window, 64, 48, c.modeBits, c.fullScreen), c.result)
            << c.name;
        EXPECT_EQ(presenter->IsCreated(), c.result == kKWSoftPresenterCreated) << c.name;
        KWSoftSurfaceLock lock;
        // After a refusal Lock fails, so the lock's fields are read in the created cases alone.
        EXPECT_EQ(presenter->Lock(&lock), c.result == kKWSoftPresenterCreated) << c.name;
        if (c.result == kKWSoftPresenterCreated)
        {
            EXPECT_EQ(presenter->IsFlipping(), c.flipping) << c.name;
            EXPECT_EQ(presenter->GetBufferCount(), c.buffers) << c.name;
            EXPECT_EQ(lock.bitsPerPixel, c.lockBits) << c.name;
            EXPECT_EQ(lock.greenMask, c.lockGreen) << c.name;
            EXPECT_EQ(lock.width, 64u) << c.name;
            // Rows run from top to bottom here, in contrast to the window-surface presenter's
            // negative pitch.
            EXPECT_GT(lock.pitch, 0) << c.name;
        }
        presenter->Destroy();
        presenter->Destroy();
        // The mode is restored once when it was set, and never after a refusal.
        EXPECT_EQ(display.restores, c.fullScreen && c.allowChange ? 1 : 0) << c.name;
        EXPECT_FALSE(presenter->Present(0, 0, 1, 1)) << c.name;
    }
}

TEST(SoftPresenterDDraw, PresentCopiesTheRectangleOrFlipsTheWholeFrame)
{
    SwDisplay display({1024, 768, 32, 60}, {{48, 32, 32, 60}});
    SwPresenterWindow window(48, 32);
    ASSERT_NE(window.window, nullptr);
    std::vector<Uint32> shown(48 * 32);
    // The windowed pass comes first, so the area it expects to be black cannot hold pixels from
    // the full-screen frame.
    for (const bool fullScreen : {false, true})
    {
        const char* name = fullScreen ? "flip chain" : "windowed copy";
        cKWRefPtr<cKWSoftPresenterDDraw> presenter(new cKWSoftPresenterDDraw);
        ASSERT_TRUE(presenter->Init());
        ASSERT_EQ(presenter->Create(window.window, 48, 32, 32, fullScreen),
                  kKWSoftPresenterCreated);
        ASSERT_EQ(presenter->IsFlipping(), fullScreen);
        KWSoftSurfaceLock lock;
        ASSERT_TRUE(presenter->Lock(&lock));
        SwPresenterFill(lock);
        presenter->Unlock();
        // A copy is cut to the frame, giving columns 9 to 28 and rows 4 to 31. A flip cannot show
        // part of a buffer, so the rectangle has no effect on what appears.
        EXPECT_TRUE(presenter->Present(9, 4, 20, 0x7ffffff0));
        ASSERT_TRUE(PXReadWindowPixels(window.window, sPXRect{0, 0, 48, 32}, shown.data()));
        // The frame has 32 bits per pixel, so channels are compared without widening.
        SwPresenterExpectShown(
            shown, 48, 32, fullScreen ? sPXRect{0, 0, 48, 32} : sPXRect{9, 4, 29, 32}, false, name);
        presenter->Destroy();
    }
}

TEST(SoftPresenterDDraw, ALostTextureIsMadeAgainOnceAndTheCopyRetried)
{
    SwDisplay display({1024, 768, 32, 60}, {});
    SwPresenterWindow window(48, 32);
    ASSERT_NE(window.window, nullptr);
    cKWRefPtr<cKWSoftPresenterDDraw> presenter(new cKWSoftPresenterDDraw);
    ASSERT_TRUE(presenter->Init());
    ASSERT_EQ(presenter->Create(window.window, 48, 32, 32, false), kKWSoftPresenterCreated);
    KWSoftSurfaceLock lock;
    ASSERT_TRUE(presenter->Lock(&lock));
    SwPresenterFill(lock);
    SDL_Event reset;
    SDL_zero(reset);
    reset.type = SDL_RENDER_DEVICE_RESET;
    // Simulates the loss of the renderer's textures. SDL copies the event into its queue, so the
    // same variable can be pushed again later.
    SDL_PushEvent(&reset);
    // Must succeed in a single call, with the loss noticed and repaired on the way.
    EXPECT_TRUE(presenter->Present(0, 0, 10, 10));
    std::vector<Uint32> shown(48 * 32);
    ASSERT_TRUE(PXReadWindowPixels(window.window, sPXRect{0, 0, 48, 32}, shown.data()));
    // The texture is made from the whole frame in memory, which the driver keeps.
    SwPresenterExpectShown(shown, 48, 32, sPXRect{0, 0, 48, 32}, false, "restored");
    // A lock finds the texture lost and restores it first.
    SDL_PushEvent(&reset);
    EXPECT_TRUE(presenter->Lock(&lock));
    // With the texture already made again by the lock, restoring has nothing left to repair and
    // still reports success.
    EXPECT_TRUE(presenter->Restore());
    presenter->Destroy();
    // Without surfaces there is nothing to restore, so the answer turns to false.
    EXPECT_FALSE(presenter->Restore());
    // The event queue is shared by the whole process, so a reset event left in it could reach a
    // later test.
    SDL_FlushEvent(SDL_RENDER_DEVICE_RESET);
}

} // namespace
