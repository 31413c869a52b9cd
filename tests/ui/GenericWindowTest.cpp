/*
 * Puts a generic window under the root of a small draw world, feeds it mouse and key input, and
 * checks its area, its pixels, its child windows and the messages that result. The fixture holds
 * one window by two pointers: window for the window itself, and part for the interface that sets
 * flags, gutters, handlers and named objects. A test usually sets up flags or a handler, adds the
 * window to the root, which runs its init, and then sends input. Closing is seen as a destroy
 * message in manager.posted, so a window can go on being used after it was told to close.
 */
#include "tests/ui/ControlDrawWorld.h"

#include "gfx/2d/cKWBitmap.h"
#include "tests/ui/CursorStandIn.h"
#include "tests/ui/FontStandIn.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinFlatRect.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinGenTitleBar.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Writes lower-case digits without a prefix, which is the form the expected notes use. A Uint32
// needs at most eight digits and the terminator, so 16 characters are enough.
std::string GenHex(Uint32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Notes the type of every message it is offered and claims the types it is told to; the size
// query is answered with the minimum client size it holds.
class cGenTestHandler final : public cIKWWinGenHandler
{
public:
    explicit cGenTestHandler(const char* name) : name(name) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    // The note is taken before any answer is chosen, so refused messages are recorded too. While
    // both minimums are 0, the size query is treated like any other type and goes through the
    // claimed list.
    bool HandleMsg(cIKWWinGen*, KWWinMsg* msg) override
    {
        notes.push_back(name + " " + GenHex(msg->type));
        if (msg->type == kKWWinGenMsgSizeQuery && (minWidth || minHeight))
        {
            // For this query word1 carries the address of two Sint32 values, width first, and the
            // answer is written straight into them.
            auto* limits = reinterpret_cast<Sint32*>(msg->word1);
            limits[0] = minWidth;
            limits[1] = minHeight;
            return true;
        }
        for (Uint32 type : claimed)
            if (type == msg->type)
                return true;
        return false;
    }
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

    std::string name;
    // Only a count: Release never deletes, so handlers can be plain members of the fixture and a
    // test can read the balance afterwards.
    Uint32 refs = 0;
    // Init is claimed from the start because a window whose handler refuses it cannot be added to
    // its parent.
    std::vector<Uint32> claimed{kKWWinGenMsgInit};
    std::vector<std::string> notes;
    Sint32 minWidth = 0;
    Sint32 minHeight = 0;
};

// A cursor that does nothing but be told apart.
class cGenTestCursor final : public cCursorStandIn
{
};

// Cursors for the arrow (1) and the fallback sizing cursor (0x11) only.
class cGenTestCursors final : public cIKWCursorManager
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool AddCursorFromFile(const cIKWString&, Uint32) override { return false; }
    bool AddCursor(cIKWCursor*, Uint32) override { return false; }
    bool RemoveCursor(Uint32) override { return false; }
    cIKWCursor* GetCurrentCursor() override { return nullptr; }
    // Other ids give null, so a window asking for a more specific sizing cursor has to make do
    // with 0x11.
    cIKWCursor* FindCursor(Uint32 id) override
    {
        return id == 1 ? &arrow : id == 0x11 ? &sizing : nullptr;
    }
    bool SetCurrentCursor(cIKWCursor*) override { return true; }
    bool SetCursorByID(Uint32) override { return false; }
    bool PushCursor(Uint32) override { return false; }
    bool PopCursor() override { return false; }
    void ShowSystemCursor() override {}
    void HideSystemCursor() override {}

    cGenTestCursor arrow;
    cGenTestCursor sizing;
};

