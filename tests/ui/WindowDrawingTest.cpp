/*
 * Tests how windows reach the screen: drawing order, pixel buffers, colour keys, queued passes,
 * fill colours and fades. cDrawWorld sets up a small screen bitmap, the graphics service, a
 * builder and a root window, and cPaintWin notes each draw in the world's log and fills itself
 * with one colour. A test adds windows, runs frames, then compares the log, the screen pixels and
 * the alpha of a buffer. Fades read the time from a fake clock, so a test moves the clock first
 * and then draws a frame to see the new alpha.
 */
#include "tests/gfx/DrawTestSupport.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/LayoutControls.h"
#include "tests/ui/WindowTestSupport.h"
#include "tests/util/FakeClock.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmapTint.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/layout/KWWinCustom.h"
#include "ui/window/KWWinFadeGhost.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

namespace
{

constexpr Uint32 kDrawRed = 0x00ff0000;
constexpr Uint32 kDrawGreen = 0x0000ff00;
constexpr Uint32 kDrawBlue = 0x000000ff;
// The builder's transparent colour as a display pixel.
constexpr Uint32 kDrawKey = 0x00ff00ff;

// Fills its whole area, or the left columns of it, with its colour and notes each draw.
class cPaintWin final : public cNotingWin
{
public:
    // The log is held as a plain pointer, both here and in the base class, so it must outlive the
    // window.
    cPaintWin(cIKWWinMgr* manager, std::vector<std::string>* log, const char* name, Uint32 rgb)
        : cNotingWin(manager, log, name), mName(name), mColor(rgb), mpLog(log)
    {
    }
    bool OnDraw() override
    {
        // Noted before the context is asked for, so a draw without a context still shows in the
        // log.
        mpLog->push_back(mName + ":draw");
        if (cIKW2DDrawContext* context = GetDrawContext())
        {
            // The colours are given without alpha; the top byte makes the fill opaque.
            context->SetColor(0xff000000 | mColor);
            context->FillRect({0, 0, paintWidth ? paintWidth : GetWidth(), GetHeight()});
        }
        return true;
    }

    // Width of the painted strip in pixels; 0 stands for the full width.
    Sint32 paintWidth = 0;

private:
    std::string mName;
    Uint32 mColor;
    std::vector<std::string>* mpLog;
};

// A framework with a 32-bit display whose screen is a drawn bitmap of 64 by 48, the 2D service,
// a builder with the transparent colour and a root window over the whole screen.
class cDrawWorld
{
public:
    // The order matters: the framework and the object factory are made current first, the display
    // format is set before the service starts, and the service must be running before it can make
    // the screen bitmap. The transparent colour is in place before a test can ask for a keyed
    // buffer.
    cDrawWorld()
    {
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        system->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        frameWork.AddSystemService(system.get());
        frameWork.AddSystemService(service.get());
        service->Init();
        builder->colors[kKWColorTransparent] = kDrawKey;
        frameWork.AddSystemService(builder.get());
        service->CreateContextBitmap(system->screen.AsOutParam(), 64, 48, kKWPixelFormat_X8R8G8B8);
        system->screen->Clear(0, nullptr);
        root = Paint(nullptr, "root", 0, 0, 64, 48, 0);
        root->Init();
        manager.mainWindow = root.get();
    }
    // Undoes the set-up backwards. The root is shut down and released while the service still
    // runs, and the globals are cleared last, because the services are removed from the framework
    // they point to.
    ~cDrawWorld()
    {
        root->Shutdown();
        root = nullptr;
        service->Shutdown();
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(service.get());
        frameWork.RemoveSystemService(system.get());
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
    }

