#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/LayoutTestSupport.h"
#include "tests/ui/ValueControlSupport.h"
#include "tests/ui/WinMgrStandIn.h"

#include "framework/cKWFrameWork.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinListBox.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Lines 10 pixels high, 6 pixels a character.
class cListBoxFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 10; }
    Uint32 GetTrimmedTextWidth(const void*, Uint32 length, Uint32*) override
    {
        return 6 * length;
    }
};

// A list box 100 x 52 (five lines) under the framework's manager stand-in, with a real builder
// making its scroll bar.
class ListBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        display->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        frameWork.AddSystemService(display.get());
        frameWork.AddSystemService(windows.get());
        frameWork.AddSystemService(builder.get());
        builder->Init();
        builder->SetFontStyle(kKWFontStyleDefault, font.get());
        target = new cValueNoteWin(windows.get());
        windows->root->AddChild(target.get());
        target->SetArea(0, 0, 400, 400);
    }
    void TearDown() override
    {
        list.Reset();
        if (target)
            windows->root->RemoveChild(target.get());
        target.Reset();
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(windows.get());
        frameWork.RemoveSystemService(display.get());
        KWSetFrameWork(nullptr);
    }
    // A list of the lines, data word 10 + index, with the selection, notes cleared.
    KWWinListBox* Make(const std::vector<std::string>& lines, Sint32 selection = -1,
                       bool drop = false, Sint32 height = 52)
    {
        list = new KWWinListBox(drop);
        list->SetID(0x51);
        list->SetArea(10, 10, 110, 10 + height);
        target->AddChild(list.get());
        for (const std::string& line : lines)
            list->InsertLine(cPXString(line.c_str()), -2, 10 + list->GetLineCount());
        list->SetSelection(selection, false);
        target->notes.clear();
        return list.get();
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        cPXString text;
        for (Sint32 k = 0; list->GetLineText(k, text); ++k)
            lines.push_back(text.ToChar());
        return lines;
    }
    // The selection index each notification of the code carried.
    std::vector<Sint32> Notified(Uint32 code = kKWWinListBoxSelectionNotification)
    {
        std::vector<Sint32> indexes;
        for (const tValueNote& note : target->notes)
            if (note[0] == kKWWinMsgNotify && note[1] == code)
            {
                EXPECT_EQ(note[2], 0x51u);
                indexes.push_back(Sint32(note[3]));
            }
        return indexes;
    }
    cIKWWin* Scrollbar() { return list->GetChildByID(kKWListBoxVScrollbarID); }

    cKWFrameWork frameWork;
    // Display values are the bytes packed as 0x00RRGGBB.
    cKWRefPtr<cControlScreenSystem> display{new cControlScreenSystem()};
    cKWRefPtr<cTestWinMgr> windows{new cTestWinMgr()};
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cListBoxFont> font{new cListBoxFont()};
    cKWRefPtr<cValueNoteWin> target;
    cKWRefPtr<KWWinListBox> list;
};

struct sListOperationCase
{
    const char* name;
    std::vector<std::string> lines;
    Sint32 selection;
    std::function<bool(KWWinListBox&)> operation;
    bool result;
    std::vector<std::string> linesAfter;
    Sint32 selectionAfter;
    std::vector<Sint32> notified;
};

