/*
 * Shows the properties of one exemplar or cohort in a two-column grid and runs the commands that
 * change them. No pointer to the object is kept between calls: each operation looks it up again
 * from mKey through cLiveResource. Button clicks pass through OnNotification to OnCommand; an edit
 * changes the live object, raises mbModified and ends in Reload, which rebuilds the grid from that
 * object. SetResourceKey calls PromptSave before it moves on, and a raised flag then leads to
 * SaveResource or RevertResource. Resource type and read-only state must be set before Init, which
 * lays out the window by them.
 */
#include "editors/properties/cVYRWinExemplarEditor.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "editors/properties/PropertyValueText.h"
#include "editors/properties/VYRKeyTexts.h"
#include "editors/properties/cIVYRExemplarRegistry.h"
#include "editors/properties/cIVYRResourceBrowser.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "editors/properties/cVYRWinPropertyChooser.h"
#include "editors/properties/cVYRWinPropertyValueDialog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/cIKWCohort.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWProperty.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIKWUnknownList.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <algorithm>

namespace
{

// _AddNewProperty reads this property and hands its value to the chooser, which looks up its
// property filter by it.
constexpr Uint32 kExemplarTypeProperty = 0x10;

// The live exemplar or cohort of a key, through the interface its kind uses.
class cLiveResource
{
public:
    // Leaves both pointers null when there is no manager or the fetch fails, so callers test the
    // object, or the result of Set(), before use. With fresh set it goes through LoadResource
    // instead of GetResource; RevertResource uses that to hold the stored state next to the live
    // object.
    cLiveResource(const cKWPersistResourceKey& key, bool cohort, bool fresh = false)
    {
        cKWPersistResourceManagerPtr manager;
        if (!manager)
            return;
        void* raw = nullptr;
        const Uint32 iid = cohort ? kKWCohortIID : kKWExemplarIID;
        const bool got = fresh ? manager->LoadResource(key, iid, &raw, 0, 0)
                               : manager->GetResource(key, iid, &raw, 0, 0);
        if (!got || !raw)
            return;
        // The manager hands back an untyped pointer to the interface named by iid, so this choice
        // has to follow the same cohort flag as iid does. A mismatch would cast to the wrong
        // class.
        if (cohort)
            mCohort.Attach(static_cast<cIKWCohort*>(raw));
        else
            mExemplar.Attach(static_cast<cIKWExemplar*>(raw));
    }
    explicit operator bool() const { return mExemplar || mCohort; }
    // Null when nothing was loaded. _PropertyList accepts that null, so the two can be chained
    // without a test in between.
    cIKWPropertyHolder* Set() const
    {
        return mExemplar ? mExemplar->GetPropertySet()
               : mCohort ? mCohort->GetPropertySet()
                         : nullptr;
    }
    // Tells the object's own properties from those it inherits through its parent cohort; false as
    // well when nothing was loaded.
    bool HasLocal(Uint32 id) const
    {
        return mExemplar ? mExemplar->HasLocalProperty(id)
                         : mCohort && mCohort->HasLocalProperty(id);
    }
    cIKWCohort* Parent() const
    {
        return mExemplar ? mExemplar->GetParentCohort()
               : mCohort ? mCohort->GetParentCohort()
                         : nullptr;
    }
    // Const because only the resource changes, not this wrapper. A null parent removes the
    // assignment.
    void SetParent(cIKWCohort* parent) const
    {
        if (mExemplar)
            mExemplar->SetParentCohort(parent, false);
        else if (mCohort)
            mCohort->SetParentCohort(parent, false);
    }
    // The cast gives both branches a common type; an exemplar pointer and a cohort pointer have
    // none of their own in a conditional expression.
    cIKWUnknown* Object() const
    {
        return mExemplar ? static_cast<cIKWUnknown*>(mExemplar.get()) : mCohort.get();
    }
    cIKWExemplar* Exemplar() const { return mExemplar.get(); }
    cIKWCohort* Cohort() const { return mCohort.get(); }

private:
    // At most one of the two is ever set, which is why the methods can test the exemplar first and
    // fall through to the cohort.
    cKWRefPtr<cIKWExemplar> mExemplar;
    cKWRefPtr<cIKWCohort> mCohort;
};

// A null set gives a null list, which callers count as zero properties.
cKWRefPtr<cIKWUnknownList> _PropertyList(const cIKWPropertyHolder* set)
{
    cKWRefPtr<cIKWUnknownList> list;
    if (set)
        set->GetPropertyList(list.AsOutParam());
    return list;
}

// The index is a position in the list, not a property id. A null list, a position past the end, an
// empty entry and an object without the property interface all come back as null.
cKWRefPtr<cIKWProperty> _PropertyAt(const cIKWUnknownList* list, Uint32 index)
{
    cKWRefPtr<cIKWProperty> property;
    if (list && index < list->GetCount())
        if (cIKWUnknown* object = list->GetAt(index))
            object->QueryInterface(kKWPropertyIID, property.AsPPVoid());
    return property;
}

// Centred on the root: where that hides the browser it is opened from, its run stands it beside.
void _CentreInRoot(cIKWWin* dialog, Sint32 width, Sint32 height)
{
    // In a root 800 wide a dialog of width 400 starts at x = 200. One of width 500 in a root 400
    // wide starts at -50, so it overhangs both sides equally. Without a root it goes to the top
    // left corner.
    cIKWWinMgr* manager = dialog->GetWinMgr();
    cIKWWin* root = manager ? manager->GetMainWindow() : nullptr;
    const Sint32 x = root ? (root->GetWidth() - width) / 2 : 0;
    const Sint32 y = root ? (root->GetHeight() - height) / 2 : 0;
    dialog->SetArea(x, y, x + width, y + height);
}

// Runs the dialog modally under the root window and answers its result.
Sint32 _RunModal(cIKWWin* dialog)
{
    // Without a window manager the answer is the failure code, so _Ran treats it like a run that
    // never took place.
    cIKWWinMgr* manager = dialog->GetWinMgr();
    return manager ? manager->DoModal(dialog) : kKWModalResultFailed;
}

// A run that failed or was quit answers none of the dialog's results.
bool _Ran(Sint32 result)
{
    return result != kKWModalResultFailed && result != kKWModalResultQuit;
}

} // namespace

