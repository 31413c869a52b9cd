/*
 * Presents exemplars and cohorts by category and lets a developer look at them, pick one or add
 * one. Init reads the categories, gives those that pass the filters a hidden property window, and
 * fills the instance grid; the filters, the read-only state and the choice of buttons are read
 * there, so they must be set before it. Later a combo choice goes through OnNotification to
 * _FillInstances, and a grid selection goes through DoWinMsg to _ShowKey. Both work on
 * mCurrentCategory and on mRowKeys, which the grid's cell data index. The key editor at the end
 * reuses all this as a value editor: SetValue sets the filters, StoreValue reads the selection.
 */
#include "editors/properties/cVYRWinResourceBrowser.h"

#include "editors/properties/VYREditorControls.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "editors/properties/cVYRWinEditorPanel.h"
#include "editors/properties/cVYRWinResourceKeyForm.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWFileSystemService.h"
#include "resdb/cIKWCohort.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXFileSystem.h"
#include "util/cPXIniFile.h"

#include <algorithm>
#include <new>

namespace
{

// The folder part of a path (up to and including its last separator), its extension without
// the dot, and whether it has one.
void _SplitPath(const std::string& path, std::string& folder, std::string& extension)
{
    // The dot is looked for in the file part alone, so a dot in a folder name is not taken for an
    // extension: "my.dir/a.b.txt" gives "my.dir/" and "txt", and "my.dir/a" gives an empty
    // extension.
    const size_t slash = path.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

} // namespace

cIKWUnknown* cVYRWinResourceBrowser::Create()
{
    // The cast chooses the interface whose pointer the caller receives. When memory runs out the
    // result is null rather than an exception.
    return static_cast<cIVYRResourceBrowser*>(new (std::nothrow) cVYRWinResourceBrowser);
}

cKWRefPtr<cIVYRResourceBrowser> VYRCreateResourceBrowser()
{
    cKWRefPtr<cIVYRResourceBrowser> browser;
    cIKWCOM* com = KWGetCOM();
    // The result of GetClassObject is not looked at: the pointer itself tells, and callers must
    // test it for null.
    if (com)
        com->GetClassObject(kVYRResourceBrowserCID, kVYRResourceBrowserIID, browser.AsPPVoid());
    return browser;
}

cVYRWinResourceBrowser::~cVYRWinResourceBrowser()
{
    mCategories.clear();
    mComboToCategory.clear();
}

bool cVYRWinResourceBrowser::QueryInterface(Uint32 iid, void** out)
{
    // The cast matters because the class has several bases, whose pointers can differ. The caller
    // receives a counted reference and has to release it.
    if (iid == kVYRResourceBrowserIID)
    {
        *out = static_cast<cIVYRResourceBrowser*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

cIKWWin* cVYRWinResourceBrowser::_AddLabel(const char* text, Sint32 x, Sint32 y, Uint32 id)
{
    cKWRefPtr<cIKWWinText> label;
    VYREditorCreateLabel(label.AsOutParam(), cPXString(text), MapColor(0, 0, 0), nullptr);
    if (!label)
        return nullptr;
    // The returned pointer is not counted. The local reference ends with this method, so from then
    // on the label lives through its parent, and the pointer is good for as long as the label
    // stays a child.
    cIKWWin* window = label->GetWindow();
    window->SetID(id);
    window->SetFlag(kKWWinFlagPixelBuffer, false);
    window->SetFlag(kKWWinFlagIgnoreMouse, true);
    window->MoveTo(x, y);
    AddChild(window);
    return window;
}

void cVYRWinResourceBrowser::_LoadCategories()
{
    // Emptied before anything can fail: without a readable configuration there are no categories,
    // _HasCurrentCategory is false and the methods that depend on it return at once.
    mCategories.clear();
    const cPXString path = VYRIngredConfigPath();
    cPXIniFile file;
    if (path.Strlen() == 0 || !file.SetPath(path))
        return;
    for (const sVYRExemplarCategory& read : VYRReadExemplarCategories(file))
    {
        sVYRResourceCategory category;
        category.type = read.resourceType;
        category.group = read.group;
        category.name = read.name;
        // A category owns a property window of its own, set up for its type and cohort group. The
        // window is not yet a child here; Init adds those that pass the filters.
        category.window = new cVYRWinExemplarEditor;
        category.window->SetResourceType(read.resourceType);
        category.window->SetCohortGroup(read.cohortGroup);
        mCategories.push_back(category);
    }
}

bool cVYRWinResourceBrowser::Init()
{
    // A second call must not add the controls and category windows again.
    if (GetFlag(kKWWinFlagInitialized))
        return true;
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    // The left column takes a third of the width, but at most 200: a width of 450 gives 150, a
    // width of 900 gives 200.
    const Sint32 column = std::min(width / 3, 200);
    SetFillColor(240, 240, 240);
    SetFlag(kKWWinFlagSortable, false);
    SetFlag(kKWWinFlagPixelBuffer, true);
    KWWin::Init();
    VYREditorAddFrame(this);
    // This lookup has to come before the "Resource Type:" label is added, because that label has
    // ID 0 too.
    if (cIKWWin* frame = GetChildByID(0))
        frame->SetFillColor(240, 240, 240);

    struct sButton
    {
        const char* caption;
        Uint32 id;
        Uint32 image;
        bool conditional;
    };
    const sButton buttons[] = {
        {"Done", kVYRBrowserDoneID, 0x2001, true},
        {"Add New Resource", kVYRBrowserAddResourceID, 0x2005, false},
        {"Remove Selected Resource", kVYRBrowserRemoveResourceID, 0x2008, false},
        {"Cancel", kVYRBrowserCancelID, 0x2007, true},
    };
    // Buttons are placed from right to left, 5 apart, and a skipped one leaves no gap. With a
    // width of 800 and buttons 26 wide the first stands at x 769 and the next at 738. The first
    // button made sets the top of the row, which also bounds the category windows: with a height
    // of 600 and a button 16 high the row starts at 579 and those windows end at 569.
    Sint32 x = width - 5;
    Sint32 rowTop = height - 5;
    bool first = true;
    for (const sButton& b : buttons)
    {
        if (b.conditional && !mbShowDoneCancel)
            continue;
        cKWRefPtr<cIKWWinBtn> button;
        VYREditorCreateButton(button.AsOutParam(), b.image, kVYREditorButtonImageGroup, b.id,
                              cPXString(b.caption));
        if (!button)
            continue;
        cIKWWin* window = button->GetWindow();
        if (first)
            rowTop = height - 5 - window->GetHeight();
        first = false;
        x -= window->GetWidth();
        window->MoveTo(x, rowTop);
        AddChild(window);
        x -= 5;
    }
    cIKWWin* typeLabel = _AddLabel("Resource Type:", 5, 5, 0);
    mCurrentCategory = 0;
    _LoadCategories();

    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinCombo> combo;
    // The label stands at y 5, so this leaves 5 below it: a label 15 high ends at 20 and the combo
    // starts at 25.
    const Sint32 comboTop = (typeLabel ? typeLabel->GetHeight() : 0) + 10;
    if (com && com->GetClassObject(kKWWinComboCID, kKWWinComboIID, combo.AsPPVoid()) && combo)
    {
        cIKWWin* window = combo->GetWindow();
        window->SetID(kVYRBrowserCategoryComboID);
        window->SetArea(5, comboTop, column + 5, comboTop + 18);
    }
    mComboToCategory.clear();
    Uint32 item = 0;
    // A filter of 0 lets everything pass. Combo positions and category indexes differ once a
    // category is left out, so the map joins them: if the first of three fails the filter, item 0
    // leads to category 1 and item 1 to category 2. A category left out stays in mCategories but
    // never becomes a child.
    for (Uint32 i = 0; i < mCategories.size(); ++i)
    {
        sVYRResourceCategory& category = mCategories[i];
        if ((mTypeFilter != 0 && mTypeFilter != category.type) ||
            (mGroupFilter != 0 && mGroupFilter != category.group))
            continue;
        category.window->SetReadOnly(mbReadOnly);
        category.window->SetArea(column + 10, 5, width - 10, rowTop - 10);
        category.window->Hide();
        AddChild(category.window);
        if (combo)
            combo->InsertItem(category.name, -2);
        mComboToCategory[item++] = i;
    }
    // With no category passing the filters there is none to list.
    mCurrentCategory =
        mComboToCategory.empty() ? static_cast<Uint32>(mCategories.size()) : mComboToCategory[0];
    if (combo)
    {
        combo->SetHighlightColor(MapColor(0, 0, 128));
        combo->GetWindow()->SetFillColor(240, 240, 240);
        combo->SetSelection(0, false);
        AddChild(combo->GetWindow());
        combo->SetTextColor(0, MapColor(0, 0, 0));
        combo->SetTextColor(2, MapColor(255, 255, 255));
    }
    cIKWWin* instancesLabel =
        _AddLabel("Instances:", 5, comboTop + 23, kVYRBrowserInstancesLabelID);
    // Made once and kept until Shutdown resets it. Its single column lists the instances.
    if (!mInstanceGrid && com &&
        com->GetClassObject(kKWWinGridCID, kKWWinGridIID, mInstanceGrid.AsPPVoid()) &&
        mInstanceGrid)
    {
        cIKWWinGrid* grid = mInstanceGrid;
        grid->ConfigureAsList(1, 1, false);
        grid->SetDefaultRowHeight(15);
        grid->SetFlagsWord(grid->GetFlags() & ~(kKWWinGridFlagHScroll | kKWWinGridFlagGridOutline));
        cIKWWin* window = grid->GetWin();
        window->SetID(kVYRBrowserInstanceGridID);
        // Follows the label placed 23 below the combo's top: with the combo at 25 and a label 15
        // high, the label covers 48 to 63 and the grid starts at 68.
        const Sint32 top = comboTop + 23 + (instancesLabel ? instancesLabel->GetHeight() : 0) + 5;
        grid->SetArea(5, top, column + 5, height - 5);
        grid->SetColWidth(0, 1, column - 6);
        grid->SetColor(MapColor(0, 0, 0), 0);
        grid->SetColor(MapColor(255, 255, 255), 4);
        grid->SetColor(MapColor(0, 0, 128), 5);
        window->SetFillColor(240, 240, 240);
        AddChild(window);
    }
    if (cIKWWin* label = _AddLabel("Filename:", 220, 430, kVYRBrowserFileNameLabelID))
        label->SetWidth(200);
    if (cIKWWin* label = _AddLabel("<none>", 230, 450, kVYRBrowserFileNameTextID))
        label->SetWidth(200);
    // Comes last because it needs the grid, the current category and the category windows as
    // children; it selects the first row and shows that resource.
    _FillInstances(nullptr);
    // _ShowKey has already done this when there was a row to show; here an empty list gets the
    // focus as well.
    if (mInstanceGrid)
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->SetFocus(mInstanceGrid->GetWin());
    return true;
}

bool cVYRWinResourceBrowser::Shutdown()
{
    Hide();
    SetNotifyTarget(nullptr);
    // mpShownWindow is a plain pointer to a window that a category holds, so the two are cleared
    // together.
    mCategories.clear();
    mpShownWindow = nullptr;
    mInstanceGrid.Reset();
    mRowKeys.clear();
    return KWWin::Shutdown();
}

void cVYRWinResourceBrowser::_FillInstances(const cKWPersistResourceKey* select)
{
    if (!_HasCurrentCategory() || !mInstanceGrid)
        return;
    cIKWWinGrid* grid = mInstanceGrid;
    // The grid and mRowKeys are emptied as a pair, since cell data left from the old list would
    // index the new keys. If the manager or its key list cannot be had, both stay empty.
    grid->ClearAll();
    mRowKeys.clear();
    const sVYRResourceCategory& category = mCategories[mCurrentCategory];
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!manager || !manager->GetResourceKeyListByType(keys.AsOutParam(), category.type) || !keys)
        return;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        // A key that two segments hold (a developer folder's copy of a packed resource) is one
        // resource, the one the manager reads.
        if (!key || key->group != category.group ||
            std::find(mRowKeys.begin(), mRowKeys.end(), *key) != mRowKeys.end())
            continue;
        cPXString text;
        // A resource without a name is listed by its instance, so instance 26 reads "0x0000001A".
        if (!VYRGetExemplarName(*key, text))
            text.Sprintf("0x%08X", key->instance);
        // The row number and the stored index are equal here, but sorting moves the rows and their
        // data together. If "Tree" (0) and "Bush" (1) swap places, row 0 carries 1. Look a key up
        // through GetCellData after this, never by its row number.
        const Sint32 row = static_cast<Sint32>(mRowKeys.size());
        grid->SetCellText(0, row, text.ToChar(), -1, 0, false);
        grid->SetCellData(0, row, static_cast<Uint32>(mRowKeys.size()));
        mRowKeys.push_back(*key);
    }
    grid->SortRows(0, true, true, nullptr);
    if (mRowKeys.empty())
        return;
    const Sint32 rows = static_cast<Sint32>(mRowKeys.size());
    grid->SetRowHeight(0, rows, 15);
    // Row 0 is the default, so the search starts at 1. A null key, or one that is no longer
    // listed, leaves the first row selected.
    Sint32 selected = 0;
    for (Sint32 row = 1; select && row < rows; ++row)
        if (mRowKeys[grid->GetCellData(0, row)] == *select)
            selected = row;
    grid->SelectOnly(0, selected);
    // Called directly, so the resource is shown whether or not SelectOnly reports a change of
    // selection.
    _ShowKey(mRowKeys[grid->GetCellData(0, selected)]);
}

void cVYRWinResourceBrowser::_ShowKey(const cKWPersistResourceKey& key)
{
    if (!_HasCurrentCategory())
        return;
    cVYRWinExemplarEditor* window = mCategories[mCurrentCategory].window.get();
    // While the category stays the same its window is reused and just given the new key. A change
    // of category first offers to save what was edited in the old window, and that has to happen
    // before it is hidden.
    if (window != mpShownWindow)
    {
        if (mpShownWindow)
        {
            mpShownWindow->PromptSave();
            mpShownWindow->Hide();
        }
        mpShownWindow = window;
        mpShownWindow->Show();
        // Over the hidden category windows, so that its controls are the ones found and hit;
        // the windows are not sortable otherwise.
        mpShownWindow->SetFlag(kKWWinFlagSortable, true);
        BringChildToFront(mpShownWindow);
        mpShownWindow->SetFlag(kKWWinFlagSortable, false);
    }
    mpShownWindow->SetResourceKey(key);
    // Showing a resource leaves the keyboard with the list, so that the user can go on to another
    // row.
    if (mInstanceGrid)
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->SetFocus(mInstanceGrid->GetWin());
}

// On failure the output is left as it was; StoreValue counts on this to keep its zero key. The
// index is checked against mRowKeys before use.
bool cVYRWinResourceBrowser::GetSelectedKey(cKWPersistResourceKey& out)
{
    Sint32 col = 0;
    Sint32 row = -1;
    if (!mInstanceGrid || !mInstanceGrid->GetFirstSelected(col, row) || row < 0)
        return false;
    const Uint32 index = mInstanceGrid->GetCellData(0, row);
    if (index >= mRowKeys.size())
        return false;
    out = mRowKeys[index];
    return true;
}

void cVYRWinResourceBrowser::RefreshInstances()
{
    // The key is copied out because _FillInstances empties mRowKeys, and it is the key that is
    // kept, not the row, since the row may move when the list is read again. Without a selection
    // the list stays as it is.
    cKWPersistResourceKey key;
    if (GetSelectedKey(key))
        _FillInstances(&key);
}

bool cVYRWinResourceBrowser::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinGridNotifySelChange || msg.type == kKWWinGridNotifyKey)
    {
        // The message carries the grid's interface pointer, not its window or ID, so it is
        // compared with the pointer in mInstanceGrid. Messages from another grid are taken as
        // handled but change nothing.
        const auto* source = reinterpret_cast<const cIKWWinGrid*>(msg.word1);
        cKWPersistResourceKey key;
        if (mInstanceGrid && source == mInstanceGrid.get() && GetSelectedKey(key))
            _ShowKey(key);
        return true;
    }
    return KWWin::DoWinMsg(msg);
}

