/*
 * Checks what a view input control does with no tool built on it: its reference count, mouse
 * defaults, cursor, sounds, capture and the way it leaves the view. A probe subclass logs Shutdown
 * and Destroy before passing them on, and a test view supplies the window, window manager and
 * cursors whose state is read back. The control needs its cursor window before Init, and Init
 * before it can capture the mouse or show a cursor.
 */
#include "framework/cKWFrameWork.h"
#include "gameui/cVYRViewInputControl.h"
#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/networks/TestCityView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Notes the base's own calls that a tool may override.
class cBaseProbeControl : public cVYRViewInputControl
{
public:
    explicit cBaseProbeControl(std::vector<std::string>& log) : mLog(log) {}
    bool Shutdown() override
    {
        mLog.push_back("shutdown");
        return cVYRViewInputControl::Shutdown();
    }
    void Destroy() override
    {
        mLog.push_back("destroy");
        cVYRViewInputControl::Destroy();
    }

private:
    // Only a reference, and the last release still writes to it. The log therefore has to be
    // declared before the control, so that it is destroyed after it.
    std::vector<std::string>& mLog;
};

} // namespace

TEST(ViewInputControlBase, TheLastReleaseShutsDownThenDestroys)
{
    std::vector<std::string> log;
    // A new control starts with a count of zero, so the two AddRef calls bring it to 2. After the
    // release that returns 0 the pointer must not be used again; only the log is read.
    cBaseProbeControl* control = new cBaseProbeControl(log);
    control->AddRef();
    control->AddRef();
    EXPECT_EQ(control->Release(), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(control->Release(), 0u);
    // Each override logs before it calls its base. Destroy thus comes first, and the shutdown is
    // logged from within it.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy", "shutdown"}));
}

TEST(ViewInputControlBase, DefaultsConsumeNothingButLetKeyCommandsThrough)
{
    std::vector<std::string> log;
    cKWRefPtr<cBaseProbeControl> control(new cBaseProbeControl(log));
    EXPECT_FALSE(control->SuppressesEdgeScroll());
    EXPECT_TRUE(control->IsStackable());
    EXPECT_FALSE(control->OnMouseDown(1, 2, 0));
    EXPECT_FALSE(control->OnRightMouseDown(1, 2, 0));
    EXPECT_FALSE(control->OnMouseUp(1, 2, 0));
    EXPECT_FALSE(control->OnRightMouseUp(1, 2, 0));
    EXPECT_FALSE(control->OnMouseLeave());
    control->SetId(0x4a2b);
    EXPECT_EQ(control->GetId(), 0x4a2bu);
}

TEST(ViewInputControlBase, InitOnceAndDeactivateLeavesTheView)
{
    std::vector<std::string> log;
    cTestCityView view;
    cKWRefPtr<cBaseProbeControl> control(new cBaseProbeControl(log));
    // Without a view, leaving does nothing and the control is not current.
    control->Deactivate();
    EXPECT_TRUE(view.pops.empty());
    control->SetCursorWindow(&view);
    ASSERT_TRUE(control->Init());
    // A second Init also reports success, so callers need not ask whether the control is
    // initialised.
    EXPECT_TRUE(control->Init());
    EXPECT_FALSE(control->IsCurrent());
    view.current = control.get();
    EXPECT_TRUE(control->IsCurrent());
    control->Deactivate();
    EXPECT_EQ(view.pops, (std::vector<bool>{false}));
    // The view holds a plain pointer here, so it is cleared before the control goes.
    view.current = nullptr;
    control->PlaySound(0);
}

TEST(ViewInputControlBase, ASoundOfANonZeroIdPlaysOnceThroughTheSoundSystem)
{
    std::vector<std::string> log;
    cKWRefPtr<cBaseProbeControl> control(new cBaseProbeControl(log));
    // Played with no framework set, then with one that has no sound system. Both calls have to
    // pass quietly and are not caught up on later.
    control->PlaySound(0x2a5c322b);
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    control->PlaySound(0x2a5c322b);
    cKWRefPtr<cSoundCommandsStandIn> sounds(new cSoundCommandsStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(sounds));
    control->PlaySound(0);
    control->PlaySound(0x2a5c322b);
    // One entry in all: id 0 sends no command, and the two early calls left nothing behind.
    EXPECT_EQ(sounds->commands, (std::vector<std::array<Uint32, 5>>{{1, 0x2a5c322b, 0, 0, 0}}));
    // The framework is a local object, so the global pointer to it is cleared before it ends.
    frameWork.RemoveSystemService(sounds);
    KWSetFrameWork(nullptr);
}

TEST(ViewInputControlBase, TheCursorComesFromTheCursorManagerByItsId)
{
    std::vector<std::string> log;
    cTestCityView view;
    cKWRefPtr<cBaseProbeControl> control(new cBaseProbeControl(log));
    control->SetCursorWindow(&view);
    // Before Init the id is known through the window's manager already.
    control->SetCursor(0x41);
    EXPECT_EQ(control->GetCursorID(), 0x41u);
    cIKWUnknown* first = control->GetCursorObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, view.cursors.FindCursor(0x41));
    ASSERT_TRUE(control->Init());
    EXPECT_EQ(control->GetCursorObject(), first) << "Init keeps a held cursor";
    control->SetCursor(cTestCursors::kUnknown);
    EXPECT_EQ(control->GetCursorID(), 0x41u) << "an unknown id changes nothing";
    EXPECT_EQ(control->GetCursorObject(), first);
    control->SetCursor(0x42);
    EXPECT_EQ(control->GetCursorObject(), view.cursors.FindCursor(0x42));
    EXPECT_EQ(view.cursors.cursors[0x41]->refs, 0u) << "the old cursor is let go";
    // Shutdown lets go of the cursor as well, so the object cannot be had from the control
    // afterwards.
    control->Shutdown();
    EXPECT_EQ(control->GetCursorObject(), nullptr);
}

