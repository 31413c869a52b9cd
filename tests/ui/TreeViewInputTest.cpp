/*
 * Feeds mouse and key messages to a tree and checks the selection and the notes its owner
 * receives, in order. MakeFamily builds the same six nodes, draws them so that their rectangles
 * can be clicked, and empties the notes; a test then acts and compares what TakeNotes returns.
 * Time moves by the fixture's clock, which tests advance to separate single clicks from double
 * ones. Dragging runs through cDragWinMgr, whose DoModal replays a path while the tree's message
 * is still being handled.
 */
#include "tests/ui/TreeViewWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using tTreeNotes = std::vector<std::string>;

// A manager whose modal run plays the pointer's path over the tree, in the tree's coordinates,
// to the window it runs, then releases the button, as the real run's input would.
class cDragWinMgr final : public cWinMgrStandIn
{
public:
    // Answers for two interfaces only and leaves the output untouched for others. The cast fixes
    // which base the caller's untyped pointer refers to.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID && iid != kKWWinMgrIID)
            return false;
        *out = static_cast<cIKWWinMgr*>(this);
        return true;
    }
    // Nothing is counted: the fixture holds the manager as a plain member, so releasing a
    // reference never deletes it.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    // Runs the whole drag synchronously. The window is registered with the host before it becomes
    // a child of the main window, gets one move per path point and then the release, and is taken
    // out again. The result is the last entry of endedModal, or kKWModalResultFailed if nothing
    // ended a run. The host, mainWindow and tree pointers must be set beforehand.
    Sint32 DoModal(cIKWWin* window) override
    {
        modalRuns.push_back(window);
        host->RegisterWindow(window);
        if (!mainWindow->AddChild(window))
            return kKWModalResultFailed;
        // Sampled before the first move, so it tells whether the window took the mouse when it was
        // added and not in answer to input.
        heldCapture = capture == window;
        for (const KWPoint& point : path)
        {
            Sint32 x = point.x;
            Sint32 y = point.y;
            // Converts x and y in place. It is done anew for each point, so it stays right even if
            // the window has moved since the last one.
            tree->MapPointToWindow(window, x, y);
            // The pressed button goes in the upper 16 bits of the last argument, as in the moves
            // the tests send themselves.
            window->DoWinMsg({kKWWinMsgMouseMove, std::uintptr_t(Uint32(x)),
                              std::uintptr_t(Uint32(y)), std::uintptr_t(kKWWinModLButton) << 16});
            // One entry per path point: the node the tree reports as selected while the drag
            // hovers there.
            shown.push_back(tree->GetFirstSelectedId());
        }
        // The release carries 0,0, so the expected drop place follows from the last move and not
        // from this message.
        window->DoWinMsg({kKWWinMsgLButtonUp, 0, 0, 0});
        mainWindow->RemoveChild(window);
        host->UnregisterWindow(window);
        return endedModal.empty() ? kKWModalResultFailed : endedModal.back().second;
    }

    // The manager of the main window, which must know the windows added to it.
    cIKWWinMgr* host = nullptr;
    KWWinTreeView* tree = nullptr;
    std::vector<KWPoint> path;
    std::vector<Uint32> shown;
    bool heldCapture = false;
};

