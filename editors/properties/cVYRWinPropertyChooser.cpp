/*
 * Lets the user pick one property and enter its value, then writes both into the property object
 * supplied by the caller. The constructor turns the filter key into a mask, and Init makes a
 * hidden value editor for each configured property that passes it and lists their names in a combo
 * box. mPropertyIDs runs parallel to the combo's entries, so a selected index leads to an id, and
 * the id to its editor in mEditors. Only Done writes to the target, and Shutdown lets the editors
 * go.
 */
#include "editors/properties/cVYRWinPropertyChooser.h"

#include "editors/properties/VYREditorControls.h"
#include "editors/properties/VYRKeyTexts.h"
#include "editors/properties/VYRPropertyEditorFactory.h"
#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "editors/properties/cVYRWinEditorPanel.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWProperty.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/window/KWWinMsg.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cstring>

cVYRWinPropertyChooser::cVYRWinPropertyChooser(cIKWProperty* target, Uint32 filterKey)
    : mpTargetProperty(target)
{
    if (!VYRGetIngredConfig().IsLoaded())
        LoadIngredConfig();
    Uint32 mask = 0;
    // A key without a configured filter leaves mFilterMask at its initial value.
    if (VYRGetIngredConfig().GetExemplarFilter(filterKey, mask))
        mFilterMask = mask;
}

cVYRWinPropertyChooser::~cVYRWinPropertyChooser()
{
    _ReleaseEditors();
}

void cVYRWinPropertyChooser::_ReleaseEditors()
{
    // mpCurrentEditor is a plain pointer to an editor owned by mEditors, so it is cleared before
    // the map lets go of them.
    mpCurrentEditor = nullptr;
    mEditors.clear();
}

void cVYRWinPropertyChooser::_AddPropertyEditors(Sint32 left, Sint32 top, Sint32 right,
                                                 Sint32 bottom)
{
    _ReleaseEditors();
    for (const auto& [id, info] : VYRGetIngredConfig().GetProperties())
    {
        // One shared bit is enough. With mask 0x2, a property with flags 0x6 is offered and one
        // with flags 0x4 is not.
        if ((info.mFilterFlags & mFilterMask) == 0)
            continue;
        void* raw = nullptr;
        // A property for which no editor can be made stays out of mEditors and so out of the combo
        // box too.
        if (!CreatePropertyEditor(id, nullptr, kVYRPropertyValueEditorIID, &raw))
            continue;
        cKWRefPtr<cIVYRPropertyValueEditor> editor;
        editor.Attach(static_cast<cIVYRPropertyValueEditor*>(raw));
        editor->GetWindow()->SetArea(left, top, right, bottom);
        // All editors share one area, so they start hidden and _ShowEntry brings up one at a time.
        editor->GetWindow()->Hide();
        mEditors[id] = editor;
    }
}

