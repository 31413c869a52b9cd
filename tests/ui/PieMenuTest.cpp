/*
 * Drives a pie menu by direct window messages and checks its layout, hit testing, notifications
 * and closing. Remake() gives every test or case a new menu wired to the font, the notify target
 * and the root; items and settings go in next, and then the menu is opened. Mouse() takes offsets
 * from the hub centre and keeps the manager's cursor and the message in step, because the menu may
 * read either. Notes() hands over the notifications gathered so far and empties the list, so each
 * call shows only what happened since the last one.
 */
#include "tests/ui/PieMenuSupport.h"
#include "tests/ui/ValueControlSupport.h"
#include "tests/ui/WindowTestSupport.h"

#include "ui/controls/KWWinPieMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The middle of the 800 x 600 parent, away from the edges near which an opened menu is moved
// inside.
constexpr Sint32 kPiePopupX = 400;
constexpr Sint32 kPiePopupY = 300;

// A menu under a stand-in manager, in an 800 x 600 parent, with a font of 8 x 10 pixels a byte.
class PieMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = new cNotingWin(&manager, nullptr, "root");
        root->SetArea(0, 0, 800, 600);
        root->Init();
        manager.mainWindow = root.get();
        target = new cValueNoteWin(&manager);
        Remake();
    }
    void TearDown() override
    {
        menu.Reset();
        target.Reset();
        root->Shutdown();
        root.Reset();
    }
    void Remake()
    {
        // Null on the first call, from SetUp. Later the old menu leaves the root before its
        // reference is replaced, so two menus never share the parent.
        if (menu && menu->GetParent())
            root->RemoveChild(menu.get());
        menu = new KWWinPieMenu(&manager, manager.GetKeyboardState());
        // A bare pointer into the current menu, so it has to be fetched again with each new one.
        part = menu->GetMenuInterface();
        part->SetFont(&font);
        menu->SetNotifyTarget(target.get());
        root->AddChild(menu.get());
        target->notes.clear();
    }
    void AddItems(int count)
    {
        // Labels up to i9 have two bytes and make items 22 wide; i10 has three and makes one 30
        // wide.
        for (int i = 0; i < count; ++i)
            part->AddItem(("i" + std::to_string(i)).c_str(), nullptr);
    }
    // Opens at the popup point with the pointer on the centre.
    void Open(bool clickMode, Sint32 closeMode = 1, Sint32 x = kPiePopupX, Sint32 y = kPiePopupY)
    {
        manager.cursor[0] = x;
        manager.cursor[1] = y;
        part->Open(x, y, clickMode, closeMode);
        // Opening sends a highlight of its own. It is dropped here, so Notes() begins with what
        // the test does next.
        target->notes.clear();
    }
    // A point given from the hub centre, in the menu's coordinates.
    Sint32 X(Sint32 dx) { return part->GetCentreX() + dx; }
    Sint32 Y(Sint32 dy) { return part->GetCentreY() + dy; }
    void Mouse(Uint32 type, Sint32 dx, Sint32 dy)
    {
        // The cursor is given around the popup point and the message around the centre inside the
        // menu; both mean the same spot.
        manager.cursor[0] = part->GetPopupX() + dx;
        manager.cursor[1] = part->GetPopupY() + dy;
        // Points left of or above the menu are negative and travel as 16-bit patterns: -65 goes
        // out as 65471.
        menu->DoWinMsg({type, Uint16(Sint16(X(dx))), Uint16(Sint16(Y(dy))), 0});
    }
    // The notifications as (code, data 2), data 2 of the menu's own written as 1.
    std::vector<std::pair<Uint32, Uint32>> Notes()
    {
        std::vector<std::pair<Uint32, Uint32>> out;
        // Notification data has 32 bits, so the menu's address is cut to the same width before the
        // two are compared.
        const Uint32 self =
            Uint32(reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(menu.get())));
        for (const tValueNote& note : target->notes)
        {
            EXPECT_EQ(note[0], kKWWinMsgNotify);
            EXPECT_EQ(note[3], 0u);
            // Moves are dropped, and the menu's address, different on every run, becomes 1 so that
            // the expected lists can be constants.
            if (note[1] != kKWWinPieMsgMouseMove)
                out.emplace_back(note[1], note[2] == self ? 1u : note[2]);
        }
        target->notes.clear();
        return out;
    }

    // The manager and the font come before the windows that use them, so they are destroyed after
    // them.
    cPieWinMgr manager;
    cPieTestFont font;
    cKWRefPtr<cNotingWin> root;
    cKWRefPtr<cValueNoteWin> target;
    cKWRefPtr<KWWinPieMenu> menu;
    cIKWWinPieMenu* part = nullptr;
};