    // Made, given its area and flags, and added in front of the parent's children.
    cKWRefPtr<cPaintWin> Paint(cIKWWin* parent, const char* name, Sint32 left, Sint32 top,
                               Sint32 right, Sint32 bottom, Uint32 rgb, Uint32 flags = 0)
    {
        cKWRefPtr<cPaintWin> window(new cPaintWin(&manager, &log, name, rgb));
        window->SetArea(left, top, right, bottom);
        // Extra flags are joined to the defaults, so a test names only what it adds. With 0 the
        // window keeps the flags it was made with. They are set before the window gets its parent.
        if (flags)
            window->SetFlagsWord(kKWWinDefaultFlags | flags);
        if (parent)
            parent->AddChild(window.get());
        return window;
    }
    // One frame as the manager draws it.
    void Frame()
    {
        manager.drawing = true;
        root->Redraw();
        manager.drawing = false;
    }
    // The top byte of a 32-bit display pixel carries no colour, so it is masked off before a
    // comparison.
    Uint32 Pixel(Uint32 x, Uint32 y) { return system->screen->GetPixel(x, y) & 0xffffff; }
    static Uint8 Alpha(cIKWBitmap* buffer)
    {
        cIKWBitmapTint* tint = nullptr;
        Uint8 r = 0, g = 0, b = 0, a = 0;
        // A buffer without the tint interface also reads as 0, so an expected 0 alone does not
        // tell it from a fully faded one.
        if (!KWQuery(buffer, kKWBitmapTintIID, &tint))
            return 0;
        // Opaque white reads as no tint.
        if (!tint->GetTint(r, g, b, a))
            a = 255;
        // The query handed out a reference, which is given back here.
        tint->Release();
        return a;
    }

    cKWFrameWork frameWork;
    cDrawTestCOM com;
    cKWRefPtr<cControlScreenSystem> system{new cControlScreenSystem};
    cKWRefPtr<cKW2DGraphicsService> service{new cKW2DGraphicsService};
    cKWRefPtr<cTestWinBuilder> builder{new cTestWinBuilder};
    cLocalWinMgr manager;
    std::vector<std::string> log;
    // Declared after the manager and the log, which the window points to, so member destruction
    // would also let the window go before them.
    cKWRefPtr<cPaintWin> root;
};

} // namespace

TEST(WindowDrawing, ChildrenAreDrawnBackToFront)
{
    cDrawWorld world;
    world.Paint(world.root.get(), "a", 0, 0, 20, 20, kDrawRed);
    world.Paint(world.root.get(), "b", 10, 10, 30, 30, kDrawGreen);
    world.Frame();
    EXPECT_EQ(world.log, std::vector<std::string>({"root:draw", "a:draw", "b:draw"}));
    EXPECT_EQ(world.Pixel(5, 5), kDrawRed);
    // Both windows cover (15, 15); the later child b is in front and wins. Right and bottom edges
    // are exclusive, so b ends at (29, 29) and (30, 30) keeps the root's black.
    EXPECT_EQ(world.Pixel(15, 15), kDrawGreen);
    EXPECT_EQ(world.Pixel(29, 29), kDrawGreen);
    EXPECT_EQ(world.Pixel(30, 30), 0u);
}

TEST(WindowDrawing, ABufferedChildIsOnlyBlittedUntilInvalidated)
{
    cDrawWorld world;
    cKWRefPtr<cPaintWin> panel =
        world.Paint(world.root.get(), "p", 8, 4, 24, 20, kDrawBlue, kKWWinFlagPixelBuffer);
    ASSERT_NE(panel->GetPixelBuffer(), nullptr);
    EXPECT_EQ(panel->GetDrawSurface(), panel->GetPixelBuffer());
    world.Frame();
    // With the screen cleared and the log emptied, blue pixels in the second frame can only come
    // from the kept buffer, as the panel's own draw is not called.
    world.system->screen->Clear(0, nullptr);
    world.log.clear();
    world.Frame();
    EXPECT_EQ(world.log, std::vector<std::string>({"root:draw"}));
    EXPECT_EQ(world.Pixel(8, 4), kDrawBlue);
    // The panel spans 8 to 24 across and 4 to 20 down, so (23, 19) is its last pixel and column 24
    // is already the root's.
    EXPECT_EQ(world.Pixel(23, 19), kDrawBlue);
    EXPECT_EQ(world.Pixel(24, 19), 0u);

    panel->Invalidate();
    world.log.clear();
    world.Frame();
    EXPECT_EQ(world.log, std::vector<std::string>({"root:draw", "p:draw"}));
}

