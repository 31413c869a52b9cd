/*
 * Drives the scroll drag control from press to release against a recording city view. The first
 * two tests feed numbers to the static calculations and need no window. The others use a fixture
 * in which one view is both the cached city view and the cursor window, so scroll calls, captures
 * and pops all land where the test can read them. A drag there needs Init before BeginDrag, and
 * BeginDrag before the moves that are measured from it.
 */
#include "gameui/tools/cVYRViewScrollDragControl.h"
#include "tests/networks/TestCityView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The city view as the drag control drives it: the scroll calls are noted.
class cScrollView final : public cTestCityView
{
public:
    Sint32 SetScroll(bool on, Float32 angle, Float32 speed) override
    {
        // Calls are kept in order, including those that switch the scroll off, so a test can tell
        // a stop from no call.
        scrolls.push_back({on, angle, speed});
        return static_cast<Sint32>(angle);
    }
    bool BeginScrollStop() override
    {
        ++stops;
        return true;
    }

    struct sCall
    {
        bool on;
        Float32 angle;
        Float32 speed;
    };
    std::vector<sCall> scrolls;
    int stops = 0;
};

// The drag control with the mouse button under the test's hand.
class cProbeDragControl final : public cVYRViewScrollDragControl
{
public:
    // Starts as pressed, so moves count as dragging until a test clears it.
    bool buttonDown = true;

protected:
    bool _IsDragButtonDown() const override { return buttonDown; }
};

class ViewScrollDragControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view is cached before a control exists, because Init looks the current city view up
        // there.
        VYRSetCachedView3DWin(&view);
        control = new cProbeDragControl();
        control->SetCursorWindow(&view);
    }
    void TearDown() override
    {
        // The control goes before the cached view is cleared and before the view member itself is
        // destroyed.
        control.Reset();
        VYRSetCachedView3DWin(nullptr);
    }
    // A picture window standing where the drag shows its indicator.
    KWWin* AddIndicator()
    {
        // The local reference ends with this function. From then on the parent's child list holds
        // the window, and the caller gets a borrowed pointer.
        cKWRefPtr<KWWin> indicator(new KWWin(&view.winMgr, nullptr));
        indicator->SetID(kVYRScrollDragIndicatorID);
        view.window->AddChild(indicator.get());
        return indicator.get();
    }

    cScrollView view;
    cKWRefPtr<cProbeDragControl> control;
};

TEST(ViewScrollDragEvaluate, TheHalfDisplacementChoosesCursorDirectionAndSpeed)
{
    using C = cVYRViewScrollDragControl;
    struct sCase
    {
        const char* name;
        Sint32 dx, dy;
        Uint32 cursor;
        bool on;
        Float32 angle, speed;
    };
    // Half the displacement is compared with the radii 12 and 80. 25 px halves to 12 in whole
    // numbers, which is not above 12, while 26 px gives 13 and scrolls. Speed is the half length
    // divided by 80 - 12 = 68 and capped at 1, so 200 px gives 100 / 68, cut to 1. A diagonal of
    // 60 and 60 halves to 30 and 30, length 42.43, speed about 0.62. Angles are radians with y
    // growing downward: right is 0, down is pi / 2, and left-hand directions add pi to the
    // arctangent.
    const sCase cases[] = {
        {"25 px stays in the dead zone", 25, 0, C::kCursorNeutral, false, 0.0f, 12.0f / 68.0f},
        {"26 px leaves it", 26, 0, C::kCursorRight, true, 0.0f, 13.0f / 68.0f},
        {"200 px up", 0, -200, C::kCursorUp, true, 4.712389f, 1.0f},
        {"60 px right", 60, 0, C::kCursorRight, true, 0.0f, 30.0f / 68.0f},
        {"left", -60, 0, C::kCursorLeft, true, 3.14159265f, 30.0f / 68.0f},
        {"straight down", 0, 60, C::kCursorDown, true, 3.14159265f / 2.0f, 30.0f / 68.0f},
        {"down right", 60, 60, C::kCursorDownRight, true, 0.785398f, 1.0f * 42.426407f / 68.0f},
        {"up left", -60, -60, C::kCursorUpLeft, true, 0.785398f + 3.14159265f, 42.426407f / 68.0f},
        {"down left", -60, 60, C::kCursorDownLeft, true, -0.785398f + 3.14159265f,
         42.426407f / 68.0f},
        {"up right", 60, -60, C::kCursorUpRight, true, -0.785398f, 42.426407f / 68.0f},
    };
    for (const sCase& c : cases)
    {
        // The press point is away from the origin and has unequal coordinates, so mixing up x and
        // y or using absolute positions would show. Speed is checked in the dead zone too, where
        // it is still worked out although the scroll is off.
        const C::sScroll s = C::Evaluate(100, 300, 100 + c.dx, 300 + c.dy, 12, 80);
        EXPECT_EQ(s.cursorId, c.cursor) << c.name;
        EXPECT_EQ(s.on, c.on) << c.name;
        EXPECT_NEAR(s.angle, c.angle, 1e-5f) << c.name;
        EXPECT_NEAR(s.speed, c.speed, 1e-5f) << c.name;
    }
}