using tPieNotes = std::vector<std::pair<Uint32, Uint32>>;

TEST_F(PieMenu, ArrangePlacesItemsByOctantAroundTheHub)
{
    AddItems(2);
    ASSERT_TRUE(part->Arrange());
    // Items 2 x 8 + 6 wide, 16 high, at the axis distance 40 up and down; margins of 4.
    EXPECT_EQ(menu->GetSectorCount(), 2u);
    // 15 is the margin of 4 plus half of 22; 60 is the margin of 4, the height of 16 and the
    // distance of 40. The item below therefore starts at 60 + 40 = 100.
    EXPECT_EQ(part->GetCentreX(), 15);
    EXPECT_EQ(part->GetCentreY(), 60);
    EXPECT_EQ(menu->GetWidth(), 0) << "Arrange only computes the size";
    // Kept as a reference, so the checks after ClearItems and AddItems read the menu's new items.
    const auto& items = menu->GetItems();
    EXPECT_EQ((tValueRect{items[0].x, items[0].y, items[0].width, items[0].height}),
              (tValueRect{4, 4, 22, 16}));
    EXPECT_EQ((tValueRect{items[1].x, items[1].y, items[1].width, items[1].height}),
              (tValueRect{4, 100, 22, 16}));
    // Item angles run anticlockwise from the right: a quarter turn is up, three quarters are down.
    EXPECT_FLOAT_EQ(items[0].angle, float(M_PI / 2));
    EXPECT_FLOAT_EQ(items[1].angle, float(3 * M_PI / 2));
    // The menu was never opened, so its popup point is still 0, 0 and the centred area reaches
    // into negative coordinates.
    ASSERT_TRUE(part->Rearrange());
    EXPECT_EQ(ValueRect(*menu->GetAreaRef()), (tValueRect{-15, -60, 15, 60}))
        << "centred on the popup point, not kept inside";

    // Eleven items: 8 and 10 stack above item 0, 9 below item 4.
    part->ClearItems();
    AddItems(11);
    part->Arrange();
    // The sectors stop at eight; further items share a direction with an earlier one.
    EXPECT_EQ(menu->GetSectorCount(), 8u);
    EXPECT_EQ(items[8].y, items[0].y - 16);
    EXPECT_EQ(items[10].y, items[8].y - 16);
    EXPECT_EQ(items[9].y, items[4].y + items[4].height);
    EXPECT_EQ(items[8].x, items[0].x);
    EXPECT_FLOAT_EQ(items[8].angle, float(3 * M_PI));
    EXPECT_FLOAT_EQ(items[9].angle, float(M_PI));
}

TEST_F(PieMenu, TheDeadZoneDefaultsFromTheHub)
{
    AddItems(1);
    part->Arrange();
    EXPECT_EQ(part->GetDeadZoneRadius(), 8) << "no hub";

    // A new menu, whose dead zone no Arrange has filled in yet.
    Remake();
    const cKWRefPtr<cKWBitmap> hub = ValueCellStrip(1, 1, 40, 24);
    part->SetHubImage(hub.get());
    part->Arrange();
    // Half the hub's width of 40, in place of the 8 used without a hub.
    EXPECT_EQ(part->GetDeadZoneRadius(), 20);
    EXPECT_EQ(ValueRect(menu->GetHubRect()),
              (tValueRect{part->GetCentreX() - 20, part->GetCentreY() - 12, part->GetCentreX() + 20,
                          part->GetCentreY() + 12}));

    Remake();
    part->SetDeadZoneRadius(5);
    part->Arrange();
    EXPECT_EQ(part->GetDeadZoneRadius(), 5) << "a radius set before stays";
}

