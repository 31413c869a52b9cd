/*
 * Ends the modal run of a dialog when one of its buttons reports a click, and leaves the other
 * messages unhandled.
 */
#include "web/dialogs/cVYRModalDialogHandler.h"

#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"

bool cVYRModalDialogHandler::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!window || !msg || msg->type != kKWWinMsgNotify || msg->word1 != kKWWinBtnMsgClicked)
        return false;
    cIKWWin* dialog = window->GetWindow();
    cIKWWinMgr* manager = dialog ? dialog->GetWinMgr() : nullptr;
    // A dialog without a window manager has no run to end, yet the click still counts as handled.
    if (manager)
        manager->EndModal(dialog, static_cast<Sint32>(msg->word2));
    return true;
}

bool cVYRModalDialogHandler::HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                                             std::uintptr_t)
{
    return false;
}
