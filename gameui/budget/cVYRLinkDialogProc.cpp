#include "gameui/budget/cVYRLinkDialogProc.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRWindowPositionStore.h"
#include "framework/cIKWCOM.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"

namespace
{
// The result OK ends the dialog's modal run with.
constexpr Sint32 kLinkDialogAccepted = 1;
} // namespace

cVYRLinkDialogProc::cVYRLinkDialogProc(cIKWWin* parent, Uint32 windowId)
{
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (!parent || !com || !com->GetClassObject(kKWWinGenCID, kKWWinGenIID, &raw) || !raw)
        return;
    cKWRefPtr<cIKWWinGen> gen;
    gen.Attach(static_cast<cIKWWinGen*>(raw));
    cIKWWin* window = gen->GetWindow();
    if (!window)
        return;
    window->SetID(windowId);
    // A window that fails to join its parent lets go of the handler before anyone holds it:
    // the count is held meanwhile so that this does not end the object under construction.
    AddRef();
    gen->SetMsgHandler(this);
    if (parent->AddChild(window))
    {
        // Nothing is seen before the refresh.
        window->Hide();
        mpGen = gen;
        mpWindow = window;
    }
    else
    {
        gen->SetMsgHandler(nullptr);
    }
    _DropWithoutDelete();
}

cVYRLinkDialogProc::~cVYRLinkDialogProc() = default;

bool cVYRLinkDialogProc::HandleMsg(cIKWWinGen*, KWWinMsg* msg)
{
    if (!msg)
        return false;
    switch (msg->type)
    {
        case kKWWinGenMsgInit:
            // The generic window's initialisation fails unless its handler takes it.
            return true;
        case kKWWinGenMsgShutdown:
            return Dismiss();
        case kKWWinMsgNotify:
            if (msg->word1 != kKWWinBtnMsgClicked || msg->word2 != kLinkDialogAccept)
                return false;
            _Accept();
            return true;
        default:
            return false;
    }
}

void cVYRLinkDialogProc::Refresh()
{
    if (!mpWindow)
        return;
    cIVYRApp* app = VYRGetCachedApp();
    if (cVYRWindowPositionStore* positions = app ? app->GetWindowPositionStore() : nullptr)
        positions->RestorePosition(mpWindow.get(), true);
    mpWindow->Show();
    mbShown = true;
    if (app)
        app->SetLinkPending(true);
}

bool cVYRLinkDialogProc::Dismiss()
{
    if (!mbShown)
        return true;
    mbShown = false;
    cIVYRApp* app = VYRGetCachedApp();
    if (cVYRWindowPositionStore* positions = app ? app->GetWindowPositionStore() : nullptr)
        if (mpWindow)
            positions->SavePosition(mpWindow.get());
    if (app)
        app->SetLinkPending(false);
    // The window's hold on this handler may be the last one: nothing of this object is used
    // once it is let go.
    const cKWRefPtr<cIKWWinGen> gen = mpGen;
    mpGen.Reset();
    mpWindow.Reset();
    if (gen)
        gen->SetMsgHandler(nullptr);
    return true;
}

void cVYRLinkDialogProc::_Accept()
{
    if (!mpGen)
        return;
    const cKWRefPtr<cVYRLinkDialogProc> self(this);
    if (cIKWWin* window = mpGen->GetWindow())
    {
        if (window->GetFlag(kKWWinFlagModal))
        {
            if (cIKWWinMgr* manager = window->GetWinMgr())
                manager->EndModal(window, kLinkDialogAccepted);
        }
        else if (cIKWWin* parent = window->GetParent())
        {
            // Deferred by the manager while a message is being delivered.
            parent->DestroyWindow(window);
        }
    }
    Dismiss();
}
