/*
 * Builds a window from a layout and runs it as a modal dialog. _RunLayout adds this object to the
 * window as a message filter and then waits in DoModal; meanwhile FilterWinMsg gets the clicks and
 * ends the run with the id of an ending button. The result tells a run that ended from one that
 * could not start.
 */
#include "gameui/panels/cVYRLayoutDialog.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "framework/KWServiceLookups.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"

#include <algorithm>

cVYRLayoutDialog::cVYRLayoutDialog(Uint32 windowId, std::initializer_list<Uint32> endingButtons)
    : mWindowId(windowId), mEndingButtons(endingButtons)
{
}

bool cVYRLayoutDialog::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinMsgFilterIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWWinMsgFilter*>(this);
    AddRef();
    return true;
}

// The last release deletes the object, and so does a release at a count of 0.
Uint32 cVYRLayoutDialog::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cVYRLayoutDialog::FilterWinMsg(cIKWWin* window, const KWWinMsg& msg)
{
    if (!window || window->GetID() != mWindowId || msg.type != kKWWinMsgNotify ||
        msg.word1 != kKWWinBtnMsgClicked)
        return false;
    // The id leaves as a signed number: ids from 0x80000000 up come back negative, so compare the
    // result with the id cast to Sint32.
    const auto button = static_cast<Uint32>(msg.word2);
    if (std::find(mEndingButtons.begin(), mEndingButtons.end(), button) != mEndingButtons.end())
        if (cIKWWinMgr* manager = window->GetWinMgr())
            manager->EndModal(window, static_cast<Sint32>(button));
    // Every click is the dialog's: nothing else may close it.
    return true;
}

// Writes ended only when it returns kEnded. The height left over is split one to two: a dialog 300
// high in a main window 600 high has its top at 100.
cVYRLayoutDialog::eRun cVYRLayoutDialog::_RunLayout(Uint32 layoutGroup, Uint32 layoutInstance,
                                                    bool restoreFocus, const sRunHooks& hooks,
                                                    Sint32& ended)
{
    // Held for the run: the caller may have made this object without a reference.
    const cKWRefPtr<cVYRLayoutDialog> self(this);
    cIKWWinMgr* manager = KWGetCachedWinManager();
    // Read before the dialog exists, since showing it can move the focus.
    cKWRefPtr<cIKWWin> focus(restoreFocus && manager ? manager->GetFocus() : nullptr);
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main)
        return eRun::kNoMainWindow;
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(CreateWindowFromLayout(cKWPersistResourceKey(0, layoutGroup, layoutInstance),
                                         main, mWindowId));
    if (!dialog)
        return eRun::kNoLayout;
    dialog->AddMsgFilter(this);
    // Only the filter answers the buttons.
    cKWRefPtr<cIKWWinGen> gen;
    if (dialog->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen)
        dialog->SetNotifyTarget(nullptr);
    if (hooks.before)
        hooks.before(*dialog);
    // Centred on the screen, above everything.
    dialog->MoveTo((main->GetWidth() - dialog->GetWidth()) / 2,
                   (main->GetHeight() - dialog->GetHeight()) / 3);
    dialog->SetFlag(kKWWinFlagSortable, true);
    dialog->BringToFront();
    dialog->Show();
    cIVYRApp* app = VYRGetCachedApp();
    if (app)
        app->BeginModalWindow(dialog.get(), true);
    ended = manager->DoModal(dialog.get());
    if (app)
        app->EndModalWindow(dialog.get());
    // Called while the window still exists, so that the hook can read its controls.
    if (hooks.after)
        hooks.after(*dialog, ended);
    dialog->RemoveMsgFilter(this);
    // The window may already have been destroyed during the run, hence the check.
    if (manager->IsWindow(dialog.get()))
        manager->DestroyWindow(dialog.get());
    dialog.Reset();
    // The window that had the focus may have gone during the run as well.
    if (focus && manager->IsWindow(focus.get()))
        manager->SetFocus(focus.get());
    return eRun::kEnded;
}
