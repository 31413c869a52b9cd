/*
 * Edits a list of resource keys in a two-column grid, one row a key. The keys live in mKeyList,
 * and the grid is a view that RebuildRows clears and refills after a change; a row's index is the
 * key's index, which the edit and delete commands rely on. mValue holds the value last set or
 * saved, from which RevertTable restores the list. Clicks come through OnNotification to
 * OnCommand, which runs a modal key editor to add or change a key and marks the table modified,
 * which enables the save button.
 */
#include "editors/properties/cVYRWinResKeyTableEditor.h"

#include "editors/properties/PropertyValueText.h"
#include "editors/properties/VYRKeyTexts.h"
#include "editors/properties/cIVYRResourceBrowser.h"
#include "editors/properties/cVYRWinResourceBrowser.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <new>

namespace
{

// Packs a key as three words, type, group and instance, the order in which _RunKeyEditor reads the
// edited key back.
cKWVariant _KeyValue(const cKWPersistResourceKey& key)
{
    const Uint32 words[3] = {key.type, key.group, key.instance};
    cKWVariant value;
    value.SetUint32Array(words, 3);
    return value;
}

} // namespace

cVYRWinResKeyTableEditor::cVYRWinResKeyTableEditor()
{
    // If no list can be had, mKeyList stays null: the table then shows no rows, and StoreValue
    // hands back the value held in mValue.
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(kVYRResKeyListCID, kVYRResKeyListIID, mKeyList.AsPPVoid());
}

// Returns null when memory runs out, since the nothrow form of new does not throw.
cIKWUnknown* cVYRWinResKeyTableEditor::Create()
{
    return static_cast<cIVYRPropertyValueEditor*>(new (std::nothrow) cVYRWinResKeyTableEditor);
}

// The casts can yield different addresses within the object, so each interface needs its own.
// AddRef counts the reference handed out for these two; other ids are left wholly to KWWin.
bool cVYRWinResKeyTableEditor::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRPropertyValueEditorIID)
        *out = static_cast<cIVYRPropertyValueEditor*>(this);
    else if (iid == kVYRResKeyTableEditorIID)
        *out = static_cast<cIVYRResKeyTableEditor*>(this);
    else
        return KWWin::QueryInterface(iid, out);
    AddRef();
    return true;
}

bool cVYRWinResKeyTableEditor::Init()
{
    if (GetFlag(kKWWinFlagInitialized))
        return true;
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    mTextColor = MapColor(206, 125, 24);
    mAccentColor = MapColor(0, 0, 128);
    mLightColor = MapColor(255, 255, 255);
    SetFlag(kKWWinFlagSortable, false);
    SetFlag(kKWWinFlagPixelBuffer, true);

    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinFlatRect> panel;
    if (com && com->GetClassObject(kKWWinFlatRectCID, kKWWinFlatRectIID, panel.AsPPVoid()) && panel)
    {
        cIKWWin* window = panel->GetWindow();
        window->SetArea(0, 0, width, height);
        window->SetFillColor(0, 0, 0);
        window->SetFlag(kKWWinFlagSortable, false);
        panel->SetFillColor(0, 0, 0);
        panel->SetAllEdgeColors(206, 125, 24);
        panel->SetStyle(kKWWinFlatRectLeft | kKWWinFlatRectTop | kKWWinFlatRectRight |
                        kKWWinFlatRectBottom);
        AddChild(window);
    }

    // From the right.
    const Sint32 buttonTop = AddCommandButtons({
        {kVYRKeyTableSaveID, 0x2004, "Save Table"},
        {kVYRKeyTableAddID, 0x2002, "Add Key"},
        {kVYRKeyTableEditID, 0x200e, "Edit Selected Key"},
        {kVYRKeyTableDeleteID, 0x2003, "Delete Selected Key"},
    });
    const Sint32 lowerLimit = buttonTop - 5;

    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWFont* headingFont =
        builder ? builder->GetFontStyle(builder->FindIDByName(cPXString("systemloadsave")))
                : nullptr;
    cIKWWin* title = AddLabel(5, 0, cPXString("ResKey Table"), nullptr);
    const Sint32 titleHeight = title ? title->GetHeight() : 0;
    cIKWWin* heading = AddLabel(5, titleHeight + 3, cPXString("Debug Name"), headingFont);
    AddLabel(width / 2 + 10, titleHeight + 3, cPXString("ResKey"), headingFont);
    const Sint32 headingHeight = heading ? heading->GetHeight() : 0;

    cKWRefPtr<cIKWWinGrid> grid;
    if (com && com->GetClassObject(kKWWinGridCID, kKWWinGridIID, grid.AsPPVoid()) && grid)
    {
        grid->ConfigureAsList(2, 1, false);
        grid->SetFlags(kKWWinGridFlagOpaque);
        grid->SetColWidth(0, 1, width / 2);
        grid->SetColWidth(1, 1, width / 2);
        // With a title 20 high, a heading 16 high and the buttons' top at 400, the grid runs from
        // 42 down to 365.
        grid->SetArea(5, titleHeight + headingHeight + 6, width - 5, lowerLimit - 30);
        const Uint32 black = MapColor(0, 0, 0);
        const Uint32 light = MapColor(240, 240, 240);
        grid->SetColor(black, 0);
        grid->SetColor(light, 1);
        grid->SetColor(light, 4);
        grid->SetColor(black, 5);
        grid->SetBackColor(light);
        // _AddRows finds the grid by this id among the children, so both the id and AddChild have
        // to come before it.
        grid->GetWin()->SetID(kVYRKeyTableGridID);
        grid->SetFlags(kKWWinGridFlagEdit);
        AddChild(grid->GetWin());
        _AddRows();
        // The second key's row, as the table has always opened.
        grid->SelectOnly(0, 1);
    }
    // The buttons exist by now, so this also disables the save button until the first change.
    _SetModified(false);
    return KWWin::Init();
}