TEST_F(ListBox, OperationsKeepLinesSelectionAndNotificationsInStep)
{
    const std::vector<std::string> abc{"a", "b", "c"};
    const auto insert = [](const char* text, Sint32 at)
    { return [=](KWWinListBox& l) { return l.InsertLine(cPXString(text), at, 0); }; };
    const auto remove = [](Sint32 at) { return [=](KWWinListBox& l) { return l.RemoveLine(at); }; };
    const auto select = [](Sint32 at, bool notify)
    { return [=](KWWinListBox& l) { return l.SetSelection(at, notify); }; };
    const sListOperationCase cases[] = {
        {"insert into an empty list", {}, -1, insert("x", 0), true, {"x"}, -1, {}},
        {"insert above the selection", abc, 1, insert("x", 0), true, {"x", "a", "b", "c"}, 2, {2}},
        {"insert at the selection", abc, 1, insert("x", 1), true, {"a", "x", "b", "c"}, 2, {2}},
        {"insert below the selection", abc, 1, insert("x", -2), true, {"a", "b", "c", "x"}, 1, {}},
        {"insert at a negative index", abc, -1, insert("x", -9), true, {"x", "a", "b", "c"}, -1,
         {}},
        {"insert past the end", abc, -1, insert("x", 40), true, {"a", "b", "c", "x"}, -1, {}},
        {"remove the selected middle line", abc, 1, remove(1), true, {"a", "c"}, 1, {}},
        {"remove the selected last line", abc, 2, remove(2), true, {"a", "b"}, 1, {1}},
        {"remove above the selection", abc, 2, remove(0), true, {"b", "c"}, 1, {1}},
        {"remove the only line, selected", {"a"}, 0, remove(0), true, {}, -1, {-1}},
        {"remove past the end", abc, 1, remove(3), false, abc, 1, {}},
        {"remove from an empty list", {}, -1, remove(0), false, {}, -1, {}},
        {"select past the end notifies even unchanged", abc, 2, select(5, true), true, abc, 2,
         {2}},
        {"select far below zero", abc, 2, select(-7, false), true, abc, 0, {}},
        {"select none", abc, 2, select(-1, true), true, abc, -1, {-1}},
        {"select on an empty list", {}, -1, select(3, true), true, {}, -1, {-1}},
        {"select by data", abc, -1, [](KWWinListBox& l) { return l.SelectByData(12, true); }, true,
         abc, 2, {2}},
        {"select by unknown data", abc, 1, [](KWWinListBox& l) { return l.SelectByData(99, true); },
         false, abc, 1, {}},
        {"select by first character", {"Apple", "banana", "Banana"}, -1,
         [](KWWinListBox& l) { return l.SelectByFirstChar('B'); }, true,
         {"Apple", "banana", "Banana"}, 2, {2}},
        {"first character keeps letter case", {"Apple", "Berry"}, -1,
         [](KWWinListBox& l) { return l.SelectByFirstChar('a'); }, false, {"Apple", "Berry"}, -1,
         {}},
        {"sort keeps the selected text", {"c", "a", "b"}, 0,
         [](KWWinListBox& l)
         {
             l.Sort();
             return true;
         },
         true, abc, 2, {2}},
        {"sort selects the first of equal texts", {"b", "a", "c", "a"}, 3,
         [](KWWinListBox& l)
         {
             l.Sort();
             return true;
         },
         true, {"a", "a", "b", "c"}, 0, {0}},
        {"rename past the end renames the last", abc, -1,
         [](KWWinListBox& l) { return l.SetLineText(cPXString("z"), 9); }, true, {"a", "b", "z"},
         -1, {}},
        {"rename at a negative index renames line 0", abc, -1,
         [](KWWinListBox& l) { return l.SetLineText(cPXString("z"), -5); }, true, {"z", "b", "c"},
         -1, {}},
        {"rename on an empty list", {}, -1,
         [](KWWinListBox& l) { return l.SetLineText(cPXString("z"), 0); }, false, {}, -1, {}},
        {"remove by text", abc, -1,
         [](KWWinListBox& l) { return l.RemoveLineByText(cPXString("b")); }, true, {"a", "c"}, -1,
         {}},
        {"clear", abc, 2,
         [](KWWinListBox& l)
         {
             l.Clear();
             return l.GetTopLine() == 0;
         },
         true, {}, -1, {}},
        {"remove by a text no line has", abc, -1,
         [](KWWinListBox& l) { return l.RemoveLineByText(cPXString("B")); }, false, abc, -1, {}},
    };
    for (const sListOperationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        KWWinListBox* box = Make(c.lines, c.selection);
        EXPECT_EQ(c.operation(*box), c.result);
        EXPECT_EQ(Lines(), c.linesAfter);
        EXPECT_EQ(box->GetSelection(), c.selectionAfter);
        EXPECT_EQ(Notified(), c.notified);
        EXPECT_EQ(box->GetLineCount(), Sint32(c.linesAfter.size()));
    }
}

