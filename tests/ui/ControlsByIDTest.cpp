/*
 * Checks the free functions that look up a window by ID below a starting window and then act on
 * it. The fixture builds a small fixed tree, and the effects are read from the windows themselves,
 * from a shared log of window events and from the messages posted to the manager. No window has
 * the ID 99, so it stands for a failed search, while existing windows of another kind test calls
 * meant for buttons, edit boxes or spinners.
 */
#include "tests/ui/LayoutListControls.h"
#include "tests/ui/WindowTestSupport.h"

#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// A window that notes each invalidation in the shared log.
class cByIDWin final : public cNotingWin
{
public:
    cByIDWin(cIKWWinMgr* manager, std::vector<std::string>* log, const char* name)
        : cNotingWin(manager, log, name), mpLog(log), mName(name)
    {
    }
    void Invalidate() override
    {
        // Noted before the base does its work, so this line comes ahead of anything the base may
        // log.
        mpLog->push_back(mName + ":invalidate");
        cNotingWin::Invalidate();
    }

private:
    // Not owned: the vector must outlive the window. The fixture declares log before root and lets
    // go of root in TearDown.
    std::vector<std::string>* mpLog;
    std::string mName;
};

// root > panel (10) > toggles 20 to 22, a plain window 23 and a spinner 24; root > side (11)
// > a deeper panel (12) > a plain window 13.
class ControlsByID : public ::testing::Test
{
protected:
    // The tree is built from the top down, as Add needs a parent that already exists. Building it
    // can log and post, so both records are cleared at the end and each test starts from empty
    // ones.
    void SetUp() override
    {
        root = new cByIDWin(&manager, &log, "root");
        root->SetID(1);
        root->Init();
        panel = Add(root.get(), new cByIDWin(&manager, &log, "panel"), 10);
        for (Uint32 id = 20; id <= 22; ++id)
        {
            // Holds the button until the panel has its own reference. The toggles vector keeps
            // only plain pointers.
            cKWRefPtr<KWWinBtn> button(new KWWinBtn(&manager, manager.GetKeyboardState()));
            toggles.push_back(static_cast<KWWinBtn*>(Add(panel, button.get(), id)));
        }
        plain = Add(panel, new cByIDWin(&manager, &log, "plain"), 23);
        cKWRefPtr<cTestSpinner> made(new cTestSpinner());
        made->SetRange(0, 100);
        spinner = static_cast<cTestSpinner*>(Add(panel, made.get(), 24));
        side = Add(root.get(), new cByIDWin(&manager, &log, "side"), 11);
        deeper = Add(side, new cByIDWin(&manager, &log, "deeper"), 12);
        deepest = Add(deeper, new cByIDWin(&manager, &log, "deepest"), 13);
        log.clear();
        manager.posted.clear();
    }
    void TearDown() override
    {
        root->Shutdown();
        root.Reset();
    }
    // Gives the child its ID before registering it with the manager, then adds and initialises it.
    // The returned pointer carries no reference and relies on the parent keeping the child.
    cIKWWin* Add(cIKWWin* parent, cIKWWin* child, Uint32 id)
    {
        const cKWRefPtr<cIKWWin> held(child);
        child->SetID(id);
        manager.RegisterWindow(child);
        EXPECT_TRUE(parent->AddChild(child));
        child->Init();
        return child;
    }
    // The check-change notes posted since the last call, as "id:value".
    std::vector<std::string> CheckChanges()
    {
        std::vector<std::string> changes;
        for (const auto& [window, msg] : manager.posted)
        {
            // word2 is the button's ID and word3 its new state, so "21:0" means that button 21 was
            // unchecked.
            if (msg.type == kKWWinMsgNotify && msg.word1 == kKWWinBtnMsgCheckChanged)
                changes.push_back(std::to_string(msg.word2) + ":" + std::to_string(msg.word3));
        }
        // Drops all posted messages, not only the ones reported, so the next call sees only what
        // came after this one.
        manager.posted.clear();
        return changes;
    }

    cLocalWinMgr manager;
    std::vector<std::string> log;
    cKWRefPtr<cByIDWin> root;
    cIKWWin* panel = nullptr;
    // Index 0 to 2 matches the IDs 20 to 22.
    std::vector<KWWinBtn*> toggles;
    cIKWWin* plain = nullptr;
    cTestSpinner* spinner = nullptr;
    cIKWWin* side = nullptr;
    cIKWWin* deeper = nullptr;
    cIKWWin* deepest = nullptr;
};