bool cVYRWinResourceBrowser::OnNotification(Uint32 code, Uint32 data)
{
    if (code == kKWWinBtnMsgClicked)
        return OnCommand(data);
    if (code == kKWWinComboSelectionNotification && data == kVYRBrowserCategoryComboID)
    {
        cKWRefPtr<cIKWWinCombo> combo;
        if (!GetChildByIDAs(kVYRBrowserCategoryComboID, kKWWinComboIID, combo.AsPPVoid()) || !combo)
            return true;
        // An index that is not in the map, such as a negative one, which the cast makes very
        // large, sets the category to one past the end. _HasCurrentCategory is then false and
        // _FillInstances does nothing.
        const Sint32 index = combo->GetSelectionIndex();
        const auto found = mComboToCategory.find(static_cast<Uint32>(index));
        mCurrentCategory = found == mComboToCategory.end() ? static_cast<Uint32>(mCategories.size())
                                                           : found->second;
        _FillInstances(nullptr);
        if (mInstanceGrid)
            if (cIKWWinMgr* manager = GetWinMgr())
                manager->SetFocus(mInstanceGrid->GetWin());
        return false;
    }
    return false;
}

void cVYRWinResourceBrowser::_EndDialog(Sint32 result)
{
    VYREditorCloseDialog(this, static_cast<Uint32>(result));
}

