// The editor's small dialogs: the lot's name, a network node's path id, the retaining walls,
// the lot's size and the foundation of the lot or of a building.

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "editors/properties/cVYRWinExemplarEditor.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "util/PXNumbers.h"

#include <algorithm>

namespace
{

constexpr Sint32 kLotDialogOK = 0x42b7c356;
// This dialog serves both the lot's name and the path id, and the list dialog below serves both
// the walls and the foundations. A change to either layout or its control ids therefore affects
// two methods.
constexpr Uint32 kLotDialogInputInstance = 0xe9263d4c;
constexpr Uint32 kLotDialogInputWindow = 0xc9264be2;
constexpr Uint32 kLotDialogInputField = 0x89264d48;
constexpr Uint32 kLotDialogListInstance = 0xe9263d4e;
constexpr Uint32 kLotDialogListWindow = 0xa9264c0e;
constexpr Uint32 kLotDialogListGrid = 0xe9264e71;
constexpr Sint32 kLotDialogMostRows = 32;
constexpr Uint32 kLotDialogSizeInstance = 0xe9263de5;
constexpr Uint32 kLotDialogSizeWindow = 0x8926eebe;
constexpr Uint32 kLotDialogWidthCombo = 0x0926ecd9;
constexpr Uint32 kLotDialogDepthCombo = 0xe926ed2e;
constexpr Sint32 kLotDialogLargestLot = 255;
constexpr Uint32 kLotDialogAlgorithmicProperty = 0x68fcff37;

// Gives eight digits after the prefix, so 42 becomes 0x0000002a. In the list dialogs this cell
// text is also the way back from a selected row to its id, so the format has to stay one that
// PXHexToUint32 can read.
cPXString _LotDialogHex(Uint32 id)
{
    cPXString text;
    text.Sprintf("0x%08x", id);
    return text;
}

cIVYRBuildingDevelopmentSimulator* _LotDialogBuildings()
{
    return VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
}

// The building's name and whether it is built by rule or by hand, as the foundation list shows.
cPXString _LotDialogImplementationType(Uint32 id)
{
    cIVYRBuildingDevelopmentSimulator* buildings = _LotDialogBuildings();
    cKWPersistResourceKey key;
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    void* raw = nullptr;
    // The order of the tests matters: GetBuildingKey fills the key that GetResource then loads by.
    // A failure at any step leaves the exemplar empty, which gives the "Unknown implementation
    // type" text below.
    if (buildings && buildings->GetBuildingKey(id, key) && resources &&
        resources->GetResource(key, kKWExemplarIID, &raw, 0, 0) && raw)
        exemplar.Attach(static_cast<cIKWExemplar*>(raw));
    cIKWPropertyHolder* set = exemplar ? exemplar->GetPropertySet() : nullptr;
    if (!set)
        return cPXString("Unknown implementation type");
    cPXString out;
    VYRGetExemplarName(key, out);
    const bool named = out.Strlen() > 0;
    if (named)
        out.Append(" (");
    // Whether the property exists decides the word; its value is not read. A named exemplar gives
    // "Name (Custom)" and one without a name gives just "Custom", which is why the brackets depend
    // on the name.
    out.Append(set->GetProperty(kLotDialogAlgorithmicProperty) ? "Algorithmic" : "Custom");
    if (named)
        out.Append(")");
    return out;
}

// The selected index + 1 of the combo, held to a lot's possible sizes: a box without a
// selection would give 0 cells, which the plan's fit divides by.
Uint32 _LotDialogCells(cIKWWin* dialog, Uint32 id)
{
    cKWRefPtr<cIKWWinCombo> combo;
    if (!dialog->FindWindowByIDAs(id, kKWWinComboIID, combo.AsPPVoid()) || !combo)
        return 1;
    // Index 3 means 4 cells. The sum is made in 64 bits so that adding 1 cannot overflow, and the
    // clamp then keeps it between 1 and 255.
    const Sint64 cells = static_cast<Sint64>(combo->GetSelectionIndex()) + 1;
    return static_cast<Uint32>(std::clamp<Sint64>(cells, 1, kLotDialogLargestLot));
}

} // namespace

