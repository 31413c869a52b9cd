#include "tests/ui/LayoutClassFixture.h"
#include "tests/ui/LayoutScripts.h"
#include "tests/ui/RealLayoutControls.h"

#include "gfx/2d/cIKWBitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using LayoutTreeViewClass = cLayoutClassFixture;

// A node record with default icons, black colours and the main font.
std::string TreeNode(const std::string& name, const std::string& parent,
                     const std::string& position = "last", const std::string& expanded = "no",
                     const std::string& selected = "no")
{
    return " node=\"" + name + ":" + name + " text:" + parent + ":" + position +
           ":Default:Default:Default:Default:(0,0,0):(0,0,0):(0,0,0):(0,0,0):main9:" + expanded +
           ":" + selected + "\"";
}

TEST_F(LayoutTreeViewClass, TheLookIsSetBeforeInitialisation)
{
    ExpectCalls("KWWinTreeView", {
                                     {"displayroot=yes multiselect=yes displaytreelines=no",
                                      "SetStyle",
                                      {"SetStyle 0x2 1", "SetStyle 0x8 0", "SetStyle 0x10 1"}},
                                     {"", "SetStyle", {}},
                                     // The tree lines are always black and one pixel wide.
                                     {"", "SetLineStyle", {"SetLineStyle 0x1000000 1"}},
                                 });
}

TEST_F(LayoutTreeViewClass, NodesAreBuiltFromTheWholeListLevelByLevel)
{
    struct Case
    {
        std::string nodes;
        const char* rootChildren;
        const char* firstChildren;
    };
    const Case cases[] = {
        // The later of two "first" children comes first.
        {TreeNode("a", "Root", "first") + TreeNode("b", "Root", "first"), "b text a text", ""},
        // A child listed before its parent still finds it.
        {TreeNode("c", "a") + TreeNode("a", "Root") + TreeNode("d", "a", "first"), "a text",
         "d text c text"},
        // "root" is no name of the root: the node and all below it are dropped.
        {TreeNode("a", "root") + TreeNode("b", "a") + TreeNode("e", "Root"), "e text", ""},
        {TreeNode("m", "Root", "sorted") + TreeNode("g", "Root", "sorted") +
             TreeNode("z", "Root", "sorted"),
         "g text m text z text", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nodes);
        Read("<LEGACY clsid=KWWinTreeView id=1" + c.nodes + ">");
        cTestTreeView* tree = Window<cTestTreeView>(1);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->ChildTexts(0), c.rootChildren);
        if (!tree->nodes[0].children.empty())
            EXPECT_EQ(tree->ChildTexts(tree->nodes[0].children.front()), c.firstChildren);
    }
}

TEST_F(LayoutTreeViewClass, SelectionAndExpansionFollowTheRecords)
{
    struct Case
    {
        std::string attributes;
        bool firstSelected, secondSelected, parentExpanded;
    };
    const Case cases[] = {
        {TreeNode("p", "Root") + TreeNode("a", "p", "last", "no", "yes") +
             TreeNode("b", "p", "last", "no", "yes"),
         false, true, true},
        {" multiselect=yes" + TreeNode("p", "Root") + TreeNode("a", "p", "last", "no", "yes") +
             TreeNode("b", "p", "last", "no", "yes"),
         true, true, true},
        // Only the exact "yes" counts.
        {TreeNode("p", "Root", "last", "Yes") + TreeNode("a", "p", "last", "no", "Yes") +
             TreeNode("b", "p"),
         false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Read("<LEGACY clsid=KWWinTreeView id=1" + c.attributes + ">");
        cTestTreeView* tree = Window<cTestTreeView>(1);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->nodes.size(), 4u);
        EXPECT_EQ(tree->nodes[2].selected, c.firstSelected);
        EXPECT_EQ(tree->nodes[3].selected, c.secondSelected);
        EXPECT_EQ(tree->nodes[1].expanded, c.parentExpanded);
        EXPECT_EQ(tree->nodes[2].icons[3], 3) << "a name that is no image gives the state";
    }
    // The selection expanded the parent, so it is written back expanded.
    Read("<LEGACY clsid=KWWinTreeView id=1" + TreeNode("p", "Root") +
         TreeNode("a", "p", "last", "no", "yes") + ">");
    EXPECT_NE(ClassPart(1).find("node=\"p:p text:Root:last:Default:Default:Default:Default:"
                                "(0,0,0):(0,0,0):(0,0,0):(0,0,0):main9:yes:no\""),
              std::string::npos)
        << ClassPart(1);
}