bool cVYRWinResourceBrowser::OnCommand(Uint32 commandId)
{
    // The dialog ends with 1 for "Done" and 0 for "Cancel", the reverse of the key form, which
    // ends with 0 for "Done".
    switch (commandId)
    {
        case kVYRBrowserDoneID:
            // Asks about unsaved edits while the window still exists. "Cancel" closes without
            // asking.
            if (mpShownWindow)
                mpShownWindow->PromptSave();
            _EndDialog(1);
            return false;
        case kVYRBrowserCancelID:
            _EndDialog(0);
            return false;
        case kVYRBrowserAddResourceID:
            _AddNewResource();
            return true;
        case kVYRBrowserRemoveResourceID:
            // Shown, but what it would remove, from which file, is not settled.
            return true;
        default:
            return false;
    }
}

void cVYRWinResourceBrowser::_AddNewResource()
{
    if (!_HasCurrentCategory())
        return;
    const sVYRResourceCategory& category = mCategories[mCurrentCategory];
    // The form starts from the type and group of the current category with instance 1; the user
    // changes the instance and the name.
    cKWRefPtr<cVYRWinResourceKeyForm> form(
        new cVYRWinResourceKeyForm(cKWPersistResourceKey(category.type, category.group, 1)));
    cIKWWinMgr* winMgr = GetWinMgr();
    cIKWWin* root = winMgr ? winMgr->GetMainWindow() : nullptr;
    // Centres the form, 230 by 200, in the main window: in one of 1024 by 768 it stands at 397,
    // 284.
    const Sint32 x = root ? (root->GetWidth() - 230) / 2 : 0;
    const Sint32 y = root ? (root->GetHeight() - 200) / 2 : 0;
    form->SetArea(x, y, x + 230, y + 200);
    const Sint32 result = winMgr ? winMgr->DoModal(form) : kKWModalResultFailed;
    // The key and name are copied before the form is shut down and released; everything below
    // works on the copies.
    const cKWPersistResourceKey key = form->GetKey();
    const cPXString fileName = form->GetFileName();
    form->Shutdown();
    form.Reset();
    // The form ends with 0 for "Done"; any other result adds nothing.
    if (result != 0)
        return;
    // A developer who asked for a resource learns why none came; only a cancelled form is
    // silent.
    const auto refuse = [winMgr, &key](const char* why)
    {
        cPXString text;
        text.Sprintf("%s (%08x %08x %08x)", why, key.type, key.group, key.instance);
        if (winMgr)
            winMgr->MessageBox(text, cPXString("Add New Resource"), kKWWinMsgBoxOK);
    };
    cKWPersistResourceManagerPtr manager;
    if (!manager)
        return refuse("No resources are loaded.");
    // The spinner skips numbers that are taken, but a number typed into the form is accepted as it
    // is, so the key has to be checked here.
    if (manager->DoesRecordExist(key))
        return refuse("A resource with this key exists already.");
    // The group of the key serves as the ID of the segment that is to store it.
    cKWRefPtr<cIKWDBSegment> segment;
    if (!manager->FindSegmentByID(key.group, segment.AsOutParam()) || !segment)
        return refuse("No developer folder takes resources of this group.");
    void* raw = nullptr;
    // A cohort and an exemplar are asked for through different interfaces, so the type decides
    // which ID is passed.
    const Uint32 iid = key.type == kKWCohortType ? kKWCohortIID : kKWExemplarIID;
    if (!manager->CreateResourceWithKey(key, iid, &raw, 0, 0) || !raw)
        return refuse("The resource could not be made.");
    cKWRefPtr<cIKWUnknown> resource;
    // Attach takes over the reference that came back in raw, so it is released when this method
    // ends.
    resource.Attach(static_cast<cIKWUnknown*>(raw));
    VYRUsePropertyNames();
    const bool written = manager->SaveResourceByKey(key, segment);
    cPXString path;
    cKWRefPtr<cIKWDBSegment> holder;
    cKWRefPtr<cIKWDBSegmentDirectoryFiles> files;
    // The path is asked of the segment in which the manager now finds the key. If that segment
    // does not offer the directory interface, files stays null and no rename is tried.
    if (manager->FindSegmentForKey(key, holder.AsOutParam()) && holder &&
        holder->QueryInterface(kKWDBSegmentDirectoryFilesIID, files.AsPPVoid()) && files)
        files->GetFilePath(key, path);
    if (!written)
        return refuse("The resource could not be written.");
    if (path.Strlen() > 0 && files)
    {
        // With a path of "dev/ab12.txt" and a form name of "Oak_0000001a", the old name is
        // "ab12.txt" and the file becomes "dev/Oak_0000001a.txt". The extension is kept because
        // the folder uses it, with the name, to work out the key.
        std::string folder, extension;
        _SplitPath(path.ToChar(), folder, extension);
        // The form's name holds letters, "_" and hex digits only, so the file stays in the
        // folder; the move never replaces a file that is there already.
        const std::string oldName = std::string(path.ToChar()).substr(folder.size());
        std::string newName = fileName.ToChar();
        if (!extension.empty())
            newName += "." + extension;
        // Renamed only when the folder still finds the key by the new name, and the folder is
        // told, so the new resource can be read and saved again.
        cKWPersistResourceKey named;
        if (files->MakeKeyForFile(fileName, cPXString(extension.c_str()), named) && named == key &&
            PXMoveFile(path, cPXString((folder + newName).c_str())))
        {
            // The folder hears of the change after the move has succeeded, the old name first. If
            // a test above fails, the resource keeps its first file name and is still listed
            // below.
            files->UpdateFile(cPXString(oldName.c_str()), false);
            files->UpdateFile(cPXString(newName.c_str()), true);
        }
    }
    // Reads the keys again, so that the new resource gets a row, and selects it.
    _FillInstances(&key);
}

