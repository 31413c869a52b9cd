/*
 * Turns clicks on the game menu buttons into commands. HandleMsg lets through only button clicks
 * made while a city view exists, and CommandOfButton finds the command in a fixed table. Its 0
 * means that the id is not in the table, so no row may use 0 as a command.
 */
#include "gameui/panels/cVYRGameMenuController.h"

#include "gameui/cIVYRView3DWin.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinMsg.h"

namespace
{
struct sGameMenuButton
{
    Uint32 button;
    Uint32 command;
};

constexpr sGameMenuButton kGameMenuButtons[] = {
    {kVYRGameMenuSaveButtonID, 0x6a935e36},      {kVYRGameMenuQuitCityButtonID, 0x6a935e39},
    {kVYRGameMenuQuitGameButtonID, 0x6a935e3c},  {kVYRGameMenuPhotoAlbumButtonID, 0x6a935e45},
    {kVYRGameMenuSnapshotButtonID, 0x6a935e4b},
};
} // namespace

Uint32 cVYRGameMenuController::CommandOfButton(Uint32 buttonId)
{
    for (const sGameMenuButton& entry : kGameMenuButtons)
        if (entry.button == buttonId)
            return entry.command;
    return 0;
}

bool cVYRGameMenuController::HandleMsg(cIKWWinGen*, KWWinMsg* msg)
{
    if (!msg || msg->type != kKWWinMsgNotify || msg->word1 != kKWWinBtnMsgClicked)
        return false;
    // The commands act on the city screen; without it a press is the panel's own.
    if (!VYRGetCachedView3DWin())
        return false;
    const Uint32 command = CommandOfButton(static_cast<Uint32>(msg->word2));
    if (command == 0)
        return false;
    // Without a command server the click still counts as handled, so the result does not tell
    // whether a command was run.
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->ExecuteCommand(command, nullptr, nullptr);
    return true;
}
