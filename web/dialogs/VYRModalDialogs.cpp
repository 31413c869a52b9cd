/*
 * Shows modal dialogs built from layouts, with one routine, RunDialog, doing the work for the
 * three public functions. They differ in the layout, the way it is built, the callback that fills
 * in texts and the reading of the result. RunDialog builds the window under the main window,
 * places and fills it, runs it through the window manager, then undoes everything: position saved,
 * handler detached, windows destroyed, focus put back. The window and its handler are held by
 * reference pointers throughout the run.
 */
#include "web/dialogs/VYRModalDialogs.h"

#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRSuspendScope.h"
#include "app/cVYRWindowPositionStore.h"
#include "framework/KWServiceLookups.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"
#include "web/dialogs/cVYRModalDialogHandler.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

// Selects the layout call: one returns the new window, the other delivers it through an interface
// pointer.
enum class eDialogBuild
{
    kCreate,
    kLoad,
};

// A child that is missing or is no text window is passed over, so the dialog still runs with its
// layout's text.
void FillDialogText(cIKWWin* dialog, Uint32 id, const cIKWString& text)
{
    cKWRefPtr<cIKWWinText> child;
    if (dialog->FindWindowByIDAs(id, kKWWinTextIID, child.AsPPVoid()) && child)
        child->SetCaption(text);
}

// A null label, like a missing button, leaves the caption from the layout.
void FillDialogButton(cIKWWin* dialog, Uint32 id, const cIKWString* label)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (label && dialog->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button)
        button->SetCaption(*label);
}

// A snapshot of plain pointers that holds no references, so a window in it may be gone by the time
// it is used.
std::vector<cIKWWin*> DialogMainChildren(cIKWWin* main)
{
    std::vector<cIKWWin*> children;
    main->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    return children;
}

cVYRWindowPositionStore* DialogPositions()
{
    cIVYRApp* app = VYRGetCachedApp();
    return app ? app->GetWindowPositionStore() : nullptr;
}

// The sequence every dialog shares: built, placed, filled, run and taken down again. The
// answer is the button that ended the run, or nothing when no dialog could be shown.
bool RunDialog(Uint32 layoutInstance, Uint32 windowId, eDialogBuild build,
               const std::function<void(cIKWWin*)>& fill, Sint32& result)
{
    // This and the other early exits leave result untouched, so callers must look at the returned
    // bool before using it.
    if (!IsPopupModalDialogsEnabled())
        return false;
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main)
        return false;
    // Noted before building, since building and running the dialog can move the focus.
    cIKWWin* focus = manager->GetFocus();
    const cKWPersistResourceKey key(0, kVYRDialogLayoutGroup, layoutInstance);
    // The children present before the build are the yardstick for what the layout adds. With A and
    // B before, and A, B, D and E after, where D is the dialog, only E goes into the list to
    // destroy.
    const std::vector<cIKWWin*> before = DialogMainChildren(main);
    cKWRefPtr<cIKWWin> dialog;
    if (build == eDialogBuild::kCreate)
        dialog.Attach(CreateWindowFromLayout(key, main, windowId));
    else
        LoadWindowFromLayout(key, main, windowId, kKWWinIID, dialog.AsPPVoid());
    if (!dialog)
        return false;
    // A layout that holds several dialogs builds them all: the ones not run go with it, so that
    // no hidden dialog piles up under the main window.
    std::vector<cIKWWin*> built;
    for (cIKWWin* child : DialogMainChildren(main))
        if (child != dialog.get() && std::find(before.begin(), before.end(), child) == before.end())
            built.push_back(child);
    // The simulation and the city view wait; the screen and its animations go on.
    cVYRSuspendScope suspend(false, false, true, true);
    dialog->BringToFront();
    // Centred across and a third of the spare height down: a 400 x 300 dialog in a 1024 x 768 main
    // window goes to 312, 156.
    dialog->MoveTo((main->GetWidth() - dialog->GetWidth()) / 2,
                   (main->GetHeight() - dialog->GetHeight()) / 3);
    cKWRefPtr<cIKWWinGen> gen;
    cKWRefPtr<cVYRModalDialogHandler> handler;
    // Windows without this interface run with no handler from here, and gen then stays null for
    // the teardown below.
    if (dialog->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen)
    {
        handler = new cVYRModalDialogHandler();
        gen->SetMsgHandler(handler.get());
    }
    // VYRRunModalDialog passes no callback, and calling an empty std::function would throw.
    if (fill)
        fill(dialog.get());
    cVYRWindowPositionStore* positions = DialogPositions();
    // Comes after the default placement above, so that a stored position can replace it.
    if (positions)
        positions->RestorePosition(dialog.get(), true);
    result = manager->DoModal(dialog.get());
    // The position has to be read before the window is destroyed.
    if (positions)
        positions->SavePosition(dialog.get());
    // Detached before the handler's reference is dropped, so the window is not left pointing at a
    // handler that may be gone.
    if (gen)
        gen->SetMsgHandler(nullptr);
    handler.Reset();
    manager->DestroyWindow(dialog.get());
    for (cIKWWin* added : built)
        manager->DestroyWindow(added);
    // Only a plain pointer was kept, and that window may have been destroyed while the dialog ran;
    // it is used only if the manager still knows it.
    if (focus && manager->IsWindow(focus))
        manager->SetFocus(focus);
    return true;
}

} // namespace

void ShowMessageDialog(const cIKWString& caption, const cIKWString& message)
{
    Sint32 result = 0;
    // The answer is dropped: a message that could not be shown looks the same to the caller as one
    // dismissed. The texts are captured by reference, which is enough because RunDialog calls the
    // callback before it returns.
    RunDialog(kVYRMessageDialogLayout, kVYRMessageDialogID, eDialogBuild::kCreate,
              [&](cIKWWin* dialog)
              {
                  FillDialogText(dialog, kVYRMessageDialogCaptionID, caption);
                  FillDialogText(dialog, kVYRMessageDialogTextID, message);
              },
              result);
}

bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                       const cIKWString* yesLabel, const cIKWString* noLabel)
{
    Sint32 result = 0;
    // The left side of the && runs first and sets result. The yes id has its top bit set and is
    // negative as Sint32, so the cast back is needed for the comparison.
    return RunDialog(kVYRQuestionDialogLayout, kVYRQuestionDialogID, eDialogBuild::kCreate,
                     [&](cIKWWin* dialog)
                     {
                         FillDialogText(dialog, kVYRQuestionDialogCaptionID, caption);
                         FillDialogText(dialog, kVYRQuestionDialogTextID, message);
                         FillDialogButton(dialog, kVYRQuestionDialogYesID, yesLabel);
                         FillDialogButton(dialog, kVYRQuestionDialogNoID, noLabel);
                     },
                     result) &&
           static_cast<Uint32>(result) == kVYRQuestionDialogYesID;
}

Uint32 VYRRunModalDialog(Uint32 layoutInstance, Uint32 windowId)
{
    Sint32 result = 0;
    if (!RunDialog(layoutInstance, windowId, eDialogBuild::kLoad, nullptr, result))
        return 0;
    return static_cast<Uint32>(result);
}