bool cVYRWinLotConfigurationEditor::SetLotName()
{
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(_MakeDialog(kLotDialogInputInstance, kLotDialogInputWindow));
    if (!dialog)
        return false;
    cKWRefPtr<cIKWWinTextEdit> field;
    dialog->FindWindowByIDAs(kLotDialogInputField, kKWWinTextEditIID, field.AsPPVoid());
    if (field && mLotConfiguration)
    {
        cPXString name;
        mLotConfiguration->GetName(name);
        field->SetTextString(name, false);
    }
    // The result tells whether the dialog was confirmed, not whether a name was stored: it is true
    // on OK even without a field or a configuration. Both are tested again after the modal run,
    // before the name is written.
    const bool confirmed = _RunDialog(dialog, false) == kLotDialogOK;
    if (confirmed && field && mLotConfiguration)
    {
        cPXString text;
        field->GetText(text);
        // An emptied field does not leave the lot nameless: the placeholder is stored as its name.
        if (text.Strlen() == 0)
            text.FromChar("<unnamed>");
        mLotConfiguration->SetName(text);
        SetModified(true);
    }
    _EndDialog(dialog);
    return confirmed;
}

void cVYRWinLotConfigurationEditor::SetConnectionPathId(cVYRLotObject* object)
{
    if (!object)
        return;
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(_MakeDialog(kLotDialogInputInstance, kLotDialogInputWindow));
    if (!dialog)
        return;
    // The node's index, kept across the modal run, in which the list may change.
    const Sint32 index = _IndexOf(object);
    cKWRefPtr<cIKWWinTextEdit> field;
    dialog->FindWindowByIDAs(kLotDialogInputField, kKWWinTextEditIID, field.AsPPVoid());
    if (field)
    {
        cPXString text;
        // The path id is the fourth entry of the node's ids. A node with a shorter list shows
        // 00000000 and is not changed unless the dialog is confirmed.
        text.Sprintf("%08x", object->ids.size() >= 4 ? object->ids[3] : 0u);
        field->SetTextString(text, false);
    }
    dialog->SetCaption(cPXString("Set path ID for connection"));
    const bool confirmed = _RunDialog(dialog, false) == kLotDialogOK;
    // After the run the node is looked up again by its index, since the old pointer may no longer
    // be good. An object that was not in the list had no index, so the caller's pointer is used
    // for it.
    cVYRLotObject* node = index >= 0 ? _ObjectAt(index) : object;
    if (confirmed && field && node)
    {
        cPXString text;
        field->GetText(text);
        // Shorter lists are filled up with zeros so that entry 3 exists: {a, b} becomes {a, b, 0,
        // path}. The entries already there keep their values.
        if (node->ids.size() < 4)
            node->ids.resize(4, 0);
        node->ids[3] = PXHexToUint32(text.c_str());
    }
    _EndDialog(dialog);
}

void cVYRWinLotConfigurationEditor::SetRetainingWalls()
{
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(_MakeDialog(kLotDialogListInstance, kLotDialogListWindow));
    if (!dialog)
        return;
    cKWRefPtr<cIKWWinGrid> grid;
    if (!dialog->FindWindowByIDAs(kLotDialogListGrid, kKWWinGridIID, grid.AsPPVoid()) || !grid)
    {
        _EndDialog(dialog);
        return;
    }
    grid->ConfigureAsList(2, kLotDialogMostRows, true);
    grid->ClearSelection();
    std::vector<Uint32> walls;
    cIVYRBuildingDevelopmentSimulator* buildings = _LotDialogBuildings();
    if (buildings)
        buildings->ListType21ExemplarIds(walls);
    // Points into the configuration's own list and is used just to preselect rows before the modal
    // run. The configuration is tested again afterwards.
    const std::vector<Uint32>* current =
        mLotConfiguration ? &mLotConfiguration->GetRetainingWalls() : nullptr;
    for (size_t i = 0; i < walls.size(); ++i)
    {
        const Sint32 row = static_cast<Sint32>(i);
        cPXString name("unknown");
        cKWPersistResourceKey key;
        if (buildings && buildings->GetType21ExemplarKey(walls[i], key))
            VYRGetExemplarName(key, name);
        grid->SetCellText(0, row, _LotDialogHex(walls[i]).c_str(), -1, 0, false);
        grid->SetCellText(1, row, name.c_str(), -1, 0, false);
        if (current && std::find(current->begin(), current->end(), walls[i]) != current->end())
            grid->SetCellSelected(0, row, true);
    }
    if (_RunDialog(dialog, true) == kLotDialogOK && mLotConfiguration)
    {
        // The ids are rebuilt from the text of the first column, not from the walls list. A row
        // whose text cannot be fetched, or that reads as 0, is left out.
        std::vector<Uint32> chosen;
        KWPoint cells[kLotDialogMostRows];
        Uint32 count = kLotDialogMostRows;
        if (grid->GetSelection(cells, count))
            for (Uint32 i = 0; i < count && i < static_cast<Uint32>(kLotDialogMostRows); ++i)
            {
                cPXString text;
                if (!grid->GetCellText(0, cells[i].y, text))
                    continue;
                if (const Uint32 id = PXHexToUint32(text.c_str()))
                    chosen.push_back(id);
            }
        // The selection replaces the whole list. Confirming with no row selected removes all the
        // walls, and an id that the lot had but the grid did not list is dropped too.
        mLotConfiguration->GetRetainingWalls() = chosen;
        SetModified(true);
        RefreshPlan();
    }
    _EndDialog(dialog);
}

