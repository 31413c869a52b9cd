/*
 * Sends mouse and flash messages straight to a button menu and its frame, then checks scroll
 * position, button cells, commands, sounds and painted pixels. The first fixture puts menu and
 * frame under the window manager and draws nothing; the second draws into a memory screen. The
 * frame's arrows scroll the menu as their notify target, and the menu's choices go on to a window
 * that notes them. In the first fixture the frame is laid out before the menu gets its area and
 * Init; teardown shuts down, unhooks and then releases.
 */
#include "app/VYRGameHelpers.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "gameui/common/cVYRWinButtonMenuFrame.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/SoundSystemStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/util/RectCompare.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Keeps the second argument of events with id 1 in the order they came; other events are accepted
// but leave no trace.
class cMenuSounds final : public cSoundServiceStandInBase
{
public:
    bool PostEventData(Uint32 eventId, Uint32 sound, Uint32, Uint32, Uint32) override
    {
        if (eventId == 1)
            played.push_back(sound);
        return true;
    }
    std::vector<Uint32> played;
};

// Colours as blended onto the screen, within a few steps per channel.
bool MenuNearColour(Uint32 a, Uint32 b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > 3)
            return false;
    return true;
}

// The caller holds the reference returned. Fill passes the pointer of a temporary, which lets go
// at the end of that statement, so the menu has to hold a reference of its own.
cKWRefPtr<cVYRButtonMenuItem> MenuItem(Uint32 id, Uint32 command, bool enabled = true)
{
    cKWRefPtr<cVYRButtonMenuItem> item(new cVYRButtonMenuItem());
    item->id = id;
    item->command = command;
    item->name = "Item";
    item->enabled = enabled;
    return item;
}

// Menus of 44-pixel buttons 5 apart under the program's window manager, inside a frame with
// the city view's measures, telling a noting window what was chosen.
class ButtonMenu : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        frameWork.AddSystemService(sounds.get());
        target = Make("target", 0, 0, 10, 10);
        target->onMsg = [this](const KWWinMsg& msg)
        {
            if (msg.type == kKWWinMsgNotify)
                chosen.push_back({static_cast<Uint32>(msg.word1), static_cast<Uint32>(msg.word2),
                                  static_cast<Uint32>(msg.word3)});
        };
        frame = new cVYRWinButtonMenuFrame(manager.get(), manager->GetKeyboardState());
        manager->GetMainWindow()->AddChild(frame.get());
        frame->Init();
        // Without a picture the frame still has measures: an arrow column 53 wide with arrows 25
        // high, a pointer 80 x 53 that overlaps the column by 4, and the given point 27 right of
        // and 29 below the pointer's corner. The frame is thus 80 - 4 + 53 = 129 wide.
        frame->SetFrameSkin(nullptr, 0x35, 0x19, 0x50, 0x35, 4, 0x1b, 0x1d);
        menu = new cVYRWinButtonMenu(manager.get(), manager->GetKeyboardState());
        menu->SetItemMetrics(44, 44, 5);
        menu->SetNotifyTarget(target);
    }
    // Also runs after tests that never called Fill, so the menu may be removed from a frame it was
    // never added to. The sound service stays registered until menu and frame are gone.
    void TearDown() override
    {
        menu->Shutdown();
        frame->RemoveChild(menu.get());
        menu.Reset();
        frame->Shutdown();
        manager->GetMainWindow()->RemoveChild(frame.get());
        frame.Reset();
        frameWork.RemoveSystemService(sounds.get());
        WinMgrServiceFixture::TearDown();
    }
    // The menu with the items in a frame of so many rows.
    void Fill(Uint32 count, Uint32 rows, Uint32 disabledId = 0)
    {
        // Ids start at 1, so row r holds id r + 1 and the default disabledId of 0 matches no item.
        for (Uint32 i = 1; i <= count; ++i)
            menu->AddItem(MenuItem(i, 0x4a2b2466, i != disabledId).get());
        // Each step feeds the next: the rows give the menu's size, the frame lays itself out
        // around it, and its content rectangle becomes the menu's area. Four rows need 4 * 49 - 5
        // = 191 pixels, which makes the frame 191 + 2 * 25 = 241 high. Init comes last, with area
        // and parent set.
        KWPoint size{};
        menu->GetSizeForRows(size, rows);
        frame->LayoutAround(size.x, size.y, 300, 400, 10, 560);
        KWRect content{};
        frame->GetContentRect(content);
        menu->SetAreaRect(content);
        frame->AddChild(menu.get());
        menu->Init();
    }
    // A button and its gap take 49 pixels: row 1 is hit at y 69, inside its button from 49 to 93.
    // Rows count from the top of the view, not from the first item.
    void MoveTo(Sint32 row) { menu->DoWinMsg(Mouse(kKWWinMsgMouseMove, 10, row * 49 + 20)); }
    void Click(Sint32 row)
    {
        MoveTo(row);
        menu->DoWinMsg(Mouse(kKWWinMsgLButtonDown, 10, row * 49 + 20));
        menu->DoWinMsg(Mouse(kKWWinMsgLButtonUp, 10, row * 49 + 20));
    }

    cKWRefPtr<cMenuSounds> sounds{new cMenuSounds()};
    cHookWin* target = nullptr;
    std::vector<std::vector<Uint32>> chosen;
    cKWRefPtr<cVYRWinButtonMenuFrame> frame;
    cKWRefPtr<cVYRWinButtonMenu> menu;
};