// A generic window of the draw world's root, made sizeable or not per test; without a title bar
// unless a test asks for one.
class GenericWindow : public cControlDrawWorld
{
protected:
    // The base goes first, since the window is built on the manager and keyboard state of the draw
    // world. part is a plain pointer into the window and is good only as long as window holds it.
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        window = new KWWinGen(&manager, manager.GetKeyboardState());
        part = window->GetGenInterface();
    }
    void TearDown() override
    {
        // The window is let go while the manager it was built on is still set up.
        window.Reset();
        cControlDrawWorld::TearDown();
    }
    // The flag is set before AddChild because init runs there; a test that wants the title bar has
    // to add the window itself.
    void Place(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
    {
        window->SetArea(left, top, right, bottom);
        part->SetGenFlag(kKWWinGenFlagNoTitleBar, true);
        ASSERT_TRUE(root->AddChild(window.get()));
    }
    static void ExpectRect(const KWRect& got, const KWRect& expected)
    {
        EXPECT_EQ(got.left, expected.left);
        EXPECT_EQ(got.top, expected.top);
        EXPECT_EQ(got.right, expected.right);
        EXPECT_EQ(got.bottom, expected.bottom);
    }
    // Positions count from the window's own corner, and a negative one wraps in the cast: -9
    // travels as 0xFFFFFFF7 and has to be read back as signed.
    void Mouse(Uint32 type, Sint32 x, Sint32 y)
    {
        window->DoWinMsg({type, static_cast<Uint32>(x), static_cast<Uint32>(y), 0});
    }

    // Declared before the window, so that they outlive it.
    cGenTestHandler first{"first"};
    cGenTestHandler second{"second"};
    cGenTestHandler handler{"h"};
    cKWRefPtr<KWWinGen> window;
    cIKWWinGen* part = nullptr;
};

