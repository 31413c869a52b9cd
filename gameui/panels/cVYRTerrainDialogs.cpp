#include "gameui/panels/cVYRTerrainDialogs.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "framework/KWServiceLookups.h"
#include "resdb/cKWPersistResourceKey.h"
#include "terrain/engine/TRNEdgeDialogs.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"

#include <algorithm>

namespace
{
constexpr Uint32 kTerrainDialogsLayoutGroup = 0x96a006b0;
} // namespace

cVYRTerrainDialog::cVYRTerrainDialog(Uint32 layout, std::initializer_list<Uint32> endingButtons)
    : mLayout(layout), mEndingButtons(endingButtons)
{
}

bool cVYRTerrainDialog::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinMsgFilterIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWWinMsgFilter*>(this);
    AddRef();
    return true;
}

Uint32 cVYRTerrainDialog::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cVYRTerrainDialog::FilterWinMsg(cIKWWin* window, const KWWinMsg& msg)
{
    if (!window || window->GetID() != kDialogWindowID || msg.type != kKWWinMsgNotify ||
        msg.word1 != kKWWinBtnMsgClicked)
        return false;
    const auto button = static_cast<Uint32>(msg.word2);
    if (std::find(mEndingButtons.begin(), mEndingButtons.end(), button) != mEndingButtons.end())
        if (cIKWWinMgr* manager = window->GetWinMgr())
            manager->EndModal(window, static_cast<Sint32>(button));
    // Every click is the dialog's: nothing else may close it.
    return true;
}

bool cVYRTerrainDialog::Run()
{
    // Held for the run: the caller may have made this object without a reference.
    const cKWRefPtr<cVYRTerrainDialog> self(this);
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cKWRefPtr<cIKWWin> focus(manager ? manager->GetFocus() : nullptr);
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main)
        return false;
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kTerrainDialogsLayoutGroup, mLayout), main, kDialogWindowID));
    if (!dialog)
        return _ResultWithoutDialog();
    dialog->AddMsgFilter(this);
    // Only the filter answers the buttons.
    cKWRefPtr<cIKWWinGen> gen;
    if (dialog->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen)
        dialog->SetNotifyTarget(nullptr);
    // Centred on the screen, above everything.
    dialog->MoveTo((main->GetWidth() - dialog->GetWidth()) / 2,
                   (main->GetHeight() - dialog->GetHeight()) / 3);
    dialog->SetFlag(kKWWinFlagSortable, true);
    dialog->BringToFront();
    dialog->Show();
    cIVYRApp* app = VYRGetCachedApp();
    if (app)
        app->BeginModalWindow(dialog.get(), true);
    const Sint32 ended = manager->DoModal(dialog.get());
    if (app)
        app->EndModalWindow(dialog.get());
    _AfterRun(dialog.get());
    dialog->RemoveMsgFilter(this);
    if (manager->IsWindow(dialog.get()))
        manager->DestroyWindow(dialog.get());
    dialog.Reset();
    if (focus && manager->IsWindow(focus.get()))
        manager->SetFocus(focus.get());
    return _ResultOf(ended);
}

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
