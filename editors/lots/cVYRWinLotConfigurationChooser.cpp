/*
 * Shows the city's lot configurations in a two-column grid and turns button clicks into sorting,
 * opening, deleting and closing. Init just posts a setup message; its handling finds the grid and
 * the configuration manager and fills the list. Most actions start from the selected id, where 0
 * means no selection, and refuse a lot that is already open. The set of open editors owns one
 * reference to each, taken after a lot has opened and given back through RemoveEditor, which
 * closing editors call too.
 */
#include "editors/lots/cVYRWinLotConfigurationChooser.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"
#include "editors/VYREditorWindows.h"
#include "editors/lots/VYRLotChooserSupport.h"
#include "editors/lots/cVYRLotExemplarLocation.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "framework/KWServiceLookups.h"
#include "resdb/cIKWDBSegment.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/PXFileSystem.h"
#include "util/PXNumbers.h"
#include "util/cPXString.h"

namespace
{

constexpr Uint32 kLotChooserShift = 0x10;
constexpr Uint32 kLotChooserControl = 0x11;

// Padding to eight digits gives all ids the same width, so text order equals number order: 10
// becomes "0x0000000a" and stands before 16, "0x00000010". DeleteSelected searches the grid for
// the same text, so both uses must keep one format.
cPXString _LotChooserIdText(Uint32 id)
{
    cPXString text;
    text.Sprintf("0x%08x", id);
    return text;
}

} // namespace

cIKWUnknown* VYRCreateLotConfigurationChooser()
{
    return static_cast<cIKWWin*>(new cVYRWinLotConfigurationChooser());
}

cVYRWinLotConfigurationChooser::cVYRWinLotConfigurationChooser() = default;

cVYRWinLotConfigurationChooser::~cVYRWinLotConfigurationChooser()
{
    VYRReleaseEditors(mOpenEditors);
}

bool cVYRWinLotConfigurationChooser::Init()
{
    if (IsInitialized())
        return true;
    VYRInitChooserWindow(*this);
    // The grid is looked up when this message comes back to DoWinMsg, not during Init itself.
    if (cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager())
        manager->PostWinMsg(this, kVYRLotEditorSetupMsg, 0, 0, 0);
    return true;
}

// Each lookup is skipped once its pointer is set, so a repeated setup message does no more than
// refill the list. Without a city the manager stays null and the list stays empty.
void cVYRWinLotConfigurationChooser::_RunFirstShowSetup()
{
    if (!mGrid && FindWindowByIDAs(kVYRLotChooserGridID, kKWWinGridIID, mGrid.AsPPVoid()) && mGrid)
        mGrid->ConfigureAsList(2, 1, false);
    if (!mLotConfigurationManager)
        if (cIVYRCity* city = VYRGetCity())
            if (cIVYRCitySubsystem* manager = city->GetLotConfigurationManager())
                manager->QueryInterface(kVYRLotConfigurationManagerIID,
                                        mLotConfigurationManager.AsPPVoid());
    RefreshList();
}

bool cVYRWinLotConfigurationChooser::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Editors go first, while the chooser is still whole: an editor that shuts down calls back
    // into RemoveEditor.
    VYRCloseEditorsUnasked(mOpenEditors);
    mLotConfigurationManager.Reset();
    mGrid.Reset();
    return KWWinGen::Shutdown();
}

bool cVYRWinLotConfigurationChooser::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kVYRLotEditorSetupMsg)
    {
        _RunFirstShowSetup();
        return true;
    }
    if (msg.type != kKWWinMsgNotify)
        return KWWinGen::DoWinMsg(msg);
    // Notifications end here even when no case below matches; messages of other types go to the
    // base window. word1 tells what happened, word2 which child it happened to.
    if (msg.word1 != kKWWinBtnMsgClicked)
        return true;
    switch (static_cast<Uint32>(msg.word2))
    {
        case kVYRLotChooserSortIdID:
            _Sort(0);
            break;
        case kVYRLotChooserSortNameID:
            _Sort(1);
            break;
        case kVYRLotChooserNewID:
            OpenEditor(true);
            break;
        case kVYRLotChooserEditID:
            OpenEditor(false);
            break;
        case kVYRLotChooserDeleteID:
            DeleteSelected();
            break;
        case kKWWinGenCloseID:
            CloseAllEditors();
            break;
        default:
            break;
    }
    return true;
}

