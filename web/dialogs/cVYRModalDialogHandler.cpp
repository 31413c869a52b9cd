#include "web/dialogs/cVYRModalDialogHandler.h"

#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"

bool cVYRModalDialogHandler::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWWinGenHandlerIID)
        return false;
    *out = static_cast<cIKWWinGenHandler*>(this);
    AddRef();
    return true;
}

Uint32 cVYRModalDialogHandler::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRModalDialogHandler::Release()
{
    if (mRefCount <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVYRModalDialogHandler::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!window || !msg || msg->type != kKWWinMsgNotify || msg->word1 != kKWWinBtnMsgClicked)
        return false;
    cIKWWin* dialog = window->GetWindow();
    cIKWWinMgr* manager = dialog ? dialog->GetWinMgr() : nullptr;
    if (manager)
        manager->EndModal(dialog, static_cast<Sint32>(msg->word2));
    return true;
}

bool cVYRModalDialogHandler::HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                                             std::uintptr_t)
{
    return false;
}