TEST_F(GenericWindow, StartsWithItsDefaultsAndTakesTheBuildersImageTiled)
{
    // Starts at a value that is not the expected answer, so the check on the edge type shows that
    // the call wrote it.
    Uint32 type = 99;
    cIKWBitmap* image = nullptr;
    EXPECT_TRUE(part->GetGenFlag(0x15));
    EXPECT_FALSE(part->GetGenFlag(~0x15u));
    part->GetImageAndBltType(type, image);
    EXPECT_EQ(type, kKWWinGenBltEdge);
    Uint32 x = 0, y = 0;
    part->GetGutters(x, y);
    EXPECT_EQ(x, 4u);
    EXPECT_EQ(y, 4u);

    cKWRefPtr<cKWBitmap> tile(new cKWBitmap);
    tile->Create(8, 8, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    // Registered before Place, because the window takes up the builder's image while it is being
    // added: it reports the edge type before that and the tiled one after.
    builder->builderImages[0xe2b14588] = tile.get();
    Place(0, 0, 100, 50);
    part->GetImageAndBltType(type, image);
    EXPECT_EQ(type, kKWWinGenBltTiled);
    EXPECT_EQ(image, tile.get());

    // User data lives at index 0 only.
    part->SetUserDataAt(0, 0x1234);
    // The 7 must survive the refused read, which shows that a failed call leaves the output alone.
    Uint32 out = 7;
    EXPECT_FALSE(part->GetUserDataAt(1, out));
    EXPECT_EQ(out, 7u);
    EXPECT_FALSE(part->SetUserDataAt(1, 5));
    ASSERT_TRUE(part->GetUserDataAt(0, out));
    EXPECT_EQ(out, 0x1234u);

    // Named objects are held until removed.
    cKWRefPtr<cKWBitmap> named(new cKWBitmap);
    part->SetNamedObject(3, static_cast<cIKWBitmap*>(named.get()));
    cKWRefPtr<cIKWBitmap> found;
    EXPECT_TRUE(part->QueryNamedObject(3, kKWBitmapIID, found.AsPPVoid()));
    EXPECT_EQ(found.get(), static_cast<cIKWBitmap*>(named.get()));
    part->RemoveNamedObject(3);
    EXPECT_FALSE(part->QueryNamedObject(3, kKWBitmapIID, found.AsPPVoid()));
}

TEST_F(GenericWindow, HandlersHearAttachingDetachingAndInit)
{
    part->SetMsgHandler(&first);
    // Both messages arrive from SetMsgHandler itself, before the window has a parent.
    EXPECT_EQ(first.notes, (std::vector<std::string>{"first a2bf8ad5", "first a2bf8ad8"}));
    part->SetMsgHandler(&second);
    EXPECT_EQ(first.notes.back(), "first a2bf8ad6");
    // Replacing a handler gives back every reference the window took on it.
    EXPECT_EQ(first.refs, 0u);
    EXPECT_EQ(second.notes, (std::vector<std::string>{"second a2bf8ad5", "second a2bf8ad8"}));

    // A handler that does not take the init message makes Init fail, and the parent lets go.
    second.claimed.clear();
    // Place is not used here, as it asserts that AddChild succeeds.
    window->SetArea(0, 0, 60, 40);
    EXPECT_FALSE(root->AddChild(window.get()));
    EXPECT_EQ(window->GetParent(), nullptr);
}

TEST_F(GenericWindow, TheHandlerSeesTheMouseButClaimedKeysStopThere)
{
    // This replaces the default list, so init has to be named again or Place would fail.
    handler.claimed = {kKWWinGenMsgInit, kKWWinMsgLButtonDown, kKWWinMsgMouseMove,
                       kKWWinMsgKeyDown};
    part->SetMsgHandler(&handler);
    Place(10, 10, 110, 60);
    // Claimed by the handler, the drag still moves the window.
    Mouse(kKWWinMsgLButtonDown, 1, 1);
    // The pointer goes from (1, 1) to (6, 4), so the window at (10, 10) shifts by 5 and 3.
    Mouse(kKWWinMsgMouseMove, 6, 4);
    EXPECT_EQ(window->GetLeft(), 15);
    EXPECT_EQ(window->GetTop(), 13);
    Mouse(kKWWinMsgLButtonUp, 6, 4);
    // A claimed Escape does not close.
    window->DoWinMsg({kKWWinMsgKeyDown, 0x1b, 0});
    for (const auto& [target, msg] : manager.posted)
        EXPECT_NE(msg.type, kKWWinMsgDestroyWindow);
}

TEST_F(GenericWindow, TheClientRectLeavesTheFrameAndNeverTurnsNegative)
{
    Place(0, 0, 200, 100);
    KWRect client{};
    part->GetClientRect(client);
    ExpectRect(client, {4, 4, 196, 96});
    // Works from the size passed in rather than the window's own, which lets the case below try 50
    // x 20 on a window of 200 x 100.
    window->ComputeClientRect(200, 100, client);
    ExpectRect(client, {4, 4, 196, 96});
    part->SetGenFlag(kKWWinGenFlagSideBar, true);
    part->GetClientRect(client);
    // The left side moves from 4 to 16: the side bar covers 4 to 12, and another gutter of 4
    // follows it.
    ExpectRect(client, {16, 4, 196, 96});
    // Gutters wider than the window.
    part->SetGutters(200, 200);
    // Taking 200 from a width of 50 would put the right side at -150, left of the left side. Only
    // the order of the sides is checked, not where they end up.
    window->ComputeClientRect(50, 20, client);
    EXPECT_GE(client.right, client.left);
    EXPECT_GE(client.bottom, client.top);
}

TEST_F(GenericWindow, DragsMoveAndResizeByZone)
{
    // down and to are relative to the window, while area is in the parent's coordinates. For the
    // left edge the pointer goes from 1 to -9, so left drops by 10 from 20 to 10 and right stays
    // at 120.
    struct Case
    {
        const char* name;
        Uint32 flags;
        bool refuse;
        KWPoint down, to;
        KWRect area;
    };
    // The window starts at (20, 10, 120, 60): 100 x 50, gutters 4.
    const Case cases[] = {
        {"moves from the client-free edge",
         kKWWinGenFlagMoveable,
         false,
         {1, 25},
         {11, 30},
         {30, 15, 130, 65}},
        {"the client area does not drag",
         kKWWinGenFlagMoveable,
         false,
         {50, 25},
         {60, 30},
         {20, 10, 120, 60}},
        {"left edge", kKWWinGenFlagSizeable, false, {1, 25}, {-9, 25}, {10, 10, 120, 60}},
        {"right edge", kKWWinGenFlagSizeable, false, {99, 25}, {109, 25}, {20, 10, 130, 60}},
        {"top edge", kKWWinGenFlagSizeable, false, {50, 1}, {50, 6}, {20, 15, 120, 60}},
        {"bottom-right corner",
         kKWWinGenFlagSizeable,
         false,
         {99, 49},
         {89, 39},
         {20, 10, 110, 50}},
        {"top-left corner", kKWWinGenFlagSizeable, false, {1, 1}, {6, 6}, {25, 15, 120, 60}},
        {"a refused capture cancels",
         kKWWinGenFlagSizeable,
         true,
         {99, 49},
         {89, 39},
         {20, 10, 120, 60}},
    };
    Place(20, 10, 120, 60);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one window, so the area and both drag flags are put back before the
        // case's own flags are set.
        window->SetArea(20, 10, 120, 60);
        part->SetGenFlag(kKWWinGenFlagMoveable | kKWWinGenFlagSizeable, false);
        part->SetGenFlag(c.flags, true);
        // When the manager refuses the capture, the press must not start a drag, and the moves
        // after it leave the area alone.
        manager.refuseCapture = c.refuse;
        Mouse(kKWWinMsgLButtonDown, c.down.x, c.down.y);
        Mouse(kKWWinMsgMouseMove, c.to.x, c.to.y);
        Mouse(kKWWinMsgLButtonUp, c.to.x, c.to.y);
        KWRect area{};
        window->GetArea(area);
        ExpectRect(area, c.area);
        // Checked after every case, the refused one included: no drag mode and no capture may
        // outlast the release.
        EXPECT_EQ(window->GetDragMode(), 0u);
        EXPECT_EQ(manager.GetCapture(), nullptr);
    }
    manager.refuseCapture = false;
}