// Holding Control or Shift during the click sorts downwards, and a plain click sorts upwards.
// Column and direction are stored even without a grid, since RefreshList sorts by them after each
// refill.
void cVYRWinLotConfigurationChooser::_Sort(Uint32 column)
{
    cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager();
    cKWKeyboardState* keys = manager ? manager->GetKeyboardState() : nullptr;
    mSortColumn = column;
    mSortDescending =
        keys && (keys->IsKeyDown(kLotChooserControl) || keys->IsKeyDown(kLotChooserShift)) ? 1 : 0;
    if (mGrid)
        mGrid->SortRows(static_cast<Sint32>(mSortColumn), mSortDescending == 0, true, nullptr);
}

void cVYRWinLotConfigurationChooser::RemoveEditor(cVYRWinLotConfigurationEditor* editor)
{
    // An editor can be reported twice, once by its own CloseEditor and again by CloseAllEditors.
    // The erase count lets the first call release the set's reference and makes the second do
    // nothing. The erase uses the pointer as a mere value, so it has to come before the release.
    if (mOpenEditors.erase(editor) > 0)
        editor->Release();
}

Uint32 cVYRWinLotConfigurationChooser::GetSelectedID()
{
    return VYRSelectedLotID(mGrid.get());
}

bool cVYRWinLotConfigurationChooser::IsSelectedLotOpen()
{
    return !mOpenEditors.empty() && VYRIsLotOpen(mOpenEditors, GetSelectedID());
}

void cVYRWinLotConfigurationChooser::RefreshList()
{
    if (!mGrid)
        return;
    // Cleared before the manager is tested, so that a missing manager leaves an empty list and not
    // the old rows.
    mGrid->ClearAll();
    if (!mLotConfigurationManager)
        return;
    Sint32 row = 0;
    // A table entry without a configuration still gets its row, with an empty name.
    for (const auto& [id, configuration] : mLotConfigurationManager->GetLotConfigurationTable())
    {
        cPXString name;
        if (configuration)
            configuration->GetName(name);
        mGrid->SetCellText(0, row, _LotChooserIdText(id).c_str(), -1, 0, false);
        mGrid->SetCellText(1, row, name.c_str(), -1, 0, false);
        ++row;
    }
    mGrid->SortRows(static_cast<Sint32>(mSortColumn), mSortDescending == 0, true, nullptr);
}

// The id must still be known to the manager, since a row can outlast its configuration. On failure
// the caller's key is left as it was.
bool cVYRWinLotConfigurationChooser::GetSelectedExemplarKey(cKWPersistResourceKey& out)
{
    const Uint32 id = GetSelectedID();
    if (id == 0 || !mLotConfigurationManager || !mLotConfigurationManager->GetLotConfiguration(id))
        return false;
    out = cKWPersistResourceKey(kVYRLotExemplarType, kVYRLotExemplarGroup, id);
    return true;
}

Sint32 cVYRWinLotConfigurationChooser::_MessageBox(const char* text, const char* caption,
                                                   Uint32 style)
{
    // Without a window manager no box appears and the answer is -1.
    cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager();
    return manager ? manager->MessageBox(cPXString(text), cPXString(caption), style) : -1;
}