bool cVYRWinPropertyChooser::Init()
{
    if (GetFlag(kKWWinFlagInitialized))
        return true;
    if (!VYRGetIngredConfig().IsLoaded())
        LoadIngredConfig();
    // Only a dialog without a size gets the default one. _AddNewProperty sets the area beforehand,
    // and that one is kept.
    if (GetWidth() == 0 || GetHeight() == 0)
    {
        cIKWWin* parent = GetParent();
        const Sint32 x = parent ? (parent->GetWidth() - 400) / 2 : 0;
        const Sint32 y = parent ? (parent->GetHeight() - 450) / 2 : 0;
        SetArea(x, y, x + 400, y + 450);
    }
    SetFlag(kKWWinFlagSortable, false);
    SetFlag(kKWWinFlagPixelBuffer, true);
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    VYREditorAddFrame(this);

    // x moves left from the right edge. At width 400, with buttons 80 wide, Done starts at 315 and
    // Cancel at 230, which leaves x at 225; the help text then runs from 5 to x + 5 = 230.
    Sint32 x = width - 5;
    Sint32 buttonsTop = height - 5;
    for (const auto& b : {std::pair<Uint32, Uint32>{0x2001, kVYRChooserDoneID},
                          std::pair<Uint32, Uint32>{0x2007, kVYRChooserCancelID}})
    {
        cKWRefPtr<cIKWWinBtn> button;
        VYREditorCreateButton(button.AsOutParam(), b.first, kVYREditorButtonImageGroup, b.second,
                              cPXString(b.second == kVYRChooserDoneID ? "Done" : "Cancel"));
        if (!button)
            continue;
        cIKWWin* window = button->GetWindow();
        // The height of Done sets the top of the whole row, so it has to come first in the list.
        if (b.second == kVYRChooserDoneID)
            buttonsTop = height - 5 - window->GetHeight();
        x -= window->GetWidth();
        window->MoveTo(x, buttonsTop);
        AddChild(window);
        x -= 5;
    }
    const Uint32 black = MapColor(0, 0, 0);
    cKWRefPtr<cIKWWinText> help;
    VYREditorCreateLabel(help.AsOutParam(), cPXString("<help>"), black, nullptr);
    if (help)
    {
        help->GetWindow()->SetID(kVYRChooserHelpTextID);
        help->GetWindow()->SetArea(5, buttonsTop, x + 5, height - 5);
        AddChild(help->GetWindow());
    }
    cKWRefPtr<cIKWWinText> label;
    VYREditorCreateLabel(label.AsOutParam(), cPXString("Property ID"), black, nullptr);
    if (label)
    {
        cIKWWin* window = label->GetWindow();
        window->MoveTo(2 * width / 5 - window->GetWidth(), 10);
        AddChild(window);
    }
    // Must run before the combo box is filled, since its entries are taken from mEditors.
    _AddPropertyEditors(5, 33, width - 5, height - 45);

    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinCombo> combo;
    if (com && com->GetClassObject(kKWWinComboCID, kKWWinComboIID, combo.AsPPVoid()) && combo)
    {
        cIKWWin* window = combo->GetWindow();
        window->SetID(kVYRChooserComboID);
        window->SetArea(5, 10, width - 5, 28);
        std::vector<std::string> names;
        for (const auto& [id, editor] : mEditors)
        {
            if (!editor)
                continue;
            const cVYRIngredPropertyInfo* info = VYRGetIngredConfig().FindProperty(id);
            const std::string name = info ? info->mName.ToChar() : "";
            // Before the first name not below it, byte by byte: ties put the later id first.
            size_t at = 0;
            while (at < names.size() && names[at] < name)
                ++at;
            // The name, the id and the combo entry all go in at the same position, or an index
            // would lead to the wrong property. With Cost and Width listed, Height goes in at 1 in
            // all three.
            names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), name);
            mPropertyIDs.insert(mPropertyIDs.begin() + static_cast<std::ptrdiff_t>(at), id);
            combo->InsertItem(cPXString(name.c_str()), static_cast<Sint32>(at));
            AddChild(editor->GetWindow());
        }
        window->SetFillColor(224, 224, 224);
        combo->SetHighlightColor(MapColor(0, 0, 128));
        combo->SetTextColor(0, black);
        combo->SetTextColor(2, MapColor(255, 255, 255));
        AddChild(window);
        combo->SetSelection(0, true);
        // The selection is shown at once, whether or not the notice comes back here.
        _SelectListedProperty();
    }
    return KWWin::Init();
}

bool cVYRWinPropertyChooser::Shutdown()
{
    Hide();
    SetNotifyTarget(nullptr);
    _ReleaseEditors();
    // With no ids left, a late selection notice fails the range test in _SelectListedProperty.
    mPropertyIDs.clear();
    return KWWin::Shutdown();
}

// Answers -1 when there is no combo box; callers check the range before they use the index.
Sint32 cVYRWinPropertyChooser::_SelectedIndex()
{
    cKWRefPtr<cIKWWinCombo> combo;
    if (!GetChildByIDAs(kVYRChooserComboID, kKWWinComboIID, combo.AsPPVoid()) || !combo)
        return -1;
    return combo->GetSelectionIndex();
}