TEST_F(GenericWindow, TheCursorFollowsTheZoneOnlyWhenMoveableAndSizeable)
{
    cGenTestCursors cursors;
    cGenTestCursor own;
    manager.cursorManager = &cursors;
    Place(0, 0, 100, 50);
    window->SetGenCursor(&own, true);
    EXPECT_EQ(window->GetCursor(), &own);
    // Only moveable: no feedback.
    Mouse(kKWWinMsgMouseMove, 1, 25);
    EXPECT_EQ(window->GetHoverMode(), 0u);
    part->SetGenFlag(kKWWinGenFlagSizeable, true);
    // Without a title bar the whole frame moves the window.
    Mouse(kKWWinMsgMouseMove, 1, 25);
    EXPECT_EQ(window->GetHoverMode(), 1u);
    EXPECT_EQ(window->GetCursor(), &cursors.arrow);
    Mouse(kKWWinMsgMouseMove, 50, 25);
    EXPECT_EQ(window->GetHoverMode(), 0u);
    // Back over the client area, the window's own cursor replaces the one the frame had put up.
    EXPECT_EQ(window->GetCursor(), &own);
    // Sizeable alone gives no feedback either.
    part->SetGenFlag(kKWWinGenFlagMoveable, false);
    // (99, 49) is the corner that resizes in the drag test, so the missing feedback comes from the
    // flags and not from the position.
    Mouse(kKWWinMsgMouseMove, 99, 49);
    EXPECT_EQ(window->GetHoverMode(), 0u);
    // cursors is a local of this test, so the manager must let go of it before the test returns.
    manager.cursorManager = nullptr;
}

TEST_F(GenericWindow, ACornerDragKeepsTheAnchorAndTheHandlersMinimum)
{
    part->SetMsgHandler(&handler);
    Place(0, 0, 200, 100);
    part->SetGenFlag(kKWWinGenFlagSizeable, true);
    // Without a title bar a moveable window is moved by its whole frame, so this has to be off for
    // the corner to resize.
    part->SetGenFlag(kKWWinGenFlagMoveable, false);
    Mouse(kKWWinMsgLButtonDown, 198, 98);
    Mouse(kKWWinMsgMouseMove, 208, 103);
    Mouse(kKWWinMsgMouseMove, 218, 108);
    // The press at 198 in a width of 200 leaves 2 pixels to the edge, and that gap is kept: 218 +
    // 2 = 220. The second move is measured from the press; adding both moves up would give 230.
    EXPECT_EQ(window->GetWidth(), 220);
    EXPECT_EQ(window->GetHeight(), 110);
    Mouse(kKWWinMsgLButtonUp, 218, 108);
    // A client minimum of 150 x 80 holds the window at 158 x 88.
    handler.minWidth = 150;
    handler.minHeight = 80;
    Mouse(kKWWinMsgLButtonDown, 218, 108);
    // With the gap of 2 this asks for 102 x 52. The handler's minimum is for the client area, so a
    // gutter of 4 on each side is added: 150 + 8 = 158 and 80 + 8 = 88.
    Mouse(kKWWinMsgMouseMove, 100, 50);
    EXPECT_EQ(window->GetWidth(), 158);
    EXPECT_EQ(window->GetHeight(), 88);
    Mouse(kKWWinMsgLButtonUp, 100, 50);
}