TEST_F(ButtonMenu, ScrollingStaysInsideTheItemsAndTellsTheFrameWhichArrowsWork)
{
    // The first row stays between 0 and items minus rows: 12 items in 4 rows stop at 8, and 3
    // items don't scroll at all. Up works once the first row is above 0, down while items remain
    // below: at 3, 3 + 4 = 7 is less than 12, so both work.
    const struct
    {
        Uint32 items, rows;
        Sint32 to, first;
        bool up, down;
    } cases[] = {
        {3, 4, 5, 0, false, false},  {12, 4, 20, 8, true, false}, {12, 4, 3, 3, true, true},
        {12, 4, -2, 0, false, true}, {0, 1, 1, 0, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.rows << " rows to " << c.to);
        menu->RemoveAll();
        frame->RemoveChild(menu.get());
        menu->Shutdown();
        Fill(c.items, c.rows);
        EXPECT_EQ(menu->GetVisibleRows(), static_cast<Sint32>(c.rows));
        menu->ScrollTo(c.to);
        EXPECT_EQ(menu->GetScrollPos(), c.first);
        EXPECT_EQ(frame->IsUpEnabled(), c.up);
        EXPECT_EQ(frame->IsDownEnabled(), c.down);
    }
}

TEST_F(ButtonMenu, TheSizeForRowsLeavesNoGapBelowTheLastButton)
{
    // Each row adds 49 and the last gap of 5 is left off: 3 * 49 - 5 = 142. No rows must give 0,
    // not -5, while the width stays 44.
    for (const auto& [rows, height] : {std::pair{0u, 0}, {1u, 44}, {3u, 142}, {8u, 387}})
    {
        KWPoint size{};
        menu->GetSizeForRows(size, rows);
        EXPECT_EQ(size.x, 44);
        EXPECT_EQ(size.y, height) << rows << " rows";
    }
}

TEST_F(ButtonMenu, AClickSendsTheItemsCommandAndADisabledItemIsRefused)
{
    Fill(4, 4, 3);
    Click(1);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], (std::vector<Uint32>{kVYRWinMsgButtonMenuChoice, 0x4a2b2466, 2}));
    EXPECT_EQ(menu->GetSelectedID(), 2u);
    // Row 1 is now both hovered and selected, and the hover wins: cell 3 rather than 2. Cell 1 is
    // the plain look and cell 0 the disabled one, which holds even under the mouse.
    EXPECT_EQ(menu->CellOf(1), 3) << "hovered";

    Click(2);
    EXPECT_EQ(chosen.size(), 1u) << "the disabled item sends nothing";
    EXPECT_EQ(menu->GetSelectedID(), 2u);
    EXPECT_EQ(menu->CellOf(2), 0);
    EXPECT_EQ(sounds->played, (std::vector<Uint32>{cVYRWinButtonMenu::kClickSound,
                                                   cVYRWinButtonMenu::kRefusedSound}));

    // Below the last item nothing is under the mouse.
    menu->ScrollTo(0);
    // A y of -30 lies above the first row, so the hover is cleared and row 1 drops from cell 3
    // back to its selected cell 2.
    menu->DoWinMsg(Mouse(kKWWinMsgMouseMove, 10, -30));
    EXPECT_EQ(menu->GetHoverItem(), nullptr);
    EXPECT_EQ(menu->CellOf(1), 2) << "selected";
}