bool cVYRWinLotConfigurationEditor::ShowLotSizeDialog()
{
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(_MakeDialog(kLotDialogSizeInstance, kLotDialogSizeWindow));
    if (!dialog)
        return false;
    Uint32 sizeX = 1, sizeZ = 1;
    if (mLotConfiguration)
        mLotConfiguration->GetSize(sizeX, sizeZ);
    const std::pair<Uint32, Uint32> boxes[] = {{kLotDialogWidthCombo, sizeX},
                                               {kLotDialogDepthCombo, sizeZ}};
    for (const auto& [id, cells] : boxes)
    {
        cKWRefPtr<cIKWWinCombo> combo;
        if (!dialog->FindWindowByIDAs(id, kKWWinComboIID, combo.AsPPVoid()) || !combo)
            continue;
        // The combo's entries start at one cell, so a width of 4 selects index 3. _LotDialogCells
        // adds the 1 back after the run, and the two have to stay in step.
        combo->SetSelection(static_cast<Sint32>(cells) - 1, false);
        // The layout's text colour reached the box before its text field was made: the field
        // gets it here, so the chosen size shows.
        Uint32 color = 0;
        if (cIKWWinTextEdit* field = combo->GetEditBox(); field && combo->GetTextColor(0, color))
            field->SetColorNative(0, color);
    }
    const bool confirmed = _RunDialog(dialog, false) == kLotDialogOK;
    // Both combos have to be read before _EndDialog. A missing one counts as 1 cell, not as the
    // lot's present size.
    if (confirmed)
        SetLotSize(_LotDialogCells(dialog, kLotDialogWidthCombo),
                   _LotDialogCells(dialog, kLotDialogDepthCombo), true);
    _EndDialog(dialog);
    return confirmed;
}

// Serves two callers: with an object, the chosen id goes into that building's value; with null, it
// becomes the lot's own foundation. currentId just decides which row is selected at the start.
bool cVYRWinLotConfigurationEditor::ChooseFoundation(Uint32 currentId, cVYRLotObject* object)
{
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(_MakeDialog(kLotDialogListInstance, kLotDialogListWindow));
    if (!dialog)
        return false;
    cKWRefPtr<cIKWWinGrid> grid;
    if (!dialog->FindWindowByIDAs(kLotDialogListGrid, kKWWinGridIID, grid.AsPPVoid()) || !grid)
    {
        _EndDialog(dialog);
        return false;
    }
    grid->ConfigureAsList(2, 1, true);
    grid->ClearSelection();
    std::vector<Uint32> foundations;
    if (cIVYRBuildingDevelopmentSimulator* buildings = _LotDialogBuildings())
        buildings->ListFoundationExemplarIds(foundations);
    for (size_t i = 0; i < foundations.size(); ++i)
    {
        const Sint32 row = static_cast<Sint32>(i);
        grid->SetCellText(0, row, _LotDialogHex(foundations[i]).c_str(), -1, 0, false);
        grid->SetCellText(1, row, _LotDialogImplementationType(foundations[i]).c_str(), -1, 0,
                          false);
        if (foundations[i] == currentId)
            grid->SetCellSelected(0, row, true);
    }
    const Sint32 index = _IndexOf(object);
    const bool confirmed = _RunDialog(dialog, false) == kLotDialogOK;
    if (confirmed)
    {
        // Stays 0 when no row is selected, so confirming an empty selection stores 0 and replaces
        // the previous foundation.
        Uint32 id = 0;
        Sint32 col = 0, row = 0;
        cPXString text;
        if (grid->GetFirstSelected(col, row) && grid->GetCellText(0, row, text))
            id = PXHexToUint32(text.c_str());
        if (object)
        {
            // As with the path id, an object that had an index is fetched again by it after the
            // modal run. If nothing is found there, no value is written.
            if (cVYRLotObject* building = index >= 0 ? _ObjectAt(index) : object)
                building->value = id;
        }
        else
            SetLotFoundation(id, true);
        SetModified(true);
        RefreshPlan();
    }
    _EndDialog(dialog);
    return confirmed;
}