TEST_F(GenericWindow, EscapeAndAltF4CloseWithDefaultKeys)
{
    struct Case
    {
        const char* name;
        bool defaultKeys;
        bool modal;
        Uint32 key;
        Uint32 flags;
        bool destroyPosted;
        bool modalEnded;
        // The one log entry expected when the key is passed on to the notify target, or null when
        // the window keeps it. Keys are logged in decimal: 0x73 reads 115 and 0x1b reads 27.
        const char* notifyLog;
    };
    const Case cases[] = {
        {"escape", true, false, 0x1b, 0, true, false, nullptr},
        {"alt+f4", true, false, 0x73, kKWWinModAlt, true, false, nullptr},
        {"f4 alone goes on", true, false, 0x73, 0, false, false, "root:keydown 115"},
        {"escape without default keys goes on", false, false, 0x1b, 0, false, false,
         "root:keydown 27"},
        {"modal escape ends the run and takes the window down", true, true, 0x1b, 0, true, true,
         nullptr},
    };
    Place(0, 0, 100, 50);
    window->SetNotifyTarget(root.get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        part->SetGenFlag(kKWWinGenFlagDefaultKeys, c.defaultKeys);
        // Naming the base class calls KWWin's own SetFlag directly, whatever the derived class
        // declares under that name.
        window->KWWin::SetFlag(kKWWinFlagModal, c.modal);
        manager.posted.clear();
        manager.endedModal.clear();
        log.clear();
        window->OnKeyDown(c.key, c.flags);
        bool destroyed = false;
        // The request goes to the parent, with the address of the window to destroy in word1. The
        // cast to cIKWWin matters, because the same object can have another address through
        // another base.
        for (const auto& [target, msg] : manager.posted)
            destroyed |=
                target == root.get() && msg.type == kKWWinMsgDestroyWindow &&
                msg.word1 == reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(window.get()));
        EXPECT_EQ(destroyed, c.destroyPosted);
        // Has to stop the test on a mismatch, since the next check reads element 0.
        ASSERT_EQ(manager.endedModal.size(), c.modalEnded ? 1u : 0u);
        if (c.modalEnded)
            EXPECT_EQ(manager.endedModal[0].second, Sint32(kKWWinGenCloseID));
        EXPECT_EQ(log,
                  c.notifyLog ? std::vector<std::string>{c.notifyLog} : std::vector<std::string>{});
    }
    // The last case leaves the window modal, so the flag is taken off again before teardown.
    window->KWWin::SetFlag(kKWWinFlagModal, false);
}

TEST_F(GenericWindow, DrawsItsBackgroundUnlessPaintIsOff)
{
    part->SetMsgHandler(&handler);
    window->SetFillColorWord(0xff808080);
    Place(0, 0, 40, 30);
    part->SetImageAndBltType(kKWWinGenBltEdge, nullptr);
    Frame();
    // A raised bevel: light top-left, dark bottom-right.
    EXPECT_EQ(Pixel(10, 10), 0x808080u);
    // The bevel lies 0x38 to either side of the fill: 0x80 + 0x38 = 0xb8 and 0x80 - 0x38 = 0x48.
    EXPECT_EQ(Pixel(0, 0), 0xb8b8b8u);
    EXPECT_EQ(Pixel(39, 29), 0x484848u);
    // The last message the handler hears in a painted frame.
    EXPECT_EQ(handler.notes.back(), "h a2bf8acf");

    // Without outline: the fill alone.
    part->SetGenFlag(kKWWinGenFlagNoOutline, true);
    window->Invalidate();
    Frame();
    EXPECT_EQ(Pixel(0, 0), 0x808080u);

    // Paint off: nothing, and no draw messages.
    system->screen->Clear(0, nullptr);
    part->SetGenFlag(kKWWinGenFlagNoPaint, true);
    // Drops the notes of the painted frames, which do hold a draw message and would fail the check
    // below.
    handler.notes.clear();
    window->Invalidate();
    Frame();
    // The screen was cleared to 0 beforehand, so 0 here means that nothing was painted over it.
    EXPECT_EQ(Pixel(10, 10), 0u);
    // The shortened text matches sixteen types at once, from a2bf8ac0 to a2bf8acf.
    for (const std::string& note : handler.notes)
        EXPECT_EQ(note.find("a2bf8ac"), std::string::npos) << note;
}

