#pragma once

#include "ui/controls/cIKWWinDialog.h"
#include "ui/window/KWWin.h"

// The base of modal dialogs: it ends its own run and hands the keys to the child whose hot key
// they make; characters and key releases go no further.
class KWWinDialog : public KWWin, public cIKWWinDialog
{
public:
    KWWinDialog() = default;
    KWWinDialog(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }

    bool Close(Sint32 result) override;

    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnChar(Uint8) override { return true; }
    bool OnKeyUp(Uint32, Uint32) override { return true; }

protected:
    ~KWWinDialog() override;
};