// Only a press and release on the menu choose: the release of the press that opened the menu on
// its button, and moves and releases beside the menu, which it may be given while it holds the
// pointer, choose nothing.
TEST_F(ButtonMenu, OnlyAPressAndReleaseOnTheMenuChooseAnItem)
{
    Fill(4, 4);
    const struct
    {
        const char* what;
        Sint32 x, y;
        bool press;
    } refused[] = {{"a release without its press", 10, 20, false},
                   {"a press and release beside it", -40, 69, true},
                   {"a press and release right of it", menu->GetWidth() + 5, 69, true}};
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        menu->DoWinMsg(Mouse(kKWWinMsgMouseMove, c.x, c.y));
        if (c.press)
            menu->DoWinMsg(Mouse(kKWWinMsgLButtonDown, c.x, c.y));
        menu->DoWinMsg(Mouse(kKWWinMsgLButtonUp, c.x, c.y));
        EXPECT_TRUE(chosen.empty());
        // In this table the cases with a press are just those beside the menu, so the flag also
        // tells where no item may be hovered; the first point, 10, 20, lies on row 0.
        EXPECT_EQ(menu->GetHoverItem() == nullptr, c.press) << "nothing hovered beside it";
    }
    Click(1);
    EXPECT_EQ(chosen.size(), 1u) << "a press and release on an item chooses it";
}

TEST_F(ButtonMenu, TheWheelAndTheFramesArrowsScrollTheMenu)
{
    Fill(10, 4);
    // -600 is sent as the unsigned 64936, and the menu has to take it as signed to scroll down by
    // 2. The mouse stays at y 20 over the top row, which now shows the item with id 3.
    menu->DoWinMsg({kKWWinMsgMouseWheel, 10, 20, static_cast<Uint16>(-600)});
    EXPECT_EQ(menu->GetScrollPos(), 2);
    EXPECT_EQ(menu->GetHoverItem(), menu->FindItem(3)) << "the hover follows the content";
    frame->SetNotifyTarget(menu.get());
    // The arrow column takes the right 53 of the frame's 129 pixels, so x 119 is inside it; y 5
    // falls on the up arrow and 3 from the bottom on the down arrow. GetHover gives 1 for up, 2
    // for down and 0 for neither.
    const Sint32 column = frame->GetWidth() - 10;
    frame->DoWinMsg(Mouse(kKWWinMsgMouseMove, column, 5));
    EXPECT_EQ(frame->GetHover(), 1);
    frame->DoWinMsg(Mouse(kKWWinMsgLButtonDown, column, 5));
    EXPECT_EQ(menu->GetScrollPos(), 1) << "one step at once";
    // Called by hand, so no time has to pass. The scroll goes from 2 to 1 with the press, to 0
    // with the first repeat and no further with the second.
    frame->Repeat();
    EXPECT_EQ(menu->GetScrollPos(), 0);
    frame->Repeat();
    EXPECT_EQ(menu->GetScrollPos(), 0) << "the menu keeps its first row";
    frame->DoWinMsg(Mouse(kKWWinMsgLButtonUp, column, 5));
    frame->Repeat();
    frame->DoWinMsg(Mouse(kKWWinMsgMouseMove, column, frame->GetHeight() - 3));
    EXPECT_EQ(frame->GetHover(), 2);
    frame->DoWinMsg(Mouse(kKWWinMsgLButtonDown, column, frame->GetHeight() - 3));
    EXPECT_EQ(menu->GetScrollPos(), 1);
    frame->DoWinMsg(Mouse(kKWWinMsgLButtonUp, column, frame->GetHeight() - 3));
    frame->DoWinMsg(Mouse(kKWWinMsgMouseMove, 10, 5));
    EXPECT_EQ(frame->GetHover(), 0) << "the pointer is no arrow";
    EXPECT_FALSE(frame->ContainsPoint(10, 5)) << "clicks on the pointer go through";
    EXPECT_TRUE(frame->ContainsPoint(column, 5));
}

