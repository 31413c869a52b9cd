/*
 * Holds the modal dialogs of the region screen: making a region, choosing one, confirming a
 * deletion and a plain yes or no question. Each run function creates its dialog through
 * RunRegionDialog and turns the result of the modal run into its answer, a region index or a yes.
 * cVYRModalDialog supplies the shared behaviour, and the classes here override its hooks to fill
 * the controls on opening and to act on OK. The nation that owns the regions is looked up anew for
 * each use.
 */
#include "gameui/panels/dialogs/cVYRRegionDialogs.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "gameui/cIVYRTokenExpander.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "util/PXPath.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"
#include "web/dialogs/VYRModalDialogs.h"

namespace
{
// The message shown when the typed name is taken.
constexpr Uint32 kRegionDialogTextGroup = 0x6a231eaa;
constexpr Uint32 kRegionNameTakenCaption = 0x4a78b7e8;
constexpr Uint32 kRegionNameTakenText = 0x8a78b80e;

// Prefers the application's nation and falls back to VYRNationSlot(). The result can still be
// null, so every caller checks it.
cIVYRNation* RegionDialogNation()
{
    cIVYRApp* app = VYRGetCachedApp();
    cIVYRNation* nation = app ? app->GetNation() : nullptr;
    return nation ? nation : VYRNationSlot();
}

template <typename tDialog>
Sint32 RunRegionDialog(cIKWWin* parent)
{
    const cKWRefPtr<tDialog> dialog(new tDialog());
    return dialog->DoModal(parent);
}
} // namespace

// Scans all regions and skips empty slots. Without a nation no name counts as taken.
bool RegionNameExists(const cIKWString& name)
{
    cIVYRNation* nation = RegionDialogNation();
    if (!nation)
        return false;
    for (Uint32 i = 0; i < nation->GetRegionCount(); ++i)
        if (cIVYRRegion* region = nation->GetRegion(static_cast<Sint32>(i)))
            if (region->GetName().IsEqual(name, false))
                return true;
    return false;
}

// ---- New region

cVYRNewRegionDialog::cVYRNewRegionDialog()
    : cVYRModalDialog(kVYRNewRegionDialogLayout, kVYRNewRegionDialogID, kVYRNewRegionNameID)
{
}

// False means the layout has no such field, and then the output string is left as it was.
bool cVYRNewRegionDialog::_GetName(cIKWString& out) const
{
    cKWRefPtr<cIKWWinTextEdit> field;
    if (!FindChildAs(kVYRNewRegionNameID, kKWWinTextEditIID, field.AsPPVoid()))
        return false;
    field->GetText(out);
    return true;
}

void cVYRNewRegionDialog::OnInit()
{
    cKWRefPtr<cIKWWinTextEdit> field;
    if (FindChildAs(kVYRNewRegionNameID, kKWWinTextEditIID, field.AsPPVoid()))
    {
        // The layout's name, numbered on while a region has it.
        cPXString base;
        field->GetText(base);
        cPXString name(base);
        // Each try starts again from the base name, so suffixes do not pile up: if "Bay" and "Bay
        // 1" are taken, the result is "Bay 2", not "Bay 1 2".
        for (Sint32 n = 1; RegionNameExists(name); ++n)
            name.Sprintf("%s %d", base.ToChar(), n);
        field->SetTextString(name, false);
        field->SetMaxText(kVYRRegionNameLimit);
        if (cIKWWin* window = field->GetWindow())
            window->SetNotifyTarget(GetWindow());
        // From here on each edit sends kKWMsgTextEditChanged, which OnWinMessage answers with
        // Validate. The window above was made the target for it.
        field->AddFlags(kKWWinTextEditNotifyOnChange);
        // Selects the whole proposal, so that typing replaces it.
        field->SetSelection(0, field->GetTextLength());
    }
    for (Uint32 id : kVYRNewRegionOptionIDs)
        if (cIKWWin* button = GetWindow()->FindWindowByID(id))
            button->SetNotifyTarget(GetWindow());
    // Sets the OK button for the proposed name, which was put in before change notifications were
    // switched on.
    Validate();
}

bool cVYRNewRegionDialog::OnWinMessage(cIKWWin* source, const KWWinMsg& msg)
{
    if (msg.type == kKWMsgTextEditChanged)
    {
        Validate();
        return true;
    }
    return cVYRModalDialog::OnWinMessage(source, msg);
}

// Checks the form of the name only. A name already in use leaves OK enabled, and OnOK then
// explains the refusal.
void cVYRNewRegionDialog::Validate()
{
    cIKWWin* ok = GetWindow() ? GetWindow()->FindWindowByID(kVYRModalDialogOKID) : nullptr;
    cPXString name;
    if (ok)
        ok->SetFlag(kKWWinFlagEnabled, _GetName(name) && PXIsValidFileName(name));
}

// Makes the two buttons act as one choice by setting both: the chosen one is checked and the other
// cleared.
void cVYRNewRegionDialog::_SetOption(Uint32 chosen)
{
    for (Uint32 id : kVYRNewRegionOptionIDs)
    {
        cKWRefPtr<cIKWWinBtn> button;
        if (FindChildAs(id, kKWWinBtnIID, button.AsPPVoid()))
            button->SetChecked(id == chosen);
    }
}