// Adds a fixed family of nodes and click helpers to the world fixture. The helpers aim at the
// rectangles stored in the nodes, so after a toggle or a style change a Draw should come before
// the next click that depends on the new places.
class TreeViewInput : public cTreeViewWorld
{
public:
    // P (expanded) with c1, c2 and c3, then the leaves Q and R, all in view: the tree reaches
    // below the screen, which only its drawing needs.
    void MakeFamily(cIKWWinMgr* with = nullptr)
    {
        // With P expanded the rows are P 0, c1 1, c2 2, c3 3, Q 4 and R 5; the key and drag cases
        // rely on this order.
        Make({0, 0, 120, 200}, with);
        p = Add(0, "P");
        c1 = Add(p, "c1");
        c2 = Add(p, "c2");
        c3 = Add(p, "c3");
        q = Add(0, "Q");
        r = Add(0, "R");
        tree->SetNodeExpanded(p, true);
        Draw();
        TakeNotes();
    }
    bool PressBox(Uint32 id)
    {
        Sint32 x = 0;
        Sint32 y = 0;
        Centre(tree->FindNode(id)->boxRect, *tree, x, y);
        return Press(x, y);
    }
    bool PressImage(Uint32 id)
    {
        Sint32 x = 0;
        Sint32 y = 0;
        Centre(tree->FindNode(id)->imageRect, *tree, x, y);
        return Press(x, y);
    }
    // Joins the texts of the selected nodes with blanks, giving an empty string when nothing is
    // selected. The id buffer is sized from the count first, because GetSelectedIds receives no
    // length.
    std::string Selected()
    {
        std::vector<Uint32> ids(tree->GetSelectionCount());
        tree->GetSelectedIds(ids.data());
        std::string texts;
        for (Uint32 id : ids)
            texts += (texts.empty() ? "" : " ") + std::string(tree->GetNodeText(id).ToChar());
        return texts;
    }
    std::string N(const char* what, Uint32 id)
    {
        return std::string(what) + " " + std::to_string(id);
    }

    Uint32 p = 0, c1 = 0, c2 = 0, c3 = 0, q = 0, r = 0;
    // A member of the derived fixture is destroyed before those of cTreeViewWorld, so a tree made
    // with this manager must no longer use it by then.
    cDragWinMgr dragManager;
};

TEST_F(TreeViewInput, TheBoxTogglesWithoutTouchingTheSelection)
{
    MakeFamily();
    tree->SelectNode(q, true);
    TakeNotes();
    ASSERT_TRUE(PressBox(p));
    EXPECT_EQ(TakeNotes(), (tTreeNotes{N("collapsed", p), N("click", p)}));
    Draw();
    // The test does not advance the clock between the two presses, yet no "activate" is noted:
    // quick clicks on the box just toggle twice.
    ASSERT_TRUE(PressBox(p));
    EXPECT_EQ(TakeNotes(), (tTreeNotes{N("expanded", p), N("click", p)}));
    EXPECT_EQ(Selected(), "Q");
    // Without tree lines there is no box to click.
    tree->SetStyle(kKWTreeShowLines, false);
    Draw();
    EXPECT_FALSE(tree->FindNode(p)->hasBox);
    EXPECT_FALSE(Press(-5, -5)) << "no node off the rows";
}

TEST_F(TreeViewInput, RightClicksSelectOnlyOnAnImageOrAText)
{
    MakeFamily();
    tree->SelectNode(q, true);
    TakeNotes();
    // The parameter r hides the fixture's node id r; inside the lambda it is the rectangle whose
    // centre is clicked.
    const auto right = [this](const KWRect& r)
    {
        Sint32 x = 0;
        Sint32 y = 0;
        Centre(r, *tree, x, y);
        return tree->DoWinMsg(
            {kKWWinMsgRButtonDown, std::uintptr_t(Uint32(x)), std::uintptr_t(Uint32(y)), 0});
    };
    EXPECT_TRUE(right(tree->FindNode(p)->boxRect));
    EXPECT_EQ(TakeNotes(), tTreeNotes{}) << "the box is neither";
    EXPECT_TRUE(right(tree->FindNode(r)->imageRect));
    EXPECT_EQ(TakeNotes(), (tTreeNotes{"changed", N("right", r), N("click", r)}));
    EXPECT_TRUE(right(tree->FindNode(c2)->textRect));
    EXPECT_EQ(TakeNotes(), (tTreeNotes{"changed", N("right", c2), N("click", c2)}));
    EXPECT_EQ(Selected(), "c2");
}