TEST_F(ButtonMenu, AFlashingItemAlternatesItsLookAndStopsAfterItsSteps)
{
    Fill(3, 3);
    ASSERT_TRUE(menu->FlashItem(2, 6, 250));
    EXPECT_FALSE(menu->FlashItem(9, 6, 250));
    std::vector<Sint32> looks;
    for (int step = 0; step < 7; ++step)
    {
        // Each message, sent by hand, makes one step. Six steps swap between cell 3 and the plain
        // cell 1 and, six being even, end on 1; the seventh message must change nothing.
        menu->DoWinMsg({kVYRWinMsgButtonMenuFlash, 0, 0, 0});
        looks.push_back(menu->CellOf(1));
    }
    EXPECT_EQ(looks, (std::vector<Sint32>{3, 1, 3, 1, 3, 1, 1}));
}

TEST_F(ButtonMenu, AfterRemovingTheItemsNothingIsHoveredOrSelected)
{
    Fill(3, 3);
    // The click leaves item 1 both hovered and selected, so RemoveAll has to forget it in both
    // places; the selected id then reads 0, which Fill gives to no item.
    Click(0);
    ASSERT_NE(menu->GetSelectedItem(), nullptr);
    menu->RemoveAll();
    EXPECT_EQ(menu->GetHoverItem(), nullptr);
    EXPECT_EQ(menu->GetSelectedItem(), nullptr);
    EXPECT_EQ(menu->GetSelectedID(), 0u);
    EXPECT_EQ(menu->GetCount(), 0u);
}

// The frame's pointer stays between its arrows at the given point, however low the menu.
TEST_F(ButtonMenu, TheFramePlacesItselfAroundThePointWithThePointerBetweenTheArrows)
{
    const struct
    {
        Sint32 menuHeight, y, maxY;
        Sint32 top, height;
    } cases[] = {
        // A menu lower than the pointer still gets the pointer's height.
        {10, 300, 560, 300 - 0x1d + 0x35 / 2 - (0x35 + 50) / 2, 0x35 + 50},
        // Near the bottom of the range it moves up to the range's end...
        {387, 450, 560, 560 - 437, 437},
        // ...but never so far that the pointer would overlap the down arrow, nor the up arrow
        // near the top.
        {387, 550, 560, 550 - 0x1d + 0x35 - 437 + 0x19, 437},
        {387, 40, 560, 40 - 0x1d - 0x19, 437},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.y);
        // For y 450, centring on the pointer gives a top of 450 - 29 + 26 - 218 = 229 and an end
        // of 666, so the frame moves up to 560 - 437 = 123. For y 550 that top would put the
        // pointer's end at 398 + 53 = 451, past the down arrow's start at 412, so the top becomes
        // 162. The frame then ends at 599, beyond maxY: the pointer's place outranks the range.
        frame->LayoutAround(44, c.menuHeight, 200, c.y, 10, c.maxY);
        EXPECT_EQ(frame->GetTop(), c.top);
        EXPECT_EQ(frame->GetHeight(), c.height);
        EXPECT_EQ(frame->GetLeft(), 200 - 0x1b);
        EXPECT_EQ(frame->GetWidth(), 0x50 - 4 + 0x35);
        EXPECT_EQ(frame->GetPointerTop(), c.y - 0x1d - c.top);
        EXPECT_GE(frame->GetPointerTop(), 0x19);
        EXPECT_LE(frame->GetPointerTop() + 0x35, c.height - 0x19);
        KWRect content{};
        frame->GetContentRect(content);
        EXPECT_EQ(content.bottom - content.top, c.menuHeight);
        // The menu is centred in the arrow column, which runs from 76 to 129: 129 - (53 + 44) / 2
        // - 1 = 80 leaves 4 pixels on its left and 5 on its right.
        EXPECT_EQ(content.left, frame->GetWidth() - (0x35 + 44) / 2 - 1);
    }
}

