/*
 * Runs a small dialog from building its window to destroying it. DoModal creates the window, makes
 * this object its message handler and blocks in the window manager until the run ends. Meanwhile
 * OnWinMessage turns window messages into the virtual hooks, and OnOK or OnCancel leads to
 * EndModal, whose result DoModal returns. The window pointer is set only between the attach and
 * detach messages, so the helpers that use it do nothing outside that time.
 */
#include "gameui/panels/dialogs/cVYRModalDialog.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWScopedCursor.h"
#include "util/cKWRefPtr.h"

namespace
{
constexpr Uint32 kModalDialogLayoutGroup = 0x96a006b0;
} // namespace

cVYRModalDialog::cVYRModalDialog(Uint32 layoutInstance, Uint32 windowId, Uint32 focusChildId)
    : mLayoutInstance(layoutInstance), mWindowId(windowId), mFocusChildId(focusChildId)
{
}

bool cVYRModalDialog::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!window || !msg)
        return false;
    return OnWinMessage(window->GetWindow(), *msg);
}

// The message's fields are not passed on; a derived class learns only that an event came.
bool cVYRModalDialog::HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                                      std::uintptr_t)
{
    return OnWinEvent();
}

bool cVYRModalDialog::OnWinMessage(cIKWWin* source, const KWWinMsg& msg)
{
    switch (msg.type)
    {
        // The pointer is stored before OnInit, because the hook looks up its controls through it.
        case kKWWinGenMsgAttached:
            mpWindow = source;
            OnInit();
            return true;
        // Here the pointer is cleared first, so OnShutdown can no longer reach the window through
        // GetWindow or FindChildAs.
        case kKWWinGenMsgDetached:
            mpWindow = nullptr;
            OnShutdown();
            return true;
        case kKWWinMsgNotify:
            if (msg.word1 == kKWWinBtnMsgClicked)
                OnCommand(static_cast<Uint32>(msg.word2));
            // The window goes on with the click as usual.
            return false;
        case kKWWinMsgSetFocus:
        {
            // Only the focus given outside the modal run goes on to the focus child: the window
            // manager gives the window the focus before it marks the window modal.
            if (!source || source->GetFlag(kKWWinFlagModal) || mFocusChildId == 0)
                return false;
            cIKWWin* child = source->FindWindowByID(mFocusChildId);
            cIKWWinMgr* manager = source->GetWinMgr();
            if (!child || !manager)
                return false;
            manager->SetFocus(child);
            return true;
        }
        default:
            return false;
    }
}

// True means the control was handled. An override that adds buttons has to pass other ids on to
// this version to keep OK and Cancel working.
bool cVYRModalDialog::OnCommand(Uint32 controlId)
{
    if (controlId == kVYRModalDialogOKID)
    {
        OnOK();
        return true;
    }
    if (controlId == kVYRModalDialogCancelID)
    {
        OnCancel();
        return true;
    }
    return false;
}

void cVYRModalDialog::EndModal(Sint32 result)
{
    cIKWWinMgr* manager = mpWindow ? mpWindow->GetWinMgr() : nullptr;
    if (manager)
        manager->EndModal(mpWindow, result);
}

// The pointer is tested as well as the answer, so a caller may use it without a null check after
// true.
bool cVYRModalDialog::FindChildAs(Uint32 id, Uint32 iid, void** out) const
{
    return mpWindow && mpWindow->FindWindowByIDAs(id, iid, out) && *out;
}

Sint32 cVYRModalDialog::DoModal(cIKWWin* parent)
{
    // Holds the object for the whole call, even once the window has let go of its handler.
    const cKWRefPtr<cVYRModalDialog> self(this);
    cKWRefPtr<cIKWWin> window;
    window.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kModalDialogLayoutGroup, mLayoutInstance), parent, mWindowId));
    if (!window)
        return 0;
    cIKWWinMgr* manager = window->GetWinMgr();
    Sint32 result = 0;
    cKWRefPtr<cIKWWinGen> gen;
    if (window->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen && manager)
    {
        const cKWScopedCursor cursor(kVYRModalDialogCursor);
        // A dialog comes up in the middle of the screen it asks for.
        if (cIKWWin* over = window->GetParent())
            window->MoveTo((over->GetWidth() - window->GetWidth()) / 2,
                           (over->GetHeight() - window->GetHeight()) / 2);
        // The handler must be in place before the run starts, or the dialog would miss its clicks.
        gen->SetMsgHandler(this);
        // The application is looked up once, so the begin and end calls go to the same object.
        cIVYRApp* app = VYRGetCachedApp();
        if (app)
            app->BeginModalWindow(window.get(), true);
        manager->SetFocus(manager->GetMainWindow());
        result = manager->DoModal(window.get());
        // The frame ends its run with its close button's id, which no dialog answers with.
        if (result == static_cast<Sint32>(kKWWinGenCloseID))
            result = GetCancelResult();
        if (app)
            app->EndModalWindow(window.get());
        // Detached while the window still exists, so its destruction below no longer sends
        // messages to this object.
        gen->SetMsgHandler(nullptr);
    }
    // Reached also when the window is not a generic one, so a window that was built but never run
    // is still taken down. Without a manager the parent destroys it.
    if (manager)
        manager->DestroyWindow(window.get());
    else if (cIKWWin* owner = window->GetParent())
        owner->DestroyChild(window.get());
    return result;
}