TEST(WindowDrawing, AKeyedBufferIsErasedAndLetsTheSurfaceBelowShow)
{
    cDrawWorld world;
    world.Paint(world.root.get(), "under", 0, 0, 64, 48, kDrawGreen);
    cKWRefPtr<cPaintWin> panel = world.Paint(
        world.root.get(), "p", 10, 10, 30, 30, kDrawRed,
        kKWWinFlagPixelBuffer | kKWWinFlagPixelBufferTransparent | kKWWinFlagPixelBufferErase);
    Uint32 key = 0;
    // The key on the buffer comes from the builder's transparent colour, which the world sets to
    // kDrawKey.
    ASSERT_TRUE(panel->GetPixelBuffer()->GetColorKey(key));
    EXPECT_EQ(key & 0xffffff, kDrawKey);
    world.Frame();
    EXPECT_EQ(world.Pixel(12, 12), kDrawRed);

    // Only the left half is painted now: the erased right half shows the window below.
    panel->paintWidth = 10;
    panel->Invalidate();
    world.Frame();
    // The panel starts at x = 10 and paints 10 columns: screen x 15 is its column 5 and red, while
    // 25 is its column 15 and unpainted. Without the erase, the red of the first frame would still
    // stand there.
    EXPECT_EQ(world.Pixel(15, 15), kDrawRed);
    EXPECT_EQ(world.Pixel(25, 15), kDrawGreen);

    // With mousetrans the keyed pixels let the mouse through to the window below.
    panel->SetFlag(kKWWinFlagMouseTransparent, true);
    // The points here are relative to the panel: column 15 holds the key and column 5 is painted.
    // A point outside the panel, such as x = -1, does not count as transparent.
    EXPECT_TRUE(panel->IsPointTransparent(15, 5));
    EXPECT_FALSE(panel->IsPointTransparent(5, 5));
    EXPECT_FALSE(panel->IsPointTransparent(-1, 5));
    EXPECT_EQ(world.root->WindowFromPoint(12, 15), panel.get());
    // This point falls through to the window named under. No pointer to it was kept, so it is
    // recognised by its parent and by not being the panel.
    EXPECT_EQ(world.root->WindowFromPoint(25, 15)->GetParent(), world.root.get());
    EXPECT_NE(world.root->WindowFromPoint(25, 15), panel.get());

    panel->SetFlag(kKWWinFlagPixelBufferTransparent, false);
    // Dropping the flag takes the key off the buffer that already exists.
    EXPECT_FALSE(panel->GetPixelBuffer()->HasColorKey());
}

TEST(WindowDrawing, AFilterThatTakesTheDrawMessageSuppressesTheWindowAndItsChildren)
{
    cDrawWorld world;
    cKWRefPtr<cPaintWin> panel = world.Paint(world.root.get(), "p", 0, 0, 30, 30, kDrawRed);
    world.Paint(panel.get(), "c", 0, 0, 10, 10, kDrawGreen);
    cNotingFilter filter;
    filter.consumeType = kKWWinMsgDraw;
    panel->AddMsgFilter(&filter);
    world.Frame();
    EXPECT_EQ(world.log, std::vector<std::string>({"root:draw"}));
    EXPECT_EQ(filter.seen, std::vector<Uint32>({kKWWinMsgDraw}));

    // A filter removed during a walk is gone after the next draw.
    filter.onFilter = [&filter](cIKWWin* window) { window->RemoveMsgFilter(&filter); };
    // Nothing is consumed from here on, so the window and its child can draw again.
    filter.consumeType = 0;
    panel->DoWinMsg({kKWWinMsgNotify, 1, 2, 0});
    // The filter is still called on the next draw, so the callback is cleared to keep it from
    // asking for its removal a second time.
    filter.onFilter = nullptr;
    world.log.clear();
    world.Frame();
    EXPECT_EQ(world.log, std::vector<std::string>({"root:draw", "p:draw", "c:draw"}));
    panel->DoWinMsg({kKWWinMsgNotify, 1, 2, 0});
    // The three are the first draw, the first notify and the second draw. The last notify no
    // longer reaches the filter.
    EXPECT_EQ(filter.seen.size(), 3u);
    panel->Shutdown();
}