// Menus drawn into a memory screen: each item shows the cell of its state, and the balloon
// names the hovered item with its cost.
class ButtonMenuDrawing : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        builder->fonts[0x68963c4c] = font.get();
        cControlDrawWorld::SetUp();
        menu = new cVYRWinButtonMenu(&manager, manager.GetKeyboardState());
        // Rows are 12 apart, and the area's height of 34 is 3 * 12 - 2, so three rows fit exactly.
        // The corner at 4, 2 is the offset between mouse positions sent to the menu and pixels
        // read from the screen.
        menu->SetItemMetrics(10, 10, 2);
        menu->SetArea(4, 2, 14, 36);
        root->AddChild(menu.get());
        menu->Init();
        menu->Show();
    }
    void TearDown() override
    {
        menu->Shutdown();
        root->RemoveChild(menu.get());
        menu.Reset();
        cControlDrawWorld::TearDown();
    }
    // Four 10-pixel cells of the given colours.
    cKWRefPtr<cIKWBitmap> Looks(const std::array<Uint32, 4>& colours)
    {
        cKWRefPtr<cIKWBitmap> image;
        service->CreateContextBitmap(image.AsOutParam(), 40, 10, kKWPixelFormat_X8R8G8B8);
        for (Sint32 cell = 0; cell < 4; ++cell)
        {
            const KWRect area{cell * 10, 0, cell * 10 + 10, 10};
            image->Clear(colours[cell], &area);
        }
        return image;
    }

    cKWRefPtr<cCountedFontStandIn> font{new cCountedFontStandIn};
    cKWRefPtr<cVYRWinButtonMenu> menu;
};

TEST_F(ButtonMenuDrawing, EachButtonShowsTheCellOfItsState)
{
    constexpr std::array<Uint32, 4> kLooks = {0x101010, 0x404040, 0x808080, 0xc0c0c0};
    for (Uint32 id = 1; id <= 3; ++id)
    {
        cKWRefPtr<cVYRButtonMenuItem> item = MenuItem(id, 7, id != 3);
        item->image = Looks(kLooks);
        menu->AddItem(item.get());
    }
    // Clicks row 1 to select it, then moves up to row 0, so that hover and selection show on
    // different rows in one frame.
    menu->DoWinMsg({kKWWinMsgMouseMove, 5, 12 + 5, 0});
    menu->DoWinMsg({kKWWinMsgLButtonDown, 5, 12 + 5, 0});
    menu->DoWinMsg({kKWWinMsgLButtonUp, 5, 12 + 5, 0});
    menu->DoWinMsg({kKWWinMsgMouseMove, 5, 5, 0});
    Frame();
    // Row 0 hovered, row 1 selected, row 2 disabled; nothing in the gaps.
    EXPECT_TRUE(MenuNearColour(Pixel(9, 2 + 5), kLooks[3])) << std::hex << Pixel(9, 2 + 5);
    EXPECT_TRUE(MenuNearColour(Pixel(9, 14 + 5), kLooks[2])) << std::hex << Pixel(9, 14 + 5);
    EXPECT_TRUE(MenuNearColour(Pixel(9, 26 + 5), kLooks[0])) << std::hex << Pixel(9, 26 + 5);
    for (Uint32 look : kLooks)
        EXPECT_FALSE(MenuNearColour(Pixel(9, 2 + 11), look)) << "the gap between rows";
    menu->DoWinMsg({kKWWinMsgMouseLeave, 0, 0, 0});
    Frame();
    EXPECT_TRUE(MenuNearColour(Pixel(9, 2 + 5), kLooks[1])) << std::hex << Pixel(9, 2 + 5);
}