TEST_F(ListBox, DataFindingAndTheDropModeStaySilent)
{
    KWWinListBox* box = Make({"a", "b", "c"}, 1);
    EXPECT_EQ(box->GetSelectedData(), 11u);
    Sint32 index = 7;
    EXPECT_FALSE(box->FindLine(index, cPXString("A")));
    EXPECT_EQ(index, 7) << "written only on success";
    EXPECT_TRUE(box->FindLine(index, cPXString("c")));
    EXPECT_EQ(index, 2);
    box->SetSelection(-1, false);
    EXPECT_EQ(box->GetSelectedData(), 0u);

    Make({"a", "b", "c"}, -1, true);
    list->SetSelection(2, true);
    list->InsertLine(cPXString("x"), 0, 0);
    EXPECT_EQ(list->GetSelection(), 3);
    EXPECT_TRUE(target->notes.empty()) << "a pop-up never notifies";
}

struct sListScrollCase
{
    const char* name;
    Sint32 lines;
    Sint32 top;
    Sint32 selection;
    std::function<void(KWWinListBox&)> operation;
    Sint32 topAfter;
    Sint32 selectionAfter;
};

TEST_F(ListBox, TopLineAndPagingFollowTheLines)
{
    const auto op = [](auto f) { return std::function<void(KWWinListBox&)>(f); };
    const sListScrollCase cases[] = {
        {"top line past the end is pulled back", 20, 0, -1, op([](KWWinListBox& l)
                                                               { l.SetTopLine(30); }),
         15, -1},
        {"a negative top line becomes 0", 20, 4, -1, op([](KWWinListBox& l) { l.SetTopLine(-3); }),
         0, -1},
        {"page down", 20, 0, -1, op([](KWWinListBox& l) { l.PageDown(); }), 5, 9},
        {"page down at the end changes nothing", 20, 15, 17,
         op([](KWWinListBox& l) { l.PageDown(); }), 15, 17},
        {"page up", 20, 5, 9, op([](KWWinListBox& l) { l.PageUp(); }), 1, 1},
        {"page up near the top", 20, 2, 9, op([](KWWinListBox& l) { l.PageUp(); }), 0, 0},
        {"scroll to the end", 20, 0, -1, op([](KWWinListBox& l) { l.ScrollToEnd(); }), 15, -1},
        {"scroll to the end of a short list", 3, 0, -1, op([](KWWinListBox& l) { l.ScrollToEnd(); }),
         0, -1},
        {"a selection below the view scrolls it", 20, 0, -1,
         op([](KWWinListBox& l) { l.SetSelection(12, false); }), 8, 12},
        {"a selection above the view scrolls it", 20, 10, -1,
         op([](KWWinListBox& l) { l.SetSelection(3, false); }), 3, 3},
    };
    for (const sListScrollCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        for (Sint32 k = 0; k < c.lines; ++k)
            lines.push_back("line" + std::to_string(k));
        KWWinListBox* box = Make(lines, c.selection);
        box->SetTopLine(c.top);
        ASSERT_EQ(box->GetVisibleCount(), 5);
        c.operation(*box);
        EXPECT_EQ(box->GetTopLine(), c.topAfter);
        EXPECT_EQ(box->GetSelection(), c.selectionAfter);
        EXPECT_TRUE(target->notes.empty());
    }
    // With room for ten lines, any top line of three stays.
    KWWinListBox* roomy = Make({"a", "b", "c"}, -1, false, 102);
    roomy->SetTopLine(2);
    EXPECT_EQ(roomy->GetTopLine(), 2);
}