bool cVYRWinResKeyTableEditor::Shutdown()
{
    Hide();
    SetNotifyTarget(nullptr);
    return KWWin::Shutdown();
}

void cVYRWinResKeyTableEditor::_AddRows()
{
    cKWRefPtr<cIKWWinGrid> grid;
    if (!mKeyList || !GetChildByIDAs(kVYRKeyTableGridID, kKWWinGridIID, grid.AsPPVoid()) || !grid)
        return;
    cPXString name;
    // Every row shows this same name in column 0; the key itself is in column 1.
    VYRPropertyIdText(mDisplayPropertyID, name);
    name.Append("(L)");
    const Uint32 count = mKeyList->GetKeyCount();
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWPersistResourceKey key;
        mKeyList->GetKey(i, key);
        cPXString text;
        PropertyValueText(mDisplayPropertyID, _KeyValue(key), text);
        const Sint32 row = static_cast<Sint32>(i);
        grid->SetCellText(0, row, name.ToChar(), -1, 0, false);
        grid->SetCellText(1, row, text.ToChar(), -1, 0, false);
    }
}

void cVYRWinResKeyTableEditor::RebuildRows()
{
    cKWRefPtr<cIKWWinGrid> grid;
    // Clearing comes first because _AddRows writes rows 0 to count - 1 only: after a deletion the
    // old last row would otherwise remain. Without a grid, as before Init, nothing happens.
    if (GetChildByIDAs(kVYRKeyTableGridID, kKWWinGridIID, grid.AsPPVoid()) && grid)
        grid->ClearAll();
    _AddRows();
}

void cVYRWinResKeyTableEditor::_SetModified(bool modified)
{
    mbModified = modified;
    if (cIKWWin* button = GetChildByID(kVYRKeyTableSaveID))
        button->SetFlag(kKWWinFlagEnabled, modified);
}

// Keeps the value for RevertTable and loads its keys into the list. Type 0x8006 is read as a
// Uint32 array; any other type leaves the list empty. The rows are not touched here: Init fills
// them, and after that RebuildRows is needed to show the new keys.
void cVYRWinResKeyTableEditor::SetValue(const cKWVariant& value)
{
    mValue = value;
    if (!mKeyList)
        return;
    mKeyList->RemoveAllKeys();
    if (value.GetType() == 0x8006)
        VYRKeysFromWords(value.GetUint32Array(), value.GetCount(), *mKeyList);
}

// Gives the keys as they stand in the list, including changes not yet taken into mValue by
// SaveTable.
void cVYRWinResKeyTableEditor::StoreValue(cKWVariant& out)
{
    if (mKeyList)
        VYRKeysToValue(*mKeyList, out);
    else
        out = mValue;
}

// Works on the given list itself, so later edits in the table change the caller's list too. mValue
// keeps its earlier content until SaveTable or SetValue.
void cVYRWinResKeyTableEditor::SetKeyList(cIVYRResKeyList* list)
{
    mKeyList = list;
    RebuildRows();
}

// Makes the current keys the state to which RevertTable returns. It changes mValue and writes to
// no property.
void cVYRWinResKeyTableEditor::SaveTable()
{
    if (mKeyList)
        VYRKeysToValue(*mKeyList, mValue);
    _SetModified(false);
    RebuildRows();
}

// The list is emptied before it is refilled, so the keys of mValue replace the edited ones instead
// of joining them.
void cVYRWinResKeyTableEditor::RevertTable()
{
    if (mKeyList)
    {
        mKeyList->RemoveAllKeys();
        if (mValue.GetType() == 0x8006)
            VYRKeysFromWords(mValue.GetUint32Array(), mValue.GetCount(), *mKeyList);
    }
    _SetModified(false);
    RebuildRows();
}