// The frame paints its arrow column and pointer from its picture; a skin without a picture keeps
// the same measures and paints nothing.
TEST_F(ButtonMenuDrawing, TheFramePaintsFromItsPictureAndWithoutOneNothing)
{
    constexpr Uint32 kFrameColour = 0x3060c0;
    cKWRefPtr<cIKWBitmap> picture;
    service->CreateContextBitmap(picture.AsOutParam(), 48, 20, kKWPixelFormat_X8R8G8B8);
    picture->Clear(kFrameColour, nullptr);
    const cKWRefPtr<cVYRWinButtonMenuFrame> frame(
        new cVYRWinButtonMenuFrame(&manager, manager.GetKeyboardState()));
    root->AddChild(frame.get());
    frame->Init();
    frame->Show();
    // Column 10 wide, arrows 4 high, pointer 8 x 12: a frame of 16 x 28 at (20, 2).
    frame->SetFrameSkin(picture.get(), 10, 4, 8, 12, 2, 0, 0);
    frame->LayoutAround(6, 20, 20, 10, 0, 60);
    KWRect area{};
    frame->GetScreenArea(area);
    ASSERT_EQ(area, (KWRect{20, 2, 36, 30}));
    KWRect content{};
    frame->GetContentRect(content);
    system->screen->Clear(0, nullptr);
    Frame();
    struct sPoint
    {
        const char* name;
        Uint32 x, y;
    };
    // One point inside each piece, in screen coordinates: the column runs from x 26 to 36 with an
    // arrow at each end, the pointer from 20, 10 to 28, 22. The fixture's menu ends at x 14 and
    // covers none of them.
    const sPoint painted[] = {
        {"up arrow", 31, 3}, {"strip", 31, 15}, {"down arrow", 31, 28}, {"pointer", 22, 14}};
    for (const sPoint& p : painted)
        EXPECT_TRUE(MenuNearColour(Pixel(p.x, p.y), kFrameColour))
            << p.name << ": " << std::hex << Pixel(p.x, p.y);

    frame->SetFrameSkin(nullptr, 10, 4, 8, 12, 2, 0, 0);
    frame->LayoutAround(6, 20, 20, 10, 0, 60);
    KWRect bare{};
    frame->GetScreenArea(bare);
    EXPECT_EQ(bare, area) << "the measures stay";
    KWRect bareContent{};
    frame->GetContentRect(bareContent);
    EXPECT_EQ(bareContent, content);
    system->screen->Clear(0, nullptr);
    Frame();
    for (const sPoint& p : painted)
        EXPECT_EQ(Pixel(p.x, p.y), 0u) << p.name;
    // TearDown knows only the menu, so the frame made here has to be taken down in the test.
    frame->Shutdown();
    root->RemoveChild(frame.get());
}

TEST_F(ButtonMenuDrawing, TheBalloonNamesTheHoveredItemWithItsCostBesideTheMenu)
{
    cKWRefPtr<cVYRButtonMenuItem> priced = MenuItem(1, 7);
    priced->cost = 250;
    priced->name = "Clinic";
    priced->description = "Heals the sick";
    menu->AddItem(priced.get());
    cKWRefPtr<cVYRButtonMenuItem> free = MenuItem(2, 7);
    free->name = "Tree";
    menu->AddItem(free.get());
    const cKWRefPtr<cVYRWinCommonWindow> balloon(
        new cVYRWinCommonWindow(&manager, manager.GetKeyboardState()));
    menu->SetTooltip(balloon.get());
    ASSERT_EQ(balloon->GetParent(), static_cast<cIKWWin*>(menu.get()));

    menu->DoWinMsg({kKWWinMsgMouseMove, 5, 5, 0});
    EXPECT_TRUE(balloon->IsVisible());
    cPXString money;
    VYRFormatMoney(250, money);
    EXPECT_EQ(std::string(balloon->GetTitle().ToChar()), "Clinic - " + std::string(money.ToChar()));
    EXPECT_EQ(std::string(balloon->GetText().ToChar()), "Heals the sick");
    // The anchor: right of the button by 16, at the row's middle, in screen coordinates.
    EXPECT_EQ(balloon->GetAnchor().x, 4 + 10 + 16);
    EXPECT_EQ(balloon->GetAnchor().y, 2 + 5);
    EXPECT_EQ(balloon->GetBounds().left, 4 + 10 + 16);
    // The balloon is the menu's child but stands where it was placed on the screen, beside the
    // menu rather than pushed off by the menu's corner, and is seen there.
    ASSERT_TRUE(balloon->IsInitialized());
    const cVYRWinCommonWindow::sPlacement& placed = balloon->GetPlacement();
    KWRect onScreen{};
    balloon->GetScreenArea(onScreen);
    EXPECT_EQ(onScreen, placed.window);
    EXPECT_GE(placed.body.left, 14) << "right of the menu";
    Frame();
    const Sint32 midX = (placed.body.left + placed.body.right) / 2;
    const Sint32 midY = (placed.body.top + placed.body.bottom) / 2;
    EXPECT_NE(Pixel(static_cast<Uint32>(midX), static_cast<Uint32>(midY)), 0u)
        << midX << "," << midY;

    menu->DoWinMsg({kKWWinMsgMouseMove, 5, 12 + 5, 0});
    EXPECT_EQ(std::string(balloon->GetTitle().ToChar()), "Tree") << "no cost, no money";
    EXPECT_EQ(balloon->GetAnchor().y, 2 + 12 + 5);
    menu->DoWinMsg({kKWWinMsgMouseMove, 5, 60, 0});
    EXPECT_FALSE(balloon->IsVisible());
}

} // namespace