TEST_F(ListBox, LineFromPointClampsOnlyWhenAsked)
{
    std::vector<std::string> lines(8, "x");
    KWWinListBox* box = Make(lines);
    struct
    {
        Sint32 top, y;
        bool clamp;
        Sint32 line;
    } cases[] = {
        {0, 0, false, 0},    {0, 11, false, 1},  {0, 200, false, -1}, {0, 200, true, 5},
        {3, 1, false, 3},    {3, 41, false, 7},  {3, 60, false, -1},  {3, 900, true, 7},
        {0, -25, false, -2}, {0, -25, true, 0},  {3, -5, true, 3},
    };
    for (const auto& c : cases)
    {
        box->SetTopLine(c.top);
        EXPECT_EQ(box->LineFromPoint(99, c.y, c.clamp), c.line)
            << "top " << c.top << " y " << c.y << " clamp " << c.clamp;
    }
    EXPECT_EQ(Make({})->LineFromPoint(0, 0, true), -1);
}

TEST_F(ListBox, FrameFlagsExcludeEachOther)
{
    KWWinListBox* box = Make({});
    EXPECT_TRUE(box->IsSunken());
    EXPECT_FALSE(box->IsOutline());
    box->SetOutline(true);
    EXPECT_TRUE(box->IsOutline());
    EXPECT_FALSE(box->IsSunken());
    box->SetSunken(false);
    EXPECT_FALSE(box->IsOutline()) << "a script's sunken=no after outline=yes leaves no frame";
    EXPECT_FALSE(box->IsSunken());
    Make({}, -1, true);
    EXPECT_TRUE(list->IsOutline()) << "a pop-up starts outlined";
    EXPECT_FALSE(list->IsSunken());
}

TEST_F(ListBox, SettingsAreCheckedAndConverted)
{
    KWWinListBox* box = Make({});
    Uint32 color = 0;
    EXPECT_FALSE(box->SetTextColor(3, 0x123456));
    EXPECT_FALSE(box->GetTextColor(3, color));
    EXPECT_FALSE(box->GetTextColor(0, color)) << "normal text gets no default";
    EXPECT_TRUE(box->SetTextColor(0, 0x123456));
    EXPECT_TRUE(box->GetTextColor(0, color));
    EXPECT_EQ(color, 0x123456u);
    box->ResetTextColor(0);
    EXPECT_FALSE(box->GetTextColor(0, color));
    box->SetHighlightColor(0x00abcdef);
    EXPECT_TRUE(box->GetHighlightColor(color));
    EXPECT_EQ(color, 0xabcdefu);
    Uint32 dark = 0;
    Uint32 light = 0;
    box->SetOutlineColors(0x111111, 0x222222);
    EXPECT_TRUE(box->GetOutlineColors(dark, light));
    EXPECT_EQ(dark, 0x111111u);
    EXPECT_EQ(light, 0x222222u);
    EXPECT_FALSE(box->SetHScrollbarImage(nullptr, KWRect{}));
    // Lines are the font's height or the minimum, whichever is larger.
    EXPECT_EQ(box->GetLineHeight(), 10);
    box->SetMinLineHeight(17);
    EXPECT_EQ(box->GetLineHeight(), 17);
    EXPECT_EQ(box->GetVisibleCount(), 2);
    box->SetFont(nullptr);
    EXPECT_EQ(box->GetLineHeight(), 17);
    box->SetMinLineHeight(0);
    EXPECT_EQ(box->GetLineHeight(), 0);
    EXPECT_EQ(box->GetVisibleCount(), 0);
    EXPECT_FALSE(box->FitHeightToLines()) << "no line height";
    EXPECT_FALSE(box->FitDropHeight()) << "not a pop-up";
    EXPECT_FALSE(box->FitDropWidth());
}

