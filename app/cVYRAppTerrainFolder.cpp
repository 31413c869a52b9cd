// The folder in which the terrain import and export load and save: chosen by the player in the
// chooser, remembered in the settings file and kept in the application's terrain folder buffer.

#include "app/cVYRApp.h"

#include "framework/KWServiceLookups.h"
#include "gameui/common/cVYRWinImageFileChooser.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXIniFile.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr Uint32 kTerrainLocationDialogID = 0x27df05be;
constexpr Uint32 kTerrainLocationCloseButton = 0x20;
constexpr Uint32 kTerrainLocationChooseButton = 0x30;
const char* const kSettingsSection = "Settings";
const char* const kTerrainLocationKey = "Terrain Load/Save Location";
} // namespace

bool cVYRApp::_OnTerrainLocationEvent(cIKWWin* window, const KWWinMsg& event)
{
    if (!window || window->GetID() != kTerrainLocationDialogID || event.type != kKWWinMsgNotify ||
        Uint32(event.word1) != kKWWinBtnMsgClicked)
        return false;
    const Uint32 button = Uint32(event.word2);
    if (button == kTerrainLocationCloseButton)
    {
        if (cIKWWinMgr* manager = KWGetCachedWinManager())
            manager->EndModal(window, Sint32(kTerrainLocationCloseButton));
    }
    else if (button == kTerrainLocationChooseButton)
    {
        cPXString folder;
        if (_ChooseTerrainFolder(folder))
        {
            // The buffer keeps what fits and always ends in its zero.
            const size_t length = std::min<size_t>(folder.Strlen(), kVYRTerrainFilePathSize - 1);
            std::memcpy(mTerrainFilePath, folder.ToChar(), length);
            mTerrainFilePath[length] = '\0';
        }
    }
    return true;
}

bool cVYRApp::_ChooseTerrainFolder(cPXString& out)
{
    cPXString iniPath;
    cPXIniFile settings;
    cPXString remembered;
    const bool haveSettings = GetIniFilePath(iniPath) && !iniPath.IsEmpty();
    if (haveSettings)
    {
        settings.SetPath(iniPath);
        settings.GetValue(cPXString(kSettingsSection), cPXString(kTerrainLocationKey), remembered);
    }
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* root = manager ? manager->GetMainWindow() : nullptr;
    if (!root)
        return false;
    cKWRefPtr<cVYRWinImageFileChooser> chooser(
        new cVYRWinImageFileChooser(manager, manager->GetKeyboardState()));
    chooser->SetFlag(kKWWinFlagPixelBuffer, true);
    chooser->SetFlag(kKWWinFlagMoveable, true);
    if (!remembered.IsEmpty())
        chooser->SetFolder(remembered);
    // Added first, so that it is centred at the size its start gives it.
    if (!root->AddChild(chooser.get()))
        return false;
    chooser->MoveTo((root->GetWidth() - chooser->GetWidth()) / 2,
                    (root->GetHeight() - chooser->GetHeight()) / 2);
    BeginModalWindow(chooser.get(), true);
    const bool confirmed = manager->DoModal(chooser.get()) == kVYRImageChooserChosen;
    EndModalWindow(chooser.get());
    // Taking the folder from the browser before the chooser goes.
    cPXString chosen;
    if (confirmed)
        chooser->GetFolder(chosen);
    root->DestroyChild(chooser.get());
    if (!confirmed)
        return false;
    if (haveSettings)
        settings.Save(cPXString(kSettingsSection), cPXString(kTerrainLocationKey), chosen);
    if (chosen.IsEmpty())
        return false;
    out = chosen;
    return true;
}