TEST(WindowDrawing, SeparatePassesAndTheWindowsOverlappingThemAreQueued)
{
    cDrawWorld world;
    cKWRefPtr<cPaintWin> solo =
        world.Paint(world.root.get(), "solo", 0, 0, 20, 20, kDrawRed, kKWWinFlagSeparatePass);
    cKWRefPtr<cPaintWin> over = world.Paint(world.root.get(), "over", 10, 10, 30, 30, kDrawGreen);
    cKWRefPtr<cPaintWin> apart = world.Paint(world.root.get(), "apart", 40, 0, 50, 10, kDrawBlue);
    world.Frame();
    EXPECT_EQ(world.log, std::vector<std::string>({"root:draw", "apart:draw"}));
    // The solo window waits for its own pass. The window over lies in front of it and shares the
    // area from 10 to 20, so drawing it now would put it beneath solo later; it is queued behind
    // solo instead. The window apart touches neither and is drawn at once.
    EXPECT_EQ(world.manager.drawQueue, std::vector<cIKWWin*>({solo.get(), over.get()}));
    EXPECT_TRUE(solo->GetFlag(kKWWinFlagQueuedPass));
    EXPECT_TRUE(over->GetFlag(kKWWinFlagQueuedPass));
}

TEST(WindowDrawing, PixelBufferLifeFollowsFlagsVisibilityAndSize)
{
    cDrawWorld world;
    cKWRefPtr<cPaintWin> panel = world.Paint(world.root.get(), "p", 0, 0, 20, 10, kDrawRed);
    panel->SetFlag(kKWWinFlagVisible, false);
    // Turning both flags on in one call on a hidden window makes no buffer. The steps below set
    // them one after the other, visible first, and then the buffer appears.
    panel->SetFlag(kKWWinFlagVisible | kKWWinFlagPixelBuffer, true);
    EXPECT_EQ(panel->GetPixelBuffer(), nullptr);
    panel->SetFlag(kKWWinFlagPixelBuffer, false);
    panel->SetFlag(kKWWinFlagVisible, true);
    EXPECT_EQ(panel->GetPixelBuffer(), nullptr);
    panel->SetFlag(kKWWinFlagPixelBuffer, true);
    // A plain pointer, used to see whether the same buffer survives a move; it is not read after
    // the resize.
    cIKWBitmap* buffer = panel->GetPixelBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), 20u);

    // A move keeps the buffer; a new size makes a new one.
    panel->MoveTo(3, 4);
    EXPECT_EQ(panel->GetPixelBuffer(), buffer);
    panel->SetSize(30, 10);
    ASSERT_NE(panel->GetPixelBuffer(), nullptr);
    // The width is compared and not the address, since a new buffer could be placed where the old
    // one was.
    EXPECT_EQ(panel->GetPixelBuffer()->GetWidth(), 30u);

    // A hidden ancestor turns the buffer off; showing it brings the buffer back.
    world.root->SetFlag(kKWWinFlagVisible, false);
    EXPECT_EQ(panel->GetPixelBuffer(), nullptr);
    // Enabling succeeds under a hidden ancestor but still makes no buffer; it comes only when the
    // root is shown.
    EXPECT_TRUE(panel->EnablePixelBuffer(true));
    EXPECT_EQ(panel->GetPixelBuffer(), nullptr);
    world.root->SetFlag(kKWWinFlagVisible, true);
    EXPECT_NE(panel->GetPixelBuffer(), nullptr);

    // A refused size also drops the buffer the window had.
    EXPECT_FALSE(panel->CreatePixelBuffer(0, 0));
    EXPECT_EQ(panel->GetPixelBuffer(), nullptr);
    EXPECT_FALSE(panel->CreatePixelBuffer(-3, 10));
    EXPECT_FALSE(panel->CreatePixelBuffer(400, 300888800)) << "beyond any display";
    // Only 8193 pixels in all, yet refused: a single side has a limit of its own, whatever the
    // area.
    EXPECT_FALSE(panel->CreatePixelBuffer(8193, 1));
    // The size comes from the arguments and not from the window, which is 30 by 10 at this point.
    EXPECT_TRUE(panel->CreatePixelBuffer(4, 10));
    EXPECT_EQ(panel->GetPixelBuffer()->GetHeight(), 10u);

    panel->Shutdown();
    EXPECT_EQ(panel->GetPixelBuffer(), nullptr);
}

TEST(WindowDrawing, ABufferTooLargeForTheServiceLeavesTheWindowUnbuffered)
{
    cDrawWorld world;
    cKWRefPtr<cPaintWin> panel =
        world.Paint(world.root.get(), "p", 0, 0, 10, 10, kDrawRed, kKWWinFlagPixelBuffer);
    ASSERT_NE(panel->GetPixelBuffer(), nullptr);
    // The width would be 2000000000 + 2000000000 = 4000000000, more than a signed 32-bit number
    // holds. The window loses its buffer and draws on its parent's surface, and a frame must still
    // run through.
    panel->SetArea(-2000000000, 0, 2000000000, 2000000000);
    EXPECT_EQ(panel->GetPixelBuffer(), nullptr);
    EXPECT_EQ(panel->GetDrawSurface(), world.root->GetDrawSurface());
    world.Frame();
}