TEST_F(ListBox, TheScrollBarComesAndGoesWithTheLines)
{
    KWWinListBox* box = Make({"0", "1", "2", "3", "4"});
    EXPECT_EQ(Scrollbar(), nullptr);
    KWRect text;
    box->GetTextRect(text);
    EXPECT_EQ(ValueRect(text), (tValueRect{3, 1, 97, 51}));
    box->InsertLine(cPXString("5"), -2, 0);
    cIKWWin* bar = Scrollbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ValueRect(*bar->GetAreaRef()), (tValueRect{84, 0, 100, 52}));
    box->GetTextRect(text);
    EXPECT_EQ(text.right, 97 - 16 - 3);
    cKWRefPtr<cIKWWinScrollbar> part;
    ASSERT_TRUE(box->GetChildByIDAs(kKWListBoxVScrollbarID, kKWWinScrollbarIID, part.AsPPVoid()));
    Sint32 low = 0;
    Sint32 high = 0;
    part->GetRange(low, high);
    EXPECT_EQ(high, 1);
    part.Reset();
    box->SetFlag(kKWWinFlagEnabled, false);
    EXPECT_FALSE(bar->IsEnabled()) << "the bar follows the list";
    box->SetFlag(kKWWinFlagEnabled, true);
    EXPECT_TRUE(bar->IsEnabled());
    box->SetTopLine(1);
    box->RemoveLine(0);
    EXPECT_EQ(Scrollbar(), nullptr);
    EXPECT_EQ(box->GetTopLine(), 0);
    // Not allowed: never made.
    box->SetScrollbars(false, false);
    for (Sint32 k = 0; k < 8; ++k)
        box->InsertLine(cPXString("n"), -2, 0);
    EXPECT_EQ(Scrollbar(), nullptr);
}

TEST_F(ListBox, KeysMoveTheSelectionAndNotifyOnce)
{
    KWWinListBox* box = Make({"a", "b", "c"});
    EXPECT_TRUE(box->OnKeyDown(40, 0));
    EXPECT_EQ(box->GetSelection(), 0);
    EXPECT_EQ(Notified(), (std::vector<Sint32>{0}));
    target->notes.clear();
    EXPECT_TRUE(box->OnKeyDown(38, 0)) << "Up on the first line";
    EXPECT_TRUE(Notified().empty());
    EXPECT_TRUE(box->OnKeyDown(13, 0));
    EXPECT_EQ(Notified(), (std::vector<Sint32>{0}));
    EXPECT_EQ(Notified(kKWWinListBoxChosenNotification), (std::vector<Sint32>{0}));
    target->notes.clear();
    // Escape and other keys go on to the notify target, which answers.
    target->answer = false;
    EXPECT_FALSE(box->OnKeyDown(27, 2));
    EXPECT_FALSE(box->OnKeyUp(65, 0));
    EXPECT_EQ(target->notes, (std::vector<tValueNote>{{kKWWinMsgKeyDown, 27, 2, 0},
                                                      {kKWWinMsgKeyUp, 65, 0, 0}}));
}

TEST_F(ListBox, TwoPressesOnALineAreADoubleClick)
{
    KWWinListBox* box = Make({"a", "b", "c"});
    EXPECT_TRUE(box->OnMouseDownL(5, 15, 0));
    EXPECT_EQ(windows->GetCapture(), box);
    EXPECT_TRUE(box->OnMouseUpL(5, 15, 0));
    EXPECT_EQ(windows->GetCapture(), nullptr);
    EXPECT_TRUE(box->OnMouseDownL(5, 16, 0));
    EXPECT_TRUE(Notified(kKWWinListBoxChosenNotification).empty()) << "chosen on the release";
    EXPECT_TRUE(box->OnMouseUpL(5, 16, 0));
    EXPECT_EQ(Notified(), (std::vector<Sint32>{1}));
    EXPECT_EQ(Notified(kKWWinListBoxChosenNotification), (std::vector<Sint32>{1}));
    // A press on another line starts over.
    target->notes.clear();
    box->OnMouseDownL(5, 25, 0);
    box->OnMouseUpL(5, 25, 0);
    EXPECT_TRUE(Notified(kKWWinListBoxChosenNotification).empty());
    // Dragging does not move the selection.
    EXPECT_TRUE(box->OnMouseMove(5, 5, kKWWinModLButton));
    EXPECT_EQ(box->GetSelection(), 2);
    // Posted when asked.
    target->notes.clear();
    box->SetPostNotifications(true);
    box->SetSelection(0, true);
    EXPECT_TRUE(target->notes.empty());
    ASSERT_FALSE(windows->posted.empty());
    EXPECT_EQ(windows->posted.back().first, target.get());
    EXPECT_EQ(windows->posted.back().second.word1, kKWWinListBoxSelectionNotification);
}

