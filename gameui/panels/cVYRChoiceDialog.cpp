#include "gameui/panels/cVYRChoiceDialog.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "framework/KWServiceLookups.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"

#include <iterator>

namespace
{
constexpr Uint32 kChoiceLayoutGroup = 0x96a006b0;
// The option value each choice index stands for.
constexpr Uint32 kChoiceValues[] = {1};
} // namespace

bool cVYRChoiceDialog::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinMsgFilterIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWWinMsgFilter*>(this);
    AddRef();
    return true;
}

Uint32 cVYRChoiceDialog::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cVYRChoiceDialog::FilterWinMsg(cIKWWin* window, const KWWinMsg& msg)
{
    if (!window || window->GetID() != kDialogWindowID || msg.type != kKWWinMsgNotify ||
        msg.word1 != kKWWinBtnMsgClicked)
        return false;
    if (static_cast<Uint32>(msg.word2) == kOKButtonID)
        if (cIKWWinMgr* manager = window->GetWinMgr())
            manager->EndModal(window, static_cast<Sint32>(kOKButtonID));
    // Every click is the dialog's: nothing else may close it.
    return true;
}

bool cVYRChoiceDialog::Run(Sint32& choice)
{
    // Held for the run: the caller may have made this object without a reference.
    const cKWRefPtr<cVYRChoiceDialog> self(this);
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main)
        return false;
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kChoiceLayoutGroup, kLayoutInstance), main, kDialogWindowID));
    if (!dialog)
        return false;
    dialog->AddMsgFilter(this);
    // Only the filter answers the buttons.
    cKWRefPtr<cIKWWinGen> gen;
    if (dialog->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen)
        dialog->SetNotifyTarget(nullptr);
    cKWRefPtr<cIKWWinOptGrp> options;
    dialog->FindWindowByIDAs(kOptionGroupID, kKWWinOptGrpIID, options.AsPPVoid());
    if (options && choice >= 0 && static_cast<size_t>(choice) < std::size(kChoiceValues))
        options->SetSelection(kChoiceValues[choice]);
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
    const bool confirmed = ended == static_cast<Sint32>(kOKButtonID);
    if (confirmed && options)
    {
        const Uint32 selected = options->GetSelection();
        for (size_t index = 0; index < std::size(kChoiceValues); ++index)
            if (kChoiceValues[index] == selected)
                choice = static_cast<Sint32>(index);
    }
    dialog->RemoveMsgFilter(this);
    if (manager->IsWindow(dialog.get()))
        manager->DestroyWindow(dialog.get());
    return confirmed;
}
