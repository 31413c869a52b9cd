/*
 * Gives the terrain code three functions that show a modal dialog and return once it has ended.
 * VYRInstallTerrainDialogs stores them in the structure that TRNEdgeDialogs returns, or clears
 * them. Each creates its dialog object and calls Run, which turns the outcome of _RunLayout into a
 * yes or no.
 */
#include "gameui/panels/cVYRTerrainDialogs.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "terrain/engine/TRNEdgeDialogs.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"

namespace
{
constexpr Uint32 kTerrainDialogsLayoutGroup = 0x96a006b0;
} // namespace

cVYRTerrainDialog::cVYRTerrainDialog(Uint32 layout, std::initializer_list<Uint32> endingButtons)
    : cVYRLayoutDialog(kDialogWindowID, endingButtons), mLayout(layout)
{
}

bool cVYRTerrainDialog::Run()
{
    sRunHooks hooks;
    // Capturing this is enough, because the hook is called only within the _RunLayout call below.
    hooks.after = [this](cIKWWin& dialog, Sint32) { _AfterRun(&dialog); };
    Sint32 ended = 0;
    switch (_RunLayout(kTerrainDialogsLayoutGroup, mLayout, true, hooks, ended))
    {
        case eRun::kNoMainWindow:
            return false;
        case eRun::kNoLayout:
            return _ResultWithoutDialog();
        case eRun::kEnded:
            break;
    }
    return _ResultOf(ended);
}

// Runs whichever button ended the dialog, so a tick is kept after a cancel too. With the box
// ticked, ask is false: an option that was true is set to false and saved, while one already false
// causes no save.
void cVYRTerrainWarningDialog::_AfterRun(cIKWWin* dialog)
{
    cKWRefPtr<cIKWWinBtn> box;
    if (!dialog->FindWindowByIDAs(kCheckBoxID, kKWWinBtnIID, box.AsPPVoid()) || !box)
        return;
    // The box asks not to be asked again: while it is ticked the question is off.
    cIVYRApp* app = VYRGetCachedApp();
    cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    if (!preferences)
        return;
    const bool ask = !box->IsChecked();
    if (preferences->GetOption3() == ask)
        return;
    preferences->SetOption3(ask);
    app->SavePreferences();
}

namespace
{
bool TerrainDialogsAsk()
{
    // This reference keeps the dialog object alive until its answer has been returned.
    const cKWRefPtr<cVYRTerrainDialog> dialog(new cVYRTerrainWarningDialog());
    return dialog->Run();
}

bool TerrainDialogsConfirm()
{
    const cKWRefPtr<cVYRTerrainDialog> dialog(new cVYRTerrainConfirmDialog());
    return dialog->Run();
}

void TerrainDialogsNotice()
{
    const cKWRefPtr<cVYRTerrainDialog> dialog(new cVYRTerrainNoticeDialog());
    dialog->Run();
}
} // namespace

void VYRInstallTerrainDialogs(bool on)
{
    sTRNEdgeDialogs& hooks = TRNEdgeDialogs();
    hooks.ask = on ? &TerrainDialogsAsk : nullptr;
    hooks.confirm = on ? &TerrainDialogsConfirm : nullptr;
    hooks.notice = on ? &TerrainDialogsNotice : nullptr;
}