TEST_F(ControlsByID, ShowsOnlyWhatChangesAndRedrawsOnlyWhenAsked)
{
    // The window is visible already, so the call succeeds but redraws nothing, although a redraw
    // was asked for.
    EXPECT_TRUE(KWWinShowChildByID(root.get(), 23, true, true));
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_TRUE(KWWinShowChildByID(root.get(), 23, false, true));
    EXPECT_FALSE(plain->IsVisible());
    EXPECT_FALSE(KWWinIsChildVisibleByID(root.get(), 23));
    // Counts the window's own line only, since hiding it may also log for others.
    EXPECT_EQ(std::count(log.begin(), log.end(), "plain:invalidate"), 1);
    EXPECT_FALSE(KWWinShowChildByID(root.get(), 99, true, true));
    EXPECT_FALSE(KWWinIsChildVisibleByID(root.get(), 99));
    // The window itself is found last.
    EXPECT_TRUE(KWWinIsChildVisibleByID(root.get(), 1));
}

TEST_F(ControlsByID, SetsEnablingCaptionAndNotifyTargetOfTheFoundWindow)
{
    // Window 13 lies three levels below the root, so this also shows that the search goes deeper
    // than direct children.
    EXPECT_TRUE(KWWinEnableChildByID(root.get(), 13, false));
    EXPECT_FALSE(deepest->IsEnabled());
    EXPECT_TRUE(KWWinSetChildCaptionByID(root.get(), 12, cPXString("Deep")));
    EXPECT_STREQ(deeper->GetCaption().ToChar(), "Deep");
    EXPECT_TRUE(KWWinSetChildNotifyTargetByID(root.get(), 13, side));
    EXPECT_EQ(deepest->GetNotifyTarget(), side);
    // ID 0 fails in the same way as an ID that no window has.
    for (Uint32 id : {0u, 99u})
    {
        EXPECT_FALSE(KWWinEnableChildByID(root.get(), id, false));
        EXPECT_FALSE(KWWinSetChildCaptionByID(root.get(), id, cPXString("x")));
        EXPECT_FALSE(KWWinSetChildNotifyTargetByID(root.get(), id, side));
    }
}

TEST_F(ControlsByID, NotifyTargetsReachEveryDescendantButNotTheStart)
{
    // Every window below the root gets the new target, even plain itself, which becomes its own.
    KWWinForEachChild(root.get(), plain);
    for (cIKWWin* window : {panel, side, deeper, deepest, plain})
        EXPECT_EQ(window->GetNotifyTarget(), plain);
    EXPECT_NE(root->GetNotifyTarget(), plain);

    // The start is found by ID here, but is still left out: side keeps the target from the call
    // above, while the two windows below it change.
    EXPECT_TRUE(KWWinSetDescendantsNotifyTargetByID(root.get(), 11, root.get()));
    EXPECT_EQ(deeper->GetNotifyTarget(), root.get());
    EXPECT_EQ(deepest->GetNotifyTarget(), root.get());
    EXPECT_EQ(side->GetNotifyTarget(), plain);
    EXPECT_EQ(panel->GetNotifyTarget(), plain);
    EXPECT_FALSE(KWWinSetDescendantsNotifyTargetByID(root.get(), 99, root.get()));
}

TEST_F(ControlsByID, TogglesOnlyButtons)
{
    EXPECT_FALSE(KWWinGetChildToggleByID(root.get(), 20));
    EXPECT_TRUE(KWWinSetChildToggleByID(root.get(), 20, true));
    EXPECT_TRUE(KWWinGetChildToggleByID(root.get(), 20));
    EXPECT_EQ(CheckChanges(), std::vector<std::string>{"20:1"});
    // Not buttons, or nobody.
    for (Uint32 id : {23u, 10u, 99u})
    {
        // A plain window, the panel and a missing ID all give false, so a false from the getter
        // can mean unchecked, not a button or not found.
        EXPECT_FALSE(KWWinSetChildToggleByID(root.get(), id, true)) << id;
        EXPECT_FALSE(KWWinGetChildToggleByID(root.get(), id)) << id;
    }
}

