#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/LayoutTestSupport.h"
#include "tests/ui/ValueControlSupport.h"
#include "tests/ui/WinMgrStandIn.h"

#include "framework/cKWFrameWork.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinOptGrp.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Native colours are the bytes packed as 0x00RRGGBB.
class cOptGrpDisplay final : public cGraphicSystemStandIn
{
public:
    cOptGrpDisplay() { format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8); }
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        return (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
    }
};

class cOptGrpFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 10; }
    Uint32 GetColor() override { return 0x00112233; }
};

// A real builder as the framework's service making the title and the radio buttons.
class OptionGroup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(display.get());
        frameWork.AddSystemService(windows.get());
        frameWork.AddSystemService(builder.get());
        builder->Init();
        builder->SetFontStyle(kKWFontStyleCheckButton, font.get());
        target = new cValueNoteWin(windows.get());
        // With the framework's manager, like the builder's windows.
        group = new KWWinOptGrp();
        group->SetID(40);
        group->SetNotifyTarget(target.get());
        group->SetCaption(cPXString("Pick"));
        part = group->GetOptGrpInterface();
    }
    void TearDown() override
    {
        group.Reset();
        target.Reset();
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(windows.get());
        frameWork.RemoveSystemService(display.get());
        KWSetFrameWork(nullptr);
    }
    bool Add(Uint32 id) { return part->AddOption(id, cPXString("Option"), 0, nullptr, nullptr); }
    bool Checked(Uint32 id)
    {
        cIKWWinBtn* button = nullptr;
        if (!part->GetOption(id, button))
            return false;
        const bool checked = button->IsChecked();
        button->Release();
        return checked;
    }
    // Hands the group what was posted to it, as the manager's next pass would.
    void DeliverToGroup()
    {
        std::vector<std::pair<cIKWWin*, KWWinMsg>> queue;
        queue.swap(windows->posted);
        for (const auto& [window, msg] : queue)
        {
            if (window == static_cast<cIKWWin*>(group.get()))
                group->DoWinMsg(msg);
            else
                windows->posted.emplace_back(window, msg);
        }
    }
    std::vector<tValueNote> Posted()
    {
        std::vector<tValueNote> notes;
        for (const auto& [window, msg] : windows->posted)
            if (window == target.get())
                notes.push_back({msg.type, Uint32(msg.word1), Uint32(msg.word2), Uint32(msg.word3)});
        windows->posted.clear();
        return notes;
    }
    static tValueNote Selected(Uint32 id)
    {
        return {kKWWinMsgNotify, kKWWinOptGrpSelectionNotification, 40, id};
    }
    cKWRefPtr<cIKWWinText> Title()
    {
        cKWRefPtr<cIKWWinText> title;
        group->GetChildByIDAs(kKWWinOptGrpTitleID, kKWWinTextIID, title.AsPPVoid());
        return title;
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cOptGrpDisplay> display{new cOptGrpDisplay()};
    cKWRefPtr<cTestWinMgr> windows{new cTestWinMgr()};
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cOptGrpFont> font{new cOptGrpFont()};
    cKWRefPtr<cValueNoteWin> target;
    cKWRefPtr<KWWinOptGrp> group;
    cIKWWinOptGrp* part = nullptr;
};

TEST_F(OptionGroup, AddsOptionsOnlyUnderFreshIdsWithAButtonFont)
{
    EXPECT_FALSE(part->AddOption(0, cPXString("None"), 0, nullptr, nullptr));
    EXPECT_TRUE(Add(10));
    EXPECT_FALSE(part->AddOption(10, cPXString("Again"), 0, nullptr, nullptr));
    cIKWWinBtn* button = nullptr;
    ASSERT_TRUE(part->GetOption(10, button));
    EXPECT_TRUE(button->GetBtnFlag(kKWWinBtnFlagShowCaption));
    EXPECT_STREQ(button->GetWindow()->GetCaption().ToChar(), "Option");
    button->Release();
    // Item captions off apply to options added later.
    part->SetStyleFlag(kKWWinOptGrpFlagItemCaptions, false);
    EXPECT_TRUE(Add(11));
    ASSERT_TRUE(part->GetOption(11, button));
    EXPECT_FALSE(button->GetBtnFlag(kKWWinBtnFlagShowCaption));
    button->Release();

    // Without any font style in the builder a new group has no button font.
    builder->SetFontStyle(kKWFontStyleCheckButton, nullptr);
    const cKWRefPtr<KWWinOptGrp> bare(new KWWinOptGrp());
    EXPECT_FALSE(bare->GetOptGrpInterface()->AddOption(5, cPXString("X"), 0, nullptr, nullptr));
    EXPECT_FALSE(bare->Init());
}

TEST_F(OptionGroup, SelectionChecksOneButtonAndPostsEachTime)
{
    ASSERT_TRUE(Add(10));
    ASSERT_TRUE(Add(11));
    EXPECT_TRUE(part->SetSelection(10));
    EXPECT_EQ(Posted(), (std::vector<tValueNote>{Selected(10)}));
    // A click of 11 from the button itself.
    ASSERT_TRUE(static_cast<KWWinBtn*>(group->GetChildByID(11))->NotifyClick());
    DeliverToGroup();
    EXPECT_FALSE(Checked(10));
    EXPECT_TRUE(Checked(11));
    EXPECT_EQ(part->GetSelection(), 11u);
    EXPECT_EQ(Posted(), (std::vector<tValueNote>{Selected(11)}));
    // The same option again posts again.
    EXPECT_TRUE(group->OnNotification(kKWWinBtnMsgClicked, 11));
    EXPECT_EQ(Posted(), (std::vector<tValueNote>{Selected(11)}));
    EXPECT_FALSE(group->OnNotification(0x1234, 11));

    // No such option: false, nothing posted, the old button left unchecked.
    EXPECT_FALSE(part->SetSelection(99));
    EXPECT_TRUE(Posted().empty());
    EXPECT_FALSE(Checked(11));
    EXPECT_EQ(part->GetSelection(), 11u);

    EXPECT_TRUE(part->RemoveOption(11));
    EXPECT_EQ(part->GetSelection(), 0u);
    EXPECT_FALSE(group->HasChildWithID(11));
    EXPECT_FALSE(part->RemoveOption(11));
    EXPECT_FALSE(part->OptionMoveTo(11, 1, 1));
    EXPECT_FALSE(part->OptionSetSize(11, 1, 1));
}

