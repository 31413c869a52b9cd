/*
 * Checks how windows are placed by a locator child, found by point, stripped of focus and
 * collected after a load. The fixture rebuilds the same small window tree for each test, with the
 * window manager registered as a system service meanwhile. Placement moves the whole window so
 * that its locator, not its own edge, meets the target, which is why the expected corners are
 * offset by the locator's position.
 */
#include "tests/ui/WinMgrSupport.h"

#include "util/cPXString.h"
#include "web/dialogs/VYRWindowPlacement.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr Uint32 kPlacedID = 0x10;
constexpr Uint32 kAnchorID = 0x12ab;

// Under the 800 x 600 main window: the window to place at the origin, its 20 x 10 locator at
// (5, 5), and an anchor window at (400, 300).
class WindowPlacement : public WinMgrFixture
{
protected:
    void SetUp() override
    {
        WinMgrFixture::SetUp();
        frameWork.AddSystemService(manager.get());
        placed = Make("placed", 0, 0, 300, 200);
        placed->SetID(kPlacedID);
        locator = Make("locator", 5, 5, 25, 15, placed);
        locator->SetID(kVYRPlacementLocatorID);
        anchor = Make("anchor", 400, 300, 450, 320);
        anchor->SetID(kAnchorID);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the manager leaves the framework before the base fixture is
        // torn down.
        frameWork.RemoveSystemService(manager.get());
        WinMgrFixture::TearDown();
    }
    std::string Corner() const
    {
        return std::to_string(placed->GetLeft()) + "," + std::to_string(placed->GetTop());
    }

    cHookWin* placed = nullptr;
    cHookWin* locator = nullptr;
    cHookWin* anchor = nullptr;
};

} // namespace

// After a dash come a vertical and a horizontal letter. For "-br" the locator's right edge 25 must
// reach 800 and its bottom 15 reach 600, giving 775,585; for "-mc" its centre 15,10 goes to
// 400,300. Further letters are ignored, and unknown or upper-case ones succeed without moving.
// Without a dash the caption is a hexadecimal window id, and the locator's corner goes to that
// window's: 400 - 5, 300 - 5.
TEST_F(WindowPlacement, TheLocatorsCaptionPlacesItsWindow)
{
    const struct
    {
        const char* caption;
        bool placedOk;
        const char* corner;
    } cases[] = {
        {"-br", true, "775,585"},  {"-mc", true, "385,290"}, {"-tl", true, "-5,-5"},
        {"-bcx", true, "385,585"}, {"-xx", true, "0,0"},     {"-TL", true, "0,0"},
        {"12AB", true, "395,295"}, {"0x12ab", true, "395,295"}, {"77", false, "0,0"},
        {"", false, "0,0"},        {"-b", false, "0,0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("caption \"") + c.caption + "\"");
        // Each row starts from the origin, so 0,0 also shows that nothing moved.
        placed->MoveTo(0, 0);
        locator->SetCaption(cPXString(c.caption));
        EXPECT_EQ(PlaceWindowByTag(kPlacedID, kVYRPlacementLocatorID, 0, nullptr), c.placedOk);
        EXPECT_EQ(Corner(), c.corner);
    }
}

TEST_F(WindowPlacement, AnAnchorIdWinsOverTheCaptionAndAMissingWindowFails)
{
    locator->SetCaption(cPXString("-br"));
    EXPECT_TRUE(PlaceWindowByTag(kPlacedID, kVYRPlacementLocatorID, kAnchorID, nullptr));
    EXPECT_EQ(Corner(), "395,295");
    placed->MoveTo(0, 0);
    EXPECT_FALSE(PlaceWindowByTag(kPlacedID, kVYRPlacementLocatorID, 0x999, nullptr));
    EXPECT_FALSE(PlaceWindowByTag(0x999, kVYRPlacementLocatorID, 0, nullptr));
    EXPECT_FALSE(PlaceWindowByTag(kPlacedID, 0x999, 0, nullptr));
    EXPECT_FALSE(PlaceWindowByTag(kPlacedID, kVYRPlacementLocatorID, 0, anchor))
        << "the window is not below the root given";
    // None of the four failed calls has moved the window.
    EXPECT_EQ(Corner(), "0,0");
    EXPECT_TRUE(AlignWindowsByTags({placed, anchor}, nullptr)) << "the anchor has no locator";
    EXPECT_EQ(Corner(), "775,585");
}