TEST_F(ControlsByID, RadioChoiceChecksOneAndUnchecksTheRestOfTheRun)
{
    // The run is count IDs from first on. checked holds the state of the three toggles afterwards,
    // and changes the notes in the order they were posted.
    struct sCase
    {
        Uint32 first, count, chosen;
        std::vector<bool> checked;
        std::vector<std::string> changes;
    };
    // Each case starts from the state the one before left.
    const sCase cases[] = {
        {20, 3, 21, {false, true, false}, {"21:1"}},
        {20, 3, 22, {false, false, true}, {"21:0", "22:1"}},
        // The plain window and the spinner in the run are skipped.
        {20, 5, 20, {true, false, false}, {"20:1", "22:0"}},
        {20, 0, 21, {true, false, false}, {}},
        {20, 3, 99, {false, false, false}, {"20:0"}},
        // A run that wraps past the largest id reaches no button here.
        {0xfffffffe, 4, 0, {false, false, false}, {}},
    };
    for (const sCase& c : cases)
    {
        // Only buttons whose state really changes post a note. In the second case 21 goes from
        // checked to unchecked and 22 the other way, while 20 stays as it was and is silent. A
        // chosen ID outside the run, such as 99, unchecks the whole run, and a count of 0 touches
        // nothing.
        KWWinSetRadioChoiceByID(root.get(), c.first, c.count, c.chosen);
        for (size_t i = 0; i < toggles.size(); ++i)
            EXPECT_EQ(toggles[i]->GetBtnInterface()->IsChecked(), c.checked[i])
                << c.first << "+" << c.count << " chose " << c.chosen << " at " << i;
        EXPECT_EQ(CheckChanges(), c.changes) << c.chosen;
    }
}

TEST_F(ControlsByID, SetsEditTextsWithoutNotifying)
{
    // The edit box is made to notify on change, so the silence checked below comes from the call
    // and not from a control that never notifies.
    cKWRefPtr<KWWinTextEdit> made(
        new KWWinTextEdit(&manager, manager.GetKeyboardState(), kKWWinTextEditNotifyOnChange));
    KWWinTextEdit* edit = static_cast<KWWinTextEdit*>(Add(deeper, made.get(), 14));
    edit->SetNotifyTarget(root.get());
    // Adding the edit box may have logged already, and only notes caused by the new text matter.
    log.clear();
    EXPECT_TRUE(KWWinSetChildEditTextByID(root.get(), 14, cPXString("typed")));
    EXPECT_STREQ(edit->GetTextData(), "typed");
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& note)
                             { return note.rfind("root:notify", 0) == 0; }));
    // ID 24 is the spinner: it is found, but it is not an edit box and takes no text.
    EXPECT_FALSE(KWWinSetChildEditTextByID(root.get(), 24, cPXString("no")));
    EXPECT_FALSE(KWWinSetChildEditTextByID(root.get(), 99, cPXString("no")));
}

TEST_F(ControlsByID, SetsSpinnerValuesAndFindsSiblings)
{
    // The value 40 lies within the range 0 to 100 set in SetUp, so it is stored unchanged.
    EXPECT_TRUE(KWWinSetChildSpinnerValueByID(root.get(), 24, 40));
    EXPECT_EQ(spinner->GetValue(), 40);
    EXPECT_FALSE(KWWinSetChildSpinnerValueByID(root.get(), 23, 40));

    cKWRefPtr<cIKWWin> sibling;
    // The search starts from the parent of the window given, so plain finds the spinner beside it
    // in the panel.
    EXPECT_TRUE(KWWinGetSiblingByIDAs(plain, 24, kKWWinIID, sibling.AsPPVoid()));
    EXPECT_EQ(sibling.get(), static_cast<cIKWWin*>(spinner));
    // Only direct children of the parent are siblings.
    EXPECT_FALSE(KWWinGetSiblingByIDAs(plain, 13, kKWWinIID, sibling.AsPPVoid()));
    // The root has no parent and therefore no siblings. Window 10 is its child and does not count.
    EXPECT_FALSE(KWWinGetSiblingByIDAs(root.get(), 10, kKWWinIID, sibling.AsPPVoid()));
}

} // namespace
