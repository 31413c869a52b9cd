#pragma once

#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/PXTypes.h"

class cIKWWin;
struct KWWinMsg;

// The controls every small modal dialog has.
constexpr Uint32 kVYRModalDialogOKID = 0x8a5b9959;
constexpr Uint32 kVYRModalDialogCancelID = 0xca5b9966;
// The cursor shown while a dialog is built and run.
constexpr Uint32 kVYRModalDialogCursor = 15;

// A small dialog that asks one question: built from its layout under a parent, run modally until
// one of its buttons ends the run with the answer, and taken down again. Its window holds it as
// its message handler while attached; a run function makes one object for one question.
class cVYRModalDialog : public cKWWinGenHandlerBase
{
public:
    // The window of the id in the layout of the instance (group 0x96a006b0); a focus child of 0
    // names none.
    cVYRModalDialog(Uint32 layoutInstance, Uint32 windowId, Uint32 focusChildId);
    cVYRModalDialog(const cVYRModalDialog&) = delete;
    cVYRModalDialog& operator=(const cVYRModalDialog&) = delete;

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen* window, Uint32 type, std::uintptr_t word1,
                         std::uintptr_t word2, std::uintptr_t word3) override;

    virtual bool OnWinMessage(cIKWWin* source, const KWWinMsg& msg);
    virtual bool OnWinEvent() { return false; }
    // The modal result: 0 when the window could not be built or is no generic window.
    virtual Sint32 DoModal(cIKWWin* parent);
    virtual void OnInit() {}
    virtual void OnShutdown() {}
    virtual bool OnCommand(Uint32 controlId);
    virtual void OnCancel() { EndModal(GetCancelResult()); }
    virtual void OnOK() { EndModal(1); }

    // What Cancel answers; also the answer when the window's frame closes itself (Escape,
    // Alt+F4 or its close button).
    virtual Sint32 GetCancelResult() const { return 0; }
    // Asks the window manager to end the window's modal run with the result.
    void EndModal(Sint32 result);
    // Without a reference; null while no window is attached.
    cIKWWin* GetWindow() const { return mpWindow; }
    Uint32 GetLayoutInstance() const { return mLayoutInstance; }
    Uint32 GetWindowId() const { return mWindowId; }

protected:
    ~cVYRModalDialog() override = default;
    // The child of the id in the asked interface, with a reference; false without one.
    bool FindChildAs(Uint32 id, Uint32 iid, void** out) const;

private:
    cIKWWin* mpWindow = nullptr;
    Uint32 mLayoutInstance;
    Uint32 mWindowId;
    Uint32 mFocusChildId;
};