bool VYRGetExemplarName(const cKWPersistResourceKey& key, cIKWString& out)
{
    if (key.type != kKWExemplarType && key.type != kKWCohortType)
        return false;
    const cLiveResource resource(key, key.type == kKWCohortType);
    const cIKWPropertyHolder* set = resource.Set();
    if (!set)
        return false;
    cIKWProperty* name = set->GetProperty(kVYRExemplarNameProperty);
    if (!name || !name->GetPropertyValue())
        return false;
    // The text is read into a local string first, so out keeps its old content on every failing
    // path.
    cPXString text;
    if (!name->GetPropertyValue()->GetString(text))
        return false;
    out.Copy(text);
    return true;
}

// The cast matters: with two base classes the interface pointer can differ from the window's own
// address, and a caller holding only a void pointer could not correct it. Other ids are left to
// KWWin.
bool cVYRWinExemplarEditor::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRWinExemplarEditorIID)
    {
        *out = static_cast<cIVYRWinExemplarEditor*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

// Answers from the type given to SetResourceType and not from mKey, so Init can choose its titles
// before a key is set. The type has to agree with the type of the key, since it picks the
// interface the resource is asked for.
bool cVYRWinExemplarEditor::_IsCohort() const
{
    return mResourceType == kKWCohortType;
}

bool cVYRWinExemplarEditor::Init()
{
    if (GetFlag(kKWWinFlagInitialized))
        return true;
    // The names, value texts and editors of the properties come from the configuration.
    if (!VYRGetIngredConfig().IsLoaded())
        LoadIngredConfig();
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWFont* body = builder ? builder->GetFontStyle(kVYREditorBodyTextStyle) : nullptr;
    cIKWFont* heading = builder ? builder->GetFontStyle(kVYREditorTextStyle) : nullptr;
    if (!cVYRWinEditorPanel::Init())
        return false;
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    if (!mbReadOnly)
        AddCommandButtons({
            {kVYRExemplarSaveID, 0x2004, "Save Resource"},
            {kVYRExemplarAddPropertyID, 0x2002, "Add New Property"},
            {kVYRExemplarEditPropertyID, 0x200e, "Edit Selected Property"},
            {kVYRExemplarDeletePropertyID, 0x2003, "Delete Selected Property"},
            {kVYRExemplarAssignCohortID, 0x2006, "Assign Cohort"},
            {kVYRExemplarUnassignCohortID, 0x200a, "Unassign Cohort"},
        });
    // Only a developer start opens the developer folders that a resource is saved back into.
    const cIVYRApp* app = VYRGetCachedApp();
    // A read-only editor has no command buttons, so the lookup below finds nothing and the block
    // is skipped. A missing application object counts as a start without the developer flag.
    cKWRefPtr<cIKWWinBtn> save;
    if ((!app || !app->GetDeveloperFlag()) &&
        GetChildByIDAs(kVYRExemplarSaveID, kKWWinBtnIID, save.AsPPVoid()) && save)
    {
        save->GetWindow()->SetFlag(kKWWinFlagEnabled, false);
        save->SetTipText(cPXString("Save Resource: only a developer start (-Developer) saves"));
    }
    cIKWWin* title = AddLabel(
        5, 0, cPXString(_IsCohort() ? "Cohort Properties" : "Exemplar Properties"), heading);
    // Each row starts below the measured height of the one before. A title 20 high puts the column
    // headings at y1 = 23, and headings 16 high put the grid at y2 = 42.
    const Sint32 y1 = (title ? title->GetHeight() : 0) + 3;
    AddLabel(5, y1, cPXString("Name"), body);
    cIKWWin* valueHeading = AddLabel(width / 2 + 10, y1, cPXString("Value"), body);
    const Sint32 y2 = y1 + (valueHeading ? valueHeading->GetHeight() : 0) + 3;
    // Stands in for the grid's lower edge when no grid can be made, so the cohort labels below
    // still get a place.
    Sint32 y3 = y2 + 5;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinGrid> grid;
    if (com && com->GetClassObject(kKWWinGridCID, kKWWinGridIID, grid.AsPPVoid()) && grid)
    {
        cIKWWin* window = grid->GetWin();
        window->SetID(kVYRExemplarGridID);
        // The last two arguments are the right and bottom edges, so the grid's height is the
        // panel's less 115, whatever y2 is. For a panel 400 high and y2 = 42 it spans 42 to 327,
        // and y3 becomes 332.
        grid->SetArea(5, y2, width - 5, y2 + height - 115);
        y3 = y2 + window->GetHeight() + 5;
        grid->ConfigureAsList(2, mbReadOnly ? 0 : 1, mbReadOnly);
        grid->SetColWidth(0, 2, width / 2);
        grid->SetFlags(kKWWinGridFlagOpaque);
        const Uint32 black = MapColor(0, 0, 0);
        const Uint32 pale = MapColor(240, 240, 240);
        grid->SetColor(black, 0);
        grid->SetColor(pale, 1);
        grid->SetColor(pale, 4);
        grid->SetColor(black, 5);
        window->SetFillColor(240, 240, 240);
        grid->SetBackColor(pale);
        AddChild(window);
    }
    cIKWWin* parentHeading = AddLabel(
        5, y3, cPXString(_IsCohort() ? "Parent Cohort Properties" : "Assigned Cohort Properties"),
        heading);
    const Sint32 headingWidth = parentHeading ? parentHeading->GetWidth() : 0;
    const Sint32 headingHeight = parentHeading ? parentHeading->GetHeight() : 0;
    if (cIKWWin* parentText = AddLabel(0, 0, cPXString("(none)"), body))
    {
        // A fixed size, because Reload later replaces the caption with cohort names of other
        // lengths.
        parentText->SetSize(250, 20);
        parentText->SetID(kVYRParentCohortTextID);
        // Lines up the lower edges of text and heading. With y3 = 332 and a heading 24 high the
        // text starts at 336, and both end at 356.
        parentText->MoveTo(headingWidth + 10, y3 + headingHeight - 20);
    }
    // The labels draw straight into the panel's own buffer.
    EnumChildren(
        kKWWinTextIID,
        [](cIKWWin*, Uint32, void* child, void*)
        {
            // This pass has to follow the last AddLabel, as it reaches only the text controls that
            // are children by now.
            static_cast<cIKWWinText*>(child)->GetWindow()->SetFlag(kKWWinFlagPixelBuffer, false);
            return true;
        },
        nullptr);
    return KWWin::Init();
}

// Does not ask about unsaved changes; PromptSave is a separate call for the owner to make
// beforehand.
bool cVYRWinExemplarEditor::Shutdown()
{
    Hide();
    SetNotifyTarget(nullptr);
    return KWWin::Shutdown();
}

// The pointer is borrowed and must not be released by the caller. It is null before Init has added
// the grid and when none could be made.
cIKWWinGrid* cVYRWinExemplarEditor::_Grid()
{
    cKWRefPtr<cIKWWinGrid> grid;
    if (!GetChildByIDAs(kVYRExemplarGridID, kKWWinGridIID, grid.AsPPVoid()))
        return nullptr;
    // The child list keeps the grid alive.
    return grid.get();
}

void cVYRWinExemplarEditor::SetResourceKey(const cKWPersistResourceKey& key)
{
    // Has to come before mKey changes, because SaveResource and RevertResource both work on mKey.
    // Setting the same key again asks nothing and leaves mbModified as it is, but still reloads
    // the list.
    if (!(key == mKey))
        PromptSave();
    mKey = key;
    Reload(false);
}

// Rebuilds the grid and the parent line from the live object. If the resource cannot be had, the
// grid stays empty and the parent text is hidden; without a grid the parent text is still brought
// up to date.
void cVYRWinExemplarEditor::Reload(bool keepSelection)
{
    cIKWWinGrid* grid = _Grid();
    Sint32 remembered = -1;
    Sint32 rows = 0;
    const cLiveResource resource(mKey, _IsCohort());
    if (grid)
    {
        // The selection has to be read before ClearAll empties the grid. What is remembered is a
        // row number and not a property, so after an addition or deletion the same row may show
        // another property.
        Sint32 col = 0;
        if (!grid->GetFirstSelected(col, remembered))
            remembered = -1;
        grid->ClearAll();
        if (resource)
        {
            _UpdateStatusText();
            cKWRefPtr<cIKWUnknownList> list = _PropertyList(resource.Set());
            const Uint32 count = list ? list->GetCount() : 0;
            for (Uint32 p = 0; p < count; ++p)
            {
                cKWRefPtr<cIKWProperty> property = _PropertyAt(list, p);
                if (!property)
                    continue;
                const Uint32 id = property->GetPropertyID();
                cPXString name;
                VYRPropertyIdText(id, name);
                if (!resource.HasLocal(id))
                    name.Append(" (C)");
                cPXString value;
                // A property without a value still gets its row, with an empty value cell.
                if (const cKWVariant* held = property->GetPropertyValue())
                    PropertyValueText(id, *held, value);
                grid->SetCellText(0, rows, name.ToChar(), -1, 0, false);
                grid->SetCellText(1, rows, value.ToChar(), -1, 0, false);
                // The row remembers its property's list position across the sort.
                grid->SetCellData(0, rows, p);
                // Counts filled rows, while p counts list positions. If the second of three
                // entries yields no property, rows 0 and 1 hold positions 0 and 2, so the row
                // number cannot replace the stored position.
                ++rows;
            }
        }
        grid->SortRows(0, true, true, nullptr);
        if (!mbReadOnly)
        {
            // Clamps the old row to the new list. Deleting the last of 8 rows remembers 7 and
            // leaves 7 rows, so row 6 is selected. The test below covers an empty list, where the
            // result is -1 or a row 0 that does not exist.
            const Sint32 row =
                keepSelection && remembered >= 0 ? std::min(remembered, rows - 1) : 0;
            if (row >= 0 && rows > 0)
            {
                grid->SelectOnly(0, row);
                grid->EnsureCellVisible(0, row);
            }
        }
    }
    cKWRefPtr<cIKWWinText> parentText;
    GetChildByIDAs(kVYRParentCohortTextID, kKWWinTextIID, parentText.AsPPVoid());
    cIKWCohort* parent = resource ? resource.Parent() : nullptr;
    if (!parentText)
        return;
    if (!parent)
    {
        parentText->GetWindow()->Hide();
        return;
    }
    cKWPersistResourceKey parentKey;
    parent->GetResourceKey(parentKey);
    // A parent whose name cannot be read is shown by its group and instance instead.
    cPXString text;
    if (!VYRGetExemplarName(parentKey, text))
        text.Sprintf("(0x%08X, 0x%08X)", parentKey.group, parentKey.instance);
    parentText->SetCaption(text);
    parentText->GetWindow()->Show();
}

// The line it fills belongs to a window found from the main window, not to this panel. Where no
// such text exists, nothing happens.
void cVYRWinExemplarEditor::_UpdateStatusText()
{
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWDBSegment> segment;
    if (!manager || !manager->FindSegmentByID(mKey.group, segment.AsOutParam()) || !segment)
        return;
    cPXString text;
    cKWRefPtr<cIKWDBSegmentDirectoryFiles> files;
    // A segment that offers the directory interface can name the file behind the key, and a failed
    // name lookup is reported in the line. Other segments have just the key shown.
    if (segment->QueryInterface(kKWDBSegmentDirectoryFilesIID, files.AsPPVoid()) && files)
    {
        if (!files->GetFileName(mKey, text))
            text.Sprintf("Missing Res Key: G:%08X T:%08X I:%08X", mKey.group, mKey.type,
                         mKey.instance);
    }
    else
        text.Sprintf("G:%08X T:%08X I:%08X", mKey.group, mKey.type, mKey.instance);
    cIKWWinMgr* winMgr = GetWinMgr();
    cIKWWin* root = winMgr ? winMgr->GetMainWindow() : nullptr;
    cKWRefPtr<cIKWWinText> line;
    if (root && root->FindWindowByIDAs(kVYRBrowserFileNameTextID, kKWWinTextIID, line.AsPPVoid()) &&
        line)
        line->SetCaption(text);
}

// For a click the data is the button's id, which is also the command id. Other notices are
// answered with false.
bool cVYRWinExemplarEditor::OnNotification(Uint32 code, Uint32 data)
{
    if (code != kKWWinBtnMsgClicked)
        return false;
    return OnCommand(data);
}

bool cVYRWinExemplarEditor::OnCommand(Uint32 buttonId)
{
    switch (buttonId)
    {
        case kVYRExemplarAddPropertyID:
            _AddNewProperty();
            return true;
        case kVYRExemplarDeletePropertyID:
            _DeleteSelectedProperty();
            return true;
        // The editing commands reload the list themselves; saving does not, so the reload is done
        // here.
        case kVYRExemplarSaveID:
            SaveResource();
            Reload(true);
            return true;
        case kVYRExemplarAssignCohortID:
            _AssignCohort();
            return true;
        case kVYRExemplarUnassignCohortID:
            _SetParentCohort(nullptr);
            return true;
        case kVYRExemplarEditPropertyID:
            _EditSelectedProperty();
            return true;
        default:
            return false;
    }
}

// Answers -1 without a window manager. That equals no button id, so PromptSave takes it like any
// answer other than Yes.
Sint32 cVYRWinExemplarEditor::_MessageBox(const char* text, const char* caption, Uint32 buttons)
{
    cIKWWinMgr* manager = GetWinMgr();
    return manager ? manager->MessageBox(cPXString(text), cPXString(caption), buttons) : -1;
}

// Goes from the selected row to the list position stored in its first cell, then to the entry at
// that position in a newly fetched list. The position holds only while the property list is
// unchanged since the last Reload, which is why every change must end in one. local is false
// whenever null is returned.
cKWRefPtr<cIKWProperty> cVYRWinExemplarEditor::_SelectedProperty(bool& local)
{
    local = false;
    cIKWWinGrid* grid = _Grid();
    Sint32 col = 0;
    Sint32 row = -1;
    if (!grid || !grid->GetFirstSelected(col, row) || row < 0)
        return nullptr;
    const Uint32 position = grid->GetCellData(0, row);
    const cLiveResource resource(mKey, _IsCohort());
    cKWRefPtr<cIKWProperty> property = _PropertyAt(_PropertyList(resource.Set()), position);
    if (property)
        local = resource.HasLocal(property->GetPropertyID());
    return property;
}

void cVYRWinExemplarEditor::_AddNewProperty()
{
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWPropertyHolder> set;
    void* raw = nullptr;
    // Asks for the property holder interface directly, so the same call serves exemplars and
    // cohorts.
    if (!manager || !manager->GetResource(mKey, kKWPropertyHolderIID, &raw, 0, 0) || !raw)
        return;
    set.Attach(static_cast<cIKWPropertyHolder*>(raw));
    Uint32 exemplarType = 0;
    if (!set->GetPropertyUint32(kExemplarTypeProperty, exemplarType))
        exemplarType = 0;
    // Starts with id 0 and is filled in by the chooser. The reference held here lets it outlive
    // the dialog.
    cKWRefPtr<cKWProperty> property(new cKWProperty(0));
    cKWRefPtr<cVYRWinPropertyChooser> chooser(new cVYRWinPropertyChooser(property, exemplarType));
    _CentreInRoot(chooser, 400, 450);
    // The chooser closes with 0 for Done and 1 for Cancel. The value dialog in
    // _EditSelectedProperty is read the other way round: there 0 means nothing to take over.
    const Sint32 result = _RunModal(chooser);
    chooser->Shutdown();
    chooser.Reset();
    // A chooser that picked nothing leaves id 0, which is no property to add.
    if (result != 0 || property->GetPropertyID() == 0)
        return;
    set->AddProperty(property, false);
    mbModified = true;
    Reload(true);
}

void cVYRWinExemplarEditor::_EditSelectedProperty()
{
    bool local = false;
    cKWRefPtr<cIKWProperty> property = _SelectedProperty(local);
    if (!property)
        return;
    // An inherited property belongs to the cohort, so a change to it would reach beyond this
    // resource.
    if (!local)
    {
        _MessageBox("You cannot edit this property because it is inherited from a cohort and is "
                    "not local to this object.\rYou may go edit the cohort, or create a new "
                    "property here with the same name to override it.\rCohort properties are "
                    "indicated by the letter 'C' following their name.",
                    "Cohort property", kKWWinMsgBoxOK);
        return;
    }
    // The dialog gets the property object of the live resource itself, so no value is written back
    // here afterwards.
    cKWRefPtr<cVYRWinPropertyValueDialog> dialog(new cVYRWinPropertyValueDialog(property));
    _CentreInRoot(dialog, 400, 350);
    const Sint32 result = _RunModal(dialog);
    dialog->Shutdown();
    dialog.Reset();
    if (result == 0 || !_Ran(result))
        return;
    // A new name also concerns the instance list of a browser that holds this editor. Any other
    // kind of parent fails the interface query and is passed over.
    if (property->GetPropertyID() == kVYRExemplarNameProperty)
    {
        cKWRefPtr<cIVYRResourceBrowser> browser;
        if (cIKWWin* parent = KWWin::GetParent())
            if (parent->QueryInterface(kVYRResourceBrowserIID, browser.AsPPVoid()) && browser)
                browser->RefreshInstances();
    }
    mbModified = true;
    Reload(true);
}

// Removes by property id from the resource's own set. A refused removal returns before mbModified
// is raised or the list rebuilt.
void cVYRWinExemplarEditor::_DeleteSelectedProperty()
{
    cIKWWinGrid* grid = _Grid();
    Sint32 col = 0;
    Sint32 row = -1;
    if (!grid || !grid->GetFirstSelected(col, row) || row < 0)
        return;
    const Uint32 position = grid->GetCellData(0, row);
    const cLiveResource resource(mKey, _IsCohort());
    cKWRefPtr<cIKWProperty> property = _PropertyAt(_PropertyList(resource.Set()), position);
    if (!property)
    {
        mbModified = true;
        Reload(true);
        return;
    }
    // An inherited property is not the resource's to remove: nothing changes.
    if (!resource.Set()->RemoveProperty(property->GetPropertyID(), false))
        return;
    mbModified = true;
    Reload(true);
}

void cVYRWinExemplarEditor::_AssignCohort()
{
    cKWRefPtr<cIVYRResourceBrowser> browser = VYRCreateResourceBrowser();
    if (!browser)
        return;
    // The filters are set before the browser runs, so it is limited to cohorts of the group given
    // to SetCohortGroup.
    browser->SetReadOnly(true);
    browser->SetTypeFilter(kKWCohortType);
    browser->SetGroupFilter(mCohortGroup);
    cIKWWin* window = browser->GetWindow();
    _CentreInRoot(window, 500, 350);
    const Sint32 result = _RunModal(window);
    cKWPersistResourceKey key;
    // The key has to be read before Shutdown and Reset take the browser away. A result of 0 counts
    // as no choice.
    const bool picked = result != 0 && _Ran(result) && browser->GetSelectedKey(key);
    window->Shutdown();
    browser.Reset();
    if (!picked)
        return;
    // The local object holds its reference to the cohort until _SetParentCohort has assigned it
    // and reloaded the list.
    const cLiveResource cohort(key, true);
    if (cohort)
        _SetParentCohort(cohort.Cohort());
}

// A null cohort unassigns the parent. Inherited rows come and go with it, so the list is rebuilt:
// a cohort keeps its selected row, an exemplar starts again at the first.
void cVYRWinExemplarEditor::_SetParentCohort(cIKWCohort* cohort)
{
    const cLiveResource resource(mKey, _IsCohort());
    if (!resource)
    {
        Reload(true);
        return;
    }
    resource.SetParent(cohort);
    mbModified = true;
    Reload(_IsCohort());
}

// Does nothing for a key without a record. Otherwise it writes the live object to its segment,
// then announces it to the registry and the message server.
void cVYRWinExemplarEditor::SaveResource()
{
    cKWPersistResourceManagerPtr manager;
    if (!manager || !manager->DoesRecordExist(mKey))
        return;
    cKWRefPtr<cIKWDBSegment> segment;
    // The segment that holds the key comes first; failing that, the one whose id equals the key's
    // group is used.
    if (!manager->FindSegmentForKey(mKey, segment.AsOutParam()) || !segment)
        manager->FindSegmentByID(mKey.group, segment.AsOutParam());
    if (segment)
    {
        VYRUsePropertyNames();
        // Only a successful write lowers the flag here; after a failed one the editor still counts
        // as modified.
        if (manager->SaveResourceByKey(mKey, segment))
            mbModified = false;
        else
        {
            cPXString text;
            text.Sprintf("Save failed. You may need to open the file (%08x) for edit in Perforce",
                         mKey.instance);
            _MessageBox(text.ToChar(), "Unable to Save", kKWWinMsgBoxOK);
        }
    }
    // The game reads the resource again whether or not the write went through: the live
    // object is what changed.
    const bool cohort = _IsCohort();
    const cLiveResource resource(mKey, cohort);
    if (!resource)
        return;
    cKWRefPtr<cIVYRExemplarRegistry> registry;
    KWGetSystemService(kVYRExemplarRegistryServiceID, kVYRExemplarRegistryIID, registry);
    if (registry)
    {
        if (cohort)
            registry->RegisterCohort(resource.Cohort());
        else
            registry->RegisterExemplar(resource.Exemplar(), true);
    }
    cIKWMessageServer* server = KWGetCachedMessageServer();
    // The message is made only when there is a server, so the single null test below also covers
    // the server used by Post.
    cKWRefPtr<cKWMessage> message =
        server ? KWCreateMessage(cohort ? kKWMessageCohortChanged : kKWMessageExemplarChanged)
               : nullptr;
    if (!message)
        return;
    // Receivers find the group in field 1, the instance in field 2 and the object itself in field
    // 3.
    message->SetData(1, mKey.group);
    message->SetData(2, mKey.instance);
    message->SetObject(3, resource.Object());
    server->Post(message, false);
}

// Puts the stored state back into the existing live object instead of replacing it, so pointers
// held elsewhere stay good. It leaves mbModified alone; PromptSave lowers the flag.
void cVYRWinExemplarEditor::RevertResource()
{
    cKWPersistResourceManagerPtr manager;
    if (!manager || !manager->DoesRecordExist(mKey))
        return;
    const bool cohort = mKey.type == kKWCohortType;
    const cLiveResource stored(mKey, cohort, true);
    const cLiveResource live(mKey, cohort);
    // Both objects must be at hand before anything is removed, or a failed load would leave the
    // live one empty.
    if (!stored || !live)
        return;
    cIKWPropertyHolder* set = live.Set();
    set->RemoveAllProperties(false);
    live.SetParent(stored.Parent());
    // Only the stored copy's own properties: what it inherits comes from the parent again.
    cKWRefPtr<cIKWUnknownList> list = _PropertyList(stored.Set());
    const Uint32 count = list ? list->GetCount() : 0;
    for (Uint32 p = 0; p < count; ++p)
    {
        cKWRefPtr<cIKWProperty> property = _PropertyAt(list, p);
        // The list also contains inherited properties. If it has 7 entries and 2 come from the
        // cohort, 5 are copied; without the test the other 2 would become local and override the
        // cohort from then on.
        if (property && stored.HasLocal(property->GetPropertyID()))
            set->AddPropertyCopy(property, false);
    }
}

void cVYRWinExemplarEditor::PromptSave()
{
    if (!mbModified)
        return;
    const Sint32 answer = _MessageBox("Do you want to save the current resource?",
                                      "Save it or lose it?", kKWWinMsgBoxYesNo);
    // Any answer but Yes reverts, including the -1 of a box that could not be shown.
    if (static_cast<Uint32>(answer) == kKWWinMsgBoxIDYes)
        SaveResource();
    else
        RevertResource();
    // Lowered on both paths, so the question is not asked again for the same changes.
    mbModified = false;
}