TEST_F(OptionGroup, LaysOptionsOutInColumnsAndSizesToThem)
{
    part->SetStyleFlag(kKWWinOptGrpFlagMainCaption, false);
    for (Uint32 id : {1u, 2u, 3u})
    {
        ASSERT_TRUE(Add(id));
        ASSERT_TRUE(part->OptionSetSize(id, 30 + Sint32(id), 20));
    }
    // Height 50 holds two rows of 20 under the top gutter of 4; the last added is in front.
    part->SetAutoFill(0, 50);
    group->LayoutOptions(200, 50);
    struct Case
    {
        Uint32 id;
        Sint32 left, top;
    };
    for (const Case& c : {Case{3, 4, 4}, Case{2, 4, 24}, Case{1, 4 + 4 + 33, 4}})
    {
        EXPECT_EQ(group->GetChildByID(c.id)->GetLeft(), c.left) << c.id;
        EXPECT_EQ(group->GetChildByID(c.id)->GetTop(), c.top) << c.id;
    }
    KWRect limits;
    ASSERT_TRUE(part->GetSizeLimits(limits));
    // Second column from 41, 31 wide, plus the gutter; two rows plus both gutters.
    EXPECT_EQ(ValueRect(limits), (tValueRect{41 + 31 + 4, 44 + 4, 0xffff, 0xffff}));

    // Manual fill: the furthest child edges and the gutters.
    part->SetAutoFill(1, 0);
    ASSERT_TRUE(part->OptionMoveTo(3, 100, 60));
    ASSERT_TRUE(part->GetSizeLimits(limits));
    EXPECT_EQ(ValueRect(limits), (tValueRect{133 + 4, 80 + 4, 0xffff, 0xffff}));
    // An area below the minimum is raised to it.
    group->SetArea(5, 5, 10, 10);
    EXPECT_EQ(group->GetWidth(), 137);
    EXPECT_EQ(group->GetHeight(), 84);

    Sint32 type = 9, size = 9;
    part->SetAutoFill(0, 0);
    part->GetAutoFill(type, size);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(size, 1);
}

TEST_F(OptionGroup, TheTitleComesAndGoesWithMainCaption)
{
    ASSERT_TRUE(group->Init());
    cKWRefPtr<cIKWWinText> first = Title();
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->GetWindow()->GetCaption().ToChar(), "Pick");
    EXPECT_EQ(first->GetWindow()->GetLeft(), 4);
    group->SetCaption(cPXString("Choose"));
    EXPECT_STREQ(first->GetWindow()->GetCaption().ToChar(), "Choose");

    part->SetStyleFlag(kKWWinOptGrpFlagMainCaption, false);
    EXPECT_FALSE(Title());
    part->SetStyleFlag(kKWWinOptGrpFlagMainCaption, true);
    const cKWRefPtr<cIKWWinText> second = Title();
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_STREQ(second->GetWindow()->GetCaption().ToChar(), "Choose");
}

TEST_F(OptionGroup, EnablingReachesEveryOptionAndTheLabelColour)
{
    ASSERT_TRUE(group->Init());
    ASSERT_TRUE(Add(10));
    ASSERT_TRUE(Add(11));
    const Uint32 own = font->GetColor();
    EXPECT_TRUE(part->SetFontColor(1, 0x00aa0000));
    cKWRefPtr<cIKWWinText> title = Title();
    ASSERT_TRUE(title);
    Uint32 color = 0;

    group->SetFlag(kKWWinFlagEnabled, false);
    EXPECT_FALSE(group->GetChildByID(10)->IsEnabled());
    EXPECT_FALSE(group->GetChildByID(11)->IsEnabled());
    ASSERT_TRUE(title->GetTextColorNative(color));
    EXPECT_EQ(color, 0x00aa0000u);
    // Enabled again, the label is back in the style's colour.
    group->SetFlag(kKWWinFlagEnabled, true);
    EXPECT_TRUE(group->GetChildByID(10)->IsEnabled());
    ASSERT_TRUE(title->GetTextColorNative(color));
    EXPECT_EQ(color, own);
}

TEST_F(OptionGroup, ColourIndexesOutsideTheTableAreRefused)
{
    for (Sint32 index : {-1, 5, 100})
    {
        EXPECT_FALSE(part->SetFontColor(index, 0x123)) << index;
        Uint32 color = 0;
        EXPECT_FALSE(part->GetFontColor(index, color)) << index;
        EXPECT_FALSE(part->ResetFontColorToFont(index)) << index;
    }
    // Without its font style a colour cannot be reset to it; with it, it can.
    EXPECT_FALSE(part->ResetFontColorToFont(3));
    ASSERT_TRUE(Add(10));
    EXPECT_TRUE(part->ResetFontColorToFont(3));
    Uint32 color = 0;
    EXPECT_TRUE(part->GetFontColor(3, color));
    EXPECT_EQ(color, font->GetColor());
    EXPECT_FALSE(part->PlaceholderA(1));
    EXPECT_FALSE(group->QueryInterface(kKWWinOptGrpIID, nullptr));
}

} // namespace
