#include "tests/ui/FontStandIn.h"
#include "tests/ui/LayoutListControls.h"
#include "tests/ui/ValueControlSupport.h"
#include "tests/ui/WinMgrSupport.h"

#include "framework/cIKWCOM.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinCombo.h"
#include "ui/controls/KWWinListBox.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ios>
#include <string>
#include <vector>

namespace
{

// What the edit box sends the combo box: Enter in it, and a press while it is read-only.
constexpr Uint32 kComboTestEditKey = 0x9b1552d5;
// The read-only test also sends the value one above this, for the press of the other button.
constexpr Uint32 kComboTestEditPress = 0x9b1552d6;

// Lines 10 pixels high, 6 pixels a character.
class cComboFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 10; }
    // The characters themselves do not matter, so 40 of them measure 240 and the expected list
    // widths can be worked out by hand.
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 6 * length; }
};

// Makes the text edit stand-in under its class id, as the class registry would.
class cComboCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The object is a member of the fixture, so the counts are fixed and a release frees nothing.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        if (classId != kKWWinTextEditCID)
            return false;
        // This reference holds the new edit box only until the return. The one that QueryInterface
        // hands out keeps it alive for the caller.
        cKWRefPtr<cIKWUnknown> made(cTestTextEdit::Create());
        return made->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// A combo box at (100, 100) to (220, 120) of the main window, under the manager as the
// framework's service and a builder with a 10-pixel font.
class Combo : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        // The font has to be in place before a combo box is added, since its initialisation fails
        // without one.
        builder->SetFontStyle(kKWFontStyleDefault, font.get());
        // The combo box has no edit box until it is added to its parent, and then gets it through
        // this object.
        KWSetCOM(&com);
        target = new cValueNoteWin(manager.get());
        target->SetArea(0, 0, 800, 600);
        manager->GetMainWindow()->AddChild(target.get());
        LayoutLog().clear();
    }
    // Takes things down in the reverse order: the combo box leaves the target before the target
    // leaves the main window. Clearing the COM pointer keeps it from outliving the fixture's
    // member.
    void TearDown() override
    {
        if (combo)
            target->RemoveChild(combo.get());
        combo.Reset();
        manager->GetMainWindow()->RemoveChild(target.get());
        target.Reset();
        KWSetCOM(nullptr);
        WinMgrServiceFixture::TearDown();
    }
    // Replaces any earlier combo box, so a test can call it once per case. Items and selection are
    // set before the parent takes the combo box, and the notes are cleared last, so Changes starts
    // at 0. The fixture owns the result, and the pointer is good until the next Make.
    KWWinCombo* Make(const std::vector<std::string>& items, Sint32 selection = -1,
                     bool editable = true)
    {
        if (combo)
            target->RemoveChild(combo.get());
        combo = new KWWinCombo(editable);
        combo->SetID(0x61);
        combo->SetArea(100, 100, 220, 120);
        // Index -2 appends, so the items end up in the order given. Other negative indexes are not
        // equivalent: -3 is refused.
        for (const std::string& item : items)
            combo->InsertItem(cPXString(item.c_str()), -2);
        // The default -1 is refused by SetSelection, which leaves a new combo box with nothing
        // selected.
        combo->SetSelection(selection, false);
        EXPECT_TRUE(target->AddChild(combo.get()));
        target->notes.clear();
        return combo.get();
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        cPXString text;
        // GetItemText fails at the first index past the end, and that ends the loop.
        for (Sint32 k = 0; combo->GetItemText(k, text); ++k)
            items.push_back(text.ToChar());
        return items;
    }
    Sint32 Changes()
    {
        // A note counts only if all four fields match, including the ID 0x61 given in Make. Notes
        // add up until they are cleared.
        return Sint32(std::count(target->notes.begin(), target->notes.end(),
                                 tValueNote{kKWWinMsgNotify, kKWWinComboSelectionNotification,
                                            0x61, 0}));
    }
    // The modal loops below return this after feeding input, so the pop-up ends with the result
    // that input posted.
    Sint32 Ended() { return PostedModalResult(kKWModalResultFailed); }

    cKWRefPtr<cComboFont> font{new cComboFont()};
    cComboCOM com;
    cKWRefPtr<cValueNoteWin> target;
    cKWRefPtr<KWWinCombo> combo;
};