TEST_F(WindowPlacement, TheDeepestWindowAtAPointSkipsHiddenAndMouseBlindOnes)
{
    cHookWin* inner = Make("inner", 10, 10, 100, 100, placed);
    cHookWin* innermost = Make("innermost", 0, 0, 20, 20, inner);
    // The innermost window covers 10 to 30 both ways in main-window coordinates, since its parent
    // starts at 10,10.
    EXPECT_EQ(VYRDeepestWindowAtPoint(manager->GetMainWindow(), 15, 15), innermost);
    EXPECT_EQ(VYRChildAtPoint(manager->GetMainWindow(), 15, 15), placed);
    EXPECT_EQ(VYRDeepestWindowAtPoint(manager->GetMainWindow(), 50, 50), inner);
    innermost->SetFlag(kKWWinFlagIgnoreMouse, true);
    EXPECT_EQ(VYRDeepestWindowAtPoint(manager->GetMainWindow(), 15, 15), inner);
    inner->SetFlag(kKWWinFlagVisible, false);
    // The locator ends at y 15, so this point falls just below it.
    EXPECT_EQ(VYRDeepestWindowAtPoint(manager->GetMainWindow(), 15, 15), placed);
    EXPECT_EQ(VYRDeepestWindowAtPoint(placed, 15, 15), nullptr)
        << "only hidden and mouse-blind children there";
    // The starting window is not an answer itself: where no child lies, the result is null.
    EXPECT_EQ(VYRDeepestWindowAtPoint(manager->GetMainWindow(), 700, 10), nullptr);
}

TEST_F(WindowPlacement, TheFocusTreeAndTheChildrenALoadAdded)
{
    cHookWin* inner = Make("inner", 10, 10, 100, 100, placed);
    cHookWin* innermost = Make("innermost", 0, 0, 20, 20, inner);
    for (cIKWWin* window : {static_cast<cIKWWin*>(placed), static_cast<cIKWWin*>(innermost)})
        window->SetFlag(kKWWinFlagAcceptFocus, true);
    KWWinDisableFocusTree(placed);
    for (cIKWWin* window : {static_cast<cIKWWin*>(placed), static_cast<cIKWWin*>(locator),
                            static_cast<cIKWWin*>(inner), static_cast<cIKWWin*>(innermost)})
        EXPECT_FALSE(window->GetFlag(kKWWinFlagAcceptFocus));
    EXPECT_TRUE(anchor->GetFlag(kKWWinFlagAcceptFocus)) << "outside the tree";

    tVYRWindowSet before;
    // Only direct children count: the placed window and the anchor, not the three windows nested
    // deeper.
    EXPECT_EQ(CollectChildWindows(manager->GetMainWindow(), before), 2u);
    cHookWin* loaded = Make("loaded", 0, 0, 10, 10);
    cHookWin* second = Make("second", 0, 0, 10, 10);
    // Starts with the anchor inside to show that earlier contents of the set are replaced.
    tVYRWindowSet added{anchor};
    EXPECT_EQ(CollectChildWindowsExcept(manager->GetMainWindow(), before, added), 2u);
    EXPECT_EQ(added, (tVYRWindowSet{loaded, second}));
}

// A layout may put a window near the 32-bit limit: the move is summed in 64 bits and held at
// the largest one the window takes.
TEST_F(WindowPlacement, AMoveFromFarOutsideIsSummedWithoutOverflow)
{
    placed->MoveTo(-2147483000, 0);
    locator->SetCaption(cPXString("-tr"));
    EXPECT_TRUE(PlaceWindowByTag(kPlacedID, kVYRPlacementLocatorID, 0, nullptr));
    // Reaching the right edge takes a move of 800 - (-2147483000 + 25) = 2147483775, which is past
    // the limit and held at 2147483647, so the window stops at 647.
    EXPECT_EQ(placed->GetLeft(), -2147483000 + 2147483647);
    EXPECT_EQ(placed->GetTop(), -5);
}
