#include "tests/ui/TreeViewWorld.h"

#include "gfx/2d/cIKWBitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using TreeView = cTreeViewWorld;

TEST_F(TreeView, NodeOperationsKeepTheirOrderAndIds)
{
    using tTreeNotes = std::vector<std::string>;
    struct Case
    {
        const char* name;
        std::function<void(TreeView&)> act;
        const char* shape;
        tTreeNotes notes;
    };
    const Uint32 none = kKWWinTreeViewNoNode;
    const Case cases[] = {
        {"a fresh tree holds only the hidden, expanded root",
         [](TreeView& t)
         {
             EXPECT_TRUE(t.tree->IsNodeExpanded(0));
             EXPECT_EQ(t.tree->GetRowCount(), 0u);
             EXPECT_EQ(t.Add(0, "first"), 1u);
         },
         "(first)",
         {}},
        {"sorted inserts go by byte order, before equal texts",
         [](TreeView& t)
         {
             const Uint32 none = kKWWinTreeViewNoNode;
             for (const char* text : {"B", "a", "A"})
                 t.Add(0, text, kKWWinTreeViewInsertSorted);
             const Uint32 second = t.Add(0, "B", kKWWinTreeViewInsertSorted);
             Uint32 ids[4] = {none, none, none, none};
             t.tree->GetChildIds(0, ids);
             EXPECT_EQ(ids[1], second) << "the second B goes before the first";
         },
         "(A B B a)",
         {}},
        {"a named sibling is inserted before; another parent's child appends; no node fails",
         [none](TreeView& t)
         {
             const Uint32 p = t.Add(0, "P");
             const Uint32 q = t.Add(0, "Q");
             const Uint32 inP = t.Add(p, "p1");
             EXPECT_NE(t.Add(0, "beforeQ", Sint32(q)), none);
             EXPECT_NE(t.Add(p, "p2", Sint32(q)), none) << "q is no child of p: appended";
             EXPECT_NE(t.Add(p, "p0", Sint32(inP)), none);
             EXPECT_EQ(t.Add(0, "lost", 999), none);
             EXPECT_EQ(t.Add(999, "orphan"), none);
             EXPECT_EQ(t.tree->GetInsertPosition(inP), kKWWinTreeViewInsertLast);
             EXPECT_EQ(t.tree->GetInsertPosition(999), -1);
         },
         "(P(p0 p1 p2) beforeQ Q)",
         {}},
        {"a move goes after the named sibling; the root and moves below oneself stay",
         [](TreeView& t)
         {
             const Uint32 a = t.Add(0, "a");
             const Uint32 b = t.Add(0, "b");
             const Uint32 c = t.Add(0, "c");
             const Uint32 a1 = t.Add(a, "a1");
             t.tree->MoveNode(c, 0, Sint32(a));
             t.tree->MoveNode(0, a, kKWWinTreeViewInsertLast);
             t.tree->MoveNode(a, a1, kKWWinTreeViewInsertLast);
             t.tree->MoveNode(a, a, kKWWinTreeViewInsertLast);
             t.tree->MoveNode(b, a, 999);
         },
         "(a(b a1) c)",
         {}},
        {"removing the root empties it, one notification per selected node",
         [none](TreeView& t)
         {
             t.tree->SetStyle(kKWTreeMultiSelect, true);
             const Uint32 a = t.Add(0, "a");
             const Uint32 a1 = t.Add(a, "a1");
             t.Add(0, "b");
             t.tree->SelectNode(a, false);
             t.tree->SelectNode(a1, false);
             t.TakeNotes();
             EXPECT_TRUE(t.tree->RemoveAllNodes());
             EXPECT_EQ(t.tree->GetSelectionCount(), 0u);
             EXPECT_FALSE(t.tree->RemoveNode(a));
             EXPECT_EQ(t.Add(0, "again"), 4u) << "ids are never reused";
             EXPECT_EQ(t.tree->GetParentId(0), none);
         },
         "(again)",
         {"changed", "changed"}},
        {"expansion reports only changes",
         [](TreeView& t)
         {
             const Uint32 a = t.Add(0, "a");
             t.tree->SetNodeExpanded(a, true);
             t.tree->SetNodeExpanded(a, true);
             t.tree->SetNodeExpanded(a, false);
             EXPECT_FALSE(t.tree->SetNodeExpanded(99, true));
         },
         "(a)",
         {"expanded 1", "collapsed 1"}},
        {"sizes keep their limits",
         [](TreeView& t)
         {
             t.tree->SetMinMaxBoxSize(20);
             EXPECT_EQ(t.tree->GetMinMaxBoxSize(), 11u);
             t.tree->SetRowHeight(0);
             EXPECT_EQ(t.tree->GetRowHeight(), 1u) << "a script's rowheight=0 divides by it";
             t.tree->SetRowHeight(16);
             cKWRefPtr<cIKWBitmap> image;
             ASSERT_TRUE(t.system->CreateBitmap(image.AsOutParam()));
             ASSERT_TRUE(image->Create(30, 24, cKWPixelFormat(1)));
             EXPECT_EQ(t.tree->AddImage(image.get(), nullptr), 4);
             EXPECT_EQ(t.tree->GetRowHeight(), 26u);
             EXPECT_EQ(t.tree->AddImage(nullptr, nullptr), -1);
             t.tree->ClearImages();
             cIKWBitmap* kept = nullptr;
             KWRect part;
             EXPECT_TRUE(t.tree->GetImage(3, kept, part));
             EXPECT_FALSE(t.tree->GetImage(4, kept, part));
         },
         "",
         {}},
        {"unknown ids answer their nothing",
         [none](TreeView& t)
         {
             EXPECT_STREQ(t.tree->GetNodeText(42).ToChar(), "");
             EXPECT_EQ(t.tree->GetNodeData(42), 0u);
             EXPECT_EQ(t.tree->GetNodeImage(0, 4), -1);
             EXPECT_FALSE(t.tree->SetNodeImage(0, 4, 1));
             EXPECT_FALSE(t.tree->SetNodeColor(0, 4, 1));
             EXPECT_EQ(t.tree->GetNodeColor(42, 0), 0u);
             EXPECT_EQ(t.tree->GetFirstSelectedId(), none);
             EXPECT_FALSE(t.tree->GetChildIds(0, nullptr));
         },
         "",
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make();
        c.act(*this);
        EXPECT_EQ(Shape(0), c.shape);
        EXPECT_EQ(TakeNotes(), c.notes);
    }
}

TEST_F(TreeView, SelectionFollowsTheMultipleSelectionStyle)
{
    using tTreeNotes = std::vector<std::string>;
    struct Case
    {
        bool multiselect;
        bool exclusive;
        bool aSelected, bSelected;
        tTreeNotes notes;
    };
    const Case cases[] = {
        {false, false, false, true, {"changed", "changed"}},
        {true, false, true, true, {"changed", "changed"}},
        {true, true, false, true, {"changed", "changed"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.multiselect) + std::to_string(c.exclusive));
        Make();
        tree->SetStyle(kKWTreeMultiSelect, c.multiselect);
        const Uint32 a = Add(0, "a");
        const Uint32 b = Add(0, "b");
        tree->SelectNode(a, false);
        tree->SelectNode(b, c.exclusive);
        // Selecting the only selected node again changes nothing.
        if (!c.aSelected)
            tree->SelectNode(b, true);
        EXPECT_EQ(tree->IsNodeSelected(a), c.aSelected);
        EXPECT_EQ(tree->IsNodeSelected(b), c.bSelected);
        EXPECT_EQ(tree->GetSelectionCount(), c.aSelected ? 2u : 1u);
        EXPECT_EQ(TakeNotes(), c.notes);
        EXPECT_FALSE(tree->DeselectNode(99));
        tree->ClearSelection();
        tree->ClearSelection();
        EXPECT_EQ(TakeNotes(), tTreeNotes{"changed"});
    }
}

TEST_F(TreeView, NodeInfoIsAppliedInItsOrderAndReadBack)
{
    Make();
    const Uint32 p = Add(0, "P");
    const Uint32 child = Add(p, "child");
    const Uint32 leaf = Add(child, "leaf");
    KWWinTreeViewNodeInfo info;
    info.text = cPXString("renamed");
    info.data = 77;
    info.selected = 1;
    info.expanded = 1;
    info.foreground = 5;
    info.highlightBackground = 6;
    ASSERT_TRUE(tree->SetNodeInfo(child, info));
    // Its own expansion first, then the parent opened to show it, then the selection.
    EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"expanded 2", "expanded 1", "changed"}));
    KWWinTreeViewNodeInfo back;
    ASSERT_TRUE(tree->GetNodeInfo(child, back));
    EXPECT_STREQ(back.text.ToChar(), "renamed");
    EXPECT_EQ(back.data, 77u);
    EXPECT_EQ(back.images[0], -1);
    EXPECT_EQ(back.font, tree->GetNodeFont(p)) << "no font gives the default";
    EXPECT_EQ(tree->GetNodeColor(child, 0), 5u);
    EXPECT_EQ(tree->GetNodeColor(child, 3), 6u);
    EXPECT_EQ(back.selected, 1);
    EXPECT_EQ(back.isRoot, 0);
    EXPECT_EQ(back.childIds, (std::list<Uint32, cKWServiceAllocator<Uint32>>{leaf}));
    EXPECT_FALSE(tree->SetNodeInfo(99, info));
}