// One row of the operations table: the selection to start from among a, b and c, the operation
// with its expected return value, and the state expected afterwards.
struct sComboCase
{
    const char* name;
    Sint32 selection;
    std::function<bool(KWWinCombo&)> operation;
    bool result;
    std::vector<std::string> itemsAfter;
    Sint32 selectionAfter;
    Sint32 changes;
};

TEST_F(Combo, OperationsKeepItemsAndSelectionAndNotifyWhenAsked)
{
    const std::vector<std::string> abc{"a", "b", "c"};
    // The codes are captured by value because the returned function runs long after this call's
    // parameters are gone.
    const auto key = [](Uint32 code, Uint32 flags)
    { return [=](KWWinCombo& c) { return c.OnKeyDown(code, flags); }; };
    // The arrow keys count as handled at either end, but neither move nor notify there. The index
    // is not adjusted when items change: inserting x at 1 leaves selection 1, now on x instead of
    // b, and removing item 2 of three leaves index 2 over two items. Only removing all items
    // resets it to -1. Selecting the current item again with notification still notifies.
    const sComboCase cases[] = {
        {"Up on the first item", 0, key(38, 0), true, abc, 0, 0},
        {"Down on the last item", 2, key(40, 0), true, abc, 2, 0},
        {"Down", 0, key(40, 0), true, abc, 1, 1},
        {"Up", 2, key(38, 0), true, abc, 1, 1},
        {"Down from no selection", -1, key(40, 0), true, abc, 0, 1},
        {"select past the end", 1, [](KWWinCombo& c) { return c.SetSelection(3, true); }, false,
         abc, 1, 0},
        {"select none", 1, [](KWWinCombo& c) { return c.SetSelection(-1, true); }, false, abc, 1, 0},
        {"select with notification", 1, [](KWWinCombo& c) { return c.SetSelection(1, true); },
         true, abc, 1, 1},
        {"remove the selected item keeps the index", 2,
         [](KWWinCombo& c) { return c.RemoveItem(2); }, true, {"a", "b"}, 2, 0},
        {"remove past the end", 1, [](KWWinCombo& c) { return c.RemoveItem(3); }, false, abc, 1, 0},
        {"remove by text", 0, [](KWWinCombo& c) { return c.RemoveItemByText(cPXString("b")); },
         true, {"a", "c"}, 0, 0},
        {"remove by text of another case", 0,
         [](KWWinCombo& c) { return c.RemoveItemByText(cPXString("B")); }, false, abc, 0, 0},
        {"insert in the middle", 1, [](KWWinCombo& c) { return c.InsertItem(cPXString("x"), 1); },
         true, {"a", "x", "b", "c"}, 1, 0},
        {"insert past the end appends", 1,
         [](KWWinCombo& c) { return c.InsertItem(cPXString("x"), 9); }, true,
         {"a", "b", "c", "x"}, 1, 0},
        {"insert at another negative index", 1,
         [](KWWinCombo& c) { return c.InsertItem(cPXString("x"), -3); }, false, abc, 1, 0},
        {"remove all", 1,
         [](KWWinCombo& c)
         {
             // The operation has to return a bool, so true merely fills the row. The items and the
             // selection are what this case tests.
             c.RemoveAllItems();
             return true;
         },
         true, {}, -1, 0},
        {"Enter in the edit box notifies without a change", 1,
         [](KWWinCombo& c) { return c.DoWinMsg(KWWinMsg{kComboTestEditKey, 0, 13, 0}); }, true,
         abc, 1, 1},
        {"a press in an editable edit box stays there", 1,
         [](KWWinCombo& c) { return c.DoWinMsg(KWWinMsg{kComboTestEditPress, 0, 3, 3}); }, true,
         abc, 1, 0},
    };
    for (const sComboCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // None of these operations may open the list. If one does, the loop records a failure and
        // returns at once instead of hanging.
        manager->modalLoop = [](cIKWWin*)
        {
            ADD_FAILURE() << "no pop-up expected";
            return -1;
        };
        Make(abc, c.selection);
        EXPECT_EQ(c.operation(*combo), c.result);
        EXPECT_EQ(Items(), c.itemsAfter);
        EXPECT_EQ(combo->GetSelectionIndex(), c.selectionAfter);
        EXPECT_EQ(Changes(), c.changes);
    }
    // The combo box is the one from the last row, with b selected. Starting index at 9 exposes a
    // call that succeeds without writing it.
    Sint32 index = 9;
    cPXString text;
    EXPECT_TRUE(combo->GetSelection(index, text));
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(text.ToChar(), "b");
    // Other keys go on to the notify target.
    target->answer = false;
    target->notes.clear();
    // The target was told to answer false, so these results show that its answer comes back
    // through the combo box.
    EXPECT_FALSE(combo->OnKeyDown(65, 1));
    EXPECT_FALSE(combo->OnKeyUp(65, 1));
    EXPECT_EQ(target->notes, (std::vector<tValueNote>{{kKWWinMsgKeyDown, 65, 1, 0},
                                                      {kKWWinMsgKeyUp, 65, 1, 0}}));
}