TEST(WindowDrawing, FillColoursConvertThroughTheDisplay)
{
    cDrawWorld world;
    cKWRefPtr<cPaintWin> panel = world.Paint(world.root.get(), "p", 0, 0, 10, 10, 0);
    panel->SetFillColor(0x12, 0x34, 0x56);
    // Red is the high byte and blue the low one, the same layout as the 32-bit display, so mapping
    // leaves the three colour bytes unchanged.
    EXPECT_EQ(panel->GetFillColorWord(), 0x123456u);
    EXPECT_EQ(panel->MapFillColor() & 0xffffff, 0x123456u);
    panel->SetFillColorNative(0x00abcdef);
    Uint32 fill = 0;
    EXPECT_TRUE(panel->GetFillColor(fill));
    EXPECT_EQ(fill, 0xabcdefu);
    EXPECT_EQ(panel->MapColorValue(0x010203) & 0xffffff, 0x010203u);
    // Mapping back from a display pixel fills the top byte with opaque alpha.
    EXPECT_EQ(panel->UnmapColor(0x00405060), 0xff405060u);
}

TEST(WindowFading, ShowingFadesInOverTheFadeInTime)
{
    // Declared before the world, so the fake time is still in place while the windows are torn
    // down.
    cFakeClock clock;
    cDrawWorld world;
    cKWRefPtr<cPaintWin> panel = world.Paint(world.root.get(), "p", 0, 0, 10, 10, kDrawRed,
                                             kKWWinFlagPixelBuffer | kKWWinFlagFade);
    panel->Hide();
    EXPECT_FALSE(panel->Draw());
    // Time spent hidden does not count: the fade starts from 0 at Show, a second after the window
    // was made.
    clock.AdvanceMilliseconds(1000);
    panel->Show();
    ASSERT_NE(panel->GetPixelBuffer(), nullptr);
    EXPECT_EQ(cDrawWorld::Alpha(panel->GetPixelBuffer()), 0);
    EXPECT_TRUE(panel->IsFading());
    clock.AdvanceMilliseconds(250);
    world.Frame();
    // After 250 ms the alpha is 127, which fits 255 * 250 / 500 cut to a whole number. The next
    // step brings the time to 510 ms, past the end, and the alpha stays at 255.
    EXPECT_EQ(cDrawWorld::Alpha(panel->GetPixelBuffer()), 127);
    clock.AdvanceMilliseconds(260);
    world.Frame();
    EXPECT_EQ(cDrawWorld::Alpha(panel->GetPixelBuffer()), 255);
    EXPECT_FALSE(panel->IsFading());
    // The fade's state is kept on the window.
    cKWRefPtr<cIKWUnknown> duration;
    EXPECT_TRUE(panel->GetAttachedObject(kKWWinFadeDurationKey, duration.AsOutParam()));
}