bool cVYRWinResourceBrowser::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    CaptureMouse();
    WindowToScreen(x, y);
    // Keeps the distance from the mouse to the window's corner in screen coordinates, because
    // window coordinates shift as the window moves. With the window at 100 and the mouse at 130
    // the offset is -30; moving the mouse to 150 puts the window at 120.
    mDragOffsetX = GetLeft() - x;
    mDragOffsetY = GetTop() - y;
    return true;
}

bool cVYRWinResourceBrowser::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    // The mouse capture doubles as the sign of a drag, so releasing it in OnMouseUpL is all that
    // ends one.
    if (HasMouseCapture())
    {
        WindowToScreen(x, y);
        MoveTo(x + mDragOffsetX, y + mDragOffsetY);
    }
    return true;
}

bool cVYRWinResourceBrowser::OnMouseUpL(Sint32, Sint32, Uint32)
{
    ReleaseMouseCapture();
    return true;
}

bool cVYRWinResourceBrowser::OnDraw()
{
    cIKWBitmap* surface = GetDrawSurface();
    // The surface is unlocked just when the lock succeeded. Without a surface nothing is filled,
    // and the draw still counts as done.
    if (surface && surface->Lock(kKWWinLockFill))
    {
        surface->FillRect(0, &GetDrawRect(), nullptr);
        surface->Unlock(kKWWinLockFill);
    }
    return true;
}