TEST_F(PieMenu, HitTestByDirectionDistanceAndRectangle)
{
    struct sCase
    {
        const char* what;
        std::function<void(cIKWWinPieMenu*)> setUp;
        Sint32 dx, dy;
        Sint32 expected;
    };
    auto items = [](int count, Uint32 rotation = 0)
    {
        // Captured by value, since the returned function runs long after this call has ended.
        return [count, rotation](cIKWWinPieMenu* menu)
        {
            for (int i = 0; i < count; ++i)
                menu->AddItem("ab", nullptr);
            menu->SetRotation(rotation);
        };
    };
    auto then =
        [](std::function<void(cIKWWinPieMenu*)> first, std::function<void(cIKWWinPieMenu*)> second)
    {
        // The second step works on what the first has added: EnableItem ignores an index that has
        // no item yet.
        return [=](cIKWWinPieMenu* menu)
        {
            first(menu);
            second(menu);
        };
    };
    // Offsets are from the hub centre with y growing downwards; -1 means no item. With a distance
    // of -8 item 0 covers 8 pixels above and below the centre, so 10, 7 (12.2 away) hits it
    // although the direction points down to item 1, while the dead zone of 8 still wins at 0, -3.
    // Of eleven items, number 0 ends 56 above the centre, 8 covers 56 to 72 and 10 covers 72 to
    // 88, hence the probes at 60 and 76.
    const sCase cases[] = {
        {"two items: up", items(2), 30, -80, 0},
        {"two items: down", items(2), -30, 80, 1},
        {"two items, rotation 2: right", items(2, 2), 90, 10, 0},
        {"two items, rotation 2: left", items(2, 2), -90, -10, 1},
        {"five of eight: up", items(5), 0, -100, 0},
        {"five of eight: up-right", items(5), 70, -70, 1},
        {"five of eight: right", items(5), 100, 0, 2},
        {"five of eight: down-right", items(5), 70, 70, 3},
        {"five of eight: down", items(5), 0, 100, 4},
        {"five of eight: the empty down-left", items(5), -70, 70, -1},
        {"five of eight: the empty left", items(5), -100, 0, -1},
        {"no items", items(0), 0, -100, -1},
        {"the centre", items(2), 0, 0, -1},
        {"the dead zone's edge", items(2), 0, -8, -1},
        {"just outside it", items(2), 0, -9, 0},
        // Item 0 pulled over the hub: its rectangle covers the centre.
        {"an item over the centre, in the dead zone",
         then(items(2), [](cIKWWinPieMenu* m) { m->SetItemDistances(-8, 20); }), 0, -3, -1},
        {"an item over the centre, at the centre",
         then(items(2), [](cIKWWinPieMenu* m) { m->SetItemDistances(-8, 20); }), 0, 0, -1},
        {"an item's rectangle wins over its sector",
         then(items(2), [](cIKWWinPieMenu* m) { m->SetItemDistances(-8, 20); }), 10, 7, 0},
        {"disabled: not by sector",
         then(items(4), [](cIKWWinPieMenu* m) { m->EnableItem(1, false); }), 100, 0, -1},
        {"disabled: not by rectangle",
         then(items(4), [](cIKWWinPieMenu* m) { m->EnableItem(1, false); }), 45, 0, -1},
        {"an index out of range is ignored",
         then(items(4), [](cIKWWinPieMenu* m) { m->EnableItem(9, false); }), 100, 0, 1},
        {"inside the maximum radius",
         then(items(2), [](cIKWWinPieMenu* m) { m->SetMaxRadius(100); }), 0, -99, 0},
        {"beyond the maximum radius",
         then(items(2), [](cIKWWinPieMenu* m) { m->SetMaxRadius(100); }), 0, -101, -1},
        {"eleven items: a stacked one by its rectangle", items(11), 0, -60, 8},
        {"eleven items: the next one above it", items(11), 0, -76, 10},
    };
    for (const sCase& c : cases)
    {
        // Rotation, distances, radius and disabled items belong to the menu, so each case needs a
        // new one.
        Remake();
        c.setUp(part);
        manager.cursor[0] = kPiePopupX;
        manager.cursor[1] = kPiePopupY;
        part->Popup(kPiePopupX, kPiePopupY, false, 1);
        // X() and Y() are read only after Popup, because the centre is known once the items are
        // arranged.
        EXPECT_EQ(part->HitTest(X(c.dx), Y(c.dy)), c.expected) << c.what;
    }

    // Distance and angle of the last test; the dead zone zeroes the angle.
    Remake();
    AddItems(2);
    part->Popup(kPiePopupX, kPiePopupY, false, 1);
    part->HitTest(X(30), Y(-40));
    EXPECT_FLOAT_EQ(part->GetLastDistance(), 50.0f);
    // Unlike the item angles, this one is measured from straight up towards the right: 30 across
    // and 40 up give about 0.64.
    EXPECT_FLOAT_EQ(part->GetLastAngle(), std::atan2(30.0f, 40.0f));
    // 3, 4 is 5 away, inside the dead zone of 8: the distance is kept but the angle becomes 0.
    part->HitTest(X(3), Y(4));
    EXPECT_FLOAT_EQ(part->GetLastDistance(), 5.0f);
    EXPECT_EQ(part->GetLastAngle(), 0.0f);
}

