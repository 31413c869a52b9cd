/*
 * Drives a link dialog's handler through the ways it can be dismissed: its OK button, with or
 * without a modal run, and the destruction of its window. The fixture puts a real window under the
 * window manager, installs the handler, raises the pending-link flag and calls Refresh, so a test
 * starts from a shown dialog. Dismissal is then judged by what it leaves behind: the handler no
 * longer shown, the flag lowered, and the window's position kept in the application's store under
 * the dialog's id.
 */
#include "gameui/common/cVYRLinkDialogProc.h"

#include "app/VYRServiceCache.h"
#include "app/cVYRWindowPositionStore.h"
#include "tests/city/FakeApp.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

namespace
{

// An application that keeps window positions and the pending-link byte.
class cLinkApp final : public cFakeAppBase
{
public:
    cVYRWindowPositionStore* GetWindowPositionStore() override { return &positions; }
    cVYRWindowPositionStore positions;
};

// A link dialog under the real window manager, its handler installed and shown.
class LinkDialog : public WinMgrServiceFixture
{
protected:
    static constexpr Uint32 kDialogID = 0x7e571001;

    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        dialog = new KWWinGen(manager.get(), manager->GetKeyboardState());
        dialog->SetID(kDialogID);
        dialog->SetArea(100, 100, 300, 200);
        manager->GetMainWindow()->AddChild(dialog.get());
        content = new cHookWin(manager.get(), &log, "content");
        proc = new cVYRLinkDialogProc(dialog->GetGenInterface(), content.get(), nullptr);
        ASSERT_TRUE(dialog->GetGenInterface()->SetMsgHandler(proc.get()));
        // Raised by hand, so that a dismissal shows as the flag going back to false.
        app.pendingLink = true;
        // Refresh is what makes the handler count as shown; without it Dismiss would leave the
        // flag and the store alone.
        proc->Refresh();
    }
    void TearDown() override
    {
        manager->DestroyPendingWindows();
        // A test may already have destroyed the window, so it is destroyed here only if the
        // manager still knows it.
        if (manager->IsWindow(dialog.get()))
            manager->DestroyWindowNow(dialog.get());
        proc.Reset();
        dialog.Reset();
        content.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        WinMgrServiceFixture::TearDown();
    }
    bool Press(Uint32 control)
    {
        // The click is delivered directly as a notification, so the result tells whether the
        // message was handled: true for OK, false for an unknown control.
        return dialog->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, control, 0});
    }
    // Where a dialog of the same id comes back when it is opened again.
    std::pair<Sint32, Sint32> Stored()
    {
        // Positions are looked up by window id, so a throwaway window with the dialog's id reads
        // the store without touching the dialog.
        cKWRefPtr<cHookWin> probe(new cHookWin(manager.get(), &log, "probe"));
        probe->SetID(kDialogID);
        probe->SetArea(0, 0, 10, 10);
        manager->GetMainWindow()->AddChild(probe.get());
        app.positions.RestorePosition(probe.get(), false);
        KWRect area{};
        probe->GetArea(area);
        manager->GetMainWindow()->RemoveChild(probe.get());
        return {area.left, area.top};
    }

    cLinkApp app;
    cKWRefPtr<KWWinGen> dialog;
    cKWRefPtr<cHookWin> content;
    cKWRefPtr<cVYRLinkDialogProc> proc;
};

} // namespace

TEST_F(LinkDialog, AnswersOnlyTheHandlerInterface)
{
    for (Uint32 iid : {kKWUnknownIID, kKWWinGenHandlerIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(proc->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, static_cast<cIKWWinGenHandler*>(proc.get()));
        static_cast<cIKWUnknown*>(out)->Release();
    }
    // Starts as a non-null address, so that even a null written by the refused query would be
    // noticed.
    void* untouched = &app;
    EXPECT_FALSE(proc->QueryInterface(kKWWinGenIID, &untouched));
    EXPECT_EQ(untouched, &app);
}

TEST_F(LinkDialog, OKClosesTheDialogAndDismissesItOnce)
{
    EXPECT_TRUE(proc->IsShown());
    // Moved away from the (100, 100) of SetUp, so the stored (140, 120) can only come from the
    // moment of dismissal.
    dialog->SetArea(140, 120, 340, 220);
    EXPECT_FALSE(Press(0x42b7c355)) << "another button is not the dialog's OK";
    EXPECT_TRUE(app.pendingLink);

    EXPECT_TRUE(Press(kLinkDialogAccept));
    // Destroyed once the delivery of the click is over.
    manager->DestroyPendingWindows();
    EXPECT_EQ(dialog->GetParent(), nullptr) << "a dialog not run modally is destroyed";
    EXPECT_FALSE(proc->IsShown());
    EXPECT_FALSE(app.pendingLink);
    EXPECT_EQ(dialog->GetGenInterface()->GetMsgHandler(), nullptr);
    EXPECT_EQ(proc->GetDialog(), nullptr);
    EXPECT_EQ(Stored(), std::make_pair(140, 120));

    // The shutdown notice after OK finds the dialog dismissed: nothing is stored again.
    app.pendingLink = true;
    // A second store would replace (140, 120) with (0, 0).
    dialog->SetArea(0, 0, 200, 100);
    EXPECT_TRUE(proc->Dismiss());
    EXPECT_TRUE(app.pendingLink);
    EXPECT_EQ(Stored(), std::make_pair(140, 120));
}

TEST_F(LinkDialog, OKEndsAModalRunWithOne)
{
    // No modal loop runs here: the flag alone makes OK post the result 1 and leave the window with
    // its parent.
    dialog->SetFlag(kKWWinFlagModal, true);
    EXPECT_TRUE(Press(kLinkDialogAccept));
    EXPECT_EQ(PostedModalResult(-1), 1);
    EXPECT_NE(dialog->GetParent(), nullptr) << "the end of the modal run takes the window down";
    EXPECT_FALSE(proc->IsShown());
    EXPECT_FALSE(app.pendingLink);
    dialog->SetFlag(kKWWinFlagModal, false);
}

TEST_F(LinkDialog, TheWindowsShutdownDismissesIt)
{
    dialog->SetArea(50, 60, 250, 160);
    // No button is pressed; the handler must still save (50, 60) while the window goes down.
    manager->GetMainWindow()->DestroyChild(dialog.get());
    EXPECT_FALSE(proc->IsShown());
    EXPECT_FALSE(app.pendingLink);
    EXPECT_EQ(Stored(), std::make_pair(50, 60));
}

TEST_F(LinkDialog, ADialogNeverShownIsNotDismissed)
{
    // Refresh is not called on this second handler, so Dismiss returns true but changes nothing,
    // and the handler keeps its dialog pointer, which OK would have cleared.
    cKWRefPtr<cVYRLinkDialogProc> hidden(
        new cVYRLinkDialogProc(dialog->GetGenInterface(), nullptr, nullptr));
    EXPECT_TRUE(hidden->Dismiss());
    EXPECT_TRUE(app.pendingLink);
    EXPECT_EQ(hidden->GetDialog(), dialog->GetGenInterface());
}