TEST_F(GenericWindow, SideBarAndDividersFollowTheFrame)
{
    // Made under the test's manager, as the game's are under its own.
    com.other = [this](Uint32 classId, Uint32 iid, void** out)
    {
        if (classId != kKWWinFlatRectCID)
            return false;
        // made gives up its reference on return, so the caller is left with the one it gets from
        // QueryInterface.
        cKWRefPtr<KWWinFlatRect> made(new KWWinFlatRect(&manager, manager.GetKeyboardState()));
        return made->QueryInterface(iid, out);
    };
    Place(0, 0, 100, 50);
    part->SetGenFlag(kKWWinGenFlagSideBar, true);
    EXPECT_TRUE(part->AddDivider(0x60, 20));
    // One bar per id.
    EXPECT_FALSE(part->AddDivider(0x60, 30));
    // A child that is not there gives a rectangle of zeros, so the comparison fails instead of
    // reading through null.
    const auto area = [this](Uint32 id)
    {
        KWRect r{};
        if (cIKWWin* child = window->GetChildByID(id))
            child->GetArea(r);
        return r;
    };
    // The side bar ends at 50 - 4 = 46. The divider starts at 11, one pixel inside the bar's right
    // side at 12, and ends at 100 - 4 = 96.
    ExpectRect(area(kKWWinGenSideBarID), {4, 4, 12, 46});
    ExpectRect(area(0x60), {11, 20, 96, 28});
    // Resized, the divider keeps to the right gutter and the side bar to the bottom one.
    window->SetSize(150, 80);
    // Only the right side follows the new width, 150 - 4 = 146; the divider's top stays at 20.
    ExpectRect(area(0x60), {11, 20, 146, 28});
    ExpectRect(area(kKWWinGenSideBarID), {4, 4, 12, 76});
    part->SetGenFlag(kKWWinGenFlagSideBar, false);
    EXPECT_FALSE(window->HasChildWithID(kKWWinGenSideBarID));
    com.other = nullptr;
}

// Characters 7 wide, lines 12 high.
class cTitleFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 12; }
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 7 * length; }
    // Counts whole characters only: 244 pixels hold 34 of them, as 34 * 7 = 238. Three of those go
    // to the ellipsis, which leaves 31 for the caption.
    Uint32 FitChars(const void*, Uint32 length, Uint32 width, Uint32*) override
    {
        return std::min(length, width / 7);
    }
};