TEST_F(ListBox, APopUpEndsItsRunOnAPressAndHoversSilently)
{
    Make({"a", "b", "c"}, 0, true, 12);
    EXPECT_TRUE(list->IsDrop());
    EXPECT_EQ(windows->GetCapture(), list.get()) << "Init took the capture";
    EXPECT_EQ(list->GetHeight(), 32) << "fitted to three lines";
    EXPECT_TRUE(list->OnMouseMove(5, 21, 0));
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_TRUE(windows->endedModal.empty());
    EXPECT_TRUE(list->OnMouseDownL(5, 11, 0));
    ASSERT_EQ(windows->endedModal.size(), 1u);
    EXPECT_EQ(windows->endedModal[0], std::make_pair(static_cast<cIKWWin*>(list.get()), 1));
    EXPECT_TRUE(list->OnMouseDownL(500, 11, 0)) << "outside";
    EXPECT_EQ(windows->endedModal.back().second, -1);
    EXPECT_TRUE(list->OnKeyDown(27, 0));
    EXPECT_EQ(windows->endedModal.back().second, -1);
    list->SetSelection(2, false);
    EXPECT_TRUE(list->OnKeyDown(13, 0));
    EXPECT_EQ(windows->endedModal.back().second, 2);
    EXPECT_TRUE(list->OnKeyDown(65, 0)) << "other keys are swallowed";
    EXPECT_TRUE(target->notes.empty());
    // As wide as the widest line and the gutters.
    list->InsertLine(cPXString("gamma"), -2, 0);
    EXPECT_TRUE(list->FitDropWidth());
    EXPECT_EQ(list->GetWidth(), 5 * 6 + 2 * 3);
}

TEST_F(ListBox, DraggingAPopUpsScrollBarScrollsWithoutEndingTheRun)
{
    std::vector<std::string> lines(30, "x");
    // In a parent 120 high a pop-up at 10 has 108 pixels: ten lines and the gutters.
    target->SetArea(0, 0, 400, 120);
    Make(lines, 0, true, 12);
    ASSERT_NE(Scrollbar(), nullptr) << "more lines than fit";
    EXPECT_EQ(list->GetHeight(), 102);
    cIKWWin* bar = Scrollbar();
    // Press on the bar's lower arrow, at its bottom.
    const Sint32 x = bar->GetLeft() + 8;
    const Sint32 y = bar->GetBottom() - 3;
    EXPECT_TRUE(list->OnMouseDownL(x, y, 0));
    EXPECT_TRUE(windows->endedModal.empty());
    EXPECT_EQ(windows->GetCapture(), list.get()) << "the pop-up takes the capture back";
    EXPECT_TRUE(list->OnMouseUpL(x, y, 0));
    EXPECT_TRUE(windows->endedModal.empty());
    cKWRefPtr<cIKWWinScrollbar> part;
    ASSERT_TRUE(list->GetChildByIDAs(kKWListBoxVScrollbarID, kKWWinScrollbarIID, part.AsPPVoid()));
    EXPECT_GT(part->GetValue(), 0);
}

} // namespace