void cVYRWinLotConfigurationChooser::OpenEditor(bool newLot)
{
    if (GetSelectedID() == 0)
        return;
    if (IsSelectedLotOpen())
    {
        _MessageBox("The lot you are trying to edit is already open for editing.", "No can do",
                    cVYRWinLotConfigurationEditor::kNoCanDo);
        return;
    }
    // For a new lot this key stays as constructed and is passed on that way; for an existing one
    // it is filled from the selection or the method ends.
    cKWPersistResourceKey key;
    if (!newLot && !GetSelectedExemplarKey(key))
        return;
    cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager();
    cIKWWin* main = VYRGetLotEditorsParent();
    if (!manager || !main)
        return;
    cKWRefPtr<cIKWWin> window;
    window.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kVYRLotEditorLayoutGroup, kVYRLotEditorLayoutInstance), main,
        kVYRLotEditorWindowID));
    // The layout names the editor's class; anything else it made is no editor.
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor(
        dynamic_cast<cVYRWinLotConfigurationEditor*>(window.get()));
    if (!editor)
    {
        // A window of another class has already been put under the parent, so it is taken out
        // again.
        if (window)
            main->RemoveChild(window);
        return;
    }
    // The chooser is set before the lot opens, so the editor can already reach it while opening.
    editor->SetChooser(this);
    manager->SetFocus(editor);
    if (editor->OpenLotConfiguration(key))
    {
        // The set stores plain pointers, so its reference is counted by hand; RemoveEditor gives
        // it back.
        editor->AddRef();
        mOpenEditors.insert(editor.get());
        return;
    }
    _MessageBox("Unable to open the lot for editing.", "No can do",
                cVYRWinLotConfigurationEditor::kNoCanDo);
    // This editor never entered the set, so the RemoveEditor call from its Shutdown finds nothing
    // to release. The local reference keeps it alive through both steps.
    main->RemoveChild(editor);
    editor->Shutdown();
}

// Works from the outside in: selection, open editors, location, the user's consent and the file's
// state are checked before anything changes. The record is deleted first, and the grid row and the
// manager's entry follow once that has succeeded, so a failure leaves list and city as they were.
// A lot without a folder segment ends at the location lookup, before the question is asked.
void cVYRWinLotConfigurationChooser::DeleteSelected()
{
    const Uint32 id = GetSelectedID();
    if (id == 0)
        return;
    if (IsSelectedLotOpen())
    {
        _MessageBox("The lot you are trying to delete is currently open for editing.", "No can do",
                    cVYRWinLotConfigurationEditor::kNoCanDo);
        return;
    }
    cKWPersistResourceKey key;
    cVYRLotExemplarLocation location;
    if (!GetSelectedExemplarKey(key) || !location.FindLocationOfKey(key))
        return;
    if (_MessageBox("Are you sure you want to delete the selected item?", "Are you sure",
                    kKWWinMsgBoxOKCancel) != static_cast<Sint32>(kKWWinMsgBoxIDOK))
        return;
    // Tested after the question, because the file may change or vanish while the box is open.
    if (!PXFileExists(location.path) || !PXCanWriteFile(location.path))
    {
        cPXString text("The exemplar you are trying to delete is either non-existant or "
                       "write-protected.\n\n");
        text.Append(location.path.c_str());
        _MessageBox(text.c_str(), "No can do", cVYRWinLotConfigurationEditor::kNoCanDo);
        return;
    }
    if (!location.segment->DeleteRecord(key))
    {
        _MessageBox("Unknown error trying to delete item.", "No can do", 0);
        return;
    }
    Sint32 column = 0, row = 0;
    const cPXString text = _LotChooserIdText(id);
    // Sorting moves rows about, so the row is found by its id text: 42 is searched for as
    // "0x0000002a".
    if (mGrid && mGrid->FindText(text.c_str(), -1, 0, 1, 0, 0x7fffffff, column, row, true))
        mGrid->DeleteRows(row, 1, 3);
    if (mLotConfigurationManager && mLotConfigurationManager->GetLotConfiguration(id))
        mLotConfigurationManager->RemoveLotConfiguration(id);
}

// Each round starts again from the first editor, since closing one removes it from the set and
// would spoil a running iterator. A cancelled question or a failed save stops the loop and leaves
// the remaining editors open.
void cVYRWinLotConfigurationChooser::CloseAllEditors()
{
    while (!mOpenEditors.empty())
    {
        cVYRWinLotConfigurationEditor* editor = *mOpenEditors.begin();
        // CloseEditor may drop the set's reference; this one keeps the pointer valid for the
        // RemoveEditor call below.
        cKWRefPtr<cVYRWinLotConfigurationEditor> held(editor);
        if (!editor->CloseEditor(true, true))
            return;
        RemoveEditor(editor);
    }
}