TEST_F(PieMenu, SetHighlightClampsAndNotifies)
{
    AddItems(3);
    const struct
    {
        // With three items 7 is cut to the last index and -5 raised to 0, but -1 is kept, as it
        // stands for no highlight.
        Sint32 asked, expected;
    } cases[] = {{7, 2}, {-5, 0}, {-1, -1}, {1, 1}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(part->SetHighlight(c.asked, false));
        EXPECT_EQ(part->GetHighlight(), c.expected) << c.asked;
    }
    // One notification for each of the four calls, including the one that clears the highlight.
    EXPECT_EQ(Notes(), (tPieNotes(4, {kKWWinPieMsgHighlight, 1})));
    part->Arrange();
    part->SetHighlight(1, false);
    // The centre of a 22 x 16 item in the menu's coordinates; Arrange has to run first to place
    // it.
    EXPECT_EQ(part->GetHighlightCentreX(), menu->GetItems()[1].x + 11);
    EXPECT_EQ(part->GetHighlightCentreY(), menu->GetItems()[1].y + 8);
    part->ClearItems();
    EXPECT_EQ(part->GetHighlight(), -1);
    part->SetHighlight(4, false);
    EXPECT_EQ(part->GetHighlight(), -1) << "nothing to highlight";
    EXPECT_EQ(part->GetHighlightCentreX(), 0);

    // Without a notify target nothing is sent.
    target->notes.clear();
    menu->SetNotifyTarget(nullptr);
    part->SetHighlight(0, true);
    EXPECT_TRUE(target->notes.empty());
}

TEST_F(PieMenu, PressDragAndReleaseCommitsTheItemUnderThePointer)
{
    AddItems(4);
    Open(false);
    EXPECT_EQ(manager.capture, menu.get());
    EXPECT_TRUE(part->IsShown());
    // Of four items, number 1 lies to the right. The slight drop of 5 does not change the sector.
    Mouse(kKWWinMsgMouseMove, 80, 5);
    EXPECT_EQ(part->GetHighlight(), 1);
    Mouse(kKWWinMsgLButtonUp, 80, 5);
    // The release highlights the item under the pointer once more before it reports the choice.
    EXPECT_EQ(Notes(), (tPieNotes{{kKWWinPieMsgHighlight, 1},
                                  {kKWWinPieMsgHighlight, 1},
                                  {kKWWinPieMsgChosen, 1}}));
    EXPECT_FALSE(part->IsShown()) << "a committed choice closes a non-modal menu";
}

