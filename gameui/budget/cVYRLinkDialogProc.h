#pragma once

#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/cKWRefPtr.h"

class cIKWWin;
class cIKWWinGen;

// The control id of the link dialog's OK button.
constexpr Uint32 kLinkDialogAccept = 0x42b7c356;

// The handler of the small generic dialog a game link opens over the city screen. It makes the
// dialog hidden under the parent; a refresh shows it where the player left it last, and OK or
// the window's shutdown dismiss it, once per showing: the place is remembered, the application
// no longer counts a link as pending, and the dialog lets go of its window.
class cVYRLinkDialogProc final : public cKWWinGenHandlerBase
{
public:
    // The dialog under the parent with the window id its place is remembered by.
    cVYRLinkDialogProc(cIKWWin* parent, Uint32 windowId);
    cVYRLinkDialogProc(const cVYRLinkDialogProc&) = delete;
    cVYRLinkDialogProc& operator=(const cVYRLinkDialogProc&) = delete;

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    // Shows the dialog at its remembered place and marks the link pending.
    virtual void Refresh();
    // Nothing when the dialog is not shown; always true.
    virtual bool Dismiss();
    // OK: ends the dialog's modal run with 1, or has its parent destroy it, then dismisses.
    void _Accept();

    bool IsShown() const { return mbShown; }
    // Null once dismissed.
    cIKWWin* GetWindow() const { return mpWindow.get(); }

private:
    ~cVYRLinkDialogProc() override;

    bool mbShown = false;
    cKWRefPtr<cIKWWinGen> mpGen;
    cKWRefPtr<cIKWWin> mpWindow;
};
