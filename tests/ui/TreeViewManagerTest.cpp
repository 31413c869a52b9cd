#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/TreeViewWorld.h"
#include "tests/ui/WinMgrSupport.h"

#include "gfx/2d/cKW2DGraphicsService.h"
#include "ui/controls/treeview/KWWinTreeView.h"
#include "ui/fonts/cKWFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The toolkit's own window manager, window builder and scroll bars with the 2D service's screen:
// a drag runs through the manager's modal run, its input routed by the manager.
class TreeViewRealManager : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        KWSetCOM(&com);
        system->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        frameWork.AddSystemService(system.get());
        frameWork.AddSystemService(service.get());
        service->Init();
        service->CreateContextBitmap(system->screen.AsOutParam(), 800, 600,
                                     kKWPixelFormat_X8R8G8B8);
        system->screen->Clear(0, nullptr);
        font->AddRef();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        ASSERT_TRUE(font->Open());
        builder->SetFontStyle(kKWFontStyleDefault, font);
        manager->GetMainWindow()->UpdateDrawSurfaceTree();
        owner = new cTreeOwner(manager.get());
    }
    void TearDown() override
    {
        if (tree)
            manager->GetMainWindow()->RemoveChild(tree.get());
        tree.Reset();
        owner.Reset();
        builder->SetFontStyle(kKWFontStyleDefault, nullptr);
        font->Release();
        service->Shutdown();
        frameWork.RemoveSystemService(service.get());
        frameWork.RemoveSystemService(system.get());
        KWSetCOM(nullptr);
        WinMgrServiceFixture::TearDown();
    }

    cDrawTestCOM com;
    cKWRefPtr<cControlScreenSystem> system{new cControlScreenSystem};
    cKWRefPtr<cKW2DGraphicsService> service{new cKW2DGraphicsService};
    cKWFont* font = new cKWFont;
    cKWRefPtr<cTreeOwner> owner;
    cKWRefPtr<KWWinTreeView> tree;
};

TEST_F(TreeViewRealManager, ADragRunsModallyAndProposesTheDrop)
{
    cIKWWin* main = manager->GetMainWindow();
    tree = new KWWinTreeView(manager.get(), manager->GetKeyboardState());
    tree->SetID(kTreeTestWindowId);
    tree->SetArea(10, 10, 210, 210);
    tree->SetNotifyTarget(owner.get());
    ASSERT_TRUE(main->AddChild(tree.get()));
    const auto add = [this](Uint32 parent, const char* text)
    { return tree->InsertNode(parent, kKWWinTreeViewInsertLast, cPXString(text), 0); };
    const Uint32 p = add(0, "P");
    add(p, "c1");
    const Uint32 c2 = add(p, "c2");
    const Uint32 c3 = add(p, "c3");
    const Uint32 q = add(0, "Q");
    tree->SetNodeExpanded(p, true);
    main->Invalidate();
    main->Redraw();
    ASSERT_TRUE(tree->FindNode(q)->textDrawn) << "drawn through the manager's main window";
    tree->SelectNode(q, true);
    owner->allowDrags = true;
    owner->notes.clear();

    const Sint32 rowHeight = Sint32(tree->GetRowHeight());
    // The upper half of c3, in screen coordinates.
    const Sint32 x = 10 + 20;
    const Sint32 y = 10 + 3 + 3 * rowHeight - rowHeight / 4 + 1;
    Uint32 shown = kKWWinTreeViewNoNode;
    cIKWWin* dragWindow = nullptr;
    manager->modalLoop = [&](cIKWWin* window)
    {
        dragWindow = window;
        EXPECT_EQ(manager->GetCapture(), window) << "the drag window holds the mouse";
        EXPECT_EQ(window->GetParent(), main);
        KWWinMsg move = Mouse(kKWWinMsgMouseMove, x, y, kKWWinModLButton);
        manager->HandleMouseInput(move);
        shown = tree->GetFirstSelectedId();
        KWWinMsg release = Mouse(kKWWinMsgLButtonUp, x, y);
        manager->HandleMouseInput(release);
        return PostedModalResult(-1);
    };
    KWWinMsg start = Mouse(kKWWinMsgMouseMove, 30, 10 + 3 + rowHeight / 2, kKWWinModLButton);
    manager->HandleMouseInput(start);
    ASSERT_NE(dragWindow, nullptr) << "the drag ran";
    EXPECT_EQ(shown, c3) << "the target shown while the pointer is over it";
    ASSERT_FALSE(owner->notes.empty());
    EXPECT_EQ(owner->notes.back(), "drop " + std::to_string(p) + " " + std::to_string(c2));
    EXPECT_TRUE(tree->IsNodeSelected(q));
    EXPECT_EQ(tree->GetSelectionCount(), 1u);
    EXPECT_NE(manager->GetCapture(), dragWindow);
    EXPECT_FALSE(main->IsChild(dragWindow)) << "detached after the run";
    // The owner moves the node as proposed.
    tree->MoveNode(q, p, Sint32(c2));
    std::vector<Uint32> children(tree->GetChildCount(p));
    tree->GetChildIds(p, children.data());
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[2], q);
    EXPECT_EQ(children[3], c3);
}

} // namespace
