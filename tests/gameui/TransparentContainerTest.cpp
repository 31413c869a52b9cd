// The transparent container in a window tree: the mouse finds what lies beneath wherever the
// container has no visible child that takes the mouse.

#include "gameui/common/cVYRWinGenTransparent.h"
#include "tests/ui/ControlDrawWorld.h"
#include "ui/window/cIKWWinGen.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Two siblings of the same size lie under root: below is added first and container over it, both
// spanning 0 to 120 by 0 to 60. A point the container declines therefore lands on below. The
// container's three children stand apart, from x 10, 40 and 70, so that a probed point meets one
// of them at most.
class TransparentContainer : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        below = Child(root.get(), "below", {0, 0, 120, 60});
        container = new cVYRWinGenTransparent(&manager, manager.GetKeyboardState());
        container->SetArea(0, 0, 120, 60);
        root->AddChild(container.get());
        container->Show();
        shown = Child(container.get(), "shown", {10, 10, 30, 30});
        hidden = Child(container.get(), "hidden", {40, 10, 60, 30});
        hidden->Hide();
        deaf = Child(container.get(), "deaf", {70, 10, 90, 30});
        deaf->SetFlag(kKWWinFlagIgnoreMouse, true);
    }
    // The container gives up its children before it leaves root itself, and the base class's
    // TearDown comes last because root is needed until then.
    void TearDown() override
    {
        container->DestroyAllChildren();
        root->RemoveChild(container.get());
        root->RemoveChild(below.get());
        container.Reset();
        cControlDrawWorld::TearDown();
    }
    // The new window is shown at once, so a case that wants it hidden has to call Hide afterwards,
    // as SetUp does.
    cKWRefPtr<cNotingWin> Child(cIKWWin* parent, const char* name, const KWRect& area)
    {
        cKWRefPtr<cNotingWin> child(new cNotingWin(&manager, &log, name));
        child->SetArea(area.left, area.top, area.right, area.bottom);
        parent->AddChild(child.get());
        child->Show();
        return child;
    }

    cKWRefPtr<cIKWWin> container;
    cKWRefPtr<cNotingWin> below, shown, hidden, deaf;
};

} // namespace

// The class registry's window is the container behind the generic window interface.
TEST_F(TransparentContainer, MadeByTheRegistryAsAGenericWindow)
{
    cKWRefPtr<cIKWUnknown> made(cVYRWinGenTransparent::Create());
    cKWRefPtr<cIKWWinGen> gen;
    ASSERT_TRUE(made->QueryInterface(kKWWinGenIID, gen.AsPPVoid()));
    EXPECT_NE(dynamic_cast<cVYRWinGenTransparent*>(gen->GetWindow()), nullptr);
}

TEST_F(TransparentContainer, TheMousePassesWhereNoTakingChildIs)
{
    struct sCase
    {
        const char* name;
        Sint32 x, y;
        bool containerHas;
        cIKWWin* found;
    };
    // (50, 20) lies inside hidden, which spans 40 to 60, yet the answer is below. (-1, 20) is left
    // of both windows, so the answer is null.
    const sCase cases[] = {
        {"empty space", 5, 5, false, below.get()},
        {"over a shown child", 20, 20, true, shown.get()},
        {"over a hidden child", 50, 20, false, below.get()},
        {"over a child that ignores the mouse", 80, 20, false, below.get()},
        {"outside the window", -1, 20, false, nullptr},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(container->ContainsPoint(c.x, c.y), c.containerHas);
        EXPECT_EQ(root->MouseWindowFromPoint(c.x, c.y), c.found);
    }
}