bool cVYRWinResourceBrowser::OnKeyDown(Uint32 key, Uint32 flags)
{
    // Keys that reach the browser itself are passed on to its notify target, whose answer is
    // returned.
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool cVYRWinResourceBrowser::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

cIKWUnknown* cVYRWinResourceKeyEditor::Create()
{
    // The class reaches cIKWUnknown through more than one base, so the cast names the one to use.
    return static_cast<cIVYRPropertyValueEditor*>(new (std::nothrow) cVYRWinResourceKeyEditor);
}

bool cVYRWinResourceKeyEditor::QueryInterface(Uint32 iid, void** out)
{
    // One object answers for both roles: the value editor here, the browser and window interfaces
    // through the base class.
    if (iid == kVYRPropertyValueEditorIID)
    {
        *out = static_cast<cIVYRPropertyValueEditor*>(this);
        AddRef();
        return true;
    }
    return cVYRWinResourceBrowser::QueryInterface(iid, out);
}

void cVYRWinResourceKeyEditor::SetValue(const cKWVariant& value)
{
    mValue = value;
    // A key is three words; a shorter value (another property's data) is padded with zeros so
    // that the words read and written below are the value's own.
    const Uint32* words = mValue.GetType() == 0x8006 ? mValue.GetUint32Array() : nullptr;
    // A value of another type counts as having no words, so it becomes {0, 0, 0}; a value of {5,
    // 7} becomes {5, 7, 0}.
    const Uint32 count = words ? mValue.GetCount() : 0;
    if (count < 3)
    {
        // The words are gathered in a local array first, because the old ones belong to mValue,
        // whose array is then replaced.
        Uint32 padded[3] = {0, 0, 0};
        for (Uint32 i = 0; i < count; ++i)
            padded[i] = words[i];
        mValue.SetUint32Array(padded, 3);
    }
    // Fetched again, since the padding may have replaced the array.
    const Uint32* key = mValue.GetUint32Array();
    SetReadOnly(false);
    ShowDoneAndCancel(false);
    // A zero word means no filter, so an empty key offers the resources of all categories. Init
    // reads the filters, so the value has to be set before the window is initialised.
    SetTypeFilter(key[0]);
    SetGroupFilter(key[1]);
}

void cVYRWinResourceKeyEditor::StoreValue(cKWVariant& out)
{
    // Makes sure that there are three words to write to, even when SetValue was never called.
    if (mValue.GetType() != 0x8006 || mValue.GetCount() < 3)
    {
        const Uint32 zeros[3] = {0, 0, 0};
        mValue.SetUint32Array(zeros, 3);
    }
    // GetSelectedKey leaves the key alone when nothing is selected, so in that case three zeros
    // are stored.
    cKWPersistResourceKey key(0, 0, 0);
    GetSelectedKey(key);
    Uint32* words = mValue.GetUint32Array();
    // Only the first three words are replaced; a longer value keeps the rest.
    words[0] = key.type;
    words[1] = key.group;
    words[2] = key.instance;
    out = mValue;
}
