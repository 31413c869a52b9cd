/*
 * Handles the messages of one link dialog and ends its showing once, whichever way it closes.
 * Refresh shows the window and sets the shown mark; the OK button and the shutdown message both
 * lead to Dismiss, which saves the position, clears the application's pending link and detaches
 * the handler from the dialog.
 */
#include "gameui/common/cVYRLinkDialogProc.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRWindowPositionStore.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"

cVYRLinkDialogProc::cVYRLinkDialogProc(cIKWWinGen* dialog, cIKWUnknown* content, cIKWUnknown* owner)
    : mpDialog(dialog), mpContent(content), mpOwner(owner)
{
}

bool cVYRLinkDialogProc::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kKWWinGenHandlerIID))
        return false;
    *out = static_cast<cIKWWinGenHandler*>(this);
    AddRef();
    return true;
}

Uint32 cVYRLinkDialogProc::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cVYRLinkDialogProc::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    // After Dismiss the dialog pointer is null, so late messages fall out here as well.
    if (!msg || !window || window != mpDialog.get())
        return false;
    if (msg->type == kKWWinGenMsgShutdown)
    {
        Dismiss();
        return false;
    }
    if (msg->type == kKWWinMsgNotify && msg->word1 == kKWWinBtnMsgClicked &&
        static_cast<Uint32>(msg->word2) == kLinkDialogAccept)
    {
        _Accept();
        return true;
    }
    return false;
}

void cVYRLinkDialogProc::Refresh()
{
    cIKWWin* window = mpDialog ? mpDialog->GetWindow() : nullptr;
    if (!window)
        return;
    cIVYRApp* app = VYRGetCachedApp();
    if (cVYRWindowPositionStore* positions = app ? app->GetWindowPositionStore() : nullptr)
        positions->RestorePosition(window, true);
    window->Show();
    mbShown = true;
}

bool cVYRLinkDialogProc::Dismiss()
{
    if (!mbShown)
        return true;
    // Cleared first, so a second call that arrives while this one runs returns at once.
    mbShown = false;
    cIVYRApp* app = VYRGetCachedApp();
    if (cVYRWindowPositionStore* positions = app ? app->GetWindowPositionStore() : nullptr)
        positions->SavePosition(mpDialog ? mpDialog->GetWindow() : nullptr);
    if (app)
        app->SetPendingLink(false);
    // The dialog may hold the last reference to this handler: it is detached only after the
    // fields are cleared, and kept alive until then.
    const cKWRefPtr<cIKWWinGen> dialog(mpDialog);
    mpDialog.Reset();
    mpContent.Reset();
    if (dialog)
        dialog->SetMsgHandler(nullptr);
    return true;
}

void cVYRLinkDialogProc::_Accept()
{
    if (!mpDialog)
        return;
    // Closing the window may bring the shutdown message back here, and Dismiss then makes the
    // dialog drop this handler. This reference keeps the object until the function returns.
    const cKWRefPtr<cVYRLinkDialogProc> self(this);
    if (cIKWWin* window = mpDialog->GetWindow())
    {
        cIKWWinMgr* manager = window->GetWinMgr();
        // A modal window is closed by ending its modal state, with 1 as the result; another one is
        // destroyed only while it still has a parent.
        if (manager && window->GetFlag(kKWWinFlagModal))
            manager->EndModal(window, 1);
        else if (manager && window->GetParent())
            manager->DestroyWindow(window);
    }
    // Does nothing if closing the window already led to Dismiss.
    Dismiss();
}