TEST_F(TreeView, DeepChainsAndHugeSizesStayWithinTheirLimits)
{
    Make();
    // A script can nest every node below the one before.
    KWWinTreeViewNewNode record;
    record.info.text = cPXString("deep");
    record.info.expanded = 1;
    Uint32 parent = 0;
    for (int i = 0; i < 100000; ++i)
    {
        record.parentId = parent;
        parent = tree->InsertNodeRecord(record);
        ASSERT_NE(parent, kKWWinTreeViewNoNode);
    }
    Draw();
    EXPECT_EQ(tree->GetRowCount(), 100000u);
    ASSERT_NE(tree->GetCanvas(), nullptr);
    EXPECT_LE(tree->GetCanvas()->GetWidth(), 4096u) << "as wide as the deepest row, cut";
    EXPECT_TRUE(tree->EnsureNodeVisible(parent));
    Draw();
    EXPECT_TRUE(tree->RemoveNode(1));
    EXPECT_EQ(Shape(0), "");

    Make();
    const std::string longText(100000, 'W');
    Add(0, longText.c_str());
    tree->SetRowHeight(100000000);
    Draw();
    ASSERT_NE(tree->GetCanvas(), nullptr);
    EXPECT_LE(tree->GetCanvas()->GetWidth(), 4096u);
    EXPECT_LE(tree->GetCanvas()->GetHeight(), 4096u);
    Sint32 x = 10;
    Sint32 y = 10;
    EXPECT_NE(tree->NodeAtPoint(x, y), nullptr);
}

} // namespace