// The index must be within mPropertyIDs, which both callers check first.
void cVYRWinPropertyChooser::_ShowEntry(size_t index)
{
    if (mpCurrentEditor)
        mpCurrentEditor->GetWindow()->Hide();
    const auto found = mEditors.find(mPropertyIDs[index]);
    mpCurrentEditor = found == mEditors.end() ? nullptr : found->second.get();
    if (mpCurrentEditor)
        mpCurrentEditor->GetWindow()->Show();
}

// Runs from Init and again for each selection notice. A second run for the same entry just hides
// and shows the same editor.
void cVYRWinPropertyChooser::_SelectListedProperty()
{
    const Sint32 index = _SelectedIndex();
    if (index < 0 || static_cast<size_t>(index) >= mPropertyIDs.size())
        return;
    _ShowEntry(static_cast<size_t>(index));
    cKWRefPtr<cIKWWinText> help;
    if (GetChildByIDAs(kVYRChooserHelpTextID, kKWWinTextIID, help.AsPPVoid()) && help)
    {
        cPXString text;
        VYRPropertyHelpText(mPropertyIDs[static_cast<size_t>(index)], text);
        help->SetCaption(text);
    }
}

// Without an editor or a target nothing is written. A new property then keeps id 0, which
// _AddNewProperty takes as nothing picked.
void cVYRWinPropertyChooser::_CommitProperty(Uint32 propertyId)
{
    const auto found = mEditors.find(propertyId);
    if (found == mEditors.end() || !found->second || !mpTargetProperty)
        return;
    cKWVariant value;
    found->second->StoreValue(value);
    mpTargetProperty->SetPropertyID(propertyId);
    mpTargetProperty->SetPropertyValue(value);
}

bool cVYRWinPropertyChooser::OnButton(Uint32 buttonId)
{
    if (buttonId == kVYRChooserDoneID)
    {
        const Sint32 index = _SelectedIndex();
        if (index >= 0 && static_cast<size_t>(index) < mPropertyIDs.size())
        {
            // Brings the visible editor in line with the combo box before its value is taken.
            _ShowEntry(static_cast<size_t>(index));
            _CommitProperty(mPropertyIDs[static_cast<size_t>(index)]);
        }
        // Closes with 0 even when no entry was selected, so the caller has to look at the
        // property's id as well.
        VYREditorCloseDialog(this, 0);
    }
    else if (buttonId == kVYRChooserCancelID)
        VYREditorCloseDialog(this, 1);
    return false;
}

bool cVYRWinPropertyChooser::OnNotification(Uint32 code, Uint32 data)
{
    if (code == kKWWinBtnMsgClicked)
        return OnButton(data);
    if (code == kKWWinComboSelectionNotification)
    {
        if (data != kVYRChooserComboID)
            return false;
        // A notice that arrives before the combo box is a child is dropped, as _SelectedIndex
        // could not find it yet.
        if (!GetChildByID(kVYRChooserComboID))
            return true;
        _SelectListedProperty();
        return false;
    }
    return false;
}

bool cVYRWinPropertyChooser::OnDraw()
{
    cIKWBitmap* surface = GetDrawSurface();
    // Filling needs the lock, and the unlock must name the same mode. If the lock fails, nothing
    // is filled and the answer is still true.
    if (surface && surface->Lock(kKWWinLockFill))
    {
        surface->FillRect(0, &GetDrawRect(), nullptr);
        surface->Unlock(kKWWinLockFill);
    }
    return true;
}

bool cVYRWinPropertyChooser::OnKeyDown(Uint32 key, Uint32 flags)
{
    // Keys go on to the notify target, whose answer is returned; Shutdown sets that target to
    // null.
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool cVYRWinPropertyChooser::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}