// Runs the modal editor on one key. The key is changed only when the result is true, so a caller
// can pass a starting value and ignore it after false.
bool cVYRWinResKeyTableEditor::_RunKeyEditor(cKWPersistResourceKey& key)
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIVYRPropertyValueEditor> editor;
    if (!com ||
        !com->GetClassObject(kVYRResourceKeyEditorCID, kVYRPropertyValueEditorIID,
                             editor.AsPPVoid()) ||
        !editor)
        return false;
    editor->SetValue(_KeyValue(key));
    cKWRefPtr<cIVYRResourceBrowser> browser;
    // The browser interface is optional: an editor without it runs as it is.
    if (editor->QueryInterface(kVYRResourceBrowserIID, browser.AsPPVoid()) && browser)
    {
        browser->SetReadOnly(true);
        browser->ShowDoneAndCancel(true);
    }
    cIKWWin* window = editor->GetWindow();
    cIKWWinMgr* manager = GetWinMgr();
    cIKWWin* root = manager ? manager->GetMainWindow() : nullptr;
    // Centres the editor's 575 by 475 window: in a main window of 1024 by 768 it gets x 224 and y
    // 146. Without a main window it sits at 0, 0.
    const Sint32 x = root ? (root->GetWidth() - 575) / 2 : 0;
    const Sint32 y = root ? (root->GetHeight() - 475) / 2 : 0;
    window->SetArea(x, y, x + 575, y + 475);
    const Sint32 result = manager ? manager->DoModal(window) : kKWModalResultFailed;
    cKWVariant value;
    // The value is read while the editor is still up, before Shutdown and the release of the
    // reference. It is read after a cancelled run too, and then dropped.
    editor->StoreValue(value);
    window->Shutdown();
    editor.Reset();
    // A run that could not start or was ended by quitting is no "Done".
    if (result == 0 || result == kKWModalResultFailed || result == kKWModalResultQuit)
        return false;
    // A key needs three words; a shorter array or another type counts as no result.
    const Uint32* words =
        value.GetType() == 0x8006 && value.GetCount() >= 3 ? value.GetUint32Array() : nullptr;
    if (!words)
        return false;
    key = cKWPersistResourceKey(words[0], words[1], words[2]);
    return true;
}

bool cVYRWinResKeyTableEditor::OnCommand(Uint32 buttonId)
{
    switch (buttonId)
    {
        case kVYRKeyTableSaveID:
            SaveTable();
            RebuildRows();
            return true;
        case kVYRKeyTableAddID:
        {
            // The key editor opens on mDefaultKey, and a cancelled run adds nothing.
            cKWPersistResourceKey key = mDefaultKey;
            if (mKeyList && _RunKeyEditor(key))
            {
                mKeyList->AddKey(key);
                _SetModified(true);
                RebuildRows();
            }
            return true;
        }
        case kVYRKeyTableEditID:
        {
            cKWRefPtr<cIKWWinGrid> grid;
            Sint32 col = 0;
            Sint32 row = -1;
            // GetKey and SetKey are given a row below the key count only; with no selection, or a
            // row that has no key, the command ends here and counts as handled.
            if (!mKeyList || !GetChildByIDAs(kVYRKeyTableGridID, kKWWinGridIID, grid.AsPPVoid()) ||
                !grid || !grid->GetFirstSelected(col, row) || row < 0 ||
                grid->GetSelectionCount() == 0 ||
                static_cast<Uint32>(row) >= mKeyList->GetKeyCount())
                return true;
            cKWPersistResourceKey old;
            mKeyList->GetKey(static_cast<Uint32>(row), old);
            cKWPersistResourceKey key = old;
            if (!_RunKeyEditor(key))
                return true;
            mKeyList->SetKey(static_cast<Uint32>(row), key);
            // Confirming an unchanged key leaves the modified state as it was.
            if (!(key == old))
            {
                _SetModified(true);
                RebuildRows();
            }
            return true;
        }
        case kVYRKeyTableDeleteID:
        {
            cKWRefPtr<cIKWWinGrid> grid;
            Sint32 col = 0;
            Sint32 row = -1;
            // A negative row has to be ruled out before the cast below, where -1 would become
            // 4294967295.
            if (!mKeyList || !GetChildByIDAs(kVYRKeyTableGridID, kKWWinGridIID, grid.AsPPVoid()) ||
                !grid || !grid->GetFirstSelected(col, row) || row < 0)
                return true;
            if (static_cast<Uint32>(row) < mKeyList->GetKeyCount())
                mKeyList->RemoveKeyAt(static_cast<Uint32>(row));
            _SetModified(true);
            RebuildRows();
            return true;
        }
        // An id other than the four buttons' is left unhandled, and OnNotification passes that
        // false on.
        default:
            return false;
    }
}

bool cVYRWinResKeyTableEditor::OnNotification(Uint32 code, Uint32 data)
{
    if (code != kKWWinBtnMsgClicked)
        return false;
    return OnCommand(data);
}