// The list exists only while the combo box waits in the modal loop, so the checks on it run inside
// the loop function and the checks on the outcome follow the press.
TEST_F(Combo, ThePopUpRunsModallyAndItsChoiceBecomesTheSelection)
{
    Make({"alpha", "beta", "gamma"}, 0);
    const Sint32 frameBefore = combo->GetArrowFrameX();
    manager->modalLoop = [&](cIKWWin* key)
    {
        EXPECT_EQ(key->GetID(), kKWWinComboListID);
        cKWRefPtr<cIKWWinListBox> list;
        EXPECT_TRUE(key->QueryInterface(kKWWinListBoxIID, list.AsPPVoid()));
        EXPECT_EQ(list->GetLineCount(), 3);
        EXPECT_EQ(list->GetSelection(), 0);
        EXPECT_TRUE(list->IsDrop());
        EXPECT_EQ(key->GetLeft(), 100);
        EXPECT_EQ(key->GetTop(), 120) << "just below the combo box";
        EXPECT_EQ(key->GetWidth(), 120);
        EXPECT_TRUE(combo->IsDroppedDown());
        // The frames lie side by side, 16 pixels each: offset 0 is disabled, 16 enabled and 32
        // dropped down.
        EXPECT_EQ(combo->GetArrowFrameX(), 2 * 16) << "the dropped-down frame";
        EXPECT_EQ(combo->SetFlag(kKWWinFlagEnabled, false), 0u) << "refused while it runs";
        EXPECT_TRUE(combo->IsEnabled());
        // A second list would start this same loop function inside itself.
        EXPECT_FALSE(combo->DropDown()) << "only one at a time";
        // A press on the third line, as the platform would deliver it.
        KWWinMsg press{kKWWinMsgLButtonDown, Uint32(key->GetLeft() + 5),
                       Uint32(key->GetTop() + 1 + 25), kKWWinModLButton << 16};
        manager->HandleMouseInput(press);
        return Ended();
    };
    // The call returns only after the loop has ended, so the lines below see the closed state.
    EXPECT_TRUE(combo->OnMouseDownL(3, 3, 0));
    EXPECT_EQ(combo->GetSelectionIndex(), 2);
    EXPECT_EQ(Changes(), 1);
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetArrowFrameX(), frameBefore);
    EXPECT_TRUE(manager->GetMainWindow()->FindWindowByID(kKWWinComboListID) == nullptr);
}