TEST(WindowFading, HidingADrawnFadedWindowLeavesAGhostThatFadesAndGoes)
{
    cFakeClock clock;
    cDrawWorld world;
    cKWRefPtr<cPaintWin> below = world.Paint(world.root.get(), "below", 0, 0, 5, 5, kDrawBlue);
    cKWRefPtr<cPaintWin> panel = world.Paint(world.root.get(), "p", 4, 6, 14, 16, kDrawRed,
                                             kKWWinFlagPixelBuffer | kKWWinFlagFade);
    // Lets any fade-in run out and draws the buffer, as only a drawn buffer leaves a ghost.
    clock.AdvanceMilliseconds(600);
    world.Frame();
    // The ghost takes over this very buffer at Hide and keeps it alive. The pointer must not be
    // read after the frame that removes the ghost.
    cIKWBitmap* buffer = panel->GetPixelBuffer();
    panel->Hide();
    EXPECT_EQ(panel->GetPixelBuffer(), nullptr);
    ASSERT_EQ(world.root->GetChildCount(), 3u);

    // The ghost is right behind the window, in its place, and ignores the mouse.
    std::vector<cIKWWin*> order;
    world.root->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &order);
    // The children are listed front to back: the hidden panel, its ghost, then the window added
    // first.
    cIKWWin* ghost = order[1];
    EXPECT_EQ(order[0], panel.get());
    EXPECT_EQ(order[2], below.get());
    EXPECT_EQ(ghost->GetPixelBuffer(), buffer);
    EXPECT_EQ(ghost->GetLeft(), 4);
    EXPECT_EQ(ghost->GetBottom(), 16);
    EXPECT_TRUE(ghost->GetFlag(kKWWinFlagIgnoreMouse));
    EXPECT_TRUE(ghost->GetFlag(kKWWinFlagAlphaBlend));
    EXPECT_EQ(cDrawWorld::Alpha(buffer), 255);
    EXPECT_FALSE(panel->IsFading());

    clock.AdvanceMilliseconds(250);
    world.Frame();
    EXPECT_EQ(cDrawWorld::Alpha(buffer), 127);
    EXPECT_EQ(world.root->GetChildCount(), 3u);
    // Blended at half strength over the root's black.
    const Uint32 half = world.Pixel(8, 10);
    EXPECT_GT(half >> 16, 0x60u) << std::hex << half;
    EXPECT_LT(half >> 16, 0xa0u) << std::hex << half;
    EXPECT_EQ(half & 0xffff, 0u) << std::hex << half;

    // The first frame past the fade-out time blits the ghost once at alpha 0.
    clock.AdvanceMilliseconds(300);
    world.Frame();
    // 250 + 300 = 550 ms is past the fade. The ghost is still a child in this frame and goes in
    // the next.
    EXPECT_EQ(cDrawWorld::Alpha(buffer), 0);
    EXPECT_EQ(world.root->GetChildCount(), 3u);
    world.Frame();
    EXPECT_EQ(world.root->GetChildCount(), 2u);

    // A window whose buffer was never drawn leaves no ghost.
    panel->Show();
    panel->Hide();
    EXPECT_EQ(world.root->GetChildCount(), 2u);
}

TEST(WindowFading, ATopWindowsGhostGoesUnderTheRootAtTheSameScreenPlace)
{
    cFakeClock clock;
    cDrawWorld world;
    cKWRefPtr<cPaintWin> top = world.Paint(nullptr, "top", 20, 10, 40, 30, kDrawRed,
                                           kKWWinFlagPixelBuffer | kKWWinFlagFade);
    // Without a parent this window is not reached by the root, so the test itself starts it,
    // redraws it and shuts it down.
    top->Init();
    clock.AdvanceMilliseconds(600);
    top->Redraw();
    top->Hide();
    ASSERT_EQ(world.root->GetChildCount(), 1u);
    // The ghost is found by the id 0 and is the root's only child, since the window itself was
    // never added to the root.
    cIKWWin* ghost = world.root->GetChildByID(0);
    KWRect screen;
    ghost->GetScreenArea(screen);
    EXPECT_EQ(screen.left, 20);
    EXPECT_EQ(screen.bottom, 30);

    // A ghost's own buffer going makes no second ghost.
    world.Frame();
    ghost->SetFlag(kKWWinFlagVisible, false);
    EXPECT_EQ(world.root->GetChildCount(), 1u);
    top->Shutdown();
}

TEST(WindowDrawing, TheCustomWindowFillsItsClipWithItsFillColour)
{
    cDrawWorld world;
    cKWRefPtr<cIKWWin> custom(static_cast<cIKWWin*>(KWWinCustom::Create()));
    // The custom window is made without a manager, so it is given one and registered there before
    // it joins the tree.
    custom->SetWinMgr(&world.manager);
    world.manager.RegisterWindow(custom.get());
    custom->SetArea(2, 3, 6, 8);
    custom->SetFillColor(0x00, 0x80, 0xff);
    ASSERT_TRUE(world.root->AddChild(custom.get()));
    world.Frame();
    EXPECT_EQ(world.Pixel(2, 3), 0x0080ffu);
    // The area runs from (2, 3) up to but not including (6, 8), so (5, 7) is its last filled
    // pixel.
    EXPECT_EQ(world.Pixel(5, 7), 0x0080ffu);
    EXPECT_EQ(world.Pixel(6, 7), 0u);
    EXPECT_EQ(world.Pixel(5, 8), 0u);
}