TEST_F(GenericWindow, TheTitleBarPlacesItsButtonsAndCutsItsCaption)
{
    cKWRefPtr<cTitleFont> font(new cTitleFont);
    builder->fonts[kKWFontStyleDefault] = font.get();
    std::vector<KWRect> rows;
    cIKWBitmap* buttonImage = nullptr;
    // Stands in for the builder's button maker and captures this test's locals by reference, so it
    // is removed again at the end of the test.
    builder->makeButton = [&](Uint32 style, Uint32 id, const cIKWString&, cIKWBitmap* image,
                              const KWRect* rect, Uint32) -> cIKWWinBtn*
    {
        auto* button = new KWWinBtn(&manager, manager.GetKeyboardState());
        button->SetID(id);
        button->SetStyle(style, image, rect);
        button->SetArea(0, 0, 16, 16);
        rows.push_back(*rect);
        buttonImage = image;
        cIKWWinBtn* made = button->GetBtnInterface();
        // Gives the caller a reference of its own to the button made here.
        made->AddRef();
        return made;
    };
    part->SetGenFlag(kKWWinGenFlagGoBackVisible | kKWWinGenFlagMinMaxVisible, true);
    window->SetCaption(cPXString("A caption far too long for the space before the buttons"));
    // Added by hand rather than through Place, which would turn the title bar off. A width of 308
    // less two gutters of 4 makes the bar 300 wide.
    window->SetArea(0, 0, 308, 100);
    ASSERT_TRUE(root->AddChild(window.get()));
    auto* bar = static_cast<KWWinGenTitleBar*>(window->GetChildByID(kKWWinGenTitleBarID));
    // The cast keeps a null pointer null, so a missing bar is caught here before it is used.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetWidth(), 300);
    EXPECT_EQ(bar->GetHeight(), 20);
    // The first button sits 4 pixels from the right end, 300 - 4 - 16 = 280, and the others follow
    // leftwards in steps of 16. The caption has to stop at the leftmost one, 248.
    EXPECT_EQ(bar->GetButton(0)->GetWindow()->GetLeft(), 280);
    EXPECT_EQ(bar->GetButton(1)->GetWindow()->GetLeft(), 264);
    EXPECT_EQ(bar->GetButton(2)->GetWindow()->GetLeft(), 248);
    EXPECT_EQ(bar->GetTextLimit(), 248);
    // 244 pixels: 31 characters and the ellipsis.
    EXPECT_EQ(std::string(bar->GetText().ToChar()),
              std::string("A caption far too long for the ") + "...");
    // Without the builder's image the buttons share a white 64 x 64 one, a row each.
    ASSERT_NE(buttonImage, nullptr);
    EXPECT_EQ(buttonImage->GetWidth(), 64u);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].top, 16);

    // Hiding the go-back button moves the minimise button into its place.
    part->SetGenFlag(kKWWinGenFlagGoBackVisible, false);
    EXPECT_EQ(bar->GetButton(2)->GetWindow()->GetLeft(), 264);
    EXPECT_EQ(bar->GetTextLimit(), 264);

    // The client rect starts below the bar.
    window->SetSize(200, 100);
    KWRect client{};
    part->GetClientRect(client);
    // The top is gutter, bar and gutter again: 4 + 20 + 4 = 28.
    ExpectRect(client, {4, 28, 196, 96});

    // With a title bar only the bar moves the window.
    Mouse(kKWWinMsgLButtonDown, 1, 50);
    Mouse(kKWWinMsgMouseMove, 11, 55);
    Mouse(kKWWinMsgLButtonUp, 11, 55);
    EXPECT_EQ(window->GetLeft(), 0);
    // This press lies within the bar, so the window follows by 10 and 5; the one before, on the
    // left frame, moved nothing.
    Mouse(kKWWinMsgLButtonDown, 50, 10);
    Mouse(kKWWinMsgMouseMove, 60, 15);
    Mouse(kKWWinMsgLButtonUp, 60, 15);
    EXPECT_EQ(window->GetLeft(), 10);
    EXPECT_EQ(window->GetTop(), 5);

    // The close button's click closes the window.
    manager.posted.clear();
    // Passes the click notification in by hand, with the close button's id; the outcome is the
    // same posted message as for Escape.
    EXPECT_TRUE(window->OnNotification(kKWWinBtnMsgClicked, kKWWinGenCloseID));
    ASSERT_FALSE(manager.posted.empty());
    EXPECT_EQ(manager.posted.back().second.type, kKWWinMsgDestroyWindow);
    builder->makeButton = nullptr;
}

TEST_F(GenericWindow, AFlatRectangleIdAlreadyTakenIsRefused)
{
    Place(0, 0, 100, 50);
    cKWRefPtr<cNotingWin> child(new cNotingWin(&manager, &log, "bar"));
    child->SetID(0x51);
    window->AddChild(child.get());
    // The id alone decides: the child that holds 0x51 is not a flat rectangle, yet the new one is
    // still refused.
    EXPECT_FALSE(part->AddFlatRect(0x51, 3, 0xe, {0, 0, 10, 10}));
    // Without the class nothing is made, and that is no failure.
    EXPECT_TRUE(part->AddFlatRect(0x52, 3, 0xe, {0, 0, 10, 10}));
    EXPECT_FALSE(window->HasChildWithID(0x52));
    // The first call takes the child away, so the second finds nothing under that id and reports
    // false.
    EXPECT_TRUE(part->DestroyChildByID(0x51));
    EXPECT_FALSE(part->DestroyChildByID(0x51));
}

} // namespace