bool cVYRNewRegionDialog::OnCommand(Uint32 controlId)
{
    for (Uint32 id : kVYRNewRegionOptionIDs)
        if (controlId == id)
        {
            _SetOption(id);
            return true;
        }
    return cVYRModalDialog::OnCommand(controlId);
}

void cVYRNewRegionDialog::OnOK()
{
    cPXString name;
    // Tests the name again, so that nothing is created from a bad name even if OnOK is reached
    // without the button.
    if (!_GetName(name) || !PXIsValidFileName(name))
        return;
    if (RegionNameExists(name))
    {
        ShowMessageDialog(
            cVYRLocalizedString(kRegionDialogTextGroup, kRegionNameTakenCaption, false),
            cVYRLocalizedString(kRegionDialogTextGroup, kRegionNameTakenText, false));
        // The dialog stays open, so the player can type another name.
        return;
    }
    cIVYRNation* nation = RegionDialogNation();
    const Sint32 index = nation ? nation->AddNewRegion(name) : -1;
    // A missing nation and a failed creation both give a negative index, and the dialog stays
    // open.
    if (index < 0)
        return;
    if (cIVYRRegion* region = nation->GetRegion(index))
    {
        // The second option is the region's other terrain type; closing writes it down.
        cKWRefPtr<cIKWWinBtn> second;
        // If the second button is missing, the region gets terrain type 0.
        const bool other =
            FindChildAs(kVYRNewRegionOptionIDs[1], kKWWinBtnIID, second.AsPPVoid()) &&
            second->IsChecked();
        region->Open();
        region->SetTerrainType(other ? 1 : 0);
        region->Close();
    }
    EndModal(index);
}

// ---- Choose region

cVYRChooseRegionDialog::cVYRChooseRegionDialog()
    : cVYRModalDialog(kVYRChooseRegionDialogLayout, kVYRChooseRegionDialogID,
                      kVYRChooseRegionListID)
{
}

void cVYRChooseRegionDialog::OnInit()
{
    cKWRefPtr<cIKWWinListBox> list;
    cIVYRNation* nation = RegionDialogNation();
    if (!nation || !FindChildAs(kVYRChooseRegionListID, kKWWinListBoxIID, list.AsPPVoid()))
        return;
    for (Uint32 i = 0; i < nation->GetRegionCount(); ++i)
    {
        cIVYRRegion* region = nation->GetRegion(static_cast<Sint32>(i));
        if (!region)
            continue;
        // A leading '#' would be read as the line's colour: a second one shows it.
        cPXString name;
        // The length test protects the read of the first character. A region named "#Bay" is
        // listed as "##Bay".
        if (region->GetName().Strlen() > 0 && region->GetName().ToChar()[0] == '#')
            name.FromChar("#");
        name.Append(region->GetName());
        // The region index travels with the line as its data, so it stays correct when Sort
        // reorders the lines.
        list->InsertLine(name, -2, i);
    }
    list->SelectByData(static_cast<Uint32>(nation->GetCurrentRegionIndex()), false);
    list->Sort();
}

void cVYRChooseRegionDialog::OnOK()
{
    cKWRefPtr<cIKWWinListBox> list;
    // The answer is the index stored by OnInit, not the row in the sorted list.
    const Uint32 data = FindChildAs(kVYRChooseRegionListID, kKWWinListBoxIID, list.AsPPVoid())
                            ? list->GetSelectedData()
                            : 0;
    EndModal(static_cast<Sint32>(data));
}

// ---- Delete region

cVYRDeleteRegionDialog::cVYRDeleteRegionDialog()
    : cVYRModalDialog(kVYRDeleteRegionDialogLayout, kVYRDeleteRegionDialogID, 0)
{
}

// The layout's caption contains tokens, which are replaced by their current values. If the
// expander or the text control is missing, the caption stays unexpanded.
void cVYRDeleteRegionDialog::OnInit()
{
    const cIVYRApp* app = VYRGetCachedApp();
    cIVYRTokenExpander* tokens = app ? app->GetTokenExpander() : nullptr;
    cKWRefPtr<cIKWWin> text;
    if (!tokens || !FindChildAs(kVYRDeleteRegionTextID, kKWWinIID, text.AsPPVoid()) || !text)
        return;
    cPXString expanded;
    tokens->ExpandText(text->GetCaption(), expanded);
    text->SetCaption(expanded);
}

// ---- Confirmation

cVYRConfirmDialog::cVYRConfirmDialog()
    : cVYRModalDialog(kVYRConfirmDialogLayout, kVYRConfirmDialogID, 0)
{
}

// ---- Run functions

Sint32 RunNewRegionDialog(cIKWWin* parent)
{
    return RunRegionDialog<cVYRNewRegionDialog>(parent);
}

Sint32 RunChooseRegionDialog(cIKWWin* parent)
{
    return RunRegionDialog<cVYRChooseRegionDialog>(parent);
}

// Only the OK button says yes: a run that failed or that the game's end broke off does not.
bool RunDeleteRegionDialog(cIKWWin* parent)
{
    return RunRegionDialog<cVYRDeleteRegionDialog>(parent) == 1;
}

bool RunConfirmDialog(cIKWWin* parent)
{
    return RunRegionDialog<cVYRConfirmDialog>(parent) == 1;
}