TEST(ViewScrollDragEvaluate, TuningWithoutRoomAboveTheDeadZoneKeepsBothDefaults)
{
    using C = cVYRViewScrollDragControl;
    struct sCase
    {
        Uint32 deadZone, fullSpeed, wantDead, wantFull;
    };
    // The full speed radius must be greater than the dead zone. Equal radii such as 40 and 40
    // would make the speed's divisor 0. A refused pair changes neither value: 90 and 12 leaves 12
    // and 80, not a mix of old and new.
    const sCase cases[] = {{20, 100, 20, 100}, {40, 40, 12, 80}, {90, 12, 12, 80}, {0, 0, 12, 80}};
    for (const sCase& c : cases)
    {
        Uint32 dead = C::kDefaultDeadZone;
        Uint32 full = C::kDefaultFullSpeed;
        // The last two arguments are in and out: they come in holding the defaults and are
        // overwritten only by an accepted pair.
        C::TakeRadii(c.deadZone, c.fullSpeed, dead, full);
        EXPECT_EQ(dead, c.wantDead) << c.deadZone << " " << c.fullSpeed;
        EXPECT_EQ(full, c.wantFull) << c.deadZone << " " << c.fullSpeed;
    }
}

TEST_F(ViewScrollDragControl, InitSetsItsIdsAndCapturesOnlyWhatWasNotHeld)
{
    ASSERT_TRUE(control->Init());
    EXPECT_EQ(control->GetId(), kVYRViewScrollDragControlID);
    EXPECT_EQ(control->GetCursorID(), cVYRViewScrollDragControl::kCursorNeutral);
    EXPECT_EQ(control->GetDeadZoneRadius(), 12u);
    EXPECT_EQ(control->GetFullSpeedRadius(), 80u);
    EXPECT_TRUE(control->SuppressesEdgeScroll());
    EXPECT_EQ(view.winMgr.GetCapture(), view.window.get()) << "not held at start: taken";
    control->Shutdown();
    EXPECT_EQ(view.winMgr.GetCapture(), nullptr) << "and given back";

    // The view holds the capture already when it pushes the control after a press.
    cKWRefPtr<cProbeDragControl> second(new cProbeDragControl());
    second->SetCursorWindow(&view);
    // With the capture already held when Init runs, the control must not count it as its own, or
    // Shutdown would take it from the view.
    view.winMgr.SetCapture(view.window.get());
    ASSERT_TRUE(second->Init());
    second->Shutdown();
    EXPECT_EQ(view.winMgr.GetCapture(), view.window.get()) << "the view's capture stays";
}

TEST_F(ViewScrollDragControl, MovesScrollTheViewChangeTheCursorAndAreNeverTaken)
{
    ASSERT_TRUE(control->Init());
    control->BeginDrag(100, 100);
    // 200 px straight up halves to 100, past the full speed radius of 80, hence speed 1. The move
    // answers false although it scrolled, so it stays open to other handling.
    EXPECT_FALSE(control->OnMouseMove(100, -100, 0));
    ASSERT_EQ(view.scrolls.size(), 1u);
    EXPECT_TRUE(view.scrolls[0].on);
    EXPECT_NEAR(view.scrolls[0].angle, 4.712389f, 1e-5f);
    EXPECT_FLOAT_EQ(view.scrolls[0].speed, 1.0f);
    EXPECT_EQ(control->GetCursorID(), cVYRViewScrollDragControl::kCursorUp);

    // A second BeginDrag only moves the press point.
    control->BeginDrag(100, -100);
    // From the new press point this is 10 px, half 5, inside the dead zone. Measured from the old
    // point it would still be 200 px up and scrolling.
    EXPECT_FALSE(control->OnMouseMove(110, -100, 0));
    EXPECT_FALSE(view.scrolls.back().on) << "back in the dead zone the scroll stops";
    EXPECT_EQ(control->GetCursorID(), cVYRViewScrollDragControl::kCursorNeutral);
    EXPECT_TRUE(view.pops.empty());
}

TEST_F(ViewScrollDragControl, AButtonFoundUpOnAMoveEndsTheDragLikeARelease)
{
    view.current = control.get();
    ASSERT_TRUE(control->Init());
    control->BeginDrag(50, 50);
    const KWWin* indicator = AddIndicator();
    ASSERT_EQ(view.window->GetChildByID(kVYRScrollDragIndicatorID), indicator);
    // The button is up before any move arrives, as when the release itself went unheard. The 250
    // px move below would otherwise scroll at full speed.
    control->buttonDown = false;
    EXPECT_TRUE(control->OnMouseMove(300, 50, 0)) << "answers as the release would";
    EXPECT_TRUE(view.scrolls.empty()) << "no scroll starts from the move";
    EXPECT_EQ(view.stops, 1) << "the scroll slows to a stop";
    EXPECT_EQ(view.window->GetChildByID(kVYRScrollDragIndicatorID), nullptr);
    EXPECT_EQ(view.pops, std::vector<bool>{false}) << "the view pops the control";

    // A real release arriving late is still answered with true and asks the view for a second pop.
    EXPECT_TRUE(control->OnRightMouseUp(300, 50, 0));
    EXPECT_EQ(view.pops.size(), 2u);
}

TEST_F(ViewScrollDragControl, EndingAndShuttingDownInEitherOrderLeaveNoIndicator)
{
    // Each pass builds its own control and indicator, since a control that has been shut down
    // cannot show the other order.
    for (const bool endFirst : {true, false})
    {
        cKWRefPtr<cProbeDragControl> drag(new cProbeDragControl());
        drag->SetCursorWindow(&view);
        ASSERT_TRUE(drag->Init());
        drag->BeginDrag(10, 10);
        AddIndicator();
        if (endFirst)
        {
            drag->Deactivate();
            EXPECT_TRUE(drag->Shutdown());
        }
        else
        {
            EXPECT_TRUE(drag->Shutdown());
            // Deactivate has to cope with a control that is no longer initialized.
            drag->Deactivate();
        }
        EXPECT_EQ(view.window->GetChildByID(kVYRScrollDragIndicatorID), nullptr) << endFirst;
        EXPECT_FALSE(drag->IsInitialized());
    }
}

} // namespace