TEST(ViewInputControlBase, CaptureGoesThroughTheWindowManager)
{
    std::vector<std::string> log;
    cTestCityView view;
    cKWRefPtr<cBaseProbeControl> control(new cBaseProbeControl(log));
    EXPECT_FALSE(control->CaptureMouse()) << "no cursor window";
    control->SetCursorWindow(&view);
    EXPECT_FALSE(control->CaptureMouse()) << "not initialised";
    EXPECT_FALSE(control->HasMouseCapture());
    ASSERT_TRUE(control->Init());
    EXPECT_TRUE(control->CaptureMouse());
    EXPECT_EQ(view.winMgr.GetCapture(), view.window.get());
    EXPECT_TRUE(control->HasMouseCapture());
    // another window taking the capture takes it from the control
    view.winMgr.capture = nullptr;
    // The answer comes from the window manager and not from a flag kept in the control, which
    // would still say yes here.
    EXPECT_FALSE(control->HasMouseCapture());
    EXPECT_TRUE(control->CaptureMouse());
    EXPECT_TRUE(control->ReleaseMouse());
    EXPECT_EQ(view.winMgr.GetCapture(), nullptr);
    EXPECT_FALSE(control->HasMouseCapture());
    view.winMgr.refuseCapture = true;
    EXPECT_FALSE(control->CaptureMouse()) << "the manager's answer";
}

TEST(ViewInputControlBase, TheWindowShowsTheHeldCursorWhileInitialised)
{
    std::vector<std::string> log;
    cTestCityView view;
    cKWRefPtr<cBaseProbeControl> control(new cBaseProbeControl(log));
    control->SetCursorWindow(&view);
    control->SetCursor(0x41);
    EXPECT_EQ(view.window->GetCursor(), nullptr) << "not before Init";
    ASSERT_TRUE(control->Init());
    EXPECT_EQ(view.window->GetCursor(), view.cursors.FindCursor(0x41));
    control->SetCursor(0x42);
    EXPECT_EQ(view.window->GetCursor(), view.cursors.FindCursor(0x42)) << "shown at once";
    control->SetCursor(cTestCursors::kUnknown);
    EXPECT_EQ(view.window->GetCursor(), view.cursors.FindCursor(0x42));
    // The control drops its reference to the cursor at Shutdown, so the window has to stop showing
    // it as well.
    control->Shutdown();
    EXPECT_EQ(view.window->GetCursor(), nullptr) << "the window keeps no cursor it does not hold";
}
