#pragma once

#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"

class cIKWWinGen;

// The OK button of a link dialog.
constexpr Uint32 kLinkDialogAccept = 0x42b7c356;

// Gives a link's small dialog its behaviour: OK closes the window, and closing it in any way
// dismisses it once, keeping where it stood and letting the next link open a dialog again.
class cVYRLinkDialogProc final : public cIKWWinGenHandler
{
public:
    // The dialog and the objects it shows, each with a reference of the handler's own.
    cVYRLinkDialogProc(cIKWWinGen* dialog, cIKWUnknown* content, cIKWUnknown* owner);
    cVYRLinkDialogProc(const cVYRLinkDialogProc&) = delete;
    cVYRLinkDialogProc& operator=(const cVYRLinkDialogProc&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

    // Shows the dialog where it stood last and marks it shown.
    void Refresh();
    // Once per showing; always true.
    bool Dismiss();
    bool IsShown() const { return mbShown; }
    cIKWWinGen* GetDialog() const { return mpDialog.get(); }

private:
    ~cVYRLinkDialogProc() = default;
    void _Accept();

    Uint32 mRefCount = 0;
    bool mbShown = false;
    cKWRefPtr<cIKWWinGen> mpDialog;
    cKWRefPtr<cIKWUnknown> mpContent;
    // Held until the handler goes.
    cKWRefPtr<cIKWUnknown> mpOwner;
};
