/*
 * Gives modal dialogs their interface, their way to end a modal run through the window manager,
 * and the forwarding of hot keys to child windows.
 */
#include "ui/controls/KWWinDialog.h"

#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

KWWinDialog::~KWWinDialog()
{
    KWWin::Shutdown();
}

bool KWWinDialog::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinDialogIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinDialog*>(this);
    AddRef();
    return true;
}

bool KWWinDialog::Close(Sint32 result)
{
    cIKWWinMgr* manager = GetWinMgr();
    return manager && manager->EndModal(this, result);
}

bool KWWinDialog::OnKeyDown(Uint32 key, Uint32 flags)
{
    cIKWWin* child = GetChildByPosKey(Sint32(key), Sint32(flags));
    if (!child)
        return false;
    // Focus moves before the key is sent, so the child is already focused when it handles it.
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->SetFocus(child);
    return SendWinMsgFields(child, kKWWinMsgKeyDown, key, flags, 0);
}