TEST_F(PieMenu, AReleaseInTheDeadZoneSwitchesToClickMode)
{
    const struct
    {
        const char* what;
        Uint32 commitOnPress;
        Sint32 dx, dy;
        tPieNotes afterPress;
        // Checked only when the release is what commits.
        tPieNotes afterRelease;
    } cases[] = {
        {"the press commits",
         1,
         0,
         80,
         {{kKWWinPieMsgHighlight, 1}, {kKWWinPieMsgHighlight, 1}, {kKWWinPieMsgChosen, 1}},
         {}},
        {"a press on nothing cancels",
         1,
         -80,
         70,
         {{kKWWinPieMsgHighlight, 1}, {kKWWinPieMsgCancelled, 1}},
         {}},
        {"with commit on release the press only moves",
         0,
         0,
         80,
         {{kKWWinPieMsgHighlight, 1}},
         {{kKWWinPieMsgHighlight, 1}, {kKWWinPieMsgChosen, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Remake();
        AddItems(5);
        part->SetCommitOnPress(c.commitOnPress);
        Open(false, 0);
        // 2, 3 is about 3.6 from the centre, inside the dead zone of 8, so neither the move nor
        // the release picks anything and the menu stays open.
        Mouse(kKWWinMsgMouseMove, 2, 3);
        Mouse(kKWWinMsgLButtonUp, 2, 3);
        EXPECT_TRUE(menu->IsClickMode());
        EXPECT_TRUE(Notes().empty()) << "nothing committed in the dead zone";
        // Five items are laid out in eight sectors: straight down is item 4, while down-left is
        // empty, so a press there has nothing to choose.
        Mouse(kKWWinMsgLButtonDown, c.dx, c.dy);
        EXPECT_EQ(Notes(), c.afterPress);
        Mouse(kKWWinMsgLButtonUp, c.dx, c.dy);
        if (!c.afterRelease.empty())
            EXPECT_EQ(Notes(), c.afterRelease);
    }
}

TEST_F(PieMenu, OpenedNearTheCornerItMovesInsideAndFollowsTheLiveCursor)
{
    AddItems(4);
    // Four items make a menu of 132 x 120 with its centre at 66, 60. Opened at 5, 5 it would start
    // at -61, -55, so it is moved to 0, 0.
    Open(false, 1, 5, 5);
    EXPECT_EQ(part->GetWindowLeft(), 0);
    EXPECT_EQ(part->GetWindowTop(), 0);
    EXPECT_EQ(menu->GetLeft(), 0);
    EXPECT_EQ(part->GetPopupX(), part->GetCentreX()) << "the popup point is the new centre";
    EXPECT_EQ(part->GetPopupY(), part->GetCentreY());

    // While moved, the record's point is ignored for the cursor the manager reports.
    manager.cursor[0] = part->GetCentreX() + 80;
    manager.cursor[1] = part->GetCentreY();
    // 1, 1 would point up and to the left; item 1 is found only through the cursor, which stands
    // 80 to the right.
    menu->DoWinMsg({kKWWinMsgMouseMove, 1, 1, 0});
    EXPECT_EQ(part->GetHighlight(), 1);
    // The release of a moved menu keeps it open in click mode; the next moves use the record.
    menu->DoWinMsg({kKWWinMsgLButtonUp, 1, 1, 0});
    EXPECT_TRUE(menu->IsClickMode());
    EXPECT_TRUE(part->IsShown());
    // The manager's cursor still stands to the right, so a highlight on item 2, straight down, can
    // only come from the message.
    menu->DoWinMsg({kKWWinMsgMouseMove, Uint16(X(0)), Uint16(Y(80)), 0});
    EXPECT_EQ(part->GetHighlight(), 2);

    // The bottom-right corner moves it the other way.
    Remake();
    AddItems(4);
    Open(false, 1, 795, 598);
    EXPECT_EQ(part->GetWindowLeft() + menu->GetWidth(), 800);
    EXPECT_EQ(part->GetWindowTop() + menu->GetHeight(), 600);
}

TEST_F(PieMenu, KeysEscapeAndLeavingTheMaximumRadius)
{
    AddItems(3);
    Open(true);
    menu->DoWinMsg({kKWWinMsgChar, 0xe9, 0, 0});
    menu->DoWinMsg({kKWWinMsgKeyDown, 65, 0, 0});
    // The character arrives sign-extended from 8 bits, 0xe9 as 0xffffffe9, while the key code 65
    // passes unchanged.
    EXPECT_EQ(Notes(), (tPieNotes{{kKWWinPieMsgChar, 0xffffffe9}, {kKWWinPieMsgKey, 65}}));
    EXPECT_TRUE(menu->DoWinMsg({kKWWinMsgKeyDown, 0x1b, 0, 0}));
    EXPECT_EQ(part->GetHighlight(), -1);
    // Escape reports its key code as the data where other cancels give the menu, and clearing the
    // highlight sends no notification of its own.
    EXPECT_EQ(Notes(), (tPieNotes{{kKWWinPieMsgCancelled, 0x1b}}));
    EXPECT_FALSE(part->IsShown());

    Remake();
    AddItems(3);
    part->SetMaxRadius(100);
    part->SetCloseWhenOutside(1);
    Open(false);
    Mouse(kKWWinMsgMouseMove, 0, -100);
    // Reading the notes also empties them, so the next check sees the move to 101 alone.
    EXPECT_TRUE(Notes().size() == 1u) << "still inside at 100";
    Mouse(kKWWinMsgMouseMove, 0, -101);
    EXPECT_EQ(Notes(), (tPieNotes{{kKWWinPieMsgHighlight, 1},
                                  {kKWWinPieMsgHighlight, 1},
                                  {kKWWinPieMsgCancelled, 1}}));
    EXPECT_FALSE(part->IsShown());
}

TEST_F(PieMenu, TrackPopupRunsModallyAndAnswersTheChoice)
{
    const struct
    {
        const char* what;
        std::function<void()> input;
        Sint32 result;
    } cases[] = {
        {"a drag to the right item",
         [&]
         {
             // Of five items in eight sectors, number 2 lies to the right; 70 down-left, in the
             // last case, is an empty sector.
             Mouse(kKWWinMsgMouseMove, 90, 0);
             Mouse(kKWWinMsgLButtonUp, 90, 0);
         },
         2},
        {"Escape",
         [&] {
             menu->DoWinMsg({kKWWinMsgKeyDown, 0x1b, 0, 0});
         },
         -1},
        {"a release on nothing", [&] { Mouse(kKWWinMsgLButtonUp, -70, 70); }, -1},
    };
    for (const auto& c : cases)
    {
        Remake();
        AddItems(5);
        // DoModal answers the latest entry, so a result left from the case before would hide a
        // missing one.
        manager.endedModal.clear();
        manager.modalLoop = [&] { c.input(); };
        manager.cursor[0] = kPiePopupX;
        manager.cursor[1] = kPiePopupY;
        EXPECT_EQ(part->TrackPopup(kPiePopupX, kPiePopupY, false, 1), c.result) << c.what;
        ASSERT_EQ(manager.endedModal.size(), 1u) << c.what;
        EXPECT_EQ(manager.endedModal[0].first, menu.get()) << c.what;
        // The modal mark outlasts the run, while the armed state is gone by the time TrackPopup
        // answers.
        EXPECT_TRUE(menu->IsModal()) << c.what;
        EXPECT_FALSE(menu->IsArmed()) << c.what;
    }
}

TEST_F(PieMenu, ItemChildrenJoinTheParentWhileOpen)
{
    cKWRefPtr<cNotingWin> child(new cNotingWin(&manager, nullptr, "child"));
    child->SetArea(0, 0, 30, 12);
    part->AddItem("", static_cast<cIKWWin*>(child.get()));
    part->AddItem("b", nullptr);
    // Set before opening and passed on to the item's window, which is found disabled below.
    part->EnableItem(0, false);
    Open(false, 0);
    // The window becomes a child of the menu's parent and not of the menu, so its position is the
    // menu's origin plus that of the item.
    EXPECT_EQ(child->GetParent(), root.get());
    EXPECT_EQ(child->GetLeft(), part->GetWindowLeft() + menu->GetItems()[0].x);
    EXPECT_EQ(child->GetWidth(), 30);
    EXPECT_EQ(menu->GetItems()[0].width, 30) << "measured by its window";
    EXPECT_FALSE(child->IsEnabled());
    part->CloseIfNeeded();
    // Closing takes the item's window out of the parent again.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_FALSE(part->IsShown());
    EXPECT_TRUE(menu->IsVisible()) << "hiding the menu is the caller's";
}

} // namespace
