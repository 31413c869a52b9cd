#include "gameui/common/cVYRWinButtonMenu.h"
#include "gameui/common/cVYRWinButtonMenuFrame.h"
#include "tests/ui/SoundSystemStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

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
        frame->SetFrameSkin(nullptr, 0x35, 0x19, 0x50, 0x35, 4, 0x1b, 0x1d);
        menu = new cVYRWinButtonMenu(manager.get(), manager->GetKeyboardState());
        menu->SetItemMetrics(44, 44, 5);
        menu->SetNotifyTarget(target);
    }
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
        for (Uint32 i = 1; i <= count; ++i)
            menu->AddItem(MenuItem(i, 0x4a2b2466, i != disabledId).get());
        KWPoint size{};
        menu->GetSizeForRows(size, rows);
        frame->LayoutAround(size.x, size.y, 300, 400, 10, 560);
        KWRect content{};
        frame->GetContentRect(content);
        menu->SetAreaRect(content);
        frame->AddChild(menu.get());
        menu->Init();
    }
    void MoveTo(Sint32 row) { menu->DoWinMsg(Mouse(kKWWinMsgMouseMove, 10, row * 49 + 20)); }
    void Click(Sint32 row)
    {
        MoveTo(row);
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
    EXPECT_EQ(menu->CellOf(1), 3) << "hovered";

    Click(2);
    EXPECT_EQ(chosen.size(), 1u) << "the disabled item sends nothing";
    EXPECT_EQ(menu->GetSelectedID(), 2u);
    EXPECT_EQ(menu->CellOf(2), 0);
    EXPECT_EQ(sounds->played, (std::vector<Uint32>{cVYRWinButtonMenu::kClickSound,
                                                   cVYRWinButtonMenu::kRefusedSound}));

    // Below the last item nothing is under the mouse.
    menu->ScrollTo(0);
    menu->DoWinMsg(Mouse(kKWWinMsgMouseMove, 10, -30));
    EXPECT_EQ(menu->GetHoverItem(), nullptr);
    EXPECT_EQ(menu->CellOf(1), 2) << "selected";
}

TEST_F(ButtonMenu, TheWheelAndTheFramesArrowsScrollTheMenu)
{
    Fill(10, 4);
    menu->DoWinMsg({kKWWinMsgMouseWheel, 10, 20, static_cast<Uint16>(-600)});
    EXPECT_EQ(menu->GetScrollPos(), 2);
    EXPECT_EQ(menu->GetHoverItem(), menu->FindItem(3)) << "the hover follows the content";
    frame->SetNotifyTarget(menu.get());
    const Sint32 column = frame->GetWidth() - 10;
    frame->DoWinMsg(Mouse(kKWWinMsgMouseMove, column, 5));
    EXPECT_EQ(frame->GetHover(), 1);
    frame->DoWinMsg(Mouse(kKWWinMsgLButtonDown, column, 5));
    EXPECT_EQ(menu->GetScrollPos(), 1) << "one step at once";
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
        menu->DoWinMsg({kVYRWinMsgButtonMenuFlash, 0, 0, 0});
        looks.push_back(menu->CellOf(1));
    }
    EXPECT_EQ(looks, (std::vector<Sint32>{3, 1, 3, 1, 3, 1, 1}));
}

TEST_F(ButtonMenu, AfterRemovingTheItemsNothingIsHoveredOrSelected)
{
    Fill(3, 3);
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
        EXPECT_EQ(content.left, frame->GetWidth() - (0x35 + 44) / 2 - 1);
    }
}

} // namespace