TEST_F(Combo, CancellingThePopUpKeepsTheSelectionSilently)
{
    Make({"alpha", "beta"}, 1);
    manager->modalLoop = [&](cIKWWin*)
    {
        // Code 27 is Escape. It goes in through the manager, as a real key would, and not straight
        // to the list.
        manager->HandleKeyInput(KWWinMsg{kKWWinMsgKeyDown, 27, 0, 0});
        return Ended();
    };
    EXPECT_TRUE(combo->OnKeyDown(40, kKWWinModAlt)) << "Alt+Down opens the list";
    EXPECT_EQ(Ended(), -1);
    EXPECT_EQ(combo->GetSelectionIndex(), 1);
    EXPECT_EQ(Changes(), 0);
    // A read-only combo box opens its list on a left or right press in the edit box.
    for (Uint32 press : {kComboTestEditPress, kComboTestEditPress + 1})
    {
        // Each press gets a new read-only combo box, so the second does not depend on what the
        // first left behind.
        Make({"alpha", "beta"}, 0, false);
        bool ran = false;
        manager->modalLoop = [&](cIKWWin*)
        {
            ran = true;
            return -1;
        };
        EXPECT_TRUE(combo->DoWinMsg(KWWinMsg{press, 0, 3, 3}));
        EXPECT_TRUE(ran) << std::hex << press;
    }
}

TEST_F(Combo, AFitToTheWidestItemStopsAtTheMainWindow)
{
    // The width with the style is the widest text plus 8, but at least the combo box's 120 and at
    // most 784. One w needs 6 + 8 = 14 and stays at 120, 40 need 248, and 300 would need 1808 and
    // are cut to 784.
    const struct
    {
        const char* name;
        std::string item;
        bool fit;
        Sint32 width;
    } cases[] = {
        {"the combo box's width without the style", std::string(40, 'w'), false, 120},
        {"the widest item and 8", std::string(40, 'w'), true, 40 * 6 + 8},
        {"a narrow item keeps the combo box's width", "w", true, 120},
        {"an item wider than the screen", std::string(300, 'w'), true, 800 - 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make({"a", c.item});
        if (c.fit)
            combo->AddComboStyle(kKWWinComboStyleFitWidest);
        // The width can be read only while the list is open. A 0 left here would show that the
        // loop never ran.
        Sint32 width = 0;
        manager->modalLoop = [&](cIKWWin* key)
        {
            width = key->GetWidth();
            return -1;
        };
        combo->DropDown();
        EXPECT_EQ(width, c.width);
    }
}

TEST_F(Combo, SizesStayWithinTheLimits)
{
    Make({"a"});
    KWRect limits;
    EXPECT_TRUE(combo->GetSizeLimits(limits));
    EXPECT_EQ(ValueRect(limits), (tValueRect{16 + 1 + 1, 8, 0x7fffffff, 0x7fffffff}))
        << "the arrow, the gutter and a pixel of edit box";
    // An area of 2 by 1 is raised to the minimum of 18 by 8. The top left corner stays, so right
    // becomes 10 + 18 and bottom 10 + 8.
    combo->SetArea(10, 10, 12, 11);
    EXPECT_EQ(ValueRect(*combo->GetAreaRef()), (tValueRect{10, 10, 28, 18}));
    combo->SetArea(30, 40, 180, 62);
    cIKWWin* edit = combo->GetChildByID(kKWWinComboEditID);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWidth(), 150 - 16 - 1) << "up to the arrow less the gutter";
    EXPECT_EQ(edit->GetHeight(), 22);
    // A new gutter lays out the edit box at once, without another SetArea: its width goes from 133
    // to 130.
    combo->SetButtonGutter(4);
    EXPECT_EQ(edit->GetWidth(), 150 - 16 - 4);
    // The same size only moves it.
    combo->SetArea(0, 0, 150, 22);
    EXPECT_EQ(ValueRect(*combo->GetAreaRef()), (tValueRect{0, 0, 150, 22}));
    EXPECT_EQ(edit->GetWidth(), 150 - 16 - 4);
}

