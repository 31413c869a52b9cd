/*
 * Resolves a window id to a window and then acts on what it found, so dialog code needs no
 * pointers to its controls. The plain operations go through ByIDFind and change flags, caption or
 * notify target on the window itself. Those that need a button, text edit or spinner go through
 * ByIDFindAs, which also asks for that interface and holds it in a reference pointer for the
 * length of the call. Both helpers accept a null window and report it as not found.
 */
#include "ui/controls/KWWinByID.h"

#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/cIKWWin.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"

namespace
{

// Recurses by passing itself to EnumChildren on each child, so one call from the top reaches the
// whole subtree. The cast from void* relies on the enumeration being asked for kKWWinIID; another
// interface id here would make the cast wrong.
bool KWWinSetNotifyTargetCallback(cIKWWin*, Uint32, void* child, void* context)
{
    cIKWWin* window = static_cast<cIKWWin*>(child);
    window->SetNotifyTarget(static_cast<cIKWWin*>(context));
    window->EnumChildren(kKWWinIID, KWWinSetNotifyTargetCallback, context);
    return true;
}

cIKWWin* ByIDFind(cIKWWin* window, Uint32 id)
{
    return window ? window->FindWindowByID(id) : nullptr;
}

template <typename T>
bool ByIDFindAs(cIKWWin* window, Uint32 id, Uint32 iid, cKWRefPtr<T>& out)
{
    // Cleared first so that a failed lookup cannot leave an earlier pointer behind.
    out.Reset();
    return window && window->FindWindowByIDAs(id, iid, out.AsPPVoid()) && out;
}

} // namespace

bool KWWinGetSiblingByIDAs(cIKWWin* window, Uint32 id, Uint32 iid, void** out)
{
    // Without a parent the lookup is not tried and out keeps its old value.
    cIKWWin* parent = window ? window->GetParent() : nullptr;
    return parent && parent->GetChildByIDAs(id, iid, out);
}

bool KWWinShowChildByID(cIKWWin* window, Uint32 id, bool show, bool redraw)
{
    cIKWWin* found = ByIDFind(window, id);
    if (!found)
        return false;
    if (found->GetFlag(kKWWinFlagVisible) == show)
        return true;
    found->SetFlag(kKWWinFlagVisible, show);
    if (redraw)
        found->Invalidate();
    return true;
}

bool KWWinIsChildVisibleByID(cIKWWin* window, Uint32 id)
{
    cIKWWin* found = ByIDFind(window, id);
    return found && found->GetFlag(kKWWinFlagVisible);
}

bool KWWinEnableChildByID(cIKWWin* window, Uint32 id, bool enable)
{
    cIKWWin* found = ByIDFind(window, id);
    if (!found)
        return false;
    found->SetFlag(kKWWinFlagEnabled, enable);
    return true;
}

bool KWWinSetChildCaptionByID(cIKWWin* window, Uint32 id, const cIKWString& caption)
{
    cIKWWin* found = ByIDFind(window, id);
    if (!found)
        return false;
    found->SetCaption(caption);
    return true;
}

bool KWWinSetChildNotifyTargetByID(cIKWWin* window, Uint32 id, cIKWWin* target)
{
    cIKWWin* found = ByIDFind(window, id);
    if (!found)
        return false;
    found->SetNotifyTarget(target);
    return true;
}

void KWWinForEachChild(cIKWWin* window, cIKWWin* target)
{
    if (window)
        window->EnumChildren(kKWWinIID, KWWinSetNotifyTargetCallback, target);
}

bool KWWinSetDescendantsNotifyTargetByID(cIKWWin* window, Uint32 id, cIKWWin* target)
{
    cIKWWin* found = ByIDFind(window, id);
    if (!found)
        return false;
    found->EnumChildren(kKWWinIID, KWWinSetNotifyTargetCallback, target);
    return true;
}

bool KWWinSetChildToggleByID(cIKWWin* window, Uint32 id, bool on)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (!ByIDFindAs(window, id, kKWWinBtnIID, button))
        return false;
    if (on)
        button->Check();
    else
        button->Uncheck();
    return true;
}

bool KWWinGetChildToggleByID(cIKWWin* window, Uint32 id)
{
    cKWRefPtr<cIKWWinBtn> button;
    return ByIDFindAs(window, id, kKWWinBtnIID, button) && button->IsChecked();
}

void KWWinSetRadioChoiceByID(cIKWWin* window, Uint32 firstID, Uint32 count, Uint32 chosenID)
{
    // Unsigned: a run may wrap past 0xffffffff.
    for (Uint32 i = 0; i < count; ++i)
    {
        // With firstID 0xfffffffe and count 3 the ids are 0xfffffffe, 0xffffffff and 0.
        const Uint32 id = firstID + i;
        // A chosenID outside the run matches no id, so the whole group ends up unchecked.
        KWWinSetChildToggleByID(window, id, id == chosenID);
    }
}

bool KWWinSetChildEditTextByID(cIKWWin* window, Uint32 id, const cIKWString& text)
{
    cKWRefPtr<cIKWWinTextEdit> edit;
    if (!ByIDFindAs(window, id, kKWWinTextEditIID, edit))
        return false;
    edit->SetTextString(text, false);
    return true;
}

bool KWWinSetChildSpinnerValueByID(cIKWWin* window, Uint32 id, Sint32 value)
{
    cKWRefPtr<cIKWWinSpinner> spinner;
    if (!ByIDFindAs(window, id, kKWWinSpinnerIID, spinner))
        return false;
    spinner->SetValue(value);
    return true;
}