TEST_F(TreeViewInput, DoubleClicksNeedTheSameRectangleWithinTheTime)
{
    struct Case
    {
        const char* name;
        // Functions stand here instead of ids because the table is built before MakeFamily assigns
        // them.
        std::function<Uint32(TreeViewInput&)> clickTwice;
        std::function<tTreeNotes(TreeViewInput&)> notes;
    };
    const Case cases[] = {
        {"twice on a leaf's text",
         [](TreeViewInput& t)
         {
             t.PressText(t.q);
             t.clock.AdvanceMs(100);
             t.PressText(t.q);
             return t.q;
         },
         [](TreeViewInput& t) {
             return tTreeNotes{t.N("activate", t.q), t.N("click", t.q)};
         }},
        {"twice on the text of a node with a box",
         [](TreeViewInput& t)
         {
             t.PressText(t.p);
             t.clock.AdvanceMs(100);
             t.PressText(t.p);
             return t.p;
         },
         [](TreeViewInput& t) {
             return tTreeNotes{t.N("activate", t.p), t.N("collapsed", t.p), t.N("click", t.p)};
         }},
        {"image then text",
         [](TreeViewInput& t)
         {
             t.PressImage(t.q);
             t.clock.AdvanceMs(100);
             t.PressText(t.q);
             return t.q;
         },
         [](TreeViewInput& t) { return tTreeNotes{t.N("click", t.q)}; }},
        {"too slow",
         [](TreeViewInput& t)
         {
             t.PressText(t.q);
             t.clock.AdvanceMs(500);
             t.PressText(t.q);
             return t.q;
         },
         [](TreeViewInput& t) { return tTreeNotes{t.N("click", t.q)}; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeFamily();
        // Any click before, elsewhere, so that the first click here is a first one.
        PressText(r);
        // One second is well past the double-click time, which the cases place above 100 and at
        // most 500 milliseconds.
        clock.AdvanceMs(1000);
        const Uint32 id = c.clickTwice(*this);
        tTreeNotes notes = TakeNotes();
        // The first press's selection and click notes.
        ASSERT_GE(notes.size(), 4u);
        // Entries 0 and 1 come from the press on R and entries 2 and 3 from the first press on the
        // node. With those four erased, what is left belongs to the second press, which brings no
        // "changed" as the node is already selected.
        EXPECT_EQ(notes[2], "changed");
        EXPECT_EQ(notes[3], N("click", id));
        notes.erase(notes.begin(), notes.begin() + 4);
        EXPECT_EQ(notes, c.notes(*this));
    }
}

TEST_F(TreeViewInput, ControlClicksAddOnlyWithMultipleSelection)
{
    for (bool multiselect : {false, true})
    {
        SCOPED_TRACE(multiselect);
        MakeFamily();
        tree->SetStyle(kKWTreeMultiSelect, multiselect);
        PressText(q);
        clock.AdvanceMs(1000);
        PressText(r, kKWWinModControl);
        EXPECT_EQ(Selected(), multiselect ? "Q R" : "R");
        clock.AdvanceMs(1000);
        // With multiple selection Q leaves the pair and R stays. Without it the Control key makes
        // no difference, so the click moves the selection from R to Q.
        PressText(q, kKWWinModControl);
        EXPECT_EQ(Selected(), multiselect ? "R" : "Q") << "a second control-click deselects";
    }
}

TEST_F(TreeViewInput, ACollapseDropsSelectedDescendantsBeforeTheNextDraw)
{
    MakeFamily();
    tree->SetStyle(kKWTreeMultiSelect, true);
    tree->SelectNode(c1, false);
    tree->SelectNode(c3, false);
    tree->SelectNode(q, false);
    TakeNotes();
    PressBox(p);
    // The hidden child is no longer selected at once, but the owner hears "changed" only at the
    // next Draw, which is why the press itself notes just the collapse and the click.
    EXPECT_FALSE(tree->IsNodeSelected(c1));
    EXPECT_EQ(TakeNotes(), (tTreeNotes{N("collapsed", p), N("click", p)}));
    Draw();
    EXPECT_EQ(TakeNotes(), tTreeNotes{"changed"}) << "one notification for both";
    EXPECT_EQ(Selected(), "Q");
    Draw();
    EXPECT_EQ(TakeNotes(), tTreeNotes{});
    // Removing a node that waits to leave the selection leaves nothing behind.
    tree->SelectNode(c2, false);
    PressBox(p);
    EXPECT_TRUE(tree->RemoveNode(p));
    EXPECT_EQ(Selected(), "Q");
}

TEST_F(TreeViewInput, KeysMoveAndActivateTheSelection)
{
    struct Case
    {
        const char* name;
        std::function<void(TreeViewInput&)> before;
        // Windows virtual-key codes: 0x25 to 0x28 are left, up, right and down, 0x23 is End, 0x24
        // Home, 0x1b Escape and 0x0d Enter.
        Uint32 key;
        const char* selected;
    };
    const Case cases[] = {
        {"down on the last row", [](TreeViewInput& t) { t.tree->SelectNode(t.r, true); }, 0x28,
         "R"},
        {"home with nothing selected", [](TreeViewInput&) {}, 0x24, "P"},
        {"end", [](TreeViewInput& t) { t.tree->SelectNode(t.c1, true); }, 0x23, "R"},
        {"up from the first child", [](TreeViewInput& t) { t.tree->SelectNode(t.c1, true); }, 0x26,
         "P"},
        {"left on a child goes to its parent",
         [](TreeViewInput& t) { t.tree->SelectNode(t.c2, true); }, 0x25, "P"},
        {"left on a collapsed top-level node selects the first row",
         [](TreeViewInput& t) { t.tree->SelectNode(t.q, true); }, 0x25, "P"},
        {"right on an expanded node goes to its first child",
         [](TreeViewInput& t) { t.tree->SelectNode(t.p, true); }, 0x27, "c1"},
        {"escape clears", [](TreeViewInput& t) { t.tree->SelectNode(t.p, true); }, 0x1b, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeFamily();
        c.before(*this);
        // The key counts as handled even when the selection stays put, as for down on the last
        // row.
        EXPECT_TRUE(Key(c.key));
        EXPECT_EQ(Selected(), c.selected);
    }
    // Left collapses an expanded node in place; Enter activates and toggles a node with a box.
    MakeFamily();
    tree->SelectNode(p, true);
    Key(0x25);
    EXPECT_FALSE(tree->IsNodeExpanded(p));
    EXPECT_EQ(Selected(), "P");
    Draw();
    TakeNotes();
    Key(0x0d);
    // Activation is reported before the toggle. P was collapsed by the left key above, so Enter
    // expands it again.
    EXPECT_EQ(TakeNotes(), (tTreeNotes{N("activate", p), N("expanded", p)}));
    tree->SelectNode(q, true);
    TakeNotes();
    Key(0x0d);
    EXPECT_EQ(TakeNotes(), tTreeNotes{N("activate", q)});
}

TEST_F(TreeViewInput, DraggingProposesWhereTheDroppedNodesGo)
{
    dragManager.mainWindow = root.get();
    dragManager.host = &manager;
    dragManager.RegisterWindow(owner.get());
    struct Case
    {
        const char* name;
        // The drag image's top-left: over which row, and in its upper half or not.
        std::function<Uint32(TreeViewInput&)> over;
        bool upper;
        // The expected note names the new parent and then the sibling to follow. The upper half of
        // c3 gives P and c2, between the two; the upper half of c1 has no earlier sibling and
        // gives -2. The lower half of c2 makes c2 itself the parent.
        std::function<std::string(TreeViewInput&)> drop;
    };
    const Case cases[] = {
        {"the upper half of a node's first child", [](TreeViewInput& t) { return t.c1; }, true,
         [](TreeViewInput& t) { return "drop " + std::to_string(t.p) + " -2"; }},
        {"the upper half of its third child", [](TreeViewInput& t) { return t.c3; }, true,
         [](TreeViewInput& t)
         { return "drop " + std::to_string(t.p) + " " + std::to_string(t.c2); }},
        {"the lower half of a node", [](TreeViewInput& t) { return t.c2; }, false,
         [](TreeViewInput& t) { return "drop " + std::to_string(t.c2) + " -2"; }},
        {"over the dragged node itself", [](TreeViewInput& t) { return t.q; }, false,
         [](TreeViewInput&) { return std::string(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeFamily(&dragManager);
        owner->allowDrags = true;
        dragManager.tree = tree.get();
        // The manager outlives the single case, so its records are emptied; otherwise the counts
        // of 1 below would fail from the second case on.
        dragManager.endedModal.clear();
        dragManager.modalRuns.clear();
        dragManager.shown.clear();
        tree->SelectNode(q, true);
        const Uint32 target = c.over(*this);
        const Sint32 rowHeight = Sint32(tree->GetRowHeight());
        const Sint32 top = 3 + Sint32(tree->FindNode(target)->row) * rowHeight;
        // Starts a quarter row above the target and adds one pixel for the upper half, or half a
        // row and one pixel for the lower. For c2 in row 2 with a row height of 16, top is 35, so
        // the lower half gives 35 - 4 + 9 = 40.
        const Sint32 y = top - rowHeight / 4 + (c.upper ? 1 : rowHeight / 2 + 1);
        dragManager.path = {{20, y}};
        TakeNotes();
        // The button held over a row that is not selected starts the drag.
        tree->DoWinMsg({kKWWinMsgMouseMove, 20, std::uintptr_t(3 + rowHeight / 2),
                        std::uintptr_t(kKWWinModLButton) << 16});
        // The move message returns only after the modal run is over, so the manager's records and
        // the owner's notes are complete here.
        ASSERT_EQ(dragManager.modalRuns.size(), 1u);
        EXPECT_TRUE(dragManager.heldCapture) << "the drag window holds the mouse";
        ASSERT_EQ(dragManager.endedModal.size(), 1u) << "the release ends the run";
        const std::string drop = c.drop(*this);
        const tTreeNotes notes = TakeNotes();
        if (drop.empty())
        {
            // Q cannot be dropped on itself: no target is shown, no drop is noted, and the
            // selection is left empty.
            EXPECT_EQ(dragManager.shown, std::vector<Uint32>{kKWWinTreeViewNoNode});
            EXPECT_EQ(Selected(), "");
            EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                                    [](const std::string& n) { return n.rfind("drop", 0) == 0; }),
                      0);
        }
        else
        {
            EXPECT_EQ(dragManager.shown, std::vector<Uint32>{target}) << "the target is shown";
            ASSERT_FALSE(notes.empty());
            EXPECT_EQ(notes.back(), drop);
            EXPECT_EQ(Selected(), "Q") << "the dragged nodes are selected again";
        }
        Drop();
    }
    // A drag the owner refuses starts nothing.
    MakeFamily(&dragManager);
    dragManager.modalRuns.clear();
    tree->SelectNode(q, true);
    owner->allowDrags = false;
    // Counts from zero, so the next check shows that the owner was asked exactly once before the
    // drag was given up.
    owner->queries = 0;
    tree->DoWinMsg({kKWWinMsgMouseMove, 20, 5, std::uintptr_t(kKWWinModLButton) << 16});
    EXPECT_EQ(owner->queries, 1);
    EXPECT_TRUE(dragManager.modalRuns.empty());
    EXPECT_EQ(Selected(), "Q");
    // Nor does a move without the button or over the selection.
    tree->DoWinMsg({kKWWinMsgMouseMove, 20, 5, 0});
    EXPECT_EQ(owner->queries, 1);
    Drop();
}

} // namespace