TEST_F(Combo, ColoursReachTheEditBoxOnlyWhileItExists)
{
    // Built by hand because Make would add it to the target, and these colours must be set while
    // there is no edit box yet.
    combo = new KWWinCombo(true);
    combo->SetID(0x61);
    combo->SetArea(100, 100, 220, 120);
    combo->SetTextColor(0, 0x111111);
    combo->SetHighlightColor(0x222222);
    EXPECT_EQ(combo->FindEditBox(), nullptr);
    ASSERT_TRUE(target->AddChild(combo.get()));
    ASSERT_NE(combo->FindEditBox(), nullptr);
    // Searching backwards from position 0 finds the word only at the start of a line, so this also
    // rules out SetColorNative. Colours set earlier are not copied to the new edit box.
    for (const std::string& line : LayoutLog())
        EXPECT_NE(line.rfind("SetColor", 0), 0u) << "copied by nobody: " << line;
    LayoutLog().clear();
    EXPECT_TRUE(combo->SetTextColor(1, 0x333333));
    EXPECT_FALSE(combo->SetTextColor(3, 0x333333));
    combo->SetHighlightColor(0x444444);
    EXPECT_TRUE(combo->SetTextColor(2, 0x555555));
    // Text colours 1 and 2 arrive under the numbers 2 and 4, and the highlight under 5. The
    // refused index 3 leaves no line.
    EXPECT_EQ(LayoutLog(),
              (std::vector<std::string>{"SetColorNative 2 0x333333", "SetColorNative 5 0x444444",
                                        "SetColorNative 4 0x555555"}));
    Uint32 color = 0;
    EXPECT_TRUE(combo->GetTextColor(0, color));
    EXPECT_EQ(color, 0x111111u);
    combo->ResetTextColor(0);
    EXPECT_FALSE(combo->GetTextColor(0, color)) << "Init gives normal text no default";
    EXPECT_EQ(combo->GetTextColorRaw(0), kKWColorUnset);
    float alpha = 0;
    // Values above 1 are cut to 1. Starting alpha at 0 shows that the getter really wrote it.
    combo->SetHighlightAlpha(3.0f);
    EXPECT_TRUE(combo->GetHighlightAlpha(alpha));
    EXPECT_EQ(alpha, 1.0f);
}

TEST_F(Combo, InitNeedsAFontAndTheArrowFollowsTheEnabledState)
{
    builder->SetFontStyle(kKWFontStyleDefault, nullptr);
    combo = new KWWinCombo(true);
    EXPECT_FALSE(target->AddChild(combo.get()));
    // Without this, Make would try to remove a combo box that the target never accepted.
    combo.Reset();
    builder->SetFontStyle(kKWFontStyleDefault, font.get());
    Make({"a"});
    EXPECT_EQ(combo->GetArrowFrameX(), 16) << "the enabled frame";
    combo->SetFlag(kKWWinFlagEnabled, false);
    EXPECT_EQ(combo->GetArrowFrameX(), 0);
    EXPECT_FALSE(combo->GetChildByID(kKWWinComboEditID)->IsEnabled());
    // Four cells of 10 by 6 in one row make the strip 40 by 6, which is the rectangle passed with
    // it.
    cKWRefPtr<cKWBitmap> strip = ValueCellStrip(4, 1, 10, 6);
    const KWRect frames{0, 0, 40, 6};
    EXPECT_TRUE(combo->SetArrowImage(strip.get(), &frames));
    cIKWBitmap* image = nullptr;
    KWRect whole;
    EXPECT_TRUE(combo->GetArrowImage(image, whole));
    EXPECT_EQ(image, strip.get());
    EXPECT_EQ(ValueRect(whole), (tValueRect{0, 0, 40, 6}));
}

} // namespace