TEST_F(LayoutTreeViewClass, TheWriterUsesTheScriptsNames)
{
    Read("<LEGACY clsid=KWWinTreeView id=1 minmaxboxsize=20 roottext=\"All\" rootfont=nameonly "
         "image=\"leaf:{4a00,10}:(0,0,0,0)\" image=\"box:{4a00,11}:(1,2,9,6)\" "
         "image=\"lost:{4a00,99}:(0,0,0,0)\" rooticon=box" +
         TreeNode("zeta", "Root") +
         " node=\"alpha:Alpha:zeta:first:leaf:box:Default:leaf:(1,2,3):(4,5,6):(7,8,9):(10,11,"
         "12):main9:no:no\">");
    const std::string written = ClassPart(1);
    for (const char* part :
         {"minmaxboxsize=11 ", "image=\"box:{00004a00,00000011}:(1,2,9,6)\" ",
          "image=\"leaf:{00004a00,00000010}:(0,0,64,16)\" ", "roottext=\"All\" ",
          "rooticon=\"box\" ", "rootfont=nameonly ",
          // In byte order of the names, whatever the order of the script.
          "node=\"alpha:Alpha:zeta:first:leaf:box:Default:leaf:(1,2,3):(4,5,6):(7,8,9):(10,11,"
          "12):main9:no:no\" node=\"zeta:zeta text:Root:last:"})
        EXPECT_NE(written.find(part), std::string::npos) << part << "\n" << written;
    // The image that did not load is not written.
    EXPECT_EQ(written.find("lost"), std::string::npos) << written;
}

// The scripts read back on the stand-in and on the toolkit's own tree view.
std::vector<std::string> TreeRoundTripScripts()
{
    return {"<LEGACY clsid=KWWinTreeView id=1 area=(0,0,100,200) displayroot=yes "
            "image=\"leaf:{4a00,10}:(0,0,0,0)\"" +
                TreeNode("b", "Root") + TreeNode("a", "Root") + TreeNode("c", "a", "first") + ">",
            LayoutScripts::kTreeViewRecords};
}

TEST_F(LayoutTreeViewClass, ReadsBackWhatItWrites)
{
    for (const std::string& script : TreeRoundTripScripts())
        ExpectRoundTrip(script.c_str());
}

using RealLayoutTreeView = cLayoutClassFixtureOf<cRealControlWorld>;

TEST_F(RealLayoutTreeView, TheToolkitsTreeReadsBackWhatItWrites)
{
    for (const std::string& script : TreeRoundTripScripts())
        ExpectRoundTrip(script.c_str());
    Read(LayoutScripts::kTreeViewRecords);
    cIKWWin* window = documents.back()->GetWindowByWindowId(1);
    auto* tree = dynamic_cast<KWWinTreeView*>(window);
    ASSERT_NE(tree, nullptr) << "made by the toolkit's class, not a stand-in";
    // c sits below a, which its selection opened; the records of a node whose parent never
    // came ("s" below itself, "x" and "y" below each other) are dropped.
    EXPECT_EQ(tree->GetChildCount(0), 1u);
    const Uint32 a = tree->GetFirstSelectedId() == kKWWinTreeViewNoNode
                         ? kKWWinTreeViewNoNode
                         : tree->GetParentId(tree->GetFirstSelectedId());
    ASSERT_NE(a, kKWWinTreeViewNoNode);
    EXPECT_STREQ(tree->GetNodeText(a).ToChar(), "A");
    EXPECT_TRUE(tree->IsNodeExpanded(a));
    EXPECT_STREQ(tree->GetNodeText(tree->GetFirstSelectedId()).ToChar(), "C");
    EXPECT_STREQ(tree->GetNodeText(0).ToChar(), "All");
    EXPECT_TRUE(tree->GetStyle(kKWTreeShowRoot));
    // A script's sizes that would divide by zero or ask for gigabytes.
    Read("<LEGACY clsid=KWWinTreeView id=1 area=(0,0,100,50) rowheight=0" + TreeNode("a", "Root") +
         ">");
    tree = dynamic_cast<KWWinTreeView*>(documents.back()->GetWindowByWindowId(1));
    ASSERT_NE(tree, nullptr);
    EXPECT_GE(tree->GetRowHeight(), 1u);
    EXPECT_NE(tree->NodeAtPoint(5, 3), nullptr);
    Read("<LEGACY clsid=KWWinTreeView id=1 area=(0,0,100,50) rowheight=100000000" +
         TreeNode("a", "Root") + ">");
    tree = dynamic_cast<KWWinTreeView*>(documents.back()->GetWindowByWindowId(1));
    ASSERT_NE(tree, nullptr);
    tree->Layout();
    if (cIKWBitmap* canvas = tree->GetCanvas())
        EXPECT_LE(Uint64(canvas->GetWidth()) * canvas->GetHeight(), Uint64(4096) * 4096);
}

} // namespace
